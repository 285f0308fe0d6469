// The menu 记录管理: archive-column check, the picker hand-over and the label restore.
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "mainwindow/record_menu.h"
#include "platform/desktop/dialogs.h"
#include "saving/table_structure_savers.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using record_menu::SeriesCheck;

// The order counts as much as the names: columns() is compared with this list as a whole, so a
// reset that built the same seven columns in another sequence would fail.
const QStringList kDefaultColumns = {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                                     QStringLiteral("图号"), QStringLiteral("图片"), QStringLiteral("图片路径"),
                                     QStringLiteral("备注")};

// The window and picker hooks append to calls, so one list shows both which of them run_item
// called and in what order. The shell starts in 顾客名称 with drawing number A-100, a value a test can
// later find emptied or untouched.
struct MenusRecord : ::testing::Test {
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    QStringList calls;
    record_menu::Hooks hooks;

    void SetUp() override
    {
        hooks.unload = [this](const QString& w) { calls << QStringLiteral("unload ") + w; };
        hooks.open = [this](const QString& w) { calls << QStringLiteral("open ") + w; };
        // The purpose is read when the hook runs, so the entry proves that run_item had set
        // picker_purpose before it called the picker.
        hooks.show_picker = [this] { calls << QStringLiteral("picker ") + shell.picker_purpose; };
        hooks.clear_first_cell = [this] { calls << QStringLiteral("clear"); };
        hooks.picturevisual = [this] { calls << QStringLiteral("picturevisual"); };
        // Gives S2 for whatever argument comes in, while series_check settles on S1 in these
        // tests; the series found in the shell therefore tells which of the two set it.
        hooks.series_combo_text = [](const QString&) { return QStringLiteral("S2"); };
        // The real reset, which writes to the system database under home, so run_item can give a
        // bare series its default rows and table during the check.
        hooks.reset = saving::reset_tablewidth;
        shell.window_name = QStringLiteral("顾客名称");
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("A-100");
    }

    void add_series(const QString& name, int order)
    {
        // The name goes into the SQL text as it is, so it must hold no single quote.
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO \"基础资料\" VALUES (%1, '系列', '%2', '')").arg(order).arg(name));
    }
    QStringList columns(const QString& table)
    {
        // A table whose fields cannot be listed gives an empty list, which fails the caller's
        // comparison instead of dereferencing an empty result.
        const auto f = accessfield::table_field_list(home.system_db(), table);
        return f ? f->names : QStringList();
    }
    // The default archive rows with a table whose columns 系列 and 名称 are swapped.
    void swapped_table(const QString& series)
    {
        // The reset has to come first: it writes rows and table in agreement, and replacing only
        // the table then leaves 系列 before 名称 in the rows but after it in the table. ASSERT_TRUE
        // leaves just this helper, so the calling test runs on after a failure here.
        ASSERT_TRUE(saving::reset_tablewidth(series));
        exec_sql(home.system_db(),
                 QStringLiteral("DROP TABLE \"%1\"; CREATE TABLE \"%1\" (\"序号\" INTEGER, \"名称\" TEXT, "
                                "\"系列\" TEXT, \"图号\" TEXT, \"图片\" TEXT, \"图片路径\" TEXT, \"备注\" TEXT)")
                     .arg(series));
    }
};

