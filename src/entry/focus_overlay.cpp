/*
 * Routes the entering of a cell and the choices of its overlay to the rules of the window named in
 * the shell state. A window without rules, or without the handler in question, gets the neutral
 * result: nothing happens and nothing is written.
 */
#include "entry/focus_overlay.h"

#include "shell/window_catalogue.h"

namespace entry {

FocusOutcome got_focus(const ShellState& shell, int index, const QString& caption)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->got_focus) return FocusOutcome();
    return rules->got_focus(shell, index, caption);
}

QStringList overlay_entries(OverlayKind kind)
{
    switch (kind) {
        case OverlayKind::Length:
            // These texts go back to the window's overlay_choice rule as they stand, and their
            // order gives the index that overlay_preselect returns.
            return {QStringLiteral("短(50字符内)"), QStringLiteral("长(255字符内)"),
                    QStringLiteral("很长(2000字符内)")};
        case OverlayKind::Show:
            return {QStringLiteral("显示"), QStringLiteral("隐藏")};
        case OverlayKind::None:
            break;
    }
    return {};
}

std::optional<QString> overlay_choice(const ShellState& shell, const QString& entry)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->overlay_choice) return std::nullopt;
    return rules->overlay_choice(shell, entry);
}

int overlay_preselect(const ShellState& shell, OverlayKind kind, const QString& cell_text)
{
    const QStringList entries = overlay_entries(kind);
    for (int i = 0; i < entries.size(); ++i)
        if (overlay_choice(shell, entries.at(i)) == cell_text) return i;
    return 0;
}

}  // namespace entry
