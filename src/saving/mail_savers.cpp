#include "saving/mail_savers.h"

#include "data/db_files.h"
#include "data/reset_addresses.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/list_saver_steps.h"
#include "startup/rights.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace saving {

namespace {

const QString kOutbox = QStringLiteral("mail_data");
const QString kRecipients = QStringLiteral("mail_man_set");
const QString kTolerance = QStringLiteral("超差数据");
const QString kBulk = QStringLiteral("群发数据");
const QString kPeople = QStringLiteral("人员管理");
const QString kAutonumber = QStringLiteral("自动编号");
const QString kMailNotAdded = QStringLiteral("邮件没有保存");
const QString kMailNotChanged = QStringLiteral("邮件没有修改");
const QString kPersonNotAdded = QStringLiteral("收件人没有保存");
const QString kPersonNotChanged = QStringLiteral("收件人没有修改");

constexpr int kAttachments = 5;

bool is_mail_page(const QString& page)
{
    return page == kTolerance || page == kBulk;
}

// The first empty position of `required`, told with its cell's caption.
bool filled(const SaveContext& ctx, const QStringList& row, const std::vector<int>& required, int& focus)
{
    for (int i : required) {
        if (!row.value(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        1200);
        focus = i;
        return false;
    }
    return true;
}

// An attachment list whose every entry is a file that can be attached; the
// first that is not is named.
bool attachments_usable(const QString& list, int& focus)
{
    const std::optional<QString> bad = unusable_attachment(list);
    if (!bad) return true;
    dialogs::notice(QStringLiteral("附件不是可发送的文件（需完整路径且文件存在）：") + *bad, dialogs::None, 3000);
    focus = kAttachments;
    return false;
}

// The mails numbered as one: every bulk mail (a sent one stays listed until
// the page is read again, so a number counted among the unsent would show
// twice), or the unsent 超差数据 mails.
list_saver::NumberGroup mail_numbers(const QString& page)
{
    if (page == kBulk) return {fun_ml::size_db_path(), kOutbox, {{QStringLiteral("邮件类型"), kBulk}}};
    return {fun_ml::size_db_path(),
            kOutbox,
            {{QStringLiteral("发送状态"), QStringLiteral("False")}, {QStringLiteral("邮件类型"), kTolerance}}};
}

// 忘了密码 mails an operator's new password to the recipient of his
// department and name: only a system administrator writes such a row, so
// that nobody else decides where another operator's password goes. The
// recipient picked for a change counts by what it holds now (its address
// being the picked key), and by what it is to hold.
bool may_write_person(const ShellState& shell, const QString& department, const QString& name,
                      const QString& picked_address = QString())
{
    const QString sql =
        QStringLiteral(
            "SELECT 1 FROM \"MSysCaoZuo\" AS o WHERE (o.\"Department\" = ? AND o.\"UserName\" = ?) OR EXISTS "
            "(SELECT 1 FROM %1 AS m WHERE m.\"收件人邮箱\" = ? AND m.\"工作部门\" = o.\"Department\" "
            "AND m.\"收件人姓名\" = o.\"UserName\") LIMIT 1")
            .arg(db::quote_ident(kRecipients));
    const db::RowSet found = statement::read(fun_ml::system_db_path(), sql, {department, name, picked_address});
    if (found.failed()) {
        dialogs::message(QStringLiteral("操作员表无法读取：") + found.error(), QString(), dialogs::Error);
        return false;
    }
    return found.isEmpty() || fun_ml::admin_check(shell);
}

SaveOutcome pick_first()
{
    dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveOutcome::refused();
}

// A write that goes with the row's in its transaction.
using AlsoWrite = std::function<bool(db::Connection&)>;

// A save the administrator makes by his own hand in the entry panel; an
// import brings a list that anyone may have prepared.
bool by_administrator_hand(const SaveContext& ctx)
{
    return ctx.run_numbers == nullptr && ctx.shell.role == QStringLiteral("系统管理员");
}

// Whether this save chooses the row's address for the operator the row names,
// as 忘了密码 is to mail his new password there. The administrator chooses it
// by typing it (a new row, a changed address); an address the row already
// held and nobody confirmed for that operator (a row written before him, by
// someone else, imported, or just turned into his) he chooses only by saying
// Yes to the question that names both; its Enter and Esc are No, so that the
// habit of closing boxes with Enter hands no account over.
bool address_chosen(const SaveContext& ctx, const QString& replaced, const QString& department, const QString& name,
                    const QString& address)
{
    if (!by_administrator_hand(ctx)) return false;
    if (replaced != address) return true;
    if (reset_address::standing(fun_ml::system_db_path(), department, name, address) !=
        reset_address::Standing::Unconfirmed)
        return false;
    return dialogs::ask_yes_no(QStringLiteral("确认【") + address + QStringLiteral("】为操作员【") + department +
                                   QLatin1Char('/') + name +
                                   QStringLiteral("】找回密码的邮箱吗？\r\r本行邮箱尚未经系统管理员确认：选【是】，"
                                                  "该操作员忘了密码时新密码将发送到此邮箱；选【否】仍保存本行，但不能"
                                                  "用此邮箱重置密码"),
                               QStringLiteral("确认找回密码邮箱"), dialogs::Question | dialogs::DefaultNo);
}

// What a recipient row written at `address` (in place of `replaced`) leaves
// confirmed for 忘了密码.
AlsoWrite confirm_person(const SaveContext& ctx, const QString& replaced, const QString& department,
                         const QString& name, const QString& address)
{
    const bool chosen = address_chosen(ctx, replaced, department, name, address);
    return
        [=](db::Connection& c) { return reset_address::record_write(c, replaced, department, name, address, chosen); };
}

// Inserts the row into the page's table; a new mail reads its autonumber back
// from the insert itself.
SaveOutcome append(const QString& path, const QString& table, const accessfield::FieldList& fields,
                   const QStringList& row, int number, const QString& failed_line, const AlsoWrite& also = {})
{
    SaveOutcome outcome;
    statement::Values values;
    for (int i = 0; i < fields.count(); ++i) {
        const QString text = list_saver::stored_text(row.value(i));
        outcome.row.texts << (i == 0 ? QString::number(number) : text);
        if (fields.names.at(i) == kAutonumber) continue;
        values.emplace_back(fields.names.at(i), i == 0 ? db::Value(number) : db::Value(text));
    }
    const int autonumber = fields.names.indexOf(kAutonumber);
    qint64 given = 0;
    const saver_kit::Outcome run = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices&) {
        if (!statement::run(c, statement::insert(table, values))) return SaveResult::Failed;
        given = c.lastInsertId();
        if (also && !also(c)) return SaveResult::Failed;
        return SaveResult::Saved;
    });
    if (run.result != SaveResult::Saved) return list_saver::told_failure(run, failed_line);
    if (autonumber >= 0) outcome.row.texts[autonumber] = QString::number(given);
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    return outcome;
}

