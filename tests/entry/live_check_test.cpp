/*
 * Drives the live check of table cells through a fake panel and compares what a changed cell then
 * holds with the notices recorded. A test sets window, sub-page and mode on the shared ShellState,
 * change() puts a text into one cell, and the expected result follows from the cell's header, the
 * page and, in some tests, its neighbours. The panel goes on reading that shell after it is built,
 * so a new mode or flag takes effect at the next change. Notices pile up in the recorder until it
 * is cleared, so tests clear it before a step whose notices they judge.
 */
#include "entry/live_check.h"
#include "fake_panel.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// The part of a notice that differs between cases. Kind, style and caption are the same throughout
// and are checked while the record is converted.
struct Notice {
    QString text;
    int timeout_ms;
};

// Reduces the recorded dialogs to text and duration in the order shown. A call with another kind,
// style or caption is reported but still returned, so the later count includes it.
std::vector<Notice> notices(const dialogs::Recorder& rec)
{
    std::vector<Notice> out;
    for (const auto& c : rec.calls) {
        EXPECT_EQ(c.kind, QStringLiteral("notice"));
        EXPECT_EQ(c.style, 0) << c.text.toStdString();
        EXPECT_EQ(c.caption, dialogs::program_caption());
        out.push_back({c.text, c.timeout_ms});
    }
    return out;
}

// Compares number, order, text and duration of the notices; the parameter what labels a failure
// with the case it belongs to.
void expect_notices(const dialogs::Recorder& rec, const std::vector<Notice>& want, const QString& what)
{
    const auto got = notices(rec);
    // The sizes have to agree before the loop indexes both lists. A failure here leaves this
    // function but not the calling test, which goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what.toStdString() << ": "
                                       << rec.texts().join(QLatin1Char('|')).toStdString();
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << what.toStdString();
        EXPECT_EQ(got[i].timeout_ms, want[i].timeout_ms) << what.toStdString();
    }
}

// Filler for length cases. Measured values pass the digit 1 instead of x, so that the length limit
// answers and not the digit rule.
QString chars(int n, QChar c = QLatin1Char('x'))
{
    return QString(n, c);
}

// A change of one cell: what the cell holds afterwards and which notices showed.
struct ChangeCase {
    QString typed;
    QString result;
    // In the order they appear; an empty list demands that the change passes silently.
    std::vector<Notice> said;
};

// Googletest builds a new fixture for each test, so window, flags and recorded notices do not
// carry over from one test to the next.
class LiveCheck : public ::testing::Test {
protected:
    // Applies the cases one after another to the same cell, without resetting the panel between
    // them. Changes made to neighbouring cells by one case are therefore still there for the next.
    void run(FakePanel& panel, int index, const std::vector<ChangeCase>& cases)
    {
        for (const auto& c : cases) {
            // Without this, notices of the previous case would be counted for this one.
            rec.clear();
            panel.change(index, c.typed);
            EXPECT_EQ(panel.texts[index], c.result) << c.typed.toStdString();
            expect_notices(rec, c.said, c.typed);
        }
    }
    ShellState shell;
    dialogs::Recorder rec;
};

