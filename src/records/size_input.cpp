/*
 * Reads a drawing's size records and process parameters into lists, switches between the five
 * modes, loads a picked record into the entry cells, opens a record's folder and places the panes.
 * The drawing number in the status panel drives the list reads: it is the name of the record table
 * and the key of the item and process rows. Filling a list first stores the lines, then builds one
 * rule per item column and hands the rules to the list. List column c belongs to entry cell and
 * caption c - 2, because the first two columns have no cell. The mode and the current operation
 * live in the shell, and mode_switch returns the remaining work to its caller.
 */
#include "records/size_input.h"

#include "data/record_tables.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "entry/check_input_value.h"
#include "inspection/classify.h"
#include "inspection/numbers.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "startup/rights.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace size_input {

using list_helpers::Rect;

// The order matters: mode_switch takes the caption at the same index that mode_of_index turned
// into a mode.
const QStringList& mode_captions()
{
    static const QStringList captions = {QStringLiteral("新增"), QStringLiteral("查询"), QStringLiteral("修改"),
                                         QStringLiteral("删除"), QStringLiteral("审核")};
    return captions;
}

namespace {

// Counted from 0. process_list_columns gives this field the width 1, whatever width is stored.
constexpr int kProcessNumberField = 4;  // 检验序号: present in every row, never seen

// Each call reads the database again, so callers fetch the rows once and pass them on to the work
// per column or per cell.
db::RowSet item_rows(const QString& drawing)
{
    return accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems, drawing,
                                    accessfield::ReadContext());
}

db::RowSet item_rows(const ShellState& shell)
{
    return item_rows(fun_ml::status_panel_value(shell.drawing_panel()));
}

db::RowSet colour_rows()
{
    return accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kColourSettings, QString(),
                                    accessfield::ReadContext());
}

// One past the last item column that has a rule: the items' columns, as far
// as the entry captions and the list's columns reach.
int item_columns_end(const ShellState::ColumnCounts& counts, const QStringList& captions, int column_count)
{
    // Exclusive end: the items start at header + 2. With 3 header fields and 5 items they are
    // columns 5 to 9 and the end is 10.
    const int end = counts.header + counts.items + 2;
    // The smallest limit wins: in that example 6 captions lower the end to 8. The floor of header
    // + 2 turns too few captions or columns into an empty range.
    return std::max(counts.header + 2, std::min({end, int(captions.size()) + 2, column_count}));
}

// Gives an empty row set when the caption names no list or no reader was passed. A name that is
// present but empty still goes to the reader.
db::RowSet value_list_for(const QString& caption, const ValueListReader& value_lists)
{
    const std::optional<QString> name = value_list_name(caption);
    if (!name || !value_lists) return db::RowSet();
    return value_lists(*name);
}

}  // namespace

// ---- Process list ---------------------------------------------------------

std::optional<std::vector<mod_mdimain_set::ListColumn>> process_list_columns(const ShellState& shell)
{
    const std::optional<accessfield::FieldList> fields =
        accessfield::table_field_list(fun_ml::system_db_path(), QStringLiteral("过程参数"));
    // Without field names no column can be built, so the message is shown and the caller gets
    // nullopt rather than an empty list.
    if (!fields || fields->count() == 0) {
        dialogs::message(QStringLiteral("请不要更改数据库结构"), QString(), dialogs::None);
        return std::nullopt;
    }
    QStringList captions = fields->names;
    const qsizetype drawing = captions.indexOf(QStringLiteral("图号"));
    // The column shows the shell's own caption for the drawing number instead of the field name.
    if (drawing >= 0) captions[drawing] = shell.drawing_number_caption;

    const db::RowSet stored = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kFieldWidths,
                                                       kProcessPage, shell.read_context());
    // Stored widths are matched to fields by position, so they count only when there is exactly
    // one row per field. Otherwise every field starts from 2000.
    const bool use_stored = !stored.isEmpty() && stored.recordCount() == fields->count() && stored.fieldCount() > 0;
    std::vector<mod_mdimain_set::ListColumn> columns;
    for (int i = 0; i < fields->count(); ++i) {
        // The width is the last column of stored row i. The floor comes before the process
        // number's width, since the other order would raise that 1 to 600. A stored 450 becomes
        // 600.
        double w = use_stored ? entry::leading_number(stored.text(stored.fieldCount() - 1, i)) : 2000.0;
        if (w < 600) w = 600;
        if (i == kProcessNumberField) w = 1;
        columns.push_back({captions[i], w});
    }
    return columns;
}

