/*
 * Supplies the table, key, texts and callbacks with which the shared delete chain removes ticked
 * lines of one table. The same key() finds a row for the delete and for the stored order, so a
 * change to it affects both. refuse_line has to pass before delete_line runs, because the delete
 * relies on the number that refuse_line looks for.
 */
#include "lists/product_require_delete.h"

#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace product_require_delete {

namespace {

using list_frame::Box;
using list_frame::ListState;

const QString kTable = QStringLiteral("产品要求");
const QString kSeries = QStringLiteral("系列");
constexpr int kAutonumberColumn = 8;

std::optional<Box> refuse_line(const ListState& list, int line)
{
    // A line too short to have this column yields an empty string from value(), so it is refused
    // just like one whose number is blank.
    if (!list.lines.at(std::size_t(line)).value(kAutonumberColumn).trimmed().isEmpty()) return std::nullopt;
    return Box{QStringLiteral("请选择一次新增更新数据后，再删除数据"), true};
}

bool delete_line(db::Connection& c, const ListState& list, int line, QString& what)
{
    if (statement::run(c, statement::remove(kTable, key().values_of(list.lines.at(std::size_t(line)))))) return true;
    what = QStringLiteral("删除【%1】的数据失败：%2").arg(kTable, c.error());
    return false;
}

}  // namespace

list_frame::RowKey key()
{
    return list_frame::RowKey{{{kSeries, 1, false}, {QStringLiteral("自动编号"), kAutonumberColumn, true}}};
}

list_frame::DeleteSteps steps(const QString& path)
{
    list_frame::DeleteSteps s;
    s.path = path;
    s.table = kTable;
    s.key = key();
    s.empty_list = Box{QStringLiteral("没有数据可删除"), false, 1500};
    s.other_category_text = [](const QString& series) {
        return QStringLiteral("仅对") + series + QStringLiteral("系列的数据进行删除");
    };
    s.other_category_ms = 1500;
    s.stored_count = list_frame::category_count(path, kTable, kSeries);
    s.no_stored_rows = [](const ListState&) { return Box{QStringLiteral("无数据"), true}; };
    // With 12 rows stored and 10 lines shown, the box names the series, then 12, then 10.
    s.count_differs = [](const ListState& list, int stored) {
        return Box{QStringLiteral("%1系列实有%2数据，显示%3个，点击新增显示全部数据，再重新删除")
                       .arg(list.combo_text, QString::number(stored), QString::number(list.lines.size())),
                   true};
    };
    s.confirm_text = QStringLiteral("将删除数据，确定删除吗？");
    s.confirm_icon = dialogs::Exclamation;
    s.refuse_line = refuse_line;
    s.delete_line = delete_line;
    return s;
}

}  // namespace product_require_delete