// Tests both sides of the limit for each row: with 255, a text of 255 characters passes silently,
// and one of 256 is cut back to 255 with a single notice.
TEST_F(LiveCheck, LengthLimitsOfTheListWindows)
{
    const QString at50 = QStringLiteral("此处最多只能录入50个字符"),
                  at255 = QStringLiteral("此处最多只能录入255个字符");
    // The limit depends on window, sub-page and header together: 备注 takes 255 characters under
    // 顾客名称, 50 under 颜色设置 and 2000 under 分发邮件 with 人员管理.
    struct Case {
        const char* window;
        const char* sub_page;
        const char* field;
        int limit;
    } cases[] = {
        {"系统基础数据", "", "备注", 255},
        {"系统基础数据", "", "要求", 255},
        {"系统基础数据", "", "名称", 50},
        {"顾客名称", "", "备注", 255},
        {"顾客名称", "", "名称", 50},
        {"产品要求", "", "文件夹路径", 255},
        {"产品要求", "", "要求", 255},
        {"产品要求", "", "图号", 50},
        {"颜色设置", "", "备注", 50},
        {"分发邮件", "人员管理", "备注", 2000},
        {"分发邮件", "超差数据", "内容", 2000},
        {"项目设置", "档案目录", "图片路径", 255},
        {"项目设置", "档案目录", "名称", 50},
        {"项目设置", "检验项目", "备注", 50},
        {"表结构设置", "档案表头", "备注", 255},
        {"表结构设置", "档案表头", "名称", 50},
        {"报告设置", "模板清单", "备注", 255},
        {"报告设置", "模板清单", "图号", 50},
        {"记录基础数据", "", "要求", 255},
        {"工作台", "", "备注", 50},
    };
    for (const auto& c : cases) {
        shell.window_name = QString::fromUtf8(c.window);
        shell.sub_page = QString::fromUtf8(c.sub_page);
        // The field sits in cell 1 because the first cell of a list window escapes the check. A
        // new panel per row also starts with no focus recorded.
        FakePanel panel(shell, {QStringLiteral("序号"), QString::fromUtf8(c.field)});
        const QString what = QString::fromUtf8(c.window) + QLatin1Char('/') + QString::fromUtf8(c.field);
        rec.clear();
        panel.change(1, chars(c.limit));
        EXPECT_EQ(panel.texts[1].size(), c.limit) << what.toStdString();
        EXPECT_TRUE(rec.calls.empty()) << what.toStdString();
        // The recorder is not cleared again: it was just found empty, so whatever it holds now
        // comes from this change.
        panel.change(1, chars(c.limit + 1));
        EXPECT_EQ(panel.texts[1], chars(c.limit)) << what.toStdString();
        expect_notices(rec, {{QStringLiteral("此处最多只能录入%1个字符").arg(c.limit), 1500}}, what);
        // After a cut the cell gets the focus back once and the caret is placed in it, so typing
        // can go on there.
        EXPECT_EQ(panel.focus, std::vector<int>{1});
        EXPECT_EQ(panel.caret_cell, 1);
    }
    (void)at50;
    (void)at255;
}

// Sixty characters exceed the 50 that 名称 takes in this window, yet cell 0 keeps them without a
// notice.
TEST_F(LiveCheck, FirstCellOfAListWindowIsNotChecked)
{
    shell.window_name = QStringLiteral("顾客名称");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("系列")});
    run(panel, 0, {{chars(60), chars(60), {}}});
    EXPECT_EQ(shell.focused_cell, 0);
}

// The paste has 40 + 1 + 200 = 241 characters and keeps 40 + 1 + 9 = 50. That 中 survives in its
// place shows that the tail is dropped, and the single notice that the cut is not made character
// by character.
TEST_F(LiveCheck, APasteFarOverTheLimitIsCutInOneStepWithOneNotice)
{
    shell.window_name = QStringLiteral("系统基础数据");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称")});
    run(panel, 2,
        {{chars(40) + QStringLiteral("中") + chars(200),
          chars(40) + QStringLiteral("中") + chars(9),
          {{QStringLiteral("此处最多只能录入50个字符"), 1500}}}});
    // Characters are counted, not UTF-16 units.
    const QString wide = QString::fromUcs4(U"𠀀").repeated(51);
    // This character needs a surrogate pair, so the 51 copies are 102 units long. Counting units
    // would leave 25 of them instead of 50.
    panel.change(2, wide);
    EXPECT_EQ(panel.texts[2], QString::fromUcs4(U"𠀀").repeated(50));
}

// In this window a change leaves the save button disabled, while the changed cell is still noted
// as the focused one.
TEST_F(LiveCheck, UsageLogDisablesTheSaveButton)
{
    shell.window_name = QStringLiteral("使用日志");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("用户名")});
    panel.change(1, QStringLiteral("a"));
    EXPECT_FALSE(panel.save_enabled);
    EXPECT_EQ(shell.focused_cell, 1);
}

