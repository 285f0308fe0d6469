// The Word report of the record window 数据记录, before any document is
// touched: which template a drawing uses and how it runs (table wordreport),
// how many copies of the template's table (pages) it needs, and where each
// value of the ticked records goes, as the template's cell map (table
// reportlist) says. The result is a plan of placements that the filling
// applies to the document (records/word_report).
//
// Rows, columns and tables are counted from 1, as Word counts them. Item i is
// counted from 0 (its number is i + 1); ticked record k from 1.
#pragma once

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace report_plan {

// ---- The four reads ---------------------------------------------------------

// For table "wordreport": 报告模板 and 备注 of the rows whose 图号 is the
// drawing; for any other table (a series table): its 图片 and 图片路径 of those
// rows. Empty when no row matches or the read fails.
db::RowSet mbnamequery(const QString& db_path, const QString& table, const QString& drawing);

// The listed columns of the drawing's sizebase_data rows in 序号 order
// (record i is item i); empty when no row matches or the read fails.
db::RowSet query_sizebase_rows(const QString& db_path, const QString& drawing, const QStringList& columns);

// The page count of a template in an orientation (its 备注) for `items`
// items, from the template's reportlist rows in systemdata.mdb; in the default
// orientation items is raised by the number of "/" rows. A missing
// systemdata.mdb shows "systemdata.mdb文件不存在" and gives 0; a failed read
// counts as no rows.
int query_report_layout(int& items, const QString& template_name, const QString& remark);

// True when no 检验表头 and no 检验表尾 row of any series carries the name
// (the report's use: table "检验表头", series empty).
bool field_name_is_free(const QString& table, const QString& name, const QString& series);

// ---- Template and cell map --------------------------------------------------

enum class Orientation {
    ItemsDown,    // the default: items down the rows, records across the columns
    ItemsAcross,  // 备注 exactly "检验项目横向"
};
Orientation orientation_of(const QString& remark);

struct Template {
    QString name;    // 报告模板
    QString remark;  // 备注
    Orientation orientation() const { return orientation_of(remark); }
};

// The template of the drawing: none gives the notice
// "没有定义报告模板，需先在【报告设置→模板清单】中定义" (1200 ms) and nullopt; several
// give the box drawing + "定义了多个模板，调用第一个" titled "错误提示" and the first.
std::optional<Template> find_template(const QString& drawing);

// A 行号 or 列号 text: a whole number, a range "a-b" (two numbers joined by
// exactly one "-"), or "/" (行号 of 检验表头 and 检验表尾 rows). Any other text
// counts as a fixed number by its leading digits (0 without any).
struct Span {
    int first = 0;
    int count = 1;  // b − a + 1 for a range
    bool range = false;
    bool slash = false;
};
Span parse_span(const QString& text);

// One reportlist row.
struct Rule {
    QString row;      // 行号
    QString column;   // 列号
    QString kind;     // 类型
    QString field;    // 数据字段
    QString picture;  // 图片
};
// The rows of a template as select_rows gives them, read by column name, in
// the order given (the read orders them by 序号). A Null reads as empty.
std::vector<Rule> rules_from(const db::RowSet& rows);

// The page count of query_report_layout over rules already read.
int page_count(const std::vector<Rule>& rules, Orientation orientation, int& items);

// ---- The ticked records -----------------------------------------------------

// One cell of a ticked list row: its text as the list shows it, and for an
// item column the shown value and colour of its class (0: none).
struct ReportCell {
    QString text;
    int shading = 0;
};
using ReportRecord = std::vector<ReportCell>;  // one per list column, from 0

// The tick scan: the reference record of header and footer rules is the first
// ticked row with an item cell whose text colour is not black, else the last
// ticked row; ticked_colours[k][j] is the text colour of item j of ticked row
// k. nullopt without a ticked row.
struct TickScan {
    int reference = 0;  // index into the ticked rows
    bool out_of_tolerance = false;
};
std::optional<TickScan> scan_ticks(const std::vector<std::vector<int>>& ticked_colours);

// ---- The plan ---------------------------------------------------------------

inline constexpr int kEveryTable = 0;  // every table of the document
inline constexpr int kLastTable = -1;  // the document's last table

struct Placement {
    enum Kind {
        Text,         // text into the cell, with its shading when not 0
        ItemPicture,  // a 检验项目 value naming a picture: h × 2/3 by w × 4/5 of the cell, half a line before
        RulePicture,  // a 图片 rule: the cell's height, the picture's own proportions
        SlashRow,     // text (the field's name) into the cell, value into the next one merged to the row's last cell
    };
    Kind kind = Text;
    int table = 1;  // from 1, or kEveryTable, kLastTable
    int row = 0, column = 0;
    QString text;     // Text, SlashRow: the label
    QString value;    // SlashRow: the value
    int shading = 0;  // Text: a colour number, 0 for none
    QString picture;  // ItemPicture, RulePicture: the path relative to the program folder, as data gives it

    bool operator==(const Placement&) const = default;
};

struct Notice {
    QString text;
    int timeout_ms = 0;

    bool operator==(const Notice&) const = default;
};

struct Plan {
    std::vector<Placement> placements;  // in the order they are applied
    std::vector<Notice> notices;        // auto-closing notices, in order
};

struct Input {
    Orientation orientation = Orientation::ItemsDown;
    int pages = 1;
    int header = 0, items = 0, footer = 0;  // H, N, F
    QStringList captions;                   // the list's column captions, H + N + F + 2
    std::vector<ReportRecord> ticked;       // the ticked rows in list order
    int reference = 0;                      // index into ticked (scan_ticks)
    std::vector<Rule> rules;                // in 序号 order
    QStringList item_columns;               // the column names of sizebase_data
    // The values of one sizebase_data column for the drawing's items in 序号
    // order (query_sizebase_rows); empty when there are none.
    std::function<QStringList(const QString& column)> item_values;
    // The drawing's first archive picture (图片路径 + "\" + the first name of
    // 图片); empty when it has none. Asked only by a 图片 rule without 图片.
    std::function<QString()> archive_picture;
    // Whether a header or footer field of that name is defined (not free).
    std::function<bool(const QString& name)> field_defined;
};

// The placements of both walks over the cell map: first the 检验项目 and
// 检验数据 rules, then the 图片, 检验表头 and 检验表尾 rules; rules of any other
// 类型 are passed over.
Plan build(const Input& input);

}  // namespace report_plan
