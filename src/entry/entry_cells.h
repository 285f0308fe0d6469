// The entry panel as the rules see it: a row of cells with captions, and the
// small text helpers that every check of the panel shares.
//
// The window layer implements Panel over its text boxes; writing a cell's text
// there raises the cell's change event (the live check) before the write
// returns, exactly as a typed change does, so rules that write cells nest.
#pragma once

#include "inspection/captions.h"
#include "inspection/colours.h"
#include "inspection/numbers.h"
#include "shell/shell_state.h"

#include <QString>

namespace entry {

class Panel {
public:
    virtual ~Panel() = default;

    virtual int count() const = 0;
    // Caption "(n)" + field name of cell i; empty for a cell that does not exist.
    virtual QString caption(int i) const = 0;
    virtual QString text(int i) const = 0;
    // Writes the text; when it differs from the old one the cell's change event runs.
    virtual void set_text(int i, const QString& text) = 0;
    virtual void caret_to_end(int i) = 0;
    virtual void take_focus(int i) = 0;
    virtual void set_background(int i, int colour) = 0;
    virtual void set_locked(int i, bool locked) = 0;
    // Background colour number (red + 256 × green + 65536 × blue); white for a
    // cell that does not exist.
    virtual int background(int i) const = 0;
    // Whether the cell is shown and enabled, so that it can take the focus.
    virtual bool is_shown_and_enabled(int i) const = 0;
    // Whether the cell is read-only.
    virtual bool is_locked(int i) const = 0;
    // The save button of the panel.
    virtual void set_save_enabled(bool enabled) = 0;

    bool has(int i) const { return i >= 0 && i < count(); }
};

// Where a cell of the record window lies, by the column counts header/items/footer.
enum class RecordCell { Header, Item, Footer, Outside };
RecordCell record_cell(const ShellState::ColumnCounts& counts, int index);

// A number in general number format (up to 15 significant digits, no trailing zeros).
QString general_number(double value);

// Lengths and cuts count characters, not UTF-16 units.
int char_count(const QString& text);
QString left_chars(const QString& text, int count);
QString chop_last_char(const QString& text);

// The refusal step of the checks: the cell loses its last character, the caret
// goes to the end and the cell takes the focus.
void cut_last_char(Panel& panel, int index);
// The cell takes a corrected text, the caret goes to the end and the cell takes the focus.
void set_text_and_refocus(Panel& panel, int index, const QString& text);

}  // namespace entry
