// Runs the database layer against encrypted files in temporary directories, from comparing and
// formatting single values up to connections, transactions, whole runs and the texts shown for
// failures. A test makes its own file through a scratch fixture, works on it through connections
// that go back to an idle pool when released, and then reads the file again to see what stayed.
// The pool is process-wide state, so object scopes carry meaning here: the point where a
// connection, transaction or run is destroyed is often the very thing tested. A few helpers go
// below the wrapper to SQLite itself, to read committed data independently, count cache misses or
// make disk access fail. The macro stands before the includes because the SQLCipher header
// declares its key functions only when it is defined.
#define SQLITE_HAS_CODEC 1
#include "platform/db/db.h"

#include "data/db_files.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sixty-four hex digits, so 32 bytes: the length SQLCipher takes as a raw key when the digits are
// wrapped as x'...', as committed() does further down.
const QString kKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// A fresh directory for each instance. Destroying it removes the directory with the database in
// it, so a test leaves no file for the next one.
struct Scratch {
    QTemporaryDir dir;
    // Initialised from dir, so it has to be declared after it: members are built in the order of
    // their declaration.
    QString path = dir.filePath(QStringLiteral("t.mdb"));
    // The default mode expects the file to be there, so the first open in a test has to pass
    // Create.
    db::Connection open(db::Connection::Mode m = db::Connection::Mode::Existing)
    {
        return db::Connection::open(path, kKey, m);
    }
};

// Rows with equal sign 0 differ in case or trailing blanks alone. A leading blank still counts, so
// " abc" sorts before "abc", and an empty text equals one made of blanks.
TEST(JetCompare, IgnoresLetterCaseAndTrailingBlanksOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"False", "false", 0}, {"图号  ", "图号", 0},  {"ABC", "abc ", 0},           {" abc", "abc", -1},
        {"abc", "abd", -1},    {"Ä", "ä", 0},          {"数据记录 ", "数据记录", 0}, {"a", "", 1},
        {"", "   ", 0},        {"系列1", "系列2", -1},
    };
    for (const auto& c : cases) {
        int r = db::jet_compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // Folds the result to -1, 0 or 1, because the size of a comparison result means nothing:
        // for r = -5 this is 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// A value as a whole number: a double past every whole number is none, as a
// text past them is; blanks around a text are any Unicode space.
TEST(Value, WholeNumbersOfStoredValues)
{
    // Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. The two values around
    // 9.2e18 are the exact edges: -2^63 is the smallest qint64 and converts, while 2^63 is one
    // past the largest and is refused. A refused value yields 0 with ok false, and so does an
    // empty Value.
    const struct {
        db::Value value;
        bool ok;
        qint64 whole;
    } cases[] = {
        {db::Value(12.9), true, 12},
        {db::Value(-12.9), true, -12},
        {db::Value(-9223372036854775808.0), true, INT64_MIN},
        {db::Value(9223372036854775808.0), false, 0},
        {db::Value(1e300), false, 0},
        {db::Value(-1e300), false, 0},
        {db::Value(QStringLiteral("\u3000 42\u00a0")), true, 42},
        {db::Value(QStringLiteral("99999999999999999999")), false, 0},
        {db::Value(), false, 0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a conversion that leaves the flag
        // untouched fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(c.value.toInt(&ok), c.whole) << c.value.toString().toStdString();
        EXPECT_EQ(ok, c.ok) << c.value.toString().toStdString();
    }
}

// The text of a number is its shortest decimal form in plain digits: the
// forms an exponent would be shorter for included.
TEST(Value, ShortestDecimalsHaveNoExponent)
{
    // The pairs cross the sizes where common formatting turns to exponents: 1e6, 1e21 and 1e-7
    // have to come out in full digits, and whole doubles such as 8 without a decimal point.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {1.5, "1.5"},
        {8, "8"},
        {-0.05, "-0.05"},
        {10.005, "10.005"},
        {0, "0"},
        {100000, "100000"},
        {1e6, "1000000"},
        {0.0001, "0.0001"},
        {-0.00005, "-0.00005"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::shortest_decimal(c.v), QString::fromLatin1(c.text)) << c.text;
        // A Value holding a double has to give the same text as the free function, or stored
        // numbers would read differently depending on the path taken.
        EXPECT_EQ(db::Value(c.v).toString(), QString::fromLatin1(c.text)) << c.text;
    }
    const QString widest = db::shortest_decimal(-1.7976931348623157e308);
    // The largest double has 309 digits before the point; with the minus sign that makes 310
    // characters.
    EXPECT_EQ(widest.size(), 310);
    // Padding with zeros loses nothing: parsing the long text gives back the same double.
    EXPECT_EQ(widest.toDouble(), -1.7976931348623157e308);
    // The smallest positive double. A single digit 5 at the 324th decimal place is enough to
    // identify it, hence 323 zeros after the point and then the 5.
    EXPECT_EQ(db::shortest_decimal(4.9e-324), QStringLiteral("0.") + QString(323, QLatin1Char('0')) + QLatin1Char('5'));
}

TEST(Connection, KeyIsRequiredAndWrongKeyFails)
{
    Scratch s;
    {
        auto c = s.open(db::Connection::Mode::Create);
        ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
        // SQLite writes a new file lazily. The table puts real encrypted pages on disk, so that a
        // wrong key has something to fail on.
        ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    }
    EXPECT_TRUE(s.open().isOpen());
    QString wrong = kKey;
    // Changes the first digit from 0 to f. The key keeps its length and is still valid hex, so the
    // refusal comes from the file's contents and not from the key's form.
    wrong[0] = QLatin1Char('f');
    auto bad = db::Connection::open(s.path, wrong);
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(bad.error().contains(wrong)) << "the key never appears in an error";
    EXPECT_FALSE(db::Connection::open(s.path, QString()).isOpen());
    // Opening in the default mode must not create the missing file, otherwise a mistyped path
    // would look like an empty database.
    EXPECT_FALSE(db::Connection::open(s.dir.filePath(QStringLiteral("missing.mdb")), kKey).isOpen());
}

TEST(Connection, JetTypesLengthsAndTextComparison)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(c.isOpen());
    // One column for each type under test. The Counter column is left out of the insert below, so
    // the engine has to fill it; the Text column carries a limit of 5.
    std::vector<db::ColumnDef> cols = {
        {QStringLiteral("序号"), db::JetType::Counter}, {QStringLiteral("名称"), db::JetType::Text, 5},
        {QStringLiteral("内容"), db::JetType::Memo},    {QStringLiteral("数"), db::JetType::Double},
        {QStringLiteral("是"), db::JetType::Bit},       {QStringLiteral("日期"), db::JetType::DateTime}};
    ASSERT_TRUE(c.exec(db::create_table_sql(QStringLiteral("t"), cols))) << c.error().toStdString();
    const QString ins = QStringLiteral("INSERT INTO t (名称, 内容, 数, 是, 日期) VALUES (?, ?, ?, ?, ?)");
    // Five characters but 15 bytes in UTF-8, so this passes only if the limit counts characters.
    // The Memo column takes 3000 characters because it has no limit.
    EXPECT_TRUE(c.exec(ins, {QStringLiteral("五个汉字啊"), QString(3000, QLatin1Char('x')), 2.0, 1, "2026-12-15"}));
    // One character over the limit. The row is refused as a whole and uses up no number, which is
    // why the next row gets 2 below.
    EXPECT_FALSE(c.exec(ins, {QStringLiteral("六个汉字啊啊"), "", 1.5, 0, "2026-12-15"})) << "overlong text fails";
    EXPECT_TRUE(c.exec(ins, {QStringLiteral("False"), "", 1.5, 0, "2026-12-16"}));

    // The bound text differs from the stored "False" in case and in two trailing blanks, so the
    // match shows that the column's own comparison is used inside SQL too. Results are addressed
    // as text(field, row), field first.
    db::RowSet rs = c.query(QStringLiteral("SELECT 序号, 数, 日期 FROM t WHERE 名称 = ? ORDER BY 序号"), {"false  "});
    ASSERT_EQ(rs.recordCount(), 1) << "case and trailing blanks do not count";
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("2"));
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("1.5"));
    EXPECT_EQ(rs.text(2, 0), QStringLiteral("2026-12-16"));
    rs = c.query(QStringLiteral("SELECT 数 FROM t WHERE 序号 = 1"));
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("2")) << "a double reads as its shortest text";

    // Reads the definition back from the database, so names, types and the length have to survive
    // the trip through the generated SQL.
    auto info = db::table_columns(c, QStringLiteral("t"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->size(), cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ((*info)[i].name, cols[i].name);
        EXPECT_EQ((*info)[i].type, cols[i].type);
    }
    EXPECT_EQ((*info)[1].length, 5);
    // A table that does not exist gives an empty optional, not an empty list of columns.
    EXPECT_FALSE(db::table_columns(c, QStringLiteral("nope")));
}

