#include "records/record_delete.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "data/use_log.h"
#include "lists/list_frame.h"
#include "platform/desktop/dialogs.h"
#include "records/record_list_model.h"
#include "records/size_input.h"
#include "startup/rights.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_set>

namespace record_delete {

namespace {

const QString kSerial = QStringLiteral("序号");
const QString kDate = QStringLiteral("日期");
const QString kAudit = QStringLiteral("审核");

int line_count(const ListState& list)
{
    return list.records ? list.records->line_count() : int(list.lines.size());
}

// The ticked lines, in list order.
std::vector<int> ticked_lines(const ListState& list)
{
    if (list.records) return list.records->ticked_lines();
    std::vector<int> out;
    for (std::size_t i = 0; i < list.ticked.size() && i < list.lines.size(); ++i)
        if (list.ticked[i]) out.push_back(int(i));
    return out;
}

bool any_ticked(const ListState& list)
{
    if (list.records) return !list.records->ticked_lines().empty();
    return std::find(list.ticked.begin(), list.ticked.end(), true) != list.ticked.end();
}

// A line's 序号 as the list closes it up: a whole number.
std::optional<qint64> number_of(QByteArrayView text)
{
    // Plain digits, what the list shows, are read as they lie.
    if (!text.isEmpty() && text.size() <= 18 &&
        std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        qint64 n = 0;
        for (char ch : text) n = n * 10 + (ch - '0');
        return n;
    }
    bool ok = false;
    const qint64 n = QString::fromUtf8(text).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The 序号 of a record to delete, at the width its column stores: a 32-bit
// whole number.
std::optional<qint32> serial_of(const std::optional<qint64>& number)
{
    if (!number || *number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*number);
}

QDate date_of(const QString& text)
{
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

QDate date_of(QByteArrayView text)
{
    // yyyy-mm-dd, what the list shows, is read as it lies.
    const auto digits = [&text](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i) {
            const char ch = text[i];
            if (ch < '0' || ch > '9') return -1;
            n = n * 10 + (ch - '0');
        }
        return n;
    };
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int y = digits(0, 4), m = digits(5, 7), d = digits(8, 10);
        if (y > 0 && m >= 0 && d >= 0) return QDate(y, m, d);
    }
    return date_of(QString::fromUtf8(text));
}

// Whether the transaction is still open after a statement failed: some
// failures (a full disk, an I/O error) roll it back whole.
bool still_in_transaction(db::Connection& c)
{
    return c.in_transaction();
}

QString unreadable_line(int i)
{
    return QStringLiteral("第%1行的序号或日期无法读取，未删除").arg(i + 1);
}

const QString kAuditCaption = QStringLiteral("不能删除数据提示");

// The notice of an audited record: its 序号 without dates, else its day.
QString audited_text(const QStringList& line, bool no_dates)
{
    const QString what = no_dates ? QStringLiteral("序号") + line.value(0) : kDate + line.value(1);
    return what + QStringLiteral("数据已审核，需反审后才能删除");
}

void tell_failure(const QString& what)
{
    dialogs::notice(QStringLiteral("删除失败，数据未改变：") + what, dialogs::Exclamation, 3000);
}

// ---- The audit lock ---------------------------------------------------------

enum class Audit { Clear, Audited, NoRows, Unreadable };

// Whether the record may go: for a drawing kept without dates its own 审核
// counts, for a dated one every record of its day. A day found clear stays
// clear for the rest of the run (a delete marks nothing as audited).
Audit audit_state(db::Connection& c, const QString& table, const QDate& date, qint32 serial, bool no_dates,
                  QSet<QDate>& clear_days, QString& error)
{
    const QString t = db::quote_ident(table), d = db::quote_ident(kDate), a = db::quote_ident(kAudit);
    const QString day = date.toString(Qt::ISODate);
    if (no_dates) {
        const db::RowSet rows =
            c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?").arg(a, t, d, db::quote_ident(kSerial)),
                    {day, int(serial)});
        if (rows.failed()) {
            error = rows.error();
            return Audit::Unreadable;
        }
        if (rows.isEmpty()) return Audit::NoRows;
        for (int r = 0; r < rows.recordCount(); ++r)
            if (!rows.text(0, r).isEmpty()) return Audit::Audited;
        return Audit::Clear;
    }
    if (clear_days.contains(date)) {
        // Only whether the day still has records is left to tell.
    } else {
        const db::RowSet audited =
            c.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND length(%3) > 0 LIMIT 1").arg(t, d, a), {day});
        if (audited.failed()) {
            error = audited.error();
            return Audit::Unreadable;
        }
        if (!audited.isEmpty()) return Audit::Audited;
    }
    const db::RowSet any = c.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(t, d), {day});
    if (any.failed()) {
        error = any.error();
        return Audit::Unreadable;
    }
    if (any.isEmpty()) return Audit::NoRows;
    clear_days.insert(date);
    return Audit::Clear;
}

