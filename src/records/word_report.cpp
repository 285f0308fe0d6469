/*
 * Writes the ticked lines of the record list into a copy of the drawing's Word template and opens
 * the result. The export first runs through its refusals (column count, ticks, template, target
 * name) while nothing is shown as busy, then opens the template, adds pages, has a plan built from
 * the judged records, applies that plan to the document's tables and saves under a new name.
 * Planning and writing are kept apart: the plan holds only placements and notices, and the
 * document changes when they are applied. Rows and columns of placements count from 1, while table
 * indices and list columns count from 0. The template is only read, and a report already standing
 * under the target name is kept.
 */
#include "records/word_report.h"

#include "data/db_files.h"
#include "data/file_helpers.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "inspection/classify.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/document_opener.h"
#include "platform/desktop/paths.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace word_report {

namespace {

QString export_folder()
{
    return paths::in_program_folder(QStringLiteral("export"));
}

// The template's file: a plain file name inside the Template folder; empty
// when the name leads elsewhere or no such file exists.
QString template_file(const QString& name)
{
    // A separator of either kind is refused before the path is built, so a name like "sub/a.docx"
    // gives an empty result even if that file exists below Template.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return QString();
    const QString path = paths::resolve_inside(paths::in_program_folder(QStringLiteral("Template")), name);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString not_docx_text(const QString& name)
{
    return name + QStringLiteral("不是docx文件：请把模板另存为.docx格式后再执行命令");
}

// Word reads a cell's height and width as whole points.
int whole_points(double points)
{
    // Rounds to the nearest point, halves away from zero: 14.5 gives 15.
    return int(std::lround(points));
}

// The tables a placement addresses, as the indices [first, end) of the document's tables.
std::pair<std::size_t, std::size_t> tables_of(std::size_t count, int table)
{
    // Numbered tables count from 1: with three tables, 2 gives [1, 2) and the last table gives [2,
    // 3). A number out of range, or the last of no tables, gives an empty range, so the caller's
    // loop simply does nothing.
    if (table == report_plan::kEveryTable) return {0, count};
    if (table == report_plan::kLastTable) return {count ? count - 1 : 0, count};
    if (table >= 1 && std::size_t(table) <= count) return {std::size_t(table) - 1, std::size_t(table)};
    return {0, 0};
}

// The cells of the document's tables: each table's rows found once, in one
// pass, when a placement first addresses it, and each row's cells read once:
// placing text, shading and pictures keeps the rows and a row's cells, a
// merge takes cells away (the row is then read afresh).
class RowCells {
public:
    // Keeps a reference to the vector and sizes its own cache once, so the vector must outlive
    // this object and keep its length and order.
    explicit RowCells(const std::vector<word::Table>& tables) : tables_(tables), tables_rows_(tables.size()) {}

    // Row and column count from 1. Gives nullopt for a position below 1, past the table's rows or
    // past the cells of that row; the table index itself is not checked and must come from
    // tables_of.
    std::optional<word::Cell> cell(std::size_t table, int r, int c)
    {
        if (r < 1 || c < 1) return std::nullopt;
        TableRows& t = tables_rows_[table];
        if (!t.found) {
            t.rows = tables_[table].all_rows();
            t.found = true;
        }
        if (std::size_t(r) > t.rows.size()) return std::nullopt;
        auto row = t.cells.find(r);
        if (row == t.cells.end()) row = t.cells.emplace(r, t.rows[std::size_t(r) - 1].cells()).first;
        return std::size_t(c) <= row->second.size() ? row->second[std::size_t(c) - 1] : std::nullopt;
    }
    // Drops the cached cells of one row but keeps the row list, since a merge takes no row away.
    // The next cell() call for that row reads it again; without this it would hand out cells from
    // before the merge.
    void forget(std::size_t table, int r) { tables_rows_[table].cells.erase(r); }

private:
    struct TableRows {
        bool found = false;
        std::vector<word::Row> rows;
        // An entry can be nullopt within the row's length; cell() then passes that on as no cell.
        std::map<int, std::vector<std::optional<word::Cell>>> cells;  // by row number, as read
    };
    const std::vector<word::Table>& tables_;
    std::vector<TableRows> tables_rows_;
};

void place_item_picture(word::Cell& cell, const QString& file)
{
    const int h = whole_points(cell.height()), w = whole_points(cell.width());
    // Integer arithmetic, multiplied before dividing to lose less: a cell 100 points wide and 50
    // high gets a picture of 80 by 33. The half line above is added only when the picture went in.
    if (cell.set_picture(file, w * 4 / 5, h * 2 / 3)) cell.set_space_before_lines(0.5);
}

void place_rule_picture(word::Cell& cell, const QString& file, const std::optional<QSizeF>& own)
{
    // Without a readable size there is no ratio to keep, and a height of 0 would divide by zero.
    if (!own || own->height() <= 0) return;
    const int h = whole_points(cell.height());
    // The picture fills the cell's height and its width follows its own ratio: 300 by 100 in a
    // cell 40 points high becomes 120 by 40. The cell's width does not limit it.
    cell.set_picture(file, std::floor(own->width() / own->height() * h), h);
}

// A "/" row: the label in column c, the value in c + 1 merged up to the row's
// last cell and justified.
void place_slash_row(word::Table& table, const report_plan::Placement& p)
{
    // Cells are taken from the table itself and not from RowCells, because the merge below changes
    // the row; the caller then has to forget that row.
    std::optional<word::Cell> label = table.cell(p.row, p.column);
    if (!label) return;
    label->set_text(p.text);
    std::optional<word::Cell> value = table.cell(p.row, p.column + 1);
    if (!value) return;
    value->set_text(p.value);
    // With six cells in the row and the label in column 2, cells 3 to 6 are merged. When the value
    // already stands in the last cell there is nothing to merge.
    const int last = table.cells_in_row(p.row);
    if (last > p.column + 1) {
        word::Result<word::Cell> merged = table.merge_cells(p.row, p.column + 1, last);
        // After a merge the alignment must go to the merged cell; if the merge fails, the value's
        // own cell is justified instead.
        if (merged) value = *merged;
    }
    value->set_alignment(word::Alignment::Justify);
}

// A report of today is kept: the notice names it by its place in the program folder.
void tell_report_exists(const QString& target)
{
    dialogs::notice(QStringLiteral("文件已存在，重新生成报告需手工删除原文件：") +
                        QDir(paths::program_folder()).relativeFilePath(target),
                    dialogs::Question, 2500);
}

}  // namespace

// Forbidden and control characters become "_": drawing "A/1" on 5 March gives "A_1_0305.docx" in
// the export folder. Empty when the drawing is blank or the cleaned path would not lie directly in
// that folder.
QString report_path(const QString& drawing, const QDate& day)
{
    QString base = drawing;
    for (QChar& ch : base) {
        static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || forbidden.contains(ch)) ch = QLatin1Char('_');
    }
    const QString name = base + QLatin1Char('_') + day.toString(QStringLiteral("MMdd")) + QStringLiteral(".docx");
    if (base.trimmed().isEmpty()) return QString();
    const QString folder = export_folder();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    return QFileInfo(path).dir() == QDir(folder) ? path : QString();
}

