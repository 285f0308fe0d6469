/*
 * Adds and modifies rows of 产品要求. A new row is checked, numbered within its series and inserted,
 * and the database's own number is then put into the line for the list. That number matters
 * afterwards: a change reads it from cell 8 and, together with the series in cell 1, uses it to
 * find the row. Both paths read the table's field list first, because columns are matched to cells
 * by position.
 */
#include "saving/product_require_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <optional>

namespace saving {

namespace {

const QString kTable = QStringLiteral("产品要求");
const QString kSeries = QStringLiteral("系列");
const QString kAutonumber = QStringLiteral("自动编号");
const QString kNotAdded = QStringLiteral("产品要求没有保存");
const QString kNotChanged = QStringLiteral("产品要求没有修改");
// Position of 自动编号 among the entry cells. The savers ask for one field more than this, nine in
// all, so that index 8 exists.
constexpr int kAutonumberCell = 8;

// Cells 1 to 5 are required, and the row belongs to the series shown.
bool new_row_passes(const SaveContext& ctx, const QStringList& row, int& focus)
{
    // value() gives empty text beyond the end, so a short row is refused here, and row.at(1) below
    // is certain to exist. A wrong series leaves focus untouched, as no single cell is to be
    // filled in.
    for (int i = 1; i <= 5; ++i) {
        if (!row.value(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        1200);
        focus = i;
        return false;
    }
    if (row.at(1) != ctx.view.selector_text) {
        dialogs::notice(QStringLiteral("导入系列“") + row.at(1) + QStringLiteral("”与设定不同，不能导入本行数据"),
                        dialogs::None, 2500);
        return false;
    }
    return true;
}

}  // namespace

SaveOutcome save_product_require(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    if (!new_row_passes(ctx, row, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(kTable, kNotAdded, kAutonumberCell + 1);
    if (!fields) return SaveOutcome::failed();
    // The sizes must match exactly, since the loop below reads row.at(i) for each field.
    if (row.size() != fields->count()) {
        dialogs::notice(QStringLiteral("数据列数不对，不能录入数据"), dialogs::None, 1500);
        return SaveOutcome::refused();
    }

    // Has to run before the line is built, because it also writes the number into row[0], where
    // the loop picks it up. A series numbered 1 to 4 gives 5.
    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), kTable, {{kSeries, row.at(1)}}}, row, kNotAdded);
    if (!number) return SaveOutcome::failed();
    SaveOutcome outcome;
    statement::Values values;
    int autonumber_at = -1;
    for (int i = 0; i < fields->count(); ++i) {
        const QString& name = fields->names.at(i);
        // The empty text holds the place of 自动编号 until the insert has given the number; without it
        // the later columns would shift left.
        outcome.row.texts << (name == kAutonumber ? QString() : list_saver::stored_text(row.at(i)));
        if (name == kAutonumber) {
            autonumber_at = i;
            continue;
        }
        values.emplace_back(name, i == 0 ? db::Value(*number) : db::Value(list_saver::stored_text(row.at(i))));
    }
    qint64 autonumber = 0;
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            if (!statement::run(c, statement::insert(kTable, values))) return SaveResult::Failed;
            // Read on the same connection straight after the insert, before another insert could
            // replace it.
            autonumber = c.lastInsertId();
            return SaveResult::Saved;
        });
    // The work above returns just Saved or Failed, so there is no refusal to handle.
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kNotAdded);

    // The number the database gave this very row, not one read back by its
    // values, which another row of the same customer and drawing may share.
    if (autonumber_at >= 0) outcome.row.texts[autonumber_at] = QString::number(autonumber);
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    return outcome;
}

namespace {

// Columns 1..n-1 of the row named by 系列 and 自动编号; a row that is gone is told.
SaveResult write_change(db::Connection& c, const SaveContext& ctx, const QStringList& names, qint64 autonumber,
                        saver_kit::Notices& notices)
{
    statement::Values values;
    // Starts at 1 so that 序号 is kept, and stops at the shorter of cells and columns. With nine of
    // each, columns 1 to 7 are written and 8, the 自动编号, is skipped.
    for (int i = 1; i < ctx.shell.entry_cell_count && i < names.size(); ++i)
        if (names.at(i) != kAutonumber) values.emplace_back(names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    // The series is taken from the cell as it stands now. If it was edited after picking, no row
    // matches and the change is refused, so a row cannot move to another series this way.
    const statement::Values keys{{kSeries, ctx.cells.text(1)}, {kAutonumber, autonumber}};
    if (!statement::run(c, statement::update(kTable, values, keys))) return SaveResult::Failed;
    if (c.changes() > 0) return SaveResult::Saved;
    notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveResult::Refused;
}

}  // namespace

SaveOutcome product_require_change(SaveContext& ctx)
{
    bool numbered = false;
    // Empty text or 12a leaves numbered false, so a line without a usable number is refused before
    // the database is touched.
    const qint64 autonumber = ctx.cells.text(kAutonumberCell).trimmed().toLongLong(&numbered);
    if (!ctx.view.selected || !numbered) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    const auto fields = list_saver::table_fields(kTable, kNotChanged, kAutonumberCell + 1);
    if (!fields) return SaveOutcome::failed();

    return list_saver::rewrite_picked(
        fun_ml::system_db_path(), ctx,
        [&](db::Connection& c, saver_kit::Notices& notices) {
            return write_change(c, ctx, fields->names, autonumber, notices);
        },
        kNotChanged);
}

}  // namespace saving
