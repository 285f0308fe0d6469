/*
 * Presses the save command and checks what happens before and after the window's saver runs.
 * Failed checks must end the command with one notice, the typed texts intact and no row in 使用日志; a
 * successful save writes the log row and prepares the panel for the next entry. The record window
 * tests use the drawing and coloured cells of RoadFixture, while the list windows get plain cells
 * from cells_of. Shell and view are shared by the steps of a test, so a later step first undoes
 * the condition that stopped the earlier one.
 */
#include "road_fixture.h"

#include "saving/data_input.h"
#include "saving/key_is_free.h"
#include "shell/window_catalogue.h"

namespace {

using save_command::cmd_input_click;

class SaveCommand : public RoadFixture {
protected:
    saving::EntryCells cells_of(const QStringList& texts)
    {
        saving::EntryCells cells;
        cells.texts = texts;
        // Both placeholders take the same number, so cell index 2 is captioned (3)字段3 and a notice
        // shows which cell was reported.
        for (int i = 0; i < texts.size(); ++i) cells.captions << QStringLiteral("(%1)字段%1").arg(i + 1);
        cells.colours.assign(std::size_t(texts.size()), saving::kWhite);
        return cells;
    }
};

// The first empty required cell decides notice and focus. In the 群发数据 case cells (3) and (4) are
// both empty, yet (4) is reported with focus 3, so (3) may stay empty there.
TEST_F(SaveCommand, ChecksStopTheCommandBeforeAnySaver)
{
    struct Case {
        QString window, page;
        EntryMode mode;
        QStringList texts;
        QString notice;
        int timeout;
        int focus;
    } cases[] = {
        {"数据记录", "检验记录", EntryMode::Query, {}, " 仅新增/修改/审核可保存数据", 2000, -1},
        {"数据记录", "检验记录", EntryMode::Delete, {}, " 仅新增/修改/审核可保存数据", 2000, -1},
        {"系统基础数据", "", EntryMode::Add, {"1", "系列", ""}, "【(3)字段3】字段没有录入数据", 3000, 2},
        {"顾客名称", "", EntryMode::Add, {"1", "", "x"}, "【(2)字段2】字段没有录入数据", 1200, 1},
        {"分发邮件",
         "人员管理",
         EntryMode::Add,
         {"1", "质检", "李四", "", "", ""},
         "【(4)字段4】字段没有录入数据",
         1200,
         3},
        {"分发邮件",
         "群发数据",
         EntryMode::Add,
         {"1", "a", "", "", "c", "", "", "", "", ""},
         "【(4)字段4】字段没有录入数据",
         1200,
         3},
        {"报告设置", "模板清单", EntryMode::Add, {""}, "【(1)字段1】字段没有录入数据", 1200, 0},
    };
    for (const Case& c : cases) {
        shell.window_name = c.window;
        shell.sub_page = c.page;
        shell.mode = c.mode;
        // The cell count follows the texts of the case, because the window changes from case to
        // case while the shell stays the same.
        shell.entry_cell_count = int(c.texts.size());
        dialogs_seen.clear();
        const auto r = cmd_input_click(shell, cells_of(c.texts), view);
        EXPECT_FALSE(r.reached_saver) << c.window.toStdString();
        // A stopped command must hand the typed texts back unchanged, so the user can correct
        // them.
        EXPECT_EQ(r.texts, c.texts);
        EXPECT_EQ(r.focus_cell, c.focus) << c.window.toStdString();
        ASSERT_EQ(dialogs_seen.calls.size(), 1u) << c.window.toStdString();
        EXPECT_EQ(dialogs_seen.last()->text, c.notice);
        EXPECT_EQ(dialogs_seen.last()->timeout_ms, c.timeout);
    }
    EXPECT_EQ(log_rows(), 0);
}

TEST_F(SaveCommand, RecordWindowChecksLayoutItemsAndTheGate)
{
    // An empty item cell is required; a disabled one keeps the focus where it is.
    saving::EntryCells cells = piece(QString());
    cells.texts[0].clear();  // header and footer cells may stay empty
    cells.enabled.assign(6, true);
    // Cell 2 is the diameter, left empty by piece. The notice still names it, but a disabled cell
    // cannot take the focus, hence -1.
    cells.enabled[2] = false;
    auto r = cmd_input_click(shell, cells, view);
    EXPECT_FALSE(r.reached_saver);
    EXPECT_EQ(r.focus_cell, -1);
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("【(3)直径】字段没有录入数据"));

