// Whole numbers read out of texts the archive code is handed: layout texts,
// stored counts and lengths. A text gives the whole part of its leading
// number, held within a bound far beyond any count or length a table can take,
// so that a stored value of any size reads as a number its reader can test
// against its own limits, and never overflows an int.
#pragma once

#include <QString>

namespace whole_numbers {

constexpr int kBound = 1'000'000'000;

// The whole part of the text's leading number (entry::leading_number), held
// within −kBound … kBound; a text that begins with no number gives 0.
int read(const QString& text);

// Whether the text is a number (entry::is_numeric) whose whole part lies from
// low to high: the test a stored count or length meets before it is used.
bool within(const QString& text, int low, int high);

}  // namespace whole_numbers
