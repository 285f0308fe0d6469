#include "entry/save_command.h"

#include "data/use_log.h"
#include "entry/entry_gate.h"
#include "inspection/numbers.h"
#include "mainwindow/layout_engine.h"
#include "mainwindow/mod_mdimain_input.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"
#include "startup/rights.h"

namespace save_command {

using saving::EntryCells;
using saving::SaveContext;
using saving::SaveOutcome;
using saving::WindowView;

bool required(const EntryCells& cells, int from, int to, int timeout, int& focus_cell, bool only_enabled)
{
    for (int i = from; i <= to; ++i) {
        if (!cells.text(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + cells.caption(i) + QStringLiteral("】字段没有录入数据"), dialogs::None,
                        timeout);
        if (!only_enabled || cells.is_enabled(i)) focus_cell = i;
        return false;
    }
    return true;
}

bool selector_present(const WindowView& view, const QString& caption, const QString& text)
{
    if (view.selector_count == 0 && view.selector_caption == caption) {
        dialogs::message(text, QString(), dialogs::None);
        return false;
    }
    return true;
}

bool series_present(const WindowView& view)
{
    return selector_present(view, QStringLiteral("系列"),
                            QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"));
}

void put_cell(EntryCells& cells, int i, const QString& text)
{
    if (i < cells.count()) cells.set_text(i, text);
}

int prefill_filed(EntryCells& cells, const WindowView& view, const QString& next)
{
    put_cell(cells, 0, next);
    put_cell(cells, 1, view.selector_text);
    return 2;
}

namespace {

void finish(const EntryCells& cells, Result& r)
{
    r.texts = cells.texts;
    r.colours.clear();
    for (int i = 0; i < cells.count(); ++i) r.colours.push_back(cells.colour(i));
}

// The method of the mode: the window's one saver, its modify or its audit
// method; empty in mode 新增, which goes through the add dispatch.
std::function<SaveOutcome(SaveContext&)> method_of(const window_rules::WindowRules& rules, EntryMode mode)
{
    if (rules.direct) return rules.direct;
    if (mode == EntryMode::Modify) return rules.modify;
    if (mode == EntryMode::Audit) return rules.audit;
    return nullptr;
}

// The next row of a window after an add: its order number, the group it is filed under, the focus.
void prefill(const window_rules::WindowRules& rules, const ShellState& shell, EntryCells& cells, const WindowView& view,
             const SaveOutcome& outcome, Result& r)
{
    if (!rules.prefill) return;
    // The list shows the new line once the window has added it.
    const int rows = view.row_count + (outcome.list_change == saving::ListChange::Append ? 1 : 0);
    const int focus = rules.prefill(shell, cells, view, QString::number(rows + 1));
    if (focus >= 0) r.focus_cell = focus;
}

}  // namespace

Result cmd_input_click(ShellState& shell, const EntryCells& current, const WindowView& view)
{
    Result r;
    EntryCells cells = current;
    finish(cells, r);

    // 1. Only 新增, 修改 and 审核 save.
    const EntryMode mode = shell.mode;
    if (mode != EntryMode::Add && mode != EntryMode::Modify && mode != EntryMode::Audit) {
        dialogs::notice(QStringLiteral(" 仅新增/修改/审核可保存数据"), dialogs::None, 2000);
        return r;
    }
    // 2. The operator's right to the command.
    if (!fun_ml::right_check(shell)) {
        shell.command_path.clear();
        return r;
    }
    // 3. The window's checks, then the operation of the mode.
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules) return r;  // a window the save road does not know saves nothing
    if (!rules->save_refusal.isEmpty()) {
        dialogs::notice(rules->save_refusal, dialogs::None, 3000);
        return r;
    }
    if (!rules->saves()) return r;
    if (rules->before_save && !rules->before_save(shell, cells, view, r.focus_cell)) {
        finish(cells, r);
        return r;
    }

    const auto method = method_of(*rules, mode);
    if (mode != EntryMode::Add && !method) {
        // A mode the window does not offer: nothing to save.
        finish(cells, r);
        return r;
    }

    SaveContext ctx{shell, cells, view};
    r.reached_saver = true;
    if (method) {
        r.outcome = method(ctx);
    } else {
        r.outcome = window_catalogue::add_entry_row(ctx);
        r.hold_button_ms = rules->add_hold_ms;
    }
    r.saved = r.outcome.saved();
    if (!r.saved) {
        if (r.outcome.focus_cell >= 0) r.focus_cell = r.outcome.focus_cell;
        finish(cells, r);
        return r;
    }
    // A window whose one saver serves every mode (颜色设置) ends the command:
    // no reset, no pre-fill, no log row.
    if (rules->direct) {
        finish(cells, r);
        return r;
    }

    // 4. A fresh panel unless the entry values are kept.
    if (!shell.option(1)) {
        for (int i = cells.count() - 1; i >= 0; --i) {
            cells.set_text(i, QString());
            cells.set_colour(i, saving::kWhite);
        }
    }
    // 5. The next row of an add.
    if (shell.current_operation == QStringLiteral("新增")) prefill(*rules, shell, cells, view, r.outcome, r);
    // 6. The usage log.
    r.log_written = use_log::write_use_log(shell.use_log_entry());
    finish(cells, r);
    return r;
}

}  // namespace save_command
