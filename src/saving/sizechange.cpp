#include "saving/sizechange.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/saver_kit.h"
#include "inspection/numbers.h"
#include "mainwindow/layout_engine.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/record_saver.h"
#include "saving/save_failure.h"
#include "startup/rights.h"

#include <limits>
#include <optional>

namespace saving {

namespace {

using db::quote_ident;
using db::RowSet;

const QString kAudit = QStringLiteral("审核");
const QString kFailedTitle = QStringLiteral("保存数据错误");
const QString kFailedLine = QStringLiteral("检验记录没有修改");

// The picked record: the selected line's text (序号) and column 1 (日期).
struct Picked {
    qint64 number = 0;
    QString number_text;
    QDate day;
    QString date_text;
};

std::optional<Picked> picked_record(const WindowView& view)
{
    if (!view.selected) return std::nullopt;
    Picked p;
    p.number_text = view.selected->text(0);
    const std::optional<qint64> number = entry::whole_within(
        entry::leading_number(p.number_text), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!number) return std::nullopt;
    p.number = *number;
    p.date_text = view.selected->text(1);
    p.day = read_day(p.date_text);
    if (!p.day.isValid()) return std::nullopt;
    return p;
}

// The one record a key names (the first, should two rows share it).
QString record_row_sql(const QString& table)
{
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE \"序号\" = ? AND \"日期\" = ? ORDER BY rowid LIMIT 1)")
        .arg(table);
}

// The picked line with room for every record column.
ListRow line_of(const WindowView& view, int columns)
{
    ListRow row = *view.selected;
    while (row.texts.size() < columns) row.texts << QString();
    if (int(row.colours.size()) < columns) row.colours.resize(std::size_t(columns), kBlack);
    return row;
}

// The audit lock of the picked record: the record itself, or for a drawing
// without dates every record (they share the no-date day).
std::optional<AuditLock> picked_lock(db::Connection& c, const ShellState& shell, const QString& drawing,
                                     const Picked& picked)
{
    const bool dated = !shell.no_date_flag;
    return audit_lock(c, drawing, day_text(picked.day), dated ? std::optional<qint64>(picked.number) : std::nullopt);
}

// Every entry cell but the audit stamp into the picked record.
SaveResult write_cells(db::Connection& c, const SaveContext& ctx, const QStringList& names, const QString& drawing,
                       const Picked& picked)
{
    const QString table = quote_ident(drawing);
    QStringList sets;
    std::vector<db::Value> params;
    for (int k = 0; k < ctx.shell.entry_cell_count; ++k) {
        const QString& name = names.at(k + 2);
        if (name == kAudit) continue;  // the stamp is the audit's own
        sets << quote_ident(name) + QStringLiteral(" = ?");
        params.emplace_back(ctx.cells.text(k));
    }
    if (sets.isEmpty()) return SaveResult::Refused;
    params.emplace_back(picked.number);
    params.emplace_back(day_text(picked.day));
    if (!c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(table, sets.join(QStringLiteral(", "))) +
                    record_row_sql(table),
                params))
        return SaveResult::Failed;
    return c.changes() == 1 ? SaveResult::Saved : SaveResult::Refused;  // else the record is gone
}

// The picked line as the modify leaves it: the cells' texts, the item cells in their class colours.
ListRow changed_line(const SaveContext& ctx, const QStringList& names)
{
    const int n = ctx.shell.entry_cell_count;
    ListRow row = line_of(ctx.view, n + 2);
    for (int k = 0; k < n; ++k)
        if (names.at(k + 2) != kAudit) row.texts[k + 2] = ctx.cells.text(k);
    const int h = ctx.shell.column_counts.header;
    for (int col = h + 2; col <= h + ctx.shell.column_counts.items + 1 && col < n + 2; ++col) {
        const int back = ctx.cells.colour(col - 2);
        row.colours[std::size_t(col)] = back == kWhite ? kBlack : back;
    }
    return row;
}

}  // namespace

