#include "entry/save_command.h"

#include "data/lookups.h"
#include "data/use_log.h"
#include "entry/entry_gate.h"
#include "inspection/numbers.h"
#include "mainwindow/mod_mdimain_input.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "saving/data_input.h"
#include "saving/day_text.h"
#include "startup/rights.h"

namespace save_command {

namespace {

using saving::EntryCells;
using saving::SaveContext;
using saving::SaveOutcome;
using saving::WindowView;

const QString kRecords = QStringLiteral("数据记录");

// The first empty cell of from..to, reported with its caption; the focus moves
// there (only when the cell is enabled, where only_enabled says so).
bool required(const EntryCells& cells, int from, int to, int timeout, Result& r, bool only_enabled = false)
{
    for (int i = from; i <= to; ++i) {
        if (!cells.text(i).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + cells.caption(i) + QStringLiteral("】字段没有录入数据"), dialogs::None,
                        timeout);
        if (!only_enabled || cells.is_enabled(i)) r.focus_cell = i;
        return false;
    }
    return true;
}

// No series (or no template) to file new rows under.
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

// The checks of the window before it saves; false stops the command.
bool window_checks(const ShellState& shell, EntryCells& cells, const WindowView& view, Result& r)
{
    const QString& window = shell.window_name;
    const QString& page = shell.sub_page;
    if (window == QStringLiteral("系统基础数据")) return required(cells, 0, 2, 3000, r);
    if (window == QStringLiteral("顾客名称")) return required(cells, 0, 2, 1200, r);
    if (window == QStringLiteral("产品要求")) return required(cells, 0, 5, 1200, r);
    if (window == QStringLiteral("颜色设置")) return true;
    if (window == QStringLiteral("分发邮件")) {
        if (!required(cells, 0, 0, 1200, r)) return false;
        if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) {
            for (int i : {1, 3, 4})
                if (!required(cells, i, i, 1200, r)) return false;
            cells.set_text(6, QStringLiteral("False"));
            return true;
        }
        if (page == QStringLiteral("人员管理")) return required(cells, 1, shell.entry_cell_count - 3, 1200, r);
        return true;
    }
    if (window == kRecords) {
        const auto& counts = shell.column_counts;
        if (counts.header + counts.items + counts.footer + 2 != view.column_count) {
            dialogs::message(QStringLiteral("表头错误"), QString(), dialogs::None);
            return false;
        }
        if (!required(cells, counts.header, counts.header + counts.items - 1, 1200, r, true)) return false;
        return entry::check_before_input(!view.missing_items.isEmpty(), view.missing_items, shell);
    }
    if (window == QStringLiteral("项目设置")) return series_present(view);
    if (window == QStringLiteral("表结构设置")) return series_present(view) && required(cells, 0, 3, 1200, r);
    if (window == QStringLiteral("报告设置"))
        return required(cells, 0, 0, 1200, r) && series_present(view) &&
               selector_present(view, QStringLiteral("模板"),
                                QStringLiteral("无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"));
    if (window == QStringLiteral("记录基础数据")) return required(cells, 0, 2, 1200, r);
    return false;  // a window the save road does not know saves nothing
}

// The next row of a window after an add: its order number, the group it is filed under, the focus.
void prefill(const ShellState& shell, EntryCells& cells, const WindowView& view, const SaveOutcome& outcome, Result& r)
{
    const QString& window = shell.window_name;
    const QString& page = shell.sub_page;
    // The list shows the new line once the window has added it.
    const int rows = view.row_count + (outcome.list_change == saving::ListChange::Append ? 1 : 0);
    const QString next = QString::number(rows + 1);
    auto put = [&](int i, const QString& text) {
        if (i < cells.count()) cells.set_text(i, text);
    };
    auto filed = [&] {
        put(0, next);
        put(1, view.selector_text);
        r.focus_cell = 2;
    };

    if (window == QStringLiteral("系统基础数据") || window == QStringLiteral("顾客名称") ||
        window == QStringLiteral("产品要求") || window == QStringLiteral("报告设置") ||
        window == QStringLiteral("记录基础数据")) {
        filed();
    } else if (window == QStringLiteral("分发邮件")) {
        put(0, next);
        if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) {
            put(7, saving::day_text(wallclock::today()));
            put(8, page);
        }
        r.focus_cell = 1;
    } else if (window == kRecords) {
        // The item cells of the next piece, as the current process step marks them.
        if (auto items = mod_mdimain_input::data_label_change(shell, false)) {
            for (std::size_t k = 0; k < items->texts.size(); ++k) {
                const int i = items->first_cell + int(k);
                if (i >= cells.count()) break;
                cells.set_text(i, items->texts[k]);
                cells.set_colour(i, saving::kWhite);
            }
        }
    } else if (window == QStringLiteral("项目设置")) {
        if (page == QStringLiteral("档案目录")) {
            filed();
        } else if (page == QStringLiteral("检验项目")) {
            put(0, next);
            put(14, fun_ml::status_panel_value(shell.drawing_panel()));
            r.focus_cell = 1;
        } else {
            put(0, next);
        }
    } else if (window == QStringLiteral("表结构设置")) {
        if (page == QStringLiteral("档案表头")) {
            put(0, next);
            r.focus_cell = 1;
        } else if (page == QStringLiteral("检验表头") || page == QStringLiteral("检验表尾")) {
            filed();
        } else {
            put(0, next);
        }
    }
}

