/*
 * Reads the operator accounts, turns them into list lines and deletes a picked one.
 * delete_operator ticks the picked row in a temporary list and passes it with delete_steps to the
 * shared list_frame::run_delete, which reports the removed positions. The steps look up user name
 * and department by column, so they depend on the order that line_of sets. The guards at the top
 * show their own message when they refuse, so callers need not add one.
 */
#include "admin/operators.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/reset_addresses.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

namespace operators {

list_frame::Line line_of(const OperatorRow& row, int position)
{
    // The order matters beyond display: delete_steps reads column 1 as the user name and column 2
    // as the department.
    return {QString::number(position),
            row.user_name,
            row.department,
            row.remark,
            row.role,
            row.in_use ? QStringLiteral("True") : QStringLiteral("False"),
            row.authority};
}

std::optional<std::vector<OperatorRow>> load_operators()
{
    const db::RowSet rs = statement::read(
        fun_ml::system_db_path(),
        QStringLiteral("SELECT \"ID_one\", \"UserName\", \"Department\", \"Remark\", \"PartName\", \"IsUser\", "
                       "\"Authority\" FROM \"MSysCaoZuo\" ORDER BY \"ID_one\""));
    // No value means that the read failed; an empty vector means that the table has no operators.
    if (rs.failed()) {
        dialogs::message(QStringLiteral("数据库出错，请勿改变文件"), QString(), dialogs::None);
        return std::nullopt;
    }
    std::vector<OperatorRow> rows;
    rows.reserve(std::size_t(rs.recordCount()));
    for (int r = 0; r < rs.recordCount(); ++r)
        rows.push_back({int(rs.at(0, r).toInt()), rs.text(1, r), rs.text(2, r), rs.text(3, r), rs.text(4, r),
                        rs.at(5, r).toInt() != 0, rs.text(6, r)});
    return rows;
}

bool admin_guard_refuses(const ShellState& shell, const QString& row_user_name)
{
    // Refuses only when the row is the built-in administrator's and the session is not his.
    if (!fun_ml::is_builtin_admin(row_user_name) || fun_ml::is_builtin_admin(shell.operator_name)) return false;
    dialogs::message(QStringLiteral("系统超级管理员，只有Admin才能修改自己权限！"), QStringLiteral("系统提示"),
                     dialogs::Information);
    return true;
}

bool department_listed(const QString& department)
{
    if (department == kAdminDepartment) return true;
    const db::RowSet rs = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kBasicData,
                                                   QStringLiteral("工作部门"), accessfield::ReadContext());
    // Without the column the loop is skipped, and the department is reported as not listed.
    const int name = rs.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name >= 0 && r < rs.recordCount(); ++r)
        if (rs.text(name, r) == department) return true;
    dialogs::message(department + QStringLiteral("在【系统设置→系统基础数据→工作部门】中不存在，请设置"),
                     QStringLiteral("系统提示"), dialogs::Information);
    return false;
}

list_frame::DeleteSteps delete_steps()
{
    list_frame::DeleteSteps steps;
    steps.path = fun_ml::system_db_path();
    steps.table = QStringLiteral("MSysCaoZuo");
    // The main window let only an administrator open the list; the button asks for its right alone.
    steps.admin_only = false;
    steps.category_check = false;
    steps.content_check = [](const list_frame::ListState& list) -> std::optional<list_frame::Box> {
        // The first ticked administrator line is enough to return the refusal box; unticked ones
        // do not matter.
        for (std::size_t i = 0; i < list.lines.size(); ++i)
            if (list.ticked[i] && fun_ml::is_builtin_admin(list.lines[i].value(1)))
                return list_frame::Box{QStringLiteral("Admin管理员不能删除"), false, 800};
        return std::nullopt;
    };
    steps.confirm_text = QStringLiteral("将删除数据，确定删除吗？");
    steps.confirm_title = QStringLiteral("提示");
    steps.confirm_icon = dialogs::Exclamation;
    steps.count_in_question = false;  // the picked operator, not ticked lines
    steps.delete_line = [](db::Connection& c, const list_frame::ListState& list, int line, QString& what) {
        // line counts from 0, while the number shown in column 0 of the same line counts from 1.
        const list_frame::Line& l = list.lines[std::size_t(line)];
        // The reset addresses confirmed for the account go with it.
        if (reset_address::forget_account(c, l.value(2), l.value(1)) &&
            c.exec(QStringLiteral("DELETE FROM \"MSysCaoZuo\" WHERE \"UserName\" = ? AND \"Department\" = ?"),
                   {l.value(1), l.value(2)}))
            return true;
        // The account is deleted only if forgetting its addresses succeeded, so the error belongs
        // to whichever of the two steps failed.
        what = c.error();
        return false;
    };
    steps.renumber = true;
    steps.store_order = false;  // the list keeps no stored order: it goes by ID_one
    steps.use_log = false;
    return steps;
}

DeleteResult delete_operator(ShellState& shell, const std::vector<OperatorRow>& rows, int picked)
{
    DeleteResult result;
    // Starts as a full copy, so after a refusal or failure the caller still gets the unchanged
    // list.
    result.rows = rows;
    list_frame::ListState list;
    list.delete_mode = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list.lines.push_back(line_of(rows[i], int(i) + 1));
        // At most one line is ticked, and none if picked is out of range.
        list.ticked.push_back(int(i) == picked);
    }
    // An empty list skips this notice and goes on to run_delete, which determines the outcome.
    if (!rows.empty() && (picked < 0 || picked >= int(rows.size()))) {
        dialogs::notice(QStringLiteral("请选择待删除操作人员"), dialogs::None, 800);
        result.outcome.kind = list_frame::DeleteOutcome::Refused;
        return result;
    }
    if (!rows.empty()) shell.command_path = QStringLiteral("操作员管理\\删除");
    result.outcome = list_frame::run_delete(shell, list, delete_steps());
    if (result.outcome.kind != list_frame::DeleteOutcome::Deleted) return result;
    for (int index : result.outcome.removed) {
        // Reads the untouched input rows, not the copy being shortened. Deleting one's own account
        // turns rights such as 1101 into 0000, so the session loses them at once.
        if (rows[std::size_t(index)].id == shell.operator_id)
            shell.authority.replace(QLatin1Char('1'), QLatin1Char('0'));
        // Erasing by position relies on the single ticked line; with several positions in rising
        // order, each erase would shift the later ones.
        result.rows.erase(result.rows.begin() + index);
    }
    return result;
}

}  // namespace operators
