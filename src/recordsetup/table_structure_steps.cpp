#include "recordsetup/table_structure_steps.h"

#include "data/db_files.h"
#include "data/series_tables.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

#include <memory>

namespace table_structure_steps {

namespace {

using list_frame::Box;
using list_frame::Direction;
using list_frame::Line;
using list_frame::ListState;

const QString kArchivePage = QStringLiteral("档案表头");
const QString kHeaderPage = QStringLiteral("检验表头");
const QString kFooterPage = QStringLiteral("检验表尾");
const QString kSeriesColumn = QStringLiteral("系列");

bool record_page(const QString& sub_page)
{
    return sub_page == kHeaderPage || sub_page == kFooterPage;
}

Box failure_box(const QString& text)
{
    return Box{text, false, 3000, dialogs::Exclamation};
}

// ---- Locks ------------------------------------------------------------------------

// A count, or the failure of its read.
struct Count {
    std::optional<int> rows;
    QString failure;
};

// The products of the series in its archive table; a missing table holds none.
Count archive_rows(const QString& series)
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return {std::nullopt, c.error()};
    const std::optional<bool> exists = db::table_exists(c, series);
    if (!exists) return {std::nullopt, c.error()};
    if (!*exists) return {0, QString()};
    // The column is named with its table, so that a table without it fails the read.
    const QString table = db::quote_ident(series);
    const db::RowSet rs = c.query(QStringLiteral("SELECT count(*) FROM %1 WHERE %1.\"系列\" = ?").arg(table), {series});
    if (rs.failed() || rs.isEmpty()) return {std::nullopt, rs.error()};
    return {int(rs.at(0, 0).toInt()), QString()};
}

// The 检验数量 rows of the series: one per drawing whose record layout is set up.
Count inspection_rows(const QString& series)
{
    const db::RowSet rs = statement::read(fun_ml::system_db_path(),
                                          statement::select(QStringLiteral("检验数量"), {{kSeriesColumn, series}}));
    if (rs.failed()) return {std::nullopt, rs.error()};
    return {rs.recordCount(), QString()};
}

QString archive_lock_text(const QString& series, int rows)
{
    return series + QStringLiteral("已录入") + QString::number(rows) +
           QStringLiteral("组数据，不能调整【档案目录】结构\r\r调整请先删除【项目设置→档案目录】") + series +
           QStringLiteral("系列已录入数据，重新设置档案表头");
}

// The archive-rows lock; `step` ends the failure text ("删除", "调整").
std::optional<Box> archive_lock(const QString& series, const QString& step)
{
    const Count held = archive_rows(series);
    if (!held.rows)
        return failure_box(QStringLiteral("系列【%1】的档案目录无法读取，不能%2：").arg(series, step) + held.failure);
    if (*held.rows == 0) return std::nullopt;
    return Box{archive_lock_text(series, *held.rows), false, 3000};
}

// The 检验数量 lock as the delete shows it: a modal box.
std::optional<Box> inspection_delete_lock(const QString& series)
{
    const Count set_up = inspection_rows(series);
    if (!set_up.rows)
        return failure_box(QStringLiteral("系列【%1】的检验数量无法读取，不能删除：").arg(series) + set_up.failure);
    if (*set_up.rows == 0) return std::nullopt;
    return Box{QStringLiteral("系列【") + series + QStringLiteral("】已录入数据，不能更改检验表头(表尾)\r\r") +
                   QStringLiteral("导出本系列全部数据，再清空本系列的全部数据后\r\r") +
                   QStringLiteral("重新设置检验表头(表尾)，根据实际情况重新导入数据"),
               true};
}

// The 检验数量 lock as a move shows it: a notice.
std::optional<Box> inspection_move_lock(const QString& series)
{
    const Count set_up = inspection_rows(series);
    if (!set_up.rows)
        return failure_box(QStringLiteral("系列【%1】的检验数量无法读取，不能调整：").arg(series) + set_up.failure);
    if (*set_up.rows == 0) return std::nullopt;
    return Box{QStringLiteral("系列【%1】已设置%2个检验记录，不能调整").arg(series, QString::number(*set_up.rows)),
               false, 3000};
}

std::optional<Box> reserved_column(const QString& name)
{
    const db::RowSet rs = statement::read(fun_ml::system_db_path(),
                                          statement::select(QStringLiteral("Retain_data"),
                                                            {{QStringLiteral("表名"), QStringLiteral("Tablewidth")},
                                                             {QStringLiteral("命令"), kArchivePage},
                                                             {QStringLiteral("数据"), name}},
                                                            QString()));
    if (rs.failed()) return failure_box(QStringLiteral("系统保留名称无法读取，不能删除：") + rs.error());
    if (rs.isEmpty()) return std::nullopt;
    return Box{name + QStringLiteral("是系统保留名称，不能删除"), true};
}

// ---- Rebuild ----------------------------------------------------------------------

// The series' archive table from its Tablewidth rows, on the caller's
// connection. A table that could not be rebuilt (a refusal or a failure)
// fails the caller's transaction; a column that could not be made is told by
// the rebuild's own notice and kept, as a later change of the layout mends it.
bool rebuild(db::Connection& c, const QString& series, saver_kit::Notices& notices, QString& what)
{
    switch (series_table::create_series_table(c, series, notices)) {
        case series_table::SeriesTable::Rebuilt:
        case series_table::SeriesTable::NoColumns:
        case series_table::SeriesTable::Mismatch:
            return true;
        case series_table::SeriesTable::NotASeries:
        case series_table::SeriesTable::HoldsRows:
        case series_table::SeriesTable::ReadFailed:
        case series_table::SeriesTable::WriteFailed:
            break;
    }
    what = QStringLiteral("系列【%1】的档案目录未能重建").arg(series);
    return false;
}

// ---- Delete -----------------------------------------------------------------------

std::optional<Box> refuse_line(const QString& sub_page, const ListState& list, int line)
{
    if (sub_page == kArchivePage) {
        if (std::optional<Box> locked = archive_lock(list.combo_text, QStringLiteral("删除"))) return locked;
        return reserved_column(list.lines.at(std::size_t(line)).value(2));
    }
    if (record_page(sub_page)) return inspection_delete_lock(list.combo_text);
    return std::nullopt;
}

bool delete_line(db::Connection& c, const QString& table, const ListState& list, int line, QString& what)
{
    const Line& l = list.lines.at(std::size_t(line));
    if (statement::run(c,
                       statement::remove(table, {{kSeriesColumn, l.value(1)}, {QStringLiteral("名称"), l.value(2)}})))
        return true;
    what = QStringLiteral("删除【%1】的【%2】失败：%3").arg(table, l.value(2), c.error());
    return false;
}

// ---- Move -------------------------------------------------------------------------

// 序号 stays in place 1 and 系列 in place 2 of the archive columns.
std::optional<Box> position_lock(int selected, Direction direction)
{
    const int row = selected + 1;
    const int first = direction == Direction::Up ? 2 : 1;  // the move would take place 1
    if (row == first) return Box{QStringLiteral("序号必须是第一列，不能调整"), false, 2000};
    if (row == first + 1) return Box{QStringLiteral("系列必须是第二列，不能调整"), false, 2000};
    return std::nullopt;
}

std::optional<Box> move_lock(const QString& sub_page, const QString& series, int selected, Direction direction)
{
    if (series.isEmpty()) return Box{QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), false, 3000};
    if (sub_page == kArchivePage) {
        if (std::optional<Box> locked = archive_lock(series, QStringLiteral("调整"))) return locked;
        return position_lock(selected, direction);
    }
    if (record_page(sub_page)) return inspection_move_lock(series);
    return std::nullopt;
}

}  // namespace