// Cells 1..n-1 into the row the keys find (never 序号 nor 自动编号); no row
// found is told as a pick that is needed first.
SaveOutcome rewrite(const SaveContext& ctx, const QString& path, const QString& table,
                    const accessfield::FieldList& fields, const statement::Values& keys, const QString& failed_line,
                    const AlsoWrite& also = {})
{
    statement::Values values;
    for (int i = 1; i < ctx.shell.entry_cell_count && i < fields.count(); ++i) {
        if (fields.names.at(i) == kAutonumber) continue;
        values.emplace_back(fields.names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    }
    const saver_kit::Outcome run = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices& notices) {
        if (!statement::run(c, statement::update(table, values, keys))) return SaveResult::Failed;
        if (c.changes() > 0) return also && !also(c) ? SaveResult::Failed : SaveResult::Saved;
        notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveResult::Refused;
    });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, failed_line);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();
    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = list_saver::changed_line(ctx);
    return outcome;
}

SaveOutcome add_mail(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    if (!filled(ctx, row, {1, 3, 4}, focus)) return SaveOutcome::refused(focus);
    if (!attachments_usable(row.value(kAttachments), focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(fun_ml::size_db_path(), kOutbox, kMailNotAdded, 10);
    if (!fields) return SaveOutcome::failed();
    while (row.size() < fields->count()) row << QString();
    const std::optional<int> number = list_saver::number_row(ctx, mail_numbers(kBulk), row, kMailNotAdded);
    if (!number) return SaveOutcome::failed();
    row[6] = QStringLiteral("False");
    row[7] = day_text(wallclock::today());
    row[8] = kBulk;
    return append(fun_ml::size_db_path(), kOutbox, *fields, row, *number, kMailNotAdded);
}

SaveOutcome add_person(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    std::vector<int> required;
    for (int i = 1; i <= row.size() - 3; ++i) required.push_back(i);
    if (!filled(ctx, row, required, focus)) return SaveOutcome::refused(focus);
    if (!may_write_person(ctx.shell, row.value(1), row.value(2))) return SaveOutcome::refused();
    const QString address = row.value(3);
    if (!list_saver::name_is_free(ctx.shell, kRecipients, address, QString(),
                                  address + QStringLiteral("邮箱已录入，不能导入本行数据"), kPersonNotAdded, 2500))
        return SaveOutcome::refused();
    const auto fields = list_saver::table_fields(kRecipients, kPersonNotAdded, 4);
    if (!fields) return SaveOutcome::failed();
    while (row.size() < fields->count()) row << QString();
    // The recipients are one list.
    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), kRecipients, {}}, row, kPersonNotAdded);
    if (!number) return SaveOutcome::failed();
    return append(fun_ml::system_db_path(), kRecipients, *fields, row, *number, kPersonNotAdded,
                  confirm_person(ctx, QString(), row.value(1), row.value(2), list_saver::stored_text(address)));
}

}  // namespace

