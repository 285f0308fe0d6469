/*
 * Compacts a real encrypted log database into a second file and checks both the new file and
 * everything that must stay as it was. The fixture builds a bloated source once per test and names
 * a destination that does not exist yet; tests about overwriting put a file there first. Questions
 * and messages go to the Recorder, whose queued answers decide whether an overwrite goes ahead. A
 * hook that runs between writing and checking the copy lets one test damage it. Most tests end by
 * looking for scratch files beside the destination.
 */
#include "data/compaction.h"
#include "data/db_files.h"
#include "platform/db/db.h"
#include "platform/db/db_maintenance.h"
#include "platform/desktop/dialogs.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Flattens each row into one string, ordered by number, so that two files can be compared by
// content even though compaction changes their bytes.
QStringList log_rows(const QString& path)
{
    db::Connection c = fun_ml::connect(path);
    const db::RowSet rs = c.query(QStringLiteral("SELECT 序号, 部门, 操作 FROM 使用日志 ORDER BY 序号"));
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + "|" + rs.text(1, r) + "|" + rs.text(2, r);
    return out;
}

class Compaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Many rows written and most of them deleted again leave free pages behind.
        QString script = QStringLiteral("BEGIN;");
        // One transaction around all 2000 inserts spares a separate commit for each. The rows get
        // the numbers 1 to 2000, and the delete that follows keeps 1 to 3.
        for (int i = 0; i < 2000; ++i)
            script += QStringLiteral(
                          "INSERT INTO 使用日志 (部门, 用户名, 日期, 时间, 窗口, 子页面, 图号, 操作) "
                          "VALUES ('质检', '张三', '2026-01-01', '08:00:00', '数据记录', '', 'A%1', '新增');")
                          .arg(i);
        script += QStringLiteral("DELETE FROM 使用日志 WHERE 序号 > 3; COMMIT;");
        exec_sql(home.system_db(), script);
        source = home.file(QStringLiteral("backup/systemdata2026-01-01.mdb"));
        // QFile::copy does not create folders, so backup has to exist before the copy is made.
        QDir(home.path()).mkpath(QStringLiteral("backup"));
        ASSERT_TRUE(QFile::copy(home.system_db(), source));
        destination = home.file(QStringLiteral("systemdata2026-01-01.mdb"));
    }
    // The hook is global and would otherwise reach into later tests. Clearing it here also covers
    // a test that stops early at a failed ASSERT.
    void TearDown() override { db_maintenance::set_before_verify_hook(nullptr); }

    // The scratch names begin with a dot, so QDir lists them only with the Hidden flag. The
    // trailing star in the pattern also catches their -journal files.
    QStringList leftovers() const
    {
        return QDir(home.path()).entryList({QStringLiteral("*.compacting*")}, QDir::Files | QDir::Hidden);
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    QString source, destination;
};

