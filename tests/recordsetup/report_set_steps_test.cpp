/*
 * Checks the rules that report_set_steps hands to the shared list_frame code, against a SQLite
 * system database filled anew for each test. SetUp stores the rows, shown() reads them back as the
 * lines a window would hold, and a test may then alter the lines or the tables so that the two
 * disagree. Moves go through store() and deletes through run_delete(); stored() reads the tables
 * again to show what was really written. The Recorder takes the place of the dialogs: answers are
 * queued in yes_no before a delete runs, and calls keeps what was shown, in order.
 */
#include "recordsetup/report_set_steps.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::Direction;
using list_frame::Line;
using list_frame::ListState;
using report_set_steps::kCellMap;
using report_set_steps::kTemplateList;

// Follows the column order of wordreport, because shown() fills a line straight from SELECT * and
// cells are then addressed by position: 图号 is cell 3 and 自动编号 cell 6, while 模板设置 has 自动编号 in cell
// 8.
const QStringList kTemplateHeaders = {"序号", "系列", "名称", "图号", "报告模板", "备注", "自动编号"};
const QStringList kCellHeaders = {"序号", "报告模板", "行号", "列号", "类型", "数据字段", "图片", "备注", "自动编号"};

// Series S1 with five drawings' templates and S2 with one of the same drawing
// number; template A.docx with three mapped cells, B.docx with one.
class ReportSetSteps : public ::testing::Test {
protected:
    // 序号 restarts at 1 in each series and template while the 自动编号 of reportlist runs from 11 to
    // 14, so a write keyed by the wrong column shows up. S1 and S2 share 图号 D1 because a drawing
    // number alone does not identify a row.
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'D1', 'A.docx', '', NULL);
            INSERT INTO wordreport VALUES (2, 'S1', '轴', 'D2', 'A.docx', '', NULL);
            INSERT INTO wordreport VALUES (3, 'S1', '套', 'D3', 'C.docx', '', NULL);
            INSERT INTO wordreport VALUES (4, 'S1', '套', 'D4', 'A.docx', '', NULL);
            INSERT INTO wordreport VALUES (5, 'S1', '盘', 'D5', 'C.docx', '', NULL);
            INSERT INTO wordreport VALUES (1, 'S2', '轴', 'D1', 'A.docx', '', NULL);
            INSERT INTO reportlist VALUES (1, 'A.docx', '1', '2', '检验表头', '炉号', '', '', 11);
            INSERT INTO reportlist VALUES (2, 'A.docx', '3-9', '1', '检验项目', '序号', '', '', 12);
            INSERT INTO reportlist VALUES (3, 'A.docx', '3-9', '2', '检验数据', '数据', '', '', 13);
            INSERT INTO reportlist VALUES (1, 'B.docx', '2', '2', '检验表尾', '结论', '', '', 14);
        )"));
    }

    static QString table(const QString& page) { return report_set_steps::table_of(page); }

    // The stored lines of a series or template as the window lists them, none ticked.
    ListState shown(const QString& page, const QString& choice)
    {
        ListState list;
        list.combo_text = choice;
        list.delete_mode = true;
        list.headers = page == kTemplateList ? kTemplateHeaders : kCellHeaders;
        const QString filter = page == kTemplateList ? QStringLiteral("系列") : QStringLiteral("报告模板");
        db::Connection c = fun_ml::connect(home.system_db());
        // Table and column names cannot be bound as parameters, so they are put into the SQL text;
        // the choice is bound. An unknown choice gives an empty list.
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY 序号").arg(table(page), filter), {choice});
        for (int r = 0; r < rs.recordCount(); ++r) {
            Line line;
            for (int f = 0; f < rs.fieldCount(); ++f) line << rs.text(f, r);
            list.lines.push_back(line);
        }
        // Lines and ticks are parallel, index for index, so a test that resizes or replaces one
        // must do the same to the other.
        list.ticked.assign(list.lines.size(), false);
        return list;
    }
    // The stored rows as "序号:图号" (模板清单) or "序号:自动编号" (模板设置), in 序号 order.
    QStringList stored(const QString& page, const QString& choice)
    {
        const int key = page == kTemplateList ? report_set_steps::kDrawingColumn : report_set_steps::kAutonumberColumn;
        QStringList out;
        for (const Line& l : shown(page, choice).lines) out << l.value(0) + QLatin1Char(':') + l.value(key);
        return out;
    }
    // Counts this window's entries alone. The tests compare with 0, 1 and 2 outright, which relies
    // on a new database having none.
    int use_log_rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM 使用日志 WHERE 窗口 = '报告设置'")).at(0, 0).toInt());
    }
    // Runs as the administrator, with the answer queued first since the question is asked inside
    // the call. A run refused before the question leaves the answer unused, so a test making
    // several such runs empties yes_no between them.
    list_frame::DeleteOutcome run_delete(const QString& page, const ListState& list, bool confirm = true)
    {
        ShellState shell = test_shell::admin(QStringLiteral("报告设置"), page, QStringLiteral("删除"));
        seen.yes_no.push_back(confirm);
        return list_frame::run_delete(shell, list, report_set_steps::delete_steps(page));
    }
    list_frame::OrderStore store(const QString& page, const std::vector<Line>& lines)
    {
        return list_frame::save_row_order(home.system_db(), table(page), report_set_steps::row_key(page), lines);
    }
    QString last_text() const { return seen.last() ? seen.last()->text : QString(); }

    ProgramFolder home;
    dialogs::Recorder seen;
};

