// Rules of the record window 数据记录 (Frm_size_input): its process-list
// columns, the record list of the open drawing with every item cell coloured
// by its tolerance class, the process list, the mode switch, the record pick,
// the re-check of the entry cells, a record's folder, and the layout of the
// panes with the splitter bar. Lengths are twips.
#pragma once

#include "entry/entry_cells.h"
#include "mainwindow/layout_engine.h"
#include "mainwindow/list_helpers.h"
#include "platform/db/db.h"
#include "records/record_list_model.h"
#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace size_input {

inline const QString kWindow = QStringLiteral("数据记录");
inline const QString kRecordsPage = QStringLiteral("检验记录");
inline const QString kPicturesPage = QStringLiteral("检验用图");
inline const QString kProcessPage = QStringLiteral("过程参数");

// The captions of the mode options Option1(0…4).
const QStringList& mode_captions();

// Reads the rows of a named value list (序号, 名称, 备注), as the value-list
// service gives them; empty for a list without rows.
using ValueListReader = std::function<db::RowSet(const QString& list_name)>;

// ---- Process list ---------------------------------------------------------

// The columns of the process list: one per field of 过程参数, the first 图号
// shown with the drawing-number caption, the stored widths of the list
// 过程参数 (never below 600; 2000 without one row per field), the fifth field
// 1 twip wide. Without a field list: the message "请不要更改数据库结构" and nullopt.
std::optional<std::vector<mod_mdimain_set::ListColumn>> process_list_columns(const ShellState& shell);

// The process rows of the open drawing: the row's running number, then fields 1….
std::vector<saving::ListRow> xuncheck_records(const ShellState& shell);

// ---- Record list ----------------------------------------------------------

// The value list of a text item, by its entry caption: the text between the
// first ")" and the next one (or the end) when it begins with "▲", with every
// "▲" and "0(0,0" removed; nullopt for a numeric item.
std::optional<QString> value_list_name(const QString& caption);

// A stored date as the record list shows it (yyyy-mm-dd): a text that begins
// with a date keeps only the date; any other text stays as it is.
QByteArrayView date_cell(QByteArrayView stored);

// The colour rule of each item column of the record list of the drawing (list
// column, rule), for a list of column_count columns: the item and colour rows
// read once, a text item's own value list (value_list_name of its caption)
// once for its column, a measured item none.
std::vector<std::pair<int, entry::ItemRule>> item_rules(const QString& drawing, const ShellState::ColumnCounts& counts,
                                                        const QStringList& captions, const ValueListReader& value_lists,
                                                        int column_count);

// The colour of one item cell of the record list (0: the list's own colour).
int coulour_change(const QString& value, int column, const db::RowSet& item_rows, const db::RowSet& colour_rows,
                   const db::RowSet& value_list, const ShellState& shell);

// Refills the record list with the records of the open drawing (today's only
// while the no-date flag is "0"), in 序号 order: 序号, 日期 as yyyy-mm-dd, the
// other fields, read once into the list; then gives each item column its
// colour rule (a cell takes its class colour when it is shown) and tells the
// user of every item cell holding more than two "-"-separated parts, column by
// column, the rows from the last up. captions are the entry captions of the
// layout. A failed read keeps the records read until then.
void fill_records(record_list::Model& list, const ShellState& shell, const QStringList& captions,
                  const ValueListReader& value_lists);

// The same records as lines, every item cell with its class colour.
std::vector<saving::ListRow> inputdata(const ShellState& shell, const QStringList& captions,
                                       const ValueListReader& value_lists);

// ---- Mode switch ----------------------------------------------------------

enum class ModeAction {
    None,
    RefillRecords,  // inputdata, then data_label_change(false)
    RefillProcess,  // xuncheck_records
    Query,          // the search dialog
    BackToAdd,      // select option 0 (新增), which runs the switch again
};

struct ModeSwitch {
    bool clear_cells = false;    // empty every entry cell and whiten it
    bool show_delete = false;    // Commdel
    bool process_ticks = false;  // tick boxes of the process list (cleared)
    ModeAction action = ModeAction::None;
};

// Switches to option `index` (0…4) on the page in the shell: the mode code and
// the current operation are written, the refusals shown, and 审核 on 检验记录
// checked with the operator's right.
ModeSwitch mode_switch(int index, ShellState& shell);

// Empties the cells n − 1 … 0 (n from the shell) and whitens them.
void clear_cells(entry::Panel& panel, const ShellState& shell);

// ---- Record pick ----------------------------------------------------------

// The fields 2… of the record with that 序号 and 日期; nullopt when there is none.
std::optional<QStringList> picked_record(const QString& drawing, const QString& serial, const QString& date);

// Copies a picked record into the entry cells under the loading flag, then
// re-checks and recolours the item cells.
void load_picked_record(entry::Panel& panel, ShellState& shell, const QStringList& values,
                        const ValueListReader& value_lists);

// Re-checks the item cells of the entry panel (only while 数据记录 is the window).
void textcolourchange(entry::Panel& panel, const ShellState& shell, const ValueListReader& value_lists);

// ---- A record's folder ----------------------------------------------------

struct ListLine {
    bool selected = false;
    QStringList texts;  // column 0 is the line's text
};

// The path of the record's folder: the first non-empty value of a column 文件夹路径
// in a selected line, scanning the lines from the last; empty when there is none.
QString record_folder_value(const QStringList& headers, const std::vector<ListLine>& lines);

// The folder a stored path names inside the program folder (absolute or
// relative, "\" as separator); empty when it lies outside or is no folder.
QString resolve_record_folder(const QString& value);

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens the folder with the opener, or shows value + "文件夹不存在". False when
// nothing was opened.
bool open_record_folder(const QString& value, const UrlOpener& opener);

// ---- Panes ----------------------------------------------------------------

struct Panes {
    list_helpers::Rect records{120, 850, 200, 200};    // ListView1
    list_helpers::Rect picture{120, 20000, 200, 200};  // Picture1, out of sight until its page is shown
    list_helpers::Rect process{120, 850, 200, 200};    // ListView2
    list_helpers::Rect splitter{360, 7080, 510, 100};  // Image1
    list_helpers::Rect shape1, shape2;
    bool records_visible = true, picture_visible = false, process_visible = false;
    bool shape1_visible = true, shape2_visible = false;
    bool picture_to_corner = false;  // Picture4 went back to 0, 0
};

// Lays the panes out for the page in a window of outer size w × h; false for
// an unknown page, which changes nothing.
bool lay_out(Panes& panes, const QString& page, int w, int h);

// A splitter drag from grab_y to y (over the bar); false when refused.
bool splitter_drag(Panes& panes, int grab_y, int y, int w, int h);

}  // namespace size_input
