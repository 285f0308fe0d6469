/*
 * Tests copying a keyed database, checking it against expected counts and moving a finished file
 * into place. Each test starts from a small database that SetUp builds in its own temporary
 * directory, so a test may damage or replace files freely. A census taken from that database is
 * the baseline that verify compares a file with. The rename test needs no database and works on
 * plain files.
 */
#include "platform/db_maintenance.h"
#include "platform/db.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The wrong key tried further down has the same 64 hex digits, so only its value can be what is
// refused.
const QString kKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = dir.filePath(QStringLiteral("a.mdb"));
        db::Connection c = db::Connection::open(original, kKey, db::Connection::Mode::Create);
        // Leaves 甲 with the rows 1 and 2 while its autonumber has already reached 3, because
        // AUTOINCREMENT does not reuse a deleted number.
        ASSERT_TRUE(c.execScript(
            QStringLiteral("CREATE TABLE 甲 (序号 INTEGER PRIMARY KEY AUTOINCREMENT, 名称 TEXT(10) COLLATE JET);"
                           "CREATE INDEX 甲_名称 ON 甲 (名称);"
                           "INSERT INTO 甲 (名称) VALUES ('a'), ('b'), ('c'); DELETE FROM 甲 WHERE 序号 = 3;"
                           "CREATE TABLE 乙 (x INTEGER); PRAGMA user_version = 4;")));
    }
    QTemporaryDir dir;
    QString original;
};

TEST_F(Maintenance, ExportCarriesRowsIndexesAutonumbersAndVersion)
{
    const QString copy = dir.filePath(QStringLiteral("b.mdb"));
    const db_maintenance::Outcome done = db_maintenance::export_verified(original, copy, kKey);
    ASSERT_TRUE(done) << done.error.toStdString();
    db::Connection c = db::Connection::open(copy, kKey);
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '甲_名称'"))
                  .at(0, 0)
                  .toInt(),
              1);
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO 甲 (名称) VALUES ('d')")));
    // The highest row copied is 2, so a copy of the rows alone would number this one 3.
    EXPECT_EQ(c.lastInsertId(), 4) << "the autonumber is carried over";
    EXPECT_EQ(c.query(QStringLiteral("PRAGMA user_version")).at(0, 0).toInt(), 4);
    // The row holds 'a'; a binary comparison would count 0.
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM 甲 WHERE 名称 = 'A'")).at(0, 0).toInt(), 1)
        << "the collation is kept";

    // An existing file is never written over.
    const db_maintenance::Outcome again = db_maintenance::export_verified(original, copy, kKey);
    EXPECT_FALSE(again);
    EXPECT_TRUE(db::Connection::open(copy, kKey).isOpen());
}

TEST_F(Maintenance, VerifyNamesEveryDifference)
{
    const auto census = db_maintenance::census(original, kKey);
    ASSERT_TRUE(census.has_value());
    // The unchanged census has to pass first, so that each failure below comes from its one
    // change.
    EXPECT_TRUE(db_maintenance::verify(original, kKey, *census));

    // Each change alters the expectation and not the file: 丙 is expected but absent, and erasing
    // the first entry leaves a table in the file that nobody expects.
    struct Case {
        const char* what;
        std::function<void(db_maintenance::Census&)> change;
        const char* named;
    } cases[] = {
        {"row count", [](auto& c) { c.tables[0].rows += 1; }, "rows"},
        {"missing table",
         [](auto& c) {
             c.tables.push_back({QStringLiteral("丙"), 0});
         },
         "丙"},
        {"extra table", [](auto& c) { c.tables.erase(c.tables.begin()); }, "not expected"},
        {"user_version", [](auto& c) { c.user_version = 5; }, "user_version"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        db_maintenance::Census expected = *census;
        c.change(expected);
        const db_maintenance::Outcome o = db_maintenance::verify(original, kKey, expected);
        EXPECT_FALSE(o) << c.what;
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.named))) << c.what << ": " << o.error.toStdString();
    }
    EXPECT_FALSE(db_maintenance::verify(original, QString(64, QLatin1Char('f')), *census)) << "wrong key";
    EXPECT_FALSE(db_maintenance::verify(dir.filePath(QStringLiteral("none.mdb")), kKey, *census));

    // A damaged file fails however its counts look.
    QFile f(original);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate the file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    f.write(QByteArray(512, '\x5a'));
    f.close();
    EXPECT_FALSE(db_maintenance::verify(original, kKey, *census));
}

TEST_F(Maintenance, RenameReplacesInOneStep)
{
    const QString target = dir.filePath(QStringLiteral("t.mdb")), other = dir.filePath(QStringLiteral("o.mdb"));
    QFile t(target), o(other);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write("old") == 3);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly) && o.write("new") == 3);
    // Closing flushes the buffered bytes and lets go of the files, which Windows may otherwise
    // refuse to rename.
    t.close(), o.close();
    // A missing source must fail without costing the target its old contents.
    EXPECT_FALSE(db_maintenance::replace_by_rename(dir.filePath(QStringLiteral("none")), target));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("old"));
    t.close();
    EXPECT_TRUE(db_maintenance::replace_by_rename(other, target));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(other));
}

}  // namespace
