/*
 * Builds a subject whose day has no year, so it repeats yearly.
 */
#include "inspection/mail_subject.h"

namespace entry {

QString out_of_tolerance_subject(const QString& drawing, const QDate& day)
{
    return drawing + QStringLiteral("超差数据(") + day.toString(QStringLiteral("MM-dd")) + QLatin1Char(')');
}

}  // namespace entry
