// The command frame over the whole menu tree, with the program's own checks
// against the shipped rights catalogue.
#include "mainwindow/command_frame.h"
#include "mainwindow/menu_tree.h"
#include "platform/desktop/dialogs.h"
#include "startup/version_gate.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using menu_tree::Item;

// Fixture for running menu items through command_frame::run: the shell state goes in, a lambda
// stands for the item's action, and the test then reads the outcome, the shell, the hook counters
// and the recorded dialogs. googletest builds it anew for each test, so rows and shell values
// changed by one test don't reach the next.
struct MenusFrame : ::testing::Test {
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell = test_shell::admin(QStringLiteral("工作台"));
    // Neither counter is reset within a test, so a loop over several items has to compare the
    // values before and after each run.
    int overlay_hidden = 0;
    int pictures = 0;
    command_frame::Hooks hooks{[this] { ++overlay_hidden; }, [this] { ++pictures; }};

    void SetUp() override
    {
        // Equal versions let the gated items through; a test that wants a refusal overwrites this
        // value afterwards.
        shell.database_version = start_check::program_version_text();
        // The series B7 is what ProductRequirementsRefreshesTheSeriesEvenWhenRefused expects to
        // find in the shell.
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO \"基础资料\" VALUES (1, '系列', 'B7', '')"));
    }

    // Loops call this again for each item, because an item with After::ClearDrawing empties the
    // number and the next one would start without a drawing.
    void open_drawing()
    {
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("A-100");
    }

    // The pointers lead into the menu tree itself, so they hold only as long as the tree does.
    // Separators are left out because they have no command to run.
    static std::vector<const Item*> all_items()
    {
        std::vector<const Item*> out;
        for (const auto& m : menu_tree::tree())
            for (const auto& it : m.items)
                if (!it.is_separator()) out.push_back(&it);
        return out;
    }
};

TEST_F(MenusFrame, EveryItemRunsItsActionWithItsPathAndEndsWithPanel9Empty)
{
    for (const Item* it : all_items()) {
        SCOPED_TRACE(it->object_name().toStdString());
        open_drawing();
        // This marker differs from every path and from the empty one, so an action that was never
        // called can't pass for one that saw an empty panel.
        QString seen = QStringLiteral("<not run>");
        const int overlay_before = overlay_hidden, pictures_before = pictures;
        const auto outcome = command_frame::run(shell, *it, hooks, [&] {
            seen = shell.command_path;
            return true;
        });
        EXPECT_EQ(outcome, command_frame::Outcome::Done);
        // The path is read inside the action, since by the time run returns it is empty for either
        // kind of item.
        EXPECT_EQ(seen, it->clear_path_before_action ? QString() : it->command_path());
        EXPECT_TRUE(shell.command_path.isEmpty());
        EXPECT_EQ(overlay_hidden - overlay_before, it->hide_overlay ? 1 : 0);
        // Clearing the drawing and calling the second hook go together: both happen for
        // After::ClearDrawing, and neither happens for other items.
        const bool opened_list = it->after == menu_tree::After::ClearDrawing;
        EXPECT_EQ(shell.drawing_number.isEmpty(), opened_list);
        EXPECT_EQ(pictures - pictures_before, opened_list ? 1 : 0);
    }
    // Checked once after the loop: with an administrator and equal versions, no item in the whole
    // tree may raise a dialog.
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join(QLatin1Char('|')).toStdString();
}

