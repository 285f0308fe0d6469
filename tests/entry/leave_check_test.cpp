/*
 * These tests cover the checks made when the focus leaves a cell. Each step writes a text into a
 * FakePanel, calls entry::leave_check and then looks at what the check changed: cell texts,
 * colours, focus requests and recorded notices. The rule comes from the window, sub-page and
 * caption in ShellState and, for some cells, from the text of a neighbouring cell. LeaveHooks
 * supplies what lies outside the panel, such as the customer selector and the value lists;
 * RecordLeave adds a database with two inspection items for judging measured values.
 */
#include "entry/leave_check.h"
#include "data/db_files.h"
#include "fake_panel.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// The colours are plain integers with red in the lowest byte: 16711680 is 0xFF0000, so blue sits
// in the third. Red marks a value above the upper limit or outside its value list, blue one below
// the lower limit.
constexpr int kRed = 255, kBlue = 16711680;

// GoogleTest builds a new fixture for each test, so shell state, hooks and notices never carry
// over between tests.
class LeaveCheck : public ::testing::Test {
protected:
    // Types a text and leaves the cell. Notices and focus requests are cleared first, so the
    // assertions see this leave alone. Colours and the texts of the other cells are kept, and
    // several tests build on that.
    void leave(FakePanel& panel, int index, const QString& text)
    {
        panel.texts[index] = text;
        rec.clear();
        panel.focus.clear();
        entry::leave_check(shell, panel, index, hooks);
    }
    QStringList said() const { return rec.texts(); }

    // Declared first, so it is built before the other members and destroyed after them.
    ProgramFolder home;
    ShellState shell;
    entry::LeaveHooks hooks;
    dialogs::Recorder rec;
};

TEST_F(LeaveCheck, SystemBaseDataRefusesReservedNamesAndSpecialCharactersOfSeries)
{
    shell.window_name = QStringLiteral("系统基础数据");
    FakePanel panel(shell,
                    {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("备注")});
    // The text of the series cell selects the rule for the name cell: under 新增序列 the name becomes
    // a new series.
    panel.texts[1] = QStringLiteral("新增序列");
    // The second name has blanks around it, so the comparison must ignore them.
    for (const char* reserved : {"新增序列", " 系列 ", "工作部门"}) {
        leave(panel, 2, QString::fromUtf8(reserved));
        EXPECT_EQ(panel.texts[2], QString()) << reserved;
        // A reserved name empties the cell and sends the focus back to it.
        EXPECT_EQ(panel.focus, std::vector<int>{2});
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("系统保留名称，不能设置"));
        EXPECT_EQ(rec.calls[0].style, dialogs::Question);
        EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
    }
    leave(panel, 2, QStringLiteral("铸件"));
    EXPECT_EQ(panel.texts[2], QStringLiteral("铸件"));
    EXPECT_TRUE(rec.calls.empty());

    // A series name is a table name: special characters and the names of fixed tables are refused.
    panel.texts[1] = QStringLiteral("系列");
    leave(panel, 2, QStringLiteral("a b"));
    // Special characters are only told: the text stays, unlike a reserved name, which is erased.
    EXPECT_EQ(panel.texts[2], QStringLiteral("a b"));
    EXPECT_EQ(said(), QStringList{QStringLiteral("【名称】含特殊字符【./*:!@#&-?】或空格，不能录入数据")});
    // SQLite keeps names starting with "sqlite_" for itself, so no series table could be created
    // under one.
    for (const char* table : {"MAIL_DATA", "sqlite_x", "档案目录"}) {
        leave(panel, 2, QString::fromUtf8(table));
        EXPECT_EQ(panel.texts[2], QString()) << table;
        EXPECT_EQ(said(), QStringList{QStringLiteral("系统保留名称，不能设置")});
    }
    // Names under 工作部门 are not checked for special characters, so "a-b" passes.
    panel.texts[1] = QStringLiteral("工作部门");
    leave(panel, 2, QStringLiteral("a-b"));
    EXPECT_TRUE(rec.calls.empty());
    leave(panel, 0, QStringLiteral("新增序列"));  // the first cell has no check
    EXPECT_TRUE(rec.calls.empty());
    // The cell is recorded as focused even though no check applies to it.
    EXPECT_EQ(shell.focused_cell, 0);
}

