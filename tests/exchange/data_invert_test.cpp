// 数据反选 over the lists of a fake window: which list each window and
// sub-page inverts, in which modes, and what it says otherwise.
#include "exchange/data_invert.h"
#include "platform/desktop/dialogs.h"
#include "support/fake_list_tools.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

// The two vectors are element-wise opposites. The mix of ticked and unticked rows means that
// ticking every row or clearing every row would match neither of them, and neither would a second
// inversion pass as one.
const std::vector<bool> kTicks = {true, false, true};
const std::vector<bool> kInverted = {false, true, false};

// Both lists start with the same rows and ticks, so a result can differ only through what
// data_invert did. The set is built anew for each case because an inversion changes its lists in
// place.
FakeListTools window_lists()
{
    FakeListTools lists;
    for (const char* name : {"ListView1", "ListView2"}) {
        FakeList& l = lists.list(QString::fromLatin1(name));
        l.captions = {"序号", "名称"};
        l.rows = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
        l.ticks = kTicks;
    }
    return lists;
}

TEST(DataInvert, EachWindowInvertsItsListInTheModesItAllows)
{
    struct Case {
        const char* window;
        const char* sub_page;
        const char* mode;
        const char* inverted;  // the list inverted, or nullptr
        const char* notice;    // the notice shown, or nullptr
        // Not compared when notice is nullptr, as the loop moves on before reaching it; those rows
        // hold 0.
        int timeout_ms;
    };
    const char* const kDelete = "选择删除才可反选";
    const char* const kAddOrDelete = "选择新增或删除才可反选";
    const char* const kUnsupported = "当前窗口不支持本操作";
    const std::vector<Case> cases = {
        {"系统基础数据", "", "删除", "ListView1", nullptr, 0},
        {"顾客名称", "", "新增", nullptr, kDelete, 1200},
        {"产品要求", "", "修改", nullptr, kDelete, 1200},
        {"使用日志", "", "删除", "ListView1", nullptr, 0},
        {"分发邮件", "超差数据", "新增", "ListView1", nullptr, 0},
        {"分发邮件", "群发数据", "删除", "ListView1", nullptr, 0},
        {"分发邮件", "群发数据", "查询", nullptr, kAddOrDelete, 1200},
        {"分发邮件", "人员管理", "新增", nullptr, kDelete, 1200},
        {"分发邮件", "人员管理", "删除", "ListView1", nullptr, 0},
        {"数据记录", "检验记录", "新增", "ListView1", nullptr, 0},
        {"数据记录", "检验记录", "查询", "ListView1", nullptr, 0},
        {"数据记录", "检验记录", "审核", "ListView1", nullptr, 0},
        {"数据记录", "过程参数", "删除", "ListView2", nullptr, 0},
        {"数据记录", "过程参数", "新增", nullptr, kDelete, 1200},
        {"数据记录", "检验用图", "删除", nullptr, nullptr, 0},
        {"项目设置", "检验项目", "删除", "ListView1", nullptr, 0},
        {"项目设置", "档案目录", "新增", nullptr, kDelete, 1200},
        {"表结构设置", "检验表头", "删除", "ListView1", nullptr, 0},
        {"报告设置", "模板设置", "修改", nullptr, kDelete, 1200},
        {"记录基础数据", "", "删除", "ListView1", nullptr, 0},
        {"颜色设置", "", "删除", nullptr, kUnsupported, 1800},
        {"工作台", "", "", nullptr, kUnsupported, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.sub_page + "/" + c.mode);
        // Made inside the loop, so the count of calls below belongs to one case alone.
        dialogs::Recorder rec;
        FakeListTools lists = window_lists();
        tick_invert::data_invert(
            test_shell::at(QString::fromUtf8(c.window), QString::fromUtf8(c.sub_page), QString::fromUtf8(c.mode)),
            &lists);
        // The list that should stay untouched is checked as well. In a case with inverted set to
        // nullptr, both lists must still hold kTicks.
        for (const char* name : {"ListView1", "ListView2"}) {
            // The null check has to come first, since it keeps a null name out of the comparison.
            const bool inverted = c.inverted && QString::fromLatin1(name) == QString::fromLatin1(c.inverted);
            EXPECT_EQ(lists.list_ticks(QString::fromLatin1(name)), inverted ? kInverted : kTicks) << name;
        }
        // A case may expect neither an inversion nor a notice, as 检验用图 does: the ticks stay and
        // nothing at all is said.
        if (!c.notice) {
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
            continue;
        }
        // Guards the calls[0] below; a failure here leaves the test, so the cases after it do not
        // run.
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("notice"));
        EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(rec.calls[0].timeout_ms, c.timeout_ms);
        EXPECT_EQ(rec.calls[0].style, dialogs::None);
        EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    }
}

TEST(DataInvert, AWindowWithoutItsListChangesNothing)
{
    dialogs::Recorder rec;
    // Delete mode is the one that 顾客名称 asks for in the table above, so the null tools, not the
    // mode, are what stops this call.
    tick_invert::data_invert(test_shell::at(QStringLiteral("顾客名称"), QString(), QStringLiteral("删除")), nullptr);
    FakeListTools empty;
    // With its lists present this same place and mode inverts ListView2. Here the tools exist but
    // hold no list, so no inversion may be counted and no notice shown.
    tick_invert::data_invert(
        test_shell::at(QStringLiteral("数据记录"), QStringLiteral("过程参数"), QStringLiteral("删除")), &empty);
    EXPECT_EQ(empty.inversions, 0);
    EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
