/*
 * Checks what a pick from the list does to the entry panel: which cells get text, whether the list
 * closes, where the focus should go next and which notice appears. A table of cases drives most of
 * it: each case sets up a ShellState and a FakePanel, makes one ListView1_DblClick call and
 * compares the panel texts, the returned Outcome and the recorded notices. The dialogs::Recorder
 * is not passed to that call, so it has to exist beforehand. Separate tests cover several picks in
 * a row, an empty list, a missing selection and the matching done by Isexist.
 */
#include "quickentry/pick_commit.h"

#include "entry/fake_panel.h"
#include "platform/desktop/dialogs.h"

#include <gtest/gtest.h>

namespace pick_commit {
// Readable outcomes in test failures.
inline void PrintTo(const Outcome& o, std::ostream* os)
{
    // Indexed by the value of Focus::where, so the order of these words must follow the order of
    // that enum.
    static const char* where[] = {"unmoved", "cell", "save button"};
    *os << (o.close ? "close" : "stay") << ", focus " << where[o.focus.where];
    // The cell index means something only for Focus::Cell; kToSave, for one, carries -1.
    if (o.focus.where == Focus::Cell) *os << ' ' << o.focus.cell;
}
}  // namespace pick_commit

namespace {

using pick_commit::Focus;
using pick_commit::Outcome;
using pick_sources::Row;

// An empty initializer stands for "list stays open, focus unmoved"; kClose differs from it only in
// the close flag.
const Outcome kStay{};
const Outcome kClose{true, {}};
// A move to another cell implies that the list closes, so no case can ask for a move while the
// list stays open.
Outcome move_to(int cell)
{
    return {true, {Focus::Cell, cell}};
}
const Outcome kToSave{true, {Focus::SaveButton, -1}};

// The position of a caption is its cell index in the cases. Here 3 is 名称 and 4 is 零件号, so
// inserting a caption shifts the cell, before and after values of the cases that use this list.
const QStringList kPickProduct = {"序号", "系列", "顾客名称", "名称", "零件号", "文件夹路径", "备注"};
const QStringList kGroupMail = {"序号", "收件人", "抄送", "主题", "内容", "附件"};
// Cell 4, 接收数据, gathers series joined by ";" and keeps the list open. The other fields picked in
// the cases take one value and pass the focus on, from the last cell to the save button.
const QStringList kRecipients = {"序号", "收件人姓名", "收件人邮箱", "工作部门", "接收数据", "备注"};
const QStringList kRecord = {"检验员", "▲外观0(0,0)", "结论"};
const QStringList kCatalogue = {"序号", "系列", "名称", "图号", "材料"};
// Seven captions, so cell 2 has four cells after it and cell 3 has three. That is the border the
// two item cases test: from 2 the focus goes to cell 3, from 3 it goes to the save button.
const QStringList kItems = {"序号", "图号", "项目", "基准值", "上偏差", "下偏差", "备注"};
const QStringList kPickTemplateList = {"序号", "系列", "名称", "零件号", "报告模板"};
const QStringList kPickCellMap = {"序号", "报告模板", "行", "列", "类型", "数据字段"};

// Number, value and extra. The value 甲 lands in the focused cell; the extra 乙 shows up only where
// a name and a drawing number are filled together.
const Row kPick{"7", "甲", "乙"};
// Both carriage returns are part of the expected text. The case appends "|3000" to match the form
// built by notices().
const QString kDataFieldNotice =
    QStringLiteral("批量填充，填写标志【数据】\r\r逐项填充，填写【项目设置→检验项目】序号列对应数字");

// One pick and everything it may change. A pick on a name or drawing cell also writes its partner:
// with kPick, cell 3 or cell 4 of kPickProduct both end as 甲 in cell 3 and 乙 in cell 4. If the
// partner caption is absent, as in {"序号", "名称"}, only the value is written.
struct Case {
    const char* name;
    QString window, page;
    QStringList fields;
    int cell;
    // May be shorter than fields; the cells left out are expected to be empty.
    QStringList before;  // texts of the first cells
    Row row;
    // Compared with the whole panel, so it needs one entry for each caption in fields, untouched
    // cells included.
    QStringList after;  // texts of every cell afterwards
    Outcome outcome;
    QString notice;  // the one notice shown, "text|ms"; empty for none
};

// The drawing-number caption of the series is 零件号 in every case.
const Case kCases[] = {
    // 产品要求: the pick list closes, the focus stays.
    {"customer", "产品要求", "", kPickProduct, 2, {}, kPick, {"", "", "甲", "", "", "", ""}, kClose, ""},
    {"name fills the drawing after it",
     "产品要求",
     "",
     kPickProduct,
     3,
     {},
     kPick,
     {"", "", "", "甲", "乙", "", ""},
     kClose,
     ""},
    {"drawing fills the name before it",
     "产品要求",
     "",
     kPickProduct,
     4,
     {},
     kPick,
     {"", "", "", "甲", "乙", "", ""},
     kClose,
     ""},
    {"name in the last cell", "产品要求", "", {"序号", "名称"}, 1, {}, kPick, {"", "甲"}, kClose, ""},
    {"drawing in the first cell", "产品要求", "", {"零件号", "名称"}, 0, {}, kPick, {"乙", ""}, kClose, ""},
    {"other product field", "产品要求", "", kPickProduct, 6, {}, kPick, {"", "", "", "", "", "", "甲"}, kClose, ""},

    // 分发邮件, 群发数据: recipients gather while the pick list stays open.
    {"first recipient",
     "分发邮件",
     "群发数据",
     kGroupMail,
     1,
     {},
     {"1", "张三", "z@x.cn"},
     {"", "张三\\z@x.cn", "", "", "", ""},
     kStay,
     ""},
    {"second recipient",
     "分发邮件",
     "群发数据",
     kGroupMail,
     1,
     {"", "李四\\l@x.cn"},
     {"2", "张三", "z@x.cn"},
     {"", "李四\\l@x.cn;张三\\z@x.cn", "", "", "", ""},
     kStay,
     ""},
    {"copy recipient already there",
     "分发邮件",
     "群发数据",
     kGroupMail,
     2,
     {"", "", "张三\\z@x.cn;李四\\l@x.cn"},
     {"2", "李四", "l@x.cn"},
     {"", "", "张三\\z@x.cn;李四\\l@x.cn", "", "", ""},
     kStay,
     "选中数据已录入|1200"},
    {"same address under another name",
     "分发邮件",
     "群发数据",
     kGroupMail,
     1,
     {"", "王五\\z@x.cn"},
     {"1", "张三", "z@x.cn"},
     {"", "王五\\z@x.cn;张三\\z@x.cn", "", "", "", ""},
     kStay,
     ""},
    {"subject", "分发邮件", "群发数据", kGroupMail, 3, {}, kPick, {"", "", "", "甲", "", ""}, move_to(4), ""},
    {"content in the last but one cell",
     "分发邮件",
     "群发数据",
     kGroupMail,
     4,
     {},
     kPick,
     {"", "", "", "", "甲", ""},
     move_to(5),
     ""},
    {"no row for 附件", "分发邮件", "群发数据", kGroupMail, 5, {}, kPick, {"", "", "", "", "", ""}, kStay, ""},
    {"program-made mails take nothing",
     "分发邮件",
     "超差数据",
     kGroupMail,
     1,
     {},
     kPick,
     {"", "", "", "", "", ""},
     kStay,
     ""},

    // 分发邮件, 人员管理.
    {"second series",
     "分发邮件",
     "人员管理",
     kRecipients,
     4,
     {"", "", "", "", "S1"},
     {"2", "S2", ""},
     {"", "", "", "", "S1;S2", ""},
     kStay,
     ""},
    {"series already there",
     "分发邮件",
     "人员管理",
     kRecipients,
     4,
     {"", "", "", "", "S1;S2"},
     {"1", "S1", ""},
     {"", "", "", "", "S1;S2", ""},
     kStay,
     "选中数据已录入|1200"},
    {"department", "分发邮件", "人员管理", kRecipients, 3, {}, kPick, {"", "", "", "甲", "", ""}, move_to(4), ""},
    {"last recipient field",
     "分发邮件",
     "人员管理",
     kRecipients,
     5,
     {},
     kPick,
     {"", "", "", "", "", "甲"},
     kToSave,
     ""},

    // 数据记录 and 项目设置.
    {"record cell", "数据记录", "", kRecord, 1, {}, kPick, {"", "甲", ""}, move_to(2), ""},
    {"last record cell", "数据记录", "", kRecord, 2, {}, kPick, {"", "", "甲"}, kToSave, ""},
    {"catalogue", "项目设置", "档案目录", kCatalogue, 3, {}, kPick, {"", "", "", "甲", ""}, move_to(4), ""},
    {"item with four cells after it",
     "项目设置",
     "检验项目",
     kItems,
     2,
     {},
     kPick,
     {"", "", "甲", "", "", "", ""},
     move_to(3),
     ""},
    {"item with three cells after it",
     "项目设置",
     "检验项目",
     kItems,
     3,
     {},
     kPick,
     {"", "", "", "甲", "", "", ""},
     kToSave,
     ""},
    {"item-settings page unknown", "项目设置", "", kCatalogue, 3, {}, kPick, {"", "", "", "", ""}, kStay, ""},

    // 报告设置.
    {"template list from the name",
     "报告设置",
     "模板清单",
     kPickTemplateList,
     2,
     {},
     kPick,
     {"", "", "甲", "乙", ""},
     move_to(3),
     ""},
    {"template list from the drawing",
     "报告设置",
     "模板清单",
     kPickTemplateList,
     3,
     {},
     kPick,
     {"", "", "甲", "乙", ""},
     move_to(4),
     ""},
    {"template list from the series",
     "报告设置",
     "模板清单",
     kPickTemplateList,
     1,
     {"", "S1"},
     kPick,
     {"", "S1", "甲", "乙", ""},
     move_to(2),
     ""},
    {"data field of inspection data",
     "报告设置",
     "模板设置",
     kPickCellMap,
     5,
     {"", "", "", "", "检验数据"},
     {"1", "序号", ""},
     {"", "", "", "", "检验数据", "序号"},
     kToSave,
     kDataFieldNotice + "|3000"},
    {"data field of another type",
     "报告设置",
     "模板设置",
     kPickCellMap,
     5,
     {"", "", "", "", "表头数据"},
     {"1", "检验员", ""},
     {"", "", "", "", "表头数据", "检验员"},
     kToSave,
     ""},
    {"type",
     "报告设置",
     "模板设置",
     kPickCellMap,
     4,
     {},
     {"1", "检验数据", ""},
     {"", "", "", "", "检验数据", ""},
     move_to(5),
     ""},

    // Windows without picks.
    {"other window", "顾客名称", "", kPickProduct, 2, {}, kPick, {"", "", "", "", "", "", ""}, kStay, ""},
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class PickCommit : public ::testing::TestWithParam<Case> {
protected:
    ShellState shell;
    dialogs::Recorder recorder;

    // Flattens the recorded calls to "text|ms" so that they compare with Case::notice. Kind and
    // style are not part of that string and are therefore checked in the loop; a failed EXPECT
    // there still lets the list be completed.
    QStringList notices() const
    {
        QStringList out;
        for (const auto& c : recorder.calls) {
            EXPECT_EQ(c.kind, "notice");
            EXPECT_EQ(c.style, dialogs::None);
            out << c.text + "|" + QString::number(c.timeout_ms);
        }
        return out;
    }
};

TEST_P(PickCommit, WritesTheCellsAndTellsTheEnding)
{
    const Case& c = GetParam();
    shell.window_name = c.window;
    shell.sub_page = c.page;
    // Tells the code under test which caption holds the drawing number, which is how a name pick
    // finds cell 4 of kPickProduct.
    shell.drawing_number_caption = QStringLiteral("零件号");
    FakePanel panel(shell, c.fields);
    panel.fill(c.before);
    shell.focused_cell = c.cell;

    // The 3 is a row count above zero. With 0 the call would take the path of the empty list,
    // tested further down.
    const Outcome out = pick_commit::ListView1_DblClick(shell, panel, 3, c.row);

    EXPECT_EQ(panel.texts, c.after);
    EXPECT_EQ(out, c.outcome);
    // A case without a notice must compare with an empty list; a list holding one empty string
    // would not be equal.
    EXPECT_EQ(notices(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    EXPECT_TRUE(panel.focus.empty()) << "the focus moves only after the pick list has gone";
    // A pick for the data field makes it editable only for inspection data.
    if (c.fields == kPickCellMap && c.cell == 5) {
        // Uses the notice as a sign of the type: 检验数据 brings the notice and an unlocked cell, 表头数据
        // brings neither. A new case for this cell with some other notice would break that link.
        EXPECT_EQ(panel.locked[5], c.notice.isEmpty());
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// case names must differ in more than punctuation or Chinese text. "first recipient" becomes
// first_recipient.
INSTANTIATE_TEST_SUITE_P(Cases, PickCommit, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // Without the cast, a negative char from a UTF-8 sequence would be undefined behaviour in
    // std::isalnum.
    for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// Picking the same recipient twice: once written, then refused.
TEST(PickCommitList, GathersOneEntryPerPickAndRefusesARepeat)
{
    ShellState shell;
    dialogs::Recorder recorder;
    shell.window_name = QStringLiteral("分发邮件");
    shell.sub_page = QStringLiteral("群发数据");
    FakePanel panel(shell, kGroupMail);
    shell.focused_cell = 1;
    const Row first{"1", "张三", "z@x.cn"}, second{"2", "李四", "l@x.cn"};

    // By the third pick the cell already holds both recipients, so the repeat of the first is
    // refused and the text stays as it was.
    for (const Row& r : {first, second, first}) pick_commit::ListView1_DblClick(shell, panel, 2, r);

    EXPECT_EQ(panel.text(1), "张三\\z@x.cn;李四\\l@x.cn");
    EXPECT_EQ(recorder.texts(), QStringList{"选中数据已录入"});
}

// The empty list is handled ahead of the window: 顾客名称 takes no picks in the case table, yet here
// it closes the list as well.
TEST(PickCommitList, AnEmptyListIsToldAndClosesInAnyWindow)
{
    for (const QString window : {"数据记录", "顾客名称"}) {
        ShellState shell;
        // A new recorder for each window, so the count of one call below is per window.
        dialogs::Recorder recorder;
        shell.window_name = window;
        FakePanel panel(shell, kRecord);
        shell.focused_cell = 1;

        EXPECT_EQ(pick_commit::ListView1_DblClick(shell, panel, 0, std::nullopt), kClose);
        EXPECT_EQ(panel.texts, QStringList({"", "", ""}));
        // An ASSERT, because the lines after it index the first call.
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].text, "没有数据，请先在相应基础资料中添加或手工录入");
        EXPECT_EQ(recorder.calls[0].timeout_ms, 1200);
    }
}

// Differs from the empty list only in the row count, 3 instead of 0: with rows present, a missing
// selection is ignored without a notice.
TEST(PickCommitList, NoSelectedRowWritesNothingAndStays)
{
    ShellState shell;
    dialogs::Recorder recorder;
    shell.window_name = QStringLiteral("数据记录");
    FakePanel panel(shell, kRecord);
    shell.focused_cell = 1;

    EXPECT_EQ(pick_commit::ListView1_DblClick(shell, panel, 3, std::nullopt), kStay);
    EXPECT_EQ(panel.texts, QStringList({"", "", ""}));
    EXPECT_TRUE(recorder.calls.empty());
}

// Entries are separated by ";" and compared whole, so a plain substring search would fail here:
// "S1" is contained in "S10;S11" but is no entry of it. An empty value is not found even in an
// empty cell.
TEST(PickCommitList, IsexistMatchesWholeEntriesExactly)
{
    struct {
        const char* value;
        const char* cell;
        bool found;
    } cases[] = {
        {"S1", "", false},
        {"S1", "S1", true},
        {"S2", "S1;S2;S3", true},
        {"s1", "S1", false},                // letter case counts
        {"S1", "S10;S11", false},           // part of an entry
        {"S1", " S1", false},               // no trimming
        {"张三\\z@x", "王五\\z@x", false},  // same address, other name
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_commit::Isexist(QString::fromUtf8(c.value), QString::fromUtf8(c.cell)), c.found)
            << c.value << " in " << c.cell;
}

}  // namespace