// One line per process parameter row of the current drawing, all in black. Field 0 is left out and
// a running number from 1 takes its place, so the other fields keep their column positions.
std::vector<saving::ListRow> xuncheck_records(const ShellState& shell)
{
    const db::RowSet rows =
        accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kProcessParameters,
                                 fun_ml::status_panel_value(shell.drawing_panel()), shell.read_context());
    std::vector<saving::ListRow> out;
    for (int r = 0; r < rows.recordCount(); ++r) {
        saving::ListRow line;
        line.texts << QString::number(r + 1);
        for (int f = 1; f < rows.fieldCount(); ++f) line.texts << rows.text(f, r);
        // One colour per text, so both lists of a line have the same length.
        line.colours.assign(std::size_t(line.texts.size()), saving::kBlack);
        out.push_back(line);
    }
    return out;
}

// ---- Record list ----------------------------------------------------------

QByteArrayView date_cell(QByteArrayView v)
{
    // Cuts a date with a time to its date: "2024-03-05 08:00:00" gives "2024-03-05". Text whose
    // first ten bytes are no valid ISO date stays whole. The result is a view into the caller's
    // bytes, so it lives no longer than they do.
    if (v.size() <= 10) return v;
    const QDate d = QDate::fromString(QString::fromLatin1(v.first(10)), Qt::ISODate);
    return d.isValid() ? v.first(10) : v;
}

// The name is the text between the first ")" and the next one, or the end, with the marker and
// "0(0,0" taken out. Captions without a ")" or without the marker right after it give nullopt,
// which means that the column has no value list.
std::optional<QString> value_list_name(const QString& caption)
{
    const qsizetype open = caption.indexOf(QLatin1Char(')'));
    if (open < 0) return std::nullopt;
    const QString rest = caption.mid(open + 1);
    if (!rest.startsWith(entry::text_item_marker())) return std::nullopt;
    const qsizetype close = rest.indexOf(QLatin1Char(')'));
    QString name = close < 0 ? rest : rest.left(close);
    name.remove(entry::text_item_marker());
    name.remove(QStringLiteral("0(0,0"));
    return name;
}

// A value that cannot be classified is shown in black, like an ordinary one.
int coulour_change(const QString& value, int column, const db::RowSet& item_rows, const db::RowSet& colour_rows,
                   const db::RowSet& value_list, const ShellState& shell)
{
    const std::optional<entry::Classified> c =
        entry::classify_value(value, column, colour_rows, item_rows, value_list, shell.column_counts.header);
    return c ? c->colour : saving::kBlack;
}

