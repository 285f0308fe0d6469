/*
 * Adds, modifies and audits drawings in the archive, and adds and modifies the inspection items of
 * a drawing. The public savers pick the branch by ctx.shell.sub_page. A drawing is kept in two
 * places, a row in the table named after its series and an index row in 档案目录, and adding or
 * modifying it writes both within one saver_kit::run. Items live in sizebase_data and pass
 * check_base_value before they are written. Checks that need no write come first, failures are
 * told where they occur, and a successful outcome carries the list line for the caller to apply.
 */
#include "saving/size_check_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "inspection/classify.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"
#include "startup/rights.h"

#include <optional>

namespace saving {

namespace {

using db::quote_ident;

// Both a sub-page name and the name of the index table, so changing it affects the dispatch as
// well as the SQL.
const QString kCatalogue = QStringLiteral("档案目录");
const QString kItems = QStringLiteral("检验项目");
const QString kItemTable = QStringLiteral("sizebase_data");
const QString kAudit = QStringLiteral("审核");
const QString kAutoNumber = QStringLiteral("自动编号");
const QString kName = QStringLiteral("名称");
const QString kNumber = QStringLiteral("图号");
const QString kSeries = QStringLiteral("系列");

// First lines of the error box, one for each operation, handed down as failed_line.
const QString kArchiveNotAdded = QStringLiteral("档案目录没有保存");
const QString kArchiveNotChanged = QStringLiteral("档案目录没有修改");
const QString kArchiveNotAudited = QStringLiteral("档案目录没有审核");
const QString kItemNotAdded = QStringLiteral("检验项目没有保存");
const QString kItemNotChanged = QStringLiteral("检验项目没有修改");

// Positions of an item row: the nominal value and the four deviations, and
// the cell that holds the picked item's 自动编号.
constexpr int kFirstValue = 3;
// Positions 3 to 7 are always handled as one block: filled with "0" for a text item, required for
// any other.
constexpr int kLastValue = 7;
constexpr int kAutoNumberCell = 16;

void notice(const QString& text, int timeout_ms)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

// For failures that come without a database code, hence the 0. It returns the failed outcome so
// that a saver can tell and leave in one statement; renumbering_allowed uses it for the box alone.
SaveOutcome told(const QString& failed_line, const QString& what)
{
    show_database_error(list_saver::kFailedTitle, failed_line, DatabaseError{what, 0});
    return SaveOutcome::failed();
}

SaveOutcome saved(ListChange change, ListRow line)
{
    SaveOutcome o;
    o.result = SaveResult::Saved;
    o.list_change = change;
    o.row = std::move(line);
    return o;
}

// The caption of a cell, or the field's name where the panel has no such cell.
QString caption_of(const SaveContext& ctx, int i, const QString& field)
{
    // An empty caption also covers a field the table lacks, whose position is -1, so the message
    // still names something.
    const QString caption = ctx.cells.caption(i);
    return caption.isEmpty() ? field : caption;
}

// A text item: the part of the prefix after its last ")" begins with "▲".
bool is_text_item(const QString& prefix)
{
    // The part in brackets is skipped: "(2)▲X" has its last ")" at index 2, and the rest "▲X"
    // makes it a text item. Without a ")" lastIndexOf gives -1, so mid(0) tests the whole prefix.
    const qsizetype close = prefix.lastIndexOf(QLatin1Char(')'));
    return prefix.mid(close + 1).startsWith(entry::text_item_marker());
}

// ---- Shared by the archive branches --------------------------------------------------

// The table of a series is named as the series: a name of a fixed table is no series.
bool series_table_allowed(const QString& series)
{
    if (!fun_ml::is_fixed_table_name(series)) return true;
    dialogs::notice(series + QStringLiteral("为系统保留名称，不能录入"), dialogs::Question, 2000);
    return false;
}

// A drawing number names the drawing's record table: no special characters, no reserved name.
bool drawing_number_allowed(const ShellState& shell, const QString& number)
{
    // Checked before the reserved names, so the database is read only for a number whose
    // characters passed.
    if (!fun_ml::special_char_check(number, shell.drawing_number_caption)) return false;
    if (fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("程序保留"), QStringLiteral("程序保留"),
                                   number)) {
        dialogs::notice(number + QStringLiteral("为系统保留名称，不能录入"), dialogs::Question, 2000);
        return false;
    }
    return true;
}

QString taken_text(const QString& number)
{
    return number + QStringLiteral("当前或其它系列已录入，不能录入数据");
}

// The row write: every field of the first `count` positions but 自动编号 and
// 审核 (序号 as a number), and the list line it gives, 审核 shown empty.
struct RowWrite {
    statement::Values values;
    ListRow line;
};

// For the fields 序号, 系列, 图号, 审核, 自动编号 and a count of 5, values holds the first three and the line
// holds five texts, with 审核 empty. The line keeps a place for the skipped fields because its
// columns are addressed by field position.
RowWrite row_write(const QStringList& names, const QStringList& row, int count, int number)
{
    RowWrite w;
    for (int i = 0; i < count && i < names.size(); ++i) {
        const QString& field = names.at(i);
        const QString text = list_saver::stored_text(row.value(i));
        w.line.texts << (i > 0 && field == kAudit ? QString() : text);
        if (field == kAutoNumber || field == kAudit) continue;
        w.values.emplace_back(field, i == 0 ? db::Value(number) : db::Value(text));
    }
    return w;
}

// The picked line with room for n columns.
ListRow picked_line(const WindowView& view, int n)
{
    // Needs a selected line: view.selected is dereferenced without a test, so the caller must have
    // checked it. The result is a copy, and the line in the view stays as it is.
    ListRow line = *view.selected;
    while (line.texts.size() < n) line.texts << QString();
    return line;
}

// ---- 档案目录 ------------------------------------------------------------------------

SaveOutcome add_archive(SaveContext& ctx, QStringList& row)
{
    const QString series = row.value(1);
    // The series is used below as the table name, so a row of another series would go to a
    // different table than the one the window shows.
    if (series != ctx.view.selector_text) {
        notice(QStringLiteral("导入系列【") + series + QStringLiteral("】与设定不同，不能导入本行数据"), 2500);
        return SaveOutcome::refused();
    }
    // Has to come before table_fields, which already opens the table of that name.
    if (!series_table_allowed(series)) return SaveOutcome::refused();
    const auto fields = list_saver::table_fields(series, kArchiveNotAdded);
    if (!fields) return SaveOutcome::failed();
    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), series, {{kSeries, series}}}, row, kArchiveNotAdded);
    if (!number) return SaveOutcome::failed();

    // indexOf gives -1 when the table lacks the column. row.value(-1) is then empty, so the loop
    // below refuses the row before at() could be called with -1.
    const int name_at = int(fields->names.indexOf(kName));
    const int number_at = int(fields->names.indexOf(kNumber));
    // 名称 comes before 图号, so when both are empty only 名称 is told.
    for (const auto& [at, field] : {std::pair{name_at, kName}, std::pair{number_at, kNumber}}) {
        if (!row.value(at).isEmpty()) continue;
        notice(QStringLiteral("【") + caption_of(ctx, at, field) + QStringLiteral("】没有录入数据"), 1200);
        return SaveOutcome::refused();
    }
    // Both positions are valid here, because the loop has just found a filled value at each.
    const QString name = row.at(name_at), drawing = row.at(number_at);
    if (!drawing_number_allowed(ctx.shell, drawing)) return SaveOutcome::refused();
    if (!list_saver::name_is_free(ctx.shell, kCatalogue, drawing, series, taken_text(drawing), kArchiveNotAdded, 2000))
        return SaveOutcome::refused();

    // The drawing's row in its series and its index row, both or neither.
    const RowWrite w = row_write(fields->names, row, ctx.shell.entry_cell_count, *number);
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            if (!statement::run(c, statement::insert(series, w.values))) return SaveResult::Failed;
            // The index row holds only series, name and number. modify_archive later finds it by
            // the number, so it must be written together with the series row.
            const statement::Values index{{kSeries, series}, {kName, name}, {kNumber, drawing}};
            return statement::run(c, statement::insert(kCatalogue, index)) ? SaveResult::Saved : SaveResult::Failed;
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kArchiveNotAdded);
    return saved(ListChange::Append, w.line);
}

