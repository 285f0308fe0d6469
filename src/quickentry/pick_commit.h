// Taking a row of the pick list into the entry panel: what is written into
// which cell, whether the pick list closes, and where the focus goes once it
// has gone. No widgets here; the pick list calls this on a double-click of
// its list and does what the outcome says.
//
// Fields that hold an entry list (收件人 and 抄送 of a group mail, 接收数据 of a
// recipient) take one entry per pick while the pick list stays open, and
// refuse an entry that is already there.
#pragma once

#include "entry/entry_cells.h"
#include "quickentry/pick_sources.h"
#include "shell/shell_state.h"

#include <QString>

#include <optional>

namespace pick_commit {

// Where the focus goes after the pick list has closed. A hidden or disabled
// cell cannot take it: the caller then leaves the focus where it was.
struct Focus {
    enum Where { Unmoved, Cell, SaveButton };
    Where where = Unmoved;
    int cell = -1;  // for Cell

    bool operator==(const Focus& other) const = default;
};

struct Outcome {
    bool close = false;  // the pick list unloads
    Focus focus;         // only with close

    bool operator==(const Outcome& other) const = default;
};

// True when the cell holds value as one of its ";"-separated entries, exactly
// (same letter case, whole entry, no trimming); always false for an empty cell.
bool Isexist(const QString& value, const QString& cell);

// A double-click on the pick list for the cell shell.focused_cell, with
// row_count rows in the list and the picked row (none when no row is
// selected). Writes the panel's cells and shows the notices; the caller
// closes the pick list and then moves the focus as told.
Outcome ListView1_DblClick(const ShellState& shell, entry::Panel& panel, int row_count,
                           const std::optional<pick_sources::Row>& picked);

}  // namespace pick_commit
