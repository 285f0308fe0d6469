// The save command of the entry panel (the button Cmd_input, "保存").
//
// It checks that the current mode saves at all, that the operator holds the
// right, and that the cells the current window requires are filled; then it
// hands the row to the add dispatch, the window's modify method or its audit
// method, all named by the window's rules. Only after a save that happened does it clear or pre-fill the
// panel for the next row and write the usage-log row; a refused or failed
// save leaves the typed values as they are.
#pragma once

#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QStringList>

#include <vector>

namespace save_command {

struct Result {
    bool reached_saver = false;   // every check passed and a saver or method was called
    bool saved = false;           // the row was stored; the after-save steps ran
    saving::SaveOutcome outcome;  // what the saver reported, with the list line to add or rewrite
    QStringList texts;            // the cells' texts after the command
    std::vector<int> colours;     // the cells' backgrounds after the command
    int focus_cell = -1;          // the cell that takes the focus, -1 to leave it
    int hold_button_ms = 0;       // how long Cmd_input stays disabled after the call (a record add: 500)
    bool log_written = false;
};

// Runs the command on the current window of the shell state. cells are the
// entry cells as they are now (texts, captions, backgrounds, enabled state);
// view is what the current list window shows. The window applies the texts,
// colours and focus of the result, and the outcome's line to its list. A
// rights refusal empties the command path of the shell state. The checks,
// savers and pre-fills are those of the window's rules.
Result cmd_input_click(ShellState& shell, const saving::EntryCells& cells, const saving::WindowView& view);

// The checks windows share before a save.
// The first empty cell of from..to, reported with its caption; focus_cell
// moves there (only when the cell is enabled, where only_enabled says so).
bool required(const saving::EntryCells& cells, int from, int to, int timeout, int& focus_cell,
              bool only_enabled = false);
// False, after a message box with text, when the list has no entry under its
// selector of that caption (no series or no template to file new rows under).
bool selector_present(const saving::WindowView& view, const QString& caption, const QString& text);
// The same for the selector "系列".
bool series_present(const saving::WindowView& view);

// The pre-fills windows share after an add.
// Writes text into cell i when the panel has that cell.
void put_cell(saving::EntryCells& cells, int i, const QString& text);
// A row filed under the selector: the next order number, the selector's text;
// gives the cell to focus (2).
int prefill_filed(saving::EntryCells& cells, const saving::WindowView& view, const QString& next);

}  // namespace save_command