// Whether the drawing may take another number: not while items or its record
// table are filed under the number it has. nullopt, told, when a read failed.
std::optional<bool> renumbering_allowed(const ShellState& shell, const QString& picked)
{
    // Two places can hold data under the old number: the item rows in the system database and a
    // record table named after the drawing in the size database. Either one blocks the change,
    // since a new number would leave that data behind.
    const db::RowSet items = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems,
                                                      picked, shell.read_context());
    if (items.failed()) {
        told(kArchiveNotChanged, kItemTable + QStringLiteral("无法读取：") + items.error());
        return std::nullopt;
    }
    // An unreadable size database is not the same as a missing table. Treating it as missing would
    // allow renumbering while records may exist.
    const std::optional<bool> table = accessfield::table_exists(fun_ml::size_db_path(), picked);
    if (!table) {
        told(kArchiveNotChanged, QStringLiteral("sizedata.mdb无法读取"));
        return std::nullopt;
    }
    if (items.isEmpty() && !*table) return true;
    notice(picked + QStringLiteral("检验项目已录入，图号不能修改"), 3000);
    return false;
}

// The audit stamp of the picked drawing's row; Refused (told) while it is audited,
// Refused silently when the row is not there.
SaveResult archive_audit_lock(db::Connection& c, const QString& series, const QString& picked,
                              const QString& row_series, saver_kit::Notices& notices)
{
    // A table name cannot be a bound parameter, so the series is quoted into the text as an
    // identifier, while the drawing number and the row's series are bound as values.
    const db::RowSet rs =
        c.query(QStringLiteral("SELECT \"审核\" FROM %1 WHERE \"图号\" = ? AND \"系列\" = ?").arg(quote_ident(series)),
                {picked, row_series});
    if (rs.failed()) return SaveResult::Failed;
    if (rs.isEmpty()) return SaveResult::Refused;
    // Looks at every matching row: a single one with a stamp locks the drawing. Saved at the end
    // means only that the update may go on.
    for (int r = 0; r < rs.recordCount(); ++r) {
        if (rs.at(0, r).isEmptyText()) continue;
        notices.notice(QStringLiteral("图号【") + picked + QStringLiteral("】已审核，需反审后才能修改"), dialogs::None,
                       1500, QStringLiteral("不能修改审核数据"));
        return SaveResult::Refused;
    }
    return SaveResult::Saved;
}

