#include "saving/record_saver.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "inspection/classify.h"
#include "inspection/mail_subject.h"
#include "inspection/numbers.h"
#include "platform/dialogs.h"
#include "saving/day_text.h"
#include "saving/save_failure.h"

#include <cmath>

namespace saving {

namespace {

using db::quote_ident;
using db::RowSet;

const QString kAudit = QStringLiteral("审核");
const QString kDate = QStringLiteral("日期");
const QString kTolerance = QStringLiteral("超差数据");

int no_class_colour(const QString& mode)
{
    return mode == kModeInsert ? kBlack : kWhite;
}

// The field name of an entry caption: the part after its first ")".
QString caption_name(const QString& caption)
{
    const int close = caption.indexOf(QLatin1Char(')'));
    return close < 0 ? caption : caption.mid(close + 1);
}

std::optional<int> count_on(db::Connection& c, const QString& table, const QDate& day, DatabaseError* error)
{
    RowSet rs =
        c.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"日期\" = ?").arg(quote_ident(table)), {day_text(day)});
    if (rs.failed() || rs.isEmpty()) {
        if (error) *error = DatabaseError::from(c);
        return std::nullopt;
    }
    return int(rs.at(0, 0).toInt());
}

// The result of the work inside the transaction; the messages are shown once
// the transaction has ended, so that no box waits while the file is locked.
struct Stored {
    enum class Stop { Saved, AuditedDay, CountFailed, Failed } stop = Stop::Failed;
    DatabaseError error;
    int piece = 0;
    bool no_recipient = false;
};

}  // namespace

QString tolerance_class_name(const RowSet& settings, int colour)
{
    // Fields 1-4 of the colour row hold the colours of the classes 3, 2, −2 and −3.
    static const int classes[] = {entry::kAboveUpper, entry::kAboveInnerUpper, entry::kBelowInnerLower,
                                  entry::kBelowLower};
    if (settings.isEmpty()) return QString();
    for (int f = 1; f <= 4 && f < settings.fieldCount(); ++f) {
        if (settings.at(f, 0).isEmptyText()) continue;
        const double v = entry::leading_number(settings.text(f, 0));
        if (std::llround(v) == colour) return entry::tolerance_class_name(classes[f - 1]);
    }
    return QString();
}

QString outbox_recipient(const QString& name, const QString& address)
{
    QString clean = name;
    clean.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char(';'), QLatin1Char('_'));
    return clean + QLatin1Char('\\') + address;
}

QString record_mail_text(const RecordInput& record, int header, int items, const RowSet& settings, const QString& mode)
{
    const int none = no_class_colour(mode);
    QStringList parts;
    for (int k = header + 2; k <= header + items + 1 && k < record.values.size(); ++k) {
        const int colour = k < int(record.colours.size()) ? record.colours[std::size_t(k)] : none;
        if (colour == none) continue;
        const QString caption = k - 2 < record.captions.size() ? record.captions.at(k - 2) : QString();
        const QString value = record.values.at(k);
        if (caption_name(caption).startsWith(entry::text_item_marker()))
            parts << QStringLiteral("检查项：") + caption + QStringLiteral("，实际值：") + value +
                         QStringLiteral("，与预设不同");
        else
            parts << QStringLiteral("要求值：") + caption + QStringLiteral("，实际值：") + value +
                         QStringLiteral("，") + tolerance_class_name(settings, colour);
    }
    return parts.join(QStringLiteral("；"));
}

std::optional<int> count_date_rows(const QString& path, const QString& table, const QDate& day)
{
    DatabaseError error;
    std::optional<int> n;
    {
        db::Connection c = fun_ml::connect(path);
        if (!c.isOpen()) return std::nullopt;  // nothing to tell beyond the failure itself
        n = count_on(c, table, day, &error);
    }
    if (!n) show_database_error(QStringLiteral("打开数据库错误"), QString(), error);
    return n;
}

