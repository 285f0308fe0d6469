/*
 * Adds and modifies the rows that define the columns of a series: archive columns in Tablewidth,
 * header and footer fields in the two tables named after their pages. The sub-page picks the
 * table, then the checks run in a fixed order before anything is written; a refused check tells
 * its reason and may hand back the cell to focus. What passes is written through one
 * saver_kit::run on the system database, where an archive column's row stands or falls with the
 * rebuild or rename of the series' own table. The columns of a series are frozen once it holds
 * products (archive) or inspection counts (header and footer), which leaves only the cells outside
 * the layout open to change. The outcome carries the list line to append or replace.
 */
#include "saving/table_structure_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/series_tables.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/data_input.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>

namespace saving {

namespace {

const QString kArchivePage = QStringLiteral("档案表头");
const QString kHeaderPage = QStringLiteral("检验表头");
const QString kFooterPage = QStringLiteral("检验表尾");
const QString kArchiveTable = QStringLiteral("Tablewidth");
const QString kSeriesColumn = QStringLiteral("系列");
const QString kShown = QStringLiteral("显示");
const QString kTwoLines = QStringLiteral("\r\r");
const QString kNotAdded = QStringLiteral("表结构没有保存");
const QString kNotChanged = QStringLiteral("表结构没有修改");
// definition_passes spells this limit out in its message, so the two must change together.
constexpr int kLongestLength = 65535;

// The cells of a row of the three tables.
constexpr int kSeriesCell = 1;
// A cell's position is also its column's position in the table: write_row takes the name of its
// key column from names.at(kNameCell).
constexpr int kNameCell = 2;
constexpr int kLengthCell = 3;
constexpr int kShownCell = 4;  // 档案表头 only

// The sub-page a save is for, and the table its rows live in.
struct Page {
    QString table;
    // Set for rows that also shape the series' own table: it turns on the show cell, the rebuild
    // after an add and the rename after a modification, and lets the names 日期, 序号 and tab1 pass.
    bool archive = false;
};

// Gives nothing for another sub-page; the two savers then answer that the operation is not
// available.
std::optional<Page> page_of(const QString& sub_page)
{
    if (sub_page == kArchivePage) return Page{kArchiveTable, true};
    if (sub_page == kHeaderPage || sub_page == kFooterPage) return Page{sub_page, false};
    return std::nullopt;
}

QString lines(const QStringList& parts)
{
    return parts.join(kTwoLines);
}

// ---- The freeze tests ----------------------------------------------------------------

std::optional<qint64> count_of(db::Connection& c, const QString& table, const QString& series)
{
    // Identifiers cannot be bound as parameters, so the table and column names are quoted into the
    // text while the series is bound.
    const db::RowSet rs = c.query(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                      .arg(db::quote_ident(table), db::quote_ident(kSeriesColumn)),
                                  {series});
    // A failed read must stay distinct from 0: the callers take 0 as leave to change the layout.
    if (rs.failed() || rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).toInt();
}

// The products of the series in its archive table; a missing table holds none.
std::optional<qint64> archive_products(const QString& series)
{
    // The trimmed name addresses the table, while its rows are counted by the series as it was
    // given.
    const QString table = series.trimmed();
    if (table.isEmpty() || fun_ml::is_fixed_table_name(table)) return 0;  // no archive table of its own
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return std::nullopt;
    // Three answers: no value is a failed read and blocks the change, false means no products and
    // opens it, true leads on to the count.
    const std::optional<bool> exists = db::table_exists(c, table);
    if (!exists) return std::nullopt;
    if (!*exists) return 0;
    // Without its 系列 column the table's products cannot be told (SQLite would
    // compare the quoted name as a text and find none).
    const auto cols = db::table_columns(c, table);
    if (!cols) return std::nullopt;
    const bool has_series = std::any_of(cols->begin(), cols->end(), [](const db::ColumnInfo& col) {
        return db::jet_compare(col.name, kSeriesColumn) == 0;
    });
    if (!has_series) return std::nullopt;
    return count_of(c, table, series);
}

// The 检验数量 rows of the series: its drawings that have a record table.
std::optional<qint64> inspection_counts(const QString& series)
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return std::nullopt;
    // One row is enough to freeze the header and footer of the series.
    return count_of(c, QStringLiteral("检验数量"), series);
}

// Whether the series' archive columns may change; the box or the failed read is told.
bool archive_layout_open(const QString& series, const std::function<QString(qint64)>& frozen_text)
{
    // The text comes as a function because it quotes the count, which is known only after the
    // read. It is called only when there are products; a failed read has its own notice and also
    // keeps the layout closed.
    const std::optional<qint64> products = archive_products(series);
    if (!products) {
        dialogs::notice(QStringLiteral("读取系列【%1】的档案目录失败，不能更改档案表头").arg(series),
                        dialogs::Exclamation, 2000);
        return false;
    }
    if (*products == 0) return true;
    dialogs::message(frozen_text(*products), QString(), dialogs::None);
    return false;
}

// Whether the series' header and footer fields may change; likewise.
bool record_layout_open(const QString& series, const QString& frozen_text)
{
    const std::optional<qint64> counts = inspection_counts(series);
    if (!counts) {
        dialogs::notice(QStringLiteral("读取系列【%1】的检验数量失败，不能更改检验表头表尾").arg(series),
                        dialogs::Exclamation, 2000);
        return false;
    }
    if (*counts == 0) return true;
    dialogs::message(frozen_text, dialogs::program_caption(), dialogs::None);
    return false;
}

// ---- What reaches the table definitions ----------------------------------------------

bool holds_control_or_bracket(const QString& name)
{
    // Other_Control takes in tabs and line breaks. Only the ASCII brackets are refused: 长(mm)
    // fails, 长（mm） with full-width brackets passes.
    for (const QChar ch : name)
        if (ch.category() == QChar::Other_Control || ch == QLatin1Char('(') || ch == QLatin1Char(')')) return true;
    return false;
}

// An item column of the record tables: tab1, tab2, ...
bool is_item_column(const QString& name)
{
    // SQLite ignores ASCII case in column names, so TAB12 would collide with tab12 and must match
    // too. "tab" and "tab1a" do not match.
    static const QRegularExpression item(QStringLiteral("^tab[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return item.match(name).hasMatch();
}

bool is_whole_length(const QString& text)
{
    // The pattern keeps out a sign, which toInt alone would accept: "+5" fails, while "050" passes
    // as 50.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch()) return false;
    bool ok = false;
    const int n = text.toInt(&ok);
    // ok is false when the digits overflow an int, as with 99999999999. Of the rest, 0 and 65536
    // fail, 1 and 65535 pass.
    return ok && n >= 1 && n <= kLongestLength;
}

// The name and length a table will be built with; the first fault is told and
// its cell given the focus. Header and footer names may not take the record
// table's own columns.
bool definition_passes(const EntryCells& cells, const QStringList& row, bool archive, int& focus)
{
    // value() gives an empty text for a row that is too short, so such a row is refused here like
    // one with an empty name. focus is set to the name cell ahead of the tests, so every early
    // return up to the length test points there.
    const QString name = row.value(kNameCell);
    focus = kNameCell;
    if (name.isEmpty()) {
        dialogs::notice(QStringLiteral("【") + cells.caption(kNameCell) + QStringLiteral("】没有录入数据"),
                        dialogs::None, 1200);
        return false;
    }
    // The record table has these two columns of its own, a second one could not be created. An
    // archive table may be given them: 序号 is among its default columns.
    if (!archive && (name == QStringLiteral("日期") || name == QStringLiteral("序号"))) {
        dialogs::notice(name + QStringLiteral("为程序专用，不能录入数据"), dialogs::None, 2000);
        return false;
    }
    if (holds_control_or_bracket(name)) {
        dialogs::notice(
            QStringLiteral("【") + cells.caption(kNameCell) + QStringLiteral("】含括号或控制字符，不能录入数据"),
            dialogs::None, 1500);
        return false;
    }
    if (!archive && is_item_column(name)) {
        dialogs::notice(name + QStringLiteral("与检验项目的列名相同，不能录入数据"), dialogs::None, 2000);
        return false;
    }
    if (!is_whole_length(row.value(kLengthCell))) {
        focus = kLengthCell;
        dialogs::notice(
            QStringLiteral("【") + cells.caption(kLengthCell) + QStringLiteral("】须为1至65535的整数，不能录入数据"),
            dialogs::None, 1500);
        return false;
    }
    // Clears the name cell set above, so that a later refusal without a cell of its own moves no
    // focus.
    focus = -1;
    return true;
}

// An empty show cell of an archive column shows the column; the cell says so too.
void show_when_empty(EntryCells& cells, QStringList& texts)
{
    // The text list and the entry cell are set separately: when adding, the row is a list apart
    // from the cells and set_text would not reach it.
    if (!texts.value(kShownCell).isEmpty()) return;
    while (texts.size() <= kShownCell) texts << QString();
    texts[kShownCell] = kShown;
    if (kShownCell < cells.count()) cells.set_text(kShownCell, kShown);
}

// ---- Adding --------------------------------------------------------------------------

bool new_archive_column_passes(SaveContext& ctx, QStringList& row)
{
    // at() is within range because new_row_passes has padded the row to five elements.
    const QString series = row.at(kSeriesCell), name = row.at(kNameCell);
    const auto frozen = [&series](qint64 n) {
        return lines(
            {series + QStringLiteral("系列录入数据后，仅能修改“显示”和“备注”选项"),
             series + QStringLiteral("系列已录入") + QString::number(n) + QStringLiteral("组数据，不能更新档案表头"),
             QStringLiteral("可先导出当前系列全部数据"),
             QStringLiteral("重新设置档案表头后，再根据实际情况重新导入数据")});
    };
    // The freeze is tested before the name, so a series with products is told that its layout is
    // closed even when the name is taken as well.
    if (!archive_layout_open(series, frozen)) return false;
    show_when_empty(ctx.cells, row);
    return list_saver::name_is_free(ctx.shell, kArchiveTable, name, series,
                                    name + QStringLiteral("已录入，不能录入数据"), kNotAdded, 1500);
}

bool new_record_field_passes(SaveContext& ctx, const QStringList& row)
{
    const QString series = row.at(kSeriesCell), name = row.at(kNameCell);
    const QString chosen = ctx.view.selector_text;
    // An exact comparison, without trimming. Only header and footer rows are tied to the series
    // chosen in the window; an archive row may name another one.
    if (series != chosen) {
        dialogs::notice(QStringLiteral("导入系列【") + series + QStringLiteral("】和设定【") + chosen +
                            QStringLiteral("】不同，不能导入本行数据"),
                        dialogs::None, 2500);
        return false;
    }
    const QString frozen =
        lines({QStringLiteral("系列【") + series + QStringLiteral("】已生成记录表，不能更改检验表头表尾，只可修改备注"),
               QStringLiteral("重新设置需先导出当前系列全部记录"),
               QStringLiteral("再次设置检验表头表尾后，根据实际情况重新录入数据")});
    if (!record_layout_open(series, frozen)) return false;
    return list_saver::name_is_free(ctx.shell, kHeaderPage, name, series,
                                    name + QStringLiteral("检验表头或检验表尾已录入，不能录入数据"), kNotAdded, 2000);
}

// The checks of a new row before its number is given, in their order.
bool new_row_passes(SaveContext& ctx, const Page& page, QStringList& row, int& focus)
{
    if (ctx.view.selector_count == 0) {
        dialogs::message(QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加"), QString(),
                         dialogs::None);
        return false;
    }
    while (row.size() <= kShownCell) row << QString();
    // Cells 1 to 3 must be filled. The show cell is left out, as show_when_empty fills it for an
    // archive column.
    for (int i = kSeriesCell; i <= kLengthCell; ++i) {
        if (!row.at(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + ctx.cells.caption(i) + QStringLiteral("】没有录入数据"), dialogs::None,
                        1200);
        focus = i;
        return false;
    }
    // The tests that need only the row come first; the database is read for the freeze and the
    // name once these have passed.
    if (!definition_passes(ctx.cells, row, page.archive, focus)) return false;
    return page.archive ? new_archive_column_passes(ctx, row) : new_record_field_passes(ctx, row);
}

// An archive column stands only with the table rebuilt from it; anything else
// takes the row back (the rebuild has queued its notice).
SaveResult rebuild_after_add(db::Connection& c, const QString& series, saver_kit::Notices& notices)
{
    // There is no default label, so a compiler can warn when a result is added to the enumeration
    // and not handled here.
    switch (series_table::create_series_table(c, series, notices)) {
        case series_table::SeriesTable::Rebuilt:
            return SaveResult::Saved;
        case series_table::SeriesTable::Mismatch:
        case series_table::SeriesTable::NoColumns:
        case series_table::SeriesTable::NotASeries:
        case series_table::SeriesTable::HoldsRows:
        case series_table::SeriesTable::ReadFailed:
        case series_table::SeriesTable::WriteFailed:
            break;
    }
    // Refused and not Failed: Failed would make save_size_table show an error on top of the notice
    // already queued.
    return SaveResult::Refused;
}

}  // namespace

SaveOutcome save_size_table(SaveContext& ctx, QStringList& row)
{
    const std::optional<Page> page = page_of(ctx.shell.sub_page);
    if (!page) return add_not_available(ctx, row);
    int focus = -1;
    if (!new_row_passes(ctx, *page, row, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(page->table, kNotAdded);
    if (!fields) return SaveOutcome::failed();
    const int n = ctx.shell.entry_cell_count;
    // More cells than fields would run past the end of fields->names in the loop below; three
    // cells or fewer would store a column without its length.
    if (n > fields->count() || n <= kLengthCell) {
        dialogs::notice(QStringLiteral("数据列数不对，不能录入数据"), dialogs::None, 1500);
        return SaveOutcome::refused();
    }

    const QString series = row.at(kSeriesCell);
    // The number is asked for with the series as filter, so each series is numbered by itself. It
    // comes after the checks, so a refused row takes none.
    const std::optional<int> number =
        list_saver::number_row(ctx, {fun_ml::system_db_path(), page->table, {{kSeriesColumn, series}}}, row, kNotAdded);
    if (!number) return SaveOutcome::failed();
    SaveOutcome outcome;
    statement::Values values;
    // The same stored_text result goes into the list line and the statement, so the line shows
    // what was stored. Column 0 is the exception: the table gets the number as an integer, the
    // line the row's text.
    for (int i = 0; i < n; ++i) {
        const QString v = list_saver::stored_text(row.value(i));
        outcome.row.texts << v;
        values.emplace_back(fields->names.at(i), i == 0 ? db::Value(*number) : db::Value(v));
    }
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            // The insert must come first and on the same connection: the rebuild works from the
            // rows of Tablewidth and has to see the new one before it is committed.
            if (!statement::run(c, statement::insert(page->table, values))) return SaveResult::Failed;
            return page->archive ? rebuild_after_add(c, series, notices) : SaveResult::Saved;
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kNotAdded);
    // Nothing more is shown here, the reason was queued as a notice inside the run.
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::Append;
    outcome.filed_elsewhere = list_saver::filed_elsewhere(ctx, series);
    return outcome;
}

namespace {

// ---- Modifying -----------------------------------------------------------------------

// What one modification changes, as the cells and the kept values say.
struct Change {
    QString series;  // T(1)
    QString name;    // T(2), the new name
    QString kept;    // the name when the row was picked
    // True when series, name or length differs from the picked row. The show and remark cells do
    // not count, which is why they stay open to change in a frozen series.
    bool layout_changed = false;
};

Change change_of(const SaveContext& ctx)
{
    Change ch;
    ch.series = ctx.cells.text(kSeriesCell);
    ch.name = ctx.cells.text(kNameCell);
    ch.kept = ctx.shell.picked_key;
    // Must be built just as picked_structure_row was at the pick: series, name and length joined
    // by a backslash. With A\图号\50 kept, a length of 80 gives A\图号\80 and counts as a change. A
    // different separator or order would make every modification look like a layout change.
    const QString layout = QStringList{ch.series, ch.name, ctx.cells.text(kLengthCell)}.join(QLatin1Char('\\'));
    ch.layout_changed = layout != ctx.shell.picked_structure_row;
    return ch;
}

bool archive_change_passes(SaveContext& ctx, const Change& ch, int& focus)
{
    if (!list_saver::name_is_free(ctx.shell, kArchiveTable, ch.name, ch.series,
                                  ch.name + QStringLiteral("名称已录入，名称不能重复"), kNotChanged, 1500)) {
        focus = kNameCell;
        return false;
    }
    const auto frozen = [](qint64 n) {
        return lines(
            {QStringLiteral("档案目录录入数据后，仅能修改“显示”和“备注”选项"),
             QStringLiteral("档案目录已录入") + QString::number(n) + QStringLiteral("组数据，不能更新【档案目录】结构"),
             QStringLiteral("可先导出全部数据"), QStringLiteral("重新设置档案表头后，再根据实际情况重新导入数据")});
    };
    // Products are counted only for a change of layout, so 显示 and 备注 can still be edited when the
    // series holds data.
    if (ch.layout_changed && !archive_layout_open(ch.series, frozen)) return false;
    // The old name is looked up, not the new one: a reserved column may not lose its name, but its
    // other cells pass this test.
    if (ch.name != ch.kept &&
        fun_ml::retain_data_exists(fun_ml::system_db_path(), kArchiveTable, kArchivePage, ch.kept)) {
        dialogs::message(QStringLiteral("系统保留名称，不能修改"), QString(), dialogs::None);
        return false;
    }
    return true;
}

bool record_change_passes(SaveContext& ctx, const Page& page, const Change& ch, int& focus)
{
    if (!list_saver::name_is_free(ctx.shell, page.table, ch.name, ch.series,
                                  ch.name + QStringLiteral("检验表头或表尾已录入，名称不能重复"), kNotChanged, 2000)) {
        focus = kNameCell;
        return false;
    }
    // The remark alone was changed, so the freeze does not matter.
    if (!ch.layout_changed) return true;
    const QString frozen = lines(
        {QStringLiteral("系列【") + ch.series + QStringLiteral("】生成数据表后，仅能修改“备注”选项"),
         QStringLiteral("系列【") + ch.series + QStringLiteral("】已生成数据表，不能更改表头表尾"),
         QStringLiteral("可先导出本系列全部数据"), QStringLiteral("重新设置表头表尾后，再根据实际情况重新导入数据")});
    return record_layout_open(ch.series, frozen);
}

// The checks of a modification before anything is written, in their order.
bool change_passes(SaveContext& ctx, const Page& page, const Change& ch, int& focus)
{
    // Runs for every modification, even one that leaves the name and length as they were.
    if (!definition_passes(ctx.cells, ctx.cells.texts, page.archive, focus)) return false;
    // Has to come before the write, because write_row reads the show cell again from ctx.cells and
    // would otherwise store it empty.
    if (page.archive) show_when_empty(ctx.cells, ctx.cells.texts);
    return page.archive ? archive_change_passes(ctx, ch, focus) : record_change_passes(ctx, page, ch, focus);
}

// Columns 1..n-1 of the row named by the kept key; a row that is gone is told.
SaveResult write_row(db::Connection& c, const SaveContext& ctx, const Page& page, const QStringList& names,
                     const Change& ch, saver_kit::Notices& notices)
{
    statement::Values values;
    // Starts at 1 because the row keeps its 序号.
    for (int i = 1; i < ctx.shell.entry_cell_count; ++i)
        values.emplace_back(names.at(i), list_saver::stored_text(ctx.cells.text(i)));
    // The row is found by the kept name, since the table holds the old name until this very
    // statement.
    if (!statement::run(
            c, statement::update(page.table, values, {{kSeriesColumn, ch.series}, {names.at(kNameCell), ch.kept}})))
        return SaveResult::Failed;
    // An UPDATE that matches no row succeeds all the same; only the number of changed rows tells
    // that the picked row is gone.
    if (c.changes() > 0) return SaveResult::Saved;
    notices.notice(list_saver::kPickFirst, dialogs::None, 3000);
    return SaveResult::Refused;
}

// The archive table's column takes the new name; a series without a table has none to rename.
SaveResult rename_archive_column(db::Connection& c, const Change& ch, saver_kit::Notices& notices)
{
    const QString table = ch.series.trimmed();
    const std::optional<bool> exists = db::table_exists(c, table);
    if (!exists) return SaveResult::Failed;
    // The rename is tried only when the table exists, as || stops at the first true part.
    if (!*exists || accessfield::rename_column(c, table, ch.kept, ch.name)) return SaveResult::Saved;
    notices.notice(
        QStringLiteral("系列【%1】档案目录的【%2】列不能改名为【%3】，表结构没有修改").arg(table, ch.kept, ch.name),
        dialogs::Exclamation, 2000);
    // Refused also takes back the definition row updated just before, so the row and the table's
    // column keep the same name.
    return SaveResult::Refused;
}

// The row and, for a renamed archive column, the table's column, in one transaction.
SaveResult write_change(db::Connection& c, const SaveContext& ctx, const Page& page, const QStringList& names,
                        const Change& ch, saver_kit::Notices& notices)
{
    const SaveResult written = write_row(c, ctx, page, names, ch, notices);
    if (written != SaveResult::Saved) return written;
    // Only a new name reaches the archive table. A change of length alone, say from 50 to 80,
    // rewrites the definition row and stops here.
    if (!page.archive || !ch.layout_changed || ch.name == ch.kept) return written;
    return rename_archive_column(c, ch, notices);
}

}  // namespace

SaveOutcome sizetablechange(SaveContext& ctx)
{
    const std::optional<Page> page = page_of(ctx.shell.sub_page);
    if (!page) return method_not_available(ctx);
    if (!ctx.view.selected) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }
    // Copied before the checks fill an empty show cell; that cell is no part of Change, so the
    // copy stays valid.
    const Change ch = change_of(ctx);
    int focus = -1;
    if (!change_passes(ctx, *page, ch, focus)) return SaveOutcome::refused(focus);
    const auto fields = list_saver::table_fields(page->table, kNotChanged);
    if (!fields) return SaveOutcome::failed();
    // write_row indexes the field names by entry cell and reads the one at kNameCell; this keeps
    // both within range.
    if (ctx.shell.entry_cell_count > fields->count() || fields->count() <= kLengthCell) {
        dialogs::notice(list_saver::kPickFirst, dialogs::None, 3000);
        return SaveOutcome::refused();
    }

    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices& notices) {
            return write_change(c, ctx, *page, fields->names, ch, notices);
        });
    if (run.result == SaveResult::Failed) return list_saver::told_failure(run, kNotChanged);
    if (run.result == SaveResult::Refused) return SaveOutcome::refused();

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceSelected;
    outcome.row = list_saver::changed_line(ctx);
    return outcome;
}

namespace {

// ---- The default archive columns -----------------------------------------------------

struct DefaultColumn {
    const char* name;
    int length;
    const char* shown;
};

// The order is the numbering: 序号 is stored as 1 and 备注 as 7. Keep 系列 in the list, since
// archive_products cannot count the products of a table without that column. The names are read
// back with fromUtf8, so the literals must be UTF-8.
const DefaultColumn kDefaultColumns[] = {
    {"序号", 50, "隐藏"},  {"系列", 50, "隐藏"},      {"名称", 50, "显示"},  {"图号", 50, "显示"},
    {"图片", 255, "隐藏"}, {"图片路径", 255, "隐藏"}, {"备注", 255, "隐藏"},
};

bool write_default_columns(db::Connection& c, const QString& series)
{
    // The old definitions go first, so the defaults replace them instead of mixing with them, and
    // the numbering can start again at 1.
    if (!statement::run(c, statement::remove(kArchiveTable, {{kSeriesColumn, series}}))) return false;
    int number = 1;
    for (const DefaultColumn& col : kDefaultColumns) {
        const statement::Values values = {{QStringLiteral("序号"), number++},
                                          {kSeriesColumn, series},
                                          {QStringLiteral("名称"), QString::fromUtf8(col.name)},
                                          {QStringLiteral("数据长"), col.length},
                                          {kShown, QString::fromUtf8(col.shown)},
                                          {QStringLiteral("备注"), QStringLiteral("")}};
        // The first statement that fails ends the loop, and false tells the caller that the set is
        // incomplete.
        if (!statement::run(c, statement::insert(kArchiveTable, values))) return false;
    }
    return true;
}

}  // namespace

bool reset_tablewidth(const QString& series)
{
    // The series' name serves as a table name, so an empty one or that of a fixed table is turned
    // away before anything is removed.
    if (series.trimmed().isEmpty() || fun_ml::is_fixed_table_name(series)) return false;
    const auto write = [&series](db::Connection& c) { return write_default_columns(c, series); };
    // The writer is handed over to run on the connection that replace_series_layout opens for it.
    // Every result but Rebuilt comes back as false, without saying which it was.
    return series_table::replace_series_layout(series, write) == series_table::SeriesTable::Rebuilt;
}

}  // namespace saving
