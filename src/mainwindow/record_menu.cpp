/*
 * Runs the steps behind each item of the record menu, reaching the windows only through the hooks
 * it is given and keeping its results in the shared ShellState. run_item picks the steps; items 0
 * and 2 first go through series_check, which compares the first series' archive columns with its
 * table and stops the item unless they match. Item 0 then shows the picker and calls
 * label_restore, so that the series fields follow the current window again. A hook that is empty
 * is skipped.
 */
#include "mainwindow/record_menu.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

namespace record_menu {

namespace {

void clear_drawing(ShellState& shell)
{
    shell.drawing_caption_shown.clear();
    shell.drawing_number.clear();
}

void call(const std::function<void()>& f)
{
    if (f) f();
}

void call(const std::function<void(const QString&)>& f, const QString& arg)
{
    if (f) f(arg);
}

}  // namespace

bool archive_columns_match(const db::RowSet& tablewidth_rows, const QStringList& table_columns)
{
    const int name = tablewidth_rows.fieldIndex(QStringLiteral("名称"));
    if (tablewidth_rows.isEmpty() || table_columns.isEmpty() || name < 0) return false;
    for (int i = 0; i < tablewidth_rows.recordCount(); ++i) {
        // Order counts as well as names: rows A, B pass against columns A, B, C but not against B,
        // A, and a lone column A fails here at i = 1.
        if (i >= table_columns.size()) return false;
        if (table_columns[i] != tablewidth_rows.text(name, i)) return false;
    }
    return true;
}

SeriesCheck series_check(ShellState& shell, int item, const ResetTablewidth& reset)
{
    const db::RowSet series = fun_ml::series_list();
    if (series.isEmpty()) return SeriesCheck::NoSeries;
    refresh_series_labels(shell);

    const QString first = series.text(0, 0);
    const QString system = fun_ml::system_db_path();
    auto read_rows = [&] {
        return accessfield::select_rows(system, accessfield::keys::kTableWidths, first, accessfield::ReadContext());
    };
    auto read_columns = [&] {
        const auto fields = accessfield::table_field_list(system, first);
        return fields ? fields->names : QStringList();
    };
    db::RowSet rows = read_rows();
    QStringList columns = read_columns();
    // The default columns only for a series that truly has neither: a read that
    // failed never leads to the rebuild.
    if (rows.isEmpty() && !rows.failed() && columns.isEmpty() &&
        accessfield::table_exists(system, first) == std::optional<bool>(false)) {
        if (reset) reset(first);
        // Both are read again because reset may have created them; without a reset they stay empty
        // and the check ends in Differs.
        rows = read_rows();
        columns = read_columns();
    }
    // An empty list on either side never matches, so a table whose fields could not be read ends
    // in Differs too.
    if (archive_columns_match(rows, columns)) return SeriesCheck::Passed;

    const QString text = item == 0
                             ? QStringLiteral(
                                   "【项目设置→档案目录】表头和【表结构设置→档案表头】设置不一致\r\r"
                                   "   需重新设置【表结构设置→档案表头】")
                             : first + QStringLiteral(
                                           "系列在【项目设置→档案目录】表头和【表结构设置→档案表头】设置不一致\r\r"
                                           "   需重新在【表结构设置→档案表头】进行设置");
    dialogs::message(text, QString(), dialogs::None);
    return SeriesCheck::Differs;
}

QString series_window_class(const QString& window_name)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window_name);
    return rules && rules->labels_follow_series ? rules->class_name : QString();
}

void label_restore(ShellState& shell, const std::function<QString(const QString& window_name)>& combo_text)
{
    const QString w = shell.window_name;
    const window_rules::WindowRules* rules = window_catalogue::rules_of(w);
    const bool follows = rules && rules->labels_follow_series && rules->labels_follow_series(shell.sub_page);
    // Nothing in the shell has been changed yet, so for other windows the series, caption and
    // layout stay as they were.
    if (!follows || !combo_text) return;
    // Has to be set first: the caption and the layout below are both looked up by this series.
    shell.current_series = combo_text(w);
    shell.drawing_number_caption = fun_ml::drawing_number_caption(shell.current_series);
    shell.record_layout = fun_ml::inspection_series_lookup(shell.current_series);
}

bool run_item(ShellState& shell, int item, const Hooks& hooks)
{
    // Item 2 clears this cell later, once its check has passed, so a failed check leaves it as it
    // was.
    if (item == 3 || item == 4 || item == 5) call(hooks.clear_first_cell);

    switch (item) {
        case 0: {
            // A record window that is current survives; one behind another window is closed.
            if (shell.window_name != QStringLiteral("数据记录")) call(hooks.unload, QStringLiteral("Frm_size_input"));
            if (series_check(shell, 0, hooks.reset) != SeriesCheck::Passed) return false;
            shell.picker_purpose = QStringLiteral("数据记录");
            call(hooks.show_picker);
            // Runs after the picker so that the labels are taken for the window that is current by
            // then.
            label_restore(shell, hooks.series_combo_text);
            call(hooks.picturevisual);
            return true;
        }
        case 2: {
            // Closed before the check, so a failed check leaves this window closed.
            call(hooks.unload, QStringLiteral("Frm_size_check_set"));
            if (series_check(shell, 2, hooks.reset) != SeriesCheck::Passed) return false;
            call(hooks.clear_first_cell);
            clear_drawing(shell);
            call(hooks.open, QStringLiteral("Frm_size_check_set"));
            call(hooks.picturevisual);
            return true;
        }
        case 3:
        case 4: {
            // Items 3 and 4 do not go through series_check, which refreshes the labels for items 0
            // and 2, so it is done here.
            refresh_series_labels(shell);
            call(hooks.open, item == 3 ? QStringLiteral("Frm_size_name_set") : QStringLiteral("Frm_size_wordreport"));
            clear_drawing(shell);
            call(hooks.picturevisual);
            return true;
        }
        case 5:
            call(hooks.open, QStringLiteral("Frm_size_base_set"));
            call(hooks.picturevisual);
            return true;
        default:
            return false;
    }
}

}  // namespace record_menu
