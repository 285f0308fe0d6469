// Reading numbers out of texts: the whole-text number test of the entry cells
// and the leading number that every other reading of a stored or typed text
// takes.
#pragma once

#include <QString>

#include <optional>

namespace entry {

// The number test of the entry cells: digits with at most one decimal point and
// at least one digit, with at most one sign ("+" or "-") in front of or behind
// them; blanks around it are allowed. "5.", ".5", "+5" and "5+" are numbers;
// "", "+", ".", "+.", "5.5.", "1,000", "1e3" and "5/" are not.
bool is_numeric(const QString& text);
// The value of a text that is_numeric accepts (a sign behind the digits counts
// like one in front).
std::optional<double> numeric_value(const QString& text);
// The leading number of a text: blanks are skipped wherever they stand, then an
// optional sign and digits with an optional decimal point; what follows is
// ignored, and a text that begins with no number gives 0. So "1.5mm" is 1.5,
// "1 2" is 12 and "1e3" is 1.
double leading_number(const QString& text);

}  // namespace entry
