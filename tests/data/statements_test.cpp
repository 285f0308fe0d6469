/*
 * Tests the statement builders in two ways: by the SQL text and parameter count they return, and
 * by running them on a real table. The fixture creates a table with quote characters in its name
 * and fills it through statement::insert, so quoting is exercised before any test body starts.
 * Tests change rows through a connection with statement::run and read them back with names(),
 * which goes through statement::select and statement::read.
 */
#include "data/statements.h"
#include "data/db_files.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// A table whose name and values would break a statement pasted together as text.
const QString kTable = QStringLiteral("系列\"A'");

class Statements : public ::testing::Test {
protected:
    // Creates the awkwardly named table and four rows: 1a, 2b and 3c in series S1, and 1z in
    // series S2. Both series start at 1, because 序号 counts within a series.
    void SetUp() override
    {
        db::Connection c = fun_ml::connect(home.system_db());
        // Written by hand, so the table does not depend on the code under test. Inside a quoted
        // SQL identifier a double quote is doubled, which makes 系列"A' into "系列""A'".
        ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE \"系列\"\"A'\" (序号 INTEGER, 名称 TEXT, 系列 TEXT)")));
        // The first element spells out std::tuple because the element type is deduced from it; the
        // bare braces after it would not be enough.
        for (const auto& [n, name, series] : {std::tuple{1, "a", "S1"}, {2, "b", "S1"}, {3, "c", "S1"}, {1, "z", "S2"}})
            ASSERT_TRUE(
                statement::run(c, statement::insert(kTable, {{QStringLiteral("序号"), n},
                                                             {QStringLiteral("名称"), QString::fromUtf8(name)},
                                                             {QStringLiteral("系列"), QString::fromUtf8(series)}})));
    }
    // Returns the rows of one series as 序号 followed by 名称, such as "1a". The order comes from the
    // default ORDER BY 序号 of select, so the tests can compare whole lists.
    QStringList names(const QString& series)
    {
        const db::RowSet rs =
            statement::read(home.system_db(), statement::select(kTable, {{QStringLiteral("系列"), series}}));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
        return out;
    }
    // GoogleTest constructs a new fixture for each test, so the edits of one test are not seen by
    // the next, and CREATE TABLE in SetUp meets no table left from before.
    ProgramFolder home;
};

TEST_F(Statements, TextAndParametersOfEachKind)
{
    // cases, expected and params are parallel arrays: entry i of each belongs to the same
    // statement. A new case needs an entry at the same position in all three, as the loop runs to
    // the size of cases.
    const statement::Statement cases[] = {
        statement::select(QStringLiteral("t"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}),
        statement::select(QStringLiteral("t"), {}, QString()),
        statement::insert(QStringLiteral("t"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}),
        statement::update(QStringLiteral("t"), {{QStringLiteral("a"), 1}}, {{QStringLiteral("b"), 2}}),
        statement::renumber(QStringLiteral("t"), 3, -1, {{QStringLiteral("b"), 2}}),
        statement::remove(QStringLiteral("t"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}),
        // The text of a repeated insert is kept; another table or other columns get their own.
        statement::insert(QStringLiteral("t"), {{QStringLiteral("a"), 3}, {QStringLiteral("b"), 4}}),
        statement::insert(QStringLiteral("t"), {{QStringLiteral("a"), 3}}),
        statement::insert(QStringLiteral("u"), {{QStringLiteral("a"), 3}}),
        statement::insert(QStringLiteral("u"), {{QStringLiteral("b"), 3}}),
        statement::insert(QStringLiteral("u"), {{QStringLiteral("b"), 3}, {QStringLiteral("a"), 4}}),
    };
    // The second select passes an empty order and so loses its ORDER BY. For renumber the call
    // gives the threshold 3 before the step -1, while the text has the step's placeholder first,
    // so the parameters must be listed in the order of the text.
    const char* expected[] = {
        "SELECT * FROM \"t\" WHERE \"a\" = ? AND \"b\" = ? ORDER BY \"序号\"",
        "SELECT * FROM \"t\"",
        "INSERT INTO \"t\" (\"a\", \"b\") VALUES (?, ?)",
        "UPDATE \"t\" SET \"a\" = ? WHERE \"b\" = ?",
        "UPDATE \"t\" SET \"序号\" = \"序号\" + ? WHERE \"序号\" > ? AND \"b\" = ?",
        "DELETE FROM \"t\" WHERE \"a\" = ? AND \"b\" = ?",
        "INSERT INTO \"t\" (\"a\", \"b\") VALUES (?, ?)",
        "INSERT INTO \"t\" (\"a\") VALUES (?)",
        "INSERT INTO \"u\" (\"a\") VALUES (?)",
        "INSERT INTO \"u\" (\"b\") VALUES (?)",
        "INSERT INTO \"u\" (\"b\", \"a\") VALUES (?, ?)",
    };
    // Counts one parameter per placeholder: the update has one for SET and one for WHERE, and
    // renumber has step, threshold and one condition.
    const std::size_t params[] = {2, 0, 2, 2, 3, 2, 2, 1, 1, 1, 2};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].sql, QString::fromUtf8(expected[i]));
        EXPECT_EQ(cases[i].params.size(), params[i]) << expected[i];
    }
}

TEST_F(Statements, ValuesAndNamesNeverBecomeSql)
{
    EXPECT_EQ(names(QStringLiteral("S1")), QStringList({"1a", "2b", "3c"}));
    // A value shaped like a condition matches nothing and changes nothing.
    db::Connection c = fun_ml::connect(home.system_db());
    // Pasted into the text, this value would end the string and add a condition that is true for
    // every row. As a bound parameter it is just the name of a series that does not exist. The run
    // still succeeds, since matching no row is no error.
    ASSERT_TRUE(statement::run(c, statement::update(kTable, {{QStringLiteral("名称"), QStringLiteral("x")}},
                                                    {{QStringLiteral("系列"), QStringLiteral("S1' OR '1'='1")}})));
    EXPECT_EQ(c.changes(), 0);
    EXPECT_EQ(names(QStringLiteral("S1")), QStringList({"1a", "2b", "3c"}));
}

TEST_F(Statements, RenumberClosesTheGapOfOneGroupOnly)
{
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(c.exec(QStringLiteral("DELETE FROM \"系列\"\"A'\" WHERE 名称 = 'a'")));
    // Deleting 1a leaves 2b and 3c. Rows of S1 with a 序号 above 1 move by -1 and become 1b and 2c,
    // hence two changes.
    ASSERT_TRUE(
        statement::run(c, statement::renumber(kTable, 1, -1, {{QStringLiteral("系列"), QStringLiteral("S1")}})));
    EXPECT_EQ(c.changes(), 2);
    EXPECT_EQ(names(QStringLiteral("S1")), QStringList({"1b", "2c"}));
    EXPECT_EQ(names(QStringLiteral("S2")), QStringList({"1z"}));
}

TEST_F(Statements, AFileThatCannotOpenIsAFailedRead)
{
    // The directory does not exist, so the file can be neither opened nor created. The failure has
    // to arrive in the row set, with a message, rather than look like an empty result.
    const db::RowSet rs =
        statement::read(home.path() + QStringLiteral("/no/such/dir/x.mdb"), statement::select(QStringLiteral("t"), {}));
    EXPECT_TRUE(rs.failed());
    EXPECT_FALSE(rs.error().isEmpty());
}

}  // namespace
