// 数据导出: the current window's list as a workbook (or a CSV file).
#pragma once

#include "exchange/spreadsheet_environment.h"
#include "platform/sheets/sheet.h"
#include "shell/list_tools.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace list_export {

// What the export takes of a window and sub-page: which list, how many of
// its last columns it leaves out, the sheet name, and whether it is the
// coloured export of the ticked records. nullopt: nothing is exported.
struct Member {
    QString list;
    int dropped_columns = 0;
    QString sheet_name;
    bool coloured = false;
};
std::optional<Member> member_of(const ShellState& shell);

// Whether the window offers the export at all.
bool window_exports(const QString& window_name);

// The list as a table: row 0 its captions, then its lines (or the ticked ones),
// without the last dropped_columns columns.
sheet::Table list_table(const ListTools& tools, const QString& list, int dropped_columns, bool ticked_only);

// The ticked records of the record list with the colour number of each cell
// (0: no fill): each item cell coloured by its class, a text item's by its own
// value list, as the record list shows them. nullopt, after its notice, when
// the list does not match the column counts or no record is ticked.
struct ColouredTable {
    sheet::Table table;
    std::vector<int> colours;
};
std::optional<ColouredTable> record_table(const ShellState& shell, const ListTools& tools,
                                          const QStringList& entry_captions);

// The command: the window gate, the right, then the member's table to the
// writer. tools is the current window's lists (none: nothing to export);
// entry_captions the captions of the entry cells, by which the coloured
// export finds each item's value list.
void data_export(ShellState& shell, const ListTools* tools, const QStringList& entry_captions,
                 SpreadsheetEnvironment& env);

}  // namespace list_export
