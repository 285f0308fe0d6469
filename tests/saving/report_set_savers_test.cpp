/*
 * Runs the add and modify savers of the 报告设置 window against a scratch system database and compares
 * three things together: the returned outcome, the dialogs shown and the rows left in wordreport
 * and reportlist. SetUp seeds both tables and opens the 模板清单 page; map_page switches to 模板设置. A
 * test chooses the page first, then calls add or change, which load mode, selected line and cell
 * texts into the shared shell, view and cells before calling the saver. These members and the
 * dialog recorder keep their contents between calls within one test, so the recorder is cleared
 * before dialogs are counted again.
 */
#include "saving/report_set_savers.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "support/lock_probe.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/table_rows.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// Expected on both pages when the kept key leads to no stored row: an outdated drawing number in
// 模板清单, or a 自动编号 outside the chosen template in 模板设置.
const QString kPickFirst = QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存");

// Builds the refusal for a template that belongs to another series. The last line is a parameter
// because adding and modifying word their advice differently, and the tests compare the whole
// text, carriage returns included.
QString owned_text(const char* name, const char* last_line)
{
    return QStringLiteral("【") + QString::fromUtf8(name) +
           QStringLiteral("】其它系列已录入\r\r一个系列可对应多个报告模板，但一个报告模板只能对应一个系列\r\r") +
           QString::fromUtf8(last_line);
}

// The refused name is quoted exactly as typed, so a name such as t\n.docx must come back with its
// single backslash.
QString path_text(const char* name)
{
    return QStringLiteral("报告模板【") + QString::fromUtf8(name) +
           QStringLiteral("】只能是Template文件夹中的文件名，不能含有“/”、“\\”或“..”");
}

// Series S1 reports A1 and B2 with a.docx, S2 reports Z9 with z.docx; a.docx
// maps two cells (自动编号 1 and 2), z.docx one (3).
class ReportSetSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last column is given as NULL so that the table assigns 自动编号 itself. After three rows
        // in each table the next number is 4, which the add tests rely on.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 'a.docx', '', NULL);
            INSERT INTO wordreport VALUES (2, 'S1', '套', 'B2', 'a.docx', '', NULL);
            INSERT INTO wordreport VALUES (1, 'S2', '杆', 'Z9', 'z.docx', '', NULL);
            INSERT INTO reportlist VALUES (1, 'a.docx', '1', '2', '检验表头', '炉号', '', '', NULL);
            INSERT INTO reportlist VALUES (2, 'a.docx', '3', '1-4', '检验数据', '数据', '', '', NULL);
            INSERT INTO reportlist VALUES (1, 'z.docx', '1', '2', '检验表头', '炉号', '', '', NULL);
        )"));
        shell = test_shell::admin(QStringLiteral("报告设置"), QStringLiteral("模板清单"), QStringLiteral("新增"));
        list_page();
    }

    void list_page()
    {
        // Page name, cell count and captions belong together: the savers quote the captions in
        // their notices, so a caption left over from the other page would change the expected
        // text.
        shell.sub_page = QStringLiteral("模板清单");
        shell.entry_cell_count = 7;
        cells.captions = {"(1)序号", "(2)系列", "(3)名称", "(4)图号", "(5)报告模板", "(6)备注", "(7)自动编号"};
        choose(QStringLiteral("系列"), QStringLiteral("S1"), 2);
    }
    void map_page()
    {
        shell.sub_page = QStringLiteral("模板设置");
        shell.entry_cell_count = 9;
        cells.captions = {"(1)序号",     "(2)报告模板", "(3)行号", "(4)列号",    "(5)类型",
                          "(6)数据字段", "(7)图片",     "(8)备注", "(9)自动编号"};
        choose(QStringLiteral("模板"), QStringLiteral("a.docx"), 2);
    }
    // The count stands for the entries the selector offers. Zero together with an empty text
    // reproduces a selector with nothing to choose from, which is answered by a message instead of
    // a notice.
    void choose(const QString& caption, const QString& text, int count)
    {
        view.selector_caption = caption;
        view.selector_text = text;
        view.selector_count = count;
    }

    // Saves one new row on the page set up beforehand; lines is the number of rows the window's
    // list shows. The selection is reset because a previous change would leave its line selected.
    saving::SaveOutcome add(const QStringList& row, int lines)
    {
        shell.mode = EntryMode::Add;
        shell.current_operation = QStringLiteral("新增");
        view.row_count = lines;
        view.selected.reset();
        cells.texts = row;
        // The saver takes the row by reference and may rewrite it, for example its 序号. Passing
        // this member instead of the argument lets a test look at the row afterwards, while
        // cells.texts keeps what was typed.
        added_row = row;
        saving::SaveContext ctx{shell, cells, view};
        return saving::save_report_set(ctx, added_row);
    }
    // Picks the line (its key kept in Label8) and saves the cells as its modification.
    saving::SaveOutcome change(const QStringList& line, const QString& key, const QStringList& texts)
    {
        // Key, selected line and typed texts are separate inputs, so a test can make them
        // disagree, for instance by passing an old drawing number after the stored row has been
        // renamed. The page is not set here and must already be the right one.
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        shell.picked_key = key;
        view.selected = saving::ListRow{line, {}};
        cells.texts = texts;
        saving::SaveContext ctx{shell, cells, view};
        return saving::reportchange(ctx);
    }

    // Every row of a table as its texts joined by "|" ("~" for Null), in rowid order.
    QStringList rows(const QString& table)
    {
        // Rowid order is insertion order here, so last() is the newest row and at(1) the second
        // seeded one.
        return table_rows(home.system_db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    }
    QStringList templates() { return rows(QStringLiteral("wordreport")); }
    QStringList cell_map() { return rows(QStringLiteral("reportlist")); }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    // Collects dialogs for the whole test; without clear() the calls of earlier steps would still
    // be counted.
    dialogs::Recorder seen;
};

