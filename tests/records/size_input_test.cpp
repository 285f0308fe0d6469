/*
 * Exercises the record list, mode switching, record picking, folder opening, pane layout and
 * picture stepping against a database that is built afresh for each test. The fixture fills a
 * program folder and opens drawing A1 in a shell; the tests then alter the shell, the clock or the
 * tables and call the function under test. Notices land in a recorder, so a test can compare their
 * exact texts or show that none appeared. The picture tests reuse that setup and add image files.
 */
#include "records/size_input.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/record_captions.h"
#include "support/shell_builder.h"
#include "records/picture_pane.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Entry cells as the rules see them; every write notes whether the loading
// flag was up at that moment.
class Cells : public entry::Panel {
public:
    Cells(const QStringList& captions, const ShellState& shell) : captions_(captions), shell_(shell)
    {
        // Sized up front because set_text writes through operator[], which needs an existing
        // index; the entries start as empty strings.
        texts.resize(captions.size());
        backgrounds.assign(std::size_t(captions.size()), entry::kWhite);
    }
    int count() const override { return int(captions_.size()); }
    QString caption(int i) const override { return captions_.value(i); }
    QString text(int i) const override { return texts.value(i); }
    void set_text(int i, const QString& t) override
    {
        texts[i] = t;
        // Reads the flag through the reference at the moment of the write. After loading has ended
        // the flag is down again, so looking at it then could not show how it stood during the
        // writes.
        writes_while_loading.push_back(shell_.loading_cells);
    }
    void caret_to_end(int) override {}
    void take_focus(int) override {}
    void set_background(int i, int colour) override { backgrounds[std::size_t(i)] = colour; }
    void set_locked(int, bool) override {}
    void set_save_enabled(bool) override {}
    int background(int i) const override { return has(i) ? backgrounds.at(std::size_t(i)) : entry::kWhite; }
    bool is_shown_and_enabled(int) const override { return true; }
    bool is_locked(int) const override { return false; }

    QStringList texts;
    std::vector<int> backgrounds;
    std::vector<bool> writes_while_loading;

private:
    QStringList captions_;
    // A reference, not a copy, so that later flag changes are seen; the shell must therefore
    // outlive the panel.
    const ShellState& shell_;
};

class Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        // The counts 2, 3, 2 split the seven cells: 0-1 are header fields, 2-4 are items and 5-6
        // are trailing fields.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"), {2, 3, 2});
    }
    // The clock setting outlives a test, so an invalid QDateTime is passed to drop the time that a
    // test may have set.
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Supplies the allowed values of a text item. Each call opens its own connection and binds the
    // list name as a parameter, so the reader captures nothing from the fixture.
    size_input::ValueListReader lists()
    {
        return [](const QString& name) {
            db::Connection c = fun_ml::connect(fun_ml::system_db_path());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
    }

    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder dialogs;
};

