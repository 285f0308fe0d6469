/*
 * Checks how the rows of Tablewidth, which give position, series, column name and length, become
 * the archive table of a series, and when such a table may be rebuilt, dropped or altered. Tests
 * write layout rows with exec_sql, call series_table and compare the resulting columns as one line
 * of text. A table that holds rows, a fixed table or a name outside the series list in 基础资料 has to
 * come through a refused call unchanged. Some calls work on the file by themselves, others on the
 * caller's connection, where the caller's transaction decides what stays.
 */
#include "data/series_tables.h"
#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/lock_probe.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using series_table::Drop;
using series_table::SeriesTable;

// The seven archive columns every new series starts with.
const char* kDefaultRows = R"(
    INSERT INTO Tablewidth VALUES (1, 'S1', '序号', '50', '隐藏', '');
    INSERT INTO Tablewidth VALUES (2, 'S1', '系列', '50', '隐藏', '');
    INSERT INTO Tablewidth VALUES (3, 'S1', '名称', '50', '显示', '');
    INSERT INTO Tablewidth VALUES (4, 'S1', '图号', '50', '显示', '');
    INSERT INTO Tablewidth VALUES (5, 'S1', '图片', '255', '隐藏', '');
    INSERT INTO Tablewidth VALUES (6, 'S1', '图片路径', '255', '隐藏', '');
    INSERT INTO Tablewidth VALUES (7, 'S1', '备注', '255', '隐藏', '');
)";

// Turns a column list into text such as "序号 INTEGER, 图号 TEXT(50)", so that names, types, lengths
// and order are compared in one step. A missing table gives "<no table>", which differs from the
// empty string of a table without columns.
QString describe(const std::optional<std::vector<db::ColumnInfo>>& cols)
{
    if (!cols) return QStringLiteral("<no table>");
    QStringList out;
    for (const auto& c : *cols) {
        switch (c.type) {
            case db::JetType::Integer:
                out << c.name + " INTEGER";
                break;
            case db::JetType::Text:
                out << QStringLiteral("%1 TEXT(%2)").arg(c.name).arg(c.length);
                break;
            case db::JetType::Memo:
                out << c.name + " MEMO";
                break;
            default:
                // A type outside the three above prints as "?", so it cannot match an expected
                // layout by accident.
                out << c.name + " ?";
        }
    }
    return out.join(QStringLiteral(", "));
}

class SeriesTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S1 is listed with its seven layout rows. S2 is listed too but gets no layout rows, so
        // tests can use it as a series that has nothing to build from.
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');") +
                     QString::fromUtf8(kDefaultRows));
    }
    // An empty path means the system database. Each call connects anew, so it reports what is
    // committed in the file and not what another connection still holds in an open transaction.
    QString columns(const QString& table, const QString& path = QString())
    {
        db::Connection c = fun_ml::connect(path.isEmpty() ? home.system_db() : path);
        return describe(db::table_columns(c, table));
    }
    ProgramFolder home;
    dialogs::Recorder rec;
};

TEST_F(SeriesTables, DefaultRowsGiveTheSevenColumnsInOrder)
{
    EXPECT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    EXPECT_EQ(columns(QStringLiteral("S1")),
              QStringLiteral("序号 INTEGER, 系列 TEXT(50), 名称 TEXT(50), 图号 TEXT(50), 图片 TEXT(255), "
                             "图片路径 TEXT(255), 备注 TEXT(255)"));
    EXPECT_TRUE(rec.calls.empty());

    // A moved row, an integer 序号 whatever its length, a long column as memo: rebuilt in the new order.
    exec_sql(home.system_db(), QStringLiteral("UPDATE Tablewidth SET 数据长 = '2000' WHERE 名称 = '序号';"
                                              "UPDATE Tablewidth SET 序号 = 5 WHERE 名称 = '图号';"
                                              "UPDATE Tablewidth SET 序号 = 4 WHERE 名称 = '图片';"
                                              "INSERT INTO Tablewidth VALUES (8, 'S1', '说明', '2000', '显示', '');"));
    // The updates swap positions 4 and 5, so 图片 now comes before 图号. The table built above is
    // still empty, which is what allows it to be replaced.
    EXPECT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    EXPECT_EQ(columns(QStringLiteral("S1")),
              QStringLiteral("序号 INTEGER, 系列 TEXT(50), 名称 TEXT(50), 图片 TEXT(255), 图号 TEXT(50), "
                             "图片路径 TEXT(255), 备注 TEXT(255), 说明 MEMO"));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SeriesTables, ColumnsTheDatabaseCannotTakeAreLeftOutAndReported)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO Tablewidth VALUES (8, 'S1', '坏长度', '0', '显示', '');"
                                              "INSERT INTO Tablewidth VALUES (9, 'S1', '名称', '50', '显示', '');"
                                              "INSERT INTO Tablewidth VALUES (10, 'S1', '末列', '20', '显示', '');"));
    // Two of the three added rows cannot become columns: 坏长度 has length 0, and 名称 is already taken
    // by row 3. 末列 comes after both and is still created, so a bad row does not end the build.
    EXPECT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Mismatch);
    EXPECT_EQ(columns(QStringLiteral("S1")),
              QStringLiteral("序号 INTEGER, 系列 TEXT(50), 名称 TEXT(50), 图号 TEXT(50), 图片 TEXT(255), "
                             "图片路径 TEXT(255), 备注 TEXT(255), 末列 TEXT(20)"));
    ASSERT_EQ(rec.calls.size(), 1u) << "one notice, at the first difference";
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("建立档案目录出错，请注意系列名称不能包含空格或特殊字符"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
}

