// The operator's rights: may he run the current command, audit the record in
// the entry cells, use an administrator's command? Each check reads the
// session and the panels of the shell state, shows its own notice and answers
// false when the caller must stop.
#pragma once

#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

namespace fun_ml {

// The function (a T_System name) and the command word that right_check looks up.
struct RightTarget {
    QString function;
    QString command;
};
RightTarget right_target(const ShellState& shell);

// Whether the operator may run the current command: the function's code in
// T_System, the command's row under it (执行: the function's own row), and the
// character of the operator's rights at that row's 序号.
bool right_check(const ShellState& shell);

// What the window shows of the record to be audited: the column captions of
// its list, in order, and the texts of the entry cells Text1(0), Text1(1), ...
struct AuditRecord {
    QStringList list_headers;
    QStringList entry_cells;
};

// Whether the operator may audit the record: a 系统管理员 always, a 普通用户
// never; anyone else only a record entered by an operator of his own
// department, where the window shows who entered it (数据记录, and 项目设置 on
// 档案目录).
bool audit_right_check(const ShellState& shell, const AuditRecord& record);

// Whether the operator is a 系统管理员.
bool admin_check(const ShellState& shell);

// The built-in administrator: the one account named admin, in any letter
// case. It always remains: it is never deleted, keeps its role, its use and
// the rights of operator management, and no second account takes its name.
bool is_builtin_admin(const QString& user_name);

}  // namespace fun_ml