void finish(const EntryCells& cells, Result& r)
{
    r.texts = cells.texts;
    r.colours.clear();
    for (int i = 0; i < cells.count(); ++i) r.colours.push_back(cells.colour(i));
}

}  // namespace

Result cmd_input_click(ShellState& shell, const EntryCells& current, const WindowView& view,
                       const std::vector<saving::WindowSavers>& table)
{
    Result r;
    EntryCells cells = current;
    finish(cells, r);

    // 1. Only 新增, 修改 and 审核 save.
    const int mode = int(entry::leading_number(shell.mode_code));
    if (mode != 0 && mode != 2 && mode != 4) {
        dialogs::notice(QStringLiteral(" 仅新增/修改/审核可保存数据"), dialogs::None, 2000);
        return r;
    }
    // 2. The operator's right to the command.
    if (!fun_ml::right_check(shell)) {
        shell.command_path.clear();
        return r;
    }
    // 3. The window's checks, then the operation of the mode.
    const QString& window = shell.window_name;
    if (window == QStringLiteral("使用日志")) {
        dialogs::notice(QStringLiteral("使用日志：不能人为增加修改数据"), dialogs::None, 3000);
        return r;
    }
    const saving::WindowSavers* savers = saving::savers_of(window, table);
    if (!savers) return r;
    if (!window_checks(shell, cells, view, r)) {
        finish(cells, r);
        return r;
    }

    saving::Method method = nullptr;
    if (savers->direct)
        method = savers->direct;
    else if (mode == 2)
        method = savers->modify;
    else if (mode == 4)
        method = savers->audit;
    if (mode != 0 && !method) {
        // A mode the window does not offer: nothing to save.
        finish(cells, r);
        return r;
    }

    SaveContext ctx{shell, cells, view};
    r.reached_saver = true;
    if (method) {
        r.outcome = method(ctx);
    } else {
        r.outcome = saving::data_input(ctx, table);
        if (window == kRecords) r.hold_button_ms = 500;
    }
    r.saved = r.outcome.saved();
    if (!r.saved) {
        if (r.outcome.focus_cell >= 0) r.focus_cell = r.outcome.focus_cell;
        finish(cells, r);
        return r;
    }
    // The one saver of 颜色设置 ends the command: no reset, no pre-fill, no log row.
    if (savers->direct) {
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
    if (shell.current_operation == QStringLiteral("新增")) prefill(shell, cells, view, r.outcome, r);
    // 6. The usage log.
    r.log_written = use_log::write_use_log(shell.use_log_entry());
    finish(cells, r);
    return r;
}

}  // namespace save_command