TEST(Connection, NamesAndValuesFromDataCannotChangeTheStatement)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    // The double quote would end a quoted identifier and the rest would run as SQL. Table x exists
    // to be dropped if that happened, and is checked at the end.
    const QString table = QStringLiteral("A\"; DROP TABLE x; --系列");
    ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE x (a INTEGER)")));
    // A name holding "%2" stays the name; the length stays the length.
    ASSERT_TRUE(c.exec(db::create_table_sql(
        table, {{QStringLiteral("名\"称"), db::JetType::Text, 50}, {QStringLiteral("宽%2"), db::JetType::Text, 8}})))
        << c.error().toStdString();
    const QString value = QStringLiteral("O'Brien\"; DELETE FROM x; 中文");
    // quote_ident covers the name and binding covers the value, the two ways data gets into a
    // statement here. The literal has 8 characters, exactly the limit of the second column.
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO %1 VALUES (?, '12345678')").arg(db::quote_ident(table)), {value}));
    // Nine characters against a limit of 8. The refusal shows that the "%2" in the column name did
    // not swallow the length when the CREATE statement was put together.
    EXPECT_FALSE(c.exec(QStringLiteral("INSERT INTO %1 VALUES ('', '123456789')").arg(db::quote_ident(table))));
    db::RowSet rs = c.query(QStringLiteral("SELECT * FROM %1").arg(db::quote_ident(table)));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(0, 0), value);
    EXPECT_EQ(rs.fieldNames().value(0), QStringLiteral("名\"称"));
    EXPECT_EQ(rs.fieldNames().value(1), QStringLiteral("宽%2"));
    // Compared with a filled optional, so an empty result fails the check as well as a wrong
    // answer does.
    EXPECT_EQ(db::table_exists(c, QStringLiteral("x")), std::optional<bool>(true));
    // Table names are found whatever the case of their ASCII letters, yet the next check shows
    // that a trailing blank is not ignored, unlike in the comparison of text values.
    EXPECT_EQ(db::table_exists(c, table.toLower()), std::optional<bool>(true));
    EXPECT_EQ(db::table_exists(c, QStringLiteral("X ")), std::optional<bool>(false));
}

TEST(Connection, RenameColumnKeepsRowsOrderAndAutonumber)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    // The Counter stands in the middle on purpose: the rename must keep both its position and its
    // numbering.
    ASSERT_TRUE(c.exec(db::create_table_sql(QStringLiteral("t"), {{QStringLiteral("名称"), db::JetType::Text, 10},
                                                                  {QStringLiteral("编号"), db::JetType::Counter},
                                                                  {QStringLiteral("备注"), db::JetType::Memo}})));
    for (const char* v : {"乙", "甲", "丙"})
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t (名称) VALUES (?)"), {v}));
    // Numbers 1, 2 and 3 were given out. Deleting the row with 3 tells a kept counter, which goes
    // on with 4, from one restarted at the highest number present, which would give 3 again.
    ASSERT_TRUE(c.exec(QStringLiteral("DELETE FROM t WHERE 名称 = '丙'")));

    ASSERT_TRUE(db::rename_column(c, QStringLiteral("t"), QStringLiteral("名称"), QStringLiteral("品名")));
    db::RowSet rs = c.query(QStringLiteral("SELECT * FROM t"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.fieldNames(), QStringList({QStringLiteral("品名"), QStringLiteral("编号"), QStringLiteral("备注")}));
    // There is no ORDER BY in the query, so this checks the order in which the table itself yields
    // its rows after the rename.
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("乙"));
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("甲"));
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t (品名) VALUES ('丁')")));
    EXPECT_EQ(c.lastInsertId(), 4) << "the autonumber is never reused";
    // Eleven characters against the limit of 10 that the column had under its old name.
    const bool overlong = c.exec(QStringLiteral("INSERT INTO t (品名) VALUES (?)"), {QString(11, QLatin1Char('x'))});
    EXPECT_FALSE(overlong) << "the length check survives the rebuild";

    EXPECT_FALSE(db::rename_column(c, QStringLiteral("t"), QStringLiteral("品名"), QStringLiteral("备注")))
        << "a clash with another column is refused";
    EXPECT_FALSE(db::rename_column(c, QStringLiteral("t"), QStringLiteral("无此列"), QStringLiteral("x")));
    // Rows 乙, 甲 and 丁. The two refused renames just before must have cost no row.
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM t")).text(0, 0), QStringLiteral("3"));
}

