/*
 * Supplies the delete chain's steps for a table whose rows can stand for more than themselves. The
 * category in the combo decides what a ticked line takes with it: a series loses its catalogue and
 * layout rows and its archive table, a declared list loses its values, and other lines lose just
 * their own row. refuse_line looks at the stored data before anything is deleted, while
 * delete_line works on the connection of the chain's transaction, so a failure part way undoes the
 * earlier deletes.
 */
#include "lists/system_base_delete.h"

#include "data/db_files.h"
#include "data/series_tables.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace system_base_delete {

namespace {

using list_frame::Box;
using list_frame::ListState;

// kSeriesColumn and kSeriesList hold the same text in different roles: the first names a column in
// statements, the second is the category compared with the combo's text.
const QString kTable = QStringLiteral("基础资料");
const QString kSeriesColumn = QStringLiteral("系列");
const QString kSeriesList = QStringLiteral("系列");
const QString kDeclaring = QStringLiteral("新增序列");

// The tables whose rows of a series go with it, in the order they are emptied.
const QStringList kSeriesRows = {QStringLiteral("档案目录"), QStringLiteral("检验数量"), QStringLiteral("Tablewidth"),
                                 QStringLiteral("检验表头"), QStringLiteral("检验表尾")};
// The lists whose values stay when their declaring row goes.
const QStringList kKeptLists = {QStringLiteral("系列"), QStringLiteral("工作部门")};

// Sub-items 1 and 2 are the same columns that series_and_name() uses, so the delete and the stored
// order find the same row.
QString list_of(const ListState& list, int line)
{
    return list.lines.at(std::size_t(line)).value(1);
}
QString name_of(const ListState& list, int line)
{
    return list.lines.at(std::size_t(line)).value(2);
}

Box failure_box(const QString& text)
{
    return Box{text, false, 3000, dialogs::Exclamation};
}

// A series whose archive table holds products of it stays; a missing table
// holds none, one that cannot be read refuses.
std::optional<Box> series_in_use(const QString& path, const QString& series)
{
    const QString unreadable = QStringLiteral("系列【%1】的档案目录无法读取，不能删除：").arg(series);
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return failure_box(unreadable + c.error());
    // The result has three states: no value means the lookup failed and refuses the delete, false
    // means there is no table and allows it, true goes on to the count.
    const std::optional<bool> exists = db::table_exists(c, series);
    if (!exists) return failure_box(unreadable + c.error());
    if (!*exists) return std::nullopt;
    // Without its 系列 column the table cannot tell its products.
    const auto columns = db::table_columns(c, series);
    // A failed column read becomes an empty list here, so has_series stays false and the delete is
    // refused.
    bool has_series = false;
    for (const auto& col : columns.value_or(std::vector<db::ColumnInfo>()))
        has_series = has_series || db::jet_compare(col.name, kSeriesColumn) == 0;
    if (!has_series) return failure_box(unreadable + QStringLiteral("没有【系列】栏"));
    // The series is used twice: as the table's name, which has to be quoted into the text, and as
    // the value to match, which is bound.
    const db::RowSet rows =
        c.query(QStringLiteral("SELECT count(*) FROM %1 WHERE \"系列\" = ?").arg(db::quote_ident(series)), {series});
    if (rows.failed() || rows.isEmpty()) return failure_box(unreadable + rows.error());
    const qint64 held = rows.at(0, 0).toInt();
    if (held == 0) return std::nullopt;
    return Box{
        QStringLiteral("已录入%1条记录\r\r【项目设置→档案目录】删除【%2】全部记录才可删除").arg(held).arg(series),
        false, 5000};
}

// The reserved names are checked in every category, and a failed read refuses rather than passing
// as not reserved. The archive check follows only when the combo shows 系列, since only there does
// the line's name stand for a series.
std::optional<Box> refuse_line(const QString& path, const ListState& list, int line)
{
    const QString name = name_of(list, line);
    const db::RowSet reserved = statement::read(path, statement::select(QStringLiteral("Retain_data"),
                                                                        {{QStringLiteral("表名"), kTable},
                                                                         {QStringLiteral("命令"), kDeclaring},
                                                                         {QStringLiteral("数据"), name}},
                                                                        QString()));
    if (reserved.failed()) return failure_box(QStringLiteral("系统保留名称无法读取，不能删除：") + reserved.error());
    if (!reserved.isEmpty()) return Box{QStringLiteral("系统保留名称，不能删除"), true};
    if (list.combo_text != kSeriesList) return std::nullopt;
    return series_in_use(path, name);
}

bool remove_rows(db::Connection& c, const QString& table, const statement::Values& keys, QString& what)
{
    if (statement::run(c, statement::remove(table, keys))) return true;
    what = QStringLiteral("删除【%1】的数据失败：%2").arg(table, c.error());
    return false;
}

// The series' catalogue and layout rows, then its archive table.
bool delete_series(db::Connection& c, const QString& series, QString& what)
{
    // The first table that fails ends the delete with its own message in what. Rows already
    // removed come back when the chain rolls back.
    for (const QString& table : kSeriesRows)
        if (!remove_rows(c, table, {{kSeriesColumn, series}}, what)) return false;
    // Absent counts as success, so a series that has no archive table can still be deleted.
    // Refused has a text of its own, while Failed leaves the switch to add the connection's error.
    switch (series_table::drop_table_if_exists(c, series)) {
        case series_table::Drop::Dropped:
        case series_table::Drop::Absent:
            return true;
        case series_table::Drop::Refused:
            what = QStringLiteral("系列【%1】的档案目录不能删除").arg(series);
            return false;
        case series_table::Drop::Failed:
            break;
    }
    what = QStringLiteral("删除系列【%1】的档案目录失败：%2").arg(series, c.error());
    return false;
}

// Dependent rows go first and the line's own row last. With the combo at 新增序列 and a line named X,
// the rows whose 系列 is X go, then the row 新增序列/X; for 工作部门 just the declaring row goes and its
// values stay.
bool delete_line(db::Connection& c, const ListState& list, int line, QString& what)
{
    const QString name = name_of(list, line);
    if (list.combo_text == kSeriesList && !delete_series(c, name, what)) return false;
    const bool declares_list = list.combo_text == kDeclaring && !kKeptLists.contains(name);
    if (declares_list && !remove_rows(c, kTable, {{kSeriesColumn, name}}, what)) return false;
    return remove_rows(c, kTable, {{kSeriesColumn, list_of(list, line)}, {QStringLiteral("名称"), name}}, what);
}

}  // namespace

list_frame::DeleteSteps steps()
{
    // The path is read once and shared by the count, the refusals and the deletes, so they all
    // work on the same file. The refusal callback keeps its own copy because it outlives this
    // function.
    const QString path = fun_ml::system_db_path();
    list_frame::DeleteSteps s;
    s.path = path;
    s.table = kTable;
    s.key = list_frame::series_and_name();
    s.stored_count = list_frame::category_count(path, kTable, kSeriesColumn);
    s.no_stored_rows = [](const ListState&) { return Box{QStringLiteral("无数据"), true}; };
    // With 12 rows stored and 10 lines shown, the text gives the category, 12 and 10, and asks for
    // a refresh before deleting again.
    s.count_differs = [](const ListState& list, int stored) {
        return Box{QStringLiteral("%1系列实有%2数据，显示为%3个，点击新增刷新数据，再进行删除")
                       .arg(list.combo_text, QString::number(stored), QString::number(list.lines.size())),
                   true};
    };
    s.refuse_line = [path](const ListState& list, int line) { return refuse_line(path, list, line); };
    s.delete_line = delete_line;
    return s;
}

}  // namespace system_base_delete