TEST_F(SeriesTables, RebuildIsRefusedForTablesThatAreNoEmptySeriesTable)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 名称, 图号) VALUES (1, 'S1', '轴', 'A1');"
                                              "INSERT INTO Tablewidth VALUES (8, 'S1', '新列', '50', '显示', '');"));
    // The layout row for 新列 is already in Tablewidth, but the one record in S1 blocks the rebuild,
    // so the table keeps its old columns.
    EXPECT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::HoldsRows);
    db::Connection c = fun_ml::connect(home.system_db());
    EXPECT_EQ(c.query(QStringLiteral("SELECT 图号 FROM S1")).text(0, 0), QStringLiteral("A1")) << "the row stays";
    EXPECT_FALSE(columns(QStringLiteral("S1")).contains(QStringLiteral("新列")));

    // Names that are no series of the list, fixed tables in any letter case among them.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (3, '系列', 'tablewidth', '');"
                                              "INSERT INTO Tablewidth VALUES (1, 'tablewidth', '序号', '50', '', '');"
                                              "INSERT INTO Tablewidth VALUES (1, 'X9', '序号', '50', '', '');"));
    // A list entry or a layout row is not enough by itself. tablewidth has both here and is
    // refused because it names a fixed table; X9 has a layout row but is missing from the list.
    for (const char* name : {"tablewidth", "TABLEWIDTH", "X9", "sqlite_master", "Mail_Data"}) {
        EXPECT_EQ(series_table::create_series_table(QString::fromUtf8(name)), SeriesTable::NotASeries) << name;
    }
    EXPECT_TRUE(columns(QStringLiteral("Tablewidth")).startsWith(QStringLiteral("序号 INTEGER, 系列 TEXT(50)")));
    // Seven default rows, one for 新列 and the two added just above make 10.
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM Tablewidth")).at(0, 0).toInt(), 10) << "its rows stay";
    EXPECT_EQ(columns(QStringLiteral("X9")), QStringLiteral("<no table>"));
    // One notice comes from the HoldsRows refusal and five from the names in the loop.
    EXPECT_EQ(rec.calls.size(), 6u) << "every refusal is told";
}

