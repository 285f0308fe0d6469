/*
 * Checks the keyed read layer against a system database and a size database that are seeded before
 * each fixture test, with the clock pinned to one day. A read takes a table key and a value, and
 * the context adds the window or series that narrows it. A case table checks how many rows and
 * columns the keys yield; later tests take up order, field lists, column renames and existence
 * probes. Expected counts come from the seeded rows, so changing a seed means recounting the cases
 * that read its table.
 */
#include "data/keyed_reads.h"
#include "data/db_files.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using accessfield::select_rows;

// GoogleTest builds a new fixture object for every test, so home is constructed anew and the seed
// runs again. The expected counts hold only if the folder starts without these rows.
class AccessField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log cases depend on this day. With today at 2026-12-15, the value "x" keeps 12-01
        // and 12-15, drops 11-30 as last month and 12-16 as later than today, and so gives 2 of
        // the 4 rows.
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        // Several rows are here to be left out. The third 过程参数 row has the same drawing A1 but
        // another window, and S10 beside S1 catches a match on part of a name. The two steps of A1
        // go in with step 2 first, so a read in insertion order shows up.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 使用日志 (部门, 用户名, 日期, 时间, 窗口, 子页面, 图号, 操作) VALUES
              ('质检', '张三', '2026-11-30', '08:00:00', '数据记录', '', '', '登录'),
              ('质检', '张三', '2026-12-01', '08:00:00', '数据记录', '', '', '登录'),
              ('质检', '张三', '2026-12-15', '08:00:00', '数据记录', '', '', '新增'),
              ('质检', '张三', '2026-12-16', '08:00:00', '数据记录', '', '', '退出');
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 2, 1, '(1)', '');
            INSERT INTO 过程参数 VALUES (2, '数据记录', 'A1', 1, 3, '(3)', '');
            INSERT INTO 过程参数 VALUES (3, '项目设置', 'A1', 1, 1, '(1)', '');
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '炉号', 255, '');
            INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'A1'), ('S2', '套', 'B1');
            INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1;S10', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '王五', 'wang@example.com', 'S10', '');
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 'r.docx', '', NULL);
            INSERT INTO wordreport VALUES (2, 'S2', '套', 'B1', 'r.docx', '', NULL);
            INSERT INTO wordreport VALUES (3, 'S1', '轴', 'A2', 'r.docx', '', NULL);
        )"));
        // Row 1 is unsent, row 2 is of the same type but already sent, and row 3 is unsent but of
        // another type. A read of unsent 超差数据 must therefore find just row 1.
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO mail_data (序号, 收件人, 主题, 内容, 发送状态, 日期, 邮件类型) VALUES
              (1, 'x', 'A1超差数据(12-15)', 'c', 'False', '2026-12-15', '超差数据'),
              (2, 'x', 'A1超差数据(12-14)', 'c', 'True',  '2026-12-14', '超差数据'),
              (3, 'x', 'news', 'c', 'False', '2026-12-15', '群发数据');
        )"));
    }
    // The time was set through a free function, not in a member, so it does not go away with the
    // fixture object and is cleared by hand.
    void TearDown() override { wallclock::set_now(QDateTime()); }
    ProgramFolder home;
};