// ---- One record ---------------------------------------------------------------

enum class Step { Deleted, DeleteFailed, RenumberFailed };

// Deletes the record (date, serial) and, when exactly that one row went, closes
// the gap behind it. A delete that fails changes nothing (a statement is undone
// on its own); a closing up that fails leaves a gap, and the caller then gives
// up the whole run. `gone` is the number of rows deleted.
Step delete_record(db::Connection& c, const QString& table, const QDate& date, qint32 serial, qint64& gone)
{
    const statement::Statement del =
        statement::remove(table, {{kDate, date.toString(Qt::ISODate)}, {kSerial, int(serial)}});
    if (!statement::run(c, del)) return Step::DeleteFailed;
    gone = c.changes();
    if (gone == 1 && !renumber_after_delete(c, date, serial, table)) return Step::RenumberFailed;
    return Step::Deleted;
}

// The lines of a run. Each line's 序号 and 日期 are read once, where they lie
// (the record list) or from the lines handed in; the numbers then follow the
// deletes as the list's texts would, and only the lines whose number moved get
// a new text at the end.
struct Walk {
    const ListState& list;
    std::vector<QByteArray> copies;  // 序号 and 日期 of each line handed in
    std::vector<std::optional<qint64>> serials;
    std::vector<QDate> dates;
    std::vector<bool> gone, moved;
    std::vector<int> removed;
    std::vector<int> ticked;  // in list order
    bool stopped = false;

    explicit Walk(const ListState& l) : list(l), ticked(ticked_lines(l))
    {
        const std::size_t n = std::size_t(line_count(list));
        if (!list.records) {
            copies.reserve(2 * n);
            for (const QStringList& line : list.lines) {
                copies.push_back(line.value(0).toUtf8());
                copies.push_back(line.value(1).toUtf8());
            }
        }
        gone.assign(n, false);
        moved.assign(n, false);
        serials.reserve(n);
        dates.reserve(n);
        // The lines of one day share its text: a text met just before is not read again.
        QByteArrayView day_text;
        QDate day;
        for (std::size_t i = 0; i < n; ++i) {
            serials.push_back(number_of(utf8(i, 0)));
            const QByteArrayView text = utf8(i, 1);
            if (dates.empty() || text != day_text) {
                day_text = text;
                day = date_of(text);
            }
            dates.push_back(day);
        }
    }

    std::size_t size() const { return serials.size(); }
    QByteArrayView utf8(std::size_t i, int column) const
    {
        if (list.records) return list.records->utf8(int(i), column);
        return copies[2 * i + std::size_t(column)];
    }
    // The line as the notices name it: its 序号 and 日期.
    QStringList line(std::size_t i) const { return {QString::fromUtf8(utf8(i, 0)), QString::fromUtf8(utf8(i, 1))}; }

