/*
 * Gives the list savers their common steps: checking a name, reading the columns, numbering a row,
 * and running the write and turning its result into an outcome. The name, column and numbering
 * steps show their own error and answer false or nullopt, so a saver can return without telling it
 * again. Numbering asks the context's run_numbers first, when there is one, and reads the database
 * only if that gives no number.
 */
#include "saving/list_saver_steps.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/save_failure.h"

namespace saving::list_saver {

namespace {

const QString kNumber = QStringLiteral("序号");

// The group as the run's numbers name it.
QStringList group_texts(const NumberGroup& group)
{
    // Path and table come first, then each key's column and value, so a group with two keys gives
    // six texts. Groups that differ in table or key value therefore get different texts.
    QStringList texts{group.path, group.table};
    for (const auto& [column, value] : group.keys) texts << column << value.toString();
    return texts;
}

}  // namespace

QString stored_text(const QString& text)
{
    // Null and empty are different states of a QString; this leaves only the empty one, so a cell
    // without text is not passed on as null.
    return text.isNull() ? QStringLiteral("") : text;
}

bool name_is_free(const ShellState& shell, const QString& table_key, const QString& name, const QString& list,
                  const QString& taken_text, const QString& failed_line, int timeout_ms)
{
    switch (key_is_free(shell, table_key, name, list)) {
        case KeyAnswer::Free:
            return true;
        case KeyAnswer::Taken:
            dialogs::notice(taken_text, dialogs::None, timeout_ms);
            return false;
        case KeyAnswer::Failed:
            // Leaves the switch for the error below, so an unreadable table is told as such and
            // not as a name already taken.
            break;
    }
    show_database_error(kFailedTitle, failed_line, DatabaseError{table_key + QStringLiteral("无法读取"), 0});
    return false;
}

std::optional<accessfield::FieldList> table_fields(const QString& table, const QString& failed_line, int min_count)
{
    return table_fields(fun_ml::system_db_path(), table, failed_line, min_count);
}

std::optional<accessfield::FieldList> table_fields(const QString& path, const QString& table,
                                                   const QString& failed_line, int min_count)
{
    auto fields = accessfield::table_field_list(path, table);
    // Too few columns count as unreadable, because the savers pick names by position: with a
    // min_count of 3, a table of two columns stops here.
    if (!fields || fields->count() < min_count) {
        show_database_error(kFailedTitle, failed_line, DatabaseError{table + QStringLiteral("的栏目无法读取"), 0});
        return std::nullopt;
    }
    return fields;
}

std::optional<int> number_row(const SaveContext& ctx, const NumberGroup& group, QStringList& row,
                              const QString& failed_line)
{
    const QStringList texts = ctx.run_numbers ? group_texts(group) : QStringList();
    std::optional<int> highest = ctx.run_numbers ? ctx.run_numbers->highest(texts) : std::nullopt;
    // Reached with an empty value both without run_numbers and when it knows no number for this
    // group; the number read is then kept for the next row.
    if (!highest) {
        QString failure;
        highest = highest_number(group, &failure);
        if (!highest) {
            show_database_error(kFailedTitle, failed_line, DatabaseError{failure, 0});
            return std::nullopt;
        }
        if (ctx.run_numbers) ctx.run_numbers->keep(texts, *highest);
    }
    const int next = *highest + 1;
    // The number is handed over before the caller has written its row, so that write can still
    // fail afterwards.
    if (ctx.run_numbers) ctx.run_numbers->offer(texts, next);
    // Element 0 must exist before it is assigned.
    if (row.isEmpty()) row << QString();
    row[0] = QString::number(next);
    return next;
}

std::optional<int> highest_number(const NumberGroup& group, QString* failure)
{
    const db::RowSet rs = statement::read(group.path, statement::highest(group.table, kNumber, group.keys));
    // The query is expected to give one row even for a group without members, so no row at all is
    // a failure and not a highest number of 0.
    if (rs.failed() || rs.isEmpty()) {
        const QString what = group.table + QStringLiteral("的序号无法读取");
        if (failure) *failure = rs.error().isEmpty() ? what : what + QStringLiteral("：") + rs.error();
        return std::nullopt;
    }
    return int(rs.at(0, 0).toInt());  // an empty group: NULL, read as 0
}

bool filed_elsewhere(const SaveContext& ctx, const QString& group)
{
    // Without run_numbers the answer is false whatever the selector shows. Otherwise jet_compare
    // decides whether the group is the one selected, 0 meaning the same.
    return ctx.run_numbers && db::jet_compare(group, ctx.view.selector_text) != 0;
}

SaveOutcome told_failure(const saver_kit::Outcome& run, const QString& failed_line)
{
    show_database_error(kFailedTitle, failed_line, run.failure);
    return SaveOutcome::failed();
}

ListRow changed_line(const SaveContext& ctx)
{
    // The picked line must be set, as it is dereferenced without a test. Starting from a copy
    // keeps its colours and its number, which the loop from 1 leaves alone.
    ListRow row = *ctx.view.selected;
    const int n = ctx.shell.entry_cell_count;
    while (row.texts.size() < n) row.texts << QString();
    // The line has been padded to n texts above, so the assignment stays in range: 3 texts and 5
    // cells gain two empty ones first.
    for (int i = 1; i < n; ++i) row.texts[i] = stored_text(ctx.cells.text(i));
    return row;
}

SaveOutcome append_row(const QString& path, const QString& table, const statement::Values& values, ListRow line,
                       const QString& failed_line)
{
    const saver_kit::Outcome run = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices&) {
        return statement::run(c, statement::insert(table, values)) ? SaveResult::Saved : SaveResult::Failed;
    });
    // The work above gives only Saved or Failed, so there is no branch for a refusal as in
    // rewrite_picked.
    if (run.result == SaveResult::Failed) return told_failure(run, failed_line);
    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    outcome.row = std::move(line);
    return outcome;
}

SaveOutcome rewrite_picked(const QString& path, const SaveContext& ctx, const saver_kit::Work& work,
                           const QString& failed_line)
{
    const saver_kit::Outcome run = saver_kit::run(path, work);
    if (run.result == SaveResult::Failed) return told_failure(run, failed_line);
    // The work gives the reason for its refusal through its notices, so no error is shown here and
    // the line in the list stays as it was.
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();
    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = changed_line(ctx);
    return outcome;
}

}  // namespace saving::list_saver
