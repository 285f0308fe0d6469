// Colour numbers, as the settings grid, the record tables and the colour
// chooser hold them: red + 256 × green + 65536 × blue.
#pragma once

#include <QColor>

namespace colour_numbers {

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

}  // namespace colour_numbers