// Carries out the placements in plan order, so a later one for the same cell works on what an
// earlier one left. A placement whose picture, table or cell is not found is skipped and the rest
// go on.
void apply(word::Document& doc, const report_plan::Plan& plan, const QString& program_folder)
{
    using report_plan::Placement;
    // Placing text, pictures and merged cells adds no table and takes none away.
    std::vector<word::Table> tables = doc.tables();
    RowCells cells(tables);
    // A picture rule puts the same file on every page: its size is read once.
    std::map<QString, std::optional<QSizeF>> sizes;
    for (const Placement& p : plan.placements) {
        QString file;
        if (p.kind == Placement::ItemPicture || p.kind == Placement::RulePicture) {
            file = paths::resolve_inside(program_folder, p.picture);
            if (file.isEmpty() || !QFileInfo(file).isFile()) continue;  // outside the program folder, or missing
            // Sizes are read for rule pictures only, as item pictures are fitted to their cell. A
            // failed read is remembered too and is not tried again for the next page.
            if (p.kind == Placement::RulePicture && !sizes.count(file)) sizes[file] = word::picture_size(file);
        }
        const auto [first, end] = tables_of(tables.size(), p.table);
        for (std::size_t t = first; t < end; ++t) {
            // Handled ahead of the cell lookup because it works on a whole row; its merge makes
            // the cached cells of that row stale.
            if (p.kind == Placement::SlashRow) {
                place_slash_row(tables[t], p);
                cells.forget(t, p.row);
                continue;
            }
            std::optional<word::Cell> cell = cells.cell(t, p.row, p.column);
            if (!cell) continue;
            switch (p.kind) {
                case Placement::Text:
                    cell->set_text(p.text);
                    // Shading 0 means no class colour, and the cell keeps the shading of the
                    // template.
                    if (p.shading != 0) cell->set_shading(p.shading);
                    break;
                case Placement::ItemPicture:
                    place_item_picture(*cell, file);
                    break;
                case Placement::RulePicture:
                    place_rule_picture(*cell, file, sizes[file]);
                    break;
                // Not reached, since slash rows have already left the loop body above; the label
                // keeps the switch complete.
                case Placement::SlashRow:
                    break;
            }
        }
    }
}

