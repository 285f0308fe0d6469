// Entering an entry cell: what the current window's rules do on entering a
// cell (clearing the clipboard, laying a choice overlay over it).
#pragma once

#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace entry {

// The two choice lists of the overlay ("数据长" and "设置").
enum class OverlayKind { None, Length, Show };

struct FocusOutcome {
    bool clear_clipboard = false;
    std::optional<int> overlay_cell;          // the new overlay cell, when it changes
    OverlayKind overlay = OverlayKind::None;  // None: the overlay stays hidden
};

// What entering cell `index` with that caption does (the overlay is hidden first in any case).
FocusOutcome got_focus(const ShellState& shell, int index, const QString& caption);

// The entries of a list, in their order.
QStringList overlay_entries(OverlayKind kind);
// The text that choosing an entry writes into the overlay cell; nullopt for nothing.
std::optional<QString> overlay_choice(const ShellState& shell, const QString& entry);
// The entry to select when the overlay is laid over a cell: the one that writes
// the cell's current text, else the first.
int overlay_preselect(const ShellState& shell, OverlayKind kind, const QString& cell_text);

// Offsets of the overlay against its cell, in twips (15 twips are one pixel).
constexpr int kOverlayExtraWidthTwips = 20;
constexpr int kOverlayRaiseTwips = 20;
constexpr int kOverlayShiftLeftTwips = 10;

}  // namespace entry