TEST_F(SeriesTables, RefusedLayoutChangesKeepNoRowAndTellOnceTheFileIsFree)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 名称, 图号) VALUES (1, 'S1', '轴', 'A1');"));
    // Builds the change handed to replace_series_layout. It writes the new row first and then
    // reports ok, so false stands for a change that fails after it has already written. The inner
    // lambda copies ok because it outlives the call to add_row.
    auto add_row = [](bool ok) {
        return [ok](db::Connection& c) {
            return c.exec(QStringLiteral("INSERT INTO Tablewidth VALUES (8, 'S1', '新列', '50', '显示', '')")) && ok;
        };
    };
    LockProbe probe(home.system_db());
    // Here the change itself succeeds and the record in S1 causes the refusal. In the S2 call the
    // change reports failure. Both calls insert the same S1 row, so the count at the end covers
    // both.
    EXPECT_EQ(series_table::replace_series_layout(QStringLiteral("S1"), add_row(true)), SeriesTable::HoldsRows);
    EXPECT_EQ(series_table::replace_series_layout(QStringLiteral("S2"), add_row(false)), SeriesTable::WriteFailed);
    EXPECT_EQ(probe.texts(),
              (QStringList{"系列【S1】的档案目录已有1条记录，不能重建", "系列【S2】的档案目录重建失败，未作任何更改"}));
    // One entry per box, in the order shown: the file was free both times, so the notice came
    // after the transaction had ended.
    EXPECT_EQ(probe.free_at_box, (std::vector<bool>{true, true}));
    db::Connection c = fun_ml::connect(home.system_db());
    // Zero shows that the inserted row was undone in both refusals, including the one where the
    // insert had gone through.
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 名称 = '新列'")).at(0, 0).toInt(), 0);
}

TEST_F(SeriesTables, SeriesWithoutRowsLosesItsEmptyTable)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    // S1 stays in the series list and loses just its layout rows, so the answer is NoColumns and
    // not NotASeries.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM Tablewidth WHERE 系列 = 'S1'"));
    EXPECT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::NoColumns);
    // With no columns to build, the old empty table is removed and not left behind with an
    // outdated layout.
    EXPECT_EQ(columns(QStringLiteral("S1")), QStringLiteral("<no table>"));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SeriesTables, DropTakesOnlyTablesNamedAfterData)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    exec_sql(home.system_db(), QStringLiteral("CREATE TABLE S2 (序号 INTEGER); INSERT INTO S2 VALUES (1);"
                                              "CREATE TABLE Other (序号 INTEGER);"));
    // A1 holds a row as S2 does, but it lies in the size database, where a row does not prevent
    // the drop.
    exec_sql(home.size_db(), QStringLiteral("CREATE TABLE A1 (序号 INTEGER); INSERT INTO A1 VALUES (1);"));
    const QString sys = home.system_db(), size = home.size_db();
    struct Case {
        QString path;
        const char* table;
        Drop result;
    } cases[] = {
        {sys, "MSysCaoZuo", Drop::Refused}, {sys, "msyscaozuo", Drop::Refused}, {sys, "sqlite_sequence", Drop::Refused},
        {sys, "mail_data", Drop::Refused},  {sys, "S2", Drop::Refused},  // a series table holding rows
        {sys, "Other", Drop::Refused},                                   // no series of the list
        {sys, "S9", Drop::Absent},          {sys, "S1", Drop::Dropped},         {size, "MAIL_DATA", Drop::Refused},
        {size, "A1", Drop::Dropped},  // a drawing's records go with it
        {size, "A1", Drop::Absent},
    };
    // The order of the cases matters, since each drop changes the file for the next: A1 is Dropped
    // the first time and Absent the second.
    for (const Case& c : cases)
        EXPECT_EQ(series_table::drop_table_if_exists(c.path, QString::fromUtf8(c.table)), c.result) << c.table;
    EXPECT_EQ(columns(QStringLiteral("S1")), QStringLiteral("<no table>"));
    // The refused tables are looked up again, because the returned value alone would not show that
    // they are still there.
    EXPECT_NE(columns(QStringLiteral("MSysCaoZuo")), QStringLiteral("<no table>"));
    EXPECT_NE(columns(QStringLiteral("S2")), QStringLiteral("<no table>"));
    EXPECT_NE(columns(QStringLiteral("mail_data"), size), QStringLiteral("<no table>"));
    EXPECT_TRUE(rec.calls.empty()) << "dropping shows nothing";
}