    void remove(std::size_t i)
    {
        gone[i] = true;
        removed.push_back(int(i));
    }
    // The record (date, serial) left the table: every line showing it goes.
    void remove_record(std::size_t i)
    {
        remove(i);
        for (std::size_t j = 0; j < size(); ++j)
            if (!gone[j] && serials[j] == serials[i] && dates[j] == dates[i]) remove(j);
    }
    // The later pieces of the date move down by one, as the table's did.
    void close_up(const QDate& date, qint32 serial)
    {
        for (std::size_t j = 0; j < size(); ++j) {
            if (gone[j] || !serials[j] || *serials[j] <= serial || dates[j] != date) continue;
            serials[j] = *serials[j] - 1;
            moved[j] = true;
        }
    }
    std::vector<std::pair<int, qint64>> numbers() const
    {
        std::vector<std::pair<int, qint64>> out;
        for (std::size_t i = 0; i < size(); ++i)
            if (moved[i] && !gone[i]) out.emplace_back(int(i), *serials[i]);
        return out;
    }
    std::vector<QStringList> remaining() const
    {
        std::vector<QStringList> out;
        out.reserve(list.lines.size() - removed.size());
        for (std::size_t i = 0; i < list.lines.size(); ++i) {
            if (gone[i]) continue;
            out.push_back(list.lines[i]);
            if (moved[i] && !out.back().isEmpty()) out.back()[0] = QString::number(*serials[i]);
        }
        return out;
    }
};

// The end of a committed run: the lines that remain, the selection, the log row.
Outcome finish(ShellState& shell, Walk& walk)
{
    Outcome out;
    out.kind = Outcome::Ran;
    std::sort(walk.removed.begin(), walk.removed.end(), std::greater<int>());
    out.removed = walk.removed;
    if (!walk.list.records) out.lines = walk.remaining();
    out.numbers = walk.numbers();
    out.stopped = walk.stopped;
    out.select_first = walk.size() > walk.removed.size();
    out.focus_list = true;
    use_log::write_use_log(shell.use_log_entry());
    return out;
}

Outcome failed(const ListState& list, const saver_kit::Outcome& run)
{
    tell_failure(run.failure.description);
    Outcome out;
    out.kind = Outcome::Failed;
    out.lines = list.lines;
    out.focus_list = true;
    return out;
}

// ---- The walk, record by record ------------------------------------------------

// Every ticked record on its own: the audit probe, the delete and the closing
// up, each a statement. A statement that fails is undone on its own and told
// about, so this is the road whenever one of them fails.
SaveResult delete_one_by_one(db::Connection& c, const QString& table, const ListState& list, bool no_dates, Walk& walk,
                             saver_kit::Notices& notices)
{
    QSet<QDate> clear_days;
    for (auto tick = walk.ticked.rbegin(); tick != walk.ticked.rend(); ++tick) {
        const int i = *tick;
        if (walk.gone[std::size_t(i)]) continue;
        const std::size_t at = std::size_t(i);
        const std::optional<qint32> serial = serial_of(walk.serials[at]);
        const QDate date = walk.dates[at];
        if (!serial || !date.isValid()) {
            notices.notice(unreadable_line(i), dialogs::Exclamation, 1500);
            continue;
        }
        if (list.audit_offered) {
            QString error;
            const Audit a = audit_state(c, table, date, *serial, no_dates, clear_days, error);
            if (a == Audit::Unreadable) {
                notices.notice(QStringLiteral("审核状态无法读取，不能删除：") + error, dialogs::Exclamation, 3000);
                walk.stopped = true;
                break;
            }
            if (a == Audit::NoRows) {
                walk.stopped = true;
                break;
            }
            if (a == Audit::Audited) {
                notices.notice(audited_text(walk.line(at), no_dates), dialogs::Information, 1500, kAuditCaption);
                walk.stopped = true;
                break;
            }
        }
        qint64 gone = 0;
        const Step step = delete_record(c, table, date, *serial, gone);
        // A record deleted without its gap closed must not be committed.
        if (step == Step::RenumberFailed) return SaveResult::Failed;
        if (step == Step::DeleteFailed) {
            if (!still_in_transaction(c)) return SaveResult::Failed;
            notices.notice(QStringLiteral("序号") + QString::number(*serial) + QStringLiteral("（") +
                               date.toString(Qt::ISODate) + QStringLiteral("）删除失败：") + c.error(),
                           dialogs::Exclamation, 3000);
            continue;
        }
        walk.remove_record(at);
        if (gone == 1) walk.close_up(date, *serial);
    }
    return SaveResult::Saved;
}

