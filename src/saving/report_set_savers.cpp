/*
 * Adds and modifies rows of the template list (wordreport) and the cell map (reportlist), once the
 * required cells, the template name and the keys have passed. save_report_set and reportchange
 * pick the branch by ctx.shell.sub_page. Adding works on the row passed in, modifying works on
 * ctx.cells, and the two pages share one writer for each: add_row and write_back. A check tells
 * the user what stopped it and returns a SaveResult, where Saved means only that the check passed;
 * stopped turns the other results into an outcome. A successful outcome carries the list line and
 * the kind of list change.
 */
#include "saving/report_set_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <functional>

namespace saving {

namespace {

// These two are compared with ctx.shell.sub_page, so they must match the sub-page names exactly.
const QString kTemplateList = QStringLiteral("模板清单");
const QString kCellMap = QStringLiteral("模板设置");
const QString kTemplateTable = QStringLiteral("wordreport");
const QString kCellMapTable = QStringLiteral("reportlist");
// Serves twice: as the lookup key for the question which series owns a template file, and as the
// column name in the WHERE of a map row.
const QString kTemplateOwner = QStringLiteral("报告模板");
const QString kAutoNumber = QStringLiteral("自动编号");

// Each of these goes down as failed_line, the first line of the error box, so it has to say what
// was not done on that page.
const QString kListNotAdded = QStringLiteral("模板清单没有保存");
const QString kListNotChanged = QStringLiteral("模板清单没有修改");
const QString kMapNotAdded = QStringLiteral("模板设置没有保存");
const QString kMapNotChanged = QStringLiteral("模板设置没有修改");

// The hidden cell of a map row that holds its 自动编号.
constexpr int kMapAutoNumberCell = 8;

// The fields the required cells edit, for a caption the panel does not give
// (an imported row).
const QStringList kTemplateFields{QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                                  QStringLiteral("图号"), QStringLiteral("报告模板")};
// Both field lists are indexed by cell position, so their order must follow the entry cells: index
// 4 is 报告模板 in a template row and 类型 in a map row.
const QStringList kCellMapFields{QStringLiteral("序号"), QStringLiteral("报告模板"), QStringLiteral("行号"),
                                 QStringLiteral("列号"), QStringLiteral("类型"),     QStringLiteral("数据字段")};

void notice(const QString& text, int timeout_ms, const QString& caption = QString())
{
    dialogs::notice(text, dialogs::None, timeout_ms, caption);
}

QString caption_of(const SaveContext& ctx, int i, const QStringList& fields)
{
    // Positions count from 0 but are shown from 1: without a panel caption, position 2 of a
    // template row reads "(3)名称". fields.value gives an empty text past the end of the list, so a
    // wrong index does not crash.
    const QString caption = ctx.cells.caption(i);
    return caption.isEmpty() ? QStringLiteral("(%1)").arg(i + 1) + fields.value(i) : caption;
}

// The first empty value of positions 0..last, or -1 when all are filled.
int first_empty(const QStringList& values, int last)
{
    // value(i) yields an empty text for a missing element, so a row that is too short counts as
    // unfilled. {"1", "", "N"} with last 4 gives 1, and {"1", "S", "N"} gives 3. Callers rely on
    // this: after -1 they may use at() on positions up to last.
    for (int i = 0; i <= last; ++i)
        if (values.value(i).isEmpty()) return i;
    return -1;
}

// The template file belongs to another series.
QString owned_elsewhere_text(const QString& name, bool adding)
{
    return QStringLiteral("【") + name + QStringLiteral("】其它系列已录入\r\r") +
           QStringLiteral("一个系列可对应多个报告模板，但一个报告模板只能对应一个系列\r\r") +
           (adding ? QStringLiteral("一个报告模板如需对应多个系列，请复制副本改名以区分")
                   : QStringLiteral("一个报告模板如需对应多个系列，请对副本改名以区分"));
}

void tell_owned_elsewhere(const QString& name, bool adding)
{
    notice(owned_elsewhere_text(name, adding), 5000, QStringLiteral("不能录入提示"));
}

// The key of a map row inside its template: 行号, 列号, 类型 and 数据字段 joined by backslashes, so 3, 5, T
// and F give "3\5\T\F". The template is not part of it; callers pass that as the second key. The
// order must stay the one the lookup compares with.
QString cell_key(const QStringList& values)
{
    return QStringList{values.value(2), values.value(3), values.value(4), values.value(5)}.join(QLatin1Char('\\'));
}

// Names the occupied cell; only the ending differs between adding and modifying.
QString cell_taken_text(const QStringList& values, const QString& ending)
{
    return QStringLiteral("行号") + values.value(2) + QStringLiteral("列号") + values.value(3) +
           QStringLiteral("类型") + values.value(4) + ending;
}

// A template is opened from the Template folder by its name: a name that is a
// path could reach a file outside it.
bool template_name_passes(const QString& name)
{
    if (template_name_allowed(name)) return true;
    notice(QStringLiteral("报告模板【") + name +
               QStringLiteral("】只能是Template文件夹中的文件名，不能含有“/”、“\\”或“..”"),
           2000);
    return false;
}

// Saved when the key is free; Refused when it is taken (told through
// tell_taken); Failed, told, when the key could not be read.
SaveResult key_passes(const ShellState& shell, const QString& table_key, const QString& key1, const QString& key2,
                      const std::function<void()>& tell_taken, const QString& failed_line)
{
    // Failed leaves the switch instead of returning, so the lines after it are the path for an
    // unreadable key. An unreadable key must stop the save, because nothing then shows whether the
    // row would be a duplicate. The error code is 0 since KeyAnswer brings no database code along.
    switch (key_is_free(shell, table_key, key1, key2)) {
        case KeyAnswer::Free:
            return SaveResult::Saved;
        case KeyAnswer::Taken:
            tell_taken();
            return SaveResult::Refused;
        case KeyAnswer::Failed:
            break;
    }
    show_database_error(list_saver::kFailedTitle, failed_line,
                        DatabaseError{table_key + QStringLiteral("无法读取"), 0});
    return SaveResult::Failed;
}

// The outcome of a check that did not pass.
SaveOutcome stopped(SaveResult r, int focus = -1)
{
    // The focus position counts only for a refusal; a failure drops it. The default -1 names no
    // cell.
    return r == SaveResult::Failed ? SaveOutcome::failed() : SaveOutcome::refused(focus);
}

// ---- Adding ------------------------------------------------------------------------

// The checks of a new template row: Saved when it passes, else what stopped it (told).
SaveResult template_row_passes(SaveContext& ctx, const QStringList& row)
{
    if (ctx.view.selector_caption == QStringLiteral("系列") && ctx.view.selector_count == 0) {
        dialogs::message(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), QString(),
                         dialogs::None);
        return SaveResult::Refused;
    }
    // Position 0 is checked too, although add_row later takes 序号 from number_row. Passing also
    // guarantees at least five elements, which the at() calls below need.
    const int empty = first_empty(row, 4);
    if (empty >= 0) {
        notice(QStringLiteral("【") + caption_of(ctx, empty, kTemplateFields) + QStringLiteral("】没有录入数据"), 1200);
        return SaveResult::Refused;
    }
    const QString series = row.at(1), drawing = row.at(3), file = row.at(4);
    if (!template_name_passes(file)) return SaveResult::Refused;
    // The notice is a lambda so that it appears only when the key is taken. It may capture drawing
    // by reference because key_passes calls it before returning and does not keep it.
    const SaveResult drawing_free = key_passes(
        ctx.shell, kTemplateTable, drawing, series,
        [&] { notice(drawing + QStringLiteral("已录入，不能录入数据"), 2000); }, kListNotAdded);
    // The owner check runs only after the drawing check passed, so the user gets one message per
    // attempt.
    if (drawing_free != SaveResult::Saved) return drawing_free;
    return key_passes(
        ctx.shell, kTemplateOwner, file, series, [&] { tell_owned_elsewhere(file, true); }, kListNotAdded);
}

// The checks of a new map row: Saved when it passes, else what stopped it (told).
SaveResult map_row_passes(SaveContext& ctx, const QStringList& row)
{
    if (ctx.view.selector_caption == QStringLiteral("模板") && ctx.view.selector_count == 0) {
        dialogs::message(QStringLiteral("无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"), QString(),
                         dialogs::None);
        return SaveResult::Refused;
    }
    // Six positions are required here, one more than for a template row, because 数据字段 at position
    // 5 is part of the key.
    const int empty = first_empty(row, 5);
    if (empty >= 0) {
        notice(QStringLiteral("【") + caption_of(ctx, empty, kCellMapFields) + QStringLiteral("】没有录入数据"), 2000);
        return SaveResult::Refused;
    }
    if (!template_name_passes(row.at(1))) return SaveResult::Refused;
    return key_passes(
        ctx.shell, kCellMapTable, cell_key(row), row.at(1),
        [&] { notice(cell_taken_text(row, QStringLiteral("已录入，不能录入数据")), 2000); }, kMapNotAdded);
}

// The row joins the rows of its series (模板清单) or template (模板设置), field 1.
SaveOutcome add_row(SaveContext& ctx, QStringList& row, const QString& table, const QString& failed_line)
{
    const auto fields = list_saver::table_fields(table, failed_line, 2);
    if (!fields) return SaveOutcome::failed();
    // The row is numbered among the rows that share its second column. That column's name is read
    // with at(1), which needs at least two fields, and its value is element 1, the series or
    // template.
    const std::optional<int> number = list_saver::number_row(
        ctx, {fun_ml::system_db_path(), table, {{fields->names.at(1), row.value(1)}}}, row, failed_line);
    if (!number) return SaveOutcome::failed();

    SaveOutcome outcome;
    statement::Values values;
    int id_at = -1;
    // The list line gets one text per entry cell, even for cells beyond the table's fields. The
    // text is appended before either continue, so the line keeps its column positions and
    // texts[id_at] exists when the number is filled in below.
    for (int i = 0; i < ctx.shell.entry_cell_count; ++i) {
        const QString text = list_saver::stored_text(row.value(i));
        outcome.row.texts << text;
        if (i >= fields->count()) continue;
        const QString& field = fields->names.at(i);
        if (field == kAutoNumber) {
            id_at = i;
            continue;
        }
        // The first column is written as the integer from number_row, not as the text of the row;
        // the others are written as text.
        values.emplace_back(field, i == 0 ? db::Value(*number) : db::Value(text));
    }

    qint64 id = 0;
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            if (!statement::run(c, statement::insert(table, values))) return SaveResult::Failed;
            // The id has to be read here, on the same connection and straight after the insert,
            // because another insert would replace it.
            id = c.lastInsertId();
            return SaveResult::Saved;
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, failed_line);