// The forms on the caller's connection take part in its transaction: what the
// caller rolls back is undone, and a notice waits for the caller to show it.
TEST_F(SeriesTables, OnTheCallersConnectionEverythingFollowsItsTransaction)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    exec_sql(home.system_db(), QStringLiteral("CREATE TABLE S2 (序号 INTEGER); INSERT INTO S2 VALUES (1);"
                                              "CREATE TABLE Other (序号 INTEGER);"));
    db::Connection c = fun_ml::connect(home.system_db());
    {
        // Nothing commits tx, so the end of this block rolls everything back. The checks after the
        // block rely on that.
        db::Transaction tx(c);
        ASSERT_TRUE(tx.active());
        // The drop keeps the refusals of the file form.
        for (const char* table : {"Tablewidth", "sqlite_master", "S2", "Other"})
            EXPECT_EQ(series_table::drop_table_if_exists(c, QString::fromUtf8(table)), Drop::Refused) << table;
        EXPECT_EQ(series_table::drop_table_if_exists(c, QStringLiteral("S9")), Drop::Absent);
        // S1 is gone from here on within the transaction, so the rebuild below has to create it
        // afresh.
        EXPECT_EQ(series_table::drop_table_if_exists(c, QStringLiteral("S1")), Drop::Dropped);

        // The rebuild reads the rows the transaction wrote; a bad row's notice is queued, not shown.
        ASSERT_TRUE(
            c.execScript(QStringLiteral("INSERT INTO Tablewidth VALUES (8, 'S1', '新列', '20', '显示', '');"
                                        "INSERT INTO Tablewidth VALUES (9, 'S1', '坏列', '0', '显示', '')")));
        saver_kit::Notices notices;
        // Row 9 has length 0 and cannot become a column, hence Mismatch. 新列 from row 8 is built
        // and ends the layout as TEXT(20).
        EXPECT_EQ(series_table::create_series_table(c, QStringLiteral("S1"), notices), SeriesTable::Mismatch);
        // The columns are read through c itself. The fixture's columns() opens another connection,
        // which would not see the uncommitted table.
        EXPECT_TRUE(describe(db::table_columns(c, QStringLiteral("S1"))).endsWith(QStringLiteral("新列 TEXT(20)")));
        // A refusal changes nothing of what the transaction did before it.
        EXPECT_EQ(series_table::create_series_table(c, QStringLiteral("S2"), notices), SeriesTable::HoldsRows);
        EXPECT_EQ(series_table::create_series_table(c, QStringLiteral("tablewidth"), notices), SeriesTable::NotASeries);
        // Seven default rows plus the two written in this transaction make 9, so neither refusal
        // above took them back.
        EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")).at(0, 0).toInt(), 9);
        EXPECT_TRUE(rec.calls.empty());
        // Up to this call the recorder is empty. The three notices then appear in the order they
        // were queued: the bad row, the S2 refusal, the tablewidth refusal.
        notices.show_all();
        EXPECT_EQ(rec.texts(), (QStringList{"建立档案目录出错，请注意系列名称不能包含空格或特殊字符",
                                            "系列【S2】的档案目录已有1条记录，不能重建",
                                            "【tablewidth】不是系列清单中的系列，不能建立档案目录"}));
    }  // rolled back
    // The drop and the rebuild are both undone: S1 has its seven columns again and no 新列.
    EXPECT_EQ(columns(QStringLiteral("S1")),
              QStringLiteral("序号 INTEGER, 系列 TEXT(50), 名称 TEXT(50), 图号 TEXT(50), 图片 TEXT(255), "
                             "图片路径 TEXT(255), 备注 TEXT(255)"));
    EXPECT_EQ(c.query(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")).at(0, 0).toInt(), 7);
}

TEST_F(SeriesTables, DefinitionStatementsByOperationName)
{
    db::Connection c = fun_ml::connect(home.system_db());
    // Creating a table and adding a field name their table in create, while renaming or deleting a
    // field and deleting a table name it in table. A call that fills the wrong one would not reach
    // T1.
    const auto ddl = [&](const char* op, const char* table, const char* create, const char* column,
                         const char* new_column) {
        return series_table::table_ddl(c, QString::fromUtf8(op), QString::fromUtf8(table), QString::fromUtf8(create),
                                       QString::fromUtf8(column), QString::fromUtf8(new_column));
    };
    EXPECT_TRUE(ddl("创建表", "", "T1", "", ""));
    EXPECT_TRUE(ddl("添加字段", "", "T1", "", "甲"));
    EXPECT_TRUE(ddl("添加字段", "", "T1", "", "乙"));
    // Three values fit because the new table starts with 序号 and two fields were added after it.
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO T1 VALUES (1, 'a', 'b')")));
    EXPECT_TRUE(ddl("字段改名", "T1", "", "乙", "丙"));
    EXPECT_TRUE(ddl("删除字段", "T1", "", "甲", ""));
    EXPECT_EQ(columns(QStringLiteral("T1")), QStringLiteral("序号 INTEGER, 丙 TEXT(20)"));
    // The value "b" was stored under 乙 and is now read under 丙, so neither the rename nor the
    // later removal of 甲 lost or shifted the data.
    EXPECT_EQ(c.query(QStringLiteral("SELECT 丙 FROM T1")).text(0, 0), QStringLiteral("b"));
    EXPECT_TRUE(ddl("建立索引", "T1", "T1", "丙", "")) << "an operation without a statement";
    // An unknown operation name also counts as success and leaves the table as it was, which the
    // next check confirms.
    EXPECT_TRUE(ddl("随便", "T1", "", "", ""));
    EXPECT_EQ(columns(QStringLiteral("T1")), QStringLiteral("序号 INTEGER, 丙 TEXT(20)"));
    // Fixed tables refuse deletion and field changes with false. The third call names its table in
    // create, so the check has to cover that argument as well as table.
    EXPECT_FALSE(ddl("删除表", "Tablewidth", "", "", ""));
    EXPECT_FALSE(ddl("删除字段", "MSysCaoZuo", "", "Passwod", ""));
    EXPECT_FALSE(ddl("添加字段", "", "Retain_data", "", "x"));
    EXPECT_TRUE(ddl("删除表", "T1", "", "", ""));
    EXPECT_EQ(columns(QStringLiteral("T1")), QStringLiteral("<no table>"));
    EXPECT_NE(columns(QStringLiteral("Tablewidth")), QStringLiteral("<no table>"));
    EXPECT_TRUE(columns(QStringLiteral("MSysCaoZuo")).contains(QStringLiteral("Passwod")));
}

TEST_F(SeriesTables, DroppingAColumnLeavesASeriesNamedLikeTheScratchCopy)
{
    ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), SeriesTable::Rebuilt);
    // S1__rebuild is a listed series here with a record of its own. Removing a column from S1 must
    // neither overwrite nor drop a table that happens to bear this name.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (3, '系列', 'S1__rebuild', '');"
                                              "CREATE TABLE S1__rebuild (序号 INTEGER, 名称 TEXT);"
                                              "INSERT INTO S1__rebuild VALUES (1, '另一系列的产品');"));
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(series_table::table_ddl(c, QStringLiteral("删除字段"), QStringLiteral("S1"), QString(),
                                        QStringLiteral("备注"), QString()));
    EXPECT_FALSE(columns(QStringLiteral("S1")).contains(QStringLiteral("备注")));
    const db::RowSet other = c.query(QStringLiteral("SELECT 名称 FROM S1__rebuild"));
    // The count is asserted first, so the text below is read from a row that exists.
    ASSERT_EQ(other.recordCount(), 1) << "the other series' table survives";
    EXPECT_EQ(other.text(0, 0), QStringLiteral("另一系列的产品"));
}