TEST_F(Compaction, CopyIsSmallerOpensWithTheKeyAndHoldsTheSameRows)
{
    const QString key = fun_ml::db_password();
    ASSERT_TRUE(compaction::compact_database(source, destination, true, key));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_LT(QFileInfo(destination).size(), QFileInfo(source).size());
    EXPECT_EQ(log_rows(destination), log_rows(source));
    EXPECT_EQ(log_rows(destination).size(), 3);
    // The census compares the row counts per table and the user_version of the two files, both
    // opened with the same key.
    EXPECT_EQ(db_maintenance::census(destination, key), db_maintenance::census(source, key));
    EXPECT_EQ(db_maintenance::census(destination, key)->user_version, 1);
    EXPECT_FALSE(db::Connection::open(destination, QString()).isOpen()) << "the copy stays encrypted";

    // The autonumber goes on after the highest number ever given, not after the rows left.
    exec_sql(destination, QStringLiteral("INSERT INTO 使用日志 (操作) VALUES ('登录')"));
    db::Connection c = fun_ml::connect(destination);
    // The source gave out numbers up to 2000 before all but three rows were deleted. The next one
    // must be 2001; a copy that lost the counter would go on with 4 and use old numbers again.
    EXPECT_EQ(c.query(QStringLiteral("SELECT max(序号) FROM 使用日志")).at(0, 0).toInt(), 2001);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Compaction, ExistingDestinationIsAskedForAndNoTouchesNothing)
{
    // The size database serves as the older file because its content differs from the log, so a
    // replaced destination cannot be mistaken for an untouched one.
    ASSERT_TRUE(QFile::copy(home.size_db(), destination));
    const QByteArray dest_before = test_files::bytes(destination), source_before = test_files::bytes(source);

    // No answer is queued, and the Recorder then answers no to the question.
    EXPECT_FALSE(compaction::compact_database(source, destination, true, fun_ml::db_password()));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("此压缩文件已存在是否将其覆盖？"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("压缩工程数据文件"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Question);
    EXPECT_EQ(test_files::bytes(destination), dest_before);
    EXPECT_EQ(test_files::bytes(source), source_before);

    rec.clear();
    // Queues one yes for the next question, so the same call now goes through.
    rec.yes_no = {true};
    ASSERT_TRUE(compaction::compact_database(source, destination, true, fun_ml::db_password()));
    EXPECT_EQ(log_rows(destination), log_rows(source)) << "replaced by the compacted copy";
    EXPECT_EQ(test_files::bytes(source), source_before);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Compaction, FailedVerificationLeavesTheFileInPlaceUntouched)
{
    ASSERT_TRUE(QFile::copy(home.size_db(), destination));
    const QByteArray dest_before = test_files::bytes(destination), source_before = test_files::bytes(source);
    // The copy loses a row between export and check, as a faulty write would.
    db_maintenance::set_before_verify_hook([](const QString& path) {
        db::Connection c = fun_ml::connect(path);
        c.exec(QStringLiteral("DELETE FROM 使用日志 WHERE 序号 = 2"));
    });
    rec.yes_no = {true};
    EXPECT_FALSE(compaction::compact_database(source, destination, true, fun_ml::db_password()));
    // The first call is the overwrite question answered with yes, the second the report of the
    // failed check.
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1].kind, QStringLiteral("message"));
    EXPECT_TRUE(rec.calls[1].text.contains(QStringLiteral("使用日志"))) << rec.calls[1].text.toStdString();
    EXPECT_FALSE(rec.calls[1].text.contains(fun_ml::db_password())) << "the key is never shown";
    // Agreeing to the overwrite is not enough to lose the old file: the copy takes its place only
    // after passing the check.
    EXPECT_EQ(test_files::bytes(destination), dest_before);
    EXPECT_EQ(test_files::bytes(source), source_before);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Compaction, UnreadableSourceReportsAndWritesNothing)
{
    const QString wrong_key(64, QLatin1Char('0'));
    EXPECT_FALSE(compaction::compact_database(source, destination, true, wrong_key));
    // The destination does not exist, so no overwrite question comes first and the error is the
    // only box.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_FALSE(rec.calls[0].text.contains(wrong_key));
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(leftovers().isEmpty());

    rec.clear();
    EXPECT_FALSE(compaction::compact_database(source, destination, false, QString()))
        << "an encrypted file needs its key";
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// Beside the destination the compaction removes what a killed compaction into
// that same name left, and no other file.
TEST_F(Compaction, RemovesOnlyTheScratchFilesOfItsOwnDestination)
{
    // These differ from the destination in one respect each: an unrelated name, another day, and
    // another database of the same day. A pattern matching just .compacting would delete them too.
    const QStringList others = {
        QStringLiteral(".notes.0123456789abcdef.compacting"),
        QStringLiteral(".systemdata2026-01-02.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".sizedata2026-01-01.mdb.0123456789abcdef.compacting-journal"),
    };
    const QStringList own = {
        QStringLiteral(".systemdata2026-01-01.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".systemdata2026-01-01.mdb.0123456789abcdef.compacting-journal"),
    };
    for (const QString& name : others + own) {
        QFile f(home.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    ASSERT_TRUE(compaction::compact_database(source, destination, true, fun_ml::db_password()));
    QStringList expected = others;
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // folder is listed.
    expected.sort();
    QStringList left = leftovers();
    left.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(Compaction, PlainFilesCompactWithoutKey)
{
    const QString plain = home.file(QStringLiteral("plain.db")), out = home.file(QStringLiteral("plain-out.db"));
    {
        // The inner block closes the connection, so the file is complete and unlocked when
        // compaction opens it.
        db::Connection c = db::Connection::open(plain, QString(), db::Connection::Mode::Create);
        ASSERT_TRUE(
            c.execScript(QStringLiteral("CREATE TABLE t (a TEXT(5) COLLATE JET); INSERT INTO t VALUES ('x');"
                                        "PRAGMA user_version = 7;")));
    }
    ASSERT_TRUE(compaction::compact_database(plain, out, false, QString()));
    const auto census = db_maintenance::census(out, QString());
    ASSERT_TRUE(census.has_value());
    // user_version is not part of any table, so copying the rows alone would leave it at 0 instead
    // of 7.
    EXPECT_EQ(census->user_version, 7);
    ASSERT_EQ(census->tables.size(), 1u);
    EXPECT_EQ(census->tables[0], (db_maintenance::TableCount{QStringLiteral("t"), 1}));
}

}  // namespace
