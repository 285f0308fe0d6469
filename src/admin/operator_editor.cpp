/*
 * Checks and stores what the operator editor holds: a new operator, a changed one or the default
 * rights of a role. save runs the rights check first, then the required boxes, then the rules of
 * the chosen mode, and only then writes through saver_kit::run. Each refusal shows its message and
 * returns the control that should get the focus, if there is one. The remaining functions supply
 * the editor's words, pick lists and role defaults. After a successful edit of the session's own
 * account the new rights and role are also put into the ShellState.
 */
#include "admin/operator_editor.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/password_hash.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/save_failure.h"
#include "startup/rights.h"

namespace operator_editor {

namespace {

// Used both as a pick-list entry and in the comparison of admin_rules_pass, so the two always
// agree on the text.
const QString kSystemAdmin = QStringLiteral("系统管理员");

void notice(const QString& text, int timeout_ms = 800)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

void alert(const QString& text)
{
    dialogs::message(text, QStringLiteral("系统提示"), dialogs::Error);
}

Outcome refused(Focus focus = Focus::None)
{
    Outcome o;
    o.result = SaveResult::Refused;
    o.focus = focus;
    return o;
}

QString no_role_row(const QString& role)
{
    return QStringLiteral("角色【") + role + QStringLiteral("】没有默认权限记录，不能设置权限");
}

// Checks of the password box: required for a new operator, at least three
// characters once trimmed whenever it is filled.
bool password_passes(const Input& in)
{
    // In edit mode an empty password passes and means that the old one stays.
    if (in.mode == Mode::New && in.password.isEmpty()) {
        notice(QStringLiteral("请设置初始密码"));
        return false;
    }
    // The length is that of the trimmed text, which is also what save hashes: "ab" with spaces
    // around it counts as 2 and is refused, and so is a box holding only spaces.
    if (!in.password.isEmpty() && in.password.trimmed().size() < 3) {
        notice(QStringLiteral("密码长度至少3位"));
        return false;
    }
    return true;
}

// The built-in administrator edits only himself, keeps his role and his use.
bool admin_rules_pass(const ShellState& shell, const Input& in)
{
    // The rules concern the account being edited, not the session, so every other account passes
    // at once.
    if (!fun_ml::is_builtin_admin(in.user_name)) return true;
    if (in.role != kSystemAdmin) {
        alert(QStringLiteral("不能更改Admin系统超级管理员的用户权限"));
        return false;
    }
    if (!fun_ml::is_builtin_admin(shell.operator_name)) {
        alert(QStringLiteral("系统超级管理员，只能自行修改"));
        return false;
    }
    if (!in.in_use) {
        alert(QStringLiteral("不能更改Admin系统超级管理员的使用状态"));
        return false;
    }
    return true;
}

// Whether the (user name, department) key may be written; the notice of a
// held key, or of a key that cannot be looked up.
bool key_passes(const ShellState& shell, const Input& in)
{
    // Edit hands over the ID of the operator being edited, New hands over 0.
    const saving::KeyAnswer a = saving::key_is_free(shell, QStringLiteral("MSysCaoZuo"), in.user_name, in.department,
                                                    in.mode == Mode::Edit ? in.edited_operator : 0);
    if (a == saving::KeyAnswer::Free) return true;
    // A failed lookup refuses as well, so nothing is written while the key is in doubt.
    if (a == saving::KeyAnswer::Failed)
        dialogs::notice(QStringLiteral("操作员表无法读取，没有保存"), dialogs::Exclamation, 3000);
    else
        notice(in.user_name + QStringLiteral("不能重复录入"), 2000);
    return false;
}

void tell_failure(const Input& in, const saver_kit::Failure& failure)
{
    saving::show_database_error(
        QString(), in.mode == Mode::Role ? QStringLiteral("角色权限没有保存") : QStringLiteral("操作员没有保存"),
        failure);
}

}  // namespace

std::optional<Mode> mode_of_word(const QString& word)
{
    // These are the words of the list, not those of command_word: New is 新建 here but 新增 there. An
    // unknown word gives no mode.
    if (word == QStringLiteral("新建")) return Mode::New;
    if (word == QStringLiteral("修改")) return Mode::Edit;
    if (word == QStringLiteral("角色编辑")) return Mode::Role;
    return std::nullopt;
}

QString caption(Mode mode)
{
    switch (mode) {
        case Mode::New:
            return QStringLiteral("新建操作员");
        case Mode::Edit:
            return QStringLiteral("编辑操作员");
        case Mode::Role:
            return QStringLiteral("角色编辑");
    }
    return QString();
}

QString command_word(Mode mode)
{
    // save puts this word into the command path for the rights check, as in 操作员管理\修改, so changing
    // a word changes which right is asked for.
    switch (mode) {
        case Mode::New:
            return QStringLiteral("新增");
        case Mode::Edit:
            return QStringLiteral("修改");
        case Mode::Role:
            return QStringLiteral("角色");
    }
    return QString();
}

QStringList department_entries()
{
    const db::RowSet rs = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kBasicData,
                                                   QStringLiteral("工作部门"), accessfield::ReadContext());
    QStringList out;
    // If the column is missing the loop does not run, and the list holds only the administrator's
    // department.
    const int name = rs.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name >= 0 && r < rs.recordCount(); ++r)
        if (rs.text(name, r) != operators::kAdminDepartment) out << rs.text(name, r);
    // Skipped in the loop and added here, so it appears once and last even when the table also
    // contains it.
    out << operators::kAdminDepartment;
    return out;
}