// Changes a drawing in its series table and in the index. The new number comes from the cells, the
// old one from ctx.shell.picked_key, and both statements find their row by the old one. The audit
// lock is read inside the same run as the updates, so a stamp set while the user was typing is
// still noticed.
SaveOutcome modify_archive(SaveContext& ctx)
{
    const QString series = ctx.view.selector_text;
    if (!series_table_allowed(series)) return SaveOutcome::refused();
    const auto fields = list_saver::table_fields(series, kArchiveNotChanged);
    if (!fields) return SaveOutcome::failed();

    const int name_at = int(fields->names.indexOf(kName));
    const int number_at = int(fields->names.indexOf(kNumber));
    for (const auto& [at, field] : {std::pair{name_at, kName}, std::pair{number_at, kNumber}}) {
        if (!ctx.cells.text(at).isEmpty()) continue;
        notice(QStringLiteral("【") + caption_of(ctx, at, field) + QStringLiteral("】字段没有录入数据"), 1200);
        return SaveOutcome::refused(at);
    }
    const QString name = ctx.cells.text(name_at), drawing = ctx.cells.text(number_at);
    if (!drawing_number_allowed(ctx.shell, drawing)) return SaveOutcome::refused();
    const QString picked = ctx.shell.picked_key;
    // The selector's series names the table, whereas the series in cell 1 is what the row is
    // looked up by.
    const QString row_series = ctx.cells.text(1);
    // Items and record tables matter only when the number changes. With "A-1" picked and still in
    // the cell, other fields can be edited even though items exist.
    if (drawing != picked) {
        const std::optional<bool> allowed = renumbering_allowed(ctx.shell, picked);
        if (!allowed) return SaveOutcome::failed();
        if (!*allowed) return SaveOutcome::refused(1);
    }
    if (!list_saver::name_is_free(ctx.shell, kCatalogue, drawing, row_series, taken_text(drawing), kArchiveNotChanged,
                                  2000))
        return SaveOutcome::refused(1);

    const int n = ctx.shell.entry_cell_count;
    statement::Values values;
    for (int i = 1; i < n && i < fields->count(); ++i)
        if (fields->names.at(i) != kAutoNumber)
            values.emplace_back(fields->names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    const statement::Values picked_row{{kNumber, picked}, {kSeries, row_series}};
    // Not every series table has the 审核 column. Without this test the lock's SELECT would name a
    // missing column and fail the whole save.
    const bool audited_series = fields->names.contains(kAudit);

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            if (audited_series) {
                const SaveResult lock = archive_audit_lock(c, series, picked, row_series, notices);
                if (lock != SaveResult::Saved) return lock;
            }
            const auto gone = [&notices] {
                notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
                return SaveResult::Refused;
            };
            if (!ctx.view.selected) return gone();
            if (!statement::run(c, statement::update(series, values, picked_row))) return SaveResult::Failed;
            // Must be read before the index update, which sets the count anew.
            if (c.changes() == 0) return gone();
            const statement::Values index{{kSeries, series}, {kName, name}, {kNumber, drawing}};
            // The index row still carries the old number at this point, so it is found by picked
            // and given the new number here. Searching by drawing would miss it after a change
            // from A-1 to A-2.
            if (!statement::run(c, statement::update(kCatalogue, index, {{kNumber, picked}})))
                return SaveResult::Failed;
            return c.changes() > 0 ? SaveResult::Saved : gone();
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kArchiveNotChanged);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();
    return saved(ListChange::ReplaceSelected, list_saver::changed_line(ctx));
}