// What panel 9 shows while a command of each menu runs.
TEST_F(MenusFrame, Panel9ShowsTheCommandWhileItRuns)
{
    const struct {
        const char* array;
        int index;
        const char* path;
    } cases[] = {
        {"system_set", 1, "顾客名称\\打开"},
        {"system_safe_set", 1, "数据初始化\\执行"},
        {"system_safe_set", 4, "更改密码\\执行"},
        {"system_data_input", 3, "使用日志\\打开"},
        {"system_data_input", 4, "数据备份\\执行"},
        {"system_data_input", 5, "数据还原\\打开"},
        {"system_data_input", 6, ""},
        {"system_data_input", 8, "退出系统\\打开"},
        {"caozhuo", 2, "数据导入"},
        {"use_tool", 3, "计算器\\打开"},
        {"use_tool", 6, "分发邮件\\打开"},
        {"product_report", 0, "数据记录\\打开"},
        {"help_other", 5, "检查更新\\打开"},
    };
    for (const auto& c : cases) {
        const Item* it = menu_tree::find(QString::fromUtf8(c.array), c.index);
        ASSERT_NE(it, nullptr) << c.array << c.index;
        QString seen = QStringLiteral("<not run>");
        EXPECT_EQ(command_frame::run(shell, *it, hooks, [&] {
                      seen = shell.command_path;
                      return true;
                  }),
                  command_frame::Outcome::Done)
            << c.array << c.index;
        EXPECT_EQ(seen, QString::fromUtf8(c.path)) << c.array << c.index;
        EXPECT_TRUE(shell.command_path.isEmpty());
    }
    // An index without an item gives null, while a separator has an index of its own and is found.
    // Here 7 is the separator between the commands 6 and 8 of the same menu.
    EXPECT_EQ(menu_tree::find(QStringLiteral("system_safe_set"), 0), nullptr);
    EXPECT_TRUE(menu_tree::find(QStringLiteral("system_data_input"), 7)->is_separator());
}

TEST_F(MenusFrame, VersionGateRefusesBeforePanel9AndLeavesTheDrawing)
{
    shell.database_version = QStringLiteral("0.5");
    for (const Item* it : all_items()) {
        SCOPED_TRACE(it->object_name().toStdString());
        open_drawing();
        rec.clear();
        bool ran = false;
        // The assignment yields true, so the lambda both records the call and reports success.
        const auto outcome = command_frame::run(shell, *it, hooks, [&] { return ran = true; });
        // Only these two gate values refuse here; an item with another value must run its action
        // even against this older database.
        const bool gated = it->gate == menu_tree::Gate::BeforeOverlay || it->gate == menu_tree::Gate::AfterOverlay;
        EXPECT_EQ(ran, !gated);
        if (gated) {
            EXPECT_EQ(outcome, command_frame::Outcome::VersionRefused);
            EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));
            // The recorder is cleared for each item, so one call means one notice per refusal.
            // ASSERT stops the test before calls[0] is read from an empty list.
            ASSERT_EQ(rec.calls.size(), 1u);
            EXPECT_EQ(rec.calls[0].timeout_ms, 8000);  // the database is older than the program
        }
        EXPECT_TRUE(shell.command_path.isEmpty());
    }
}

TEST_F(MenusFrame, RefusedRightEndsWithItsNoticeAndNothingOpened)
{
    shell.role = QStringLiteral("普通用户");
    // With '0' in every position, each item that has right_check is refused, whichever position it
    // looks at.
    shell.authority = QString(125, QLatin1Char('0'));
    for (const Item* it : all_items()) {
        SCOPED_TRACE(it->object_name().toStdString());
        open_drawing();
        rec.clear();
        bool ran = false;
        const auto outcome = command_frame::run(shell, *it, hooks, [&] { return ran = true; });
        EXPECT_TRUE(shell.command_path.isEmpty());
        // The right is tested before the role: an item with both flags would have to end with
        // RightRefused, not AdminRefused.
        if (it->right_check) {
            EXPECT_EQ(outcome, command_frame::Outcome::RightRefused);
            EXPECT_FALSE(ran);
            EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));
            EXPECT_TRUE(rec.texts().contains(QStringLiteral("你没有操作权限")));
        } else if (it->admin_check) {
            EXPECT_EQ(outcome, command_frame::Outcome::AdminRefused);
            EXPECT_FALSE(ran);
        } else {
            EXPECT_TRUE(ran);  // 颜色设置, 更改密码, the tools, backup, exit, help
        }
    }
}

