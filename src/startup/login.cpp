/*
 * Holds the login rules as free functions over the operators table, the base data and the
 * settings. The lists feed the combo boxes, try_login checks one attempt, and reset_by_mail
 * replaces a forgotten password. No state is kept between calls; the count of wrong passwords
 * belongs to the caller. The functions that check or reset show their own messages, while the list
 * functions hand errors back.
 */
#include "startup/login.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/mail_senders.h"
#include "data/password_hash.h"
#include "data/reset_addresses.h"
#include "data/settings_store.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace login {

namespace {

const QString kAdminDepartment = QStringLiteral("系统管理");
const QString kLoginTitle = QStringLiteral("登陆提醒");

db::RowSet query(const QString& sql, const std::vector<db::Value>& params = {})
{
    return statement::read(fun_ml::system_db_path(), sql, params);
}

// The operator row of a department and name: ID_one first.
db::RowSet operator_row(const QString& department, const QString& user)
{
    // Callers read the columns by position: 0 ID_one, 1 Passwod, 2 Authority, 3 IsUser, 4
    // PartName. Changing the order here means changing them too. If a name occurs twice in a
    // department, the lowest ID_one is taken.
    return query(
        QStringLiteral("SELECT \"ID_one\", \"Passwod\", \"Authority\", \"IsUser\", \"PartName\" FROM \"MSysCaoZuo\" "
                       "WHERE \"UserName\" = ? AND \"Department\" = ? ORDER BY \"ID_one\" LIMIT 1"),
        {user, department});
}

}  // namespace

// Walks the base data and keeps a name when some operator row matches it. With base data A, B, C
// and operators in C and A the result is A, C, 系统管理. A department found only in the operators
// table is not listed.
std::optional<QStringList> department_list(QString* error)
{
    const db::RowSet ops =
        query(QStringLiteral("SELECT DISTINCT \"Department\" FROM \"MSysCaoZuo\" ORDER BY \"Department\""));
    const db::RowSet base = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kBasicData,
                                                     QStringLiteral("工作部门"), accessfield::ReadContext());
    // Both reads are checked before anything is built, and the error of the operators table is
    // reported first.
    for (const db::RowSet* rs : {&ops, &base}) {
        if (rs->failed()) {
            if (error) *error = rs->error();
            return std::nullopt;
        }
    }
    QStringList out;
    // Without the name column the loop does not run, and the list holds only 系统管理.
    const int name_col = base.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name_col >= 0 && r < base.recordCount(); ++r) {
        const QString name = base.text(name_col, r);
        // Skipped here because it is appended after the loop and would otherwise appear twice.
        if (name == kAdminDepartment) continue;
        for (int o = 0; o < ops.recordCount(); ++o) {
            if (db::jet_compare(ops.text(0, o), name) == 0) {
                out << name;
                break;
            }
        }
    }
    out << kAdminDepartment;
    return out;
}

// A department without operators gives an empty list, while nullopt is kept for a failed read.
std::optional<QStringList> operator_list(const QString& department, QString* error)
{
    const db::RowSet rs =
        query(QStringLiteral("SELECT \"UserName\" FROM \"MSysCaoZuo\" WHERE \"Department\" = ? ORDER BY \"ID_one\""),
              {department});
    if (rs.failed()) {
        if (error) *error = rs.error();
        return std::nullopt;
    }
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
    return out;
}

bool login_enabled(const QString& user, const QString& password)
{
    return user.size() > 1 && password.size() >= 3;
}

bool enter_runs_login(const QString& password)
{
    // Trimming makes this stricter than login_enabled: "ab " has three characters and enables the
    // button, but only two remain here, so Enter does nothing.
    return password.trimmed().size() > 2;
}

// The checks run in a fixed order: row readable, operator found, operator enabled, password
// correct. Only a wrong password raises failed_logins, and a successful login does not reset it.
Attempt try_login(const QString& department, const QString& user, const QString& password, int& failed_logins)
{
    Attempt a;
    const db::RowSet rs = operator_row(department, user);
    if (rs.failed()) {
        dialogs::message(QStringLiteral("操作员表无法读取：") + rs.error(), kLoginTitle, dialogs::Error);
        a.outcome = Outcome::ReadFailed;
        return a;
    }
    if (rs.isEmpty()) return a;

    bool number = false;
    const qint64 enabled = rs.at(3, 0).toInt(&number);
    // A value that is not a number counts as switched off, the same as 0.
    if (!number || enabled == 0) {
        dialogs::message(QStringLiteral("权限限制，请和系统管理员联系！"), kLoginTitle, dialogs::Exclamation);
        a.outcome = Outcome::Disabled;
        return a;
    }
    if (password::password_verify(password, rs.text(1, 0))) {
        a.outcome = Outcome::LoggedIn;
        a.result.operator_id = int(rs.at(0, 0).toInt());
        a.result.department = department;
        a.result.user_name = user;
        a.result.authority = rs.text(2, 0);
        a.result.role = rs.text(4, 0);
        return a;
    }
    // The count is raised before the comparison: starting from 0, the first two wrong passwords
    // give 1 and 2 and allow another try, and the third gives 3 and is refused.
    if (++failed_logins >= 3) {
        dialogs::message(QStringLiteral("您无权操作本系统！"), kLoginTitle, dialogs::Exclamation);
        a.outcome = Outcome::Refused;
    } else {
        dialogs::message(QStringLiteral("用户名或者密码错误！"), kLoginTitle, dialogs::Exclamation);
        a.outcome = Outcome::WrongPassword;
    }
    return a;
}