// Sets or clears the audit stamp of the selected drawing. The cell of the 审核 column decides which:
// empty takes the stamp away, anything else sets it. The right to do so is judged on the stored
// row before the write, and the cell and the list line change only after the write succeeded.
SaveOutcome audit_archive(SaveContext& ctx)
{
    const QString series = ctx.view.selector_text;
    if (!series_table_allowed(series)) return SaveOutcome::refused();
    const auto fields = list_saver::table_fields(series, kArchiveNotAudited);
    if (!fields) return SaveOutcome::failed();
    if (!ctx.view.selected) {
        notice(list_saver::kPickFirst, 3000);
        return SaveOutcome::refused();
    }
    // Number and series come from the selected line, not from the cells, so edits not yet saved
    // cannot direct the audit to another drawing.
    const QString drawing = ctx.view.selected->text(int(fields->names.indexOf(kNumber)));
    const QString row_series = ctx.view.selected->text(1);

    // A series without the stamp column has nothing to audit.
    int k = -1;
    for (int i = 0; i < ctx.shell.entry_cell_count && i < fields->count(); ++i)
        if (fields->names.at(i) == kAudit) {
            k = i;
            break;
        }
    // k stays -1 as well when the column lies beyond the entry cells; there would be no cell to
    // read the wish from.
    if (k < 0) return SaveOutcome::refused();

    // Who may audit is read from the stored row: who entered it, not what the cells show.
    const statement::Values picked_row{{kNumber, drawing}, {kSeries, row_series}};
    const db::RowSet stored = statement::read(fun_ml::system_db_path(), statement::select(series, picked_row, {}));
    if (stored.failed()) return told(kArchiveNotAudited, series + QStringLiteral("无法读取：") + stored.error());
    if (stored.isEmpty()) {
        notice(list_saver::kPickFirst, 3000);
        return SaveOutcome::refused();
    }
    QStringList stored_texts;
    // Fields are read from the first record, in the order of fieldNames, because AuditRecord pairs
    // names and texts by position.
    for (int f = 0; f < stored.fieldCount(); ++f) stored_texts << stored.text(f, 0);
    if (!fun_ml::audit_right_check(ctx.shell, fun_ml::AuditRecord{stored.fieldNames(), stored_texts})) {
        notice(QStringLiteral("你没有操作权限"), 1200);
        return SaveOutcome::refused();
    }
    // The stamp is the name of the operator of the session, whatever the cell shows.
    const QString stamp =
        ctx.cells.text(k).isEmpty() ? QString() : ctx.shell.operator_name.section(QLatin1Char('/'), -1);

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            // Writes the stamp column alone, so other edits waiting in the cells are not saved
            // along with an audit.
            if (!statement::run(c, statement::update(series, {{kAudit, stamp}}, picked_row))) return SaveResult::Failed;
            if (c.changes() > 0) return SaveResult::Saved;
            notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
            return SaveResult::Refused;
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kArchiveNotAudited);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    notice(stamp.isEmpty() ? QStringLiteral("完成反审，可以修改数据") : QStringLiteral("完成审核，不能修改数据"), 1500);
    ctx.cells.set_text(k, stamp);
    // k + 1 columns make texts[k] valid: for k = 6 a line of 4 texts is padded to 7 first.
    ListRow line = picked_line(ctx.view, k + 1);
    line.texts[k] = stamp;
    return saved(ListChange::ReplaceSelected, line);
}

