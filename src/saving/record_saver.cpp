#include "saving/record_saver.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/saver_kit.h"
#include "data/settings_store.h"
#include "data/statements.h"
#include "inspection/captions.h"
#include "inspection/classify.h"
#include "inspection/mail_subject.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/save_failure.h"

#include <algorithm>
#include <cmath>

namespace saving {

namespace {

using db::quote_ident;
using db::RowSet;

const QString kAudit = QStringLiteral("审核");
const QString kDate = QStringLiteral("日期");
const QString kTolerance = QStringLiteral("超差数据");
const QString kFailedTitle = QStringLiteral("保存数据错误");
const QString kFailedLine = QStringLiteral("检验记录没有保存");

int no_class_colour(const QString& mode)
{
    return mode == kModeInsert ? kBlack : kWhite;
}

// The records of a day. The records of a drawing without dates all lie on its
// one day, so there they are counted as the table's total less the records of
// every other day and those without one: the total comes of the table's pages
// alone, where walking the day would step through every record.
std::optional<int> count_on(db::Connection& c, const QString& table, const QDate& day, DatabaseError* error)
{
    const QString t = quote_ident(table);
    const QString sql = day == no_date_day()
                            ? QStringLiteral(
                                  "SELECT (SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %1 WHERE \"日期\" < ?1) - "
                                  "(SELECT COUNT(*) FROM %1 WHERE \"日期\" > ?1) - "
                                  "(SELECT COUNT(*) FROM %1 WHERE \"日期\" IS NULL)")
                                  .arg(t)
                            : QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"日期\" = ?").arg(t);
    RowSet rs = c.query(sql, {day_text(day)});
    if (rs.failed() || rs.isEmpty()) {
        if (error) *error = DatabaseError::from(c);
        return std::nullopt;
    }
    return int(rs.at(0, 0).toInt());
}

// The largest piece number of a day (0 for a day without records), the one
// the next piece follows: a deleted record leaves the numbers of the others
// as they are, so the day's count would give a number again that is taken.
// The table's (日期, 序号) index gives it without visiting the day's records.
std::optional<int> largest_number_on(db::Connection& c, const QString& table, const QDate& day)
{
    const RowSet rs = c.query(QStringLiteral("SELECT MAX(\"序号\") FROM %1 WHERE \"日期\" = ?").arg(quote_ident(table)),
                              {day_text(day)});
    if (rs.failed() || rs.isEmpty()) return std::nullopt;
    const db::Value top = rs.at(0, 0);
    if (top.isNull()) return 0;
    bool numeric = false;
    const double n = top.toDouble(&numeric);
    if (!numeric) return std::nullopt;
    return int(std::floor(n));
}

// The columns of the outbox mail_data by their place in the table, quoted for
// a statement.
struct OutboxColumns {
    static constexpr int kCount = 9;  // 序号 … 邮件类型; 自动编号 is the file's own
    QString number, recipients, copies, subject, body, attachments, sent, date, kind;

    explicit OutboxColumns(const QStringList& names)
        : number(quote_ident(names.at(0))),
          recipients(quote_ident(names.at(1))),
          copies(quote_ident(names.at(2))),
          subject(quote_ident(names.at(3))),
          body(quote_ident(names.at(4))),
          attachments(quote_ident(names.at(5))),
          sent(quote_ident(names.at(6))),
          date(quote_ident(names.at(7))),
          kind(quote_ident(names.at(8)))
    {
    }
};

// One record on its way into the drawing's record table, and what the save
// has made of it so far.
struct Draft {
    const ShellState& shell;
    const RecordInput& record;
    const QStringList& record_fields;
    const QString& mode;
    QString drawing;
    QDate day;
    QString date;  // the day as stored
    int piece = 0;
    RecordInput written;     // the record as written
    ListRow line;            // the list line that shows it
    RunMemory::Day known{};  // the day as the save found it, and its outbox row once found
    QString deferred;        // what the day's outbox row grows by once the run writes it