// The rows must match the leading table columns, name by name and in the same order. Surplus
// columns at the end of the table are accepted, a row without its column is not.
TEST_F(MenusRecord, ArchiveColumnsAgainstTheTable)
{
    db::Connection c = fun_ml::connect(home.system_db());
    // The first SELECT names the column 名称 for the whole union, which gives three rows: 序号, 系列,
    // 名称.
    const db::RowSet rows =
        c.query(QStringLiteral("SELECT '序号' AS \"名称\" UNION ALL SELECT '系列' UNION ALL SELECT '名称'"));
    const QStringList three = {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称")};
    EXPECT_TRUE(record_menu::archive_columns_match(rows, three));
    EXPECT_TRUE(record_menu::archive_columns_match(rows, three + QStringList{QStringLiteral("多出")}));
    // mid(0, 2) keeps 序号 and 系列, so the third row, 名称, finds no column.
    EXPECT_FALSE(record_menu::archive_columns_match(rows, three.mid(0, 2)));
    EXPECT_FALSE(record_menu::archive_columns_match(rows, {three[0], three[2], three[1]}));
    EXPECT_FALSE(record_menu::archive_columns_match(rows, {}));
    // No rows at all count as a mismatch, not as a match with nothing to compare.
    EXPECT_FALSE(record_menu::archive_columns_match(db::RowSet(), three));
}

// The second argument is the menu item and selects the wording of the failure message: 0 gives the
// general text, 2 one that begins with the name of the series. The steps build on each other, from
// no series through a fresh S1 to a swapped S1.
TEST_F(MenusRecord, SeriesCheckOfTheFirstSeries)
{
    EXPECT_EQ(record_menu::series_check(shell, 0, saving::reset_tablewidth), SeriesCheck::NoSeries);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加")});

    // A new series with neither rows nor table gets the defaults and passes.
    add_series(QStringLiteral("S1"), 1);
    add_series(QStringLiteral("S2"), 2);
    rec.clear();
    // S1 passes because the reset passed in creates its rows and table during the call; the next
    // lines look at what that left in the database and in the shell.
    EXPECT_EQ(record_menu::series_check(shell, 2, saving::reset_tablewidth), SeriesCheck::Passed);
    EXPECT_EQ(columns(QStringLiteral("S1")), kDefaultColumns);
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_EQ(shell.record_layout, QStringLiteral("0/0/0/0"));
    EXPECT_TRUE(rec.calls.empty());
    // Only the first series takes part.
    swapped_table(QStringLiteral("S2"));
    EXPECT_EQ(record_menu::series_check(shell, 0, saving::reset_tablewidth), SeriesCheck::Passed);

    swapped_table(QStringLiteral("S1"));
    EXPECT_EQ(record_menu::series_check(shell, 0, saving::reset_tablewidth), SeriesCheck::Differs);
    EXPECT_EQ(record_menu::series_check(shell, 2, saving::reset_tablewidth), SeriesCheck::Differs);
    // Two failed checks, two messages: the passed check before them added none. The assertion also
    // guards the indexing below.
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].style, dialogs::None);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("【项目设置→档案目录】表头和【表结构设置→档案表头】设置不一致\r\r"
                                                "   需重新设置【表结构设置→档案表头】"));
    EXPECT_EQ(rec.calls[1].text,
              QStringLiteral("S1系列在【项目设置→档案目录】表头和【表结构设置→档案表头】设置不一致\r\r"
                             "   需重新在【表结构设置→档案表头】进行设置"));
}

// The defaults are for a series that lacks both rows and table. Rows that have lost their table
// are reported as Differs, and no new table is built for them.
TEST_F(MenusRecord, RowsWithoutATableDifferAndAreNotRebuilt)
{
    add_series(QStringLiteral("S1"), 1);
    ASSERT_TRUE(saving::reset_tablewidth(QStringLiteral("S1")));
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE \"S1\""));
    int resets = 0;
    // The lambda counts its calls and would report success, so a call would show in resets even if
    // the result were still Differs.
    EXPECT_EQ(record_menu::series_check(shell, 0, [&](const QString&) { return ++resets > 0; }), SeriesCheck::Differs);
    EXPECT_EQ(resets, 0);
}

// label_restore takes the series from the combo box only in certain windows, and in 报告设置 the sub
// page decides. Where it does, caption and layout change with the series; elsewhere all three keep
// their values.
TEST_F(MenusRecord, LabelsFollowTheWindowThatIsCurrentAfterThePicker)
{
    add_series(QStringLiteral("S1"), 1);
    add_series(QStringLiteral("S2"), 2);
    // Data that only S2 has. It makes a followed series visible as caption 零件号 in place of 图号 and
    // layout 1/0/0/0 in place of 0/0/0/0.
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO \"Tablewidth\" VALUES (4, 'S2', '图号', 50, '显示', '零件号'); "
                            "INSERT INTO \"检验表头\" (\"序号\", \"系列\", \"名称\") VALUES (1, 'S2', '检验员')"));
    const struct {
        const char* window;
        const char* sub_page;
        bool follows;
    } cases[] = {
        {"表结构设置", "档案表头", true}, {"产品要求", "", true},          {"项目设置", "档案目录", true},
        {"报告设置", "模板清单", true},   {"报告设置", "模板设置", false}, {"顾客名称", "", false},
        {"数据记录", "检验记录", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        shell.window_name = QString::fromUtf8(c.window);
        shell.sub_page = QString::fromUtf8(c.sub_page);
        // The values are put back for every case because one shell serves them all: after 模板清单 it
        // holds S2, and 模板设置 would otherwise start with that.
        shell.current_series = QStringLiteral("S1");
        shell.drawing_number_caption = QStringLiteral("图号");
        shell.record_layout = QStringLiteral("0/0/0/0");
        record_menu::label_restore(shell, hooks.series_combo_text);
        EXPECT_EQ(shell.current_series, c.follows ? QStringLiteral("S2") : QStringLiteral("S1"));
        EXPECT_EQ(shell.drawing_number_caption, c.follows ? QStringLiteral("零件号") : QStringLiteral("图号"));
        EXPECT_EQ(shell.record_layout, c.follows ? QStringLiteral("1/0/0/0") : QStringLiteral("0/0/0/0"));
    }
}