TEST(Connection, RenameColumnInsideAnOpenTransactionFollowsItsEnd)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(c.execScript(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT); INSERT INTO t VALUES ('1', '2')")));
    // The first pass rolls back, so the second starts again from columns a and b; were the first
    // rename to survive, the second pass would find no column a.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        // Lives for one pass of the loop. Its destructor rolls back when commit() was not called.
        db::Transaction tx(c);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t (a) VALUES ('3')")));
        ASSERT_TRUE(db::rename_column(c, QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("甲")));
        // 甲 cannot become b because b is taken. The failure must undo its own work without ending
        // the outer transaction, whose earlier rename is checked next.
        EXPECT_FALSE(db::rename_column(c, QStringLiteral("t"), QStringLiteral("甲"), QStringLiteral("b")));
        EXPECT_EQ(c.query(QStringLiteral("SELECT * FROM t")).fieldNames(), (QStringList{"甲", "b"}))
            << "a failed rename inside the transaction undoes only itself";
        if (commit) {
            ASSERT_TRUE(tx.commit());
        }
    }
    const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(rs.fieldNames(), (QStringList{"甲", "b"}));
    // The original row and the one inserted in the committed pass; the row of the first pass would
    // have made it three.
    EXPECT_EQ(rs.recordCount(), 2) << "the rolled-back row and rename are gone, the committed ones stay";
}

TEST(Connection, RenameColumnLeavesTablesNamedLikeItsScratchCopyAndTheStoredName)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    // Legal names of other data that a rebuild of S1 might pick for its copy.
    ASSERT_TRUE(
        c.execScript(QStringLiteral("CREATE TABLE S1 (a TEXT, b TEXT); INSERT INTO S1 VALUES ('1', '2');"
                                    "CREATE TABLE S1__rebuild (x TEXT); INSERT INTO S1__rebuild VALUES ('kept');"
                                    "CREATE TABLE s1__REBUILD1 (x TEXT); INSERT INTO s1__REBUILD1 VALUES ('kept too');"
                                    "CREATE INDEX S1__rebuild2 ON S1__rebuild (x)")));

    const auto first = [&](const char* sql) {
        const db::RowSet rs = c.query(QString::fromUtf8(sql));
        return rs.isEmpty() ? QStringLiteral("<none>") : rs.text(0, 0);
    };
    // The table is addressed as s1 but stored as S1. SQLite matches names without regard to case,
    // so the rename works, and the stored spelling has to survive. For the same reason
    // s1__REBUILD1 occupies S1__rebuild1, and the index occupies its name for tables as well.
    ASSERT_TRUE(db::rename_column(c, QStringLiteral("s1"), QStringLiteral("a"), QStringLiteral("甲")));
    EXPECT_EQ(first("SELECT 甲 FROM S1"), QStringLiteral("1"));
    EXPECT_EQ(first("SELECT x FROM S1__rebuild"), QStringLiteral("kept"));
    EXPECT_EQ(first("SELECT x FROM s1__REBUILD1"), QStringLiteral("kept too"));
    const db::RowSet names = c.query(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name"));
    QStringList all;
    for (int r = 0; r < names.recordCount(); ++r) all << names.text(0, r);
    // The sort is by bytes, so the capital S names come before the small s one.
    EXPECT_EQ(all, (QStringList{"S1", "S1__rebuild", "S1__rebuild2", "s1__REBUILD1"}))
        << "the table keeps its stored name, nothing else appears or goes";

    // A failed rebuild (a clash of column names) leaves no copy behind either.
    EXPECT_FALSE(db::rename_column(c, QStringLiteral("S1"), QStringLiteral("甲"), QStringLiteral("b")));
    // Three tables and one index, as before the failed attempt.
    EXPECT_EQ(first("SELECT count(*) FROM sqlite_master"), QStringLiteral("4"));
}

