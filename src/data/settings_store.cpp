/*
 * Reads and writes single text cells of the table 颜色设置. A read by cell alone fetches the whole
 * grid and picks from it, so a caller that needs several cells fetches the grid once and passes it
 * in. A write first looks up the table's real column names, because a cell is known only by its
 * position.
 */
#include "data/settings_store.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "data/statements.h"

namespace settings_store {

db::RowSet grid()
{
    return accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kColourSettings, QString(),
                                    accessfield::ReadContext());
}

QString cell(const db::RowSet& grid, Cell at)
{
    // Rows count from 1 but records from 0: row 4, field 3 is field 3 of record 3.
    if (at.row < 1 || at.row > grid.recordCount() || at.field < 0 || at.field >= grid.fieldCount()) return QString();
    return grid.text(at.field, at.row - 1);
}

QString cell(Cell at)
{
    return cell(grid(), at);
}

bool system_set_save(int row, int list_row, int field, const QString& value)
{
    (void)list_row;
    auto fields = accessfield::table_field_list(fun_ml::system_db_path(), QStringLiteral("颜色设置"));
    if (!fields) {
        dialogs::message(QStringLiteral("请不用自行修改程序"), QString(), dialogs::None);
        return false;
    }
    // Position 0 is the key that finds the row below, so it can't be written as a value.
    if (field < 1 || field >= fields->count()) return false;
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return false;
    if (!statement::run(c, statement::update(QStringLiteral("颜色设置"), {{fields->names[field], value}},
                                             {{fields->names[0], row}})))
        return false;
    // An UPDATE that finds no row still succeeds; only the change count shows that the row was
    // there.
    return c.changes() == 1;
}

}  // namespace settings_store
