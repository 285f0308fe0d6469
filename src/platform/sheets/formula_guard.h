// Values that a spreadsheet program opening a CSV file would take for a
// formula, and the quote that keeps them text.
//
// A value that begins with "=", "+", "-" or "@", or with TAB or CR (which
// some programs skip before reading the rest), is run as a formula; one
// written after a "'" is text. A number ("-5", "+3.2", "-1.5E3") is no
// formula and is written as it is. The reader takes one "'" away from a value
// whose quotes are followed by such a character, so that the writer gives a
// value that already begins so one more, and every value reads back as it was.
#pragma once

#include <QStringView>

#include <string_view>

namespace formula_guard {

inline constexpr char kQuote = '\'';

// Whether the writer puts a "'" before the value (UTF-8).
bool needs_quote(std::string_view value);

// The value as the reader hands it on: without the first "'" when the quotes
// it begins with are followed by one of the characters above.
QStringView unquoted(QStringView value);

}  // namespace formula_guard