// ---- 检验项目 ------------------------------------------------------------------------

SaveOutcome add_item(SaveContext& ctx, QStringList& row)
{
    while (row.size() <= kLastValue) row << QString();
    // The row has been padded to eight elements, so at() and row[i] are valid up to position 7
    // from here on.
    if (row.at(1).isEmpty()) {
        notice(QStringLiteral("【") + ctx.cells.caption(1) +
                   QStringLiteral("】没有定义，文本型数据“前缀”首字符设为“▲”标志"),
               3000);
        return SaveOutcome::refused();
    }
    // Deviations have no meaning for a text item, so all five values become "0". They pass the
    // later checks that way, and the cells are set too so that the panel shows what is stored.
    if (is_text_item(row.at(2))) {
        for (int i = kFirstValue; i <= kLastValue; ++i) {
            row[i] = QStringLiteral("0");
            ctx.cells.set_text(i, row[i]);
        }
    } else {
        // All five are checked before any is converted, so a refusal for an empty value hands the
        // row back with its numbers as entered.
        for (int i = kFirstValue; i <= kLastValue; ++i) {
            if (!row.at(i).isEmpty()) continue;
            notice(QStringLiteral("【") + ctx.cells.caption(i) +
                       QStringLiteral("】没有定义，文本型数据“前缀”首字符需设为“▲”标志"),
                   3000);
            return SaveOutcome::refused();
        }
        // Stored as the number each value begins with, in its shortest form.
        for (int i = kFirstValue; i <= kLastValue; ++i) row[i] = db::shortest_decimal(entry::leading_number(row[i]));
    }
    // Runs on the converted values, so the order of the deviations is judged on the numbers that
    // will be stored.
    if (!check_base_value(row, ctx.cells.captions)) return SaveOutcome::refused();

    const QString drawing = ctx.shell.drawing_number;
    // The number of items the drawing still lacks according to its settings. No value means a
    // failed read, which must not pass for zero, as zero is told as "all entered".
    const std::optional<int> d = fun_ml::item_column_difference(drawing, ctx.shell.current_series);
    if (!d) return told(kItemNotAdded, QStringLiteral("记录表或检验项目无法读取：") + drawing);
    if (*d < 1) {
        dialogs::message(QStringLiteral("检测项目按设置已录入完毕"), QString(), dialogs::None);
        SaveOutcome o = SaveOutcome::refused();
        // Reports that nothing is missing, although the outcome itself is a refusal.
        o.missing_items = 0;
        return o;
    }

    const auto fields = list_saver::table_fields(kItemTable, kItemNotAdded);
    if (!fields) return SaveOutcome::failed();
    // The items are numbered within their drawing, the one the row is filed under.
    const QString filed_under = row.value(int(fields->names.indexOf(kNumber)));
    const std::optional<int> number = list_saver::number_row(
        ctx, {fun_ml::system_db_path(), kItemTable, {{kNumber, filed_under}}}, row, kItemNotAdded);
    if (!number) return SaveOutcome::failed();
    // Not const, because the database's number is put into the line after the insert.
    RowWrite w = row_write(fields->names, row, ctx.shell.entry_cell_count, *number);
    qint64 id = 0;
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            if (!statement::run(c, statement::insert(kItemTable, w.values))) return SaveResult::Failed;
            id = c.lastInsertId();
            return SaveResult::Saved;
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kItemNotAdded);

    // The number exists only after the insert, so the line is completed here. It may have fewer
    // columns than id_at needs, hence the padding before the assignment. modify_item needs this
    // number to find the row again.
    const int id_at = int(fields->names.indexOf(kAutoNumber));
    if (id_at >= 0) {
        while (w.line.texts.size() <= id_at) w.line.texts << QString();
        w.line.texts[id_at] = QString::number(id);
    }
    SaveOutcome o = saved(ListChange::Append, w.line);
    // d was counted before this item was added: with d = 3 two items remain, and with d = 1 the
    // drawing is complete.
    o.missing_items = *d - 1;
    return o;
}

