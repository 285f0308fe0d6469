/*
 * Grades measured values against the limits of their item and picks the colour to show. item_rule
 * gathers limits, colours and listed texts from the rows once; classify_value then works from that
 * rule alone, grading numeric parts with tolerance_class and combine_class and looking text parts
 * up in the list. Throughout, nullopt means that no answer could be given, while colour 0 is an
 * answer: no class colour.
 */
#include "inspection/classify.h"

#include "inspection/colours.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"

namespace entry {

std::optional<ItemLimits> item_limits(const db::RowSet& item_rows, int record)
{
    // Field 7 is the highest one read, hence at least 8 fields.
    if (record < 0 || record >= item_rows.recordCount() || item_rows.fieldCount() < 8) return std::nullopt;
    // One empty field among the five voids the whole row, so limits are never partly filled.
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

// Tests from the bottom up, which presumes lower ≤ inner lower ≤ inner upper ≤ upper. A value
// exactly on a limit belongs to the milder class. With limits 48, 49, 51 and 52: 47 gives -3, 48
// gives -2, 49 and 51 give 0, 52 gives 2 and 53 gives 3.
int tolerance_class(double x, const ItemLimits& limits)
{
    if (x < limits.lower_limit()) return kBelowLower;
    if (x < limits.inner_lower_limit()) return kBelowInnerLower;
    if (x <= limits.inner_upper_limit()) return kInside;
    if (x <= limits.upper_limit()) return kAboveInnerUpper;
    return kAboveUpper;
}

// The first inner-limit class stays against a later one, but an outer class replaces whatever came
// before: 2 then -2 stays 2, 3 then 2 stays 3, 3 then -3 becomes -3.
int combine_class(int so_far, int part_class)
{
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
            return 0;
    }
}

std::optional<int> colour_of_field(const db::RowSet& colour_rows, int field)
{
    // Field 0 is refused as well; it is what class_colour_field gives for a class without a
    // colour.
    if (field < 1 || colour_rows.recordCount() < 1 || field >= colour_rows.fieldCount()) return std::nullopt;
    const db::Value& v = colour_rows.at(field, 0);
    if (v.isEmptyText()) return std::nullopt;
    return colour_number(v.toString());
}

bool value_list_contains(const db::RowSet& value_list, const QString& text)
{
    if (value_list.fieldCount() < 2) return false;
    for (int r = 0; r < value_list.recordCount(); ++r)
        if (value_list.text(1, r) == text) return true;
    return false;
}

ItemRule item_rule(int column, const db::RowSet& colour_rows, const db::RowSet& item_rows, const db::RowSet& value_list,
                   int header_fields)
{
    ItemRule rule;
    // Item rows begin after 序号, 日期 and the header fields: with 3 header fields, column 5 is item
    // record 0. Column 4 gives -1, which item_limits turns into no limits.
    rule.limits = item_limits(item_rows, column - header_fields - 2);
    for (int field = 1; field <= 4; ++field) rule.colours[std::size_t(field)] = colour_of_field(colour_rows, field);
    // Kept apart from the set of texts: a value list with rows but fewer than 2 fields still
    // counts as a list, and then no text is found in it.
    rule.has_value_list = !value_list.isEmpty();
    if (value_list.fieldCount() >= 2)
        for (int r = 0; r < value_list.recordCount(); ++r) rule.listed.insert(value_list.text(1, r));
    return rule;
}

namespace {

// The colour of a numeric last part: none inside, else the class's field.
std::optional<int> class_colour(int cls, const ItemRule& rule)
{
    // Inside needs no colour row, so such a value gets its result even when the colours are
    // missing.
    if (cls == kInside) return 0;
    return rule.colours[std::size_t(class_colour_field(cls))];
}

// The colour of a text part: none when its value list holds it, else field 1.
std::optional<int> text_colour(const QString& part, const ItemRule& rule)
{
    // Without a value list each text part takes the colour of field 1, the same one as for a
    // number above the upper limit.
    if (rule.has_value_list && rule.listed.contains(part)) return 0;
    return rule.colours[1];
}

}  // namespace

std::optional<Classified> classify_value(const QString& value, const ItemRule& rule)
{
    Classified result{value, 0, kInside};
    // A list colours every cell of a column by its rule: the common cases
    // (the placeholder, an empty cell, one part) make no copy of the value.
    static const QString placeholder = no_check_mark();
    // Tested before the limits, so the placeholder gets colour 0 even for an item without limits.
    // An empty value, tested after them, gives no result in that case.
    if (value.size() == placeholder.size() && value == placeholder) return result;
    if (!rule.limits) return std::nullopt;
    if (value.isEmpty()) return result;

    const QChar dash = QLatin1Char('-');
    const qsizetype first = value.indexOf(dash);
    if (first >= 0 && value.indexOf(dash, first + 1) >= 0) {
        dialogs::notice(value + QStringLiteral("最多只能两个数据"), dialogs::None, 1200);
        return std::nullopt;
    }
    // One part, or two around the one "-".
    const QString second_parts[2] = {first < 0 ? QString() : value.left(first),
                                     first < 0 ? QString() : value.mid(first + 1)};
    const int count = first < 0 ? 1 : 2;

    int cls = kInside;
    for (int i = 0; i < count; ++i) {
        const QString& part = first < 0 ? value : second_parts[i];
        std::optional<int> colour;
        if (const auto x = numeric_value(part)) {
            // With limits 48, 49, 51 and 52, "51.5-49" grades 2 and then 0; the class stays 2, and
            // the last part takes the colour of that combined class, not of its own.
            cls = combine_class(cls, tolerance_class(*x, *rule.limits));
            if (i < count - 1) continue;  // only the last numeric part sets the colour
            colour = class_colour(cls, rule);
        } else {
            // A text after a number sets the colour while the number's class is kept; a text
            // before a number has its colour overwritten by the number's.
            colour = text_colour(part, rule);
        }
        // A colour missing for either part leaves the whole value without a result.
        if (!colour) return std::nullopt;
        result.colour = *colour;
    }
    result.tolerance_class = cls;
    return result;
}

std::optional<Classified> classify_value(const QString& value, int column, const db::RowSet& colour_rows,
                                         const db::RowSet& item_rows, const db::RowSet& value_list, int header_fields)
{
    // Builds the whole rule, value list included, for this one value; a loop over a column should
    // build the rule once and use the other overload.
    return classify_value(value, item_rule(column, colour_rows, item_rows, value_list, header_fields));
}

}  // namespace entry
