// Colour numbers, as the settings grid and the record tables store them:
// red + 256 × green + 65536 × blue.
#pragma once

#include <QColor>

namespace entry {

// White, the colour of a value inside its tolerance.
constexpr int kWhite = 16777215;

// The colour of a colour number; bits above blue are ignored.
inline QColor colour_of_number(int number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}
// The colour number of a colour.
inline int number_of_colour(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

}  // namespace entry
