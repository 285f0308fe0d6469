// The moves, deletes and picks of 报告设置 on its two pages.
//
// 模板清单 (table wordreport): a line is the template of one drawing of a
// series, found by its 图号 (list column 4) and 系列 (list column 2).
// 模板设置 (table reportlist): a line is one cell of a template's cell map,
// found by its 自动编号 (list column 9, a number) and 报告模板 (list column 2).
// A cell-map line shown without its 自动编号 (typed in since the list was
// read) cannot be found again: such a list is neither reordered nor deleted
// from until it is read afresh.
#pragma once

#include "lists/list_frame.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace report_set_steps {

inline const QString kTemplateList = QStringLiteral("模板清单");
inline const QString kCellMap = QStringLiteral("模板设置");

// List columns (0-based) the steps read.
inline constexpr int kSeriesColumn = 1;      // 系列 (模板清单)
inline constexpr int kTemplateColumn = 1;    // 报告模板 (模板设置)
inline constexpr int kDrawingColumn = 3;     // 图号 (模板清单)
inline constexpr int kAutonumberColumn = 8;  // 自动编号 (模板设置)

// The table of a page: wordreport or reportlist; empty for any other text.
QString table_of(const QString& sub_page);
// The key by which a line of the page finds its stored row; no columns for any other page.
list_frame::RowKey row_key(const QString& sub_page);

// The template names of both tables, each once: those of wordreport first,
// then those of reportlist, in the order they first come. nullopt when the
// file cannot be read, `failure` naming why.
std::optional<QStringList> template_names(const QString& path, QString& failure);

// The refusal of a move on 模板设置 once the first/last-row test has passed: a
// line without its 自动编号 ("新数据需重新加载才可上下移动", titled 提示, 1500 ms).
list_frame::MoveRefusal move_refusal(const QString& sub_page);

// The delete chain of the page. Only the administrator deletes; the list must
// show exactly the stored lines of the series or template chosen, and on
// 模板设置 every line its 自动编号. The deletes, the renumbering and the
// stored order run in one transaction.
list_frame::DeleteSteps delete_steps(const QString& sub_page);

// The pick of a line for 修改.
struct Pick {
    enum Kind {
        Empty,         // the list is empty ("没有记录可修改" shown)
        Blocked,       // 模板设置: a line from the picked one to the last lacks its 自动编号 (box shown)
        NoneSelected,  // nothing is loaded
        Duplicate,     // another line has the picked line's 序号 (notice shown)
        Row,
    } kind = Empty;
    QString key;         // the picked key: 图号, or 行号\列号\类型\数据字段
    bool found = false;  // the stored row was read
    QStringList cells;   // its columns in table order, Null as empty text
};
// Picks the selected line of the page, shows the pick's refusals and reads
// the stored row.
Pick pick_row(const QString& path, const QString& sub_page, const std::vector<list_frame::Line>& lines, int selected);

// The template named in the selected line: its text in the first column
// headed "报告模板"; empty when there is no such column, no selected line or
// an empty cell.
QString selected_template(const QStringList& headers, const std::vector<list_frame::Line>& lines, int selected);

}  // namespace report_set_steps