    int columns() const { return int(record.values.size()); }
};

// The record's day: the no-date day for drawings without dates, else the date it carries.
QDate record_day(const ShellState& shell, const RecordInput& record)
{
    return shell.no_date_flag ? no_date_day() : read_day(record.values.at(1));
}

// The recipients of the series, whole series names only.
QStringList series_recipients(const ShellState& shell, const RowSet& recipients)
{
    QStringList pairs;
    const int name = recipients.fieldIndex(QStringLiteral("收件人姓名"));
    const int address = recipients.fieldIndex(QStringLiteral("收件人邮箱"));
    const int series = recipients.fieldIndex(QStringLiteral("接收数据"));
    if (name < 0 || address < 0 || series < 0) return pairs;
    for (int r = 0; r < recipients.recordCount(); ++r)
        if (accessfield::series_list_contains(recipients.text(series, r), shell.current_series))
            pairs << outbox_recipient(recipients.text(name, r), recipients.text(address, r));
    return pairs;
}

// An audited day takes no further record (a drawing without dates is never
// locked). One stamped record locks the day: the table's audit index finds
// it, where there is one, without visiting the day's other records.
std::optional<bool> day_is_locked(db::Connection& c, const Draft& d)
{
    if (!d.record_fields.contains(kAudit) || d.shell.no_date_flag) return false;
    const RowSet stamped = c.query(QStringLiteral("SELECT 1 FROM %1 WHERE \"日期\" = ? AND %2 LIMIT 1")
                                       .arg(quote_ident(d.drawing), record_table::kAuditedCondition),
                                   {d.date});
    if (stamped.failed()) return std::nullopt;
    return !stamped.isEmpty();
}

// The record's row, by field position: 序号 is the piece number, 日期 the
// record's day, the audit stamp is left empty.
bool write_row(db::Connection& c, Draft& d)
{
    // One list of values serves the saves of a run: it keeps its room from record to record.
    thread_local statement::Values values;
    values.clear();
    values.reserve(std::size_t(d.columns()));
    // The line starts as the record's own texts and takes a text of its own
    // only where the written value differs from it.
    QStringList& shown_texts = d.line.texts;
    shown_texts = d.record.values;
    for (int j = 0; j < d.columns(); ++j) {
        const QString& field = d.record_fields.at(j);
        QString shown;
        if (j == 0) {
            shown = QString::number(d.piece);
            values.emplace_back(field, qint64(d.piece));
        } else if (j == 1 && field == kDate) {
            shown = d.date;
            values.emplace_back(field, d.date);
        } else if (field == kAudit) {
            values.emplace_back(field, QString());
        } else {
            values.emplace_back(field, d.record.values.at(j));
            continue;
        }
        if (shown_texts.at(j) != shown) shown_texts[j] = std::move(shown);
    }
    // The record as written is what its line shows: the two share one list.
    d.written.values = shown_texts;
    const bool written = statement::run(c, statement::insert(d.drawing, values));
    values.clear();
    return written;
}

// The item cells of the line in their class colours.
void colour_line_items(Draft& d)
{
    const int header = d.shell.column_counts.header;
    const int items = d.shell.column_counts.items;
    const int none = no_class_colour(d.mode);
    for (int k = header + 2; k <= header + items + 1 && k < d.columns(); ++k) {
        const int colour = d.written.colours[std::size_t(k)];
        if (colour != none) d.line.colours[std::size_t(k)] = colour;
    }
}

// The rowid of the last unsent 超差数据 row of the drawing's day; none when
// the day has no open row, nullopt when the read fails.
std::optional<std::optional<qint64>> open_outbox_row(db::Connection& c, const OutboxColumns& col, const QString& date,
                                                     const QString& subject)
{
    const RowSet rows =
        c.query(QStringLiteral("SELECT rowid FROM \"mail_data\" WHERE %1 = ? AND %2 = ? AND %3 = ? AND %4 = ? "
                               "ORDER BY %5 DESC, rowid DESC LIMIT 1")
                    .arg(col.sent, col.kind, col.date, col.subject, col.number),
                {QStringLiteral("false"), kTolerance, date, subject});
    if (rows.failed()) return std::nullopt;
    if (rows.isEmpty()) return std::optional<qint64>();
    return std::optional<qint64>(rows.at(0, 0).toInt());
}

// What the day's row grows by for the next piece.
QString next_piece(const QString& text)
{
    return QStringLiteral("；下一件：") + text;
}

// The day's row grows by tail, where it lies: the body is not read back to be
// written whole again. body is the quoted name of its column.
bool extend_outbox_row(db::Connection& c, const QString& body, qint64 row, const QString& tail)
{
    return c.exec(QStringLiteral("UPDATE \"mail_data\" SET %1 = COALESCE(%1, '') || ? WHERE rowid = ?").arg(body),
                  {tail, row}) &&
           c.changes() == 1;
}

// A new unsent row, numbered after the unsent rows of its kind.
bool create_outbox_row(db::Connection& c, const OutboxColumns& col, const QStringList& pairs, const QString& subject,
                       const QString& text, const QString& date)
{
    RowSet top = c.query(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM \"mail_data\" WHERE %2 = ? AND %3 = ?")
                             .arg(col.number, col.sent, col.kind),
                         {QStringLiteral("false"), kTolerance});
    if (top.failed() || top.isEmpty()) return false;
    const QStringList names = {col.number,      col.recipients, col.copies, col.subject, col.body,
                               col.attachments, col.sent,       col.date,   col.kind};
    return c.exec(
        QStringLiteral("INSERT INTO \"mail_data\" (%1) VALUES (?,?,?,?,?,?,?,?,?)").arg(names.join(QLatin1Char(','))),
        {top.at(0, 0).toInt() + 1, pairs.join(QLatin1Char(';')), QString(), subject, text, QString(),
         QStringLiteral("False"), date, kTolerance});
}