// ---- Template names ---------------------------------------------------------------------

TEST_F(ReportSetSteps, TemplateNamesComeOnceWordreportFirst)
{
    // The second B.docx row tests for duplicates and the NULL row for a missing name. wordreport
    // gives A.docx and C.docx, each several times, and B.docx is the one new name that reportlist
    // adds.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO reportlist VALUES (2, 'B.docx', '1', '1', '', '', '', '', "
                                              "NULL); INSERT INTO reportlist VALUES (1, NULL, '1', '1', '', '', '', "
                                              "'', NULL);"));
    QString failure;
    EXPECT_EQ(report_set_steps::template_names(home.system_db(), failure), (QStringList{"A.docx", "C.docx", "B.docx"}));

    exec_sql(home.system_db(), QStringLiteral("DELETE FROM wordreport; DELETE FROM reportlist;"));
    EXPECT_EQ(report_set_steps::template_names(home.system_db(), failure), QStringList());

    // wordreport is still there, so one readable table is not enough. The call returns no list and
    // puts the reason in failure, whereas the emptied tables above gave an empty list.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE reportlist;"));
    EXPECT_FALSE(report_set_steps::template_names(home.system_db(), failure));
    EXPECT_FALSE(failure.isEmpty());
}

// ---- Moves ------------------------------------------------------------------------------

TEST_F(ReportSetSteps, CellMapMovesNeedEveryAutonumber)
{
    // A null function means that the page has no check of its own, so a caller has to test for it
    // before calling.
    EXPECT_EQ(report_set_steps::move_refusal(kTemplateList), nullptr) << "模板清单 asks for no 自动编号";
    const list_frame::MoveRefusal refuse = report_set_steps::move_refusal(kCellMap);
    ASSERT_NE(refuse, nullptr);
    std::vector<Line> lines = shown(kCellMap, QStringLiteral("A.docx")).lines;
    EXPECT_FALSE(refuse(lines, 0, Direction::Down));
    EXPECT_TRUE(seen.calls.empty());

    lines[2][report_set_steps::kAutonumberColumn].clear();  // a line typed in since the list was read
    EXPECT_TRUE(refuse(lines, 0, Direction::Down));
    ASSERT_NE(seen.last(), nullptr);
    EXPECT_EQ(last_text(), QStringLiteral("新数据需重新加载才可上下移动"));
    EXPECT_EQ(seen.last()->caption, QStringLiteral("提示"));
    EXPECT_EQ(seen.last()->timeout_ms, 1500);
}

