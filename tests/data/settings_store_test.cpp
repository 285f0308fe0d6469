/*
 * Checks two stores in the system database: the settings grid in 颜色设置 and the use log in 使用日志.
 * Settings are saved by row and field and read back through named cells or as a whole grid, so a
 * save that touches a neighbouring cell shows up. Log rows are built from a ShellState and a clock
 * set to a fixed time, then read back with SQL and compared cell by cell.
 */
#include "data/settings_store.h"
#include "data/db_files.h"
#include "data/use_log.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "shell/shell_state.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// Flattens the grid row by row, so field f of row r lands at r * fieldCount + f. Null cells get a
// "<null>" mark, which keeps them apart from empty text.
QStringList all_cells(const db::RowSet& g)
{
    QStringList out;
    for (int r = 0; r < g.recordCount(); ++r)
        for (int f = 0; f < g.fieldCount(); ++f) out << g.text(f, r) + (g.at(f, r).isNull() ? "<null>" : "");
    return out;
}

TEST(SettingsStore, OneCellChangesAndEveryOtherCellStays)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    QStringList before = all_cells(settings_store::grid());
    ASSERT_EQ(before.size(), 9 * 5);

    ASSERT_TRUE(settings_store::system_set_save(5, 0, 4, QStringLiteral("10000001")));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kOptionFlags), QStringLiteral("10000001"));
    const QStringList after = all_cells(settings_store::grid());
    // Rows count from 1 in the save call but from 0 in this list, while fields count from 0 in
    // both. Row 5 field 4 is therefore 4 * 5 + 4 = 24.
    before[4 * 5 + 4] = QStringLiteral("10000001");
    EXPECT_EQ(after, before) << "row 5 field 4 only";

    // A cell that was Null (row 9 field 1) takes a text as well.
    ASSERT_TRUE(settings_store::system_set_save(9, 0, 1, QStringLiteral("icon.png")));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kIconPicture), QStringLiteral("icon.png"));
    EXPECT_TRUE(rec.calls.empty());
}

TEST(SettingsStore, NamedCellsReadTheShippedValuesOfTheirRows)
{
    ProgramFolder home;
    namespace c = settings_store::cells;
    const db::RowSet grid = settings_store::grid();
    const struct {
        settings_store::Cell at;
        const char* shipped;
    } cases[] = {
        {c::kServerPort, "8080"},    {c::kServerHost, "127.0.0.1"}, {c::kOptionFlags, "00000000"},
        {c::kSendInterval, "3"},     {c::kMailComponent, "CDO"},    {c::kRepairCount, "0"},
        {c::kAgreementFolder, ""},   {c::kMailPassword, ""},        {c::kIconPicture, ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(settings_store::cell(grid, k.at), QString::fromUtf8(k.shipped)) << k.at.row << "/" << k.at.field;
    EXPECT_FALSE(settings_store::cell(grid, c::kDatabaseVersion).isEmpty());
    // The two version cells are compared with each other and not with a fixed text, so the shipped
    // version can change without touching this test.
    EXPECT_EQ(settings_store::cell(grid, c::kRequiredVersion), settings_store::cell(grid, c::kDatabaseVersion));
    EXPECT_TRUE(settings_store::cell(db::RowSet(), c::kOptionFlags).isEmpty()) << "a grid that failed to read";
}

TEST(SettingsStore, MissingRowFieldOrTableWritesNothing)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    // The grid has 9 rows and fields 0 to 4, so row 12 and field 5 lie outside it. Field 0 exists
    // but holds the row number. All three return false without a box.
    EXPECT_FALSE(settings_store::system_set_save(12, 0, 1, QStringLiteral("x"))) << "no such row";
    EXPECT_FALSE(settings_store::system_set_save(5, 0, 5, QStringLiteral("x"))) << "no such field";
    EXPECT_FALSE(settings_store::system_set_save(5, 0, 0, QStringLiteral("9"))) << "序号 is no setting";
    EXPECT_TRUE(rec.calls.empty());

    // Without the table a save does show a message, unlike the refusals above, and reading a cell
    // gives empty text.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 颜色设置"));
    EXPECT_FALSE(settings_store::system_set_save(5, 0, 4, QStringLiteral("1")));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("请不用自行修改程序"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    EXPECT_TRUE(settings_store::cell(settings_store::cells::kOptionFlags).isEmpty());
}

TEST(UseLog, RowTakesEveryValueFromTheShellStateAndTheClock)
{
    ProgramFolder home;
    // The clock is fixed so that date and time can be compared as exact text. 7 minutes and 9
    // seconds also show that single digits are padded to "14:07:09".
    wallclock::set_now(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    struct Case {
        QString department, name, window, sub_page, caption, drawing, operation;
        // The eight cells leave out the caption: 产品图号 is set in the shell but does not appear in
        // the stored row.
        QStringList row;  // 部门 … 操作 as stored
    } cases[] = {
        {"质检部",
         "张三",
         "数据记录",
         "检验记录",
         "产品图号",
         "A-1",
         "新增",
         {"质检部", "张三", "2026-03-05", "14:07:09", "数据记录", "检验记录", "A-1", "新增"}},
        // A user name holding "/" keeps its last part; no drawing and no sub-page give empty cells.
        {"系统管理",
         "li/si",
         "使用日志",
         "",
         "",
         "",
         "登录",
         {"系统管理", "si", "2026-03-05", "14:07:09", "使用日志", "", "", "登录"}},
        // A department holding "/" keeps what stands before the first "/", as the panel shows it.
        {"一车间/二组",
         "王五",
         "分发邮件",
         "超差数据",
         "图号",
         "B1",
         "删除",
         {"一车间", "王五", "2026-03-05", "14:07:09", "分发邮件", "超差数据", "B1", "删除"}},
    };
    for (const Case& c : cases) {
        ShellState shell;
        shell.operator_department = c.department;
        shell.operator_name = c.name;
        shell.window_name = c.window;
        shell.sub_page = c.sub_page;
        shell.drawing_caption_shown = c.caption;
        shell.drawing_number = c.drawing;
        shell.current_operation = c.operation;
        ASSERT_TRUE(use_log::write_use_log(shell.use_log_entry()));
    }
    // The fixed time must not carry over into tests that run later in the same process.
    wallclock::set_now(QDateTime());

    db::Connection conn = fun_ml::connect(home.system_db());
    // Sorting by 序号 puts the rows in the order they were written, so row r can be compared with
    // cases[r].
    const db::RowSet rows = conn.query(QStringLiteral("SELECT * FROM 使用日志 ORDER BY 序号"));
    ASSERT_EQ(rows.recordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        QStringList got;
        // Field 0 is skipped; the eight compared cells stand at fields 1 to 8.
        for (int f = 1; f <= 8; ++f) got << rows.text(f, r);
        EXPECT_EQ(got, cases[r].row) << "row " << r;
    }
}

TEST(UseLog, AfternoonHoursUseTheTwentyFourHourClock)
{
    ProgramFolder home;
    wallclock::set_now(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    ShellState shell;
    // Nothing but the operation is set, so a log row can be written while the other shell fields
    // keep their defaults.
    shell.current_operation = QStringLiteral("退出");
    ASSERT_TRUE(use_log::write_use_log(shell.use_log_entry()));
    wallclock::set_now(QDateTime());
    db::Connection conn = fun_ml::connect(home.system_db());
    const db::RowSet rows = conn.query(QStringLiteral("SELECT 日期, 时间 FROM 使用日志"));
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.text(0, 0), QStringLiteral("2026-12-31"));
    EXPECT_EQ(rows.text(1, 0), QStringLiteral("23:59:58"));
}

}  // namespace