    // The list must have 序号, 日期 and one column per field.
    view.column_count = 9;
    r = cmd_input_click(shell, piece(QStringLiteral("10")), view);
    EXPECT_FALSE(r.reached_saver);
    EXPECT_EQ(dialogs_seen.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("表头错误"));

    // Items missing from the drawing block every record.
    view.column_count = 8;
    view.missing_items = QStringLiteral("(还需录入2项)");
    r = cmd_input_click(shell, piece(QStringLiteral("10")), view);
    EXPECT_FALSE(r.reached_saver);
    EXPECT_TRUE(dialogs_seen.last()->text.startsWith(QStringLiteral("检验项目(还需录入2项)，请核对检验个数")));
    EXPECT_EQ(records().recordCount(), 0);

    // A refused right empties the command path and saves nothing.
    view.missing_items.clear();
    shell.authority = QString(125, QLatin1Char('0'));
    // A non-empty path is set beforehand so that its being emptied can be seen.
    shell.command_path = QStringLiteral("x");
    r = cmd_input_click(shell, piece(QStringLiteral("10")), view);
    EXPECT_FALSE(r.reached_saver);
    EXPECT_TRUE(shell.command_path.isEmpty());
    EXPECT_EQ(records().recordCount(), 0);
    EXPECT_EQ(log_rows(), 0);
}

TEST_F(SaveCommand, TheModeBeforeAnyDrawingSavesAsNewAndKeptValuesStay)
{
    shell.mode = ShellState{}.mode;  // before any drawing
    shell.option_flags = QStringLiteral("10000000");
    // The diameter is 10±0.1, so 10.12 lies above 10.1 and piece colours that cell. With white
    // cells alone, the comparison of colours below could not show that they were kept.
    const saving::EntryCells cells = piece(QStringLiteral("10.12"));
    const auto r = cmd_input_click(shell, cells, view);
    ASSERT_TRUE(r.saved);
    // The values and colours stay; the item cells are not re-marked while values are kept.
    EXPECT_EQ(r.texts, cells.texts);
    EXPECT_EQ(r.colours, cells.colours);
    EXPECT_EQ(records().recordCount(), 1);
}

