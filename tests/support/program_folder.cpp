/*
 * Generates the shipped databases once per test program, on first use, and gives each
 * ProgramFolder its own copy, so one test's writes stay out of the next one's files.
 */
#include "support/program_folder.h"

#include "data/db_files.h"
#include "shipgen.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Template {
    QTemporaryDir dir;
    QString password;
    Template()
    {
        const shipgen::Result r = shipgen::create_databases(dir.path());
        // The ASSERT macros contain a return and do not compile in a constructor, hence
        // ADD_FAILURE.
        if (!r.ok) ADD_FAILURE() << "shipped databases: " << r.error.toStdString();
        password = r.admin_password;
    }
};

Template& shipped()
{
    static Template t;
    return t;
}

}  // namespace

ProgramFolder::ProgramFolder()
{
    const QDir from(shipped().dir.path());
    for (const QString& name : from.entryList(QDir::Files)) QFile::copy(from.filePath(name), dir_.filePath(name));
    qputenv("QUENVOR_HOME", dir_.path().toLocal8Bit());
}

ProgramFolder::~ProgramFolder()
{
    qunsetenv("QUENVOR_HOME");
}

QString ProgramFolder::admin_password()
{
    return shipped().password;
}

void exec_sql(const QString& db_path, const QString& script)
{
    db::Connection c = fun_ml::connect(db_path);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
    ASSERT_TRUE(c.execScript(script)) << c.error().toStdString() << "\n" << script.toStdString();
}
