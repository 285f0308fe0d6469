// Reading numbers out of texts: the whole-text number test of the entry cells
// and the leading number that every other reading of a stored or typed text
// takes. Both readers share one rule for blanks and one for range:
// - a blank is any character QChar::isSpace() accepts: the ASCII blanks and
//   every Unicode space, among them the no-break space U+00A0 and the
//   ideographic space U+3000 that a Chinese input method types;
// - a number beyond the range of a double (above about 1.8e308) is no number,
//   and one too small for a double reads as 0.
// A number that becomes a whole number (a count, a colour number, a width, a
// key) goes through whole_within, which refuses what lies outside its range.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace entry {

// The one blank rule of the number readers.
inline bool is_blank(QChar c)
{
    return c.isSpace();
}

// The number test of the entry cells: digits with at most one decimal point and
// at least one digit, with at most one sign ("+" or "-") in front of or behind
// them; blanks around it are allowed. "5.", ".5", "+5" and "5+" are numbers;
// "", "+", ".", "+.", "5.5.", "1,000", "1e3", "5/" and a number beyond a
// double's range are not. is_numeric(t) holds exactly when numeric_value(t)
// gives a value.
bool is_numeric(const QString& text);
// The value of a text that is_numeric accepts (a sign behind the digits counts
// like one in front).
std::optional<double> numeric_value(const QString& text);
// The leading number of a text: blanks are skipped wherever they stand, then an
// optional sign and digits with an optional decimal point; what follows is
// ignored, and a text that begins with no number, or with one beyond a
// double's range, gives 0. So "1.5mm" is 1.5, "1 2" is 12 and "1e3" is 1.
double leading_number(const QString& text);

// The ASCII form of a full-width digit, point or sign (what an input method
// in full-width mode types for 0-9 . - +); any other character as it is.
QChar ascii_number_char(QChar c);
// The text with each full-width digit, point and sign in its ASCII form.
QString ascii_number_text(const QString& text);

// The whole part of v (its fraction cut off towards zero) when that lies
// within [lo, hi]; nullopt otherwise, NaN and the infinities included.
std::optional<qint64> whole_within(double v, qint64 lo, qint64 hi);

}  // namespace entry