SaveOutcome save_size_data(const ShellState& shell, const RecordInput& record, const QStringList& record_fields,
                           const RowSet& recipients, const QStringList& outbox_fields, const RowSet& settings,
                           const QString& mode)
{
    const QString failed_title = QStringLiteral("保存数据错误");
    const QString failed_line = QStringLiteral("检验记录没有保存");
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    const int columns = int(record.values.size());
    if (drawing.isEmpty() || fun_ml::is_fixed_table_name(drawing) || columns < 2 || record_fields.size() < columns ||
        outbox_fields.size() < 9) {
        show_database_error(failed_title, failed_line, DatabaseError{QStringLiteral("检验记录的栏目与记录表不符"), 0});
        return SaveOutcome::failed();
    }

    // The record's day: the no-date day for drawings without dates, else the date it carries.
    const QDate day = shell.no_date_flag == QStringLiteral("1") ? no_date_day() : read_day(record.values.at(1));
    if (!day.isValid()) {
        show_database_error(failed_title, failed_line,
                            DatabaseError{QStringLiteral("日期无效：") + record.values.at(1), 0});
        return SaveOutcome::failed();
    }
    const QString date = day_text(day);

    const int header = shell.column_counts.header;
    const int items = shell.column_counts.items;
    const int none = no_class_colour(mode);
    auto colour_of = [&](int j) { return j < int(record.colours.size()) ? record.colours[std::size_t(j)] : none; };

    // The record as written, and the list line that shows it.
    RecordInput written = record;
    while (int(written.colours.size()) < columns) written.colours.push_back(none);
    ListRow line;
    line.colours.assign(std::size_t(columns), kBlack);

    // The recipients of the series: whole series names only.
    QStringList pairs;
    {
        const int name = recipients.fieldIndex(QStringLiteral("收件人姓名"));
        const int address = recipients.fieldIndex(QStringLiteral("收件人邮箱"));
        const int series = recipients.fieldIndex(QStringLiteral("接收数据"));
        if (name >= 0 && address >= 0 && series >= 0)
            for (int r = 0; r < recipients.recordCount(); ++r)
                if (accessfield::series_list_contains(recipients.text(series, r), shell.current_series))
                    pairs << outbox_recipient(recipients.text(name, r), recipients.text(address, r));
    }

    Stored stored;
    {
        db::Connection c = fun_ml::connect(fun_ml::size_db_path());
        if (!c.isOpen()) {
            stored.error = DatabaseError::from(c);
            show_database_error(failed_title, failed_line, stored.error);
            return SaveOutcome::failed();
        }
        db::Transaction t(c);
        auto fail = [&] {
            stored.stop = Stored::Stop::Failed;
            stored.error = DatabaseError::from(c);
        };
        const QString table = quote_ident(drawing);
        [&] {
            if (!t.active()) return fail();

            // Piece number of the day.
            const std::optional<int> count = count_on(c, drawing, day, &stored.error);
            if (!count) {
                stored.stop = Stored::Stop::CountFailed;
                return;
            }
            stored.piece = *count + 1;

            // An audited day takes no further record.
            const bool audit_column = record_fields.contains(kAudit);
            if (audit_column && shell.no_date_flag == QStringLiteral("0")) {
                RowSet audits =
                    c.query(QStringLiteral("SELECT \"审核\" FROM %1 WHERE \"日期\" = ?").arg(table), {date});
                if (audits.failed()) return fail();
                for (int r = 0; r < audits.recordCount(); ++r)
                    if (!audits.at(0, r).isEmptyText()) {
                        stored.stop = Stored::Stop::AuditedDay;
                        return;
                    }
            }

            // The row, by field position.
            QStringList names, marks;
            std::vector<db::Value> params;
            for (int j = 0; j < columns; ++j) {
                const QString v = record.values.at(j);
                QString shown;
                names << quote_ident(record_fields.at(j));
                marks << QStringLiteral("?");
                if (j == 0) {
                    shown = QString::number(stored.piece);
                    params.emplace_back(qint64(stored.piece));
                } else if (j == 1 && record_fields.at(1) == kDate) {
                    shown = date;
                    params.emplace_back(date);
                } else if (record_fields.at(j) == kAudit) {
                    params.emplace_back(QString());
                } else {
                    shown = v;
                    params.emplace_back(v);
                }
                written.values[j] = shown;
                line.texts << shown;
            }
            if (!c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        params))
                return fail();

            // The item cells of the line in their class colours.
            for (int k = header + 2; k <= header + items + 1 && k < columns; ++k)
                if (colour_of(k) != none) line.colours[std::size_t(k)] = colour_of(k);

            // The out-of-tolerance mail of the drawing and day.
            const QString text = record_mail_text(written, header, items, settings, mode);
            if (text.isEmpty()) {
                stored.stop = Stored::Stop::Saved;
                return;
            }
            if (pairs.isEmpty()) {
                stored.no_recipient = true;
                stored.stop = Stored::Stop::Saved;
                return;
            }
            auto f = [&](int i) { return quote_ident(outbox_fields.at(i)); };
            const QString subject = entry::out_of_tolerance_subject(drawing, day);
            RowSet open_rows = c.query(QStringLiteral("SELECT rowid, %1 FROM \"mail_data\" WHERE %2 = ? AND %3 = ? "
                                                      "AND %4 = ? AND %5 = ? ORDER BY %6, rowid")
                                           .arg(f(4), f(6), f(8), f(7), f(3), f(0)),
                                       {QStringLiteral("false"), kTolerance, date, subject});
            if (open_rows.failed()) return fail();
            if (!open_rows.isEmpty()) {
                // The day's row grows by the next piece; the row read is the row written.
                const int last = open_rows.recordCount() - 1;
                const QString body = open_rows.text(1, last) + QStringLiteral("；下一件：") + text;
                if (!c.exec(QStringLiteral("UPDATE \"mail_data\" SET %1 = ? WHERE rowid = ?").arg(f(4)),
                            {body, open_rows.at(0, last)}) ||
                    c.changes() != 1)
                    return fail();
            } else {
                RowSet top =
                    c.query(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM \"mail_data\" WHERE %2 = ? AND %3 = ?")
                                .arg(f(0), f(6), f(8)),
                            {QStringLiteral("false"), kTolerance});
                if (top.failed() || top.isEmpty()) return fail();
                QStringList cols;
                for (int i = 0; i <= 8; ++i) cols << f(i);
                if (!c.exec(QStringLiteral("INSERT INTO \"mail_data\" (%1) VALUES (?,?,?,?,?,?,?,?,?)")
                                .arg(cols.join(QLatin1Char(','))),
                            {top.at(0, 0).toInt() + 1, pairs.join(QLatin1Char(';')), QString(), subject, text,
                             QString(), QStringLiteral("False"), date, kTolerance}))
                    return fail();
            }
            stored.stop = Stored::Stop::Saved;
        }();
        if (stored.stop == Stored::Stop::Saved && !t.commit()) fail();
    }

    switch (stored.stop) {
        case Stored::Stop::AuditedDay:
            dialogs::notice(kDate + date + QStringLiteral("数据已审核，不能再录入数据，反审后才能再次录入"),
                            dialogs::Information, 2000, QStringLiteral("录入数据提示"));
            return SaveOutcome::refused();
        case Stored::Stop::CountFailed:
            show_database_error(QStringLiteral("打开数据库错误"), QString(), stored.error);
            return SaveOutcome::failed();
        case Stored::Stop::Failed:
            show_database_error(failed_title, failed_line, stored.error);
            return SaveOutcome::failed();
        case Stored::Stop::Saved:
            break;
    }

    if (stored.no_recipient) {
        const QString flags = settings.recordCount() > 4 && settings.fieldCount() > 4 ? settings.text(4, 4) : QString();
        if (flags.leftJustified(8, QLatin1Char('0')).at(6) == QLatin1Char('0'))
            dialogs::notice(QStringLiteral("【分发邮件→人员管理】没有设置人员接收【") + shell.current_series +
                                QStringLiteral("】超差数据"),
                            dialogs::Question, 5000, QStringLiteral("保存超差数据提示"));
    }

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    outcome.row = line;
    return outcome;
}

}  // namespace saving