TEST_F(SaveCommand, ARefusedKeyKeepsTheTypedCellsAndWritesNoLogRow)
{
    // A list window whose add saver refuses a held name, as the keyed savers do.
    auto keyed = [](saving::SaveContext& ctx, QStringList& row) {
        if (saving::key_is_free(ctx.shell, QStringLiteral("基础资料"), row.value(2), row.value(1)) !=
            saving::KeyAnswer::Free) {
            dialogs::notice(row.value(2) + QStringLiteral("已经存在"), dialogs::None, 1500);
            return saving::SaveOutcome::refused();
        }
        saving::SaveOutcome o;
        o.result = SaveResult::Saved;
        o.list_change = saving::ListChange::Append;
        o.row.texts = row;
        return o;
    };
    // The window's rules with that saver in place of its add saver, for this test only.
    const window_rules::WindowRules registered = *window_catalogue::rules_of(QStringLiteral("系统基础数据"));
    window_rules::WindowRules rules = registered;
    rules.add = keyed;
    rules.modify = nullptr;
    window_catalogue::register_rules(rules);
    // The catalogue outlives the test, so the rules are put back on leaving the scope, also when
    // an ASSERT returns early. The reference stays valid because registered is declared earlier
    // and destroyed later.
    struct Restore {
        const window_rules::WindowRules& rules;
        ~Restore() { window_catalogue::register_rules(rules); }
    } restore{registered};
    shell.window_name = QStringLiteral("系统基础数据");
    shell.sub_page.clear();
    shell.entry_cell_count = 4;
    view.row_count = 1;
    view.selector_text = QStringLiteral("系列");

    // The fixture has already stored 系列 S1 in 基础资料, so this name is taken and S2 below is not.
    const saving::EntryCells taken = cells_of({"2", "系列", "S1", "备注"});
    auto r = cmd_input_click(shell, taken, view);
    EXPECT_TRUE(r.reached_saver);
    EXPECT_EQ(r.outcome.result, SaveResult::Refused);
    EXPECT_EQ(r.texts, taken.texts);
    EXPECT_FALSE(r.log_written);
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("S1已经存在"));

    // A free name: the panel is cleared and pre-filled with the next row.
    r = cmd_input_click(shell, cells_of({"2", "系列", "S2", "备注"}), view);
    ASSERT_TRUE(r.saved);
    // Row 2 was saved, so the next one starts at 3; 系列 is kept, and the focus goes to cell 2, the
    // first one left to fill.
    EXPECT_EQ(r.texts, (QStringList{"3", "系列", "", ""}));
    EXPECT_EQ(r.focus_cell, 2);
    EXPECT_TRUE(r.log_written);
    const db::RowSet log = query(home.system_db(), QStringLiteral("SELECT 部门, 用户名, 窗口, 操作 FROM 使用日志"));
    // One row after two presses: the refused press left none. In text() the column comes first, so
    // 2 is 窗口 and 3 is 操作.
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.text(2, 0), QStringLiteral("系统基础数据"));
    EXPECT_EQ(log.text(3, 0), QStringLiteral("新增"));
}

TEST_F(SaveCommand, ABulkMailGoesToTheOutboxSaver)
{
    shell.window_name = QStringLiteral("分发邮件");
    shell.sub_page = QStringLiteral("群发数据");
    shell.entry_cell_count = 10;
    const auto r = cmd_input_click(shell, cells_of({"1", "a\\a@x.cn", "", "s", "c", "", "", "", "", ""}), view);
    EXPECT_TRUE(r.reached_saver);
    ASSERT_TRUE(r.saved) << dialogs_seen.texts().join('|').toStdString();
    // Cell 6 was typed empty; the saver fills in False, and the outcome carries the row as
    // completed, not as typed.
    EXPECT_EQ(r.outcome.row.text(6), QStringLiteral("False"));
    EXPECT_EQ(r.texts.value(8), QStringLiteral("群发数据")) << "the next mail is pre-filled";
    // The mail is stored in the size database, whereas the log row counted next is in the system
    // database.
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT 主题 FROM mail_data")).text(0, 0), QStringLiteral("s"));
    EXPECT_EQ(log_rows(), 1);

    // Every window of the save road has its savers; 数据记录 has all three operations.
    for (const char* w : {"系统基础数据", "顾客名称", "产品要求", "颜色设置", "分发邮件", "数据记录", "项目设置",
                          "表结构设置", "报告设置", "记录基础数据"})
        EXPECT_TRUE(window_catalogue::rules_of(QString::fromUtf8(w))->saves()) << w;
    const window_rules::WindowRules* records = window_catalogue::rules_of(QStringLiteral("数据记录"));
    EXPECT_TRUE(records->add && records->modify && records->audit);
    // 使用日志 has an entry in the catalogue but no saver, so being listed there does not by itself
    // make a window one that saves.
    EXPECT_FALSE(window_catalogue::rules_of(QStringLiteral("使用日志"))->saves());
}

}  // namespace
