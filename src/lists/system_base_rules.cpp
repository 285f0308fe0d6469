// 系统基础数据: the base lists, the series among them.
#include "lists/system_base_rules.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "entry/leave_check.h"
#include "inspection/classify.h"
#include "lists/named_list_rules.h"
#include "saving/base_data_savers.h"
#include "saving/key_is_free.h"

namespace window_rules {

namespace {

// A new list name may not be a reserved one; a series name not a table of the system.
void leave_name(entry::Panel& panel, int index)
{
    // Cells other than cell 2, the name, leave without a check here.
    if (index != 2) return;
    const QString name = panel.text(2);
    const bool series_row = panel.text(1) == QStringLiteral("系列");
    // The lookup gets the name trimmed and in lower case, so " ABC " is looked up as "abc". The
    // table name check gets the text as typed, and only runs when cell 1 reads 系列 and the first
    // lookup found nothing.
    const bool reserved = fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("基础资料"),
                                                     QStringLiteral("新增序列"), name.trimmed().toLower()) ||
                          (series_row && fun_ml::is_fixed_table_name(name));
    if (reserved) {
        entry::refuse_reserved(panel, 2);
        return;
    }
    // Reached only by names that were not refused above, so one leaving shows at most one of the
    // two answers.
    if (series_row) fun_ml::special_char_check(name, QStringLiteral("名称"));
}

}  // namespace

WindowRules system_base_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("系统基础数据");
    r.class_name = QStringLiteral("Frm_system_base_set");
    r.move_target = r.class_name;
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_系统基础数据");
    // The lambda holds its own copy of the window name, because r is a local that is gone by the
    // time the layout is asked for.
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("基础资料"), false, name, false, 0, 800});
    };
    r.leave_check = [](ShellState&, entry::Panel& panel, int index, const entry::LeaveHooks&) {
        leave_name(panel, index);
    };
    named_list_rules(r, 3000);
    // add and modify are set after named_list_rules, so these savers stand whatever that call put
    // there.
    r.add = saving::save_system_base;
    r.modify = saving::systemchange;
    return r;
}

}  // namespace window_rules