TEST_F(AccessField, KeyedReadsSelectOrderAndShapeAsTheirKeySays)
{
    // The window name takes part in the 过程参数 read: three seeded rows belong to A1, and the two of
    // this window are expected.
    accessfield::ReadContext context;
    context.window_name = QStringLiteral("数据记录");
    const QString sys = home.system_db(), size = home.size_db();
    // The meaning of the value depends on the key. For 档案目录, 图号 names a column and gives 2 rows of
    // 1 field, while S2 names a series and gives 1 row of 4. For 超差数据查询 it is a date and a drawing
    // joined by a backslash. For mail_man_set, s10 finds both rows whatever its letter case, as
    // 'S1;S10' and 'S10' both list it.
    struct Case {
        QString path, key, value;
        int records, fields;
    } cases[] = {
        {sys, "使用日志", "", 4, 9},
        {sys, "使用日志", "x", 2, 9},            // this month up to today
        {size, "mail_data", "超差数据", 1, 10},  // "False" matches false
        {size, "mail_data", "群发数据", 1, 10},
        {size, "超差数据查询", "2026-12-15\\A1", 1, 10},
        {size, "超差数据查询", "2026-12-14\\A1", 0, 0},  // already sent
        {size, "超差数据查询", "not a date", 0, 0},
        {sys, "过程参数", "A1", 2, 7},  // the compared texts carry trailing blanks
        {sys, "检验表头", "", 0, 0},
        {sys, "检验表头", "S1", 1, 4},
        {sys, "检验表尾1", "S1", 1, 5},
        {sys, "档案目录", "图号", 2, 1},
        {sys, "档案目录", "", 2, 4},
        {sys, "档案目录", "S2", 1, 4},
        {sys, "档案目录系列", "B1", 1, 1},
        {sys, "找回密码", "质检", 2, 6},
        {sys, "mail_man_set", "", 2, 6},
        {sys, "mail_man_set", "S1", 1, 6},  // S10 is another series
        {sys, "mail_man_set", "s10", 2, 6},
        {sys, "基础资料", "工作部门", 1, 4},
        {sys, "基础资料", "新增序列", 2, 4},
        {sys, "检验数量", "", 0, 0},
        {sys, "T_System", "", 125, 4},
        {sys, "没有的表", "", 0, 0},
        {sys, "sqlite_master", "", 0, 0},
        {size, "颜色设置", "", 0, 0},  // only tables of the named file
    };
    for (const auto& c : cases) {
        db::RowSet rs = select_rows(c.path, accessfield::ReadKey::table(c.key), c.value, context);
        // The error text goes into the failure message, since a failed read and a read that finds
        // nothing can both show up here as a wrong count.
        EXPECT_EQ(rs.recordCount(), c.records)
            << c.key.toStdString() << " / " << c.value.toStdString() << " " << rs.error().toStdString();
        // The field count is compared for cases with rows only, so the 0 given for the others is
        // not checked.
        if (c.records) {
            EXPECT_EQ(rs.fieldCount(), c.fields) << c.key.toStdString();
        }
    }

    // The first index of text() is the column and the second the row. The row stored second has
    // step 1, so finding 1 and 3 in the first row proves the sort.
    db::RowSet steps = select_rows(sys, accessfield::keys::kProcessParameters, QStringLiteral("A1"), context);
    EXPECT_EQ(steps.text(3, 0), QStringLiteral("1")) << "ordered by step number";
    EXPECT_EQ(steps.text(4, 0), QStringLiteral("3"));

    db::RowSet grid = select_rows(sys, accessfield::keys::kColourSettings, QString(), accessfield::ReadContext());
    // This stops the test on a wrong count, because the checks below address rows up to index 8.
    ASSERT_EQ(grid.recordCount(), 9);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(grid.at(0, r).toInt(), r + 1);
    EXPECT_EQ(grid.text(1, 0), QStringLiteral("255"));
    EXPECT_TRUE(grid.at(1, 2).isNull()) << "Null stays Null";
}

// The databases are made and seeded in SetUp, before the key changes, so the reads meet files
// written under another key. Every kind of read must then answer as if nothing were there: an
// empty row set, no field list, no rows.
TEST_F(AccessField, WrongKeyReadsNothing)
{
    qputenv("QUENVOR_DB_KEY", QByteArray(64, 'a'));
    EXPECT_TRUE(select_rows(home.system_db(), accessfield::keys::kSystemRights, QString(), accessfield::ReadContext())
                    .isEmpty());
    EXPECT_FALSE(accessfield::table_field_list(home.system_db(), QStringLiteral("T_System")));
    EXPECT_FALSE(accessfield::rows_exist(QStringLiteral("Department"), QStringLiteral("MSysCaoZuo")));
    // The environment belongs to the whole process, so the key must be unset before later tests
    // open a database. The checks above are EXPECT, which does not leave the test on failure, so
    // this line is still reached.
    qunsetenv("QUENVOR_DB_KEY");
    // The probe that answered false above answers true again, so the key was the cause and the row
    // was there throughout.
    EXPECT_TRUE(accessfield::rows_exist(QStringLiteral("Department"), QStringLiteral("MSysCaoZuo")));
}