TEST_F(Records, TodaysRecordsAreListedWithEveryItemCellColouredByItsClass)
{
    const std::vector<saving::ListRow> rows = size_input::inputdata(shell, record_captions::kCells, lists());
    ASSERT_EQ(rows.size(), 3u);
    // A row starts with the number and the date, so cell k appears in column k + 2: item cells 2-4
    // become columns 4-6.
    EXPECT_EQ(rows[0].texts, (QStringList{"1", fixture::today_text(), "张三", "白", "10.02", "20.25", "良", "", ""}));
    EXPECT_EQ(rows[2].texts[0], QStringLiteral("3"));
    using namespace fixture;
    // Columns 4-6 are the items; the others are never coloured.
    EXPECT_EQ(rows[0].colours, (std::vector<int>{0, 0, 0, 0, 0, kAboveUpper, 0, 0, 0}));
    EXPECT_EQ(rows[1].colours, (std::vector<int>{0, 0, 0, 0, kAboveUpper, kBelowInnerLower, kAboveUpper, 0, 0}));
    EXPECT_EQ(rows[2].colours, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));  // "/", "" and a listed text
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Records, AllDaysWhenTheDrawingKeepsNoDatesAndNoListMeansTheFirstColour)
{
    // Lifts the limit to today. The fourth row is yesterday's record 1, which comes right after
    // today's record 1 because the rows run by number, not by day.
    shell.no_date_flag = true;
    // The empty braces stand for no reader at all, so no text can be found in a list.
    const std::vector<saving::ListRow> rows = size_input::inputdata(shell, record_captions::kCells, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].texts[0], QStringLiteral("1"));
    EXPECT_EQ(rows[1].texts[0], QStringLiteral("1"));  // yesterday's first record
    EXPECT_EQ(rows[1].texts[1], fixture::yesterday_text());
    // Without value lists every text item takes the colour of 超上偏差.
    for (const auto& r : rows) {
        // A cell holding "/" is left out because it stays uncoloured even though its column is a
        // text item.
        if (r.texts[6] != QStringLiteral("/")) {
            EXPECT_EQ(r.colours[6], fixture::kAboveUpper);
        }
    }
    EXPECT_EQ(rows[1].colours[4], fixture::kBelowInnerLower);  // 9.94
}

TEST_F(Records, ThreeReadingsInACellTellTheUserAndStayBlack)
{
    // tab1 is the first item and so shows in column 4. A cell may hold two readings joined by "-";
    // this one has three.
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET tab1 = '1-2-3' WHERE 序号 = 3;"));
    const std::vector<saving::ListRow> rows = size_input::inputdata(shell, record_captions::kCells, lists());
    // The row stays in the list. Only its colour is withheld, and the user gets a single notice
    // quoting the cell.
    EXPECT_EQ(rows[2].colours[4], 0);
    EXPECT_EQ(dialogs.texts(), QStringList{"1-2-3最多只能两个数据"});
}

TEST_F(Records, NoRecordsTodayOrNoTableGiveAnEmptyList)
{
    // The data covers today and yesterday, so three days ahead the list for the day is empty.
    wallclock::set_now(QDateTime(fixture::today().addDays(3), QTime(8, 0)));
    EXPECT_TRUE(size_input::inputdata(shell, record_captions::kCells, lists()).empty());
    // A drawing without a table of its own gives the same silent, empty result as a day without
    // records.
    shell.drawing_number = QStringLiteral("没有");
    EXPECT_TRUE(size_input::inputdata(shell, record_captions::kCells, lists()).empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Records, TextItemsFindTheirListByCaption)
{
    EXPECT_EQ(size_input::value_list_name(QStringLiteral("(3)▲外观")), QStringLiteral("外观"));
    EXPECT_EQ(size_input::value_list_name(QStringLiteral("(3)▲外观1(0,0)")), QStringLiteral("外观1(0,0"));
    // The tail 0(0,0) drops out as a whole, so this caption leads to the list 颜色.
    EXPECT_EQ(size_input::value_list_name(QStringLiteral("(3)▲颜色0(0,0)")), QStringLiteral("颜色"));
    // Without the ▲ mark there is no list name. The result is nullopt and not an empty string,
    // which lets a caller tell a numeric item from a text item.
    EXPECT_EQ(size_input::value_list_name(QStringLiteral("(2)L20(0.2,-0.2)")), std::nullopt);
    EXPECT_EQ(size_input::value_list_name(QStringLiteral("无括号")), std::nullopt);
}

TEST_F(Records, ProcessRowsAreNumberedInStepOrder)
{
    // Only rows 7 and 9 match both the operation and the drawing; row 8 belongs to another drawing
    // and row 5 to another operation. Row 9 is step 1 and must come before row 7, which is step 2,
    // despite its higher stored number.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 过程参数 VALUES (7, '数据记录', 'A1', 2, 1, '(1)', '二'), (9, '数据记录', 'A1', 1, 3, '(3)', NULL),
          (8, '数据记录', 'B-2', 1, 1, '(1)', ''), (5, '项目设置', 'A1', 1, 1, '(1)', '');
    )"));
    const std::vector<saving::ListRow> rows = size_input::xuncheck_records(shell);
    ASSERT_EQ(rows.size(), 2u);
    // The first column is counted anew from 1 instead of showing the stored 9, and the NULL remark
    // turns into an empty text.
    EXPECT_EQ(rows[0].texts, (QStringList{"1", "数据记录", "A1", "1", "3", "(3)", ""}));
    EXPECT_EQ(rows[1].texts, (QStringList{"2", "数据记录", "A1", "2", "1", "(1)", "二"}));
}