std::optional<QString> unusable_attachment(const QString& attachment_list)
{
    for (const QString& entry : attachment_list.split(QLatin1Char(';'))) {
        if (entry.trimmed().isEmpty()) continue;
        const QFileInfo info(entry);
        if (!QDir::isAbsolutePath(entry) || !info.exists() || !info.isFile()) return entry;
    }
    return std::nullopt;
}

std::optional<int> next_mail_number(const QString& page)
{
    if (!is_mail_page(page)) return std::nullopt;
    const std::optional<int> highest = list_saver::highest_number(mail_numbers(page));
    if (!highest) return std::nullopt;
    return *highest + 1;
}

SaveOutcome save_mail_data(SaveContext& ctx, QStringList& row)
{
    const QString& page = ctx.shell.sub_page;
    if (page == kTolerance) {
        dialogs::notice(QStringLiteral("【超差数据】记录由程序自动生成，不能人为添加记录，只可修改(加附件)"),
                        dialogs::None, 5000, QStringLiteral("发邮件请在【群发数据】录入"));
        return SaveOutcome::refused();
    }
    if (page == kBulk) return add_mail(ctx, row);
    if (page == kPeople) return add_person(ctx, row);
    return SaveOutcome::refused();
}

SaveOutcome mail_data_change(SaveContext& ctx)
{
    const QString& page = ctx.shell.sub_page;
    if (page == kPeople) {
        if (!may_write_person(ctx.shell, ctx.cells.text(1), ctx.cells.text(2), ctx.shell.picked_key))
            return SaveOutcome::refused();
        const QString address = ctx.cells.text(3);
        if (!list_saver::name_is_free(ctx.shell, kRecipients, address, QString(),
                                      address + QStringLiteral("邮箱已录入，请保证邮箱唯一"), kPersonNotChanged))
            return SaveOutcome::refused(2);
        if (!ctx.view.selected) return pick_first();
        const auto fields = list_saver::table_fields(kRecipients, kPersonNotChanged, 4);
        if (!fields) return SaveOutcome::failed();
        return rewrite(ctx, fun_ml::system_db_path(), kRecipients, *fields,
                       {{QStringLiteral("收件人邮箱"), ctx.shell.picked_key}}, kPersonNotChanged,
                       confirm_person(ctx, ctx.shell.picked_key, ctx.cells.text(1), ctx.cells.text(2),
                                      list_saver::stored_text(address)));
    }
    if (!is_mail_page(page)) return SaveOutcome::refused();
    const QString autonumber = ctx.cells.text(9);
    if (autonumber.isEmpty()) {
        dialogs::notice(QStringLiteral("原选择数据修改已完成，继续修改请重新选择待更改数据"), dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    int focus = -1;
    if (!attachments_usable(ctx.cells.text(kAttachments), focus)) return SaveOutcome::refused(focus);
    bool numeric = false;
    const qint64 key = autonumber.toLongLong(&numeric);
    if (!ctx.view.selected || !numeric) return pick_first();
    const auto fields = list_saver::table_fields(fun_ml::size_db_path(), kOutbox, kMailNotChanged, 10);
    if (!fields) return SaveOutcome::failed();
    return rewrite(ctx, fun_ml::size_db_path(), kOutbox, *fields,
                   {{QStringLiteral("邮件类型"), page}, {kAutonumber, key}}, kMailNotChanged);
}

}  // namespace saving