// The out-of-tolerance mail of the drawing and day: one unsent row per drawing
// and day. A row found is kept in the draft for the next save of the run; in
// a run (defer) a row found grows only when the run writes what its saves
// carried, so that a day's row is written once and not once a record.
bool queue_outbox_mail(db::Connection& c, const OutboxColumns& col, Draft& d, const QStringList& pairs,
                       const QString& text, bool defer)
{
    const QString subject =
        d.drawing + QStringLiteral("超差数据(") + d.day.toString(QStringLiteral("MM-dd")) + QLatin1Char(')');
    if (!d.known.outbox) {
        const std::optional<std::optional<qint64>> open_row = open_outbox_row(c, col, d.date, subject);
        if (!open_row) return false;
        // A new row is found again by the next save rather than taken on trust.
        if (!*open_row) return create_outbox_row(c, col, pairs, subject, text, d.date);
        d.known.outbox = **open_row;
    }
    if (defer) {
        d.deferred = next_piece(text);
        return true;
    }
    return extend_outbox_row(c, col.body, *d.known.outbox, next_piece(text));
}

// What the mail step reads: the outbox columns, the recipients and the settings.
struct Mail {
    const QStringList& outbox_fields;  // quoted only for a record out of tolerance
    const RowSet& recipients;          // the series' receivers are picked out only for a record out of tolerance
    const RowSet& settings;
};

// How a stored record ended beside its result.
struct Ending {
    bool count_failed = false;  // the piece number could not be counted
    bool no_recipient = false;  // out of tolerance, but no one of the series receives it
    bool carried = false;       // the run's memory was used for the day
};