TEST_F(Records, ProcessColumnsTakeTheDrawingCaptionStoredWidthsAndAHiddenFifthColumn)
{
    // Checks the captions on each call as well as returning the widths. The third caption is the
    // text that SetUp gave for the drawing. If there are no columns the result is empty, which
    // fails the comparisons below.
    auto widths = [&] {
        std::vector<double> w;
        QStringList c;
        const auto columns = size_input::process_list_columns(shell);
        if (!columns) return w;
        for (const auto& col : *columns) {
            w.push_back(col.width);
            c << col.caption;
        }
        EXPECT_EQ(c, (QStringList{"序号", "操作", "零件号", "工序编号", "检验序号", "项目编号", "备注"}));
        return w;
    };
    // With no stored widths each column gets 2000, except the fifth, whose width of 1 keeps it out
    // of sight.
    EXPECT_EQ(widths(), (std::vector<double>{2000, 2000, 2000, 2000, 1, 2000, 2000}));
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '数据记录', '过程参数', 'a', 450), (2, '数据记录', '过程参数', 'b', 3000),
          (3, '数据记录', '过程参数', 'c', 700), (4, '数据记录', '过程参数', 'd', 700), (5, '数据记录', '过程参数', 'e', 5000),
          (6, '数据记录', '过程参数', 'f', 800);
    )"));
    // Stored widths count only as a complete set. The second column has 3000 stored, yet it stays
    // at 2000 until the seventh row exists.
    EXPECT_EQ(widths()[1], 2000);  // six rows for seven fields
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 字段宽度 VALUES (7, '数据记录', '过程参数', 'g', 900);"));
    // Now the stored values apply: 450 is raised to the minimum of 600, and the fifth column stays
    // at 1 although 5000 is stored for it.
    EXPECT_EQ(widths(), (std::vector<double>{600, 3000, 700, 700, 1, 800, 900}));

    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 过程参数;"));
    // A missing table yields no columns at all, plus a notice, so callers must test the result
    // before using it.
    EXPECT_FALSE(size_input::process_list_columns(shell).has_value());
    EXPECT_EQ(dialogs.texts(), QStringList{"请不要更改数据库结构"});
}