// Walks through the refusals of both pages. N1 and n.docx occur nowhere in the seeded rows, so a
// case using them cannot be refused as a duplicate drawing or as a template of another series. The
// repeated cell 1/2/检验表头/炉号 is refused although p.png differs, so the picture does not make a row
// distinct.
TEST_F(ReportSetSavers, AddRefusalsWriteNothing)
{
    const QStringList before_templates = templates(), before_map = cell_map();
    struct Case {
        bool map;
        const char* chosen;  // Combo1's text; an empty one has no entries
        QStringList row;
        const char* kind;
        QString text;
        int timeout_ms;
        const char* caption;
    } cases[] = {
        // 模板清单
        {false,
         "S1",
         {"3", "S2", "件", "N1", "n.docx", "", ""},
         "notice",
         "导入系列【S2】与设定不同，不能导入本行数据",
         2500,
         nullptr},
        {false,
         "",
         {"1", "", "件", "N1", "n.docx", "", ""},
         "message",
         "系列无数据：在【系统设置→系统基础数据→系列】中添加",
         0,
         nullptr},
        {false, "S1", {"", "S1", "件", "N1", "n.docx", "", ""}, "notice", "【(1)序号】没有录入数据", 1200, nullptr},
        {false, "S1", {"3", "S1", "", "N1", "n.docx", "", ""}, "notice", "【(3)名称】没有录入数据", 1200, nullptr},
        {false, "S1", {"3", "S1", "件", "N1", "", "", ""}, "notice", "【(5)报告模板】没有录入数据", 1200, nullptr},
        {false, "S1", {"3", "S1", "件", "A1", "n.docx", "", ""}, "notice", "A1已录入，不能录入数据", 2000, nullptr},
        {false,
         "S1",
         {"3", "S1", "件", "N1", "z.docx", "", ""},
         "notice",
         owned_text("z.docx", "一个报告模板如需对应多个系列，请复制副本改名以区分"),
         5000,
         "不能录入提示"},
        {false, "S1", {"3", "S1", "件", "N1", "../n.docx", "", ""}, "notice", path_text("../n.docx"), 2000, nullptr},
        {false, "S1", {"3", "S1", "件", "N1", "t/n.docx", "", ""}, "notice", path_text("t/n.docx"), 2000, nullptr},
        {false, "S1", {"3", "S1", "件", "N1", "t\\n.docx", "", ""}, "notice", path_text("t\\n.docx"), 2000, nullptr},
        // 模板设置
        {true,
         "a.docx",
         {"3", "z.docx", "5", "5", "检验表头", "炉号", "", "", ""},
         "notice",
         "导入系列【z.docx】与设定不同，不能导入本行数据",
         2500,
         nullptr},
        {true,
         "",
         {"1", "", "5", "5", "检验表头", "炉号", "", "", ""},
         "message",
         "无报告模板数据：在【检验报告设置→模板清单→报告模板】设置",
         0,
         nullptr},
        {true,
         "a.docx",
         {"3", "a.docx", "5", "5", "检验表头", "", "", "", ""},
         "notice",
         "【(6)数据字段】没有录入数据",
         2000,
         nullptr},
        {true,
         "a.docx",
         {"3", "a.docx", "1", "2", "检验表头", "炉号", "p.png", "", ""},
         "notice",
         "行号1列号2类型检验表头已录入，不能录入数据",
         2000,
         nullptr},
        {true,
         "../a.docx",
         {"3", "../a.docx", "5", "5", "检验表头", "炉号", "", "", ""},
         "notice",
         path_text("../a.docx"),
         2000,
         nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = c.row.join(QLatin1Char('|')).toStdString();
        // The page is set again for each case because the table mixes both pages; this also resets
        // the selector, so the case's own choice has to follow it.
        c.map ? map_page() : list_page();
        const QString chosen = QString::fromUtf8(c.chosen);
        // For the ../a.docx case the selector holds the same bad name as the row. Otherwise the
        // row would be refused for differing from the selection and the path rule would not be
        // reached.
        choose(view.selector_caption, chosen, chosen.isEmpty() ? 0 : 2);
        seen.clear();
        EXPECT_EQ(add(c.row, 2).result, SaveResult::Refused) << what;
        // Exactly one dialog per refusal: the saver must stop at the first failed check. The
        // timeout is compared too, since the pages differ: an empty cell shows its notice for 1200
        // ms in 模板清单 and 2000 ms in 模板设置.
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->kind, QString::fromUtf8(c.kind)) << what;
        EXPECT_EQ(seen.last()->text, c.text) << what;
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what;
        if (c.caption) {
            EXPECT_EQ(seen.last()->caption, QString::fromUtf8(c.caption)) << what;
        }
    }
    // One comparison after the loop covers the whole table, because a row written by any case
    // would still be there.
    EXPECT_EQ(templates(), before_templates);
    EXPECT_EQ(cell_map(), before_map);
}

