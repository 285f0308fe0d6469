/*
 * Holds the window records in one map by name and hands the entry row to the current window's add
 * saver.
 */
#include "shell/window_catalogue.h"

#include "platform/desktop/dialogs.h"

#include <map>

namespace window_catalogue {

namespace {

std::map<QString, window_rules::WindowRules>& catalogue()
{
    // Built on the first call, so registering during static initialisation works in any order.
    static std::map<QString, window_rules::WindowRules> windows;
    return windows;
}

}  // namespace

void register_rules(window_rules::WindowRules rules)
{
    const QString name = rules.window_name;
    catalogue().insert_or_assign(name, std::move(rules));
}

const window_rules::WindowRules* rules_of(const QString& window_name)
{
    const auto it = catalogue().find(window_name);
    // Map entries do not move, so the pointer survives later registrations; registering the same
    // name again overwrites the record behind it.
    return it == catalogue().end() ? nullptr : &it->second;
}

saving::SaveOutcome add_entry_row(saving::SaveContext& ctx)
{
    const window_rules::WindowRules* rules = rules_of(ctx.shell.window_name);
    if (!rules || !rules->add) {
        dialogs::notice(QStringLiteral("当前窗口不支持数据保存"), dialogs::None, 1500);
        return saving::SaveOutcome::refused();
    }
    QStringList row;
    for (int i = 0; i < ctx.shell.entry_cell_count; ++i) row << ctx.cells.text(i);
    return rules->add(ctx, row);
}

}  // namespace window_catalogue