// ---- The walk, all records at once ------------------------------------------------
//
// The walk record by record comes to a result that can be told in advance.
// Each record is met once (the first ticked line that shows it, from the
// bottom up). Every closing up moves the later pieces of a day down together,
// so a line's number at the moment the walk meets it is the number its record
// then holds in the table: the walk deletes exactly the records the lines
// showed when the run began. Each piece ends up numbered down by as many of the
// records deleted before it on its day as went alone (a key held by no row or
// by several closes no gap). What stops the walk is known beforehand as well:
// an audited day (or, without dates, an audited record) stays audited, since
// nothing of it is deleted before the stop, and a day runs out of records only
// by the deletes counted here.
//
// So the records to go and the day's new numbers are read and written in a
// few statements over the whole set, in a savepoint; the first statement that
// fails rolls it back and the walk runs record by record instead.

enum class AtOnce { Done, OneByOne, Lost };

// Scratch tables of the run, always named with their schema, as the record table is.
const QString kKeysName = QStringLiteral("删除#记录"), kKeys = db::quote_ident(kKeysName);
const QString kRanksName = QStringLiteral("删除#名次"), kRanks = db::quote_ident(kRanksName);

// A record as a number: its day and its 序号.
qint64 key_of(const QDate& date, qint32 serial)
{
    return date.toJulianDay() * (qint64(1) << 32) + (qint64(serial) - std::numeric_limits<qint32>::min());
}

struct Queued {
    QString text;
    int style = 0, timeout_ms = 0;
    QString caption;
};

