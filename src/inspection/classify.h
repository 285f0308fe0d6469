// Tolerance classes of measured values and the colour each class takes.
//
// classify_value reads nothing from the database: the caller hands in the
// settings grid (colour row = record 0), the drawing's inspection items in
// 序号 order and the item's value list, read once for a whole list.
#pragma once

#include "platform/db/db.h"

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace entry {

// tolerance_class codes; −1 and 1 are never produced.
enum ToleranceClass : int {
    kAboveUpper = 3,       // 超上偏差
    kAboveInnerUpper = 2,  // 超上内控
    kInside = 0,
    kBelowInnerLower = -2,  // 超下内控
    kBelowLower = -3,       // 超下偏差
};

// The placeholder of an item that is not inspected in a record.
inline QString no_check_mark()
{
    return QStringLiteral("/");
}
// The mark that begins the name of a text-type item.
inline QString text_item_marker()
{
    return QStringLiteral("▲");
}

// Nominal value and signed deviations of one inspection item.
struct ItemLimits {
    QString nominal_text;  // as stored
    double nominal = 0, upper = 0, inner_upper = 0, inner_lower = 0, lower = 0;

    double upper_limit() const { return nominal + upper; }
    double inner_upper_limit() const { return nominal + inner_upper; }
    double inner_lower_limit() const { return nominal + inner_lower; }
    double lower_limit() const { return nominal + lower; }
};

// The limits of item row `record` (fields 3-7: 基准值, 上偏差, 上内控, 下内控,
// 下偏差); nullopt when the row or one of its values is missing.
std::optional<ItemLimits> item_limits(const db::RowSet& item_rows, int record);

// The class of one reading by its own test.
int tolerance_class(double x, const ItemLimits& limits);
// The class so far after one more reading: ±3 always replaces it, ±2 only while it is 0.
int combine_class(int so_far, int part_class);
// 超上偏差, 超上内控, 超下内控, 超下偏差; empty for 0.
QString tolerance_class_name(int cls);
// The colour-row field of a class: 3 → 1, 2 → 2, −2 → 3, −3 → 4, otherwise 0.
int class_colour_field(int cls);
// Field 1-4 of the colour row as a colour number (colour_number); nullopt when
// the grid lacks it or it holds no colour number.
std::optional<int> colour_of_field(const db::RowSet& colour_rows, int field);
// Whether a value list holds the text as one of its 名称 values (field 1), exactly.
bool value_list_contains(const db::RowSet& value_list, const QString& text);

struct Classified {
    QString value;
    int colour = 0;           // 0: no class colour
    int tolerance_class = 0;  // over the numeric parts
};

// What classifying the values of one record column needs, read from the rows
// once: a list colours thousands of cells of each column with the same rule.
struct ItemRule {
    std::optional<ItemLimits> limits;           // none: the item row or a limit is missing
    std::array<std::optional<int>, 5> colours;  // fields 1-4 of the colour row (0 unused)
    bool has_value_list = false;
    QSet<QString> listed;  // the 名称 values of the value list
};

// The rule of the record column `column` (序号 0, 日期 1, then the record's
// cells), whose record begins with `header_fields` header fields (the first of
// the column counts). An empty value_list means the item has no list.
ItemRule item_rule(int column, const db::RowSet& colour_rows, const db::RowSet& item_rows, const db::RowSet& value_list,
                   int header_fields);

// Classifies one value by its column's rule. Three "-"-separated parts show
// "<value>最多只能两个数据" and give no result; a missing item row, limit or
// colour row gives no result silently.
std::optional<Classified> classify_value(const QString& value, const ItemRule& rule);

// The same for a single value, reading its column's rule from the rows.
std::optional<Classified> classify_value(const QString& value, int column, const db::RowSet& colour_rows,
                                         const db::RowSet& item_rows, const db::RowSet& value_list, int header_fields);

}  // namespace entry
