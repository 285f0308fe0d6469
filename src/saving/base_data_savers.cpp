#include "saving/base_data_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/series_tables.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <optional>

namespace saving {

namespace {

const QString kTable = QStringLiteral("基础资料");
const QString kSeriesColumn = QStringLiteral("系列");
const QString kSeriesList = QStringLiteral("系列");
const QString kDeclaring = QStringLiteral("新增序列");
const QString kReserved = QStringLiteral("程序保留");
const QString kNotAdded = QStringLiteral("系统基础数据没有保存");
const QString kNotChanged = QStringLiteral("系统基础数据没有修改");

// The tables whose rows name a series and follow it when it is renamed.
const QStringList kLayoutTables = {QStringLiteral("Tablewidth"), QStringLiteral("检验表头"),
                                   QStringLiteral("检验表尾")};

// A name no list may take: reserved for the program (the fixed tables among them).
bool refuse_reserved_name(const QString& name)
{
    if (!fun_ml::retain_data_exists(fun_ml::system_db_path(), kReserved, kReserved, name)) return false;
    dialogs::notice(name + QStringLiteral("为系统保留名称，不能录入"), dialogs::Question, 2000);
    return true;
}

// ---- Adding --------------------------------------------------------------------------

// The checks of a new row before its number is given, in their order.
bool new_row_passes(SaveContext& ctx, const QStringList& row, int& focus)
{
    for (int i = 1; i <= 2; ++i) {
        if (!row.value(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        3000);
        focus = i;
        return false;
    }
    const QString list = row.at(1), name = row.at(2);
    if (list != ctx.view.selector_text) {
        dialogs::notice(QStringLiteral("导入系列【") + list + QStringLiteral("】与设定不同，不能导入本行数据"),
                        dialogs::None, 1500);
        return false;
    }
    if (!list_saver::name_is_free(ctx.shell, kTable, name, list, name + QStringLiteral("已录入，不能录入数据"),
                                  kNotAdded))
        return false;
    if (list == kSeriesList && !fun_ml::special_char_check(name, QStringLiteral("名称"))) return false;
    return !refuse_reserved_name(name);
}

}  // namespace

SaveOutcome save_system_base(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    if (!new_row_passes(ctx, row, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(kTable, kNotAdded);
    if (!fields) return SaveOutcome::failed();

    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), kTable, {{kSeriesColumn, row.at(1)}}}, row, kNotAdded);
    if (!number) return SaveOutcome::failed();
    if (row.size() != fields->count()) {
        dialogs::notice(QStringLiteral("数据列数不对，不能录入数据"), dialogs::None, 1500);
        return SaveOutcome::refused();
    }