TEST_F(ReportSetSteps, OrderIsStoredByTheKeyOfEachPage)
{
    // 模板清单: by 图号 and 系列; S2's D1 keeps its place.
    std::vector<Line> lines = list_frame::moved_lines(shown(kTemplateList, "S1").lines, 0, 1);
    // D1 and D2 change places. With 图号 alone as the key, the D1 of S2 would be renumbered to 2 as
    // well.
    ASSERT_EQ(store(kTemplateList, lines).kind, list_frame::OrderStore::Stored);
    EXPECT_EQ(stored(kTemplateList, "S1"), (QStringList{"1:D2", "2:D1", "3:D3", "4:D4", "5:D5"}));
    EXPECT_EQ(stored(kTemplateList, "S2"), QStringList{"1:D1"});

    // 模板设置: by 自动编号 and 报告模板.
    lines = list_frame::moved_lines(shown(kCellMap, "A.docx").lines, 2, 1);
    ASSERT_EQ(store(kCellMap, lines).kind, list_frame::OrderStore::Stored);
    EXPECT_EQ(stored(kCellMap, "A.docx"), (QStringList{"1:11", "2:13", "3:12"}));

    // A line whose row went meanwhile stores nothing at all.
    lines = list_frame::moved_lines(shown(kCellMap, "A.docx").lines, 0, 1);
    // The moved lines run 13, 11, 12, so the missing row is the last one. Had the writes for the
    // first two been kept, the list would read 1:13, 2:11 instead of the unchanged 1:11, 2:13.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM reportlist WHERE 自动编号 = 12"));
    const list_frame::OrderStore s = store(kCellMap, lines);
    EXPECT_EQ(s.kind, list_frame::OrderStore::Missing);
    EXPECT_EQ(stored(kCellMap, "A.docx"), (QStringList{"1:11", "2:13"}));
}

// ---- Deletes ----------------------------------------------------------------------------

TEST_F(ReportSetSteps, GuardsRefuseInTheirOrderAndTouchNothing)
{
    struct Case {
        const char* what;
        QString page;
        QString choice;
        std::function<void(ListState&)> change;
        QString text;
        bool modal;
        int timeout_ms;
    } cases[] = {
        {"a line of another series", kTemplateList, "S1",
         [](ListState& l) {
             l.lines[1][1] = "S2";
             l.lines[4][3] = "";  // the series check comes first
         },
         "仅对S1系列的数据进行删除", false, 2000},
        {"a line of another template", kCellMap, "A.docx", [](ListState& l) { l.lines[0][1] = "B.docx"; },
         "仅对A.docx数据进行删除", false, 2000},
        {"an unticked line without 自动编号", kCellMap, "A.docx",
         [](ListState& l) { l.lines[0][report_set_steps::kAutonumberColumn].clear(); },
         "新增数据后，需选择新增刷新数据，才能进行删除", false, 2000},
        {"nothing stored", kTemplateList, "S9",
         [](ListState& l) {
             // S9 has no rows and shown() returned an empty list; the ticked line put in by hand
             // claims a row that the table lacks.
             l.lines = {{"1", "S9", "", "X1", "A.docx", "", ""}}, l.ticked = {true};
         },
         "无数据", true, 0},
        {"a search showed part of the list", kTemplateList, "S1",
         [](ListState& l) {
             l.lines.resize(2);
             l.ticked.resize(2);
         },
         "S1实有5数据，显示2个，点击新增显示全部数据，再重新删除", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListState list = shown(c.page, c.choice);
        // The S9 case starts with an empty vector, on which back() is undefined.
        if (!list.ticked.empty()) list.ticked.back() = true;
        c.change(list);
        seen.clear();
        EXPECT_EQ(run_delete(c.page, list).kind, list_frame::DeleteOutcome::Refused);
        // Exactly one dialog means that the confirmation was not reached: these checks come before
        // the question.
        ASSERT_EQ(seen.calls.size(), 1u) << seen.texts().join('|').toStdString();
        EXPECT_EQ(last_text(), c.text);
        EXPECT_EQ(seen.last()->kind, c.modal ? QStringLiteral("message") : QStringLiteral("notice"));
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms);
        seen.yes_no.clear();
    }
    EXPECT_EQ(stored(kTemplateList, "S1").size(), 5);
    EXPECT_EQ(stored(kCellMap, "A.docx").size(), 3);
    EXPECT_EQ(use_log_rows(), 0);
}

