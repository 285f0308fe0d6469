#include "platform/sheets/formula_guard.h"

namespace formula_guard {

namespace {

bool starts_formula(char ch)
{
    return ch == '=' || ch == '+' || ch == '-' || ch == '@' || ch == '\t' || ch == '\r';
}

bool is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// A sign, digits with at most one decimal point (a digit on one side at
// least), and an exponent of digits after "E" or "e" with its own sign.
bool is_signed_number(std::string_view v)
{
    std::size_t i = 1;
    std::size_t digits = 0;
    while (i < v.size() && is_digit(v[i])) ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && is_digit(v[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        const std::size_t first = i;
        while (i < v.size() && is_digit(v[i])) ++i;
        if (i == first) return false;
    }
    return i == v.size();
}

}  // namespace

bool needs_quote(std::string_view value)
{
    std::size_t i = 0;
    while (i < value.size() && value[i] == kQuote) ++i;
    if (i == value.size() || !starts_formula(value[i])) return false;
    if (i > 0) return true;
    return !((value[0] == '+' || value[0] == '-') && is_signed_number(value));
}

QStringView unquoted(QStringView value)
{
    if (value.isEmpty() || value[0] != QLatin1Char(kQuote)) return value;
    qsizetype i = 1;
    while (i < value.size() && value[i] == QLatin1Char(kQuote)) ++i;
    if (i == value.size()) return value;
    const char16_t ch = value[i].unicode();
    return ch < 0x80 && starts_formula(char(ch)) ? value.mid(1) : value;
}

}  // namespace formula_guard