AtOnce delete_all_at_once(db::Connection& c, const QString& table, const ListState& list, bool no_dates, Walk& walk,
                          saver_kit::Notices& notices)
{
    // What the walk meets, from the last line up: the lines that cannot be
    // read (-1 - line) and each record once (its line).
    std::vector<int> visits;
    std::vector<std::size_t> keys;  // the line of each record, in walk order
    std::unordered_set<qint64> seen;
    for (auto tick = walk.ticked.rbegin(); tick != walk.ticked.rend(); ++tick) {
        const int i = *tick;
        const std::size_t at = std::size_t(i);
        const std::optional<qint32> serial = serial_of(walk.serials[at]);
        if (!serial || !walk.dates[at].isValid()) {
            visits.push_back(-1 - i);
            continue;
        }
        if (!seen.insert(key_of(walk.dates[at], *serial)).second) continue;
        visits.push_back(i);
        keys.push_back(at);
    }
    if (keys.empty()) {
        for (int v : visits) notices.notice(unreadable_line(-1 - v), dialogs::Exclamation, 1500);
        return AtOnce::Done;
    }

    if (!c.exec(QStringLiteral("SAVEPOINT record_delete")))
        return still_in_transaction(c) ? AtOnce::OneByOne : AtOnce::Lost;
    auto give_up = [&c] {
        if (!still_in_transaction(c)) return AtOnce::Lost;
        c.exec(QStringLiteral("ROLLBACK TO record_delete"));
        c.exec(QStringLiteral("RELEASE record_delete"));
        return still_in_transaction(c) ? AtOnce::OneByOne : AtOnce::Lost;
    };

    const QString t = QStringLiteral("main.") + db::quote_ident(table);
    const QString tn = db::quote_ident(table);
    const QString date_col = tn + QLatin1Char('.') + db::quote_ident(kDate);
    const QString serial_col = tn + QLatin1Char('.') + db::quote_ident(kSerial);
    const QString audit_col = tn + QLatin1Char('.') + db::quote_ident(kAudit);
    // The table's columns stand left in every comparison, so that they compare as in a statement of their own.
    const QString of_key = QStringLiteral(" WHERE %1 = %3.d AND %2 = %3.s").arg(date_col, serial_col, kKeys);

    // The records with their walk order; how many rows hold each, and whether one is audited.
    std::vector<db::Value> rows;
    rows.reserve(keys.size() * 3);
    for (std::size_t j = 0; j < keys.size(); ++j) {
        rows.emplace_back(qint64(j));
        rows.emplace_back(walk.dates[keys[j]].toString(Qt::ISODate));
        rows.emplace_back(int(*walk.serials[keys[j]]));
    }
    const bool record_audit = list.audit_offered && no_dates, day_audit = list.audit_offered && !no_dates;
    QString count = QStringLiteral("UPDATE temp.%1 SET n = (SELECT count(*) FROM %2%3)").arg(kKeys, t, of_key);
    if (record_audit)
        count += QStringLiteral(", a = EXISTS (SELECT 1 FROM %1%2 AND length(%3) > 0)").arg(t, of_key, audit_col);
    if (!c.exec(QStringLiteral("CREATE TEMP TABLE %1 (k INTEGER PRIMARY KEY, d DATETIME, s INTEGER, "
                               "n INTEGER, a INTEGER)")
                    .arg(kKeys)) ||
        !statement::insert_scratch_rows(c, kKeysName, {"k", "d", "s"}, rows) || !c.exec(count))
        return give_up();
    const db::RowSet held = c.query(QStringLiteral("SELECT n, a FROM temp.%1 ORDER BY k").arg(kKeys));
    if (held.failed() || std::size_t(held.recordCount()) != keys.size()) return give_up();

    // On a dated drawing the audit lock and the records left belong to the day.
    struct Day {
        qint64 left = 0;
        bool audited = false;
    };
    QHash<QDate, Day> days;
    if (day_audit) {
        const db::RowSet read = c.query(QStringLiteral("SELECT g.d, (SELECT count(*) FROM %1 WHERE %2 = g.d), "
                                                       "EXISTS (SELECT 1 FROM %1 WHERE %2 = g.d AND length(%3) > 0) "
                                                       "FROM (SELECT DISTINCT d FROM temp.%4) AS g")
                                            .arg(t, date_col, audit_col, kKeys));
        if (read.failed()) return give_up();
        for (int r = 0; r < read.recordCount(); ++r)
            days.insert(date_of(read.text(0, r)), {read.at(1, r).toInt(), read.at(2, r).toInt() != 0});
    }

    // The walk itself, on what was read.
    std::vector<Queued> queued;
    std::size_t done = 0;  // records deleted: keys [0, done)
    qint64 expected = 0;
    bool stopped = false;
    for (int v : visits) {
        if (v < 0) {
            queued.push_back({unreadable_line(-1 - v), dialogs::Exclamation, 1500, {}});
            continue;
        }
        const std::size_t at = std::size_t(v);
        const qint64 n = held.at(0, int(done)).toInt();
        if (list.audit_offered) {
            Day* day = no_dates ? nullptr : &days[walk.dates[at]];
            const bool audited = no_dates ? held.at(1, int(done)).toInt() != 0 : day->audited;
            const bool none = no_dates ? n == 0 : day->left <= 0;
            // A record or day that is audited has rows, so the notice comes whenever it stops the walk.
            if (audited)
                queued.push_back({audited_text(walk.line(at), no_dates), dialogs::Information, 1500, kAuditCaption});
            if (audited || none) {
                stopped = true;
                break;
            }
            if (day) day->left -= n;
        }
        expected += n;
        ++done;
    }

    // The deletes, then the closing up: each piece moves down by the number of
    // records of its day that went alone before it.
    if (done < keys.size() && !c.exec(QStringLiteral("DELETE FROM temp.%1 WHERE k >= ?").arg(kKeys), {qint64(done)}))
        return give_up();
    if (expected > 0) {
        if (!c.exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %2.rowid FROM temp.%3 CROSS JOIN %1%4)")
                        .arg(t, tn, kKeys, of_key)))
            return give_up();
        if (c.changes() != expected) return give_up();
    }
    struct Marks {
        std::vector<qint32> gone, closed;  // the records deleted; those that went alone
    };
    QHash<QDate, Marks> marks;
    for (std::size_t j = 0; j < done; ++j) {
        Marks& m = marks[walk.dates[keys[j]]];
        const qint32 serial = *serial_of(walk.serials[keys[j]]);
        m.gone.push_back(serial);
        if (held.at(0, int(j)).toInt() == 1) m.closed.push_back(serial);
    }
    std::vector<db::Value> ranks;
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        std::sort(it->gone.begin(), it->gone.end());
        std::sort(it->closed.begin(), it->closed.end());
        const QString day = it.key().toString(Qt::ISODate);
        for (std::size_t r = 0; r < it->closed.size(); ++r) {
            ranks.emplace_back(day);
            ranks.emplace_back(int(it->closed[r]));
            ranks.emplace_back(qint64(r + 1));
        }
    }
    if (!ranks.empty()) {
        const QString closing =
            QStringLiteral(
                "UPDATE %1 SET %2 = %3 - (SELECT g.r FROM temp.%4 AS g WHERE %5 = g.d AND %3 > g.s "
                "ORDER BY g.s DESC LIMIT 1) WHERE %2 > (SELECT min(g.s) FROM temp.%4 AS g WHERE %5 = g.d) "
                "AND %6 IN (SELECT d FROM temp.%4)")
                .arg(t, db::quote_ident(kSerial), serial_col, kRanks, date_col, db::quote_ident(kDate));
        if (!c.exec(QStringLiteral("CREATE TEMP TABLE %1 (d DATETIME, s INTEGER, r INTEGER, "
                                   "PRIMARY KEY (d, s)) WITHOUT ROWID")
                        .arg(kRanks)) ||
            !statement::insert_scratch_rows(c, kRanksName, {"d", "s", "r"}, ranks) || !c.exec(closing) ||
            !c.exec(QStringLiteral("DROP TABLE temp.%1").arg(kRanks)))
            return give_up();
    }
    if (!c.exec(QStringLiteral("DROP TABLE temp.%1").arg(kKeys)) || !c.exec(QStringLiteral("RELEASE record_delete")))
        return give_up();

    // The list as the walk would leave it.
    for (const Queued& q : queued) notices.notice(q.text, q.style, q.timeout_ms, q.caption);
    walk.stopped = stopped;
    const Marks* m = nullptr;
    QDate m_day;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        if (!walk.serials[i] || !walk.dates[i].isValid()) continue;
        if (!m || walk.dates[i] != m_day) {
            m_day = walk.dates[i];
            const auto it = marks.constFind(m_day);
            m = it == marks.constEnd() ? nullptr : &*it;
            if (!m) continue;
        }
        const qint64 serial = *walk.serials[i];
        if (std::binary_search(m->gone.begin(), m->gone.end(), serial)) {
            walk.remove(i);
            continue;
        }
        const auto shift = std::lower_bound(m->closed.begin(), m->closed.end(), serial) - m->closed.begin();
        if (shift == 0) continue;
        walk.serials[i] = serial - shift;
        walk.moved[i] = true;
    }
    return AtOnce::Done;
}

}  // namespace

