#include "inspection/numbers.h"

#include <charconv>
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

// Splits a numeric text into sign and body; nullopt when it is no number.
std::optional<std::pair<bool, QStringView>> parse_number(const QString& text)
{
    QStringView t = QStringView(text).trimmed();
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

// The value of a body of digits with at most one point, correctly rounded.
std::optional<double> body_value(QStringView body)
{
    // Record lists read hundreds of thousands of values: the usual short body
    // is read from a buffer on the stack.
    char buffer[64];
    if (body.size() + 1 < qsizetype(sizeof buffer)) {
        qsizetype n = 0;
        if (body.front() == QLatin1Char('.')) buffer[n++] = '0';
        for (QChar c : body) buffer[n++] = char(c.unicode());
        if (buffer[n - 1] == '.') --n;
        double v = 0;
        const auto [end, error] = std::from_chars(buffer, buffer + n, v);
        if (error != std::errc() || end != buffer + n) return std::nullopt;
        return v;
    }
    QString text = body.toString();
    if (text.startsWith(QLatin1Char('.'))) text.prepend(QLatin1Char('0'));
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

bool is_numeric(const QString& text)
{
    return parse_number(text).has_value();
}

std::optional<double> numeric_value(const QString& text)
{
    const auto parsed = parse_number(text);
    if (!parsed) return std::nullopt;
    const std::optional<double> v = body_value(parsed->second);
    if (!v) return std::nullopt;
    return parsed->first ? -*v : *v;
}

double leading_number(const QString& text)
{
    QString t;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t.append(c);
    int pos = 0;
    bool negative = false;
    if (pos < t.size() && is_sign(t.at(pos))) negative = t.at(pos++) == QLatin1Char('-');
    QString body;
    bool point = false;
    for (; pos < t.size(); ++pos) {
        const QChar c = t.at(pos);
        if (is_digit(c)) {
            body.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            body.append(c);
        } else {
            break;
        }
    }
    if (body.startsWith(QLatin1Char('.'))) body.prepend(QLatin1Char('0'));
    if (body.endsWith(QLatin1Char('.'))) body.chop(1);
    bool ok = false;
    const double v = body.toDouble(&ok);
    if (!ok) return 0;
    return negative ? -v : v;
}

}  // namespace entry
