// The operator list 操作员管理: the accounts of MSysCaoZuo, the guards of its
// buttons and the delete of an account.
#pragma once

#include "lists/list_frame.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace operators {

inline const QString kAdminDepartment = QStringLiteral("系统管理");

// One account as the list shows it and the editor reads it.
struct OperatorRow {
    int id = 0;  // ID_one
    QString user_name;
    QString department;
    QString remark;
    QString role;
    bool in_use = false;
    QString authority;
};

// The line of the list: the position 1..n, then user name, department,
// remark, role, "True"/"False" and the rights string.
list_frame::Line line_of(const OperatorRow& row, int position);

// Every account by ID_one. A read that fails shows "数据库出错，请勿改变文件"
// and gives nothing, so that no half-read list is shown.
std::optional<std::vector<OperatorRow>> load_operators();

// 修改's first step: the built-in administrator's account is opened only by
// himself (the session tells who is logged in). Shows the box and answers
// true when 修改 must stop.
bool admin_guard_refuses(const ShellState& shell, const QString& row_user_name);

// Whether an account's department may be opened in 修改: a value of the list
// 工作部门, or 系统管理. Shows the box that names the department when not.
bool department_listed(const QString& department);

// The delete chain of the list: the account of the picked line, refused for
// the built-in administrator before the question, by user name and
// department, no usage-log row.
list_frame::DeleteSteps delete_steps();

struct DeleteResult {
    list_frame::DeleteOutcome outcome;
    std::vector<OperatorRow> rows;  // the accounts that remain, in list order
};
// 删除 on the picked line (-1: none): "没有数据可删除" for an empty list,
// "请选择待删除操作人员" without a picked line, then the chain. Deleting one's
// own account turns every "1" of the session's rights into "0", once the
// delete has committed.
DeleteResult delete_operator(ShellState& shell, const std::vector<OperatorRow>& rows, int picked);

}  // namespace operators