TEST_F(ReportSetSavers, AddTemplateRowNumberedAfterTheListNullsStoredEmpty)
{
    // A third drawing of S1 with the series' template; 序号 follows the list
    // whatever cell 0 held, and an imported Null is stored and shown empty.
    const auto o = add({"99", "S1", "盘", "C3", "a.docx", QString(), QString()}, 2);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::Append);
    EXPECT_EQ(o.row.texts, (QStringList{"3", "S1", "盘", "C3", "a.docx", "", ""}));
    // The new number is also written back into the caller's row, not just into the outcome.
    EXPECT_EQ(added_row.at(0), QStringLiteral("3"));
    EXPECT_EQ(templates().last(), QStringLiteral("3|S1|盘|C3|a.docx||4"));
    EXPECT_TRUE(seen.calls.empty());
}

TEST_F(ReportSetSavers, AddMapRowShowsTheAutoNumberItWasGiven)
{
    // The list shows one line while the template holds two: the new row is
    // numbered after the template's rows, and its line carries its own 自动编号.
    map_page();
    // The seeded row for this position holds 炉号; with 批号 the same row, column and type are
    // accepted, so the data field is part of what makes a map row unique. The template has 2 rows,
    // hence 序号 3 although one line is shown.
    const auto o = add({"7", "a.docx", "1", "2", "检验表头", "批号", "", "", ""}, 1);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::Append);
    EXPECT_EQ(o.row.texts, (QStringList{"3", "a.docx", "1", "2", "检验表头", "批号", "", "", "4"}));
    EXPECT_EQ(cell_map().last(), QStringLiteral("3|a.docx|1|2|检验表头|批号|||4"));

    // The same cell in another template is a row of its own.
    choose(QStringLiteral("模板"), QStringLiteral("z.docx"), 2);
    const auto other = add({"2", "z.docx", "3", "1-4", "检验数据", "数据", "", "", ""}, 1);
    ASSERT_EQ(other.result, SaveResult::Saved);
    // 自动编号 runs across the whole table, not per template: three seeded rows and the one added
    // above make this the fifth.
    EXPECT_EQ(other.row.text(8), QStringLiteral("5"));
}

