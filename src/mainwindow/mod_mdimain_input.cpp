/*
 * Looks up in the window catalogue whether a window shows the entry area and where its move
 * commands go, and works out from the rows of 过程参数 which item cells of a process step stay empty
 * and which get "/".
 */
#include "mainwindow/mod_mdimain_input.h"

#include "data/db_files.h"
#include "inspection/numbers.h"
#include "mainwindow/layout_engine.h"
#include "shell/window_catalogue.h"

namespace mod_mdimain_input {

std::optional<bool> entry_area_visible(const QString& window)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window);
    if (!rules) return std::nullopt;
    return rules->entry_area;
}

QString move_target(const QString& window)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window);
    return rules ? rules->move_target : QString();
}

QString move_refusal()
{
    return QStringLiteral("当前窗口不支持本操作");
}

std::optional<ItemCells> data_label_change(const ShellState& shell, bool force)
{
    // With the keep-values option on, a save, a mode switch or the opening of a
    // drawing leaves the item cells as they are. The flags read padded with "0".
    const QChar keep = shell.option_flags.isEmpty() ? QLatin1Char('0') : shell.option_flags.at(0);
    if (!force && keep != QLatin1Char('0')) return std::nullopt;

    const double process = entry::leading_number(shell.process_number());
    db::RowSet rows;
    {
        db::Connection c = fun_ml::connect(fun_ml::system_db_path());
        if (!c.isOpen()) return std::nullopt;
        rows = c.query(
            QStringLiteral("SELECT * FROM \"过程参数\" WHERE \"操作\" = ? AND \"图号\" = ? AND \"工序编号\" = ? "
                           "ORDER BY \"工序编号\", \"检验序号\""),
            {shell.window_name, shell.drawing_number, process});
    }
    // Column 4 is read by position below, so a result with rows needs at least five columns.
    if (rows.failed() || (!rows.isEmpty() && rows.fieldCount() < 5)) return std::nullopt;

    const int items = shell.column_counts.items;
    ItemCells cells;
    cells.first_cell = shell.column_counts.header;
    // A result without texts is still a result, unlike nullopt.
    if (items <= 0) return cells;
    // A step without rows leaves every cell empty instead of marking them all "/".
    if (rows.isEmpty()) {
        cells.texts.assign(std::size_t(items), QString());
        return cells;
    }
    // Each item starts marked and a row with its number clears it: 3 items and rows for 1 and 3
    // give "", "/", "". A number such as 0, 2.5 or 4 is skipped, which keeps the index in range.
    std::vector<bool> marked(std::size_t(items), true);
    for (int r = 0; r < rows.recordCount(); ++r) {
        const double k = entry::leading_number(rows.text(4, r));
        if (k >= 1 && k <= items && k == double(qint64(k))) marked[std::size_t(k) - 1] = false;
    }
    for (bool m : marked) cells.texts.push_back(m ? QStringLiteral("/") : QString());
    return cells;
}

}  // namespace mod_mdimain_input