// Replaces the list's content with the drawing's records. With no drawing, or when the database
// does not open, the fill still runs to its end and adds no lines.
void fill_records(record_list::Model& list, const ShellState& shell, const QStringList& captions,
                  const ValueListReader& value_lists)
{
    list.begin_fill();
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    // The item cells holding three parts or more, met as each line is stored: (column, line).
    const int first_item = shell.column_counts.header + 2;
    // The same limit as in item_rules, so each column noted below has a rule waiting for it.
    const int item_end = item_columns_end(shell.column_counts, captions, list.columnCount());
    std::vector<std::pair<int, int>> three_parts;
    if (!drawing.isEmpty()) {
        db::Connection c = fun_ml::connect(fun_ml::size_db_path());
        if (c.isOpen()) {
            // The drawing number is a table name here, which cannot be bound as a parameter, so it
            // is quoted as an identifier. The date below is bound.
            const QString select = QStringLiteral("SELECT * FROM ") + db::quote_ident(drawing);
            const QString order = QStringLiteral(" ORDER BY \"序号\"");
            std::vector<QByteArrayView> cells;
            const auto add = [&](const db::RowCursor& record) {
                const int n = record.fieldCount();
                cells.resize(std::size_t(n));
                for (int f = 0; f < n; ++f) cells[std::size_t(f)] = record.utf8(f);
                // Column 1 holds the date; its view is shortened before the line is stored.
                if (n > 1) cells[1] = date_cell(cells[1]);
                // line_count() is read before add_line, so it is the index this line is about to
                // get. Rows with fewer fields than the list has columns are scanned only as far as
                // they reach.
                for (int col = first_item; col < item_end && col < n; ++col)
                    if (record_list::two_dashes(cells[std::size_t(col)])) three_parts.emplace_back(col, list.line_count());
                list.add_line(cells.data(), n);
            };
            // Unless the flag is set, only today's records are listed.
            if (!shell.no_date_flag)
                c.read_rows(select + QStringLiteral(" WHERE \"日期\" = ?") + order,
                            {wallclock::today().toString(Qt::ISODate)}, add);
            else
                c.read_rows(select + order, {}, add);
        }
    }
    list.end_fill();

    std::vector<std::pair<int, entry::ItemRule>> rules =
        item_rules(drawing, shell.column_counts, captions, value_lists, list.columnCount());
    // A value of three parts or more is told about once, column by column, the lines from the last up.
    std::sort(three_parts.begin(), three_parts.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    // The call is made for its message; its result is not used. Rules run without gaps from
    // first_item, so col - first_item is the index. The list takes the rules over only afterwards,
    // since moving them empties this vector.
    for (const auto& [col, r] : three_parts)
        entry::classify_value(list.text(r, col), rules[std::size_t(col - first_item)].second);
    list.set_rules(std::move(rules));
}

std::vector<std::pair<int, entry::ItemRule>> item_rules(const QString& drawing, const ShellState::ColumnCounts& counts,
                                                        const QStringList& captions, const ValueListReader& value_lists,
                                                        int column_count)
{
    // The item and colour rows are read once for the whole list, each value
    // list and each item's rule once per column.
    const db::RowSet items = item_rows(drawing);
    const db::RowSet colours = colour_rows();
    const int a = counts.header;
    std::vector<std::pair<int, entry::ItemRule>> rules;
    // The end never passes the captions' size + 2, so captions[col - 2] stays in range.
    for (int col = a + 2; col < item_columns_end(counts, captions, column_count); ++col)
        rules.emplace_back(col,
                           entry::item_rule(col, colours, items, value_list_for(captions[col - 2], value_lists), a));
    return rules;
}

// Builds the same lines as the record list without a window, through a model of its own.
std::vector<saving::ListRow> inputdata(const ShellState& shell, const QStringList& captions,
                                       const ValueListReader& value_lists)
{
    record_list::Model list;
    const std::optional<accessfield::FieldList> fields =
        accessfield::table_field_list(fun_ml::size_db_path(), fun_ml::status_panel_value(shell.drawing_panel()));
    // The captions go in before the fill, because fill_records limits the item columns by the
    // list's column count. They are the table's field names, while the captions passed in are
    // those of the entry cells.
    list.set_captions(fields ? fields->names : QStringList());
    fill_records(list, shell, captions, value_lists);
    std::vector<saving::ListRow> out;
    out.reserve(std::size_t(list.line_count()));
    for (int r = 0; r < list.line_count(); ++r) out.push_back(list.line(r));
    return out;
}

// ---- Mode switch ----------------------------------------------------------

ModeSwitch mode_switch(int index, ShellState& shell)
{
    // An index without a mode or a caption returns the default result and leaves the shell as it
    // was.
    ModeSwitch m;
    const std::optional<EntryMode> mode = mode_of_index(index);
    if (!mode || index >= mode_captions().size()) return m;
    shell.mode = *mode;
    // The first option flag decides whether typed values survive a switch: anything but "0" keeps
    // them, while no flags at all means clearing.
    const bool keep = !shell.option_flags.isEmpty() && shell.option_flags.at(0) != QLatin1Char('0');
    // Must run before the next line: current_operation still holds the mode being left, so leaving
    // 审核 clears the cells even when the option keeps them.
    m.clear_cells = !keep || shell.current_operation == QStringLiteral("审核");
    shell.current_operation = mode_captions().at(index);

    const QString& page = shell.sub_page;
    const bool records = page == kRecordsPage, process = page == kProcessPage, pictures = page == kPicturesPage;
    // On other pages the mode and the clearing still apply, but no further action follows.
    if (!records && !process && !pictures) return m;
    switch (*mode) {
        case EntryMode::Add:
            if (records) m.action = ModeAction::RefillRecords;
            if (process) m.action = ModeAction::RefillProcess;
            break;
        case EntryMode::Query:
            m.action = ModeAction::Query;
            break;
        // The shell already holds the refused mode here; BackToAdd tells the caller to switch
        // back. The other two pages need no action.
        case EntryMode::Modify:
            if (process) {
                dialogs::notice(QStringLiteral("过程参数不能修改，可删除后重新录入"), dialogs::None, 1500);
                m.action = ModeAction::BackToAdd;
            }
            break;
        case EntryMode::Delete:
            m.show_delete = true;
            m.process_ticks = process;
            break;
        case EntryMode::Audit:
            // The right is asked for only on the records page; the process page is refused to
            // everyone.
            if (records && !fun_ml::right_check(shell)) m.action = ModeAction::BackToAdd;
            if (process) {
                dialogs::notice(QStringLiteral("过程参数不能审核"), dialogs::None, 1500);
                m.action = ModeAction::BackToAdd;
            }
            break;
    }
    return m;
}

// The background is reset along with the text, so that no colour of an earlier value stays on an
// empty cell.
void clear_cells(entry::Panel& panel, const ShellState& shell)
{
    const int n = std::min(shell.entry_cell_count, panel.count());
    for (int i = n - 1; i >= 0; --i) {
        panel.set_text(i, QString());
        panel.set_background(i, entry::kWhite);
    }
}

// ---- Record pick ----------------------------------------------------------

std::optional<QStringList> picked_record(const QString& drawing, const QString& serial, const QString& date)
{
    const db::RowSet rows = record_table::stored_record(drawing, serial, date);
    if (rows.isEmpty()) return std::nullopt;
    QStringList values;
    // Fields 0 and 1 have no entry cell, so field 2 becomes value 0 and fits cell 0. Only the
    // first matching row is used.
    for (int f = 2; f < rows.fieldCount(); ++f) values << rows.text(f, 0);
    return values;
}

void load_picked_record(entry::Panel& panel, ShellState& shell, const QStringList& values,
                        const ValueListReader& value_lists)
{
    // The flag stays up for the recolouring too, and is dropped only when the cells have their
    // final text and colours.
    shell.loading_cells = true;
    // Stops at the shorter of the two; cells beyond the last value keep what they held.
    for (int j = 0; j < values.size() && j < panel.count(); ++j) panel.set_text(j, values[j]);
    if (shell.current_operation == QStringLiteral("修改") || shell.current_operation == QStringLiteral("审核"))
        textcolourchange(panel, shell, value_lists);
    shell.loading_cells = false;
}

void textcolourchange(entry::Panel& panel, const ShellState& shell, const ValueListReader& value_lists)
{
    // The shell is shared, so nothing is coloured while another window is the current one.
    if (shell.window_name != kWindow) return;
    const db::RowSet items = item_rows(shell);
    const db::RowSet colours = colour_rows();
    const int a = shell.column_counts.header, b = shell.column_counts.items;
    // With 3 header fields and 2 items these are columns 5 and 6, that is cells 3 and 4. The first
    // missing cell ends the loop.
    for (int col = a + 2; col <= a + b + 1; ++col) {
        if (!panel.has(col - 2)) break;
        const db::RowSet list = value_list_for(panel.caption(col - 2), value_lists);
        entry::check_input_value(panel, shell, col, items, colours, list);
    }
}

// ---- A record's folder ----------------------------------------------------

QString record_folder_value(const QStringList& headers, const std::vector<ListLine>& lines)
{
    for (qsizetype c = 0; c < headers.size(); ++c) {
        if (headers[c] != QStringLiteral("文件夹路径")) continue;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (!it->selected || c >= it->texts.size()) continue;
            if (!it->texts[c].isEmpty()) return it->texts[c];
        }
    }
    return QString();
}