TEST(Connection, ColumnsOfATableAnotherConnectionMadeAreSeen)
{
    Scratch s;
    auto maker = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(maker.exec(QStringLiteral("CREATE TABLE first (a TEXT)")));
    // Opened while t does not exist yet. The maker stays open, so this is a second connection, and
    // it has to notice a change of the schema it did not make itself.
    auto reader = s.open();
    ASSERT_TRUE(maker.exec(QStringLiteral("CREATE TABLE t (a TEXT)")));
    const auto cols = db::table_columns(reader, QStringLiteral("t"));
    ASSERT_TRUE(cols);
    EXPECT_EQ(cols->size(), 1u);
    // Likewise inside a transaction, as a rebuild reads them.
    ASSERT_TRUE(maker.exec(QStringLiteral("CREATE TABLE u (a TEXT, b TEXT)")));
    // The reader rewrites a table that was created behind its back. With an outdated list of
    // columns it would lose or misname one.
    ASSERT_TRUE(db::rename_column(reader, QStringLiteral("u"), QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_EQ(reader.query(QStringLiteral("SELECT * FROM u")).fieldNames(), (QStringList{"a", "c"}));
}

// A statement the connection keeps from before its table was rebuilt, by
// another connection or by itself, reads the columns the table has now, each
// name over its own values, also when it finds no row.
TEST(Connection, AKeptStatementReadsTheColumnsOfATableRebuiltSince)
{
    Scratch s;
    auto reader = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(
        reader.execScript(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT, c TEXT); INSERT INTO t VALUES (1, 2, 3)")));
    // One statement for each way of reading, so that neither prepares the other's anew.
    const QString select = QStringLiteral("SELECT * FROM t"), one_by_one = QStringLiteral("SELECT * FROM t WHERE 1");
    ASSERT_EQ(reader.query(select).fieldNames(), (QStringList{"a", "b", "c"}));
    // The callback does nothing; the call is here so that the statement has been used once before
    // the table changes.
    ASSERT_TRUE(reader.read_rows(one_by_one, {}, [](const db::RowCursor&) {}));
    auto other = s.open();
    // The cases build on each other: t goes from a, b, c to a, c, then to a, c, d, and ends as an
    // empty table with c alone. They cannot be reordered. The reference picks whether the reading
    // connection or the other one makes the change.
    struct Case {
        const char* what;
        db::Connection& by;
        QString rebuild;
        QStringList names, values;
    } cases[] = {
        {"a column gone",
         other,
         "CREATE TABLE n AS SELECT a, c FROM t; DROP TABLE t; ALTER TABLE n RENAME TO t",
         {"a", "c"},
         {"1", "3"}},
        {"a column added", reader, "ALTER TABLE t ADD COLUMN d TEXT DEFAULT 4", {"a", "c", "d"}, {"1", "3", "4"}},
        {"emptied and rebuilt", other, "CREATE TABLE n (c TEXT); DROP TABLE t; ALTER TABLE n RENAME TO t", {"c"}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.by.execScript(c.rebuild)) << c.by.error().toStdString();
        const db::RowSet rows = reader.query(select);
        ASSERT_FALSE(rows.failed()) << rows.error().toStdString();
        EXPECT_EQ(rows.fieldNames(), c.names);
        QStringList values;
        // Without a row there is nothing to index, so the list stays empty and matches the empty
        // expectation of the last case.
        for (int f = 0; f < rows.fieldCount() && rows.recordCount() > 0; ++f) values << rows.text(f, 0);
        EXPECT_EQ(values, c.values);
        // Remains -1 if the callback is not called, which is what a table without rows has to
        // give.
        int fields = -1;
        ASSERT_TRUE(reader.read_rows(one_by_one, {}, [&fields](const db::RowCursor& r) { fields = r.fieldCount(); }));
        EXPECT_EQ(fields, c.values.isEmpty() ? -1 : int(c.names.size()));
    }
}

TEST(Connection, TransactionRollsBackUnlessCommitted)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    {
        // Left without commit(), so the end of this block is the rollback.
        db::Transaction tx(c);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    }
    EXPECT_TRUE(c.query(QStringLiteral("SELECT * FROM t")).isEmpty());
    {
        db::Transaction tx(c);
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(c.query(QStringLiteral("SELECT * FROM t")).recordCount(), 1);
    // A failed query is also empty, so isEmpty() alone cannot tell an error from no rows; callers
    // have to ask failed().
    db::RowSet failed = c.query(QStringLiteral("SELECT * FROM nope"));
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.isEmpty());
}

}  // namespace

namespace {

TEST(Connection, AuthorizerRefusesWhatItDeniesAndNeverGoesBackToTheIdleOnes)
{
    Scratch s;
    {
        auto c = s.open(db::Connection::Mode::Create);
        ASSERT_TRUE(
            c.execScript(QStringLiteral("CREATE TABLE t (a INTEGER); CREATE TABLE u (a INTEGER);"
                                        "INSERT INTO t VALUES (1); INSERT INTO u VALUES (1);")));
        std::vector<db::Access> seen;
        // Returning false denies an access. Here that happens for a delete on a table other than
        // t, and other kinds pass, whatever their table. The accesses are recorded to check the
        // order in which they are reported.
        c.set_authorizer([&seen](const db::Access& a) {
            seen.push_back(a);
            return a.kind != db::Access::Kind::Delete || a.table == QStringLiteral("t");
        });
        // Reading u inside the subquery is a different kind of access than deleting from it, so
        // the statement goes through although u is protected.
        EXPECT_TRUE(c.exec_single(QStringLiteral("DELETE FROM t WHERE a IN (SELECT a FROM u)")));
        EXPECT_FALSE(c.exec_single(QStringLiteral("DELETE FROM u")));
        EXPECT_EQ(c.errorCode(), SQLITE_AUTH);
        // exec_single takes one statement. The first of these two would be allowed by itself, and
        // the call still fails as a whole.
        EXPECT_FALSE(c.exec_single(QStringLiteral("DELETE FROM t; DELETE FROM u")));
        // Blanks behind the closing semicolon do not count as a second statement.
        EXPECT_TRUE(c.exec_single(QStringLiteral("SELECT 1;  ")));
        EXPECT_EQ(seen.front().kind, db::Access::Kind::Delete);
        EXPECT_EQ(seen.front().schema, QStringLiteral("main"));
        // The row in u outlived both refused attempts, and reading it through the authorizer is
        // allowed.
        EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM u")).at(0, 0).toInt(), 1);
    }
    // The connection kept for the next operation asks nobody.
    auto again = s.open();
    // The same delete was denied above. It works now because the authorizer does not stay with a
    // connection that has been given back.
    EXPECT_TRUE(again.exec(QStringLiteral("DELETE FROM u")));
}

TEST(Connection, ReusedConnectionsSeeReplacedFilesAndCarryNoTransaction)
{
    Scratch s;
    // An ASSERT inside a lambda leaves the lambda alone, not the test, so a failed setup shows up
    // again in the checks that follow.
    auto make = [&](const QString& path, int value) {
        auto c = db::Connection::open(path, kKey, db::Connection::Mode::Create);
        ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {value}));
        c.close();
    };
    make(s.path, 1);
    // The connection is a temporary, released at the end of the statement; the next open may get
    // it back from the pool.
    EXPECT_EQ(s.open().query(QStringLiteral("SELECT a FROM t")).text(0, 0), QStringLiteral("1"));
    {
        // An operation that stops inside a transaction leaves nothing behind.
        auto c = s.open();
        // Begun and never ended. The connection is released with the transaction open, and the
        // next user must see neither the row 2 nor an open transaction.
        ASSERT_TRUE(c.begin());
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    }
    EXPECT_EQ(s.open().query(QStringLiteral("SELECT count(*) FROM t")).text(0, 0), QStringLiteral("1"));

    // A file put in place by rename is read as the new file.
    const QString other = s.dir.filePath(QStringLiteral("new.mdb"));
    make(other, 7);
    // After the rename the path leads to a different file, while a descriptor opened earlier would
    // still lead to the old one. A pool that goes by the path alone would answer 1 here instead of
    // 7.
    ASSERT_EQ(::rename(other.toLocal8Bit().constData(), s.path.toLocal8Bit().constData()), 0);
    EXPECT_EQ(s.open().query(QStringLiteral("SELECT a FROM t")).text(0, 0), QStringLiteral("7"));
}

TEST(Connection, RecordsHandedOverOneByOneReadAsAQueryReadsThem)
{
    Scratch s;
    auto c = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT, c DOUBLE, d DOUBLE)")));
    // The values are those where two ways of making text could part: a trailing blank, NULL beside
    // an empty text, whole doubles, a very large one and a fraction.
    ASSERT_TRUE(c.exec(
        QStringLiteral("INSERT INTO t VALUES (1, '轴 ', 2.0, 1.5), (NULL, NULL, NULL, 0.1), (3, '', 1e20, -2)")));
    // NULL >= 1 is not true in SQL, so the row of NULLs needs its own condition. With 1 bound, all
    // three rows match.
    const QString select = QStringLiteral("SELECT * FROM t WHERE a IS NULL OR a >= ? ORDER BY rowid");
    const db::RowSet rows = c.query(select, {1});
    std::vector<QStringList> seen;
    // The fields are turned into QString inside the callback, so nothing kept in seen depends on
    // the cursor after its row is done.
    ASSERT_TRUE(c.read_rows(select, {1}, [&seen](const db::RowCursor& r) {
        QStringList line;
        for (int f = 0; f < r.fieldCount(); ++f) line << QString::fromUtf8(r.utf8(f));  // every field before the copy
        seen.push_back(line);
    }));
    // An ASSERT, because the loops below index seen by the record count of the query.
    ASSERT_EQ(int(seen.size()), rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r)
        for (int f = 0; f < rows.fieldCount(); ++f)
            EXPECT_EQ(seen[std::size_t(r)][f], rows.text(f, r)) << r << "," << f;
    // The failure is told by the return value and by error(), as for the other calls of the
    // connection.
    EXPECT_FALSE(c.read_rows(QStringLiteral("SELECT * FROM missing"), {}, [](const db::RowCursor&) {}));
    EXPECT_FALSE(c.error().isEmpty());
}

