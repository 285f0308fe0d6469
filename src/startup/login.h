// The rules of the login window: the department and operator lists, the check
// of a typed password, and the password reset by mail.
#pragma once

#include "platform/db/db.h"
#include "startup/login_result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace login {

// The departments to choose from: the 工作部门 of the base data in their order,
// each only when an operator belongs to it, and 系统管理 always last. nullopt,
// with the cause in error, when the operators or the base data cannot be read.
std::optional<QStringList> department_list(QString* error = nullptr);

// The operators of a department in the order of ID_one (chaxun).
std::optional<QStringList> operator_list(const QString& department, QString* error = nullptr);

// The login button is enabled with an operator name of two characters or
// more and a password of three or more.
bool login_enabled(const QString& user, const QString& password);
// Enter logs in when the password without leading and trailing blanks has
// three characters or more.
bool enter_runs_login(const QString& password);

enum class Outcome {
    NotFound,       // no such operator: nothing happens
    ReadFailed,     // the operators table could not be read (message shown)
    Disabled,       // IsUser off: refused, the program ends
    WrongPassword,  // 1st or 2nd wrong password
    Refused,        // 3rd wrong password: the program ends
    LoggedIn,
};

struct Attempt {
    Outcome outcome = Outcome::NotFound;
    LoginResult result;  // for LoggedIn
};

// One press of 登录: checks the typed password against the stored hash and
// counts a wrong one in failed_logins. Shows the messages of the login.
Attempt try_login(const QString& department, const QString& user, const QString& password, int& failed_logins);

// The mail senders of the reset, in the order they are tried.
using Sender = std::function<bool(const db::RowSet& settings, const QString& recipients, const QString& copies,
                                  const QString& subject, const QString& body, const QString& attachments)>;

enum class ResetOutcome {
    NoAddress,    // nothing typed
    NoAccount,    // the mail account of the settings is incomplete
    NotSent,      // no registered recipient matched, or every send failed
    StoreFailed,  // the mail went out but the new hash could not be stored
    Sent,
};

// The reset by mail: when the operator's recipient row of the department has
// exactly the typed address, and a system administrator saved that address
// for this account (reset_address), a new random password is mailed to it,
// and only once the mail went out is its hash stored. Shows its messages.
ResetOutcome reset_by_mail(const QString& department, const QString& user, const QString& address);
ResetOutcome reset_by_mail(const QString& department, const QString& user, const QString& address, const Sender& first,
                           const Sender& second);

// Leaving the address box: the notice "邮箱格式不符合要求，请确认" for an address of
// more than three characters that is no mail address. Whether it was shown.
bool address_format_warning(const QString& address);

}  // namespace login