// The steps of one record inside the save's transaction: piece number of the
// day, audit lock, row, outbox row.
SaveResult store_record(db::Connection& c, saver_kit::Notices& notices, Draft& d, const Mail& mail, Ending& ending,
                        const RunMemory* memory)
{
    ending.carried = memory && c.in_run();
    const RunMemory::Day* carried = ending.carried ? memory->find(d.drawing, d.date) : nullptr;
    if (carried) {
        d.known = *carried;
    } else {
        const std::optional<int> largest = largest_number_on(c, d.drawing, d.day);
        if (!largest) {
            ending.count_failed = true;
            return SaveResult::Failed;
        }
        d.known.largest = *largest;
    }
    d.piece = d.record.number ? *d.record.number : d.known.largest + 1;

    if (!d.known.audited) d.known.audited = day_is_locked(c, d);
    if (!d.known.audited) return SaveResult::Failed;
    if (*d.known.audited) {
        notices.notice(kDate + d.date + QStringLiteral("数据已审核，不能再录入数据，反审后才能再次录入"),
                       dialogs::Information, 2000, QStringLiteral("录入数据提示"));
        return SaveResult::Refused;
    }

    if (!write_row(c, d)) return SaveResult::Failed;
    colour_line_items(d);

    const QString text =
        record_mail_text(d.written, d.shell.column_counts.header, d.shell.column_counts.items, mail.settings, d.mode);
    if (text.isEmpty()) return SaveResult::Saved;
    const QStringList pairs = series_recipients(d.shell, mail.recipients);
    if (pairs.isEmpty()) {
        ending.no_recipient = true;
        return SaveResult::Saved;
    }
    const OutboxColumns columns(mail.outbox_fields);
    return queue_outbox_mail(c, columns, d, pairs, text, ending.carried) ? SaveResult::Saved : SaveResult::Failed;
}

// The notice of a record out of tolerance that no one of the series receives,
// unless option 7 of the settings' flags turns it off.
void tell_no_recipient(const ShellState& shell, const RowSet& settings)
{
    const QString flags = settings_store::cell(settings, settings_store::cells::kOptionFlags);
    if (flags.leftJustified(8, QLatin1Char('0')).at(6) == QLatin1Char('0'))
        dialogs::notice(QStringLiteral("【分发邮件→人员管理】没有设置人员接收【") + shell.current_series +
                            QStringLiteral("】超差数据"),
                        dialogs::Question, 5000, QStringLiteral("保存超差数据提示"));
}

// The key of a drawing's day in the run's memory.
QString day_key(const QString& drawing, const QString& date)
{
    return date + QLatin1Char('\n') + drawing;
}

}  // namespace

const RunMemory::Day* RunMemory::find(const QString& drawing, const QString& date) const
{
    if (last_ && date == last_date_ && drawing == last_drawing_) return last_;
    const auto it = days_.constFind(day_key(drawing, date));
    if (it == days_.cend()) return nullptr;
    last_ = &*it;
    last_drawing_ = drawing;
    last_date_ = date;
    return last_;
}

void RunMemory::keep(const QString& drawing, const QString& date, const Day& day)
{
    if (last_ && date == last_date_ && drawing == last_drawing_) {
        *const_cast<Day*>(last_) = day;
        return;
    }
    // Adding a day may move the others: the one met last is looked up again.
    last_ = nullptr;
    days_.insert(day_key(drawing, date), day);
}

void RunMemory::grow_outbox(qint64 row, const QString& body, const QString& tail)
{
    Growth& g = outbox_[row];
    g.body = body;
    g.tail += tail;
}

QString RunMemory::write_outbox()
{
    if (outbox_.isEmpty()) return QString();
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    if (!c.isOpen()) return c.error().isEmpty() ? QStringLiteral("无法打开数据库") : c.error();
    for (auto it = outbox_.cbegin(); it != outbox_.cend(); ++it)
        if (!extend_outbox_row(c, it->body, it.key(), it->tail))
            return c.error().isEmpty() ? QStringLiteral("超差邮件没有写入") : c.error();
    outbox_.clear();
    return QString();
}

std::optional<QString> record_table_drawing(const ShellState& shell, bool columns_fit, const QString& failed_line,
                                            const QString& reason)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (drawing.isEmpty() || fun_ml::is_fixed_table_name(drawing) || !columns_fit) {
        show_database_error(kFailedTitle, failed_line, DatabaseError{reason, 0});
        return std::nullopt;
    }
    return drawing;
}