TEST_F(ReportSetSavers, AddFailureWritesNothingAndIsTold)
{
    // Both tables are covered, as each page inserts into its own. The trigger aborts the insert
    // inside SQLite, so the failure arises after the saver's checks have passed.
    for (const bool map : {false, true}) {
        const QString table = map ? QStringLiteral("reportlist") : QStringLiteral("wordreport");
        exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER locked BEFORE INSERT ON %1 "
                                                  "BEGIN SELECT RAISE(ABORT, 'template locked'); END;")
                                       .arg(table));
        map ? map_page() : list_page();
        const QStringList before = rows(table);
        // The probe records dialogs like the recorder and also whether the database was free when
        // a box appeared. It is created afresh in each round, so its call count starts at zero.
        LockProbe probe(home.system_db());
        const QStringList row = map ? QStringList{"3", "a.docx", "5", "5", "检验表头", "炉号", "", "", ""}
                                    : QStringList{"3", "S1", "盘", "C3", "a.docx", "", ""};
        const auto o = add(row, 2);
        EXPECT_EQ(o.result, SaveResult::Failed);
        EXPECT_EQ(o.list_change, ListChange::None);
        EXPECT_EQ(rows(table), before);
        ASSERT_EQ(probe.calls.size(), 1u);
        EXPECT_EQ(probe.last()->kind, QStringLiteral("message"));
        EXPECT_EQ(probe.last()->caption, QStringLiteral("保存数据错误"));
        EXPECT_TRUE(probe.last()->text.contains(QStringLiteral("template locked")));
        // A message box waits for the user, so the database must already be released when it
        // opens; otherwise it would stay locked until the box is closed.
        EXPECT_EQ(probe.free_at_box, std::vector<bool>{true});
        // Both rounds use the trigger name locked in the same database, so creating it again would
        // fail without this drop.
        exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER locked"));
    }
}

// In 模板清单 a modification is located by the drawing number kept when the line was picked, not by
// the one now in the cells. That is what allows the drawing number itself to be changed.
TEST_F(ReportSetSavers, ModifyTemplateRowFoundByTheKeptDrawingNumber)
{
    const QStringList line{"2", "S1", "套", "B2", "a.docx", "", ""};
    const QStringList before = templates();
    struct Case {
        QStringList texts;
        QString text;
        int timeout_ms;
        int focus;
        const char* caption;
    } cases[] = {
        {{"2", "S1", "套", "B2", "", "", ""}, "(5)报告模板：请录入要保存的数据", 1500, 4, nullptr},
        {{"2", "S1", "套", "A1", "a.docx", "", ""}, "A1已录入，图号不能重复", 1500, 1, nullptr},
        {{"2", "S1", "套", "B2", "z.docx", "", ""},
         owned_text("z.docx", "一个报告模板如需对应多个系列，请对副本改名以区分"),
         5000,
         -1,
         "不能录入提示"},
        {{"2", "S1", "套", "B2", "x/a.docx", "", ""}, path_text("x/a.docx"), 2000, 4, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = c.texts.join(QLatin1Char('|')).toStdString();
        seen.clear();
        const auto o = change(line, QStringLiteral("B2"), c.texts);
        EXPECT_EQ(o.result, SaveResult::Refused) << what;
        // Focus is a zero-based cell index: an empty (5)报告模板 gives 4. A value of -1 means that no
        // cell is to receive the focus, as for a template owned by another series.
        EXPECT_EQ(o.focus_cell, c.focus) << what;
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->text, c.text) << what;
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what;
        if (c.caption) {
            EXPECT_EQ(seen.last()->caption, QString::fromUtf8(c.caption)) << what;
        }
    }
    EXPECT_EQ(templates(), before);

    // A new drawing number and template: the row is found by the old number,
    // 序号 is neither written nor shown from the cell.
    seen.clear();
    // Key B2 still names the stored row while the cells already say B5. The typed 77 is dropped
    // and 2 is kept from the selected line; b.docx is free, as no series uses it.
    const auto o = change(line, QStringLiteral("B2"), {"77", "S1", "套筒", "B5", "b.docx", "新", "2"});
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(o.row.texts, (QStringList{"2", "S1", "套筒", "B5", "b.docx", "新", "2"}));
    EXPECT_EQ(templates().at(1), QStringLiteral("2|S1|套筒|B5|b.docx|新|2"));
    EXPECT_TRUE(seen.calls.empty());

    // The kept number no longer names a stored row.
    const QStringList after = templates();
    // B2 is unused again after the rename and a.docx still belongs to S1, so neither the duplicate
    // nor the ownership check can refuse this. The refusal must come from looking up the old
    // number.
    const auto stale = change(line, QStringLiteral("B2"), {"2", "S1", "套", "B2", "a.docx", "", "2"});
    EXPECT_EQ(stale.result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{kPickFirst});
    EXPECT_EQ(templates(), after);
}