TEST_F(Records, ModeSwitchWritesTheModeAndDecidesWhatFollows)
{
    using size_input::ModeAction;
    // The first four fields are the state before the switch and the chosen index; the rest is the
    // expected outcome. Comparing the first three rows shows when typed cells survive: the flag
    // must be "1" and the switch must go from 新增 to index 2.
    struct Case {
        QString flags, page, before;
        int index;
        bool clear;
        ModeAction action;
        bool show_delete, ticks;
        QStringList notices;
    } cases[] = {
        {"1", "检验记录", "新增", 2, false, ModeAction::None, false, false, {}},
        {"1", "检验记录", "审核", 2, true, ModeAction::None, false, false, {}},
        {"0", "检验记录", "新增", 2, true, ModeAction::None, false, false, {}},
        {"", "检验记录", "修改", 0, true, ModeAction::RefillRecords, false, false, {}},
        {"0", "过程参数", "新增", 0, true, ModeAction::RefillProcess, false, false, {}},
        {"0", "检验用图", "新增", 0, true, ModeAction::None, false, false, {}},
        {"0", "检验用图", "新增", 1, true, ModeAction::Query, false, false, {}},
        {"0", "过程参数", "新增", 2, true, ModeAction::BackToAdd, false, false, {"过程参数不能修改，可删除后重新录入"}},
        {"0", "过程参数", "新增", 3, true, ModeAction::None, true, true, {}},
        {"0", "检验记录", "新增", 3, true, ModeAction::None, true, false, {}},
        {"0", "过程参数", "新增", 4, true, ModeAction::BackToAdd, false, false, {"过程参数不能审核"}},
        {"0", "检验用图", "新增", 4, true, ModeAction::None, false, false, {}},
    };
    for (const Case& c : cases) {
        // The recorder and the shell both carry over from the previous row, and mode_switch itself
        // overwrites the operation, so the inputs are set again each time.
        dialogs.clear();
        shell.option_flags = c.flags;
        shell.sub_page = c.page;
        shell.current_operation = c.before;
        const size_input::ModeSwitch m = size_input::mode_switch(c.index, shell);
        const std::string what = (c.page + c.before).toStdString() + std::to_string(c.index);
        EXPECT_EQ(m.clear_cells, c.clear) << what;
        EXPECT_EQ(m.action, c.action) << what;
        EXPECT_EQ(m.show_delete, c.show_delete) << what;
        EXPECT_EQ(m.process_ticks, c.ticks) << what;
        EXPECT_EQ(dialogs.texts(), c.notices) << what;
        // This holds for the BackToAdd rows too: the shell already carries the refused mode when
        // the call returns, and the action tells the caller to go back.
        EXPECT_EQ(mode_code(shell.mode), QString::number(c.index));
        EXPECT_EQ(shell.current_operation, size_input::mode_captions()[c.index]);
    }
}

TEST_F(Records, AuditOnTheRecordPageNeedsTheRight)
{
    // All 125 positions get the same digit, so the test does not depend on which one governs
    // auditing.
    shell.authority = QString(125, QLatin1Char('0'));
    EXPECT_EQ(size_input::mode_switch(4, shell).action, size_input::ModeAction::BackToAdd);
    EXPECT_EQ(dialogs.texts(), QStringList{"你没有操作权限"});

    dialogs.clear();
    shell.authority = QString(125, QLatin1Char('1'));
    EXPECT_EQ(size_input::mode_switch(4, shell).action, size_input::ModeAction::None);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Records, APickedRecordFillsTheCellsUnderTheLoadingFlagAndIsRechecked)
{
    const std::optional<QStringList> values =
        size_input::picked_record(QStringLiteral("A1"), QStringLiteral("2"), fixture::today_text());
    ASSERT_TRUE(values);
    // The values come without number and date, so entry k belongs to cell k, unlike the list rows,
    // which are shifted by two.
    EXPECT_EQ(*values, (QStringList{"张三", "白", "10.11", "19.85", "划伤", "records/2", "李审"}));
    // Numbers repeat from day to day, so the date is part of the key: record 2 is not found under
    // another date. A number that is not numeric also finds nothing.
    EXPECT_EQ(size_input::picked_record(QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("2000-01-01")),
              std::nullopt);
    EXPECT_EQ(size_input::picked_record(QStringLiteral("A1"), QStringLiteral("x"), fixture::today_text()),
              std::nullopt);

    Cells cells(record_captions::kCells, shell);
    shell.current_operation = QStringLiteral("修改");
    size_input::load_picked_record(cells, shell, *values, lists());
    EXPECT_EQ(cells.texts, *values);  // cell 0 holds the first header field
    EXPECT_FALSE(shell.loading_cells);
    // Without this check the loop below would pass even if nothing had been written.
    ASSERT_FALSE(cells.writes_while_loading.empty());
    for (bool loading : cells.writes_while_loading) EXPECT_TRUE(loading);
    using namespace fixture;
    // Here the class colour goes to the background, so a cell without a finding is white, where
    // the list uses 0. The three item cells are all out of bounds: 10.11 is too high, 19.85 too
    // low and 划伤 does not pass its list.
    EXPECT_EQ(cells.backgrounds, (std::vector<int>{entry::kWhite, entry::kWhite, kAboveUpper, kBelowInnerLower,
                                                   kAboveUpper, entry::kWhite, entry::kWhite}));
    // One notice per value outside its limits or its list.
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("超上偏差提示"));
    EXPECT_EQ(dialogs.calls[1].caption, QStringLiteral("超下内控提示"));
    EXPECT_TRUE(dialogs.calls[2].text.startsWith(QStringLiteral("划伤")));
}