TEST_F(LeaveCheck, CustomerSeriesSwitchesTheSelector)
{
    shell.window_name = QStringLiteral("顾客名称");
    shell.current_operation = QStringLiteral("新增");
    // Plays the part of the selector: the hooks read and write this variable, and the counters
    // show how often it was set and how often the customer list was cleared.
    QString selector = QStringLiteral("S1");
    int cleared = 0, switched = 0;
    hooks.customer_series_entries = [] { return QStringList{QStringLiteral("S1"), QStringLiteral("Alpha")}; };
    hooks.customer_series_text = [&] { return selector; };
    hooks.set_customer_series_text = [&](const QString& s) {
        selector = s;
        ++switched;
    };
    hooks.clear_customer_list = [&] { ++cleared; };
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称")});

    // The lookup ignores case. The notice quotes the text as typed, while the cell and the
    // selector take the spelling of the list.
    leave(panel, 1, QStringLiteral("alpha"));
    EXPECT_EQ(said(), QStringList{QStringLiteral("系列【alpha】已录入")});
    EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
    EXPECT_EQ(rec.calls[0].style, dialogs::Question);
    EXPECT_EQ(panel.texts[1], QStringLiteral("Alpha"));
    EXPECT_EQ(selector, QStringLiteral("Alpha"));
    EXPECT_EQ(switched, 1);

    selector = QStringLiteral("S1");
    leave(panel, 1, QStringLiteral("s1"));  // as the list spells it, it equals the selector: no switch
    EXPECT_EQ(said(), QStringList{QStringLiteral("系列【s1】已录入")});
    EXPECT_EQ(panel.texts[1], QStringLiteral("S1"));
    EXPECT_EQ(switched, 1);

    leave(panel, 1, QStringLiteral("S1"));  // the selector's own series: nothing
    EXPECT_TRUE(rec.calls.empty());

    // An unknown series is kept as typed and silently clears the customer list, as no customers
    // belong to it yet.
    leave(panel, 1, QStringLiteral("New"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(panel.texts[1], QStringLiteral("New"));

    leave(panel, 2, QStringLiteral("alpha"));  // only the 系列 cell has the rule
    EXPECT_EQ(cleared, 1);

    // Outside 新增 the rule is off altogether: no notice, and not even the spelling is adjusted.
    shell.current_operation = QStringLiteral("修改");
    leave(panel, 1, QStringLiteral("alpha"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(panel.texts[1], QStringLiteral("alpha"));
    EXPECT_EQ(cleared, 1);
}

TEST_F(LeaveCheck, MailAddressesOfRecipients)
{
    shell.window_name = QStringLiteral("分发邮件");
    shell.sub_page = QStringLiteral("人员管理");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("工作部门"), QStringLiteral("收件人姓名"),
                            QStringLiteral("收件人邮箱")});
    // In turn: nothing after the last dot, nothing before the @, no dot in the domain, and an
    // empty cell. Each is told, but the text stays and the focus is not sent back.
    for (const char* bad : {"li@example.", "@example.com", "ab@cd", ""}) {
        leave(panel, 3, QString::fromUtf8(bad));
        EXPECT_EQ(said(), QStringList{QStringLiteral("邮箱格式不符合要求，请确认")}) << bad;
        EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
        EXPECT_EQ(panel.texts[3], QString::fromUtf8(bad));
        EXPECT_TRUE(panel.focus.empty());
    }
    leave(panel, 3, QStringLiteral("li@example.com"));
    EXPECT_TRUE(rec.calls.empty());
    // Same cell and caption on another sub-page: the address rule does not apply.
    shell.sub_page = QStringLiteral("超差数据");
    leave(panel, 3, QStringLiteral("x"));
    EXPECT_TRUE(rec.calls.empty());
}

// Adds drawing A1 with two items: 外径, a number of 10 with limits 9.9 and 10.1, and 外观, whose
// prefix ▲ makes it a text item.
class RecordLeave : public LeaveCheck {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 图号, 系列)
              VALUES (1, '外径', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (2, '外观', '▲', '0', '0', '0', '0', '0', 'A1', 'S1');
        )"));
        shell.window_name = QStringLiteral("数据记录");
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("A1");
        // Index 0 comes before the items, 1 and 2 are the items, 3 follows them.
        shell.column_counts = {1, 2, 1};
        // Answers with the entries stored under the requested name and notes that name, so a test
        // can see which list was asked for.
        hooks.value_list = [this](const QString& name) {
            asked.append(name);
            db::Connection c = fun_ml::connect(home.system_db());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) VALUES (1, '外观', '合格', '')"));
    }
    QStringList asked;
    // Built before SetUp runs, when shell has neither window name nor column counts yet.
    FakePanel panel{shell,
                    {QStringLiteral("炉号"), QStringLiteral("外径10(0.1,-0.1)"), QStringLiteral("▲外观0(0,0"),
                     QStringLiteral("检验员")}};
};