// A table of 30,000 rows of some 200 bytes, some megabytes of pages.
void make_big_table(Scratch& s)
{
    auto c = s.open(db::Connection::Mode::Create);
    ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)")));
    // The recursive query counts from 1 to 30000, and printf pads each number with zeros to 200
    // characters. One statement makes all the rows, far quicker than 30000 inserts.
    ASSERT_TRUE(
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                              "INSERT INTO t SELECT i, printf('%0200d', i) FROM n")));
    c.close();
}

int read_all(db::Connection& c)
{
    // Counts rows without storing them, so that reading the pages is most of the work. The EXPECT
    // does not stop a failed read; callers compare the count.
    int n = 0;
    EXPECT_TRUE(c.read_rows(QStringLiteral("SELECT * FROM t"), {}, [&n](const db::RowCursor&) { ++n; }));
    return n;
}

// The pages the connection had to decrypt since it was asked last.
int cache_misses(db::Connection& c)
{
    int now = 0, high = 0;
    // The last argument resets the counter, so a call gives the misses since the call before.
    // SQLCipher decrypts a page as it is read from disk, so a miss stands for one decryption.
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 1);
    return now;
}

// Pages that drop out of the page cache are decrypted again on the next read:
// a table of some megabytes read twice is decrypted once.
TEST(Connection, ABigTableReadAgainComesFromThePageCache)
{
    Scratch s;
    make_big_table(s);
    auto c = s.open();
    ASSERT_TRUE(c.isOpen());
    // Throws away the misses of opening the file, so the next figure belongs to the read alone.
    cache_misses(c);
    ASSERT_EQ(read_all(c), 30000);
    // The texts alone make 30000 * 200 = 6,000,000 bytes, which at 4 KiB a page would be over
    // 1,400 pages. A thousand is therefore a low bar for a read that really went to the file.
    EXPECT_GT(cache_misses(c), 1000) << "the first read decrypts the table's pages";
    ASSERT_EQ(read_all(c), 30000);
    EXPECT_EQ(cache_misses(c), 0) << "the second read finds them in the cache";
}

// Of two idle connections to a file, the next operation gets the one used last,
// whose cache the other's older reads do not spoil.
TEST(Connection, TheNextOperationGetsTheConnectionUsedLastWithItsCache)
{
    Scratch s;
    make_big_table(s);
    {
        auto older = s.open();
        auto last = s.open();
        // Both are held at once, so the pool cannot have handed out the same connection twice. The
        // rest of the test depends on there being two.
        ASSERT_NE(older.handle(), last.handle());
        ASSERT_EQ(read_all(older), 30000);
        // Assigning an empty connection releases the old one, which makes it idle before last is.
        older = db::Connection();  // idle first
        // The write changes the file, so the pages older has cached are out of date. If the next
        // open got older, its read would have to fetch the table again and the final count would
        // not be 0.
        ASSERT_TRUE(last.exec(QStringLiteral("UPDATE t SET a = a + 1 WHERE a = 1")));
        ASSERT_EQ(read_all(last), 30000);
    }
    auto next = s.open();
    cache_misses(next);
    ASSERT_EQ(read_all(next), 30000);
    EXPECT_EQ(cache_misses(next), 0) << "the connection that wrote and read last has the table in its cache";
}

}  // namespace

// ---------------------------------------------------------------- runs