QStringList role_entries()
{
    return {kSystemAdmin, QStringLiteral("部门管理员"), QStringLiteral("普通用户")};
}

std::optional<RoleDefaults> role_defaults(const QString& role)
{
    const db::RowSet rs = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kRightParts, role, {});
    if (rs.failed()) {
        dialogs::message(QStringLiteral("角色表T_Part无法读取，不能设置权限：") + rs.error(), QString(),
                         dialogs::Exclamation);
        return std::nullopt;
    }
    // The remark is read from field 2 and the rights from field 3, counted from 0, so a row needs
    // at least four fields.
    if (rs.isEmpty() || rs.fieldCount() < 4) {
        dialogs::message(no_role_row(role.isEmpty() ? QStringLiteral("默认") : role), QString(), dialogs::Exclamation);
        return std::nullopt;
    }
    return RoleDefaults{rs.text(2, 0), rs.text(3, 0)};
}

QString with_admin_rights(const QString& rights)
{
    QString out = rights;
    // Positions 24 to 29 counted from 0. A string of 26 characters changes only at 24 and 25, and
    // one of 24 or fewer stays as it is.
    for (int k = 24; k < 30 && k < out.size(); ++k) out[k] = QLatin1Char('1');
    return out;
}

Outcome save(ShellState& shell, const Input& in)
{
    // Whoever opened the editor: the command's right and the administrator's role.
    shell.command_path = QStringLiteral("操作员管理\\") + command_word(in.mode);
    // Both checks take only the shell, so the command path has to be set before them.
    if (!fun_ml::right_check(shell) || !fun_ml::admin_check(shell)) return refused();

    if (in.user_name.isEmpty()) {
        notice(QStringLiteral("请设置用户名称"));
        return refused(Focus::Text1);
    }
    // Role mode shows neither department nor role.
    if (in.mode != Mode::Role && in.department.isEmpty()) {
        notice(QStringLiteral("请选择工作部门"));
        return refused(Focus::Combo1);
    }
    if (in.mode != Mode::Role && in.role.isEmpty()) {
        notice(QStringLiteral("请选择用户权限"));
        return refused(Focus::Combo2);
    }
    // A copy, because the built-in administrator's rights are adjusted below; the adjusted text is
    // what gets stored.
    QString rights = in.rights;

    Outcome out;
    const QString path = fun_ml::system_db_path();
    saver_kit::Outcome written;
    if (in.mode == Mode::Role) {
        // Tells a missing row from a database error. It starts as true, so a failed statement
        // skips the "no row" message and reaches the general failure message further down.
        bool found = true;
        written = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices&) {
            // The inner SELECT narrows the update to the role's row with the lowest 序号, so
            // duplicates of a role stay unchanged and changes() is 1 or 0.
            if (!c.exec(QStringLiteral("UPDATE \"T_Part\" SET \"备注\" = ?, \"Authority\" = ? WHERE rowid = (SELECT "
                                       "rowid FROM \"T_Part\" WHERE \"系列\" = ? ORDER BY \"序号\" LIMIT 1)"),
                        {in.remark, rights, in.user_name}))
                return SaveResult::Failed;
            found = c.changes() == 1;
            return found ? SaveResult::Saved : SaveResult::Refused;
        });
        if (!found) {
            dialogs::message(no_role_row(in.user_name), QString(), dialogs::Exclamation);
            return refused();
        }
    } else {
        if (in.mode == Mode::New) {
            if (!password_passes(in)) return refused(Focus::Text2);
            // The built-in administrator's name is taken in every department.
            if (fun_ml::is_builtin_admin(in.user_name)) {
                notice(in.user_name + QStringLiteral("不能重复录入"), 2000);
                return refused(Focus::Text1);
            }
            if (!key_passes(shell, in)) return refused(Focus::Text1);
        } else {
            // Comes before the rights are adjusted, so a session other than the administrator's
            // own ends here.
            if (!admin_rules_pass(shell, in)) return refused();
            // The administrator keeps these positions whatever the rights tree says.
            if (fun_ml::is_builtin_admin(in.user_name)) rights = with_admin_rights(rights);
            if (!password_passes(in)) return refused(Focus::Text2);
            if (!key_passes(shell, in)) return refused(Focus::Combo2);
        }
        QString hash;
        if (!in.password.isEmpty()) {
            hash = password::password_hash(in.password.trimmed());
            // Must stop here: the UPDATE below takes an empty hash to mean that the password is
            // unchanged, and the INSERT would store it.
            if (hash.isEmpty()) {
                tell_failure(in, {QStringLiteral("密码无法加密"), 0});
                return Outcome{SaveResult::Failed, Focus::None, {}};
            }
        }
        // For a new operator the ID is still provisional and is replaced after the INSERT.
        out.row = {in.edited_operator, in.user_name, in.department, in.remark, in.role, in.in_use, rights};
        bool found = true;
        written = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices&) {
            const int use = in.in_use ? 1 : 0;
            if (in.mode == Mode::New) {
                if (!c.exec(
                        QStringLiteral("INSERT INTO \"MSysCaoZuo\" (\"UserName\", \"Department\", \"Passwod\", "
                                       "\"Remark\", \"PartName\", \"IsUser\", \"Authority\") VALUES (?, ?, ?, ?, ?, "
                                       "?, ?)"),
                        {in.user_name, in.department, hash, in.remark, in.role, use, rights}))
                    return SaveResult::Failed;
                // SQLite keeps this value per connection, so it has to be asked on the same
                // connection, right after the INSERT.
                const db::RowSet id = c.query(QStringLiteral("SELECT last_insert_rowid()"));
                if (id.failed() || id.isEmpty()) return SaveResult::Failed;
                out.row.id = int(id.at(0, 0).toInt());
                return SaveResult::Saved;
            }
            const QString set = QStringLiteral(
                "UPDATE \"MSysCaoZuo\" SET \"Remark\" = ?, \"IsUser\" = ?, \"PartName\" = ?, \"Authority\" = ?");
            // Name and department are conditions and are not set, so an edit cannot change them;
            // if either differs from the stored row, nothing matches and found becomes false.
            const QString where = QStringLiteral(" WHERE \"ID_one\" = ? AND \"UserName\" = ? AND \"Department\" = ?");
            // The values are bound by position. With a password the hash must therefore stand
            // after the rights and before the three values of the WHERE part.
            const bool ok =
                hash.isEmpty()
                    ? c.exec(set + where,
                             {in.remark, use, in.role, rights, in.edited_operator, in.user_name, in.department})
                    : c.exec(set + QStringLiteral(", \"Passwod\" = ?") + where,
                             {in.remark, use, in.role, rights, hash, in.edited_operator, in.user_name, in.department});
            if (!ok) return SaveResult::Failed;
            found = c.changes() == 1;
            return found ? SaveResult::Saved : SaveResult::Refused;
        });
        if (!found) {
            dialogs::message(QStringLiteral("找不到操作员") + in.user_name + QStringLiteral("，没有保存"), QString(),
                             dialogs::Exclamation);
            return refused();
        }
    }
    // Tested after found, so only real database failures arrive here.
    if (written.result == SaveResult::Failed) {
        tell_failure(in, written.failure);
        return Outcome{SaveResult::Failed, Focus::None, {}};
    }
    // One's own account: the rights and the role apply at once.
    if (in.mode == Mode::Edit && in.edited_operator == shell.operator_id) {
        // Takes the adjusted rights, the same text that was stored, and not the input's.
        shell.authority = rights;
        shell.role = in.role;
    }
    out.result = SaveResult::Saved;
    return out;
}

}  // namespace operator_editor
