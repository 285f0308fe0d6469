/*
 * Loads and stores the mail account in the settings grid and holds the rules for its input boxes.
 * address_fill derives user name and host from a typed address by way of the provider table, which
 * also supplies the choices of the host box. save writes all six cells in one transaction, and
 * settings_command puts the right check before the dialog.
 */
#include "mail/mail_account.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/mail_senders.h"
#include "data/settings_store.h"
#include "data/statements.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace mail_account {

// Built at the first call and kept from then on, so the returned reference stays valid. Keys must
// be in lower case, because address_fill lowers the typed label before it compares.
const std::vector<Provider>& smtp_provider_table()
{
    // SMTPS on 465 where the provider offers it, STARTTLS on 587 otherwise:
    // the account password never travels in the clear.
    static const std::vector<Provider> table = {
        {QStringLiteral("qq"), QStringLiteral("smtp.qq.com:465")},
        {QStringLiteral("163"), QStringLiteral("smtp.163.com:465")},
        {QStringLiteral("126"), QStringLiteral("smtp.126.com:465")},
        {QStringLiteral("yeah"), QStringLiteral("smtp.yeah.net:465")},
        {QStringLiteral("sina"), QStringLiteral("smtp.sina.com:465")},
        {QStringLiteral("sohu"), QStringLiteral("smtp.sohu.com:465")},
        {QStringLiteral("139"), QStringLiteral("smtp.139.com:465")},
        {QStringLiteral("189"), QStringLiteral("smtp.189.cn:465")},
        {QStringLiteral("aliyun"), QStringLiteral("smtp.aliyun.com:465")},
        {QStringLiteral("gmail"), QStringLiteral("smtp.gmail.com:465")},
        {QStringLiteral("outlook"), QStringLiteral("smtp.office365.com:587")},
    };
    return table;
}

QStringList provider_hosts()
{
    QStringList hosts;
    for (const Provider& p : smtp_provider_table()) hosts << p.host;
    return hosts;
}

Fill address_fill(const QString& address)
{
    Fill fill;
    const QStringList parts = address.split(QLatin1Char('@'));
    if (parts.size() < 2) return fill;
    // With nothing typed after the "@" yet, the second part is empty and the user name box is left
    // alone.
    if (!parts[1].isEmpty()) fill.user = parts[0];
    if (!address.contains(QLatin1Char('.'))) return fill;
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    if (labels.size() < 2 || labels[1].isEmpty()) return fill;
    // Only the first label of the domain is compared: QQ.com gives "qq" and finds its host, while
    // mail.qq.com gives "mail" and finds none.
    const QString key = labels[0].toLower();
    for (const Provider& p : smtp_provider_table())
        if (p.key == key) fill.host = p.host;
    return fill;
}

bool address_warning(const QString& address)
{
    // Texts of up to three characters, the empty one included, pass without a warning.
    return address.size() > 3 && !mail_tool::is_mail_address(address);
}

qint64 floored_interval(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch()) return 0;
    // Floor rounds down, not towards zero: "12.9 s" gives 12, ".9" gives 0 and "-1.5" gives -2.
    const double value = std::floor(m.captured(0).trimmed().toDouble());
    const double bound = double(std::numeric_limits<qint32>::max());
    // Bounded while still a double, because converting a double that does not fit the integer type
    // is undefined.
    if (value > bound) return qint64(bound);
    if (value < -bound) return qint64(-bound);
    return qint64(value);
}

Account load()
{
    using namespace settings_store::cells;
    // One read of the grid serves all six values, which are then returned in the member order of
    // Account.
    const db::RowSet grid = settings_store::grid();
    const auto at = [&grid](settings_store::Cell c) { return settings_store::cell(grid, c); };
    return {at(kSenderAddress), at(kMailUser), at(kSmtpHost), at(kMailPassword), at(kSenderName), at(kSendInterval)};
}

bool save(const Account& a)
{
    using namespace settings_store::cells;
    const std::pair<settings_store::Cell, const QString*> cells[] = {
        {kSenderAddress, &a.sender},  {kMailUser, &a.user},   {kSmtpHost, &a.host},
        {kMailPassword, &a.password}, {kSenderName, &a.name}, {kSendInterval, &a.interval},
    };
    const QString table = QStringLiteral("颜色设置");
    const auto fields = accessfield::table_field_list(fun_ml::system_db_path(), table);
    if (!fields) {
        dialogs::message(QStringLiteral("请不用自行修改程序"), QString(), dialogs::None);
        return false;
    }
    // The six cells change together or not at all: never a new address with the old password.
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return false;
    // Every return before commit() leaves the transaction uncommitted.
    db::Transaction t(c);
    if (!t.active()) return false;
    for (const auto& [cell, value] : cells) {
        // Field 0 is the column that selects the row in the update below, so it is no valid
        // target; an index at or past the count would read beyond the names.
        if (cell.field < 1 || cell.field >= fields->count()) return false;
        if (!statement::run(
                c, statement::update(table, {{fields->names[cell.field], *value}}, {{fields->names[0], cell.row}})) ||
            c.changes() != 1)
            return false;
    }
    return t.commit();
}

bool settings_command(ShellState& shell, const std::function<void()>& show)
{
    // right_check is given only the shell, so the path has to be in it before the call.
    shell.command_path = QStringLiteral("分发邮件\\设置");
    const bool allowed = fun_ml::right_check(shell);
    if (allowed) show();
    // Cleared after show() has returned, so the path stays in place while a modal dialog is open.
    shell.command_path.clear();
    return allowed;
}

}  // namespace mail_account