// Writes the cells back into the picked item, found by the drawing of the session and the number
// in cell 16. The values are read from the cells after the zeros of a text item have been put
// there, so the check, the database and the panel see the same ones.
SaveOutcome modify_item(SaveContext& ctx)
{
    if (is_text_item(ctx.cells.text(2)))
        for (int i = kFirstValue; i <= kLastValue; ++i) ctx.cells.set_text(i, QStringLiteral("0"));
    // Also runs for a text item, which passes because its values have just been set to "0".
    for (int i = kFirstValue; i <= kLastValue; ++i) {
        if (!ctx.cells.text(i).isEmpty()) continue;
        dialogs::message(QStringLiteral("【") + ctx.cells.caption(i) +
                             QStringLiteral("】没有定义，文本型数据“前缀”首字符设为“▲”标志"),
                         QString(), dialogs::None);
        return SaveOutcome::refused();
    }
    const int n = ctx.shell.entry_cell_count;
    QStringList row;
    // Copies the cells into a plain row because check_base_value also serves add_item, which has
    // no finished cells to offer.
    for (int i = 0; i < n; ++i) row << ctx.cells.text(i);
    if (!check_base_value(row, ctx.cells.captions)) return SaveOutcome::refused();

    const QString id_text = ctx.cells.text(kAutoNumberCell);
    // An empty number means no item is picked for change, and the user is told to pick one again.
    if (id_text.isEmpty()) {
        notice(QStringLiteral("原选择数据修改已完成，继续修改请重新选择待更改数据"), 3000);
        return SaveOutcome::refused();
    }
    const auto fields = list_saver::table_fields(kItemTable, kItemNotChanged);
    if (!fields) return SaveOutcome::failed();
    // If the text is no number, id is 0 and numeric is false. The test inside the run refuses
    // then, so no update looks for number 0.
    bool numeric = false;
    const qint64 id = id_text.toLongLong(&numeric);

    statement::Values values;
    for (int i = 1; i < n && i < fields->count(); ++i)
        if (fields->names.at(i) != kAutoNumber)
            values.emplace_back(fields->names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    // The drawing is part of the condition besides the number, so an item that belongs to another
    // drawing is not touched.
    const statement::Values picked_row{{kNumber, ctx.shell.drawing_number}, {kAutoNumber, id}};

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            const auto gone = [&notices] {
                notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
                return SaveResult::Refused;
            };
            if (!numeric || !ctx.view.selected) return gone();
            if (!statement::run(c, statement::update(kItemTable, values, picked_row))) return SaveResult::Failed;
            // An update that matched no row is told as a missing pick instead of passing for a
            // save.
            return c.changes() > 0 ? SaveResult::Saved : gone();
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kItemNotChanged);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();
    return saved(ListChange::ReplaceSelected, list_saver::changed_line(ctx));
}

}  // namespace