    // The new map row is told apart from its neighbours by the number the
    // database gave it: the line shows it at once.
    if (table == kCellMapTable && id_at >= 0) outcome.row.texts[id_at] = QString::number(id);
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    return outcome;
}

// ---- Modifying ---------------------------------------------------------------------

// The first empty cell of 0..last is told and gets the focus; -1 when all are filled.
int empty_cell_told(const SaveContext& ctx, int last)
{
    for (int i = 0; i <= last; ++i) {
        // Tells only the first gap, so the notice and the focus it returns point at the same cell.
        if (!ctx.cells.text(i).isEmpty()) continue;
        notice(ctx.cells.caption(i) + QStringLiteral("：请录入要保存的数据"), 1500);
        return i;
    }
    return -1;
}

// Writes cells 1..n-1 (自动编号 never) into the row found by `picked`; a row
// that is not there, or no picked line, is told.
SaveOutcome write_back(SaveContext& ctx, const QString& table, const statement::Values& picked, bool picked_valid,
                       const QString& failed_line)
{
    const auto fields = list_saver::table_fields(table, failed_line);
    if (!fields) return SaveOutcome::failed();
    statement::Values values;
    // Stops at the shorter of the cells and the table's fields: with 9 cells and 8 fields i runs
    // from 1 to 7. Cell i belongs to field i, so the table's column order must match the panel's.
    for (int i = 1; i < ctx.shell.entry_cell_count && i < fields->count(); ++i)
        if (fields->names.at(i) != kAutoNumber)
            values.emplace_back(fields->names.at(i), list_saver::stored_text(ctx.cells.text(i)));

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            const auto gone = [&notices] {
                notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
                return SaveResult::Refused;
            };
            // Without a selected line there is nothing ReplaceSelected could rewrite, and without
            // a valid key nothing to look for, so both end like a missing row, before any
            // statement runs.
            if (!picked_valid || !ctx.view.selected) return gone();
            if (!statement::run(c, statement::update(table, values, picked))) return SaveResult::Failed;
            // No changed row means the WHERE matched nothing, for instance because the row was
            // deleted since it was picked. That must not be reported as saved.
            return c.changes() > 0 ? SaveResult::Saved : gone();
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, failed_line);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = list_saver::changed_line(ctx);
    return outcome;
}