namespace {

// A file with an empty table t, and a reader of its own that sees only what
// has been committed (it never comes from the pool, so never from a run).
struct RunScratch : Scratch {
    // Checks with EXPECT, since ASSERT returns from the function and cannot be used in a
    // constructor. The connection is released at the end, so the file stands before a run opens
    // it.
    RunScratch()
    {
        auto c = open(db::Connection::Mode::Create);
        EXPECT_TRUE(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    }
    QString committed()
    {
        sqlite3* raw = nullptr;
        // Remains when opening, preparing or stepping fails. An empty table gives a NULL from
        // group_concat and so a null QString, which equals QString(); a broken read can therefore
        // not pass for "nothing committed".
        QString out = QStringLiteral("?");
        if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const QByteArray key = "x'" + kKey.toLatin1() + "'";
            // The key has to be set before the first statement, because that is when SQLCipher
            // decrypts the first page.
            sqlite3_key(raw, key.constData(), int(key.size()));
            sqlite3_stmt* st = nullptr;
            // The inner SELECT sorts the rows before they are joined, so that rows 3 and 1 read as
            // "1,3".
            if (sqlite3_prepare_v2(raw, "SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)", -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            // Harmless on null, which is what st is if preparing failed. It comes before the close
            // so that no statement keeps the connection alive.
            sqlite3_finalize(st);
        }
        // Also needed when opening failed, since SQLite normally hands out a handle even then.
        sqlite3_close_v2(raw);
        return out;
    }
    // What the operations of the file see now.
    QString seen()
    {
        // Goes through the pool, so during a run it also sees steps that are not committed yet,
        // which committed() cannot.
        return open().query(QStringLiteral("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)")).text(0, 0);
    }
    // One operation: a transaction with one row, ended as asked.
    bool save(int value, bool keep)
    {
        auto c = open();
        // Declared after the connection and so destroyed before it: the transaction ends while its
        // connection is still held.
        db::Transaction tx(c);
        if (!tx.active() || !c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {value})) return false;
        // With keep false this returns true and leaves the rollback to the destructor of tx. A
        // false result thus means that something failed, not that the row was dropped.
        return !keep || tx.commit();
    }
    // The name is what the errors about a busy or spoiled run have to quote, as later tests check.
    db::Run run() { return db::Run::open(path, kKey, QStringLiteral("导入数据")); }
};

TEST(Run, EachOperationIsAStepAndTheFileSeesOneCommitAtTheEnd)
{
    // The rows trace the rules: 1 is kept, 2 rolled back, 3 belongs to an outer step, 4 to a step
    // nested in it, 5 is left unended and so undone, and 6 comes after them. That leaves 1,3,4,6.
    RunScratch s;
    db::Run run = s.run();
    ASSERT_TRUE(run.active()) << run.error().toStdString();
    ASSERT_TRUE(s.save(1, true));
    ASSERT_TRUE(s.save(2, false));  // rolled back to its step alone
    {
        // An operation inside another, and one that lets go of its step unended.
        auto outer = s.open();
        ASSERT_TRUE(outer.in_run());
        db::Transaction tx(outer);
        ASSERT_TRUE(outer.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        // Begins and commits a step while the outer one is still open. In a plain transaction this
        // would fail, as SQLite does not nest BEGIN.
        ASSERT_TRUE(s.save(4, true));
        {
            auto left = s.open();
            ASSERT_TRUE(left.begin());
            // Undone when left is released, without touching 3 and 4 from the step around it.
            ASSERT_TRUE(left.exec(QStringLiteral("INSERT INTO t VALUES (5)")));
        }
        ASSERT_TRUE(tx.commit());
    }
    ASSERT_TRUE(s.save(6, true));
    EXPECT_EQ(s.seen(), QStringLiteral("1,3,4,6"));
    // An independent reader sees the empty table although the run's own operations already see
    // four rows.
    EXPECT_EQ(s.committed(), QString()) << "nothing reaches the file before the run ends";
    ASSERT_TRUE(run.commit()) << run.error().toStdString();
    EXPECT_FALSE(run.active());
    EXPECT_EQ(s.committed(), QStringLiteral("1,3,4,6"));
}

TEST(Run, ARollbackOrAnUnendedRunUndoesEveryStep)
{
    for (const bool explicit_rollback : {true, false}) {
        RunScratch s;
        {
            db::Run run = s.run();
            ASSERT_TRUE(s.save(1, true));
            ASSERT_TRUE(s.save(2, true));
            EXPECT_EQ(s.seen(), QStringLiteral("1,2"));
            // In the other pass the run simply goes out of scope, which must have the same effect.
            if (explicit_rollback) run.rollback();
        }
        EXPECT_EQ(s.seen(), QString()) << explicit_rollback;
        EXPECT_EQ(s.committed(), QString()) << explicit_rollback;
    }
}

TEST(Run, AStepWithoutUndoKeepsItsWritesAndSpoilsTheRunWhenRolledBackAfterWriting)
{
    // One step without undo of each end: kept, rolled back before writing, rolled back after writing.
    const auto step = [](RunScratch& s, int value, bool write, bool keep) {
        auto c = s.open();
        // Asks for a step that cannot be undone by itself within a run. It ends with commit() or
        // with the destructor, as the keep argument says.
        db::Transaction tx(c, db::StepUndo::None);
        ASSERT_TRUE(tx.active());
        if (write) {
            ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {value}));
        }
        if (keep) {
            ASSERT_TRUE(tx.commit());
        }
    };
    {
        RunScratch s;
        db::Run run = s.run();
        step(s, 1, true, true);
        step(s, 2, false, false);  // refused before it wrote: nothing to undo
        // An ordinary step in the same run can still be rolled back by itself, which is why 3 is
        // missing from the result.
        ASSERT_TRUE(s.save(3, false));
        EXPECT_EQ(s.seen(), QStringLiteral("1"));
        ASSERT_TRUE(run.commit()) << run.error().toStdString();
        EXPECT_EQ(s.committed(), QStringLiteral("1"));
    }
    {
        RunScratch s;
        db::Run run = s.run();
        step(s, 1, true, true);
        step(s, 2, true, false);
        // Row 2 was written and could not be taken back alone. Committing would keep a row its own
        // operation had rejected, so the run is refused and row 1 goes with it.
        EXPECT_FALSE(run.commit());
        EXPECT_TRUE(run.error().contains(QStringLiteral("“导入数据”"))) << run.error().toStdString();
        EXPECT_EQ(s.committed(), QString()) << "a step that could not be undone undoes the run";
        // The connection goes back to the pool clean: the next run is not spoiled by it.
        db::Run again = s.run();
        step(s, 4, true, true);
        EXPECT_TRUE(again.commit()) << again.error().toStdString();
        EXPECT_EQ(s.committed(), QStringLiteral("4"));
    }
    // Outside a run the step is a plain transaction.
    RunScratch s;
    // With no run around it, StepUndo::None changes nothing: 5 is rolled back as usual and 6 is
    // committed at once.
    step(s, 5, true, false);
    step(s, 6, true, true);
    EXPECT_EQ(s.committed(), QStringLiteral("6"));
}

TEST(Run, AttachingOnTheRunsConnectionIsRefusedNamingTheRun)
{
    RunScratch s;
    Scratch other;
    // Gives the second database a file of its own; the connection is a temporary and is released
    // at once.
    other.open(db::Connection::Mode::Create).exec(QStringLiteral("CREATE TABLE o (b INTEGER)"));
    db::Run run = s.run();
    auto c = s.open();
    EXPECT_FALSE(fun_ml::attach(c, other.path, QStringLiteral("other")));
    EXPECT_TRUE(c.error().contains(QStringLiteral("“导入数据”"))) << c.error().toStdString();
    EXPECT_EQ(c.query(QStringLiteral("PRAGMA database_list")).recordCount(), 1);
    // A second run on the same file is refused the same way.
    const db::Run second = db::Run::open(s.path, kKey, QStringLiteral("第二次"));
    EXPECT_FALSE(second.active());
    EXPECT_TRUE(second.error().contains(QStringLiteral("“导入数据”"))) << second.error().toStdString();
}

TEST(Run, AfterItsEndTheFileGetsPlainConnectionsAgain)
{
    // Both ends of a run have to leave the pool in the same state, be it a commit or a run that is
    // dropped.
    for (const bool commit : {true, false}) {
        RunScratch s;
        {
            db::Run run = s.run();
            ASSERT_TRUE(s.save(1, true));
            if (commit) {
                ASSERT_TRUE(run.commit());
            }
        }
        auto c = s.open();
        EXPECT_FALSE(c.in_run());
        EXPECT_TRUE(c.run_name().isEmpty());
        EXPECT_FALSE(c.in_transaction());
        // Releases the connection so that the save below goes through the pool like any other
        // operation.
        c = db::Connection();
        // A save commits by itself again, and a new run can begin.
        ASSERT_TRUE(s.save(7, true));
        // Row 1 is there if its run was committed, and 7 in both cases because it committed by
        // itself.
        EXPECT_EQ(s.committed(), commit ? QStringLiteral("1,7") : QStringLiteral("7"));
        db::Run again = s.run();
        EXPECT_TRUE(again.active()) << again.error().toStdString();
    }
}

TEST(Run, AFailureThatEndsItsTransactionStopsEveryLaterStatement)
{
    RunScratch s;
    db::Run run = s.run();
    ASSERT_TRUE(s.save(1, true));
    {
        // As a full disk or an I/O error would: the engine ends the transaction.
        auto c = s.open();
        // Goes past the wrapper straight to the run's own SQLite connection, so the wrapper is not
        // told that the transaction is over. Row 1 is lost with it.
        sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    auto c = s.open();
    EXPECT_FALSE(c.begin());
    // Outside a transaction SQLite commits each statement by itself. If this insert got through,
    // row 2 would reach the file although its run has failed.
    EXPECT_FALSE(c.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    EXPECT_TRUE(c.error().contains(QStringLiteral("导入数据"))) << c.error().toStdString();
    // Released first, because a held connection is a reason of its own for commit() to refuse, as
    // the next test shows; here the refusal has to come from the lost transaction.
    c = db::Connection();
    EXPECT_FALSE(run.commit());
    EXPECT_EQ(s.committed(), QString()) << "no row committed by itself";
}

TEST(Run, ItDoesNotCommitWhileAnOperationHoldsItsConnection)
{
    RunScratch s;
    db::Run run = s.run();
    ASSERT_TRUE(s.save(1, true));
    auto held = s.open();
    // The attempt is refused, and it also ends the run: the checks below find held outside it and
    // row 1 gone.
    EXPECT_FALSE(run.commit());
    EXPECT_FALSE(run.error().isEmpty());
    EXPECT_FALSE(held.in_run());
    // The holder cannot go on writing after its run is over, or the row would be committed outside
    // the run it was meant for.
    EXPECT_FALSE(held.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    held = db::Connection();
    EXPECT_EQ(s.committed(), QString());
    EXPECT_FALSE(s.open().in_run());
}

// ---- failures told by their kind ------------------------------------------------------

// The default file layer of SQLite with reads or writes that fail while asked
// to, as a disk that cannot be read or written makes them fail.
class FailingDisk {
public:
    FailingDisk()
    {
        db::Connection::close_idle();  // every connection from here on goes through this layer
        base_ = sqlite3_vfs_find(nullptr);
        // Starts as a copy of the real layer, so deleting, access checks, time and randomness work
        // unchanged; the fields set below are the ones that differ.
        vfs_ = *base_;
        vfs_.zName = "failing_disk";
        // SQLite allocates this many bytes for each open file. The block holds a File and the real
        // layer's own structure behind it: with sizes of 16 and 120, say, 136 bytes with the real
        // part at offset 16.
        vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
        vfs_.xOpen = &open;
        vfs_.pNext = nullptr;
        // The 1 makes it the default, so connections that name no layer use it from now on.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FailingDisk()
    {
        // Before the idle connections are closed, since closing may still read or write and should
        // not run into the forced errors.
        reads = writes = false;
        // Their open files point to the methods of this class, so they have to be closed before
        // the layer is taken out.
        db::Connection::close_idle();
        sqlite3_vfs_unregister(&vfs_);
        // Registering a layer that is already known just makes it the default again.
        sqlite3_vfs_register(base_, 1);
    }

    // Static, because SQLite calls the methods below as plain functions that get a file and not
    // this object.
    static inline bool reads = false;   // reads fail
    static inline bool writes = false;  // writes fail

private:
    struct File {
        // Has to be the first member: SQLite sees the block as a sqlite3_file, and the casts rely
        // on both starting at the same address.
        sqlite3_file file;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Declared without a body; only the specialisation for the function pointers of the method
    // table can be used, so a member of another shape does not compile.
    template <typename T>
    struct Forward;
    // Splits a method's type into its result and the arguments behind the file. For xRead, R is
    // int and A is void*, int, sqlite3_int64.
    template <typename R, typename... A>
    struct Forward<R (*)(sqlite3_file*, A...)> {
        // The method is a template argument, so each use is a separate plain function with the
        // exact signature SQLite stores. It swaps the wrapper for the real file before calling;
        // given the wrapper, the real layer would take its bytes for its own structure.
        template <R (*sqlite3_io_methods::*Method)(sqlite3_file*, A...)>
        static R call(sqlite3_file* f, A... a)
        {
            sqlite3_file* r = real(f);
            return (r->pMethods->*Method)(r, a...);
        }
    };
// Names the member twice, once for its type and once for its address, so that the two cannot
// disagree.
#define FORWARD(m) Forward<decltype(sqlite3_io_methods::m)>::template call<&sqlite3_io_methods::m>

    static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 at)
    {
        // This code and the one for writes share the primary code SQLITE_IOERR. The extended part
        // tells them apart, and the two expected texts differ by it.
        if (reads) return SQLITE_IOERR_READ;
        return FORWARD(xRead)(f, out, amount, at);
    }
    static int write(sqlite3_file* f, const void* in, int amount, sqlite3_int64 at)
    {
        if (writes) return SQLITE_IOERR_WRITE;
        return FORWARD(xWrite)(f, in, amount, at);
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags)
    {
        auto* file = reinterpret_cast<File*>(f);
        // The real file lives directly behind the wrapper in the same block, in the room that
        // szOsFile asked for.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // SQLite closes a file after a failed open only if this is set, so it stays null until the
        // real open has worked.
        file->file.pMethods = nullptr;
        // Looked up by name, because the default is now this very layer; asking for the default
        // would call this function again without end.
        sqlite3_vfs* base = sqlite3_vfs_find("unix");
        const int rc = base->xOpen(base, name, file->real, flags, out_flags);
        if (rc != SQLITE_OK || !file->real->pMethods) return rc;
        // Built once, at the first open that succeeds, and static because SQLite keeps the pointer
        // for as long as a file is open.
        static sqlite3_io_methods methods = [&] {
            // The copy keeps the version number, by which SQLite knows which of the later methods,
            // such as those for shared memory, it may call.
            sqlite3_io_methods m = *file->real->pMethods;
            m.xClose = FORWARD(xClose);
            m.xRead = read;
            m.xWrite = write;
            m.xTruncate = FORWARD(xTruncate);
            m.xSync = FORWARD(xSync);
            m.xFileSize = FORWARD(xFileSize);
            m.xLock = FORWARD(xLock);
            m.xUnlock = FORWARD(xUnlock);
            m.xCheckReservedLock = FORWARD(xCheckReservedLock);
            m.xFileControl = FORWARD(xFileControl);
            m.xSectorSize = FORWARD(xSectorSize);
            m.xDeviceCharacteristics = FORWARD(xDeviceCharacteristics);
            m.xShmMap = FORWARD(xShmMap);
            m.xShmLock = FORWARD(xShmLock);
            m.xShmBarrier = FORWARD(xShmBarrier);
            m.xShmUnmap = FORWARD(xShmUnmap);
            m.xFetch = FORWARD(xFetch);
            m.xUnfetch = FORWARD(xUnfetch);
            return m;
        }();
#undef FORWARD
        file->file.pMethods = &methods;
        return SQLITE_OK;
    }

    sqlite3_vfs* base_ = nullptr;
    // SQLite keeps a pointer to this structure from registering to unregistering, so it has to be
    // a member and not a local of the constructor.
    sqlite3_vfs vfs_{};
};

// Each kind of failure forced, and the text the program shows for it: the
// kind in the user's words (a value too long names its column and the
// column's limit), SQLite's own words only behind it in brackets, and not
// for a full disk, which they only name again.
TEST(Failure, EachKindIsToldByWhatHappenedWithSQLitesWordsInBrackets)
{
    struct Case {
        const char* what;
        // Forces the failure on a scratch file holding table t (备注 TEXT(5)) and gives its text.
        std::function<QString(Scratch&)> force;
        const char* text;
    };
    const QString insert = QStringLiteral("INSERT INTO t (备注) VALUES (?)");
    // Gives the error text, or a marker if the write went through, so that a failure which did not
    // happen shows as a plain mismatch.
    const auto written = [&](db::Connection& c, const QString& value) {
        return c.exec(insert, {value}) ? QStringLiteral("(written)") : c.error();
    };
    const Case cases[] = {
        {"a value longer than its column",
         [&](Scratch& s) {
             auto c = s.open();
             return written(c, QStringLiteral("六个汉字啊啊"));
         },
         "备注最多5个字符，写入的值超过了这个长度（CHECK constraint failed: len(备注)<=5）"},
        {"a value longer than a column of a table an older program made",
         [&](Scratch& s) {
             auto c = s.open();
             // This CHECK calls length() where the program's own tables call len(), and SQLite's
             // words name the table alone. The expected text therefore names the table and no
             // column.
             c.exec(QStringLiteral("CREATE TABLE 旧表 (备注 TEXT(5) CHECK(length(备注) <= 5))"));
             return c.exec(QStringLiteral("INSERT INTO 旧表 VALUES ('六个汉字啊啊')")) ? QStringLiteral("(written)")
                                                                                       : c.error();
         },
         "写入的值超过了表旧表中一列的长度（CHECK constraint failed: 旧表）"},
        {"a trigger raising ABORT",
         [&](Scratch& s) {
             auto c = s.open();
             c.exec(
                 QStringLiteral("CREATE TRIGGER no_rows BEFORE INSERT ON t BEGIN SELECT RAISE(ABORT, 'forced'); END"));
             return written(c, QStringLiteral("x"));
         },
         "数据库拒绝了这次写入（forced）"},
        {"a full disk",
         [&](Scratch& s) {
             auto c = s.open();
             c.exec(QStringLiteral("CREATE TABLE big (b)"));
             const qint64 pages = c.query(QStringLiteral("PRAGMA page_count")).at(0, 0).toInt();
             // Sets the limit to the pages the file already has. The blob of 100,000 bytes needs
             // new ones, so SQLite reports a full disk without one.
             c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
             return c.exec(QStringLiteral("INSERT INTO big VALUES (zeroblob(100000))")) ? QStringLiteral("(written)")
                                                                                        : c.error();
         },
         "磁盘空间已满"},
        {"a read-only file",
         [&](Scratch& s) {
             QFile::setPermissions(s.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
             auto c = s.open();
             // Whoever may write any file (root) is held to reading by the connection itself.
             if (::geteuid() == 0) c.exec(QStringLiteral("PRAGMA query_only = 1"));
             return written(c, QStringLiteral("x"));
         },
         "文件或磁盘只读，不能写入（attempt to write a readonly database）"},
        {"a file another connection holds",
         [&](Scratch& s) {
             // Both connections are open before the lock is taken, so the failure comes from the
             // write and not from opening.
             auto holder = s.open();
             auto c = s.open();
             holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
             // With no waiting time the lock is reported at once instead of after a pause.
             c.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
             const QString text = written(c, QStringLiteral("x"));
             // The error text has been taken by now, so the lock can go before the connections are
             // released.
             holder.rollback();
             return text;
         },
         "文件正被其他程序使用（database is locked）"},
        {"a read that fails",
         [&](Scratch& s) {
             const FailingDisk disk;
             // Set before opening, so that reading the file during the open is what fails.
             FailingDisk::reads = true;
             return s.open().error();
         },
         "读取数据库文件出错（disk I/O error）"},
        {"a write that fails",
         [&](Scratch& s) {
             // Declared before the connection and so destroyed after it: the connection is idle by
             // the time the layer closes the idle ones.
             const FailingDisk disk;
             auto c = s.open();
             // Set after opening, so the file opens and reads normally and the insert is the first
             // thing to fail.
             FailingDisk::writes = true;
             return written(c, QStringLiteral("x"));
         },
         "写入数据库文件出错（disk I/O error）"},
        {"a damaged file",
         [&](Scratch& s) {
             {
                 auto c = s.open();
                 c.exec(QStringLiteral("CREATE TABLE big (b)"));
                 // The blob is larger than the stretch overwritten below and spreads over several
                 // pages. Random bytes have no bearing on the result; reading them back is what
                 // has to fail.
                 c.exec(QStringLiteral("INSERT INTO big VALUES (randomblob(20000))"));
             }
             // An idle connection could answer from its cache and miss the change made to the file
             // underneath.
             db::Connection::close_idle();
             QFile f(s.path);
             if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("(not opened)");
             // Bytes 4096 to 12287 are overwritten and the first 4096 are left alone. The key is
             // still accepted on opening, and the damage shows when the table is read; with the
             // start destroyed it would look like a wrong key.
             f.seek(4 * 1024);
             f.write(QByteArray(8 * 1024, '\x5a'));
             f.close();
             return s.open().query(QStringLiteral("SELECT b FROM big")).error();
         },
         "数据库文件已损坏（database disk image is malformed）"},
        {"a wrong key",
         [&](Scratch& s) {
             db::Connection::close_idle();
             QString wrong = kKey;
             // The sixth digit is a 2 in the real key, so this does change it.
             wrong[5] = QLatin1Char('0');
             return db::Connection::open(s.path, wrong).error();
         },
         "不是本系统的数据库文件，或密钥不符（file is encrypted or is not a database）"},
        {"a file that is not there",
         [&](Scratch& s) { return db::Connection::open(s.path + QStringLiteral(".gone"), kKey).error(); },
         "文件不存在"},
        // A table or a column the program's files must hold, gone: told as
        // the program tells a table it cannot read, without SQLite's English.
        {"a table that is not there",
         [&](Scratch& s) { return s.open().query(QStringLiteral("SELECT * FROM 无此表")).error(); },
         "数据库中没有表“无此表”，请不要更改数据库"},
        {"a column that is not there",
         [&](Scratch& s) { return s.open().query(QStringLiteral("SELECT 无此列 FROM t")).error(); },
         "数据库中没有列“无此列”，请不要更改数据库"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new file for each case, since several of them damage, lock or restrict theirs.
        Scratch s;
        {
            auto c = s.open(db::Connection::Mode::Create);
            ASSERT_TRUE(
                c.exec(db::create_table_sql(QStringLiteral("t"), {{QStringLiteral("备注"), db::JetType::Text, 5}})));
        }
        const QString text = k.force(s);
        // Drops connections that still carry the case's settings, such as a waiting time of zero
        // or a page limit, before the directory is removed.
        db::Connection::close_idle();
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(text.toStdString(), std::string(k.text));
        // Outside the brackets no word of SQLite's.
        EXPECT_FALSE(text.section(QStringLiteral("（"), 0, 0).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << text.toStdString();
    }
}

}  // namespace
