// Dates as the record tables and the outbox keep them: "yyyy-mm-dd".
#pragma once

#include <QDate>
#include <QString>

namespace saving {

// The day a text names: "yyyy-mm-dd", also with one-digit month or day, "/" as
// separator or a time after the date. Invalid when the text names no day.
QDate read_day(const QString& text);

// "yyyy-mm-dd"; empty for an invalid day.
QString day_text(const QDate& day);

// The day of records that carry no date of their own.
inline QDate no_date_day()
{
    return QDate(1900, 1, 1);
}

}  // namespace saving