TEST_F(ReportSetSavers, ModifyMapRowFoundByItsAutoNumber)
{
    map_page();
    const QStringList line{"2", "a.docx", "3", "1-4", "检验数据", "数据", "", "", "2"};
    // The kept key joins row number, column number, type and data field with backslashes. It stays
    // the same through this test while 自动编号 in the last cell decides which row is meant.
    const QString key = QStringLiteral("3\\1-4\\检验数据\\数据");
    const QStringList before = cell_map();
    struct Case {
        QStringList texts;
        const char* text;
        int timeout_ms;
        int focus;
    } cases[] = {
        // Nothing typed and no row picked: the missing cell is told first.
        {{"", "", "", "", "", "", "", "", ""}, "(1)序号：请录入要保存的数据", 1500, 0},
        {{"2", "a.docx", "3", "1-4", "检验数据", "数据", "", "", ""},
         "原选择数据修改已完成，继续修改请重新选择待更改数据",
         3000,
         -1},
        {{"2", "a.docx", "1", "2", "检验表头", "炉号", "", "", "2"}, "行号1列号2类型检验表头已录入，不能重复", 2000, 1},
    };
    for (const Case& c : cases) {
        const std::string what = c.texts.join(QLatin1Char('|')).toStdString();
        seen.clear();
        const auto o = change(line, key, c.texts);
        EXPECT_EQ(o.result, SaveResult::Refused) << what;
        EXPECT_EQ(o.focus_cell, c.focus) << what;
        // Comparing the complete list of texts also proves that a single dialog was shown.
        EXPECT_EQ(seen.texts(), QStringList{QString::fromUtf8(c.text)}) << what;
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what;
    }
    EXPECT_EQ(cell_map(), before);

    // The row keeps its own key: accepted, 序号 untouched.
    seen.clear();
    // The four key fields equal those of the row being changed, so the duplicate check has to
    // leave that row out; otherwise adding a picture or remark would be refused.
    auto o = change(line, key, {"9", "a.docx", "3", "1-4", "检验数据", "数据", "p.png", "备", "2"});
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(o.row.texts, (QStringList{"2", "a.docx", "3", "1-4", "检验数据", "数据", "p.png", "备", "2"}));
    EXPECT_EQ(cell_map().at(1), QStringLiteral("2|a.docx|3|1-4|检验数据|数据|p.png|备|2"));

    // A failure while storing changes nothing and is told.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON reportlist "
                                              "BEGIN SELECT RAISE(ABORT, 'template locked'); END;"));
    const QStringList stored = cell_map();
    seen.clear();
    // Row number 4 clashes with nothing, so the checks pass and the update itself runs into the
    // trigger.
    o = change(line, key, {"2", "a.docx", "4", "1-4", "检验数据", "数据", "", "", "2"});
    EXPECT_EQ(o.result, SaveResult::Failed);
    EXPECT_EQ(o.list_change, ListChange::None);
    EXPECT_EQ(cell_map(), stored);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.last()->caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(seen.last()->text.contains(QStringLiteral("template locked")));
    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER locked"));

    // A 自动编号 that names no row of the template.
    seen.clear();
    // Number 3 does exist in reportlist, but under z.docx. The lookup must therefore match the
    // template as well, or this would overwrite a row of another template.
    o = change(line, key, {"2", "a.docx", "4", "1-4", "检验数据", "数据", "", "", "3"});
    EXPECT_EQ(o.result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{kPickFirst});
    EXPECT_EQ(cell_map(), stored);

    // Saving is for the two pages only.
    shell.sub_page = QStringLiteral("空格定位");
    seen.clear();
    // The same texts got as far as the update above, so the page name is what refuses them here.
    o = change(line, key, {"2", "a.docx", "4", "1-4", "检验数据", "数据", "", "", "2"});
    EXPECT_EQ(o.result, SaveResult::Refused);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(seen.last()->text, QStringLiteral("仅模板清单和模板设置可以保存数据"));
    EXPECT_EQ(cell_map(), stored);
}

}  // namespace
