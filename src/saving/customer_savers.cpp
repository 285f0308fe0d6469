/*
 * Adds a customer to a series and rewrites the picked one. Both savers ask whether the name is
 * free in the series and read the table's field names, which they use by position: 0 is the
 * number, 1 the series, 2 the name. A new row is then numbered within its series and appended, a
 * changed one updated by number and series. The shared list_saver steps show their own errors, so
 * a false or empty answer from them simply ends the save here.
 */
#include "saving/customer_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <optional>

namespace saving {

namespace {

const QString kTable = QStringLiteral("顾客名称");
const QString kNotAdded = QStringLiteral("顾客名称没有保存");
const QString kNotChanged = QStringLiteral("顾客名称没有修改");

bool new_row_passes(const SaveContext& ctx, const QStringList& row, int& focus)
{
    // value() gives an empty text for an element the row lacks, so a short row is refused here and
    // the at() calls after the loop stay in range.
    for (int i = 1; i <= 2; ++i) {
        if (!row.value(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        1200);
        focus = i;
        return false;
    }
    const QString name = row.at(2);
    return list_saver::name_is_free(ctx.shell, kTable, name, row.at(1),
                                    name + QStringLiteral("名称已录入，不能录入数据"), kNotAdded);
}

}  // namespace

SaveOutcome save_customer(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    if (!new_row_passes(ctx, row, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(kTable, kNotAdded, 3);
    if (!fields) return SaveOutcome::failed();
    // Tested before a number is taken, since the loop below pairs row.at(i) with names.at(i) for
    // each column.
    if (row.size() != fields->count()) {
        dialogs::notice(QStringLiteral("数据列数不对，不能录入数据"), dialogs::None, 1500);
        return SaveOutcome::refused();
    }
    const QString series = row.at(1);
    // The group is the series, so each series counts on its own: where the highest number is 4,
    // the new customer gets 5. The call also puts the number into element 0 of the row.
    const std::optional<int> number = list_saver::number_row(
        ctx, {fun_ml::system_db_path(), kTable, {{fields->names.at(1), series}}}, row, kNotAdded);
    if (!number) return SaveOutcome::failed();

    SaveOutcome outcome;
    statement::Values values;
    for (int i = 0; i < fields->count(); ++i) {
        const QString text = list_saver::stored_text(row.at(i));
        outcome.row.texts << text;
        values.emplace_back(fields->names.at(i), i == 0 ? db::Value(*number) : db::Value(text));
    }
    // append_row returns a new outcome that replaces this one, so the line is moved into it and
    // filed_elsewhere can only be set afterwards.
    outcome = list_saver::append_row(fun_ml::system_db_path(), kTable, values, std::move(outcome.row), kNotAdded);
    outcome.filed_elsewhere = list_saver::filed_elsewhere(ctx, series);
    return outcome;
}

namespace {

// Columns 1..n-1 of the row found by 序号 and series; a row that is not there is told.
SaveResult write_row(db::Connection& c, const SaveContext& ctx, const QStringList& names, int number,
                     saver_kit::Notices& notices)
{
    statement::Values values;
    for (int i = 1; i < ctx.shell.entry_cell_count && i < names.size(); ++i)
        values.emplace_back(names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    // The number alone does not name a customer, as numbers run per series; the series in cell 1
    // completes the key.
    const statement::Values keys{{names.at(0), number}, {names.at(1), ctx.cells.text(1)}};
    if (!statement::run(c, statement::update(kTable, values, keys))) return SaveResult::Failed;
    // An update that matches no row still succeeds as a statement, so only the count of changed
    // rows tells that the customer was not there.
    if (c.changes() > 0) return SaveResult::Saved;
    notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveResult::Refused;
}

}  // namespace

SaveOutcome customerchange(SaveContext& ctx)
{
    const QString name = ctx.cells.text(2);
    if (!list_saver::name_is_free(ctx.shell, kTable, name, ctx.cells.text(1),
                                  name + QStringLiteral("名称已录入，请保证名称是唯一的"), kNotChanged))
        return SaveOutcome::refused(2);
    bool numeric = false;
    const int number = ctx.cells.text(0).toInt(&numeric);
    // Both are needed: toInt gives 0 for a text that is no number, and rewrite_picked later
    // dereferences the picked line.
    if (!ctx.view.selected || !numeric) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    const auto fields = list_saver::table_fields(kTable, kNotChanged, 3);
    if (!fields) return SaveOutcome::failed();

    return list_saver::rewrite_picked(
        fun_ml::system_db_path(), ctx,
        [&](db::Connection& c, saver_kit::Notices& notices) {
            return write_row(c, ctx, fields->names, number, notices);
        },
        kNotChanged);
}

}  // namespace saving