QString table_of(const QString& sub_page)
{
    if (sub_page == kArchivePage) return QStringLiteral("Tablewidth");
    if (record_page(sub_page)) return sub_page;
    return QString();
}

list_frame::DeleteSteps delete_steps(const QString& sub_page)
{
    const QString table = table_of(sub_page);
    list_frame::DeleteSteps s;
    s.path = fun_ml::system_db_path();
    s.table = table;
    s.key = list_frame::series_and_name();
    s.empty_list = Box{QStringLiteral("没有记录可删除"), false, 800};
    s.admin_only = true;
    s.category_check = true;
    s.confirm_text = QStringLiteral("删除不可撤销，确定要删除吗？");
    s.confirm_title = QStringLiteral("提示");
    s.refuse_line = [sub_page](const ListState& list, int line) { return refuse_line(sub_page, list, line); };
    // The series whose lines went, for the rebuild after the stored order.
    auto series = std::make_shared<QString>();
    s.delete_line = [table, series](db::Connection& c, const ListState& list, int line, QString& what) {
        *series = list.combo_text;
        return delete_line(c, table, list, line, what);
    };
    if (sub_page == kArchivePage)
        s.after_store = [series](db::Connection& c, saver_kit::Notices& notices, QString& what) {
            return rebuild(c, *series, notices, what);
        };
    return s;
}

list_frame::MoveRefusal move_refusal(const QString& sub_page, const QString& series)
{
    return [sub_page, series](const std::vector<Line>&, int selected, Direction direction) {
        const std::optional<Box> refusal = move_lock(sub_page, series, selected, direction);
        if (refusal) refusal->show();
        return refusal.has_value();
    };
}

list_frame::AfterStore after_order_store(const QString& sub_page, const QString& series)
{
    if (sub_page != kArchivePage) return nullptr;
    return [series](db::Connection& c, saver_kit::Notices& notices, QString& what) {
        return rebuild(c, series, notices, what);
    };
}

}  // namespace table_structure_steps
