#include "records/record_delete.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "data/use_log.h"
#include "platform/dialogs.h"
#include "records/size_input.h"
#include "startup/rights.h"

#include <QSet>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace record_delete {

namespace {

const QString kSerial = QStringLiteral("序号");
const QString kDate = QStringLiteral("日期");
const QString kAudit = QStringLiteral("审核");

bool is_ticked(const ListState& list, int i)
{
    return i >= 0 && i < int(list.ticked.size()) && list.ticked[std::size_t(i)];
}

bool any_ticked(const ListState& list)
{
    return std::find(list.ticked.begin(), list.ticked.end(), true) != list.ticked.end();
}

// A line's 序号: a 16-bit whole number.
std::optional<qint16> serial_of(const QString& text)
{
    bool ok = false;
    const qint16 n = text.trimmed().toShort(&ok);
    return ok ? std::optional<qint16>(n) : std::nullopt;
}

QDate date_of(const QString& text)
{
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

// Whether the transaction is still open after a statement failed: some
// failures (a full disk, an I/O error) roll it back whole.
bool still_in_transaction(db::Connection& c)
{
    return sqlite3_get_autocommit(c.handle()) == 0;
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
Audit audit_state(db::Connection& c, const QString& table, const QDate& date, qint16 serial, bool no_dates,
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
Step delete_record(db::Connection& c, const QString& table, const QDate& date, qint16 serial, qint64& gone)
{
    const statement::Statement del =
        statement::remove(table, {{kDate, date.toString(Qt::ISODate)}, {kSerial, int(serial)}});
    if (!statement::run(c, del)) return Step::DeleteFailed;
    gone = c.changes();
    if (gone == 1 && !renumber_after_delete(c, date, serial, table)) return Step::RenumberFailed;
    return Step::Deleted;
}

// The lines of a run. Each line's 序号 and 日期 are read once; the numbers then
// follow the deletes as the list's texts would, and only the lines whose
// number moved get a new text at the end.
struct Walk {
    std::vector<QStringList> lines;
    std::vector<std::optional<qint16>> serials;
    std::vector<QDate> dates;
    std::vector<bool> gone, moved;
    std::vector<int> removed;
    bool stopped = false;

    explicit Walk(const ListState& list)
        : lines(list.lines), gone(list.lines.size(), false), moved(list.lines.size(), false)
    {
        serials.reserve(lines.size());
        dates.reserve(lines.size());
        for (const QStringList& l : lines) {
            serials.push_back(serial_of(l.value(0)));
            dates.push_back(date_of(l.value(1)));
        }
    }

    void remove(std::size_t i)
    {
        gone[i] = true;
        removed.push_back(int(i));
    }
    // The record (date, serial) left the table: every line showing it goes.
    void remove_record(std::size_t i)
    {
        remove(i);
        for (std::size_t j = 0; j < lines.size(); ++j)
            if (!gone[j] && serials[j] == serials[i] && dates[j] == dates[i]) remove(j);
    }
    // The later pieces of the date move down by one, as the table's did.
    void close_up(const QDate& date, qint16 serial)
    {
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (gone[j] || !serials[j] || *serials[j] <= serial || dates[j] != date) continue;
            serials[j] = qint16(*serials[j] - 1);
            moved[j] = true;
        }
    }
    std::vector<QStringList> remaining() const
    {
        std::vector<QStringList> out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (gone[i]) continue;
            out.push_back(lines[i]);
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
    out.lines = walk.remaining();
    out.stopped = walk.stopped;
    out.select_first = !out.lines.empty();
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

}  // namespace

bool renumber_after_delete(db::Connection& c, const QDate& date, qint16 serial, const QString& table)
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
    if (list.lines.empty()) {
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
    if (!dialogs::ask_yes_no(QStringLiteral("删除不可撤销，确定要删除吗？"), QStringLiteral("提示"),
                             dialogs::Question)) {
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
    QSet<QDate> clear_days;

    const saver_kit::Outcome run = saver_kit::run(fun_ml::size_db_path(), [&](db::Connection& c,
                                                                              saver_kit::Notices& notices) {
        for (int i = int(walk.lines.size()) - 1; i >= 0; --i) {
            if (!is_ticked(list, i) || walk.gone[std::size_t(i)]) continue;
            const std::size_t at = std::size_t(i);
            const QStringList& line = walk.lines[at];
            const std::optional<qint16> serial = walk.serials[at];
            const QDate date = walk.dates[at];
            if (!serial || !date.isValid()) {
                notices.notice(QStringLiteral("第%1行的序号或日期无法读取，未删除").arg(i + 1), dialogs::Exclamation,
                               1500);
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
                    const QString text = no_dates ? QStringLiteral("序号") + line.value(0) : kDate + line.value(1);
                    notices.notice(text + QStringLiteral("数据已审核，需反审后才能删除"), dialogs::Information, 1500,
                                   QStringLiteral("不能删除数据提示"));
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
        for (int i = int(walk.lines.size()) - 1; i >= 0; --i) {
            if (!is_ticked(list, i)) continue;
            const QStringList& line = walk.lines[std::size_t(i)];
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
