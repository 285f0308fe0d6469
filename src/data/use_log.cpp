/*
 * Turns one recorded action into a row of 使用日志. The user panel text is split into department and
 * name, the clock is read once so that date and time belong together, and the eight values are
 * matched to the table's columns by position, whatever those are called.
 */
#include "data/use_log.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/clock.h"
#include "data/statements.h"

namespace use_log {

bool write_use_log(const Entry& entry)
{
    // The panel text "当前用户：" + department + "/" + name, split as it is shown.
    const QString& panel = entry.user_panel;
    // The five characters cut off are "当前用户：". From "当前用户：A/B/C" the department is A and the name
    // C.
    const QString department = panel.section(QLatin1Char('/'), 0, 0).mid(5);
    const QString name = panel.section(QLatin1Char('/'), -1);

    auto fields = accessfield::table_field_list(fun_ml::system_db_path(), QStringLiteral("使用日志"));
    // Positions 1 to 8 are filled, so nine columns must exist; position 0 is left out of the
    // insert.
    if (!fields || fields->count() < 9) return false;
    const QDateTime now = wallclock::now();
    const QString values[] = {department,       name,           now.date().toString(QStringLiteral("yyyy-MM-dd")),
                              now.time().toString(QStringLiteral("HH:mm:ss")),
                              entry.window_name, entry.sub_page, entry.drawing, entry.current_operation};
    statement::Values row;
    for (int i = 1; i <= 8; ++i) row.emplace_back(fields->names[i], values[i - 1]);
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return false;
    return statement::run(c, statement::insert(QStringLiteral("使用日志"), row));
}

}  // namespace use_log
