/*
 * Fills in the steps of the shared delete chain for one table, whose rows are found by series and
 * name together.
 */
#include "lists/customer_delete.h"

#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace customer_delete {

namespace {

using list_frame::Box;
using list_frame::ListState;

const QString kTable = QStringLiteral("顾客名称");
const QString kSeries = QStringLiteral("系列");

bool delete_line(db::Connection& c, const ListState& list, int line, QString& what)
{
    const list_frame::Line& l = list.lines.at(std::size_t(line));
    // Values 1 and 2 of the line form the condition, so every stored row with that series and name
    // goes, duplicates included.
    if (statement::run(c, statement::remove(kTable, {{kSeries, l.value(1)}, {QStringLiteral("名称"), l.value(2)}})))
        return true;
    // The reason leaves through `what`, which stays untouched on success.
    what = QStringLiteral("删除【%1】的数据失败：%2").arg(kTable, c.error());
    return false;
}

}  // namespace

list_frame::DeleteSteps steps(const QString& path)
{
    // The lambdas set below capture nothing and work on the list state handed to them, so they do
    // not depend on this call's variables.
    list_frame::DeleteSteps s;
    s.path = path;
    s.table = kTable;
    s.key = list_frame::series_and_name();
    s.other_category_text = [](const QString& series) {
        return QStringLiteral("仅对") + series + QStringLiteral("系列的数据进行删除");
    };
    s.stored_count = list_frame::category_count(path, kTable, kSeries);
    s.no_stored_rows = [](const ListState&) { return Box{QStringLiteral("无数据"), true}; };
    s.count_differs = [](const ListState& list, int stored) {
        return Box{QStringLiteral("%1系列实有%2数据，显示%3个，点击新增显示全部数据，再重新删除")
                       .arg(list.combo_text, QString::number(stored), QString::number(list.lines.size())),
                   true};
    };
    s.confirm_text = QStringLiteral("将删除数据，确定删除吗？");
    s.confirm_icon = dialogs::Exclamation;
    s.delete_line = delete_line;
    return s;
}

}  // namespace customer_delete