bool renumber_after_delete(db::Connection& c, const QDate& date, qint32 serial, const QString& table)
{
    return statement::run(c, statement::renumber(table, serial, -1, {{kDate, date.toString(Qt::ISODate)}}));
}

Outcome Commdel_Click(ShellState& shell, const ListState& list)
{
    Outcome out;
    if (!list.delete_mode) return out;
    const QString page = shell.sub_page;
    if (page != size_input::kRecordsPage && page != size_input::kProcessPage) return out;

    out.kind = Outcome::Refused;
    if (line_count(list) == 0) {
        dialogs::notice(QStringLiteral("没有记录可删除"), dialogs::None, 1500);
        return out;
    }
    if (!fun_ml::right_check(shell) || !fun_ml::admin_check(shell)) {
        shell.command_path.clear();
        out.focus_list = true;
        return out;
    }
    if (!any_ticked(list)) {
        dialogs::notice(QStringLiteral("请勾选要删除的数据"), dialogs::None, 1500);
        return out;
    }
    if (!dialogs::ask_yes_no(
            list_frame::delete_question(QStringLiteral("删除不可撤销，确定要删除吗？"), ticked_lines(list).size()),
            QStringLiteral("提示"), dialogs::Question)) {
        out.kind = Outcome::Cancelled;
        out.focus_list = true;
        return out;
    }
    if (shell.sub_page == size_input::kRecordsPage) return delete_records(shell, list);
    if (shell.sub_page == size_input::kProcessPage) return delete_process_rows(shell, list);
    out.kind = Outcome::Nothing;
    return out;
}