SaveOutcome modify_template_row(SaveContext& ctx)
{
    const int empty = empty_cell_told(ctx, 4);
    if (empty >= 0) return SaveOutcome::refused(empty);
    const QString series = ctx.cells.text(1), drawing = ctx.cells.text(3), file = ctx.cells.text(4);
    if (!template_name_passes(file)) return SaveOutcome::refused(4);
    const SaveResult drawing_free = key_passes(
        ctx.shell, kTemplateTable, drawing, series,
        [&] { notice(drawing + QStringLiteral("已录入，图号不能重复"), 1500); }, kListNotChanged);
    if (drawing_free != SaveResult::Saved) return stopped(drawing_free, 1);
    const SaveResult owner_free = key_passes(
        ctx.shell, kTemplateOwner, file, series, [&] { tell_owned_elsewhere(file, false); }, kListNotChanged);
    if (owner_free != SaveResult::Saved) return stopped(owner_free);
    // Cell 3 may already hold the new drawing number, so the row is looked up by the number kept
    // at picking: picked "A-1" with "A-2" in the cell updates the row of A-1 and sets it to A-2.
    const statement::Values picked{{QStringLiteral("系列"), series}, {QStringLiteral("图号"), ctx.shell.picked_key}};
    return write_back(ctx, kTemplateTable, picked, true, kListNotChanged);
}

