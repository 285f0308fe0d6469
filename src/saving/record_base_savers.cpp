/*
 * Adds and modifies entries of 记录基础资料, where 系列 says which list an entry belongs to. The entries
 * filed under 新增序列 are themselves names of lists, so renaming one of them must also refile the
 * rows that carry the old name. A new entry is checked, numbered within its list and appended. A
 * change compares the cells with the name held at picking time, checks that the new name may be
 * used, and then does its updates in one transaction.
 */
#include "saving/record_base_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <optional>

namespace saving {

namespace {

const QString kTable = QStringLiteral("记录基础资料");
const QString kListColumn = QStringLiteral("系列");
const QString kDeclaring = QStringLiteral("新增序列");
const QString kMarker = QStringLiteral("前缀");
const QString kNotAdded = QStringLiteral("记录基础数据没有保存");
const QString kNotChanged = QStringLiteral("记录基础数据没有修改");

// ---- Adding --------------------------------------------------------------------------

bool new_row_passes(const SaveContext& ctx, const QStringList& row, int& focus)
{
    // A missing list or name puts the focus on its cell; the later refusals leave focus as the
    // caller set it.
    for (int i = 1; i <= 2; ++i) {
        if (!row.value(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        1500);
        focus = i;
        return false;
    }
    const QString list = row.at(1), name = row.at(2);
    if (list != ctx.view.selector_text) {
        dialogs::notice(QStringLiteral("导入系列“") + list + QStringLiteral("”与设定不同，不能导入本行数据"),
                        dialogs::None, 1500);
        return false;
    }
    // The name is looked up within its own list, so the same name may stand in two different
    // lists. The helper tells the refusal itself.
    return list_saver::name_is_free(ctx.shell, kTable, name, list, name + QStringLiteral("名称已录入，不能录入数据"),
                                    kNotAdded);
}

}  // namespace

SaveOutcome save_record_base(SaveContext& ctx, QStringList& row)
{
    int focus = -1;
    if (!new_row_passes(ctx, row, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(kTable, kNotAdded, 3);
    if (!fields) return SaveOutcome::failed();

    // Sets row[0] as well as returning the number, so it must come before the loop that copies the
    // row into the line.
    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), kTable, {{kListColumn, row.at(1)}}}, row, kNotAdded);
    if (!number) return SaveOutcome::failed();
    SaveOutcome outcome;
    statement::Values values;
    for (int i = 0; i < fields->count(); ++i) {
        // value() turns elements a short row lacks into empty text, so such a row is stored with
        // blanks in its last columns.
        const QString text = list_saver::stored_text(row.value(i));
        outcome.row.texts << text;
        values.emplace_back(fields->names.at(i), i == 0 ? db::Value(*number) : db::Value(text));
    }
    return list_saver::append_row(fun_ml::system_db_path(), kTable, values, std::move(outcome.row), kNotAdded);
}

namespace {

// ---- Modifying -----------------------------------------------------------------------

struct Change {
    QString list;  // cell 1
    QString name;  // cell 2, the new name
    QString kept;  // the name when the row was picked
    bool renamed() const { return name != kept; }
    // True when an entry of 新增序列 gets another name, for example A to B: rows whose 系列 is A must
    // then become B.
    bool renames_list() const { return renamed() && list == kDeclaring; }
};

// The reserved entries keep their names; their remarks may change.
bool keeps_reserved_name(const Change& ch)
{
    // An unchanged name passes without a lookup, which is how the remarks of a reserved entry stay
    // editable.
    if (!ch.renamed()) return true;
    const QString path = fun_ml::system_db_path();
    // Both lookups use the old name, since what counts is whether the picked entry is reserved,
    // not what it is to be called.
    if (fun_ml::retain_data_exists(path, kTable, kDeclaring, ch.kept)) {
        dialogs::message(QStringLiteral("系统保留名称，不能修改"), QString(), dialogs::None);
        return false;
    }
    if (fun_ml::retain_data_exists(path, kTable, kMarker, ch.kept)) {
        dialogs::message(QStringLiteral("文本检验项目标志，不能修改"), QString(), dialogs::None);
        return false;
    }
    return true;
}

// Columns 1..n-1 of the row named by the kept key; a row that is gone is told.
SaveResult write_row(db::Connection& c, const SaveContext& ctx, const QStringList& names, const Change& ch,
                     saver_kit::Notices& notices)
{
    statement::Values values;
    for (int i = 1; i < ctx.shell.entry_cell_count && i < names.size(); ++i)
        values.emplace_back(names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    // The key holds the old name while the values carry the new one; keyed by the new name, a
    // renamed row would not be found. The name column is taken by position, which needs the three
    // fields the caller asks for.
    if (!statement::run(c, statement::update(kTable, values, {{kListColumn, ch.list}, {names.at(2), ch.kept}})))
        return SaveResult::Failed;
    // Counts the row's own update, as that is the last statement run. A renamed list that had no
    // values is therefore no reason to refuse.
    if (c.changes() > 0) return SaveResult::Saved;
    notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveResult::Refused;
}

// A renamed list takes its values along; then the row itself.
SaveResult write_change(db::Connection& c, const SaveContext& ctx, const QStringList& names, const Change& ch,
                        saver_kit::Notices& notices)
{
    // Moves the values from the old list name to the new one. The declaring entry itself is filed
    // under 新增序列, so unless that is the very name being changed, this update leaves it where
    // write_row looks for it. Skipping this step would leave the values under a list name that is
    // no longer declared.
    if (ch.renames_list() &&
        !statement::run(c, statement::update(kTable, {{kListColumn, ch.name}}, {{kListColumn, ch.kept}})))
        return SaveResult::Failed;
    return write_row(c, ctx, names, ch, notices);
}

}  // namespace

SaveOutcome sizebasechange(SaveContext& ctx)
{
    // Comes first because the kept name below is the picked key, which stands for a row only while
    // one is selected.
    if (!ctx.view.selected) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    const Change ch{ctx.cells.text(1), ctx.cells.text(2), ctx.shell.picked_key};
    // A taken name sends the focus to cell 2, where the name is typed.
    if (!list_saver::name_is_free(ctx.shell, kTable, ch.name, ch.list,
                                  ch.name + QStringLiteral("名称已录入，请保证名称是唯一的"), kNotChanged))
        return SaveOutcome::refused(2);
    if (!keeps_reserved_name(ch)) return SaveOutcome::refused();
    // At least three fields are needed, because write_row reads the name column as names.at(2).
    const auto fields = list_saver::table_fields(kTable, kNotChanged, 3);
    if (!fields) return SaveOutcome::failed();

    return list_saver::rewrite_picked(
        fun_ml::system_db_path(), ctx,
        [&](db::Connection& c, saver_kit::Notices& notices) {
            return write_change(c, ctx, fields->names, ch, notices);
        },
        kNotChanged);
}

}  // namespace saving