// The record window with series S1 open. Limits of header and footer cells come from the rows the
// series has in 检验表头 and 检验表尾, so the captions of the panel have to match the names inserted
// there.
class RecordLive : public LiveCheck {
protected:
    void SetUp() override
    {
        shell.window_name = QStringLiteral("数据记录");
        shell.current_series = QStringLiteral("S1");
        // Two header cells, two items and two footer cells, in that order: indexes 0 and 1, 2 and
        // 3, 4 and 5 of the panel below.
        shell.column_counts = {2, 2, 2};
        // The fourth value is the length limit. The row of S2 gives 检验员 a limit of 40 to show that
        // another series' row is not used.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 30, ''), (2, 'S1', '班次', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '检验员', 20, ''), (2, 'S1', '班次', 255, '');
            INSERT INTO 检验表头 VALUES (1, 'S2', '检验员', 40, '');
        )"));
    }
    ProgramFolder home;
    // Constructed before SetUp fills the shell; that works because the panel looks at the shell
    // when a cell changes.
    FakePanel panel{shell,
                    {QStringLiteral("炉号"), QStringLiteral("班次"), QStringLiteral("外径10(+0.1,-0.1)"),
                     QStringLiteral("▲外观0(0,0"), QStringLiteral("检验员"), QStringLiteral("班次")}};
};

// A measured value is one number, two numbers joined by a minus, or the placeholder / alone. An
// offending last character is taken off and the rest stays: 12.5-1.. becomes 12.5-1. because the
// second number already has its point. Unfinished input such as 12. or 12- has to pass, since the
// check runs while the user is still typing. A lone minus is emptied, whereas -12 arriving in one
// change is kept.
TEST_F(RecordLive, MeasuredValueRules)
{
    // The notices name the item whole, its deviations in their parentheses.
    const QString cap = QStringLiteral("(3)外径10(+0.1,-0.1)"), field = QStringLiteral("外径10(+0.1,-0.1)");
    run(panel, 2,
        {
            {QStringLiteral("-"), QString(), {{cap + QStringLiteral("中不能录入负数!"), 1200}}},
            {QStringLiteral("/"), QStringLiteral("/"), {}},
            {QStringLiteral("/5"),
             QStringLiteral("/"),
             {{cap + QStringLiteral("已录入占位符/，不能再录入其它数据"), 1200}}},
            {QStringLiteral("1.5-2-"), QStringLiteral("1.5-2"), {{field + QStringLiteral("最多只能两个数据"), 1200}}},
            {QStringLiteral("12.5."), QStringLiteral("12.5"), {{field + QStringLiteral("中只能录入数字!"), 1500}}},
            {QStringLiteral("12.5-1.."),
             QStringLiteral("12.5-1."),
             {{field + QStringLiteral("中只能录入数字!"), 1500}}},
            {QStringLiteral("12+"),
             QStringLiteral("12"),
             {{field + QStringLiteral("中只能录入数字和-作连接符"), 1200}}},
            {QStringLiteral("+."), QStringLiteral("+"), {{field + QStringLiteral("中只能录入数字!"), 1500}}},
            {QStringLiteral("+"), QStringLiteral("+"), {}},
            {QStringLiteral("."), QStringLiteral("."), {}},
            {QStringLiteral("12."), QStringLiteral("12."), {}},
            {QStringLiteral("12-"), QStringLiteral("12-"), {}},
            {QStringLiteral("-12"), QStringLiteral("-12"), {}},
            {QStringLiteral("12.05-12.10"), QStringLiteral("12.05-12.10"), {}},
            {chars(51, QLatin1Char('1')),
             chars(50, QLatin1Char('1')),
             {{QStringLiteral("此处最多只能录入50个字符"), 1500}}},
        });
}

TEST_F(RecordLive, TextItemsHeaderAndFooterLimits)
{
    // Cell 3 is a text item: -/a, which breaks the rules of the measured cell beside it, is kept,
    // and just the length of 50 applies.
    run(panel, 3,
        {{QStringLiteral("-/a"), QStringLiteral("-/a"), {}},
         {chars(51), chars(50), {{QStringLiteral("此处最多只能录入50个字符"), 1500}}}});
    // The first cell is a header field like any other: 炉号 has the 数据长 30.
    run(panel, 0,
        {{chars(30), chars(30), {}}, {chars(31), chars(30), {{QStringLiteral("此处最多只能录入30个字符"), 1500}}}});
    // The limit of 20 is the one S1 has in 检验表尾, not the 40 of S2.
    run(panel, 4, {{chars(21), chars(20), {{QStringLiteral("此处最多只能录入20个字符"), 1500}}}});
    // 班次 is both a header and a footer field of the series: the limit stays 50.
    run(panel, 5, {{chars(51), chars(50), {{QStringLiteral("此处最多只能录入50个字符"), 1500}}}});
    run(panel, 1, {{chars(51), chars(50), {{QStringLiteral("此处最多只能录入50个字符"), 1500}}}});
}

