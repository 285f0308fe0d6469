// The checks that run when the focus leaves an entry cell; the current window's
// rules hold them.
#pragma once

#include "entry/entry_cells.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QStringList>

#include <functional>

namespace entry {

// What the checks need of the windows around the panel.
struct LeaveHooks {
    // The rows of a named value list (序号, 名称, 备注); empty when it has none.
    std::function<db::RowSet(const QString& name)> value_list;
    // The series selector and the list of the window 顾客名称.
    std::function<QStringList()> customer_series_entries;
    std::function<QString()> customer_series_text;
    std::function<void(const QString&)> set_customer_series_text;
    std::function<void()> clear_customer_list;
};

// The name of a text item's value list from the field part of its caption:
// every "▲" and every "0(0,0" removed.
QString text_item_list_name(const QString& field);

// The reserved-name refusal: "系统保留名称，不能设置" (2000 ms), the cell emptied
// and focused again.
void refuse_reserved(Panel& panel, int index);

// One leave of cell `index`: the checks of the current window's rules.
void leave_check(ShellState& shell, Panel& panel, int index, const LeaveHooks& hooks = LeaveHooks());

}  // namespace entry
