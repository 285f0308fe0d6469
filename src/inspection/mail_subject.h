// The subject of a drawing's out-of-tolerance mail of one day.
#pragma once

#include <QDate>
#include <QString>

namespace entry {

// drawing + "超差数据(" + MM-dd + ")": one outbox row per drawing and day.
QString out_of_tolerance_subject(const QString& drawing, const QDate& day);

}  // namespace entry