// Both the lone minus and the 60 characters would be refused in cell 2 otherwise. With
// loading_cells set they stay as stored and no notice appears.
TEST_F(RecordLive, LoadingCellsPassUnchecked)
{
    shell.loading_cells = true;
    run(panel, 2, {{QStringLiteral("-"), QStringLiteral("-"), {}}, {chars(60), chars(60), {}}});
    run(panel, 0, {{chars(60), chars(60), {}}});
    EXPECT_EQ(shell.focused_cell, 0);
}

// Both number cells accept a sign in first place and one decimal point, including unfinished input
// such as a lone minus or 12. on its way to a number. A sign after a digit, a second point and a
// point directly after a sign are taken off.
TEST_F(LiveCheck, NominalValueAndDeviations)
{
    shell.window_name = QStringLiteral("项目设置");
    shell.sub_page = QStringLiteral("检验项目");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("前缀"),
                            QStringLiteral("基准值"), QStringLiteral("上偏差")});
    for (int index : {3, 4}) {
        const QString refused =
            (index == 3 ? QStringLiteral("基准值") : QStringLiteral("上偏差")) + QStringLiteral("中只能录入数字!");
        // The same wording shows for 1200 here and for 1500 in the record window, so the durations
        // are part of the comparison.
        run(panel, index,
            {
                {QStringLiteral("-"), QStringLiteral("-"), {}},
                {QStringLiteral("+"), QStringLiteral("+"), {}},
                {QStringLiteral("."), QStringLiteral("."), {}},
                {QStringLiteral("12."), QStringLiteral("12."), {}},
                {QStringLiteral("-0.1"), QStringLiteral("-0.1"), {}},
                {QStringLiteral("12.5."), QStringLiteral("12.5"), {{refused, 1200}}},
                {QStringLiteral("12-"), QStringLiteral("12"), {{refused, 1200}}},
                {QStringLiteral("12+"), QStringLiteral("12"), {{refused, 1200}}},
                {QStringLiteral("-."), QStringLiteral("-"), {{refused, 1200}}},
            });
    }
    // Other fields of the page take anything up to 50 characters.
    FakePanel names(shell, {QStringLiteral("序号"), QStringLiteral("项目名称")});
    run(names, 1, {{QStringLiteral("12."), QStringLiteral("12."), {}}});
}

// The template page in a mode that leaves neighbouring cells alone, so that the rules of single
// cells can be tested apart from the emptying.
class ReportLive : public LiveCheck {
protected:
    void SetUp() override
    {
        shell.window_name = QStringLiteral("报告设置");
        shell.sub_page = QStringLiteral("模板设置");
        shell.mode = EntryMode::Query;  // 查询: nothing is emptied
    }
    // The tests address these by index: 2 is 行号, 3 is 列号, 4 is 类型, 5 is 数据字段 and 7 is 备注.
    FakePanel panel{shell,
                    {QStringLiteral("序号"), QStringLiteral("报告模板"), QStringLiteral("行号"), QStringLiteral("列号"),
                     QStringLiteral("类型"), QStringLiteral("数据字段"), QStringLiteral("图片"), QStringLiteral("备注"),
                     QStringLiteral("自动编号")}};
};

// Row and column cells share their rules and differ in the name shown. Unlike a measured value, a
// leading / may be followed by digits here, but a / after a digit is taken off. A region has two
// numbers at most, so 3-8- goes back to 3-8.
TEST_F(ReportLive, RowAndColumnCells)
{
    for (int index : {2, 3}) {
        const QString field = index == 2 ? QStringLiteral("行号") : QStringLiteral("列号");
        run(panel, index,
            {
                {QStringLiteral("-"), QString(), {{field + QStringLiteral("中不能录入负数!"), 1200}}},
                {QStringLiteral("/"), QStringLiteral("/"), {}},
                {QStringLiteral("/12"), QStringLiteral("/12"), {}},
                {QStringLiteral("5/"), QStringLiteral("5"), {{field + QStringLiteral("中只能录入数字或/"), 1500}}},
                {QStringLiteral("3-8"), QStringLiteral("3-8"), {}},
                {QStringLiteral("3-8-"), QStringLiteral("3-8"), {{field + QStringLiteral("最多只能两个数据"), 1200}}},
                {QStringLiteral("3+"),
                 QStringLiteral("3"),
                 {{field + QStringLiteral("中只能录入数字和-作连接符"), 1200}}},
            });
    }
}

