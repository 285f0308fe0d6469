/*
 * Runs the export, check, replacement and scratch clean-up of keyed database files on real files
 * in a temporary folder. Every test starts from the small database that SetUp creates, and some
 * derive from it a copy that looks as if a crash had struck inside a transaction. The operations
 * report through an Outcome, which tests as true on success and otherwise carries an error text
 * that the tests search for its cause. Results are judged by reopening the files with the same
 * key, counting rows and looking for leftover journals.
 */
#include "platform/db/db_maintenance.h"
#include "platform/db/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

const QString kMaintenanceKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = dir.filePath(QStringLiteral("a.mdb"));
        crashed = dir.filePath(QStringLiteral("crashed.mdb"));
        db::Connection c = db::Connection::open(original, kMaintenanceKey, db::Connection::Mode::Create);
        // Deleting row 3 leaves the rows 1 and 2 but the AUTOINCREMENT counter at 3. A copy that
        // carries the counter therefore numbers its next row 4, one that lost it would say 3. 乙
        // stays empty so that rows from an uncommitted insert would stand out.
        ASSERT_TRUE(c.execScript(
            QStringLiteral("CREATE TABLE 甲 (序号 INTEGER PRIMARY KEY AUTOINCREMENT, 名称 TEXT(10) COLLATE JET);"
                           "CREATE INDEX 甲_名称 ON 甲 (名称);"
                           "INSERT INTO 甲 (名称) VALUES ('a'), ('b'), ('c'); DELETE FROM 甲 WHERE 序号 = 3;"
                           "CREATE TABLE 乙 (x INTEGER); PRAGMA user_version = 4;")));
    }
    // crashed.mdb: the file and journal of original as they lie on disk while a
    // transaction that has spilt pages into the file is still open, that is,
    // as a crash inside it leaves them: torn, with a hot journal beside it.
    void make_crashed_copy()
    {
        db::Connection::close_idle();
        db::Connection c = db::Connection::open(original, kMaintenanceKey);
        // With room for only two pages in the cache, SQLite must write changed pages to the file
        // before the commit. The 500 rows of 300 bytes below, about 150,000 bytes, are far more
        // than that.
        ASSERT_TRUE(c.exec(QStringLiteral("PRAGMA cache_size = 2")) && c.begin());
        ASSERT_TRUE(
            c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                  "500) INSERT INTO 乙 (x) SELECT randomblob(300) FROM n")));
        // Without a journal on disk the copy would be no crashed file, and the tests built on it
        // would prove nothing.
        ASSERT_TRUE(QFile::exists(original + QStringLiteral("-journal")));
        // Both files are copied while the transaction is open and nothing writes in between, so
        // they belong together. The journal must be named after the copied database, since SQLite
        // looks for it under the database name plus -journal.
        ASSERT_TRUE(QFile::copy(original + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        ASSERT_TRUE(QFile::copy(original, crashed));
        // Only the copy is to stay torn; the rollback returns original to its committed state.
        c.rollback();
        c.close();
    }
    // rows of 甲 and 乙, after the integrity check passed
    std::pair<qint64, qint64> sound_rows(const QString& path)
    {
        db::Connection::close_idle();
        db::Connection c = db::Connection::open(path, kMaintenanceKey);
        // -1 cannot be a row count, so a file that does not open or fails the check never equals
        // an expected pair.
        if (!c.isOpen() || c.query(QStringLiteral("PRAGMA integrity_check")).text(0, 0) != QLatin1String("ok"))
            return {-1, -1};
        return {c.query(QStringLiteral("SELECT count(*) FROM 甲")).at(0, 0).toInt(),
                c.query(QStringLiteral("SELECT count(*) FROM 乙")).at(0, 0).toInt()};
    }

    QTemporaryDir dir;
    QString original, crashed;
};

TEST_F(Maintenance, ExportCarriesRowsIndexesAutonumbersAndVersion)
{
    const QString copy = dir.filePath(QStringLiteral("b.mdb"));
    const db_maintenance::Outcome done = db_maintenance::export_verified(original, copy, kMaintenanceKey);
    ASSERT_TRUE(done) << done.error.toStdString();
    db::Connection c = db::Connection::open(copy, kMaintenanceKey);
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '甲_名称'"))
                  .at(0, 0)
                  .toInt(),
              1);
    // The highest number left in the table is 2, so the 4 expected next can only come from the
    // counter kept in the file.
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO 甲 (名称) VALUES ('d')")));
    EXPECT_EQ(c.lastInsertId(), 4) << "the autonumber is carried over";
    EXPECT_EQ(c.query(QStringLiteral("PRAGMA user_version")).at(0, 0).toInt(), 4);
    // The stored name is a small a. It is found under a capital A only if the column still has the
    // JET collation; a binary comparison would count 0.
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM 甲 WHERE 名称 = 'A'")).at(0, 0).toInt(), 1)
        << "the collation is kept";

    // An existing file is never written over.
    const db_maintenance::Outcome again = db_maintenance::export_verified(original, copy, kMaintenanceKey);
    // The second export to the same path is refused, and the first copy must still open with its
    // key afterwards.
    EXPECT_FALSE(again);
    EXPECT_TRUE(db::Connection::open(copy, kMaintenanceKey).isOpen());
}

