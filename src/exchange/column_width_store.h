// 常用工具 → 列宽设置: the column widths of the current window's list, as the
// user dragged them, replace the stored widths of that list in 字段宽度, so
// that the layouts give the list those widths the next time.
#pragma once

#include "shell/list_tools.h"
#include "shell/shell_state.h"

#include <QString>

#include <optional>

namespace column_widths {

// The key (表名) the widths of the window's list are stored under, and the
// list whose headers are stored (empty: none, the key's rows only go).
struct StoreKey {
    QString key;
    QString list;
};

// The key of the shell's window and sub-page; series: the series 项目设置
// shows. nullopt for a window whose widths are not stored.
std::optional<StoreKey> store_key(const ShellState& shell, const QString& series);

enum class Stored { Saved, Unsupported, NoTable, Failed };

// Replaces the stored rows of the list's key by one row per column header
// (its place, the window, the key, its caption and its width in whole twips)
// in one transaction of systemdata.mdb; the completion notice follows the
// commit, a failure keeps the old rows and is told. lists: the window's lists.
Stored column_width_save(const ShellState& shell, ListTools* lists, const QString& series);

}  // namespace column_widths
