// A fresh program folder with the shipped databases for one test.
#pragma once

#include <QString>
#include <QTemporaryDir>

class ProgramFolder {
public:
    // Copies a once-generated program folder and points QUENVOR_HOME at the copy.
    ProgramFolder();
    ~ProgramFolder();

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString system_db() const { return file(QStringLiteral("systemdata.mdb")); }
    QString size_db() const { return file(QStringLiteral("sizedata.mdb")); }
    // The administrator's first password of the shipped databases.
    static QString admin_password();

private:
    QTemporaryDir dir_;
};

// Runs statements on one of the folder's databases; fails the test on error.
void exec_sql(const QString& db_path, const QString& script);