// Returns the full path of an existing folder within the program folder, or an empty string for
// anything else, including an empty value.
QString resolve_record_folder(const QString& value)
{
    QString path = value.trimmed();
    // A path that begins with "\" is kept relative to the program folder, as stored paths are.
    const bool absolute = QDir::isAbsolutePath(path);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return QString();
    // The canonical path is empty when the folder does not exist, hence the check that follows.
    const QString root = QFileInfo(paths::program_folder()).canonicalFilePath();
    if (root.isEmpty()) return QString();
    if (absolute) {
        // An absolute path counts only inside the program folder.
        const QString clean = QDir::cleanPath(path);
        // The "/" in the prefix test keeps sibling folders out: with the root C:/app,
        // C:/app/data/x becomes data/x, while C:/app2/x is refused.
        if (clean == root)
            path = QStringLiteral(".");
        else if (clean.startsWith(root + QLatin1Char('/')))
            path = clean.mid(root.size() + 1);
        else
            return QString();
    }
    // "." stands for the program folder itself and needs no resolving.
    const QString resolved = path == QStringLiteral(".") ? root : paths::resolve_inside(root, path);
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir()) return QString();
    return resolved;
}

// The notice shows the value as it was stored, not the resolved path. Without an opener the result
// is false and no notice appears.
bool open_record_folder(const QString& value, const UrlOpener& opener)
{
    const QString folder = resolve_record_folder(value);
    if (folder.isEmpty()) {
        dialogs::notice(value + QStringLiteral("文件夹不存在"), dialogs::None, 1500);
        return false;
    }
    return opener && opener(QUrl::fromLocalFile(folder));
}