// Pins down how a layout row's name and length choose a column type. 序号 is an integer even with
// length 0. For another name, 1 to 255 gives text, 256 and above gives memo, and zero, negative,
// non-numeric or null lengths give no column.
TEST(SeriesColumn, LengthRules)
{
    struct Case {
        const char* name;
        db::Value length;
        // An empty type means that no column may come back. In that case size is not compared.
        std::optional<db::JetType> type;
        // Carries the length for text columns; integer and memo columns are expected to report 0.
        int size;
    } cases[] = {
        {"序号", "0", db::JetType::Integer, 0}, {"甲", "1", db::JetType::Text, 1},
        {"甲", 255, db::JetType::Text, 255},    {"甲", "256", db::JetType::Memo, 0},
        {"甲", "2000", db::JetType::Memo, 0},   {"甲", "50.5", db::JetType::Text, 50},  // whole number, half to even
        {"甲", "0", std::nullopt, 0},           {"甲", "-3", std::nullopt, 0},
        {"甲", "abc", std::nullopt, 0},         {"甲", db::Value(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto col = series_table::series_column(QString::fromUtf8(c.name), c.length);
        // This has to stop the test on a mismatch, because the lines below dereference both col
        // and c.type.
        ASSERT_EQ(col.has_value(), c.type.has_value()) << c.length.toString().toStdString();
        if (!col) continue;
        EXPECT_EQ(col->type, *c.type) << c.length.toString().toStdString();
        EXPECT_EQ(col->length, c.size) << c.length.toString().toStdString();
    }
}

}  // namespace
