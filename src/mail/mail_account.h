// The one mail account of the system (邮件服务器设置): its six cells of the
// settings grid, the providers whose SMTP host an address brings with it, and
// the rules of the address and pause boxes.
#pragma once

#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace mail_account {

// A provider: the first label of its mail domain in lower case, and its SMTP
// host as "host:port".
struct Provider {
    QString key;
    QString host;
};
const std::vector<Provider>& smtp_provider_table();
// The hosts of the table, in its order: the choices of the host box.
QStringList provider_hosts();

// What typing an address fills: the user name (the text before the first
// "@", once something follows it) and the host of a known provider (once the
// domain has a second label). nullopt leaves a box as it is.
struct Fill {
    std::optional<QString> user;
    std::optional<QString> host;
};
Fill address_fill(const QString& address);

// Whether leaving the address box shows "邮箱格式不符合要求，请确认": a text of more
// than three characters that is no plausible address.
bool address_warning(const QString& address);

// The pause box on leaving: the whole number not greater than the leading
// number of the text (0 without one), bounded to what a pause can hold.
qint64 floored_interval(const QString& text);

// The six values of the window, in the order of the boxes.
struct Account {
    QString sender;    // row 6 field 1
    QString user;      // row 6 field 2
    QString host;      // row 6 field 3
    QString password;  // row 6 field 4
    QString name;      // row 7 field 1
    QString interval;  // row 7 field 2
};
Account load();
// Writes the six cells in one transaction (the mail component cell is never
// touched); false, with every cell as it was, when a write failed.
bool save(const Account& account);

// Toolbar button 设置 of the mail window: panel 9 "分发邮件\设置", the right
// check, then show (the modal 邮件服务器设置); panel 9 is empty again afterwards,
// also after a refusal. False when the right was refused.
bool settings_command(ShellState& shell, const std::function<void()>& show);

}  // namespace mail_account
