/*
 * Turns the text of an inspection-item cell into a tolerance class and a background colour.
 * classify_value fetches the limits of the item's record, splits the text at "-", ranks the
 * numeric parts against the limits and merges the ranks, then looks up the colour of the merged
 * class in the first colour row. An empty optional means no verdict, which differs from colour 0,
 * the result for a value inside its limits.
 */
#include "entry/classify.h"

#include "entry/entry_cells.h"
#include "platform/dialogs.h"

namespace entry {

std::optional<ItemLimits> item_limits(const db::RowSet& item_rows, int record)
{
    if (record < 0 || record >= item_rows.recordCount() || item_rows.fieldCount() < 8) return std::nullopt;
    // One empty field among the five voids the whole set, so a partly filled item counts as having
    // no limits.
    for (int f = 3; f <= 7; ++f)
        if (item_rows.at(f, record).isEmptyText()) return std::nullopt;
    ItemLimits l;
    l.nominal_text = item_rows.text(3, record);
    l.nominal = leading_number(l.nominal_text);
    l.upper = leading_number(item_rows.text(4, record));
    l.inner_upper = leading_number(item_rows.text(5, record));
    l.inner_lower = leading_number(item_rows.text(6, record));
    l.lower = leading_number(item_rows.text(7, record));
    return l;
}

int tolerance_class(double x, const ItemLimits& limits)
{
    // The tests run upwards, so each relies on the ones before it, and a value on a limit takes
    // the milder class. With limits 9.8, 9.9, 10.1 and 10.2, the value 9.8 gives kBelowInnerLower,
    // 9.9 and 10.1 give kInside, and 10.2 gives kAboveInnerUpper.
    if (x < limits.lower_limit()) return kBelowLower;
    if (x < limits.inner_lower_limit()) return kBelowInnerLower;
    if (x <= limits.inner_upper_limit()) return kInside;
    if (x <= limits.upper_limit()) return kAboveInnerUpper;
    return kAboveUpper;
}

int combine_class(int so_far, int part_class)
{
    // An outer class replaces whatever came before, even the opposite outer class; an inner class
    // replaces only kInside, so the first inner one stays.
    switch (part_class) {
        case kBelowLower:
        case kAboveUpper:
            return part_class;
        case kBelowInnerLower:
        case kAboveInnerUpper:
            return so_far == kInside ? part_class : so_far;
        default:
            return so_far;
    }
}

QString tolerance_class_name(int cls)
{
    switch (cls) {
        case kAboveUpper:
            return QStringLiteral("超上偏差");
        case kAboveInnerUpper:
            return QStringLiteral("超上内控");
        case kBelowInnerLower:
            return QStringLiteral("超下内控");
        case kBelowLower:
            return QStringLiteral("超下偏差");
        default:
            return QString();
    }
}

int class_colour_field(int cls)
{
    switch (cls) {
        case kAboveUpper:
            return 1;
        case kAboveInnerUpper:
            return 2;
        case kBelowInnerLower:
            return 3;
        case kBelowLower:
            return 4;
        default:
            // No field carries a colour for kInside; colour_of_field rejects 0.
            return 0;
    }
}

std::optional<int> colour_of_field(const db::RowSet& colour_rows, int field)
{
    if (field < 1 || colour_rows.recordCount() < 1 || field >= colour_rows.fieldCount()) return std::nullopt;
    const db::Value& v = colour_rows.at(field, 0);
    if (v.isEmptyText()) return std::nullopt;
    return int(leading_number(v.toString()));
}

bool value_list_contains(const db::RowSet& value_list, const QString& text)
{
    if (value_list.fieldCount() < 2) return false;
    for (int r = 0; r < value_list.recordCount(); ++r)
        if (value_list.text(1, r) == text) return true;
    return false;
}

std::optional<Classified> classify_value(const QString& value, int column, const db::RowSet& colour_rows,
                                         const db::RowSet& item_rows, const db::RowSet& value_list,
                                         const ShellState& shell)
{
    Classified result{value, 0, kInside};
    // Tested before the limits, so the mark is accepted even for an item that has none.
    if (value == no_check_mark()) return result;

    // With 3 header columns, column 5 is record 0.
    const auto limits = item_limits(item_rows, column - shell.column_counts.header - 2);
    if (!limits) return std::nullopt;

    if (value.isEmpty()) return result;
    const QStringList parts = value.split(QLatin1Char('-'));
    // "1-2-3" gives three parts and is refused; "1-2" gives two and goes on.
    if (parts.size() >= 3) {
        dialogs::notice(value + QStringLiteral("最多只能两个数据"), dialogs::None, 1200);
        return std::nullopt;
    }

    int cls = kInside;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (const auto x = numeric_value(part)) {
            cls = combine_class(cls, tolerance_class(*x, *limits));
            // Only the last part sets the colour from the merged class: a first part above the
            // upper limit still colours a second part that lies inside.
            if (i == parts.size() - 1) {
                if (cls == kInside) {
                    result.colour = 0;
                } else {
                    const auto colour = colour_of_field(colour_rows, class_colour_field(cls));
                    if (!colour) return std::nullopt;
                    result.colour = *colour;
                }
            }
        } else {
            // A text part leaves the class alone and is judged by the list; unlisted text takes
            // the colour of field 1, the one kAboveUpper uses.
            const bool listed = !value_list.isEmpty() && value_list_contains(value_list, part);
            if (listed) {
                result.colour = 0;
            } else {
                const auto colour = colour_of_field(colour_rows, 1);
                if (!colour) return std::nullopt;
                result.colour = *colour;
            }
        }
    }
    result.tolerance_class = cls;
    return result;
}

}  // namespace entry