// Checks the nominal value and four deviations of an item and tells the first fault it finds. It
// reads with value(), so a short row is refused as empty and does not crash.
bool check_base_value(const QStringList& row, const QStringList& captions)
{
    for (int i = kFirstValue; i <= kLastValue; ++i) {
        if (!row.value(i).isEmpty()) continue;
        notice(QStringLiteral("【") + captions.value(i) + QStringLiteral("】没有录入数据"), 3000);
        return false;
    }
    // The nominal value must not be below 0. Rows with the marker anywhere in the prefix are let
    // through, which is wider than is_text_item, where it must follow the last bracket.
    if (!row.value(2).contains(entry::text_item_marker()) && entry::leading_number(row.value(3)) < 0) {
        dialogs::message(QStringLiteral("基础值必须为数字"), QString(), dialogs::Question);
        return false;
    }
    const double upper = entry::leading_number(row.value(4));
    const double inner_upper = entry::leading_number(row.value(5));
    const double inner_lower = entry::leading_number(row.value(6));
    const double lower = entry::leading_number(row.value(7));
    // Equal neighbours are allowed: 0.05, 0.03, -0.01, -0.01 passes, and so do the four zeros of a
    // text item, whereas 0.03, 0.05, -0.01, -0.02 is refused. The message counts from 1, so its
    // 5-8 are positions 4 to 7 here.
    if (!(upper >= inner_upper && inner_upper >= inner_lower && inner_lower >= lower)) {
        dialogs::message(QStringLiteral("序号5-8偏差应依次减小"), QString(), dialogs::Question);
        return false;
    }
    return true;
}

SaveOutcome save_size_check(SaveContext& ctx, QStringList& row)
{
    // An empty selector matters only while it lists series; under another caption the count says
    // nothing about them.
    if (ctx.view.selector_count == 0 && ctx.view.selector_caption == kSeries) {
        dialogs::message(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), QString(),
                         dialogs::None);
        return SaveOutcome::refused();
    }
    if (ctx.shell.sub_page == kCatalogue) return add_archive(ctx, row);
    if (ctx.shell.sub_page == kItems) return add_item(ctx, row);
    return SaveOutcome::refused();
}

SaveOutcome sizedatachange(SaveContext& ctx)
{
    // Cell 1 is required on both pages, so it is tested once before the dispatch, and the refusal
    // puts the focus there.
    if (ctx.cells.text(1).isEmpty()) {
        notice(ctx.cells.caption(1) + QStringLiteral("：请录入要保存的数据"), 1500);
        return SaveOutcome::refused(1);
    }
    if (ctx.shell.sub_page == kCatalogue) return modify_archive(ctx);
    if (ctx.shell.sub_page == kItems) return modify_item(ctx);
    return SaveOutcome::refused();
}

SaveOutcome sizedatacheck(SaveContext& ctx)
{
    // Only the archive carries an audit stamp that can be set here; on other sub-pages the call is
    // refused without a message.
    if (ctx.shell.sub_page != kCatalogue) return SaveOutcome::refused();
    return audit_archive(ctx);
}

}  // namespace saving
