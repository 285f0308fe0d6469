#include "inspection/numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

namespace entry {

namespace {

bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool is_sign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

QStringView without_blanks_around(QStringView t)
{
    while (!t.isEmpty() && is_blank(t.front())) t = t.mid(1);
    while (!t.isEmpty() && is_blank(t.back())) t.chop(1);
    return t;
}

// Splits a numeric text into sign and body; nullopt when it is no number.
std::optional<std::pair<bool, QStringView>> parse_number(const QString& text)
{
    QStringView t = without_blanks_around(text);
    bool negative = false;
    if (!t.isEmpty() && is_sign(t.front())) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    } else if (!t.isEmpty() && is_sign(t.back())) {
        negative = t.back() == QLatin1Char('-');
        t.chop(1);
    }
    int digits = 0, points = 0;
    for (QChar c : t) {
        if (is_digit(c))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    return std::make_pair(negative, t);
}

// The value of ASCII digits with at most one point and at least one digit,
// correctly rounded: nullopt beyond a double's range, 0 below it. The usual
// short body stays within the string's own buffer (record lists read hundreds
// of thousands of values).
std::optional<double> body_value(std::string& body)
{
    if (body.front() == '.') body.insert(body.begin(), '0');
    if (body.back() == '.') body.pop_back();
    double v = 0;
    const char* const end = body.data() + body.size();
    const auto [stop, error] = std::from_chars(body.data(), end, v);
    if (error == std::errc::result_out_of_range) {
        // Out of range with a whole part of zeros only is too small, not too large.
        for (char c : body) {
            if (c == '.') return 0.0;
            if (c != '0') return std::nullopt;
        }
        return 0.0;
    }
    if (error != std::errc() || stop != end) return std::nullopt;
    return v;
}

}  // namespace

bool is_numeric(const QString& text)
{
    return numeric_value(text).has_value();
}

std::optional<double> numeric_value(const QString& text)
{
    const auto parsed = parse_number(text);
    if (!parsed) return std::nullopt;
    std::string body;
    body.reserve(std::size_t(parsed->second.size()) + 1);
    for (QChar c : parsed->second) body.push_back(char(c.unicode()));
    const std::optional<double> v = body_value(body);
    if (!v) return std::nullopt;
    return parsed->first ? -*v : *v;
}

double leading_number(const QString& text)
{
    qsizetype pos = 0;
    const auto skip_blanks = [&] {
        while (pos < text.size() && is_blank(text.at(pos))) ++pos;
    };
    skip_blanks();
    bool negative = false;
    if (pos < text.size() && is_sign(text.at(pos))) negative = text.at(pos++) == QLatin1Char('-');
    std::string body;
    bool point = false, digit = false;
    for (skip_blanks(); pos < text.size(); ++pos, skip_blanks()) {
        const QChar c = text.at(pos);
        if (is_digit(c)) {
            digit = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        body.push_back(char(c.unicode()));
    }
    if (!digit) return 0;
    const std::optional<double> v = body_value(body);
    if (!v) return 0;
    return negative ? -*v : *v;
}

std::optional<qint64> whole_within(double v, qint64 lo, qint64 hi)
{
    if (!std::isfinite(v)) return std::nullopt;
    const double whole = std::trunc(v);
    // The bounds as doubles may round outwards; the second test keeps the
    // conversion itself inside qint64.
    if (whole < double(lo) || whole > double(hi)) return std::nullopt;
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
    const qint64 n = qint64(whole);
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

QChar ascii_number_char(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= 0xFF10 && c <= 0xFF19) return QChar(char16_t(u'0' + (c - 0xFF10)));  // ０…９
    switch (c) {
        case 0xFF0E:  // ．
            return QLatin1Char('.');
        case 0xFF0D:  // －
            return QLatin1Char('-');
        case 0xFF0B:  // ＋
            return QLatin1Char('+');
        default:
            return ch;
    }
}

QString ascii_number_text(const QString& text)
{
    QString out = text;
    for (QChar& c : out) c = ascii_number_char(c);
    return out;
}

}  // namespace entry