std::optional<AuditLock> audit_lock(db::Connection& c, const QString& drawing, const QString& date,
                                    std::optional<qint64> number)
{
    const QString table = quote_ident(drawing);
    const RowSet audits =
        number ? c.query(QStringLiteral("SELECT \"审核\" FROM %1 WHERE \"日期\" = ? AND \"序号\" = ?").arg(table),
                         {date, *number})
               : c.query(QStringLiteral("SELECT \"审核\" FROM %1 WHERE \"日期\" = ?").arg(table), {date});
    if (audits.failed()) return std::nullopt;
    if (audits.isEmpty()) return AuditLock::NoRecord;
    for (int r = 0; r < audits.recordCount(); ++r)
        if (!audits.at(0, r).isEmptyText()) return AuditLock::Audited;
    return AuditLock::Open;
}

QString tolerance_class_name(const RowSet& settings, int colour)
{
    // Fields 1-4 of the colour row hold the colours of the classes 3, 2, −2 and −3.
    static const int classes[] = {entry::kAboveUpper, entry::kAboveInnerUpper, entry::kBelowInnerLower,
                                  entry::kBelowLower};
    for (int f = 1; f <= 4; ++f)
        if (entry::colour_of_field(settings, f) == colour) return entry::tolerance_class_name(classes[f - 1]);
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
        if (entry::name_of_caption(caption).startsWith(entry::text_item_marker()))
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
                           const QString& mode, RunMemory* memory)
{
    const int columns = int(record.values.size());
    const std::optional<QString> drawing = record_table_drawing(
        shell, columns >= 2 && record_fields.size() >= columns && outbox_fields.size() >= OutboxColumns::kCount,
        kFailedLine, QStringLiteral("检验记录的栏目与记录表不符"));
    if (!drawing) return SaveOutcome::failed();

    const QDate day = record_day(shell, record);
    if (!day.isValid()) {
        show_database_error(kFailedTitle, kFailedLine,
                            DatabaseError{QStringLiteral("日期无效：") + record.values.at(1), 0});
        return SaveOutcome::failed();
    }
    RecordInput written = record;
    while (int(written.colours.size()) < columns) written.colours.push_back(no_class_colour(mode));
    ListRow black_line{{}, std::vector<int>(std::size_t(columns), kBlack)};
    Draft d{
        shell, record, record_fields, mode, *drawing, day, day_text(day), 0, std::move(written), std::move(black_line),
        {},    {}};

    Ending ending;
    // The record is refused only by the audit lock, before anything is written.
    const saver_kit::Outcome run = saver_kit::run(
        fun_ml::size_db_path(),
        [&](db::Connection& c, saver_kit::Notices& notices) {
            return store_record(c, notices, d, Mail{outbox_fields, recipients, settings}, ending, memory);
        },
        saver_kit::Refusals::BeforeWrites);
    if (memory && ending.carried) {
        // The memory follows the step as it ended; a failed step, whatever it
        // did or undid, leaves nothing carried.
        if (run.result == SaveResult::Failed) {
            memory->forget();
        } else {
            if (run.result == SaveResult::Saved) {
                d.known.largest = std::max(d.known.largest, d.piece);
                if (!d.deferred.isEmpty())
                    memory->grow_outbox(*d.known.outbox, OutboxColumns(outbox_fields).body, d.deferred);
            }
            memory->keep(d.drawing, d.date, d.known);
        }
    }

    switch (run.result) {
        case SaveResult::Refused:
            return SaveOutcome::refused();
        case SaveResult::Failed:
            if (ending.count_failed)
                show_database_error(QStringLiteral("打开数据库错误"), QString(), run.failure);
            else
                show_database_error(kFailedTitle, kFailedLine, run.failure);
            return SaveOutcome::failed();
        case SaveResult::Saved:
            break;
    }
    if (ending.no_recipient && !(memory && memory->no_recipient_told)) {
        tell_no_recipient(shell, settings);
        if (memory) memory->no_recipient_told = true;
    }

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    outcome.row = std::move(d.line);
    return outcome;
}

}  // namespace saving