// ---- Panes ----------------------------------------------------------------

bool lay_out(Panes& p, const QString& page, int w, int h)
{
    // The floor of 200 keeps a pane from vanishing or getting a negative size in a small window.
    // For w = 10000 and h = 8000 the records pane is 9420 wide and 6550 high.
    const int width = std::max(200, w - 580);
    if (page == kRecordsPage) {
        p.records_visible = p.shape1_visible = true;
        p.process_visible = p.shape2_visible = p.picture_visible = false;
        p.records = {120, 850, width, std::max(200, h - 1450)};
        p.shape1 = list_helpers::shape_around(p.records);
        return true;
    }
    if (page == kPicturesPage) {
        p.picture_visible = p.shape1_visible = true;
        p.records_visible = p.process_visible = p.shape2_visible = false;
        p.picture = {120, 850, width, std::max(200, h - 1450)};
        p.picture_to_corner = true;
        p.shape1 = list_helpers::shape_around(p.picture);
        return true;
    }
    if (page == kProcessPage) {
        p.process_visible = p.shape2_visible = true;
        p.records_visible = p.shape1_visible = p.picture_visible = false;
        p.process = {120, 850, width, std::max(200, h - 850 - 580)};
        // The frame is derived from the pane, so the pane's rectangle must be final first.
        p.shape2 = list_helpers::shape_around(p.process);
        return true;
    }
    // An unknown page changes nothing in the panes.
    return false;
}

// Moves the bar by y - grab_y and resizes the panes on both sides of it. Both limits are checked
// before anything changes, so a refused drag returns false with the panes as they were.
bool splitter_drag(Panes& p, int grab_y, int y, int w, int h)
{
    // The upper frame keeps at least 500; the bar stays 1350 above the lower edge.
    if (grab_y - y + 500 > p.shape1.height) return false;
    // With h = 8000 and the bar at 6000, moving down by 600 gives 7950 and is allowed; 700 gives
    // 8050 and is refused.
    if (y - grab_y + p.splitter.top + 1350 > h) return false;
    const int d = y - grab_y;
    const int width = std::max(200, w - 580);
    if (p.records.top == 850) {
        p.records.width = width;
        p.records.height += d;
        p.shape1 = list_helpers::shape_around(p.records);
    } else {
        p.picture.width = width;
        p.picture.height += d;
        p.picture_to_corner = true;
        p.shape1 = list_helpers::shape_around(p.picture);
    }
    // The bar moves first because the lower pane hangs from it. In that example the bar goes to
    // 6600, the pane's top to 6700 and its height to 8000 - 6700 - 580 = 720.
    p.splitter.top += d;
    p.process.top = p.splitter.top + 100;
    p.process.left = p.records.left;
    p.process.width = width;
    p.process.height = std::max(200, h - p.process.top - 580);
    p.shape2 = list_helpers::shape_around(p.process);
    return true;
}

}  // namespace size_input
