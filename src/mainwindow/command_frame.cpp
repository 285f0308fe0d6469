/*
 * Runs a menu command through a fixed chain of checks, then its action, then the follow-up steps.
 * The menu item says which steps apply, Checks and Hooks supply them as replaceable functions, and
 * run takes them in order and returns at the first refusal. The command path in the shared shell
 * state links the steps: it is written before the rights are tested and is cleared by PathGuard
 * when run returns.
 */
#include "mainwindow/command_frame.h"

#include "data/lookups.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"
#include "startup/version_gate.h"

namespace command_frame {

namespace {

// Empties panel 9 when the command ends, whichever way it ends.
class PathGuard {
public:
    explicit PathGuard(ShellState& shell) : shell_(shell) {}
    ~PathGuard()
    {
        if (armed_) shell_.command_path.clear();
    }
    // Called once run has written the path. An unarmed guard leaves the path alone, so an item
    // without a word does not wipe one that was set elsewhere.
    void arm() { armed_ = true; }

private:
    ShellState& shell_;
    bool armed_ = false;
};

}  // namespace

Checks default_checks()
{
    Checks c;
    c.version_check = [](const ShellState& shell) { return start_check::version_check(shell); };
    c.right_check = [](const ShellState& shell) { return fun_ml::right_check(shell); };
    c.admin_check = [](const ShellState& shell) { return fun_ml::admin_check(shell); };
    c.series_labels_refresh = [](ShellState& shell) { refresh_series_labels(shell); };
    c.operator_version_check = [](const ShellState& shell) { return operator_version_check(shell); };
    return c;
}

bool operator_version_check(const ShellState& shell)
{
    const start_check::Version program = start_check::program_version();
    // With database version 5.1, program 5.1 passes at once. Program 5.2 passes only if the
    // settings cell reads exactly 5.2; neither 5.1 nor 5.3 will do.
    if (program <= start_check::version_value(shell.database_version)) return true;
    // A newer program: the settings must name this very version (an empty or
    // non-numeric cell reads 0.0, which is no program version).
    if (start_check::version_value(settings_store::cell(settings_store::cells::kRequiredVersion)) == program)
        return true;
    dialogs::notice(
        QStringLiteral("主程序已升级，需系统管理员：\r\r  2) 执行【系统设置→操作员管理→更新全部用户操作权限】\r"
                       "     设置后即可正常使用"),
        dialogs::None, 8000, dialogs::program_caption());
    return false;
}

Outcome run(ShellState& shell, const menu_tree::Item& item, const Hooks& hooks, const std::function<bool()>& action,
            const Checks& checks)
{
    using menu_tree::Gate;
    PathGuard guard(shell);

    // A refusal here leaves the choice overlay as it was, while the AfterOverlay gate refuses with
    // the overlay already hidden. A version check that is not set lets the command pass.
    if (item.gate == Gate::BeforeOverlay && checks.version_check && !checks.version_check(shell))
        return Outcome::VersionRefused;
    if (item.hide_overlay && hooks.hide_overlay) hooks.hide_overlay();
    if (item.gate == Gate::AfterOverlay && checks.version_check && !checks.version_check(shell))
        return Outcome::VersionRefused;

    if (item.word != menu_tree::Word::None) {
        shell.command_path = item.command_path();
        guard.arm();
    }

    // Comes before the right check, so the labels are refreshed even if the operator is then
    // refused.
    if (item.series_refresh_before_right && checks.series_labels_refresh) checks.series_labels_refresh(shell);
    // Here a check that is not set refuses, unlike the version checks: a wanted right that cannot
    // be tested is not granted.
    if (item.right_check && !(checks.right_check && checks.right_check(shell))) return Outcome::RightRefused;
    if (item.admin_check && !(checks.admin_check && checks.admin_check(shell))) return Outcome::AdminRefused;
    if (item.gate == Gate::OperatorVersion && checks.operator_version_check && !checks.operator_version_check(shell))
        return Outcome::ActionEnded;

    // The action then runs with an empty path; the checks above have already used it.
    if (item.clear_path_before_action) shell.command_path.clear();
    // A missing action counts as one that ended early, so the follow-up steps are left out.
    const bool done = action ? action() : false;
    if (!done) return Outcome::ActionEnded;

    // Emptied before picturevisual, which thus runs on the cleared drawing fields.
    if (item.after == menu_tree::After::ClearDrawing) {
        shell.drawing_caption_shown.clear();
        shell.drawing_number.clear();
    }
    if (item.after != menu_tree::After::None && hooks.picturevisual) hooks.picturevisual();
    return Outcome::Done;
}

}  // namespace command_frame
