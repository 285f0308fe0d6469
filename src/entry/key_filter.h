// The key filter of the entry cells: the current window's rules decide the
// allowed characters and swaps per sub-page and field; and where Enter moves the focus.
#pragma once

#include "shell/shell_state.h"

#include <QChar>
#include <QString>

namespace entry {

// Key codes as the cells deliver them: Enter 13, Backspace 8, Ctrl+A…Ctrl+Z
// 1…26, otherwise the typed character.
constexpr char16_t kEnter = 13;
constexpr char16_t kBackspace = 8;

struct KeyOutcome {
    QChar key;                 // the character that reaches the cell; QChar() discards the key
    bool save_enabled = true;  // the save button's state after the key
};

// One key typed into cell `index` (its caption and its text before the key).
// Notes the cell as the focused cell. Enter comes back unchanged.
KeyOutcome key_press(ShellState& shell, int index, const QString& caption, const QString& cell_text, QChar key);

// The key of a number: a full-width digit, point or sign taken as its ASCII
// form; the key when it is then Enter, Backspace or one of allowed; QChar()
// otherwise.
QChar allow_keys(QChar key, const QString& allowed);
// The same, and a typed character that is refused is told with the cell's
// notice (no icon, timeout_ms), so that a number never changes unseen;
// control keys (Ctrl+C, Ctrl+V …) are refused quietly.
QChar number_key(QChar key, const QString& allowed, const QString& refusal, int timeout_ms);

// Whether Enter and Space on the cell of this caption stamp it, as its double
// click does: the 审核 cell in the mode 审核.
bool stamps_on_keys(const ShellState& shell, const QString& caption);

// Where Enter in cell `index` sends the focus: the next cell when it is not the
// last cell and the next one is visible, otherwise -1 (the save button).
int enter_target(int index, int cell_count, bool next_visible);

}  // namespace entry
