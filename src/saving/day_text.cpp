#include "saving/day_text.h"

#include <QRegularExpression>

namespace saving {

namespace {

// The digits of text from `from`, `count` of them; -1 when one is no digit.
int digits(const QString& text, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}  // namespace

QDate read_day(const QString& text)
{
    // The stored form itself, as every record and key carries it, without the pattern.
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);
    }
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T].*)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString day_text(const QDate& day)
{
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    // Written out by hand: the calendar's formatter costs more than the save it serves.
    if (!day.isValid() || y < 1 || y > 9999) return day.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, QLatin1Char('-'));
    QChar* out = text.data();
    const auto put = [&out](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = QChar(char16_t(u'0' + value % 10));
        out += width + 1;
    };
    put(y, 4);
    put(m, 2);
    put(d, 2);
    return text;
}

}  // namespace saving
