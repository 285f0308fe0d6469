// The usage log: one row of 使用日志 per recorded action.
#pragma once

#include <QString>

namespace use_log {

// What one row records, as the status panels show it.
struct Entry {
    QString user_panel;  // panel 5: "当前用户：" + department + "/" + name
    QString window_name;
    QString sub_page;
    QString drawing;  // status_panel_value
    QString current_operation;
};

// Appends one row: department (the user panel before its first "/", without
// "当前用户："), user name (after its last "/"), date and time now, window,
// sub-page, the open drawing and the current operation. False when it could
// not be written.
bool write_use_log(const Entry& entry);

}  // namespace use_log