TEST_F(Records, TheRecheckActsOnlyInTheRecordWindow)
{
    Cells cells(record_captions::kCells, shell);
    // 10.5 lies above 10.11, which already counts as over the upper limit, so a recheck that ran
    // would colour this cell. White therefore proves that the window name stopped it.
    cells.texts[2] = QStringLiteral("10.5");
    shell.window_name = QStringLiteral("项目设置");
    size_input::textcolourchange(cells, shell, lists());
    EXPECT_EQ(cells.backgrounds[2], entry::kWhite);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Records, ClearingEmptiesAndWhitensEveryCell)
{
    Cells cells(record_captions::kCells, shell);
    cells.texts[0] = QStringLiteral("x");
    cells.backgrounds[3] = 255;
    size_input::clear_cells(cells, shell);
    EXPECT_EQ(cells.texts, QStringList(7, QString()));
    EXPECT_EQ(cells.backgrounds, std::vector<int>(7, entry::kWhite));
}

TEST_F(Records, ARecordsFolderOpensOnlyWhenItIsAFolderInsideTheProgramFolder)
{
    QDir(home.path()).mkpath(QStringLiteral("records/2"));
    QFile file(home.file(QStringLiteral("records/note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The expected URL is built from the resolved path, so a symbolic link on the way to the
    // folder does not cause a mismatch.
    const QString root = QDir(home.path()).canonicalPath();

    const QStringList headers = {"序号", "日期", "文件夹路径"};
    // The flag marks the chosen line. The value is taken from that line, in the column whose
    // header is 文件夹路径.
    std::vector<size_input::ListLine> lines = {
        {false, {"1", "d", "records/1"}}, {true, {"2", "d", "records\\2"}}, {false, {"3", "d", "x"}}};
    EXPECT_EQ(size_input::record_folder_value(headers, lines), QStringLiteral("records\\2"));
    // An empty path on the chosen line gives an empty result; the filled paths of the other lines
    // are not used instead.
    lines[1].texts[2].clear();
    EXPECT_EQ(size_input::record_folder_value(headers, lines), QString());
    EXPECT_EQ(size_input::record_folder_value({"序号", "日期"}, lines), QString());

    // Backslashes, a leading backslash and an absolute path inside the program folder all reach
    // the same folder. "records/2/../../.." starts inside but climbs to the parent of the program
    // folder, and /tmp lies outside, so both are refused. The empty value is refused as well.
    struct Case {
        QString value;
        bool opens;
    } cases[] = {
        {"records\\2", true},          {"\\records\\2", true}, {root + "/records/2", true},
        {"records/note.txt", false},   {"records/3", false},   {"../outside", false},
        {"records/2/../../..", false}, {"/tmp", false},        {"", false},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        QList<QUrl> opened;
        // The opener is passed in, so the test sees the URL without starting a file manager.
        const bool done = size_input::open_record_folder(c.value, [&](const QUrl& u) {
            opened << u;
            return true;
        });
        EXPECT_EQ(done, c.opens) << c.value.toStdString();
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(root + QStringLiteral("/records/2")));
            EXPECT_TRUE(dialogs.calls.empty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(dialogs.texts(), QStringList{c.value + QStringLiteral("文件夹不存在")});
            EXPECT_EQ(dialogs.last()->timeout_ms, 1500);
        }
    }
}

TEST_F(Records, PanesFollowThePageAndTheSplitterKeepsItsLimits)
{
    size_input::Panes p;
    EXPECT_TRUE(size_input::lay_out(p, QStringLiteral("检验记录"), 1500, 1500));
    // The width is 1500 - 580 = 920. The window is too low for the list, so the height stops at
    // its minimum of 200.
    EXPECT_EQ(p.records, (list_helpers::Rect{120, 850, 920, 200}));
    EXPECT_TRUE(size_input::lay_out(p, QStringLiteral("检验用图"), 10000, 1500));
    EXPECT_EQ(p.picture, (list_helpers::Rect{120, 850, 9420, 200}));
    EXPECT_TRUE(p.picture_visible && !p.records_visible && p.picture_to_corner);
    // For this page the height is the window height less 1430: 1630 gives exactly the minimum of
    // 200, and 5000 gives 3570.
    EXPECT_TRUE(size_input::lay_out(p, QStringLiteral("过程参数"), 10000, 1630));
    EXPECT_EQ(p.process.height, 200);
    EXPECT_TRUE(size_input::lay_out(p, QStringLiteral("过程参数"), 10000, 5000));
    EXPECT_EQ(p.process.height, 3570);
    // The frame stands 15 outside the list on each side: 120 - 15 = 105, 850 - 15 = 835, 9420 + 30
    // and 3570 + 30.
    EXPECT_EQ(p.shape2, (list_helpers::Rect{105, 835, 9450, 3600}));
    const size_input::Panes before = p;
    // An unknown page is reported as false and leaves the process pane as it was, even with a tiny
    // window size.
    EXPECT_FALSE(size_input::lay_out(p, QStringLiteral("别的"), 1, 1));
    EXPECT_EQ(p.process, before.process);

    // Splitter on the record page: the frame around the list must stay at least 500 high.
    size_input::lay_out(p, QStringLiteral("检验记录"), 10000, 9000);  // list 7550 high, frame 7580
    size_input::Panes s = p;
    // The drag is the second position minus the first, here -7081, and 7580 - 7081 = 499 is
    // refused. The next call reuses s, so a refused drag must leave the panes unchanged.
    EXPECT_FALSE(size_input::splitter_drag(s, 1000, 1000 - 7081, 10000, 9000));  // frame would be 499
    EXPECT_TRUE(size_input::splitter_drag(s, 1000, 1000 - 7080, 10000, 9000));   // exactly 500
    EXPECT_EQ(s.shape1.height, 500);
    // The bar started at 7080 and has moved up by 7080. The process list follows 100 below it.
    EXPECT_EQ(s.splitter.top, 0);
    EXPECT_EQ(s.process.top, 100);
    s = p;
    // The bar may come down to 1350 above the lower edge: 7080 + d + 1350 <= 9000.
    EXPECT_FALSE(size_input::splitter_drag(s, 0, 571, 10000, 9000));
    EXPECT_TRUE(size_input::splitter_drag(s, 0, 570, 10000, 9000));
    EXPECT_EQ(s.records.height, 7550 + 570);
    EXPECT_EQ(s.process.top, 7080 + 570 + 100);
    // The top is 7750, so the height comes to 9000 - 7750 - 580 = 670, above the minimum of 200.
    EXPECT_EQ(s.process.height, std::max(200, 9000 - s.process.top - 580));
}

// ---- Pictures ---------------------------------------------------------------

class Pictures : public Records {
protected:
    // QImage picks the file format from the name's suffix. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void picture(const QString& name, int w, int h)
    {
        QDir(home.path()).mkpath(QStringLiteral("picture/A1"));
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::green);
        ASSERT_TRUE(img.save(home.file(QStringLiteral("picture/A1/") + name)));
    }
};

TEST_F(Pictures, TheDrawingsPicturesStepRoundFromTheFirst)
{
    picture(QStringLiteral("a.png"), 10, 10);
    picture(QStringLiteral("b.png"), 20, 10);
    picture(QStringLiteral("c.png"), 30, 10);
    const std::optional<picture_pane::PictureState> s = picture_pane::drawing_pictures(shell);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->all, QStringLiteral("a.png;b.png;c.png"));
    // The path is kept relative to the program folder and with backslashes; first_file turns it
    // into a full path with forward slashes.
    EXPECT_EQ(s->path, QStringLiteral("\\picture\\A1"));
    EXPECT_TRUE(picture_pane::first_file(*s).endsWith(QStringLiteral("/picture/A1/a.png")));

    picture_pane::PictureState state = *s;
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        const auto step = picture_pane::next_picture(state);
        ASSERT_TRUE(step);
        // next_picture does not advance the state itself; the caller must store the returned
        // index. From 0 the four steps give 1, 2, 0, 1, so the first step shows the second
        // picture.
        state.now = step->now;
        shown << QFileInfo(step->file).fileName() + QString::number(step->now);
    }
    EXPECT_EQ(shown, (QStringList{"b.png1", "c.png2", "a.png0", "b.png1"}));
}

