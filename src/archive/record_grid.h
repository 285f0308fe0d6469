// The record layout of an open drawing: the entry cells that the inspector
// types for one record (header fields, one cell per inspection item, footer
// fields) and the columns of the record window's list.
//
// record_grid_set describes the layout in the main window's terms (the entry
// rows of mod_mdimain_set, in twips); the main window builds its cells from
// the description and the record window its list columns.
#pragma once

#include "mainwindow/layout_engine.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace record_grid {

struct RecordLayout {
    QString drawing;
    int previous_cell_count = 0;                       // cells of the layout shown before; all of them but cell 0 go
    mod_mdimain_set::EntryPanel panel;                 // one row per header field, item and footer field
    std::vector<bool> item_cells;                      // per panel row: an inspection-item cell
    std::vector<mod_mdimain_set::ListColumn> columns;  // one per record-table column
};

// The caption of inspection item k (from 1) from record `record` of the
// drawing's sizebase_data rows.
QString item_caption(const db::RowSet& items, int record, int k);

// Whether a header or footer field's cell is read-only.
bool locked_field(const QString& name);

// The layout for the opened drawing. The names have had their "图号" renamed
// to the series' caption already. The stored list widths are read with the key
// 字段宽度 and the drawing, for the window the shell names. current_cell_width
// is the width the cells keep when the panel is too narrow for them.
RecordLayout record_grid_set(const QStringList& header_names, const db::RowSet& items, const QStringList& footer_names,
                             const QStringList& fields, int no_date, const QString& drawing, int previous_cell_count,
                             const ShellState& shell, const mod_mdimain_set::PanelMetrics& metrics,
                             int current_cell_width = mod_mdimain_set::geometry::kCellWidth);

// The list columns alone, from the record-table fields and the stored width
// rows (used only when there is one per field; 1000 otherwise).
std::vector<mod_mdimain_set::ListColumn> record_list_columns(const QStringList& fields, int header_count,
                                                             int item_count, int no_date,
                                                             const db::RowSet& stored_widths);

}  // namespace record_grid