ResetOutcome reset_by_mail(const QString& department, const QString& user, const QString& address)
{
    return reset_by_mail(department, user, address, mail_tool::cdo_send_mail, mail_tool::jmail_send_mail);
}

// Does the work for the shorter overload, with the two senders passed in. The order matters:
// nothing is generated before address and mail account are checked, and nothing is stored before a
// sender reported success.
ResetOutcome reset_by_mail(const QString& department, const QString& user, const QString& address, const Sender& first,
                           const Sender& second)
{
    if (address.isEmpty()) {
        dialogs::message(QStringLiteral("没有输入邮箱地址"), QString(), dialogs::None);
        return ResetOutcome::NoAddress;
    }
    const db::RowSet grid = settings_store::grid();
    for (const settings_store::Cell at : settings_store::cells::kMailAccount) {
        // One empty cell among those of the mail account is enough to stop.
        if (settings_store::cell(grid, at).isEmpty()) {
            dialogs::notice(
                QStringLiteral(
                    "邮件服务器参数未设置不能重置密码\r\r如无法通过邮箱重置登录密码，可向管理员申请重置密码"),
                dialogs::None, 2000);
            return ResetOutcome::NoAccount;
        }
    }

    const db::RowSet recipients = accessfield::select_rows(
        fun_ml::system_db_path(), accessfield::keys::kPasswordRecovery, department, accessfield::ReadContext());
    const db::RowSet op = operator_row(department, user);
    const int name_col = recipients.fieldIndex(QStringLiteral("收件人姓名"));
    const int mail_col = recipients.fieldIndex(QStringLiteral("收件人邮箱"));
    // The name part of the entry is not used by the senders; it must not hold their separators.
    QString entry_name = user;
    entry_name.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char(';'), QLatin1Char('_'));

    QString new_hash;
    bool sent = false;
    // If the operator does not exist or a column is missing, the loop body never runs and the call
    // ends as NotSent.
    for (int r = 0; !op.isEmpty() && name_col >= 0 && mail_col >= 0 && r < recipients.recordCount(); ++r) {
        // Name and address must match exactly, including upper and lower case.
        if (recipients.text(name_col, r) != user || recipients.text(mail_col, r) != address) continue;
        // Only where a system administrator saved this address for this very account.
        if (reset_address::confirmed(fun_ml::system_db_path(), op.at(0, 0).toInt(), address) != true) continue;
        const QString new_password = password::random_password();
        // Each matching row gets a fresh password, and new_hash is overwritten with it. Leaving
        // the loop at the first successful send keeps the hash paired with the password that was
        // mailed.
        new_hash = password::password_hash(new_password);
        if (new_password.isEmpty() || new_hash.isEmpty()) break;
        // For the user a;b the entry starts with a_b, followed by the backslash and the address.
        const QString entry = entry_name + QLatin1Char('\\') + address;
        const QString subject = QStringLiteral("密码重置");
        const QString body = new_password + QStringLiteral("为【") + dialogs::program_caption() +
                             QStringLiteral("】你新的登陆密码，你正通过邮箱方式重置登录密码");
        // The second sender is tried only when the first returns false, so one success does not
        // lead to a second mail.
        if (first(grid, entry, QString(), subject, body, QString()) ||
            second(grid, entry, QString(), subject, body, QString())) {
            sent = true;
            break;
        }
    }
    if (!sent) {
        dialogs::message(QStringLiteral("【") + user +
                             QStringLiteral("】没有设置收件人邮箱或输入的邮箱不正确或不能发送邮件\r\r如无法邮箱重置登录"
                                            "密码，可向管理员申请重置密码"),
                         QString(), dialogs::None);
        return ResetOutcome::NotSent;
    }

    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    // The row is addressed by ID_one, so another operator of the same name is not touched. Exactly
    // one changed row is required, because an update that finds no row would otherwise pass as
    // success.
    const bool stored = c.isOpen() &&
                        c.exec(QStringLiteral("UPDATE \"MSysCaoZuo\" SET \"Passwod\" = ? WHERE \"ID_one\" = ?"),
                               {new_hash, op.at(0, 0)}) &&
                        c.changes() == 1;
    if (!stored) {
        dialogs::message(QStringLiteral("新密码已发送，但未能保存，原密码仍然有效：") + c.error(), QString(),
                         dialogs::Error);
        return ResetOutcome::StoreFailed;
    }
    dialogs::message(QStringLiteral("新密码已发送到你的邮箱，请登录邮箱查看"), QString(), dialogs::None);
    return ResetOutcome::Sent;
}

bool address_format_warning(const QString& address)
{
    // Entries of up to three characters, the empty box included, pass without a notice.
    if (address.size() <= 3 || mail_tool::is_mail_address(address)) return false;
    dialogs::notice(QStringLiteral("邮箱格式不符合要求，请确认"), dialogs::Exclamation, 2000);
    return true;
}

}  // namespace login