TEST_F(MenusFrame, AdministratorCommandsRefuseAnyOtherRole)
{
    // Only the role changes. The authority stays as the fixture set it, so the right checks pass
    // and the role alone decides.
    shell.role = QStringLiteral("部门管理员");
    const QStringList admin_only = {QStringLiteral("system_safe_set_1"), QStringLiteral("system_safe_set_3"),
                                    QStringLiteral("system_data_input_3"), QStringLiteral("system_data_input_5"),
                                    QStringLiteral("system_data_input_6")};
    for (const Item* it : all_items()) {
        SCOPED_TRACE(it->object_name().toStdString());
        rec.clear();
        bool ran = false;
        const auto outcome = command_frame::run(shell, *it, hooks, [&] { return ran = true; });
        // This works in both directions: a listed item without the flag fails, and so does a
        // flagged item missing from the list. A change to admin_check in the tree therefore needs
        // the same change here.
        EXPECT_EQ(it->admin_check, admin_only.contains(it->object_name()));
        EXPECT_EQ(ran, !it->admin_check);
        if (it->admin_check) {
            EXPECT_EQ(outcome, command_frame::Outcome::AdminRefused);
            ASSERT_FALSE(rec.calls.empty());
            EXPECT_EQ(rec.last()->text, QStringLiteral("本命令需系统管理员才可操作"));
        }
        EXPECT_TRUE(shell.command_path.isEmpty());
    }
}

TEST_F(MenusFrame, ProductRequirementsRefreshesTheSeriesEvenWhenRefused)
{
    shell.authority = QString(125, QLatin1Char('0'));
    // A stale value that must be replaced by B7 although the run ends in RightRefused, which shows
    // that the refresh doesn't depend on the right.
    shell.current_series = QStringLiteral("old");
    const auto outcome =
        command_frame::run(shell, *menu_tree::find(QStringLiteral("system_set"), 2), hooks, [] { return true; });
    EXPECT_EQ(outcome, command_frame::Outcome::RightRefused);
    EXPECT_EQ(shell.current_series, QStringLiteral("B7"));
}

TEST_F(MenusFrame, OperatorManagementComparesTheVersions)
{
    const Item& item = *menu_tree::find(QStringLiteral("system_safe_set"), 3);
    const start_check::Version program = start_check::program_version();
    // Returns whether the action was reached. The recorder is cleared first, so the checks that
    // follow a call see the dialogs of that run only.
    auto run = [&] {
        rec.clear();
        bool opened = false;
        command_frame::run(shell, item, hooks, [&] { return opened = true; });
        EXPECT_TRUE(shell.command_path.isEmpty());
        return opened;
    };

    EXPECT_TRUE(run());  // equal versions
    // An older database, also one whose minor number is larger than the program's.
    shell.database_version = start_check::version_text({program.major - 1, 10});
    // With the database older, the value in row 7 decides. The major number counts before the
    // minor: for a program 3.2 the database would be 2.10, still older. NULL here means refusal.
    exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"超下偏差\" = NULL WHERE \"序号\" = 7"));
    EXPECT_FALSE(run());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].timeout_ms, 8000);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("主程序已升级，需系统管理员：\r\r  2) 执行【系统设置→操作员管理→更新全部用户操作权限】\r"
                                                "     设置后即可正常使用"));
    // Text that is no version is refused just as NULL is.
    exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"超下偏差\" = 'x' WHERE \"序号\" = 7"));
    EXPECT_FALSE(run());
    // The program's own version in this cell opens the window without a notice, although
    // shell.database_version is still the older one.
    exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"超下偏差\" = '%1' WHERE \"序号\" = 7")
                                   .arg(start_check::program_version_text()));
    EXPECT_TRUE(run());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MenusFrame, ColourWindowOpensWithPanel9AlreadyEmptyAndNoRightsCheck)
{
    // No rights are left at all, so Outcome::Done shows that this item doesn't ask for one.
    shell.authority.clear();
    QString seen = QStringLiteral("<not run>");
    const auto outcome = command_frame::run(shell, *menu_tree::find(QStringLiteral("system_set"), 3), hooks, [&] {
        seen = shell.command_path;
        return true;
    });
    EXPECT_EQ(outcome, command_frame::Outcome::Done);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MenusFrame, AnActionThatEndsEarlyKeepsTheDrawing)
{
    open_drawing();
    const auto outcome =
        command_frame::run(shell, *menu_tree::find(QStringLiteral("system_set"), 0), hooks, [] { return false; });
    // An action returning false skips the steps that follow a success, so the drawing stays and
    // the picture hook isn't called; the command path is emptied all the same.
    EXPECT_EQ(outcome, command_frame::Outcome::ActionEnded);
    EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));
    EXPECT_EQ(pictures, 0);
    EXPECT_TRUE(shell.command_path.isEmpty());
}

}  // namespace