TEST_F(ReportSetSteps, ConfirmationComesBeforeTheTicksAndNoWritesNoLog)
{
    // Nothing ticked: the question is asked, then the box; nothing is written.
    ListState list = shown(kTemplateList, "S1");
    // The queued answer is yes, so a user can confirm and still be refused for want of a tick.
    EXPECT_EQ(run_delete(kTemplateList, list).kind, list_frame::DeleteOutcome::Refused);
    EXPECT_EQ(seen.texts(), (QStringList{"确定删除吗？", "需先在序号选中待删除的数据，再执行删除命令"}));
    EXPECT_EQ(seen.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(seen.calls[0].style, int(dialogs::Question));
    EXPECT_EQ(seen.calls[1].kind, QStringLiteral("message"));

    // No at the question.
    list.ticked[0] = true;
    // Declining is reported as Cancelled, apart from Refused. The ticked line makes sure that the
    // answer alone stops the delete.
    EXPECT_EQ(run_delete(kTemplateList, list, false).kind, list_frame::DeleteOutcome::Cancelled);

    // Not the administrator: refused before anything is read.
    ShellState shell = test_shell::admin(QStringLiteral("报告设置"), kTemplateList, QStringLiteral("删除"));
    shell.role = QStringLiteral("部门管理员");
    seen.clear();
    EXPECT_EQ(list_frame::run_delete(shell, list, report_set_steps::delete_steps(kTemplateList)).kind,
              list_frame::DeleteOutcome::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"本命令需系统管理员才可操作"});

    EXPECT_EQ(stored(kTemplateList, "S1").size(), 5);
    EXPECT_EQ(use_log_rows(), 0);
}

TEST_F(ReportSetSteps, DeleteRemovesTheTickedRowsAndRenumbersTheRest)
{
    ListState list = shown(kTemplateList, "S1");
    list.ticked[3] = list.ticked[4] = true;
    const list_frame::DeleteOutcome out = run_delete(kTemplateList, list);
    ASSERT_EQ(out.kind, list_frame::DeleteOutcome::Deleted) << seen.texts().join('|').toStdString();
    // The indices come bottom up, so lines can be erased in this order: removing 4 does not move
    // 3, whereas removing 3 first would turn 4 into 3.
    EXPECT_EQ(out.removed, (std::vector<int>{4, 3}));
    EXPECT_EQ(stored(kTemplateList, "S1"), (QStringList{"1:D1", "2:D2", "3:D3"}));
    EXPECT_EQ(stored(kTemplateList, "S2"), QStringList{"1:D1"}) << "the same drawing of another series stays";
    // One log row for the command, not one for each of the two deleted lines.
    EXPECT_EQ(use_log_rows(), 1);

    // 模板设置 deletes by 自动编号; the other template keeps its cells.
    list = shown(kCellMap, "A.docx");
    // Ticking the first line makes the renumbering visible: the rows keyed 12 and 13 go from
    // places 2 and 3 to 1 and 2. The delete above took the tail, so the rest kept their numbers.
    list.ticked[0] = true;
    ASSERT_EQ(run_delete(kCellMap, list).kind, list_frame::DeleteOutcome::Deleted);
    EXPECT_EQ(stored(kCellMap, "A.docx"), (QStringList{"1:12", "2:13"}));
    EXPECT_EQ(stored(kCellMap, "B.docx"), QStringList{"1:14"});
    EXPECT_EQ(use_log_rows(), 2);
}

// A statement that fails halfway rolls the deletes and the order back.
TEST_F(ReportSetSteps, FailureInTheMiddleOfADeleteChangesNothing)
{
    // D2 and D4 are ticked and go bottom up, so the first trigger stops the delete of D2 when D4
    // is already gone. The second lets both deletes through and stops the update that would give
    // D3 its new place 2.
    const char* triggers[] = {
        "CREATE TRIGGER stop BEFORE DELETE ON wordreport WHEN old.图号 = 'D2' BEGIN SELECT RAISE(ABORT, 'stopped'); "
        "END;",
        "CREATE TRIGGER stop BEFORE UPDATE ON wordreport WHEN new.图号 = 'D3' BEGIN SELECT RAISE(ABORT, 'stopped'); "
        "END;",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        exec_sql(home.system_db(), QString::fromUtf8(trigger));
        ListState list = shown(kTemplateList, "S1");
        list.ticked[1] = list.ticked[3] = true;
        seen.clear();
        const list_frame::DeleteOutcome out = run_delete(kTemplateList, list);
        EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Failed);
        EXPECT_TRUE(out.removed.empty());
        EXPECT_TRUE(last_text().contains(QStringLiteral("stopped"))) << last_text().toStdString();
        EXPECT_EQ(stored(kTemplateList, "S1"), (QStringList{"1:D1", "2:D2", "3:D3", "4:D4", "5:D5"}));
        EXPECT_EQ(use_log_rows(), 0);
        // Both triggers are called stop, so the second CREATE would fail if the first were still
        // there.
        exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER stop"));
    }
}