namespace {

struct Layout {
    int header = 0, items = 0, footer = 0;
    // The two leading list columns are 序号 and 日期: with three header fields, item 0 stands in
    // column 5.
    int first_item() const { return header + 2; }  // list column of item 0, from 0
};

// The ticked rows of the list, in list order.
std::vector<const saving::ListRow*> ticked_rows(const ListSnapshot& list)
{
    // The pointers lead into list.rows, so the snapshot must outlive them unchanged. Rows beyond
    // the end of the tick list count as not ticked.
    std::vector<const saving::ListRow*> out;
    for (std::size_t r = 0; r < list.rows.size() && r < list.ticked.size(); ++r)
        if (list.ticked[r]) out.push_back(&list.rows[r]);
    return out;
}

// The ticked rows with the shown value and class colour of every item cell,
// each item's rule read once.
std::vector<report_plan::ReportRecord> ticked_records(const std::vector<const saving::ListRow*>& ticked, int columns,
                                                      const Layout& l, const QStringList& captions,
                                                      const db::RowSet& item_rows, const db::RowSet& colour_rows,
                                                      const size_input::ValueListReader& value_lists)
{
    std::vector<entry::ItemRule> rules;
    for (int i = 0; i < l.items; ++i) {
        // Captions are indexed by entry cell, which lacks the two leading list columns: with three
        // header fields item 0 has caption 3 but list column 5. An item beyond the captions gets
        // no value list.
        const int entry_cell = l.header + i;
        const std::optional<QString> list_name =
            entry_cell < captions.size() ? size_input::value_list_name(captions[entry_cell]) : std::nullopt;
        const db::RowSet values = list_name && value_lists ? value_lists(*list_name) : db::RowSet();
        rules.push_back(entry::item_rule(l.first_item() + i, colour_rows, item_rows, values, l.header));
    }
    std::vector<report_plan::ReportRecord> out;
    for (const saving::ListRow* row : ticked) {
        report_plan::ReportRecord record;
        for (int c = 0; c < columns; ++c) {
            report_plan::ReportCell cell{row->text(c), 0};
            const int item = c - l.first_item();
            if (item >= 0 && item < l.items) {
                // A value that gets no class keeps its text as listed and shading 0.
                if (std::optional<entry::Classified> k = entry::classify_value(cell.text, rules[std::size_t(item)])) {
                    cell.text = k->value;
                    cell.shading = k->colour;
                }
            }
            // One cell is added per list column, also outside the items, so an index in the record
            // equals the list column.
            record.push_back(cell);
        }
        out.push_back(std::move(record));
    }
    return out;
}

// The text colours of the item cells of the ticked rows, for the tick scan.
std::vector<std::vector<int>> ticked_colours(const std::vector<const saving::ListRow*>& ticked, const Layout& l)
{
    std::vector<std::vector<int>> out;
    for (const saving::ListRow* row : ticked) {
        std::vector<int> items;
        // These are the colours the list rows carry, not the classes judged afresh for the
        // report's shading.
        for (int i = 0; i < l.items; ++i) items.push_back(row->colour(l.first_item() + i));
        out.push_back(std::move(items));
    }
    return out;
}

// The drawing's first archive picture, 图片路径 + "\" + the first name of 图片.
QString first_archive_picture(const QString& series, const QString& drawing)
{
    const db::RowSet rows = report_plan::mbnamequery(fun_ml::system_db_path(), series, drawing);
    if (rows.isEmpty() || rows.fieldCount() < 2) return QString();
    // Only the first of several names is used: "a.jpg;b.jpg" gives "a.jpg". An empty name gives an
    // empty path and not the bare folder.
    const QString first = rows.text(0, 0).split(QLatin1Char(';')).value(0);
    return first.isEmpty() ? QString() : rows.text(1, 0) + QLatin1Char('\\') + first;
}

void layer_failed(const std::function<void(bool)>& busy, const QString& text)
{
    // The busy panel goes away before the notice comes up.
    busy(false);
    dialogs::notice(text, dialogs::None, 3000);
}

}  // namespace