Outcome delete_records(ShellState& shell, const ListState& list)
{
    const QString table = fun_ml::status_panel_value(shell.drawing_panel());
    const bool no_dates = shell.no_date_flag;
    Walk walk(list);

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::size_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            switch (delete_all_at_once(c, table, list, no_dates, walk, notices)) {
                case AtOnce::Done:
                    return SaveResult::Saved;
                case AtOnce::Lost:
                    return SaveResult::Failed;
                case AtOnce::OneByOne:
                    break;
            }
            return delete_one_by_one(c, table, list, no_dates, walk, notices);
        });
    if (!run.saved()) return failed(list, run);
    return finish(shell, walk);
}

Outcome delete_process_rows(ShellState& shell, const ListState& list)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    Walk walk(list);

    const saver_kit::Outcome run = saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c,
                                                                                saver_kit::Notices& notices) {
        for (auto tick = walk.ticked.rbegin(); tick != walk.ticked.rend(); ++tick) {
            const int i = *tick;
            const QStringList& line = list.lines[std::size_t(i)];
            bool step_ok = false, item_ok = false;
            const double step = line.value(3).trimmed().toDouble(&step_ok);
            const qint64 item = line.value(4).trimmed().toLongLong(&item_ok);
            if (!step_ok || !item_ok) {
                notices.notice(QStringLiteral("第%1行的工序编号或检验序号无法读取，未删除").arg(i + 1),
                               dialogs::Exclamation, 1500);
                continue;
            }
            const statement::Statement del =
                statement::remove(QStringLiteral("过程参数"), {{QStringLiteral("操作"), size_input::kWindow},
                                                               {QStringLiteral("图号"), drawing},
                                                               {QStringLiteral("工序编号"), step},
                                                               {QStringLiteral("检验序号"), item}});
            if (!statement::run(c, del)) {
                if (!still_in_transaction(c)) return SaveResult::Failed;
                notices.notice(QStringLiteral("第%1行删除失败：").arg(i + 1) + c.error(), dialogs::Exclamation, 3000);
                continue;
            }
            walk.remove(std::size_t(i));
        }
        return SaveResult::Saved;
    });
    if (!run.saved()) return failed(list, run);
    Outcome out = finish(shell, walk);
    for (std::size_t k = 0; k < out.lines.size(); ++k)
        if (!out.lines[k].isEmpty()) out.lines[k][0] = QString::number(k + 1);
    return out;
}

}  // namespace record_delete
