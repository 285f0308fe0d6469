// 数据记录: the record window of the open drawing.
#include "records/size_input_rules.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/value_lists.h"
#include "entry/check_input_value.h"
#include "entry/entry_gate.h"
#include "entry/focus_overlay.h"
#include "entry/key_filter.h"
#include "entry/leave_check.h"
#include "entry/live_check.h"
#include "entry/save_command.h"
#include "inspection/captions.h"
#include "inspection/classify.h"
#include "mainwindow/mod_mdimain_input.h"
#include "platform/desktop/dialogs.h"
#include "saving/data_input.h"
#include "saving/save_failure.h"
#include "saving/sizechange.h"

namespace window_rules {

namespace {

using entry::Panel;
using entry::RecordCell;

bool item_cell(const ShellState& shell, int index)
{
    return entry::record_cell(shell.column_counts, index) == RecordCell::Item;
}

// A cell of a measured value: an inspection item that is no text item.
bool measured_cell(const ShellState& shell, int index, const QString& field)
{
    return item_cell(shell, index) && !field.startsWith(entry::text_item_marker());
}

// Measured values take digits, signs, the point and, as the first character,
// the placeholder "/"; any other character is refused with the cell's notice.
QChar key_filter(const ShellState& shell, int index, const QString& caption, const QString& cell_text, QChar key)
{
    const QString field = entry::field_of_caption(caption);
    if (!measured_cell(shell, index, field)) return key;
    return entry::number_key(key,
                             cell_text.isEmpty() ? QStringLiteral("+-.0123456789/") : QStringLiteral("+-.0123456789"),
                             entry::name_of_caption(caption) + QStringLiteral("中只能录入数字!"), 1500);
}

// A header or footer field takes its 数据长, a measured value 50 characters in its form.
CellRule cell_rule(const ShellState& shell, int index, const QString& field)
{
    switch (entry::record_cell(shell.column_counts, index)) {
        case RecordCell::Header:
        case RecordCell::Footer:
            if (const auto length = entry::record_field_length(field, shell)) return CellRule{*length};
            break;
        case RecordCell::Item:
            if (measured_cell(shell, index, field)) return CellRule{50, CellRule::Number::Measured};
            break;
        case RecordCell::Outside:
            break;
    }
    return CellRule{};
}

bool live_check(ShellState& shell, Panel& panel, int index, const QString& caption, const QString& field)
{
    if (shell.loading_cells) return false;
    if (measured_cell(shell, index, field)) {
        const QString item = entry::name_of_caption(caption);
        entry::pair_value_rules(panel, index,
                                {caption, item, item + QStringLiteral("中只能录入数字!"), 1500, QStringLiteral("+-.")},
                                true, caption);
    }
    return true;
}

void notice(const QString& text)
{
    dialogs::notice(text, dialogs::None, 1200);
}

// A measured value of at most two numbers; the hand-over to check_input_value.
void check_measured_value(Panel& panel, int index, const QString& caption)
{
    const QString item = entry::name_of_caption(caption);
    const QString v = panel.text(index);
    if (entry::char_count(v) > 1 && v.startsWith(entry::no_check_mark())) {
        notice(caption + QStringLiteral("已录入占位符/，不能再录入其它数据"));
        entry::cut_last_char(panel, index);
    }
    const QString current = panel.text(index);
    const QStringList parts = current.isEmpty() ? QStringList() : current.split(QLatin1Char('-'));
    if (parts.size() > 2) {
        notice(item + QStringLiteral("最多只能两个数据"));
        entry::set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
    }
    for (const QString& part : parts) {
        if (!entry::is_numeric(part)) {
            // Told by the item, as the live check tells it: the part alone ("+",
            // "/" or nothing) names nothing the user could find.
            notice(item + QStringLiteral("中只能录入数字!"));
            entry::cut_last_char(panel, index);
        } else if (entry::char_count(part) > 1 && part.endsWith(QLatin1Char('+'))) {
            notice(item + QStringLiteral("中只能录入数字和-作连接符"));
            entry::cut_last_char(panel, index);
        }
    }
}

// What an item's value is judged against: the drawing's items with their
// tolerances, and the colours of the classes.
struct JudgingRows {
    db::RowSet items, colours;
};

JudgingRows judging_rows(const ShellState& shell, const QString& drawing)
{
    const QString path = fun_ml::system_db_path();
    return {accessfield::select_rows(path, accessfield::keys::kInspectionItems, drawing, shell.read_context()),
            accessfield::select_rows(path, accessfield::keys::kColourSettings, QString(), shell.read_context())};
}

void leave_check(ShellState& shell, Panel& panel, int index, const entry::LeaveHooks& hooks)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (drawing.isEmpty()) return;
    if (!item_cell(shell, index)) return;

    const JudgingRows rules = judging_rows(shell, drawing);

