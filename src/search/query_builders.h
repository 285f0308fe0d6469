// The query builders of the search dialog: one per window and page it serves.
// Each turns the dialog's four condition rows and its date range into one
// statement on one table and hands the rows found to the window's list, which
// is emptied first.
//
// Table names come only from the builders' own names, the series list (a
// series table) and 档案目录 (a record table); column names only from the
// table's field list. Every value is bound.
#pragma once

#include "data/statements.h"
#include "records/size_input.h"
#include "shell/search_target.h"
#include "shell/shell_state.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace search {

// One condition row: the field as its picker lists it, the picker's position
// in its list (-1: no field), and the text looked for.
struct ConditionRow {
    QString field;
    int position = -1;
    QString text;
};

struct Request {
    std::array<ConditionRow, 4> rows;
    bool range = false;  // 日期查询 ticked
    QDate start, end;    // both included
};

// What the builders read of the main window and of the calling window.
struct Caller {
    QString window;           // status panel 2
    QString page;             // status panel 3
    QString drawing;          // the open drawing number of status panel 4
    QString drawing_caption;  // the series' caption of the drawing-number column
    ShellState::ColumnCounts counts;
    QStringList captions;  // the entry captions of the layout
    QString picker;        // the series picker of 项目设置, the template picker of 报告设置
    bool no_date_flag = false;

    // Everything but the captions and the picker, which the dialog reads itself.
    static Caller of(const ShellState& shell);
};

// A statement ready to run on one file.
struct Query {
    QString path;
    QString table;  // named to the user when its read fails
    statement::Statement statement;
    bool running_numbers = false;  // column 0 numbers the lines 1, 2, 3 …
    int date_column = -1;          // shown as yyyy-mm-dd
    bool colour_items = false;     // the record list: item cells coloured
};

// The builders; nullopt when there is nothing to search (no table, or a table
// or series outside the program's own lists).
std::optional<Query> system_base_set_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_system_customer_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_system_product_require_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_use_record_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_mail_man_data_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_mail_set_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_size_name_set_query(const Caller& caller, const Request& request);
std::optional<Query> size_base_set_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_size_check_set_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_size_input_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_size_process_query(const Caller& caller, const Request& request);
std::optional<Query> Frm_wordrepotr_query(const Caller& caller, const Request& request);

// What starts a search in the dialog.
enum class Trigger {
    Text,      // a condition text changed in a row with a field
    Spinner,   // a date spinner's value changed while enabled
    CheckBox,  // the check box 日期查询 was handled
};

using Builder = std::optional<Query> (*)(const Caller&, const Request&);
// The builder that runs for the window and page on the trigger; nullptr for none.
Builder builder_for(const QString& window, const QString& page, Trigger trigger);

struct Outcome {
    bool ran = false;     // a builder ran: the target's list was replaced
    bool failed = false;  // the read failed; the list stays empty
    QString table;        // the table of the failed read
    int lines = 0;
};

// Runs the builder of the caller's window and page for the trigger: the
// target's list of the page is emptied, the found lines added and, for the
// record list, the item columns given their colour rules (sizecolourchange).
// Nothing happens without a builder.
Outcome run(const Caller& caller, const Request& request, Trigger trigger, SearchTarget& target,
            const size_input::ValueListReader& value_lists);

// Runs one built query for the caller: the target's list of the page is
// emptied, the rows found added (a nullopt query adds none) and, for the record
// list, the item columns given their colour rules. A read that fails leaves the
// list empty and says so with the table's name.
Outcome run(const Caller& caller, const std::optional<Query>& query, SearchTarget& target,
            const size_input::ValueListReader& value_lists);

// Whether the caption at position (from 1) is a text item's: its text after
// the first ")" begins with "▲".
bool texttypecheck(const QStringList& captions, int position);

// The colour rules of the record list's item columns for the open drawing,
// each text item with its own value list, read once per run.
std::vector<std::pair<int, entry::ItemRule>> sizecolourchange(const Caller& caller,
                                                              const size_input::ValueListReader& value_lists);

}  // namespace search
