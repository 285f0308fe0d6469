/*
 * Appends a usage-log row by column position: the names are read from the table, and eight values
 * are bound in the same order. Reordering the columns of 使用日志 would therefore put values in the
 * wrong places.
 */
#include "startup/use_log.h"

#include "platform/clock.h"
#include "startup/accessfield.h"
#include "startup/fun_ml.h"

namespace use_log {

bool write_use_log(const ShellState& shell)
{
    auto fields = accessfield::table_field_list(fun_ml::system_db_path(), QStringLiteral("使用日志"));
    if (!fields || fields->count() < 9) return false;
    // A user name that itself holds "/" keeps only its last part, as the panel text is split.
    const QString name = shell.operator_name.section(QLatin1Char('/'), -1);
    // Date and time come from one reading, so they cannot fall on two sides of midnight.
    const QDateTime now = wallclock::now();
    QStringList cols;
    QStringList marks;
    // Column 0 is left out of the insert; index 8 is why nine columns are required above.
    for (int i = 1; i <= 8; ++i) cols << db::quote_ident(fields->names[i]), marks << QStringLiteral("?");
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return false;
    return c.exec(QStringLiteral("INSERT INTO \"使用日志\" (%1) VALUES (%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  {shell.operator_department, name, now.date().toString(Qt::ISODate), now.time().toString(QStringLiteral("HH:mm:ss")),
                   shell.window_name, shell.sub_page, shell.drawing_number, shell.current_operation});
}

}  // namespace use_log
