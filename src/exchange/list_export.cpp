/*
 * Turns the list of the current window into a table of texts and passes it to the workbook writers
 * in mod_tool. data_export drives the rest: it checks the window and the right, asks member_of
 * what to take, then builds the table with list_table, or with record_table for the coloured
 * export. Cells lie in one flat vector row by row, captions first, and the colours run parallel to
 * it, so both depend on each row holding exactly table.columns cells.
 */
#include "exchange/list_export.h"

#include "data/lookups.h"
#include "data/value_lists.h"
#include "exchange/mod_tool.h"
#include "inspection/classify.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "startup/rights.h"

#include <algorithm>

namespace list_export {

namespace {

const QString kListView1 = QStringLiteral("ListView1");
const QString kListView2 = QStringLiteral("ListView2");

Member plain(const QString& list, int dropped, const QString& sheet)
{
    return Member{list, dropped, sheet, false};
}

}  // namespace

// A coarser gate than member_of: a window may pass here and still yield no member on some
// sub-page, and data_export then ends without a message.
bool window_exports(const QString& window_name)
{
    static const QStringList windows{QStringLiteral("系统基础数据"), QStringLiteral("顾客名称"),
                                     QStringLiteral("产品要求"),     QStringLiteral("使用日志"),
                                     QStringLiteral("分发邮件"),     QStringLiteral("数据记录"),
                                     QStringLiteral("项目设置"),     QStringLiteral("表结构设置"),
                                     QStringLiteral("报告设置"),     QStringLiteral("记录基础数据")};
    return windows.contains(window_name);
}

std::optional<Member> member_of(const ShellState& shell)
{
    const QString& w = shell.window_name;
    const QString& page = shell.sub_page;
    // These windows are settled by name alone; the sub-page plays no part, and the window name
    // becomes the sheet name.
    if (w == QStringLiteral("系统基础数据") || w == QStringLiteral("顾客名称") || w == QStringLiteral("产品要求") ||
        w == QStringLiteral("使用日志") || w == QStringLiteral("记录基础数据"))
        return plain(kListView1, 0, w);
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (w == QStringLiteral("分发邮件")) {
        // The last two columns stay out of the sheet: a list of 7 captions gives a table of 5
        // columns.
        if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) return plain(kListView1, 2, page);
        if (page == QStringLiteral("人员管理")) return plain(kListView1, 0, page);
        return std::nullopt;
    }
    if (w == size_input::kWindow) {
        // The one coloured member. data_export sends it to record_table, which reads ListView1
        // itself and uses neither the list name nor the dropped count given here.
        if (page == size_input::kRecordsPage) return Member{kListView1, 0, drawing, true};
        if (page == size_input::kProcessPage) return plain(kListView2, 0, drawing);
        return std::nullopt;
    }
    if (w == QStringLiteral("项目设置")) {
        if (page == QStringLiteral("档案目录")) return plain(kListView1, 0, page);
        if (page == QStringLiteral("检验项目")) return plain(kListView1, 4, drawing);
        return std::nullopt;
    }
    if (w == QStringLiteral("表结构设置")) return plain(kListView1, 0, page);
    if (w == QStringLiteral("报告设置")) {
        if (page == QStringLiteral("模板清单") || page == QStringLiteral("模板设置")) return plain(kListView1, 1, page);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ColouredTable> record_table(const ShellState& shell, const ListTools& tools,
                                          const QStringList& entry_captions)
{
    const ShellState::ColumnCounts& counts = shell.column_counts;
    const QStringList captions = tools.list_captions(kListView1);
    // The 2 stands for the 序号 and 日期 columns ahead of the record's own cells: counts of 3, 5 and 1
    // require 11 captions. The rules below are placed by these counts, so a list of another width
    // must not get that far.
    if (counts.header + counts.items + counts.footer + 2 != captions.size()) {
        dialogs::message(QStringLiteral("表头错误"), QString(), dialogs::None);
        return std::nullopt;
    }
    const std::vector<bool> ticks = tools.list_ticks(kListView1);
    // none_of is also true for an empty vector, so a list without rows ends with this same notice.
    if (std::none_of(ticks.begin(), ticks.end(), [](bool t) { return t; })) {
        dialogs::notice(QStringLiteral("请勾选要导出的数据"), dialogs::None, 1800);
        return std::nullopt;
    }
    ColouredTable out;
    // No column is dropped, which keeps the table's column numbers equal to the list's; the rules
    // address cells by them.
    out.table = list_table(tools, kListView1, 0, true);
    const sheet::Table& table = out.table;
    // Each item its own rule: its limits, and its own value list for a text item.
    const size_input::ValueListReader lists = [](const QString& name) { return value_lists::series_name_list(name); };
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    const auto rules = size_input::item_rules(drawing, counts, entry_captions, lists, table.columns);
    // Every cell starts at 0, no fill. The caption row, columns without a rule and values that
    // classify_value cannot judge simply keep it.
    out.colours.assign(table.cells.size(), 0);
    for (int r = 1; r < table.rows(); ++r) {
        for (const auto& [col, rule] : rules) {
            const std::string& v = table.at(r, col);
            if (const auto c = entry::classify_value(QString::fromUtf8(v.data(), qsizetype(v.size())), rule))
                out.colours[std::size_t(r) * std::size_t(table.columns) + std::size_t(col)] = c->colour;
        }
    }
    return out;
}

sheet::Table list_table(const ListTools& tools, const QString& list, int dropped_columns, bool ticked_only)
{
    sheet::Table t;
    const QStringList captions = tools.list_captions(list);
    // Clamped at 0, so dropping more columns than there are captions gives a table without cells
    // instead of a negative width.
    t.columns = std::max(0, int(captions.size()) - dropped_columns);
    if (t.columns == 0) return t;
    // Room for all rows plus the caption row; with ticked_only this is an upper bound.
    t.cells.reserve(std::size_t(tools.list_row_count(list) + 1) * std::size_t(t.columns));
    for (int c = 0; c < t.columns; ++c) t.cells.push_back(captions.at(c).toStdString());
    // The views do not own their bytes, so each cell is copied into the table. A row with fewer
    // cells than columns is padded with empty texts, since a short row would shift all cells after
    // it; cells past t.columns are passed over, which is how the dropped columns stay out.
    tools.visit_rows(list, ticked_only, [&t](int, const QByteArrayView* cells, int count) {
        for (int c = 0; c < t.columns; ++c)
            t.cells.emplace_back(c < count ? std::string(cells[c].data(), std::size_t(cells[c].size()))
                                           : std::string());
    });
    return t;
}

void data_export(ShellState& shell, const ListTools* tools, const QStringList& entry_captions,
                 SpreadsheetEnvironment& env)
{
    if (!window_exports(shell.window_name)) {
        dialogs::notice(shell.window_name + QStringLiteral("不支持数据导出"), dialogs::None, 1800);
        return;
    }
    if (!fun_ml::right_check(shell)) {
        shell.command_path.clear();
        return;
    }
    const std::optional<Member> m = member_of(shell);
    // The order matters: tools is tested for null before has_list is called on it.
    if (!m || !tools || !tools->has_list(m->list)) return;
    if (m->coloured) {
        // record_table has already told the user why when it returns nothing, so no message is
        // added here.
        if (const auto t = record_table(shell, *tools, entry_captions))
            mod_tool::array_to_excel_colour(env, m->sheet_name, t->table, t->colours);
        return;
    }
    // Ticks are ignored on this road: all lines of the list are exported.
    mod_tool::array_to_excel(env, m->sheet_name, list_table(*tools, m->list, m->dropped_columns, false));
}

}  // namespace list_export