TEST_F(AccessField, FieldListsCarryAdoTypeNames)
{
    // Names and types are parallel lists: entry 6 pairs IsUser with adBoolean.
    auto fl = accessfield::table_field_list(home.system_db(), QStringLiteral("MSysCaoZuo"));
    ASSERT_TRUE(fl);
    EXPECT_EQ(fl->names, QStringList({"ID_one", "UserName", "Department", "Passwod", "Remark", "PartName", "IsUser",
                                      "Authority"}));
    EXPECT_EQ(fl->types, QStringList({"adInteger", "adVarWChar", "adVarWChar", "adVarWChar", "adVarWChar", "adVarWChar",
                                      "adBoolean", "adLongVarWChar"}));
    auto outbox = accessfield::table_field_list(home.size_db(), QStringLiteral("mail_data"));
    ASSERT_TRUE(outbox);
    EXPECT_EQ(outbox->types.value(7), QStringLiteral("adDate"));
    // The table exists in the system database, so an empty answer here shows that the lookup stays
    // within the file it is given.
    EXPECT_FALSE(accessfield::table_field_list(home.size_db(), QStringLiteral("MSysCaoZuo")));

    // The codes include gaps between named neighbours (1, 15, 137) and values beyond either end
    // (-1, 206). All of these must give "Error".
    struct {
        int code;
        const char* name;
    } codes[] = {{0, "adEmpty"},        {2, "adSmallInt"},        {14, "adDecimal"},
                 {16, "adTinyInt"},     {21, "adUnsignedBigInt"}, {64, "adFileTime"},
                 {72, "adGUID"},        {136, "adChapter"},       {138, "adPropVariant"},
                 {139, "adVarNumeric"}, {205, "adLongVarBinary"}, {1, "Error"},
                 {15, "Error"},         {137, "Error"},           {206, "Error"},
                 {-1, "Error"}};
    for (const auto& c : codes) EXPECT_EQ(accessfield::ado_type_name(c.code), QString::fromLatin1(c.name)) << c.code;
}

TEST_F(AccessField, ColumnRenameRefusesFixedTablesAndKeepsTheStoredName)
{
    dialogs::Recorder rec;
    // Lists the tables by stored name in sorted order, so that a list taken before a rename can be
    // compared with one taken after it.
    const auto table_names = [](db::Connection& c) {
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
        return out;
    };
    // The spellings differ in letter case on purpose: SQLite matches table names without regard to
    // case, so a refusal that compared exactly would let msyscaozuo through. sqlite_sequence is
    // SQLite's own table.
    struct {
        QString path;
        const char* table;
        const char* column;
    } fixed[] = {
        {home.system_db(), "MSysCaoZuo", "Passwod"},  {home.system_db(), "msyscaozuo", "Passwod"},
        {home.system_db(), "TABLEWIDTH", "名称"},     {home.size_db(), "Mail_Data", "主题"},
        {home.system_db(), "sqlite_sequence", "seq"},
    };
    for (const auto& f : fixed) {
        db::Connection c = fun_ml::connect(f.path);
        // Both the table names and the columns are saved first, because a refused rename must
        // leave no half-done step such as a table under a temporary name.
        const QStringList before = table_names(c);
        const auto columns = accessfield::table_field_list(f.path, QString::fromUtf8(f.table));
        rec.clear();
        EXPECT_FALSE(accessfield::rename_column(c, QString::fromUtf8(f.table), QString::fromUtf8(f.column),
                                                QStringLiteral("改名")))
            << f.table;
        EXPECT_EQ(table_names(c), before) << f.table << ": no table renamed, not even its letter case";
        const auto after = accessfield::table_field_list(f.path, QString::fromUtf8(f.table));
        // A table without a field list counts as an empty list on both sides, so the comparison
        // also works where the lookup gives nothing.
        EXPECT_EQ(after ? after->names : QStringList(), columns ? columns->names : QStringList()) << f.table;
        ASSERT_EQ(rec.calls.size(), 1u) << f.table;
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("系统保留名称，不能设置"));
        EXPECT_EQ(rec.calls[0].style, dialogs::Question);
        EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
    }

    // A series table changes, under the name it is stored with.
    exec_sql(home.system_db(), QStringLiteral("CREATE TABLE S1 (序号 INTEGER, 名称 TEXT)"));
    // Drops the notice of the last refused case, so that the final check sees only what this
    // rename shows.
    rec.clear();
    db::Connection c = fun_ml::connect(home.system_db());
    EXPECT_TRUE(accessfield::rename_column(c, QStringLiteral("s1"), QStringLiteral("名称"), QStringLiteral("品名")))
        << c.error().toStdString();
    // contains() compares letter case by default, so this fails if the table had taken over the
    // spelling s1 from the call.
    EXPECT_TRUE(table_names(c).contains(QStringLiteral("S1")));
    EXPECT_EQ(accessfield::table_field_list(home.system_db(), QStringLiteral("S1"))->names,
              (QStringList{"序号", "品名"}));
    EXPECT_TRUE(rec.calls.empty());
}