// The file stays as it is while the expected census is altered, one difference per case, and the
// error text must name that difference. An entry added to the census shows as a missing table, an
// entry removed from it as an extra one.
TEST_F(Maintenance, VerifyNamesEveryDifference)
{
    const auto census = db_maintenance::census(original, kMaintenanceKey);
    ASSERT_TRUE(census.has_value());
    // The unaltered census has to pass first, otherwise the failures below would say nothing about
    // the changes.
    EXPECT_TRUE(db_maintenance::verify(original, kMaintenanceKey, *census));

    struct Case {
        const char* what;
        std::function<void(db_maintenance::Census&)> change;
        const char* named;
    } cases[] = {
        {"row count", [](auto& c) { c.tables[0].rows += 1; }, "行"},
        {"missing table",
         [](auto& c) {
             c.tables.push_back({QStringLiteral("丙"), 0});
         },
         "缺少表 丙"},
        {"extra table", [](auto& c) { c.tables.erase(c.tables.begin()); }, "多出表"},
        {"user_version", [](auto& c) { c.user_version = 5; }, "user_version"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes do not add up and each error has a
        // single cause.
        db_maintenance::Census expected = *census;
        c.change(expected);
        const db_maintenance::Outcome o = db_maintenance::verify(original, kMaintenanceKey, expected);
        EXPECT_FALSE(o) << c.what;
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.named))) << c.what << ": " << o.error.toStdString();
    }
    // The wrong key has the same length and form as the right one, so its value alone makes the
    // check fail.
    EXPECT_FALSE(db_maintenance::verify(original, QString(64, QLatin1Char('f')), *census)) << "wrong key";
    EXPECT_FALSE(db_maintenance::verify(dir.filePath(QStringLiteral("none.mdb")), kMaintenanceKey, *census));

    // A damaged file fails however its counts look.
    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    f.write(QByteArray(512, '\x5a'));
    f.close();
    // This census matched the same file at the start of the test, so only the overwritten 512
    // bytes can cause the failure.
    EXPECT_FALSE(db_maintenance::verify(original, kMaintenanceKey, *census));
}

TEST_F(Maintenance, ExportRefusesADamagedSourceWhoseCountsLookRight)
{
    // The index no longer matches its definition: every row is still counted,
    // only the integrity check sees the damage.
    {
        // writable_schema lets the UPDATE change the stored definition without rebuilding the
        // index, whose entries still follow 名称. The block closes the connection before the export
        // opens the file.
        db::Connection c = db::Connection::open(original, kMaintenanceKey);
        ASSERT_TRUE(
            c.execScript(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                        "'CREATE INDEX 甲_名称 ON 甲 (序号)' WHERE name = '甲_名称';")));
        c.close();
    }
    const QString copy = dir.filePath(QStringLiteral("b.mdb"));
    const db_maintenance::Outcome done = db_maintenance::export_verified(original, copy, kMaintenanceKey);
    EXPECT_FALSE(done);
    // The text names the source file and the integrity check, so the refusal comes from examining
    // the source and not from a later comparison of the copy.
    EXPECT_TRUE(done.error.contains(QStringLiteral("a.mdb"))) << done.error.toStdString();
    EXPECT_TRUE(done.error.contains(QStringLiteral("完整性"))) << done.error.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(Maintenance, ExportOfACrashedFileHoldsItsLastCommittedState)
{
    make_crashed_copy();
    const QString copy = dir.filePath(QStringLiteral("b.mdb"));
    const db_maintenance::Outcome done = db_maintenance::export_verified(crashed, copy, kMaintenanceKey);
    ASSERT_TRUE(done) << done.error.toStdString();
    // Two rows in 甲 and none in 乙 is the state before the open transaction; rows in 乙 would mean
    // that uncommitted pages had reached the copy.
    EXPECT_EQ(sound_rows(copy), std::make_pair(qint64(2), qint64(0)));
    EXPECT_FALSE(QFile::exists(crashed + QStringLiteral("-journal"))) << "the open has rolled the journal back";
}

TEST_F(Maintenance, RenameReplacesInOneStep)
{
    const QString target = dir.filePath(QStringLiteral("t.mdb")), other = dir.filePath(QStringLiteral("o.mdb"));
    QFile t(target), o(other);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write("old") == 3);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly) && o.write("new") == 3);
    // Closing writes out what QFile still buffers, so both files have their content on disk before
    // the rename.
    t.close(), o.close();
    // A source that does not exist must fail without touching the target, which is read back below
    // and still says old.
    EXPECT_FALSE(db_maintenance::replace_by_rename(dir.filePath(QStringLiteral("none")), target, kMaintenanceKey));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("old"));
    t.close();
    // Neither file is a database, so the replacement succeeds although the key opens nothing here.
    EXPECT_TRUE(db_maintenance::replace_by_rename(other, target, kMaintenanceKey));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("new"));
    // The source name is gone because the file was moved, not copied.
    EXPECT_FALSE(QFile::exists(other));
}