    SaveOutcome outcome;
    statement::Values values;
    for (int i = 0; i < fields->count(); ++i) {
        outcome.row.texts << list_saver::stored_text(row.at(i));
        values.emplace_back(fields->names.at(i),
                            i == 0 ? db::Value(*number) : db::Value(list_saver::stored_text(row.at(i))));
    }
    return list_saver::append_row(fun_ml::system_db_path(), kTable, values, std::move(outcome.row), kNotAdded);
}

namespace {

// ---- Modifying -----------------------------------------------------------------------

// What one modification changes, as the cells and the kept key say.
struct Change {
    QString list;  // cell 1
    QString name;  // cell 2, the new name
    QString kept;  // the name when the row was picked
    bool renames_series = false;
    bool renames_list = false;
};

Change change_of(const SaveContext& ctx)
{
    Change ch;
    ch.list = ctx.cells.text(1);
    ch.name = ctx.cells.text(2);
    ch.kept = ctx.shell.picked_key;
    const bool renamed = ch.name != ch.kept;
    ch.renames_series = renamed && ch.list == kSeriesList;
    ch.renames_list = renamed && ch.list == kDeclaring;
    return ch;
}

// The checks of a modification before anything is written, in their order.
bool change_passes(SaveContext& ctx, const Change& ch, int& focus)
{
    if (!list_saver::name_is_free(ctx.shell, kTable, ch.name, ch.list, ch.name + QStringLiteral("名称已录入，不能保存"),
                                  kNotChanged)) {
        focus = 2;
        return false;
    }
    // A list whose name the program reserves keeps it; its remark may change.
    if (ch.name != ch.kept && fun_ml::retain_data_exists(fun_ml::system_db_path(), kTable, kDeclaring, ch.kept)) {
        dialogs::notice(ch.name + QStringLiteral("为系统保留名称，不能录入"), dialogs::Question, 2000);
        return false;
    }
    if (refuse_reserved_name(ch.name)) return false;
    return ch.list != kSeriesList || fun_ml::special_char_check(ch.name, QStringLiteral("名称"));
}

bool move_rows(db::Connection& c, const QString& table, const QString& from, const QString& to)
{
    return statement::run(c, statement::update(table, {{kSeriesColumn, to}}, {{kSeriesColumn, from}}));
}

// The series leaves its old name: refused while drawings of it are catalogued;
// its archive table goes and its layout rows take the new name.
SaveResult move_series(db::Connection& c, const Change& ch, saver_kit::Notices& notices)
{
    const db::RowSet drawings =
        statement::query(c, statement::select(QStringLiteral("档案目录"), {{kSeriesColumn, ch.kept}}, QString()));
    if (drawings.failed()) return SaveResult::Failed;
    if (drawings.recordCount() > 0) {
        notices.notice(QStringLiteral("已录入%1条记录，【项目设置→档案目录】删除系列【%2】全部记录才能修改")
                           .arg(drawings.recordCount())
                           .arg(ch.kept),
                       dialogs::None, 5000);
        return SaveResult::Refused;
    }
    switch (series_table::drop_table_if_exists(c, ch.kept)) {
        case series_table::Drop::Dropped:
        case series_table::Drop::Absent:
            break;
        case series_table::Drop::Refused:
            notices.notice(QStringLiteral("系列【%1】的档案目录不能删除，系列名称没有修改").arg(ch.kept),
                           dialogs::Exclamation, 2000);
            return SaveResult::Refused;
        case series_table::Drop::Failed:
            return SaveResult::Failed;
    }
    for (const QString& table : kLayoutTables)
        if (!move_rows(c, table, ch.kept, ch.name)) return SaveResult::Failed;
    return SaveResult::Saved;
}

// Columns 1..n-1 of the row named by the kept key; a row that is gone is told.
SaveResult write_row(db::Connection& c, const SaveContext& ctx, const QStringList& names, const Change& ch,
                     saver_kit::Notices& notices)
{
    statement::Values values;
    for (int i = 1; i < ctx.shell.entry_cell_count; ++i)
        values.emplace_back(names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    if (!statement::run(c, statement::update(kTable, values, {{kSeriesColumn, ch.list}, {names.at(2), ch.kept}})))
        return SaveResult::Failed;
    if (c.changes() > 0) return SaveResult::Saved;
    notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveResult::Refused;
}

// The archive table under the new name, built from the moved layout rows. A
// rebuild that did not happen has queued its own notice.
SaveResult rebuild_series(db::Connection& c, const Change& ch, saver_kit::Notices& notices)
{
    switch (series_table::create_series_table(c, ch.name, notices)) {
        case series_table::SeriesTable::Rebuilt:
        case series_table::SeriesTable::NoColumns:
        case series_table::SeriesTable::Mismatch:
            return SaveResult::Saved;
        case series_table::SeriesTable::NotASeries:
        case series_table::SeriesTable::HoldsRows:
        case series_table::SeriesTable::ReadFailed:
        case series_table::SeriesTable::WriteFailed:
            break;
    }
    return SaveResult::Refused;
}

// Every write of a modification, in one transaction.
SaveResult write_change(db::Connection& c, const SaveContext& ctx, const QStringList& names, const Change& ch,
                        saver_kit::Notices& notices)
{
    if (ch.renames_series) {
        const SaveResult moved = move_series(c, ch, notices);
        if (moved != SaveResult::Saved) return moved;
    }
    // A renamed list keeps its values.
    if (ch.renames_list && !move_rows(c, kTable, ch.kept, ch.name)) return SaveResult::Failed;
    const SaveResult written = write_row(c, ctx, names, ch, notices);
    if (written != SaveResult::Saved || !ch.renames_series) return written;
    return rebuild_series(c, ch, notices);
}

}  // namespace

SaveOutcome systemchange(SaveContext& ctx)
{
    if (!ctx.view.selected) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    const Change ch = change_of(ctx);
    int focus = -1;
    if (!change_passes(ctx, ch, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(kTable, kNotChanged);
    if (!fields) return SaveOutcome::failed();
    if (ctx.shell.entry_cell_count > fields->count() || fields->count() < 3) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }

    return list_saver::rewrite_picked(
        fun_ml::system_db_path(), ctx,
        [&](db::Connection& c, saver_kit::Notices& notices) {
            return write_change(c, ctx, fields->names, ch, notices);
        },
        kNotChanged);
}

}  // namespace saving
