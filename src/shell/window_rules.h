// The rules of one window, as the per-check operations read them.
//
// Each window fills one record in the rules file of its subsystem folder; the
// key filter, the live and leave checks, the focus overlay, the save command,
// the add dispatch, the key rule, the layout engine, the move commands and the
// help look a window up in the catalogue and call what its record names. An
// empty slot means the window has no such rule: the operation then does what
// it does for a window without one (a key passes, no leave check, no saver).
#pragma once

#include "platform/db/db.h"
#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The entry panel's own types; the rules that use them are written above it.
namespace entry {
class Panel;
struct LeaveHooks;
struct FocusOutcome;
}  // namespace entry

namespace window_rules {

// Where the layout engine finds the table a window shows and its stored widths.
struct LayoutSource {
    QString table;
    bool size_database = false;    // the table lies in sizedata.mdb (else systemdata.mdb)
    QString list_key;              // 表名 of the stored widths
    bool drawing_caption = false;  // the first field 图号 takes the drawing-number caption
    int narrow = 0;                // trailing fields whose list columns are 1 twip wide
    int save_offset = 0;           // twips from the top of the last cell to the top of the save button
};

// What the key rule of a window gets once the key's query found rows.
struct KeyQuery {
    const QString& table_key;
    const QString& key1;
    const QString& key2;
    const db::RowSet& rows;  // the rows found (for the 检验表头/检验表尾 form: the header rows, else the footer rows)
    const db::RowSet& header_rows;  // the 检验表头/检验表尾 form searches both tables
    const db::RowSet& footer_rows;
    int found_count = 0;
};

// What an entry cell takes: the most characters of its text, and where it
// holds a number, the form of that number. The live check cuts a typed text
// to the limit; the import holds a whole value against both.
struct CellRule {
    enum class Number {
        None,      // any text
        One,       // a number: digits with at most one decimal point, a sign only in front
        Measured,  // a measured value: the placeholder "/", or one or two numbers joined by "-"
    };
    int limit = 50;
    Number number = Number::None;
};

struct WindowRules {
    QString window_name;  // status panel 2, the key of the catalogue
    QString class_name;   // the window's class

    // The main window: whether the entry area shows, and the window whose
    // Cmd_up_Click / Cmd_down_Click a move command runs (empty: none).
    bool entry_area = true;
    QString move_target;
    // The help page and anchor (empty anchor: the top of the page).
    QString help_page;
    QString help_anchor;

    // The layout of the entry panel and list for a sub-page; series is the
    // series chosen in 项目设置. nullopt: the engine does not lay it out.
    std::function<std::optional<LayoutSource>(const QString& sub_page, const QString& series)> layout_source;

    // The key filter: the character that reaches cell `index`; QChar() discards it.
    std::function<QChar(const ShellState&, int index, const QString& caption, const QString& cell_text, QChar key)>
        key_filter;
    bool keys_enable_save = true;  // the save button's state after a key

    // The live and leave checks run on cell 0 only where this is set.
    bool checks_first_cell = false;
    // What cell `index` takes (field: the caption without "(n)"); empty: 50
    // characters of any text.
    std::function<CellRule(const ShellState&, int index, const QString& field)> cell_rule;
    // The window's own live check of cell `index` as its text changes; false
    // ends the run before the text is cut to the cell's limit.
    std::function<bool(ShellState&, entry::Panel&, int index, const QString& caption, const QString& field)> live_check;
    std::function<void(ShellState&, entry::Panel&, int index, const entry::LeaveHooks&)> leave_check;

    // Entering a cell, and what a choice of the overlay writes into its cell.
    std::function<entry::FocusOutcome(const ShellState&, int index, const QString& caption)> got_focus;
    std::function<std::optional<QString>(const ShellState&, const QString& entry)> overlay_choice;

    // The save command: a notice (3000 ms) that refuses every save; the checks
    // before a save (false stops it; focus_cell names the cell to focus); the
    // pre-fill of the next row after an add (next: the next order number),
    // returning the cell to focus or -1.
    QString save_refusal;
    // The caption of the entry area's save button while the window is current.
    QString save_caption = QStringLiteral("保存");
    std::function<bool(const ShellState&, saving::EntryCells&, const saving::WindowView&, int& focus_cell)> before_save;
    std::function<int(const ShellState&, saving::EntryCells&, const saving::WindowView&, const QString& next)> prefill;

    // The savers: add (mode 新增, through data_input), one saver of every mode
    // (direct), modify (修改) and audit (审核).
    std::function<saving::SaveOutcome(saving::SaveContext&, QStringList& row)> add;
    std::function<saving::SaveOutcome(saving::SaveContext&)> direct;
    std::function<saving::SaveOutcome(saving::SaveContext&)> modify;
    std::function<saving::SaveOutcome(saving::SaveContext&)> audit;
    int add_hold_ms = 0;  // how long the save button rests after an add

    // Whether a row found for the key is the row itself (the key is free).
    std::function<bool(const ShellState&, const KeyQuery&)> key_is_free;

    // The rights check: a command of the window belongs to the function of its
    // sub-page, none without one (else to the sub-page or the window); a mode's
    // operation belongs to the window itself whatever its sub-page.
    bool commands_of_sub_page = false;
    bool modes_of_window = false;
    // Where the list shows the 录入 column, its column p (from 1) shows entry
    // cell p - offset; 0: the page shows no one who entered a row.
    std::function<int(const QString& sub_page)> entered_by_offset;

    // The pages on which the series labels follow the window's series selector.
    std::function<bool(const QString& sub_page)> labels_follow_series;

    bool saves() const { return add || direct || modify || audit; }
};

}  // namespace window_rules
