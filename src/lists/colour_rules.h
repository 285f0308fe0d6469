#pragma once

#include "platform/db/db.h"
#include "shell/window_rules.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace window_rules {

// The rules of the window, for the catalogue.
WindowRules colour_rules();

}  // namespace window_rules

namespace colour_list {

// One cell of the colour line: its text, and the colour it is drawn in (the
// list's text colour, the entry cell's background); none keeps the default.
struct ColourCell {
    QString text;
    std::optional<int> colour;
};

// The colour line of the list and the entry cells: cell 0 "1", cell i (up to
// the last field) the name of field i + "颜色" in the colour field i holds in
// the first row of the grid. A Null or non-numeric colour gives none. One
// cell per entry cell and at most one per field, but cell 0 always: the list
// line shows "1" even when no entry cell was built.
std::vector<ColourCell> colour_list_fill(const QStringList& field_names, const db::RowSet& grid, int cell_count);

}  // namespace colour_list