Outcome dataoutputword(const ShellState& shell, const ListSnapshot& list, const QStringList& captions,
                       const size_input::ValueListReader& value_lists, const std::function<void(bool)>& busy_panel)
{
    const auto busy = [&](bool shown) {
        // The callback may be left out; calling an empty std::function would throw.
        if (busy_panel) busy_panel(shown);
    };
    const Layout l{shell.column_counts.header, shell.column_counts.items, shell.column_counts.footer};
    // The list must match the current layout, since items are found by column position: 3 header,
    // 10 item and 2 footer fields need 17 columns. A mismatch would put values under the wrong
    // items.
    if (list.column_count != l.header + l.items + l.footer + 2) {
        dialogs::message(QStringLiteral("表头错误"), QString(), dialogs::None);
        return {};
    }

    const QString system = fun_ml::system_db_path();
    const accessfield::ReadContext context = shell.read_context();
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    const db::RowSet item_rows =
        accessfield::select_rows(system, accessfield::keys::kInspectionItems, drawing, context);
    const db::RowSet colour_rows =
        accessfield::select_rows(system, accessfield::keys::kColourSettings, QString(), context);

    const std::vector<const saving::ListRow*> ticked = ticked_rows(list);
    const std::optional<report_plan::TickScan> scan = report_plan::scan_ticks(ticked_colours(ticked, l));
    if (!scan) {
        dialogs::message(QStringLiteral("需先选中导出的数据，再导出生成报告"), QString(), dialogs::None);
        return {};
    }

    const std::optional<report_plan::Template> found = report_plan::find_template(drawing);
    // Ends without a message of its own.
    if (!found) return {};
    const std::vector<report_plan::Rule> rules = report_plan::rules_from(
        accessfield::select_rows(system, accessfield::keys::kReportCells, found->name, context));

    const QString source = template_file(found->name);
    if (source.isEmpty()) {
        dialogs::message(found->name + QStringLiteral("需保存在Template文件夹中"), QString(), dialogs::None);
        return {};
    }
    // Compared without regard to case, so ".DOCX" passes too.
    if (QFileInfo(source).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) != 0) {
        dialogs::notice(not_docx_text(found->name), dialogs::None, 3000);
        return {};
    }
    if (fun_ml::file_is_open(source)) {
        dialogs::notice(found->name + QStringLiteral("文件已打开，需退出再执行命令"), dialogs::None, 2000);
        return {Result::Refused, QString(), true};
    }
    // A warning only; the export goes on.
    if (scan->out_of_tolerance)
        dialogs::notice(QStringLiteral("部分导出检验数据超标"), dialogs::Information, 1500, QStringLiteral("提示"));

    const QString target = report_path(drawing, wallclock::today());
    if (target.isEmpty()) {
        dialogs::notice(QStringLiteral("图号【") + drawing + QStringLiteral("】不能用作报告的文件名"), dialogs::None,
                        3000);
        return {};
    }
    // Checked before the template is opened, so a repeated export ends early. The save checks
    // again for a file that has appeared since.
    if (QFileInfo::exists(target)) {
        tell_report_exists(target);
        return {Result::Kept, target, false};
    }

    // The report is written by our own code: without a program for .docx it
    // is written all the same, and open_saved tells where it lies.
    busy(true);
    // The suffix has passed by now, so this catches a Word 97 document that merely carries a .docx
    // name. From here on each exit must first take the busy panel down.
    if (word::is_word97_file(source)) {
        layer_failed(busy, not_docx_text(found->name));
        return {Result::Failed, QString(), false};
    }
    word::Result<word::Document> doc = word::Document::open(source);
    if (!doc) {
        layer_failed(busy, found->name + QStringLiteral("读取失败：") + doc.error);
        return {Result::Failed, QString(), false};
    }

    int items = l.items;
    const int pages = report_plan::page_count(rules, found->orientation(), items);
    if (pages > 1) {
        if (std::optional<word::Table> first = doc->table(1))
            for (int p = 2; p <= pages; ++p) doc->append_page_copy(*first);
    }

    report_plan::Input in;
    in.orientation = found->orientation();
    in.pages = std::max(pages, 1);
    in.header = l.header, in.items = l.items, in.footer = l.footer;
    in.captions = list.captions;
    in.ticked = ticked_records(ticked, list.column_count, l, captions, item_rows, colour_rows, value_lists);
    in.reference = scan->reference;
    in.rules = rules;
    // If the field list cannot be read, item_columns stays as Input sets it up and the export
    // continues.
    if (std::optional<accessfield::FieldList> fields =
            accessfield::table_field_list(system, QStringLiteral("sizebase_data")))
        in.item_columns = fields->names;
    // Gives one text per row of the drawing for the asked column. The callbacks capture locals by
    // reference, so the input must not be used after this function returns.
    in.item_values = [&](const QString& column) {
        const db::RowSet rows = report_plan::query_sizebase_rows(system, drawing, {column});
        QStringList values;
        for (int r = 0; r < rows.recordCount(); ++r) values << rows.text(0, r);
        return values;
    };
    in.archive_picture = [&] { return first_archive_picture(shell.current_series, drawing); };
    in.field_defined = [](const QString& name) {
        // The helper tells whether a name is still free, so the answer is turned round: a name
        // already taken is a defined field.
        return !report_plan::field_name_is_free(QStringLiteral("检验表头"), name, QString());
    };
    const report_plan::Plan plan = report_plan::build(in);
    for (const report_plan::Notice& n : plan.notices) dialogs::notice(n.text, dialogs::None, n.timeout_ms);
    apply(*doc, plan, paths::program_folder());

    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(export_folder())) {
        layer_failed(busy, QStringLiteral("不能建立export文件夹：") + export_folder());
        return {Result::Failed, QString(), false};
    }
    const word::Status saved = doc->save_as_new(target);
    // A report that appeared after the first check is kept and told like one found earlier, not
    // treated as a failed save.
    if (saved.exists) {
        busy(false);
        tell_report_exists(target);
        return {Result::Kept, target, false};
    }
    if (!saved) {
        layer_failed(busy, QStringLiteral("报告保存失败：") + saved.error);
        return {Result::Failed, QString(), false};
    }
    busy(false);
    dialogs::notice(QStringLiteral("数据已发送至报告模板"), dialogs::None, 1800);
    const bool opened = fun_ml::open_saved(target, document_opener::open);
    // The report is on disk in both cases; NotOpened says only that it could not be shown, and the
    // path is returned either way.
    return {opened ? Result::Written : Result::NotOpened, target, false};
}

}  // namespace word_report