    const QString caption = panel.caption(index);
    const QString field = entry::field_of_caption(caption);
    db::RowSet list;
    if (field.startsWith(entry::text_item_marker())) {
        if (hooks.value_list) list = hooks.value_list(entry::text_item_list_name(field));
    } else if (panel.text(index) == entry::no_check_mark()) {
        panel.set_background(index, entry::kWhite);
        return;
    } else {
        check_measured_value(panel, index, caption);
    }
    entry::check_input_value(panel, shell, index + 2, rules.items, rules.colours, list);
}

// The record's own verdict, as it is stored: every item's value judged from
// its text as the leave of its cell judges it, whatever colour the cell shows
// (a value can reach a cell by a road no check saw). A value whose form the
// leave would refuse refuses the save, with the leave's notice, at its cell.
bool judge_items(const ShellState& shell, saving::EntryCells& cells, int& focus)
{
    const auto [items, colours] = judging_rows(shell, fun_ml::status_panel_value(shell.drawing_panel()));
    if (items.failed() || colours.failed()) {
        saving::show_database_error(QStringLiteral("保存数据错误"), QStringLiteral("检验记录没有保存"),
                                    saving::DatabaseError{items.failed() ? items.error() : colours.error(), 0});
        return false;
    }
    const int a = shell.column_counts.header;
    for (int i = a; i < a + shell.column_counts.items && i < cells.count(); ++i) {
        const QString text = cells.text(i);
        const QString field = entry::field_of_caption(cells.caption(i));
        const bool text_item = field.startsWith(entry::text_item_marker());
        const QString refused = entry::form_refusal(text, text_item, i + 2);
        if (!refused.isEmpty()) {
            dialogs::notice(refused, dialogs::None, 1200);
            if (cells.is_enabled(i)) focus = i;
            return false;
        }
        const db::RowSet list =
            text_item ? value_lists::series_name_list(entry::text_item_list_name(field)) : db::RowSet();
        const entry::ValueVerdict verdict =
            entry::judge_value(text, text_item, entry::item_limits(items, i - a), colours, list);
        cells.set_colour(i, verdict.colour.value_or(saving::kWhite));
    }
    return true;
}

bool before_save(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView& view, int& focus)
{
    const auto& counts = shell.column_counts;
    if (counts.header + counts.items + counts.footer + 2 != view.column_count) {
        dialogs::message(QStringLiteral("表头错误"), QString(), dialogs::None);
        return false;
    }
    if (!save_command::required(cells, counts.header, counts.header + counts.items - 1, 1200, focus, true))
        return false;
    if (!entry::check_before_input(!view.missing_items.isEmpty(), view.missing_items, shell)) return false;
    return judge_items(shell, cells, focus);
}

// The first cell the next piece needs: the first one open to typing that is
// still empty, else (every value kept) its first item cell open to typing.
int first_needed_cell(const ShellState& shell, const saving::EntryCells& cells)
{
    const auto open = [&cells](int i) { return cells.is_enabled(i) && !cells.is_locked(i); };
    for (int i = 0; i < cells.count(); ++i)
        if (open(i) && cells.text(i).isEmpty()) return i;
    const int a = shell.column_counts.header;
    for (int i = a; i < a + shell.column_counts.items && i < cells.count(); ++i)
        if (open(i)) return i;
    return -1;
}

// The item cells of the next piece, as the current process step marks them;
// the focus goes to the first cell the piece needs.
int prefill(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView&, const QString&)
{
    if (auto items = mod_mdimain_input::data_label_change(shell, false)) {
        for (std::size_t k = 0; k < items->texts.size(); ++k) {
            const int i = items->first_cell + int(k);
            if (i >= cells.count()) break;
            cells.set_text(i, items->texts[k]);
            cells.set_colour(i, saving::kWhite);
        }
    }
    return first_needed_cell(shell, cells);
}

}  // namespace

WindowRules size_input_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("数据记录");
    r.class_name = QStringLiteral("Frm_size_input");
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验数据记录");
    r.modes_of_window = true;
    r.entered_by_offset = [](const QString&) { return 3; };
    r.key_filter = key_filter;
    r.checks_first_cell = true;
    r.cell_rule = cell_rule;
    r.live_check = live_check;
    r.leave_check = leave_check;
    r.got_focus = [](const ShellState& shell, int index, const QString&) {
        entry::FocusOutcome out;
        out.clear_clipboard = item_cell(shell, index);
        return out;
    };
    r.before_save = before_save;
    r.prefill = prefill;
    r.add = saving::save_record_from_panel;
    r.modify = saving::sizechange;
    r.audit = saving::sizecheck;
    r.add_hold_ms = 500;
    // A record's key is held by the record alone.
    r.key_is_free = [](const ShellState&, const KeyQuery&) { return false; };
    return r;
}

}  // namespace window_rules
