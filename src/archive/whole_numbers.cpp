#include "archive/whole_numbers.h"

#include "inspection/numbers.h"

#include <algorithm>
#include <cmath>

namespace whole_numbers {

int read(const QString& text)
{
    const double v = entry::leading_number(text);
    if (std::isnan(v)) return 0;
    return int(std::trunc(std::clamp(v, double(-kBound), double(kBound))));
}

bool within(const QString& text, int low, int high)
{
    if (!entry::is_numeric(text)) return false;
    const int n = read(text);
    return n >= low && n <= high;
}

}  // namespace whole_numbers