// A journal left beside the new file would be taken for its own: the next open could roll pages of
// the old database into it.
TEST_F(Maintenance, NoJournalOfTheReplacedFileIsLeftToTheNewOne)
{
    make_crashed_copy();
    const QString replacement = dir.filePath(QStringLiteral("new.mdb"));
    {
        // The replacement has tables of the same names, so sound_rows can count either file and
        // the numbers tell them apart: 0 and 3 for this one, 2 and 0 for the old.
        db::Connection c = db::Connection::open(replacement, kMaintenanceKey, db::Connection::Mode::Create);
        ASSERT_TRUE(
            c.execScript(QStringLiteral("CREATE TABLE 甲 (x INTEGER); CREATE TABLE 乙 (x INTEGER);"
                                        "INSERT INTO 乙 VALUES (1), (2), (3);")));
        c.close();
    }
    const db_maintenance::Outcome done = db_maintenance::replace_by_rename(replacement, crashed, kMaintenanceKey);
    ASSERT_TRUE(done) << done.error.toStdString();
    EXPECT_FALSE(QFile::exists(crashed + QStringLiteral("-journal")));
    EXPECT_EQ(sound_rows(crashed), std::make_pair(qint64(0), qint64(3)));

    // A journal no open can use (here of a file that is no database) goes as well.
    const QString plain = dir.filePath(QStringLiteral("plain.mdb"));
    // The replacement is written again because the rename above moved it away.
    for (const QString& path : {plain, plain + QStringLiteral("-journal"), replacement}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, '\x33')) == 4096);
    }
    EXPECT_TRUE(db_maintenance::replace_by_rename(replacement, plain, kMaintenanceKey));
    EXPECT_FALSE(QFile::exists(plain + QStringLiteral("-journal")));
}

TEST_F(Maintenance, ScratchFilesAreOwnerOnlyAndStaleOnesOfTheirKindGo)
{
    const mode_t old_mask = ::umask(0);  // the file's mode must not depend on the umask
    QFileDevice::Permissions seen;
    // The hook receives the path after the file is written and before it is checked, the only
    // moment at which the narrow permissions can be seen from outside.
    db_maintenance::set_before_verify_hook([&](const QString& path) { seen = QFileInfo(path).permissions(); });
    // The source gets a permission the scratch file must not have at first, so the two comparisons
    // below expect different values.
    ASSERT_TRUE(QFile::setPermissions(original, QFileInfo(original).permissions() | QFileDevice::ReadOther));
    const QString scratch = db_maintenance::scratch_path(dir.path(), QStringLiteral("b.mdb"), QStringLiteral("part"));
    const db_maintenance::Outcome done = db_maintenance::export_verified(original, scratch, kMaintenanceKey);
    // Hook and umask are put back before the assertion below, because a failed ASSERT leaves the
    // test and both would carry over into later ones. The hook also refers to the local variable
    // seen.
    db_maintenance::set_before_verify_hook(nullptr);
    ::umask(old_mask);
    ASSERT_TRUE(done) << done.error.toStdString();
    // Qt reports the rights of the current user next to those of the owner, so a file of mode 0600
    // shows all four flags.
    EXPECT_EQ(seen, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "owner-only while it is written and checked";
    EXPECT_EQ(QFileInfo(scratch).permissions(), QFileInfo(original).permissions()) << "the source's once it passed";

    // These go: the scratch file, its journal, and a journal whose database file is absent and
    // whose name belongs to another database.
    const QStringList stale = {QFileInfo(scratch).fileName(),
                               QFileInfo(scratch).fileName() + QStringLiteral("-journal"),
                               QStringLiteral(".sizedata.mdb.0123456789abcdef.part-journal")};
    // Each name misses one condition: a.mdb is a plain database, the second has another ending,
    // .notes.part lacks the 16 hex digits, and the last does not begin with a dot.
    const QStringList kept = {QStringLiteral("a.mdb"), QStringLiteral(".sizedata.mdb.0123456789abcdef.compacting"),
                              QStringLiteral(".notes.part"), QStringLiteral("x.0123456789abcdef.part")};
    for (const QString& name : stale + kept) {
        // Append creates the missing files but does not truncate a.mdb and the scratch file, which
        // already exist.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    db_maintenance::remove_stale_scratch(dir.path(), QStringLiteral("part"));
    for (const QString& name : stale) EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
}

// The folder none does not exist, so the write fails in the system and its reason has to appear in
// the message, while the key must not.
TEST_F(Maintenance, AFailedWriteNamesItsCauseInWords)
{
    const db_maintenance::Outcome done =
        db_maintenance::export_verified(original, dir.filePath(QStringLiteral("none/b.mdb")), kMaintenanceKey);
    EXPECT_FALSE(done);
    EXPECT_TRUE(done.error.contains(QStringLiteral("文件或文件夹不存在"))) << done.error.toStdString();
    EXPECT_FALSE(done.error.contains(kMaintenanceKey));
}

}  // namespace