// Choosing a type checks the row and column cells again, because the type decides which forms they
// may have. A region shrinks to its first number, 3-8 to 3, and a / is emptied where a number or
// region is required.
TEST_F(ReportLive, TypeCellFixesRowsAndColumnsAndUnlocksTheDataField)
{
    panel.fill({"1", "r.docx", "3-8", "2-4"});
    rec.clear();
    panel.change(4, QStringLiteral("检验表头"));
    expect_notices(rec,
                   {{QStringLiteral("数据字段为【检验表头】，行号只能录入固定数字"), 2000},
                    {QStringLiteral("数据字段为【检验表头】，列号只能录入固定数字"), 2000}},
                   QStringLiteral("检验表头"));
    EXPECT_EQ(panel.texts[2], QStringLiteral("3"));
    EXPECT_EQ(panel.texts[3], QStringLiteral("2"));
    EXPECT_TRUE(panel.focus.empty());  // caret and focus stay

    // A / has no first number to fall back on, so the row is emptied; the column is a single
    // number already and causes no notice.
    panel.fill({"1", "r.docx", "/", "2"});
    rec.clear();
    panel.change(4, QStringLiteral("图片"));
    expect_notices(rec, {{QStringLiteral("数据字段为【图片】，行号只能录入固定数字"), 2000}}, QStringLiteral("图片"));
    EXPECT_EQ(panel.texts[2], QString());

    // For 检验项目 the rule covers the row alone: the / in the column stays, and the data field
    // remains locked.
    panel.fill({"1", "r.docx", "/", "/"});
    rec.clear();
    panel.change(4, QStringLiteral("检验项目"));
    expect_notices(rec, {{QStringLiteral("数据字段为【检验项目】，行号只能录入为固定行号或连续行区域"), 2000}},
                   QStringLiteral("检验项目"));
    EXPECT_EQ(panel.texts[3], QStringLiteral("/"));
    EXPECT_TRUE(panel.locked[5]);

    // With 检验数据 both cells must be a row or a region, so each / is emptied, and the data field
    // becomes editable.
    panel.fill({"1", "r.docx", "/", "/"});
    rec.clear();
    panel.change(4, QStringLiteral("检验数据"));
    expect_notices(rec,
                   {{QStringLiteral("数据字段为【检验数据】，行号定义为固定行或连续行区域"), 2000},
                    {QStringLiteral("数据字段为【检验数据】，列号定义为固定行或连续行区域"), 2000}},
                   QStringLiteral("检验数据"));
    EXPECT_EQ(panel.texts[2], QString());
    EXPECT_EQ(panel.texts[3], QString());
    EXPECT_FALSE(panel.locked[5]);
}

// A number in the data field stands for a single cell, so the regions 3-8 and 2-4 shrink to 3 and
// 2 under one common notice. Text that is neither a plain number nor a known word is replaced by
// 数据, and so is 00, while 0 is kept.
TEST_F(ReportLive, DataFieldCell)
{
    const QString single = QStringLiteral("【数据字段】设为单个单元格时，行号列号只能设为单个数值");
    const QString bulk =
        QStringLiteral("批量填充，填写标志【数据】\r\r逐项填充，填写【项目设置→检验项目】序号列对应数字");
    panel.fill({"1", "r.docx", "3-8", "2-4", "检验数据"});
    run(panel, 5, {{QStringLiteral("5"), QStringLiteral("5"), {{single, 3000}}}});
    EXPECT_EQ(panel.texts[2], QStringLiteral("3"));
    EXPECT_EQ(panel.texts[3], QStringLiteral("2"));
    run(panel, 5,
        {
            {QStringLiteral("6"), QStringLiteral("6"), {}},  // nothing left to shorten
            {QStringLiteral("ab"), QStringLiteral("数据"), {{bulk, 3000}}},
            {QStringLiteral("00"), QStringLiteral("数据"), {{bulk, 3000}}},
            {QStringLiteral("0"), QStringLiteral("0"), {}},
            {QStringLiteral("序号"), QStringLiteral("序号"), {}},
        });
    // Written directly instead of through change(), so the type cell's own check does not run and
    // alter the other cells.
    panel.texts[4] = QStringLiteral("检验表头");  // the rules hold for 检验数据 only
    run(panel, 5, {{QStringLiteral("ab"), QStringLiteral("ab"), {}}});
}