TEST_F(RecordLeave, OnlyItemCellsAreJudged)
{
    leave(panel, 0, QStringLiteral("10.5"));
    leave(panel, 3, QStringLiteral("10.5"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(panel.colours, std::vector<int>(4, entry::kWhite));

    // 10.12 is above 10 + 0.1 = 10.1.
    leave(panel, 1, QStringLiteral("10.12"));
    EXPECT_EQ(panel.colours[1], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上偏差提示"));

    // 9.5 would be below 9.9. Without a drawing it is neither told nor painted, and the red of the
    // previous leave stays.
    shell.drawing_number.clear();  // no drawing open: nothing is judged
    leave(panel, 1, QStringLiteral("9.5"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(panel.colours[1], kRed);
}

TEST_F(RecordLeave, NumberRulesBeforeTheClassification)
{
    const QString field = QStringLiteral("外径10(0.1,-0.1)");  // the item whole
    // A lone "/" is the placeholder for a missing value and is accepted without judging.
    leave(panel, 1, QStringLiteral("/"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(panel.colours[1], entry::kWhite);

    // Blue is set beforehand to show that erasing the text also resets the colour.
    panel.colours[1] = kBlue;
    leave(panel, 1, QStringLiteral("/5"));
    EXPECT_EQ(said(), QStringList({QStringLiteral("(2)") + field + QStringLiteral("已录入占位符/，不能再录入其它数据"),
                                   field + QStringLiteral("中只能录入数字!")}));
    EXPECT_EQ(panel.texts[1], QString());
    EXPECT_EQ(panel.colours[1], entry::kWhite);

    // The trailing "+" is cut off. What remains, 12, is above 10.1, which is why only the first
    // notice is compared.
    leave(panel, 1, QStringLiteral("12+"));
    EXPECT_EQ(said().at(0), field + QStringLiteral("中只能录入数字和-作连接符"));
    EXPECT_EQ(panel.texts[1], QStringLiteral("12"));
    EXPECT_EQ(rec.calls.at(0).timeout_ms, 1200);

    // Only the first two parts are kept. Both 9.8 and 9.85 are below 9.9, so the notice about the
    // limit follows the one about the count and the cell turns blue.
    leave(panel, 1, QStringLiteral("9.8-9.85-9"));
    ASSERT_GE(rec.calls.size(), 2u);
    EXPECT_EQ(said().at(0), field + QStringLiteral("最多只能两个数据"));
    EXPECT_EQ(panel.texts[1], QStringLiteral("9.8-9.85"));
    EXPECT_EQ(rec.calls.back().caption, QStringLiteral("超下偏差提示"));
    EXPECT_EQ(panel.colours[1], kBlue);

    // A part that is no number is told by the item it was typed for, never by itself.
    leave(panel, 1, QStringLiteral("10.02-"));  // the empty part after the connector is no number
    EXPECT_EQ(said().at(0), field + QStringLiteral("中只能录入数字!"));
    EXPECT_EQ(panel.texts[1], QStringLiteral("10.02"));
    // The 10.02 that is left lies within the limits.
    EXPECT_EQ(panel.colours[1], entry::kWhite);

    // No number remains once the sign is gone, so the cell ends up empty with a single notice.
    leave(panel, 1, QStringLiteral("+"));
    EXPECT_EQ(said(), QStringList{field + QStringLiteral("中只能录入数字!")});
    EXPECT_EQ(panel.texts[1], QString());

    leave(panel, 1, QStringLiteral("12."));  // passes here and is cut by the measured-value check
    // The single notice shows that the 12 left over is not classified on this leave, although it
    // is above 10.1.
    EXPECT_EQ(said(), QStringList{QStringLiteral("序号(2)中只能录入数字!")});
    EXPECT_EQ(panel.texts[1], QStringLiteral("12"));
}

TEST_F(RecordLeave, TextItemsTakeTheirValueList)
{
    leave(panel, 2, QStringLiteral("合格"));
    // The list is requested without the ▲ marker.
    EXPECT_EQ(asked, QStringList{QStringLiteral("外观")});
    EXPECT_TRUE(rec.calls.empty());
    // As a number this would break the two-part limit. A text item is only compared with its list,
    // which holds nothing but 合格.
    leave(panel, 2, QStringLiteral("1-2-3"));  // no number rules for text items
    EXPECT_EQ(said(), QStringList{QStringLiteral("1-2-3不在【基础数据】设定值中")});
    EXPECT_EQ(panel.colours[2], kRed);
    EXPECT_EQ(entry::text_item_list_name(QStringLiteral("▲外观")), QStringLiteral("外观"));
}

TEST_F(LeaveCheck, ItemSettings)
{
    shell.window_name = QStringLiteral("项目设置");
    shell.sub_page = QStringLiteral("档案目录");
    // The archive rule goes to the cell whose header equals this caption, here index 3.
    shell.drawing_number_caption = QStringLiteral("零件号");
    FakePanel archive(
        shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("零件号")});
    // Both spellings of mail_data are refused, so case does not matter.
    for (const char* reserved : {"mail_data", "MAIL_DATA", "sizebase_data", "sqlite_master"}) {
        leave(archive, 3, QString::fromUtf8(reserved));
        EXPECT_EQ(archive.texts[3], QString()) << reserved;
        EXPECT_EQ(said(), QStringList{QStringLiteral("系统保留名称，不能设置")});
        EXPECT_EQ(archive.focus, std::vector<int>{3});
    }
    leave(archive, 3, QStringLiteral("A-1"));
    EXPECT_EQ(said(), QStringList{QStringLiteral("【零件号】含特殊字符【./*:!@#&-?】或空格，不能录入数据")});
    EXPECT_EQ(archive.texts[3], QStringLiteral("A-1"));
    // The same text in the 名称 cell raises nothing.
    leave(archive, 2, QStringLiteral("A-1"));
    EXPECT_TRUE(rec.calls.empty());

    shell.sub_page = QStringLiteral("检验项目");
    FakePanel items(shell, {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("前缀"),
                            QStringLiteral("基准值"), QStringLiteral("上偏差")});
    // What counts is the text after the last ")", or the whole prefix if there is none: "x)▲y"
    // leaves "▲y", which starts with the marker. For such text items a numeric setting is silently
    // replaced by 0.
    for (const char* prefix : {"▲", "(a)▲", "x)▲y"}) {
        items.texts[2] = QString::fromUtf8(prefix);
        leave(items, 4, QStringLiteral("0.5"));
        EXPECT_EQ(items.texts[4], QStringLiteral("0")) << prefix;
        EXPECT_TRUE(rec.calls.empty());
    }
    // Here "b" is left after the bracket, so the item is a number and 0.5 stays.
    items.texts[2] = QStringLiteral("▲a)b");  // a text after the last ")" that is no marker
    leave(items, 3, QStringLiteral("0.5"));
    EXPECT_EQ(items.texts[3], QStringLiteral("0.5"));
    leave(items, 3, QStringLiteral("12."));
    EXPECT_EQ(said(), QStringList{QStringLiteral("基准值只能录入数字!")});
    EXPECT_EQ(items.texts[3], QStringLiteral("12"));
    // An empty tolerance is told but neither filled in nor given the focus back.
    leave(items, 4, QString());
    EXPECT_EQ(said(), QStringList{QStringLiteral("上偏差必须录入数字，文本型数据设为0")});
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
    EXPECT_TRUE(items.focus.empty());
    EXPECT_EQ(items.texts[4], QString());
}

TEST_F(LeaveCheck, TableStructureCorrections)
{
    shell.window_name = QStringLiteral("表结构设置");
    FakePanel panel(shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                            QStringLiteral("数据长"), QStringLiteral("显示")});
    // A length other than 50, 255 or 2000 becomes 50, and a wrong show value becomes 显示. The show
    // rule holds for 档案表头 only, and 其它 corrects nothing. Full-width ２５ is first read as 25, which
    // is no valid length, and so ends as 50. All corrections are silent.
    struct Case {
        const char* page;
        int index;
        const char* text;
        const char* result;
    } cases[] = {
        {"档案表头", 3, "255", "255"},   {"档案表头", 3, "2000", "2000"}, {"档案表头", 3, "50", "50"},
        {"档案表头", 3, "100", "50"},    {"档案表头", 3, "", "50"},       {"档案表头", 3, "abc", "50"},
        {"检验表头", 3, "100", "50"},    {"检验表尾", 3, "255", "255"},   {"其它", 3, "100", "100"},
        {"档案表头", 4, "隐藏", "隐藏"}, {"档案表头", 4, "显示", "显示"}, {"档案表头", 4, "x", "显示"},
        {"检验表头", 4, "x", "x"},
        // An input method's full-width digits are the digits.
        {"档案表头", 3, "２５５", "255"}, {"检验表尾", 3, "２０００", "2000"}, {"档案表头", 3, "２５", "50"},
    };
    for (const auto& c : cases) {
        shell.sub_page = QString::fromUtf8(c.page);
        leave(panel, c.index, QString::fromUtf8(c.text));
        EXPECT_EQ(panel.texts[c.index], QString::fromUtf8(c.result)) << c.page << " " << c.text;
    }
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(LeaveCheck, ReportTemplateCells)
{
    shell.window_name = QStringLiteral("报告设置");
    shell.sub_page = QStringLiteral("模板设置");
    // The cell rules have to work in query mode too.
    shell.mode = EntryMode::Query;
    FakePanel panel(
        shell, {QStringLiteral("序号"), QStringLiteral("报告模板"), QStringLiteral("行号"), QStringLiteral("列号"),
                QStringLiteral("类型"), QStringLiteral("数据字段"), QStringLiteral("图片"), QStringLiteral("备注")});
    // Ranges are put in ascending order, so "8-3" becomes "3-8". Equal ends collapse into one
    // number, as "05-5" gives "5", but a range already in order keeps its leading zero. A zero as
    // start or as the only number empties the cell. An open end is cut with a notice: "5-" leaves
    // "5".
    struct Case {
        int index;
        const char* text;
        const char* result;
        // Null when the correction must happen without a notice.
        const char* notice;
    } cases[] = {
        {2, "8-3", "3-8", nullptr},
        {2, "05-5", "5", nullptr},
        {2, "03-8", "03-8", nullptr},
        {2, "0-5", "", nullptr},
        {3, "0", "", nullptr},
        {2, "5-", "5", "序号(3)中只能录入数字!"},
        {3, "2-", "2", "序号(4)中只能录入数字!"},
        {2, "1-2-3", "1-2", "行号最多只能两个数据"},
        {2, "", "", nullptr},
        {2, "/", "/", nullptr},
    };
    for (const auto& c : cases) {
        leave(panel, c.index, QString::fromUtf8(c.text));
        EXPECT_EQ(panel.texts[c.index], QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(said(), c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList()) << c.text;
    }
    // The placeholder also takes away a colour left from an earlier check.
    panel.colours[2] = kRed;
    leave(panel, 2, QStringLiteral("/"));
    EXPECT_EQ(panel.colours[2], entry::kWhite);

    // The rule on cell numbers 3 and 4 goes by position, not by field.
    FakePanel moved(shell, {QStringLiteral("序号"), QStringLiteral("行号"), QStringLiteral("报告模板")});
    // At index 2 the same text was emptied.
    leave(moved, 1, QStringLiteral("0-5"));
    EXPECT_EQ(moved.texts[1], QStringLiteral("0-5"));

    // The data field in cell 5 decides about the picture cell 6: with 图片 the file name is kept and
    // a hint is shown.
    panel.texts[5] = QStringLiteral("图片");
    leave(panel, 6, QStringLiteral("a.png"));
    EXPECT_EQ(panel.texts[6], QStringLiteral("a.png"));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("报告模板默认加载【检验项目→档案目录】图片项中定义的第一张图片\r\r"
                                                "当报告模板加载图片与检测第一张图片不同时设定，注意报告模板名称唯一"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 5000);
    // For another data field the picture name is erased without a notice.
    panel.texts[5] = QStringLiteral("数据");
    leave(panel, 6, QStringLiteral("a.png"));
    EXPECT_EQ(panel.texts[6], QString());
    EXPECT_TRUE(rec.calls.empty());

    // On the template list the row number is not reordered.
    shell.sub_page = QStringLiteral("模板清单");
    leave(panel, 2, QStringLiteral("8-3"));
    EXPECT_EQ(panel.texts[2], QStringLiteral("8-3"));
}

}  // namespace
