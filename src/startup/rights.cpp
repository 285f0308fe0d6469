/*
 * Decides whether the operator may go on with a command, an audit or an administrator's command,
 * from the shell state and the system database. right_check lets right_target turn the panel texts
 * into a function and a command word, follows T_System from the function's code to the command's
 * row, and uses that row's 序号 as a position in the operator's authority string. audit_right_check
 * goes by role first and after that by the department of whoever entered the record. A table that
 * cannot be read refuses, just as a missing right does.
 */
#include "startup/rights.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

namespace fun_ml {

namespace {

const QString kNoRight = QStringLiteral("你没有操作权限");

// Returns false so that a caller can show the notice and leave in one statement.
bool refuse()
{
    dialogs::notice(kNoRight, dialogs::None, 1200);
    return false;
}

bool refuse_unreadable(const QString& error)
{
    dialogs::notice(kNoRight + QStringLiteral("（权限目录无法读取：") + error + QStringLiteral("）"), dialogs::None,
                    1200);
    return false;
}

}  // namespace

// A path such as "A\B" names both parts itself: function A, command B, and sections after the
// second are ignored. Without a backslash the whole path is the command and the function comes
// from the sub-page or window. With an empty path the current operation is the command.
RightTarget right_target(const ShellState& shell)
{
    const QString& window = shell.window_name;
    const QString& panel9 = shell.command_path;
    const QString& sub_page = shell.sub_page;
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window);
    RightTarget t;
    if (!panel9.isEmpty() && panel9.contains(QLatin1Char('\\'))) {
        t.function = panel9.section(QLatin1Char('\\'), 0, 0);
        t.command = panel9.section(QLatin1Char('\\'), 1, 1);
    } else if (!panel9.isEmpty()) {
        t.command = panel9;
        if (rules && rules->commands_of_sub_page)
            t.function = sub_page;  // stays empty without a sub-page
        else
            t.function = sub_page.isEmpty() ? window : sub_page;
    } else {
        t.function = sub_page.isEmpty() ? window : sub_page;
        // Here the modes belong to the window, so its name replaces the sub-page even when one is
        // shown.
        if (rules && rules->modes_of_window) t.function = window;
        t.command = shell.current_operation;
    }
    // The outbox sub-pages are no functions of their own: every check there is one of 分发邮件.
    if (t.function == QStringLiteral("超差数据") || t.function == QStringLiteral("群发数据"))
        t.function = QStringLiteral("分发邮件");
    return t;
}

bool right_check(const ShellState& shell)
{
    const RightTarget t = right_target(shell);
    // Tested before the database is opened, because 禁用 stands for no command that could be looked
    // up.
    if (t.command == QStringLiteral("禁用")) {
        dialogs::notice(QStringLiteral("当前窗口不支持本操作"), dialogs::None, 1200);
        return false;
    }
    db::Connection c = connect(system_db_path());
    if (!c.isOpen()) return refuse_unreadable(c.error());

    db::RowSet fn = c.query(
        QStringLiteral("SELECT \"Code\" FROM \"T_System\" WHERE \"FunctionName\" = ? ORDER BY \"序号\" LIMIT 1"),
        {t.function});
    if (fn.failed()) return refuse_unreadable(fn.error());
    if (fn.isEmpty()) return refuse();
    const QString function_code = fn.text(0, 0);

    db::RowSet pos;
    if (t.command != QStringLiteral("执行")) {
        // Codes are hierarchical: a row lies under another when its code begins with the other's
        // code, so under "03" both "0301" and "030102" match. The substr comparison takes the code
        // literally, which LIKE would not do with % or _. The lowest 序号 wins when several rows
        // fit.
        const QString under = QStringLiteral(
            "FROM \"T_System\" WHERE substr(\"Code\", 1, length(?)) = ? AND \"FunctionName\" = ? ORDER BY \"序号\" "
            "LIMIT 1");
        db::RowSet cmd = c.query(QStringLiteral("SELECT \"Code\" ") + under, {function_code, function_code, t.command});
        if (cmd.failed()) return refuse_unreadable(cmd.error());
        if (cmd.isEmpty()) return false;  // a command that this function does not have: refused silently
        const QString command_code = cmd.text(0, 0);
        // Searches again with the command's own code as prefix, so the position comes from the
        // first row of that name at or below the command.
        pos = c.query(QStringLiteral("SELECT \"序号\" ") + under, {command_code, command_code, t.command});
    } else {
        pos = c.query(QStringLiteral("SELECT \"序号\" FROM \"T_System\" WHERE \"Code\" = ? ORDER BY \"序号\" LIMIT 1"),
                      {function_code});
    }
    if (pos.failed()) return refuse_unreadable(pos.error());
    if (pos.isEmpty()) return refuse();
    bool ok = false;
    const qint64 p = pos.at(0, 0).toInt(&ok);
    // 序号 counts from 1 and the string from 0: 序号 3 reads character 2. The range test must come
    // before at(), and it also refuses an operator whose string is shorter than the table.
    if (!ok || p < 1 || p > shell.authority.size() || shell.authority.at(p - 1) == QLatin1Char('0')) return refuse();
    return true;
}

bool audit_right_check(const ShellState& shell, const AuditRecord& record)
{
    if (shell.role == QStringLiteral("系统管理员")) return true;
    if (shell.role == QStringLiteral("普通用户")) return false;

    // Where the window shows the 录入 column, the column at position p (from 1)
    // shows entry cell p - offset.
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    // Offset 0 also stands for a window without rules or without an offset function; no entering
    // operator is compared there, so the audit is allowed.
    const int offset = rules && rules->entered_by_offset ? rules->entered_by_offset(shell.sub_page) : 0;
    if (offset == 0) return true;

    QString entered_by;
    const int header = int(record.list_headers.indexOf(QStringLiteral("录入")));
    // With 录入 as the fifth caption, header is 4; offset 2 gives cell 4 + 1 - 2 = 3. A missing
    // caption gives -1, which the range test below turns away.
    const int cell = header < 0 ? -1 : header + 1 - offset;
    if (cell >= 0 && cell < record.entry_cells.size()) entered_by = record.entry_cells.at(cell);
    // Without the column, or with it empty, nobody can tell who entered the record.
    if (entered_by.isEmpty()) {
        dialogs::message(QStringLiteral("录入项没有数据"), QString(), dialogs::None);
        return false;
    }

    db::RowSet names =
        statement::read(system_db_path(), QStringLiteral("SELECT \"UserName\" FROM \"MSysCaoZuo\" WHERE \"Department\" = ?"),
                        {shell.operator_department});
    if (names.failed()) {
        dialogs::message(QStringLiteral("操作员表无法读取：") + names.error(), QString(), dialogs::Error);
        return false;
    }
    // The names must match exactly, letter case included, unlike in is_builtin_admin.
    for (int r = 0; r < names.recordCount(); ++r)
        if (names.text(0, r) == entered_by) return true;
    return false;
}

bool admin_check(const ShellState& shell)
{
    if (shell.role == QStringLiteral("系统管理员")) return true;
    dialogs::notice(QStringLiteral("本命令需系统管理员才可操作"), dialogs::Question, 2000);
    return false;
}

bool is_builtin_admin(const QString& user_name)
{
    // "Admin" and "ADMIN" match; a name with blanks around it does not, since nothing is trimmed.
    return user_name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

}  // namespace fun_ml
