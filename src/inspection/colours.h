// The colours of the inspection classes, as colour numbers.
#pragma once

#include "inspection/numbers.h"
#include "platform/desktop/colour_numbers.h"

#include <QString>

#include <cmath>
#include <optional>

namespace entry {

// White, the colour of a value inside its tolerance.
constexpr int kWhite = 16777215;

using colour_numbers::colour_of_number;
using colour_numbers::number_of_colour;

// The colour number a stored text holds, read alike wherever a colour is
// shown: the text is a number (blanks around it allowed) whose nearest whole
// number is a colour number, 0 to white, as the colour chooser writes them.
// Anything else, a negative or too large number included, is no colour.
inline std::optional<int> colour_number(const QString& text)
{
    const std::optional<double> v = numeric_value(text);
    if (!v) return std::nullopt;
    const std::optional<qint64> n = whole_within(std::round(*v), 0, kWhite);
    if (!n) return std::nullopt;
    return int(*n);
}

}  // namespace entry