// What the first argument of rows_exist does depends on the table. For 顾客名称 a single row is enough
// whatever the text, while for 基础资料 the text itself must be found.
TEST_F(AccessField, ProbesNarrowReadsAndTableExistence)
{
    using accessfield::rows_exist;
    EXPECT_TRUE(rows_exist(QStringLiteral("Department"), QStringLiteral("MSysCaoZuo")));
    EXPECT_FALSE(rows_exist(QStringLiteral("x"), QStringLiteral("顾客名称")));
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '', '')"));
    EXPECT_TRUE(rows_exist(QStringLiteral("whatever"), QStringLiteral("顾客名称")));
    EXPECT_TRUE(rows_exist(QStringLiteral("工作部门"), QStringLiteral("基础资料")));
    EXPECT_FALSE(rows_exist(QStringLiteral("没有"), QStringLiteral("基础资料")));
    EXPECT_TRUE(rows_exist(QString(), QStringLiteral("mail_man_set")));
    // The seed has a 档案目录 row for S1, yet the answer is false, because this probe asks for the
    // table of the series.
    EXPECT_FALSE(rows_exist(QStringLiteral("S1"), QStringLiteral("档案目录"))) << "no series table yet";

    accessfield::ReadContext context;
    context.current_series = QStringLiteral("S1");
    // One call gathers the lengths for 炉号 from both tables of series S1: 50 from 检验表头 in the first
    // row, then 255 from 检验表尾.
    db::RowSet lens =
        accessfield::field_choice_rows(QStringLiteral("检验表尾"), QStringLiteral("炉号"), QString(), context);
    ASSERT_EQ(lens.recordCount(), 2);
    EXPECT_EQ(lens.text(0, 0), QStringLiteral("50"));
    EXPECT_EQ(lens.text(0, 1), QStringLiteral("255"));
    EXPECT_TRUE(
        accessfield::field_choice_rows(QStringLiteral("其他"), QStringLiteral("炉号"), QString(), context).isEmpty());

    // Three rows use r.docx, two of them in S1, so the result is 2. The upper-case argument shows
    // that letter case is ignored.
    db::RowSet series =
        accessfield::template_series_rows(home.system_db(), QStringLiteral("wordreport"), QStringLiteral("R.DOCX"));
    EXPECT_EQ(series.recordCount(), 2) << "distinct series";

    // The optional keeps a definite "no" apart from no answer, so the last check demands a false
    // that is really present.
    EXPECT_EQ(accessfield::table_exists(home.system_db(), QStringLiteral("msyscaozuo")), std::optional<bool>(true));
    EXPECT_EQ(accessfield::table_exists(home.size_db(), QStringLiteral("MAIL_DATA")), std::optional<bool>(true));
    EXPECT_EQ(accessfield::table_exists(home.size_db(), QStringLiteral("A1")), std::optional<bool>(false));
}

// "S10;S11" holds the text S1 twice but not the name S1. The full-width semicolon also separates,
// blanks around a name are dropped, and an empty name is in no list.
TEST(SeriesList, MatchesWholeNamesOnly)
{
    using accessfield::series_list_contains;
    EXPECT_TRUE(series_list_contains(QStringLiteral("S1;S10"), QStringLiteral("S1")));
    EXPECT_TRUE(series_list_contains(QStringLiteral(" 轴类 ； 套类"), QStringLiteral("套类")));
    EXPECT_FALSE(series_list_contains(QStringLiteral("S10;S11"), QStringLiteral("S1")));
    EXPECT_FALSE(series_list_contains(QStringLiteral("S1"), QString()));
}

}  // namespace