// ---- Pick and template name -------------------------------------------------------------

TEST_F(ReportSetSteps, PickReadsTheStoredRowByThePagesKey)
{
    using Kind = report_set_steps::Pick::Kind;
    const QString db = home.system_db();
    std::vector<Line> lines = shown(kTemplateList, "S1").lines;
    report_set_steps::Pick p = report_set_steps::pick_row(db, kTemplateList, lines, 3);
    ASSERT_EQ(p.kind, Kind::Row);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.key, QStringLiteral("D4"));
    EXPECT_EQ(p.cells.mid(0, 6), (QStringList{"4", "S1", "套", "D4", "A.docx", ""}));

    lines = shown(kCellMap, "A.docx").lines;
    p = report_set_steps::pick_row(db, kCellMap, lines, 1);
    ASSERT_EQ(p.kind, Kind::Row);
    // The key is 行号, 列号, 类型 and 数据字段 joined by single backslashes, written double in the literal.
    // 自动编号 is not part of it and is read from cell 8.
    EXPECT_EQ(p.key, QStringLiteral("3-9\\1\\检验项目\\序号"));
    EXPECT_EQ(p.cells.value(8), QStringLiteral("12"));

    // A line without 自动编号 below the picked one blocks; one above does not.
    std::vector<Line> gap = lines;
    gap[2][report_set_steps::kAutonumberColumn].clear();
    seen.clear();
    EXPECT_EQ(report_set_steps::pick_row(db, kCellMap, gap, 1).kind, Kind::Blocked);
    EXPECT_EQ(seen.texts(), QStringList{"请选择一次新增更新数据后，再修改数据"});
    EXPECT_EQ(seen.last()->kind, QStringLiteral("message"));
    gap = lines;
    gap[0][report_set_steps::kAutonumberColumn].clear();
    EXPECT_EQ(report_set_steps::pick_row(db, kCellMap, gap, 1).kind, Kind::Row);

    // Two lines with one 序号 name both positions, the picked one first.
    lines[2][0] = QStringLiteral("2");
    seen.clear();
    // Index 1 and index 2 both carry 序号 2 now. The text counts positions from 1, hence 第2行 and
    // 第3行.
    EXPECT_EQ(report_set_steps::pick_row(db, kCellMap, lines, 1).kind, Kind::Duplicate);
    EXPECT_EQ(last_text(), QStringLiteral("第2行和第3行序号相同\r\r请将数据先上移一行或下移一行再修改"));

    // A row deleted meanwhile loads nothing.
    exec_sql(db, QStringLiteral("DELETE FROM wordreport WHERE 图号 = 'D1' AND 系列 = 'S1'"));
    p = report_set_steps::pick_row(db, kTemplateList, shown(kTemplateList, "S2").lines, 0);
    EXPECT_TRUE(p.found) << "S2's D1 is another row";
    lines = {{"1", "S1", "轴", "D1", "A.docx", "", ""}};
    p = report_set_steps::pick_row(db, kTemplateList, lines, 0);
    // The kind is still Row, so a caller must look at found before it uses the cells.
    EXPECT_EQ(p.kind, Kind::Row);
    EXPECT_FALSE(p.found);

    seen.clear();
    EXPECT_EQ(report_set_steps::pick_row(db, kTemplateList, {}, -1).kind, Kind::Empty);
    EXPECT_EQ(seen.texts(), QStringList{"没有记录可修改"});
}

TEST_F(ReportSetSteps, TheTemplateIsTakenFromTheColumnHeadedReportTemplate)
{
    const std::vector<Line> lines = shown(kCellMap, "A.docx").lines;
    EXPECT_EQ(report_set_steps::selected_template(kCellHeaders, lines, 2), QStringLiteral("A.docx"));
    EXPECT_EQ(report_set_steps::selected_template(kTemplateHeaders, shown(kTemplateList, "S1").lines, 2),
              QStringLiteral("C.docx"));
    // No selected line and no such header both give an empty name instead of an index out of
    // range.
    EXPECT_TRUE(report_set_steps::selected_template(kCellHeaders, lines, -1).isEmpty());
    EXPECT_TRUE(report_set_steps::selected_template({"序号", "系列"}, lines, 0).isEmpty());
}

}  // namespace