TEST_F(Pictures, MissingFilesShowNothingButStillCount)
{
    picture(QStringLiteral("b.png"), 20, 10);
    picture_pane::PictureState s{QStringLiteral("a.png;b.png"), QStringLiteral("\\picture\\A1"), 0};
    // Only the first name is tried. The existing b.png does not stand in for the missing a.png.
    EXPECT_EQ(picture_pane::first_file(s), QString());
    EXPECT_TRUE(picture_pane::next_picture(s)->file.endsWith(QStringLiteral("b.png")));

    s = {QStringLiteral("gone.png"), QStringLiteral("\\picture\\A1"), 0};
    EXPECT_EQ(picture_pane::first_file(s), QString());
    // With one name the step wraps back to it, so a step exists but its file is empty. Only a
    // state without names gives no step at all, as the next check shows.
    EXPECT_EQ(picture_pane::next_picture(s)->file, QString());
    s = {QString(), QString(), 0};
    EXPECT_EQ(picture_pane::next_picture(s), std::nullopt);

    // A name that leads outside the program folder is no picture.
    s = {QStringLiteral("../../../etc/passwd"), QStringLiteral("\\picture\\A1"), 0};
    EXPECT_EQ(picture_pane::first_file(s), QString());

    // No archive row for the drawing.
    shell.drawing_number = QStringLiteral("没有");
    EXPECT_EQ(picture_pane::drawing_pictures(shell), std::nullopt);
}

TEST_F(Pictures, ZoomStepsBothSidesTogether)
{
    QSize size(3000, 2000);
    size = picture_pane::zoom_in(size);
    // Each step adds 2000 to both sides, so the proportions change: 3000 by 2000 becomes 5000 by
    // 4000.
    EXPECT_EQ(size, QSize(5000, 4000));
    EXPECT_EQ(picture_pane::zoom_in(size), QSize(7000, 6000));
    // Zooming out needs at least 2000 on both sides, so one short side is enough to refuse it.
    // Exactly 2000 still passes and leaves a side of 0, after which no further step is possible.
    EXPECT_EQ(picture_pane::zoom_out(QSize(1999, 5000)), std::nullopt);
    EXPECT_EQ(picture_pane::zoom_out(QSize(5000, 1999)), std::nullopt);
    EXPECT_EQ(picture_pane::zoom_out(QSize(2000, 2500)), QSize(0, 500));
    EXPECT_EQ(picture_pane::zoom_out(QSize(0, 500)), std::nullopt);
}

}  // namespace
