// A window is served by every per-check operation through its rules alone, and
// a window without rules gets each operation's answer for an unknown window.
#include "entry/fake_panel.h"

#include "entry/focus_overlay.h"
#include "entry/key_filter.h"
#include "entry/leave_check.h"
#include "mainwindow/help_topics.h"
#include "mainwindow/layout_engine.h"
#include "mainwindow/mod_mdimain_input.h"
#include "mainwindow/record_menu.h"
#include "platform/desktop/dialogs.h"
#include "saving/data_input.h"
#include "shell/window_catalogue.h"
#include "startup/rights.h"

#include <gtest/gtest.h>

namespace {

// Absent from the list of program windows in the Registry test, so its answers must come from the
// rules registered here.
const QString kNewWindow = QStringLiteral("试验窗口");

// The rules a window of a later issue would bring in its own file.
window_rules::WindowRules new_window_rules(QStringList& saved_row, std::vector<int>& left)
{
    // The add and leave_check rules keep references to the caller's two containers, so they may
    // run only while those containers are alive.
    window_rules::WindowRules r;
    r.window_name = kNewWindow;
    r.class_name = QStringLiteral("Frm_trial");
    r.move_target = r.class_name;
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_试验");
    // Page 甲 alone has a layout; another page yields nullopt, which callers must test before use.
    // The struct is filled by position, so the order of the values matters.
    r.layout_source = [](const QString& page, const QString&) -> std::optional<window_rules::LayoutSource> {
        if (page != QStringLiteral("甲")) return std::nullopt;
        return window_rules::LayoutSource{QStringLiteral("试验表"), true, page, false, 1, 400};
    };
    r.key_filter = [](const ShellState&, int, const QString&, const QString&, QChar key) {
        return entry::allow_keys(key, QStringLiteral("0123456789"));
    };
    // Even an accepted digit must leave saving disabled for this window, while an unknown window
    // enables it on a key press.
    r.keys_enable_save = false;
    // Brings cell 0 into the live length check; a window without rules skips that cell.
    r.checks_first_cell = true;
    // The limit depends on the field name: 4 characters for 备注 and 2 for other fields. "123" in 名称
    // is therefore cut to "12", and "123456" in 备注 to "1234".
    r.cell_rule = [](const ShellState&, int, const QString& field) {
        return window_rules::CellRule{field == QStringLiteral("备注") ? 4 : 2};
    };
    r.leave_check = [&left](ShellState&, entry::Panel&, int index, const entry::LeaveHooks&) { left.push_back(index); };
    // The added "!" shows that the answer went through this rule and is not just the entry handed
    // back.
    r.overlay_choice = [](const ShellState&, const QString& entry) { return std::optional<QString>(entry + "!"); };
    r.commands_of_sub_page = true;
    r.labels_follow_series = [](const QString& page) { return page == QStringLiteral("甲"); };
    // Copies the row out so the test can see what the dispatch passed, then reports Saved without
    // writing anything.
    r.add = [&saved_row](saving::SaveContext&, QStringList& row) {
        saved_row = row;
        saving::SaveOutcome o;
        o.result = SaveResult::Saved;
        return o;
    };
    return r;
}

// GoogleTest builds this anew for each test, so dialogs and shell fields do not carry over from
// one test to the next.
struct Catalogue : testing::Test {
    dialogs::Recorder seen;
    ShellState shell;
};

TEST_F(Catalogue, ANewWindowIsServedThroughItsRulesAlone)
{
    QStringList saved_row;
    std::vector<int> left;
    // Must come before the first lookup, because the operations below find the window by its name.
    window_catalogue::register_rules(new_window_rules(saved_row, left));
    shell.window_name = kNewWindow;

    // Layout, help, move target and the entry area.
    const auto source = mod_mdimain_set::layout_source(kNewWindow, QStringLiteral("甲"), QString());
    // Stops the test on a missing layout, since the next lines dereference the optional.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->table, QStringLiteral("试验表"));
    EXPECT_TRUE(source->size_database);
    EXPECT_FALSE(mod_mdimain_set::layout_source(kNewWindow, QStringLiteral("乙"), QString()));
    // The topic joins page and anchor with "#"; the unknown window further down gets a page with
    // no anchor.
    EXPECT_EQ(help_topics::topic_for_window(kNewWindow).text(), QStringLiteral("3.3.系统设置.htm#_试验"));
    EXPECT_EQ(mod_mdimain_input::move_target(kNewWindow), QStringLiteral("Frm_trial"));
    // Comparing with true also fails on nullopt, which is the answer for a window without rules.
    EXPECT_EQ(mod_mdimain_input::entry_area_visible(kNewWindow), true);

    // Keys, the live check (cell 0 included) and the leave check.
    const entry::KeyOutcome letter = entry::key_press(shell, 1, QStringLiteral("(2)名称"), QString(), QLatin1Char('a'));
    // A refused key comes back as a null QChar; an accepted one, such as '7' below, comes back
    // unchanged.
    EXPECT_TRUE(letter.key.isNull());
    EXPECT_FALSE(letter.save_enabled);
    EXPECT_EQ(entry::key_press(shell, 1, QStringLiteral("(2)名称"), QString(), QLatin1Char('7')).key, QLatin1Char('7'));
    FakePanel panel(shell, {QStringLiteral("名称"), QStringLiteral("备注")});
    panel.change(0, QStringLiteral("123"));
    panel.change(1, QStringLiteral("123456"));
    EXPECT_EQ(panel.texts, (QStringList{"12", "1234"}));
    // One dialog per cut cell, in the order of the changes. The size is asserted first because the
    // next lines index into the calls.
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_EQ(seen.calls[0].text, QStringLiteral("此处最多只能录入2个字符"));
    EXPECT_EQ(seen.calls[1].text, QStringLiteral("此处最多只能录入4个字符"));
    entry::leave_check(shell, panel, 0);
    entry::leave_check(shell, panel, 1);
    EXPECT_EQ(left, (std::vector<int>{0, 1}));
    EXPECT_EQ(entry::overlay_choice(shell, QStringLiteral("显示")), QStringLiteral("显示!"));

    // The add dispatch hands the saver one text per entry cell.
    saving::EntryCells cells;
    // Three texts but an entry cell count of 2, so the saver must receive "1" and "甲" and never
    // see the third.
    cells.texts = {QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("不算")};
    shell.entry_cell_count = 2;
    const saving::WindowView view;
    saving::SaveContext ctx{shell, cells, view};
    EXPECT_TRUE(saving::data_input(ctx).saved());
    EXPECT_EQ(saved_row, (QStringList{"1", "甲"}));

    // The rights check takes a command as one of the sub-page; the series labels follow its selector.
    shell.command_path = QStringLiteral("导入");
    // The command belongs to a sub-page here, so the right asked for is named after the sub-page:
    // empty without one, 甲 once it is set.
    shell.sub_page.clear();
    EXPECT_TRUE(fun_ml::right_target(shell).function.isEmpty());
    shell.sub_page = QStringLiteral("甲");
    EXPECT_EQ(fun_ml::right_target(shell).function, QStringLiteral("甲"));
    EXPECT_EQ(record_menu::series_window_class(kNewWindow), QStringLiteral("Frm_trial"));
    // An old value that differs from both lookup results, so the checks can tell an update from a
    // skipped one.
    shell.current_series = QStringLiteral("旧");
    record_menu::label_restore(shell, [](const QString&) { return QStringLiteral("S9"); });
    EXPECT_EQ(shell.current_series, QStringLiteral("S9"));
    shell.sub_page = QStringLiteral("乙");
    // The rule says no for 乙, so S8 must be ignored and the S9 from the previous call must stay.
    record_menu::label_restore(shell, [](const QString&) { return QStringLiteral("S8"); });
    EXPECT_EQ(shell.current_series, QStringLiteral("S9")) << "a page whose labels do not follow";
}

TEST_F(Catalogue, AWindowWithoutRulesGetsTheAnswersForAnUnknownWindow)
{
    const QString unknown = QStringLiteral("没有的窗口");
    shell.window_name = unknown;
    EXPECT_FALSE(mod_mdimain_set::layout_source(unknown, QString(), QString()));
    EXPECT_EQ(help_topics::topic_for_window(unknown).text(), QStringLiteral("2.3.程序设计思路.htm"));
    EXPECT_TRUE(mod_mdimain_input::move_target(unknown).isEmpty());
    // The answer is nullopt rather than false: no rule speaks for this window, which differs from
    // a rule that hides the area.
    EXPECT_EQ(mod_mdimain_input::entry_area_visible(unknown), std::nullopt);

    const entry::KeyOutcome key = entry::key_press(shell, 1, QStringLiteral("(2)名称"), QString(), QLatin1Char('a'));
    // Without a key filter the letter that the trial window refused passes through.
    EXPECT_EQ(key.key, QLatin1Char('a'));
    EXPECT_TRUE(key.save_enabled);
    EXPECT_FALSE(entry::overlay_choice(shell, QStringLiteral("显示")));
    EXPECT_FALSE(entry::got_focus(shell, 1, QStringLiteral("(2)名称")).overlay_cell);

    // Cell 0 is not checked; the others keep to 50 characters.
    FakePanel panel(shell, {QStringLiteral("名称"), QStringLiteral("备注")});
    // Both cells get 60 characters; cell 0 keeps them all and cell 1 is cut to 50.
    panel.change(0, QString(60, QLatin1Char('x')));
    panel.change(1, QString(60, QLatin1Char('x')));
    EXPECT_EQ(panel.texts.at(0).size(), 60);
    EXPECT_EQ(panel.texts.at(1).size(), 50);

    saving::EntryCells cells;
    const saving::WindowView view;
    saving::SaveContext ctx{shell, cells, view};
    const saving::SaveOutcome out = saving::data_input(ctx);
    EXPECT_EQ(out.result, SaveResult::Refused);
    ASSERT_FALSE(seen.calls.empty());
    // Looks at the last dialog, since the length check above may already have added one of its
    // own.
    EXPECT_EQ(seen.calls.back().text, QStringLiteral("当前窗口不支持数据保存"));

    shell.command_path = QStringLiteral("导入");
    // Without sub-page commands the right falls back to the window's own name, even with a command
    // path set.
    EXPECT_EQ(fun_ml::right_target(shell).function, unknown);
    EXPECT_TRUE(record_menu::series_window_class(unknown).isEmpty());
}

// Registers nothing itself, so the rules must already be in the catalogue when it is asked.
TEST(Registry, EveryWindowOfTheProgramHasItsRules)
{
    for (const char* w : {"工作台", "系统基础数据", "顾客名称", "产品要求", "颜色设置", "使用日志", "分发邮件",
                          "数据记录", "项目设置", "表结构设置", "报告设置", "记录基础数据"}) {
        const window_rules::WindowRules* rules = window_catalogue::rules_of(QString::fromUtf8(w));
        // A window without rules yields a null pointer, so this must stop the test before the
        // pointer is used.
        ASSERT_NE(rules, nullptr) << w;
        // The name inside the rules must equal the key they were found by.
        EXPECT_EQ(rules->window_name, QString::fromUtf8(w));
        EXPECT_FALSE(rules->class_name.isEmpty()) << w;
        EXPECT_FALSE(rules->help_page.isEmpty()) << w;
    }
}

}  // namespace