SaveOutcome sizechange(SaveContext& ctx)
{
    const std::optional<Picked> picked = picked_record(ctx.view);
    if (!picked) return SaveOutcome::refused();

    const QString panel = fun_ml::status_panel_value(ctx.shell.drawing_panel());
    const auto fields = accessfield::table_field_list(fun_ml::size_db_path(), panel);
    const int n = ctx.shell.entry_cell_count;
    const std::optional<QString> drawing =
        record_table_drawing(ctx.shell, fields && fields->count() >= n + 2 && ctx.cells.count() >= n, kFailedLine,
                             QStringLiteral("检验记录的栏目与记录表不符：") + panel);
    if (!drawing) return SaveOutcome::failed();

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::size_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            // A record that carries an audit stamp stays as it is until it is un-audited.
            if (fields->names.contains(kAudit)) {
                const std::optional<AuditLock> lock = picked_lock(c, ctx.shell, *drawing, *picked);
                if (!lock) return SaveResult::Failed;
                if (*lock == AuditLock::NoRecord) return SaveResult::Refused;  // the record is gone
                if (*lock == AuditLock::Audited) {
                    if (ctx.shell.no_date_flag) {
                        // The whole drawing is locked, as its records share one day.
                        notices.notice(QStringLiteral("序号") + picked->number_text +
                                           QStringLiteral("数据已审核，需反审后才能删除"),
                                       dialogs::Information, 1500, QStringLiteral("不能删除数据提示"));
                    } else {
                        // The lock holds this record alone: the refusal names it and its modification.
                        notices.notice(QStringLiteral("日期") + picked->date_text + QStringLiteral("序号") +
                                           picked->number_text + QStringLiteral("数据已审核，需反审后才能修改"),
                                       dialogs::Information, 1500, QStringLiteral("不能修改审核数据"));
                    }
                    return SaveResult::Refused;
                }
            }
            return write_cells(c, ctx, fields->names, *drawing, *picked);
        });

    if (run.result == SaveResult::Failed) {
        show_database_error(kFailedTitle, kFailedLine, run.failure);
        return SaveOutcome::failed();
    }
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = changed_line(ctx, fields->names);
    return outcome;
}

SaveOutcome sizecheck(SaveContext& ctx)
{
    const std::optional<Picked> picked = picked_record(ctx.view);
    if (!picked) return SaveOutcome::refused();

    const QString drawing = fun_ml::status_panel_value(ctx.shell.drawing_panel());
    const auto fields = accessfield::table_field_list(fun_ml::size_db_path(), drawing);
    if (drawing.isEmpty() || fun_ml::is_fixed_table_name(drawing) || !fields) {
        show_database_error(kFailedTitle, QStringLiteral("检验记录没有审核"),
                            DatabaseError{QStringLiteral("记录表无法读取：") + drawing, 0});
        return SaveOutcome::failed();
    }
    const int n = ctx.shell.entry_cell_count;
    int p = -1;
    for (int i = 2; i <= n + 1 && i < fields->count(); ++i)
        if (fields->names.at(i) == kAudit) {
            p = i;
            break;
        }
    if (p < 0) return SaveOutcome::refused();  // a drawing without audit column has nothing to audit

    // Who may audit is read from the stored record: who entered it, not what the cells show.
    const db::RowSet stored =
        record_table::stored_record(drawing, QString::number(picked->number), day_text(picked->day));
    QStringList stored_cells;
    for (int f = 2; f < stored.fieldCount() && !stored.isEmpty(); ++f) stored_cells << stored.text(f, 0);
    if (!fun_ml::audit_right_check(ctx.shell, fun_ml::AuditRecord{stored.fieldNames(), stored_cells})) {
        dialogs::notice(QStringLiteral("你没有操作权限"), dialogs::None, 1200);
        return SaveOutcome::refused();
    }
    // The stamp is the name of the operator of the session, whatever the cell shows.
    const QString stamp =
        ctx.cells.text(p - 2).isEmpty() ? QString() : ctx.shell.operator_name.section(QLatin1Char('/'), -1);

    const saver_kit::Outcome run = saver_kit::run(fun_ml::size_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
        const QString table = quote_ident(drawing);
        if (!c.exec(QStringLiteral("UPDATE %1 SET \"审核\" = ? WHERE ").arg(table) + record_row_sql(table),
                    {stamp, picked->number, day_text(picked->day)}))
            return SaveResult::Failed;
        return c.changes() == 1 ? SaveResult::Saved : SaveResult::Refused;  // else the record is gone
    });
    if (run.result == SaveResult::Failed) {
        show_database_error(kFailedTitle, QStringLiteral("检验记录没有审核"), run.failure);
        return SaveOutcome::failed();
    }
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    dialogs::notice(
        stamp.isEmpty() ? QStringLiteral("完成反审，可以修改数据") : QStringLiteral("完成审核，不能修改数据"),
        dialogs::None, 1500);
    ctx.cells.set_text(p - 2, stamp);
    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = line_of(ctx.view, p + 1);
    outcome.row.texts[p] = stamp;
    return outcome;
}

}  // namespace saving
