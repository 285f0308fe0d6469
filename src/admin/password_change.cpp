/*
 * Replaces the operator's password in one pass: the typed texts are checked against a stored hash
 * the caller passes in, a new hash is made, and one UPDATE stores it through saver_kit. The first
 * check that fails ends the call before anything is written. The returned Outcome also tells the
 * dialog which boxes to empty and where to put the focus.
 */
#include "admin/password_change.h"

#include "data/db_files.h"
#include "data/password_hash.h"
#include "data/saver_kit.h"
#include "platform/desktop/dialogs.h"
#include "saving/save_failure.h"

namespace password_change {

namespace {

const QString kTitle = QStringLiteral("提示");

Outcome refuse(const QString& text, QList<int> cleared, int focus)
{
    dialogs::message(text, kTitle, dialogs::Exclamation);
    return {Outcome::Refused, std::move(cleared), focus};
}

}  // namespace

QString stored_password_hash(const ShellState& shell)
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return QString();
    const db::RowSet rs =
        c.query(QStringLiteral("SELECT \"Passwod\" FROM \"MSysCaoZuo\" WHERE \"ID_one\" = ?"), {shell.operator_id});
    if (rs.failed() || rs.isEmpty()) return QString();
    return rs.text(0, 0);
}

Outcome cmdQDXG_Click(const ShellState& shell, const QString& stored_hash, const QString& old_password,
                      const QString& new_password, const QString& confirm)
{
    const QString too_short = QStringLiteral("输入的密码不能少于3位！");
    // A salted hash is verified, never compared with a second hash of the text.
    if (!password::password_verify(old_password, stored_hash))
        return refuse(QStringLiteral("您输入的旧密码不对！"), {kOld}, kOld);
    if (old_password.size() < 3) return refuse(too_short, {kOld}, kOld);
    // The length is counted after the blanks are cut, because only the trimmed text is hashed: "
    // ab " has four characters but two remain, so it is refused.
    const QString trimmed = new_password.trimmed();
    if (trimmed.size() < 3) return refuse(too_short, {kNew, kConfirm}, kNew);
    if (new_password != confirm) return refuse(QStringLiteral("两次输入的密码不一致！"), {kNew, kConfirm}, kNew);

    const QString title = QStringLiteral("更改密码");
    const QString unchanged = QStringLiteral("密码未能修改，原密码不变。");
    const QString hash = password::password_hash(trimmed);
    // An empty hash means that the hashing failed; leaving here keeps it out of the row, where it
    // would replace the working one.
    if (hash.isEmpty()) {
        saving::show_database_error(title, unchanged, {QStringLiteral("密码无法加密"), 0});
        return {Outcome::Failed, {}, -1};
    }
    const saver_kit::Outcome out =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            if (!c.exec(QStringLiteral("UPDATE \"MSysCaoZuo\" SET \"Passwod\" = ? WHERE \"ID_one\" = ?"),
                        {hash, shell.operator_id}))
                return SaveResult::Failed;
            // An UPDATE that matches no row is still a success for SQL, so the count of changed
            // rows is what tells a missing operator from a stored password.
            return c.changes() == 1 ? SaveResult::Saved : SaveResult::Refused;
        });
    if (out.saved()) {
        dialogs::notice(QStringLiteral("密码修改成功"), dialogs::None, 1500);
        return {Outcome::Saved, {}, -1};
    }
    // Refused: the session's row is gone, nothing was updated.
    const saver_kit::Failure why = out.result == SaveResult::Refused
                                       ? saver_kit::Failure{QStringLiteral("没有找到当前用户的记录"), 0}
                                       : out.failure;
    saving::show_database_error(title, unchanged, why);
    return {Outcome::Failed, {}, -1};
}

}  // namespace password_change
