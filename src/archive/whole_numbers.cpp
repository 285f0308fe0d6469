/*
 * Turns text into integers, leaning on the entry helpers for parsing and range checks.
 */
#include "archive/whole_numbers.h"

#include "inspection/numbers.h"

namespace whole_numbers {

int read(const QString& text)
{
    const double v = entry::leading_number(text);
    if (const auto n = entry::whole_within(v, -kBound, kBound)) return int(*n);
    // Beyond the bound the sign picks the end: "5000000000" gives 1000000000.
    return v > 0 ? kBound : -kBound;
}

bool within(const QString& text, int low, int high)
{
    return entry::is_numeric(text) && entry::whole_within(*entry::numeric_value(text), low, high).has_value();
}

}  // namespace whole_numbers
