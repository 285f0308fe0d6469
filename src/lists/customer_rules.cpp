// 顾客名称: the customers, filed under a series.
#include "lists/customer_rules.h"

#include "entry/leave_check.h"
#include "inspection/classify.h"
#include "lists/named_list_rules.h"
#include "platform/desktop/dialogs.h"
#include "saving/customer_savers.h"
#include "saving/data_input.h"
#include "saving/key_is_free.h"

namespace window_rules {

namespace {

// A series typed for a new customer takes the spelling of a series the selector holds.
void leave_series(const ShellState& shell, entry::Panel& panel, int index, const entry::LeaveHooks& hooks)
{
    // The caption decides whether the series field was left, but its text is read from and written
    // to cell 1.
    if (entry::field_of_caption(panel.caption(index)) != QStringLiteral("系列")) return;
    const QString typed = panel.text(1);
    const QString selected = hooks.customer_series_text ? hooks.customer_series_text() : QString();
    // Outside 新增, or when the typed series is the selected one, nothing is looked up and the
    // customer list stays.
    if (typed == selected || shell.current_operation != QStringLiteral("新增")) return;
    const QStringList entries = hooks.customer_series_entries ? hooks.customer_series_entries() : QStringList();
    for (const QString& entry : entries) {
        // A typed "abc" matches an entry "ABC"; the first match wins.
        if (entry.compare(typed, Qt::CaseInsensitive) != 0) continue;
        dialogs::notice(QStringLiteral("系列【") + typed + QStringLiteral("】已录入"), dialogs::Question, 1500);
        panel.set_text(1, entry);
        // The cell is read back after the change: if "ABC" was already selected, only the cell
        // needed putting right and the selector is left alone.
        if (panel.text(1) != selected && hooks.set_customer_series_text) hooks.set_customer_series_text(panel.text(1));
        return;
    }
    // Reached only when no entry matches: the series is new, so the customers listed for the
    // former one are cleared.
    if (hooks.clear_customer_list) hooks.clear_customer_list();
}

}  // namespace

WindowRules customer_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("顾客名称");
    r.class_name = QStringLiteral("Frm_system_customer");
    // Copies class_name, so it has to follow the line that sets it.
    r.move_target = r.class_name;
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_顾客名称");
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("顾客名称"), false, name, false, 0, 800});
    };
    r.leave_check = leave_series;
    named_list_rules(r, 1200);
    r.add = saving::save_customer;
    r.modify = saving::customerchange;
    return r;
}

}  // namespace window_rules
