/*
 * Hands the leaving of a cell to the current window's rules, which do the checking, and passes
 * over the first cell unless those rules ask for it.
 */
#include "entry/leave_check.h"

#include "inspection/classify.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

namespace entry {

QString text_item_list_name(const QString& field)
{
    QString name = field;
    name.remove(text_item_marker());
    name.remove(QStringLiteral("0(0,0"));
    return name;
}

void refuse_reserved(Panel& panel, int index)
{
    dialogs::notice(QStringLiteral("系统保留名称，不能设置"), dialogs::Question, 2000);
    panel.set_text(index, QString());
    panel.take_focus(index);
}

void leave_check(ShellState& shell, Panel& panel, int index, const LeaveHooks& hooks)
{
    // Set ahead of the early returns, so the focused cell changes even where no check runs.
    shell.focused_cell = index;
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->leave_check) return;
    if (index == 0 && !rules->checks_first_cell) return;
    if (!panel.has(index)) return;
    rules->leave_check(shell, panel, index, hooks);
}

}  // namespace entry
