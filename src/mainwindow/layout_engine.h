// The layout engine of the entry panel and the list columns.
//
// For the current window and sub-page it finds the table the window shows,
// reads the table's fields and the stored column widths, and describes the
// list columns and the entry rows (caption Label1, cell Text1 and frame Shape3
// per field, and the save button Cmd_input) in twips. The main window applies
// the description to its widgets; nothing here touches a widget.
#pragma once

#include "mainwindow/list_helpers.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"
#include "shell/window_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace mod_mdimain_set {

// Where a window's table and its stored widths are, as its rules name it.
using LayoutSource = window_rules::LayoutSource;

// The source for a window and sub-page; series is the series chosen in 项目设置.
// nullopt for a window the engine does not lay out.
std::optional<LayoutSource> layout_source(const QString& window, const QString& sub_page, const QString& series);

// Fixed geometry of the entry panel, in twips, as the main window defines row 0.
namespace geometry {
constexpr int kCaptionLeft = 120;
constexpr int kCaptionTop = 945;
constexpr int kCellLeft = 1280;
constexpr int kCellTop = 900;
constexpr int kCellWidth = 1980;
constexpr int kCellHeight = 270;
constexpr int kRowStep = 400;
constexpr int kSaveWidth = 975;
constexpr int kSaveHeight = 375;
constexpr int kDefaultColumnWidth = 2000;
constexpr int kMinColumnWidth = 600;
}  // namespace geometry

struct ListColumn {
    QString caption;
    double width = 0;  // twips
};

struct EntryRow {
    QString field;    // the field name (after the caption replacement)
    QString caption;  // "(n)" + field name
    bool hidden = false;
    bool locked = false;
    bool enabled = true;  // the audit lock of the current operation
    int caption_top = 0;
    list_helpers::Rect cell;
    list_helpers::Rect frame;
};

struct EntryPanel {
    std::vector<EntryRow> rows;
    int caption_left = geometry::kCaptionLeft;
    int cell_left = geometry::kCellLeft;
    int save_top = 0;
    int panel_height = 0;  // Picture1
    int scroll_max = 0;    // VScroll1
    // The caption of the save button Cmd_input.
    QString save_caption = QStringLiteral("保存");
};

// What the panel measures: its width, the main window's height, and the width a
// caption takes in the caption font (all twips).
struct PanelMetrics {
    int panel_width = 0;
    int main_height = 0;
    std::function<int(const QString&)> caption_width;
};

// Entry rows for the fields, numbered from 1; hidden and read-only fields as the
// entry panel treats them. The save button lies save_offset below the last cell.
EntryPanel entry_panel(const QStringList& fields, const PanelMetrics& metrics, int save_offset,
                       const QString& current_operation);

// List columns from the field names and the stored width rows (the last field
// of record k is the width of column k); a row count other than the field count
// gives the default widths.
std::vector<ListColumn> list_columns(const QStringList& fields, const db::RowSet& stored_widths, int narrow);

struct GridLayout {
    LayoutSource source;
    QStringList fields;
    std::vector<ListColumn> columns;
    EntryPanel panel;
};

// The layout of the current window (shell: window name, sub-page, drawing-number
// caption, current operation). On success it writes the entry-cell count, zero
// column counts and mode code "0" into the shell. A table that cannot be read
// shows "请不要更改数据库" and gives nullopt, leaving the shell as it was; so does
// a window the engine does not lay out, silently.
std::optional<GridLayout> mdimain_grid_set(ShellState& shell, const QString& series, const PanelMetrics& metrics);

}  // namespace mod_mdimain_set
