// The menu 记录管理: the check of the first series' archive columns against its
// archive table, the drawing picker's hand-over, the restore of the series
// labels after the picker, and the steps of each item after the command frame's
// checks.
#pragma once

#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace record_menu {

// Gives a series the default archive columns and their table (the saver's
// reset_tablewidth, handed down by the wiring); true when it did.
using ResetTablewidth = std::function<bool(const QString& series)>;

// Whether the archive columns (Tablewidth rows in 序号 order, field 名称) match
// the columns of the series' archive table: column i carries the name of row i.
// A missing column, rows without a table and a table without rows differ;
// further columns beyond the rows do not count.
bool archive_columns_match(const db::RowSet& tablewidth_rows, const QStringList& table_columns);

enum class SeriesCheck {
    Passed,
    NoSeries,  // series_list has shown its notice
    Differs,   // the modal message has been shown
};

// The check of the items 数据记录 (item 0) and 项目设置 (item 2): series labels
// refreshed, the first series' archive columns compared with its table (a
// series with neither gets the default columns from reset first, when there
// is one), and the item's message at the first difference.
SeriesCheck series_check(ShellState& shell, int item, const ResetTablewidth& reset);

// After the picker: the series labels follow the window that is now current
// again, for the windows with a series choice (产品要求, 项目设置, 表结构设置,
// and 报告设置 on 模板清单); combo_text gives the series shown by a window's
// series selector, by window name.
void label_restore(ShellState& shell, const std::function<QString(const QString& window_name)>& combo_text);

// The window class whose series selector a window name stands for (产品要求,
// 项目设置, 表结构设置, 报告设置); empty for any other window.
QString series_window_class(const QString& window_name);

// What the items need of the main window and its windows.
struct Hooks {
    std::function<void(const QString& window_class)> unload;  // closes the window's instance, if any
    std::function<void(const QString& window_class)> open;    // a fresh instance, shown modeless
    std::function<void()> show_picker;                        // the drawing picker, modal
    std::function<QString(const QString& window_name)> series_combo_text;
    std::function<void()> clear_first_cell;  // Text1(0) emptied, white
    std::function<void()> picturevisual;
    ResetTablewidth reset;
};

// The steps of item 0, 2, 3, 4 or 5 after the frame has passed the version and
// rights checks. False when the item ended without opening its window.
bool run_item(ShellState& shell, int item, const Hooks& hooks);

}  // namespace record_menu