// Item 0 closes the old input window, shows the picker and then calls picturevisual; it opens no
// window through the open hook.
TEST_F(MenusRecord, DataRecordingHandsOverToThePicker)
{
    add_series(QStringLiteral("S1"), 1);
    // S1 has neither rows nor table yet, so hooks.reset builds the defaults on the way and the
    // check passes.
    EXPECT_TRUE(record_menu::run_item(shell, 0, hooks));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("unload Frm_size_input"), QStringLiteral("picker 数据记录"),
                                  QStringLiteral("picturevisual")}));
    EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));  // the picker sets panel 4 itself

    // A record window that is current survives.
    calls.clear();
    shell.window_name = QStringLiteral("数据记录");
    EXPECT_TRUE(record_menu::run_item(shell, 0, hooks));
    // An unload would have come first in the list; the picker in first place shows that it was
    // skipped.
    EXPECT_EQ(calls.first(), QStringLiteral("picker 数据记录"));

    // A difference: no picker, nothing more.
    swapped_table(QStringLiteral("S1"));
    calls.clear();
    EXPECT_FALSE(record_menu::run_item(shell, 0, hooks));
    EXPECT_TRUE(calls.isEmpty());
}

// Items 2, 3 and 4 empty the drawing number, item 5 leaves it and the current series alone. Only
// item 2 is expected to unload its window before opening it.
TEST_F(MenusRecord, TheWindowsOfTheMenu)
{
    add_series(QStringLiteral("S1"), 1);
    EXPECT_TRUE(record_menu::run_item(shell, 2, hooks));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("unload Frm_size_check_set"), QStringLiteral("clear"),
                                  QStringLiteral("open Frm_size_check_set"), QStringLiteral("picturevisual")}));
    EXPECT_TRUE(shell.drawing_number.isEmpty());

    const struct {
        int item;
        const char* window;
        bool clears_drawing;
    } cases[] = {{3, "Frm_size_name_set", true}, {4, "Frm_size_wordreport", true}, {5, "Frm_size_base_set", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        calls.clear();
        // Items 3 and 4 change both values, so they are set anew for each pass; item 5 can then be
        // seen to leave them as they were.
        shell.drawing_number = QStringLiteral("A-100");
        shell.current_series = QStringLiteral("other");
        EXPECT_TRUE(record_menu::run_item(shell, c.item, hooks));
        EXPECT_EQ(calls, (QStringList{QStringLiteral("clear"), QStringLiteral("open ") + QString::fromUtf8(c.window),
                                      QStringLiteral("picturevisual")}));
        EXPECT_EQ(shell.drawing_number.isEmpty(), c.clears_drawing);
        EXPECT_EQ(shell.current_series, c.item == 5 ? QStringLiteral("other") : QStringLiteral("S1"));
    }

    // 项目设置 after a failed check: the old window is closed, no new one opens.
    swapped_table(QStringLiteral("S1"));
    calls.clear();
    shell.drawing_number = QStringLiteral("A-100");
    EXPECT_FALSE(record_menu::run_item(shell, 2, hooks));
    // The unload comes before the series check and so happens even when the check fails, while
    // clear and open come after it. The drawing number, too, is emptied only once the check has
    // passed.
    EXPECT_EQ(calls, QStringList{QStringLiteral("unload Frm_size_check_set")});
    EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));
}

}  // namespace