SaveOutcome modify_map_row(SaveContext& ctx)
{
    const int empty = empty_cell_told(ctx, 5);
    if (empty >= 0) return SaveOutcome::refused(empty);
    const QString id_text = ctx.cells.text(kMapAutoNumberCell);
    // Without the number there is no telling which map row is meant, so the user is asked to pick
    // again before any key is looked up.
    if (id_text.isEmpty()) {
        notice(QStringLiteral("原选择数据修改已完成，继续修改请重新选择待更改数据"), 3000);
        return SaveOutcome::refused();
    }
    const QString file = ctx.cells.text(1);
    if (!template_name_passes(file)) return SaveOutcome::refused(1);
    const QStringList cells = ctx.cells.texts;
    const SaveResult key_free = key_passes(
        ctx.shell, kCellMapTable, cell_key(cells), file,
        [&] { notice(cell_taken_text(cells, QStringLiteral("已录入，不能重复")), 2000); }, kMapNotChanged);
    if (key_free != SaveResult::Saved) return stopped(key_free, 1);
    bool numeric = false;
    // toLongLong gives 0 for a text that is no number. numeric goes on to write_back as
    // picked_valid, so that 0 never reaches the WHERE.
    const qint64 id = id_text.toLongLong(&numeric);
    const statement::Values picked{{kTemplateOwner, file}, {kAutoNumber, id}};
    return write_back(ctx, kCellMapTable, picked, numeric, kMapNotChanged);
}

}  // namespace

bool template_name_allowed(const QString& name)
{
    // The test is on characters, not on the file system: "report.doc" passes, while
    // "sub/report.doc" and "a..b.doc" do not. An empty name passes as well; the savers above
    // refuse empty cells before they ask.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral(".."));
}

SaveOutcome save_report_set(SaveContext& ctx, QStringList& row)
{
    // Guarantees element 0, the place of 序号, even for an empty row. A missing element 1 reads as
    // empty text and is then compared like any other value.
    if (row.isEmpty()) row << QString();
    const QString chosen = row.value(1);
    // Keeps an imported row from being filed under a series or template other than the one chosen
    // in the window. It comes before the page branches, so it holds for both pages.
    if (chosen != ctx.view.selector_text) {
        notice(QStringLiteral("导入系列【") + chosen + QStringLiteral("】与设定不同，不能导入本行数据"), 2500);
        return SaveOutcome::refused();
    }
    if (ctx.shell.sub_page == kTemplateList) {
        const SaveResult checked = template_row_passes(ctx, row);
        if (checked != SaveResult::Saved) return stopped(checked);
        return add_row(ctx, row, kTemplateTable, kListNotAdded);
    }
    if (ctx.shell.sub_page == kCellMap) {
        const SaveResult checked = map_row_passes(ctx, row);
        if (checked != SaveResult::Saved) return stopped(checked);
        return add_row(ctx, row, kCellMapTable, kMapNotAdded);
    }
    return SaveOutcome::refused();
}

SaveOutcome reportchange(SaveContext& ctx)
{
    // Unlike adding, which refuses silently on another sub-page, this path tells the user that
    // only these two pages can be saved.
    if (ctx.shell.sub_page == kTemplateList) return modify_template_row(ctx);
    if (ctx.shell.sub_page == kCellMap) return modify_map_row(ctx);
    dialogs::message(QStringLiteral("仅模板清单和模板设置可以保存数据"), QString(), dialogs::None);
    return SaveOutcome::refused();
}

}  // namespace saving