// In the modes for adding and modifying, a change empties the cells that follow it up to cell 7.
// Cell 8, 自动编号, keeps its 17, and the cells before the changed one stay.
TEST_F(ReportLive, NewAndModifyEmptyTheFollowingCells)
{
    const QStringList full = {"1", "r.docx", "3", "2", "检验表头", "4", "p", "note", "17"};
    for (EntryMode mode : {EntryMode::Add, EntryMode::Modify}) {
        shell.mode = mode;
        // Filled again before each change, since the previous one has emptied cells.
        panel.fill(full);
        panel.change(2, QStringLiteral("5"));
        EXPECT_EQ(panel.texts, QStringList({"1", "r.docx", "5", "", "", "", "", "", "17"})) << int(mode);
        panel.fill(full);
        panel.change(7, QStringLiteral("x"));  // cell 7 and later empty nothing
        EXPECT_EQ(panel.texts[8], QStringLiteral("17"));
        panel.fill(full);
        panel.change(5, QStringLiteral("序号"));  // the data field ends the run at once only for 检验数据
        EXPECT_EQ(panel.texts[6], QString());
    }
    // Counterpart to the loop above: in these modes the same change leaves the later cells filled.
    for (EntryMode mode : {EntryMode::Query, EntryMode::Delete, EntryMode::Audit}) {
        shell.mode = mode;
        panel.fill(full);
        panel.change(2, QStringLiteral("5"));
        EXPECT_EQ(panel.texts[7], QStringLiteral("note")) << int(mode);
    }
    // 模板清单 empties the following cells as well.
    shell.mode = EntryMode::Add;
    shell.sub_page = QStringLiteral("模板清单");
    // Uses the same shell, which now names the other page. Here the emptying runs to the last
    // cell, 备注 at index 5.
    FakePanel list(shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                           QStringLiteral("图号"), QStringLiteral("报告模板"), QStringLiteral("备注")});
    list.fill({"1", "S1", "n", "A1", "r.docx", "x"});
    list.change(2, QStringLiteral("m"));
    EXPECT_EQ(list.texts, QStringList({"1", "S1", "m", "", "", ""}));
}

TEST_F(ReportLive, InNewModeAShortenedRowCellEmptiesTheCellsAfterIt)
{
    shell.mode = EntryMode::Add;
    panel.fill({"1", "r.docx", "3-8", "2-4"});
    rec.clear();
    panel.change(4, QStringLiteral("检验表头"));
    // The column's notice appears although the row's correction has emptied that cell by then: its
    // 2-4 was read beforehand, which is also how the 2 can be written back.
    EXPECT_EQ(rec.calls.size(), 2u);
    // The row cell's own check empties 列号 and 类型; the column rule then writes its first value back.
    EXPECT_EQ(panel.texts.mid(2, 4), QStringList({"3", "2", "", ""}));
}

// Under 检验数据 the words 序号 and 数据 finish the check before the emptying, so 图片 and 备注 survive even
// in adding mode. Under 检验表头 the same 序号 empties them.
TEST_F(ReportLive, DataFieldSequenceNumberEndsTheRunBeforeTheEmptying)
{
    shell.mode = EntryMode::Add;
    panel.fill({"1", "r.docx", "3", "2", "检验数据", "", "p", "note"});
    panel.change(5, QStringLiteral("序号"));
    EXPECT_EQ(panel.texts[6], QStringLiteral("p"));
    EXPECT_EQ(panel.texts[7], QStringLiteral("note"));
    panel.change(5, QStringLiteral("数据"));
    EXPECT_EQ(panel.texts[7], QStringLiteral("note"));
}

}  // namespace
