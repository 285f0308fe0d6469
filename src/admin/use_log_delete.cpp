/*
 * Describes the pruning of the usage log as a filled DeleteSteps, which the list frame's chain
 * then carries out. The only work done here is delete_line, which handles one line per call: it
 * builds the key from that line's texts and runs one DELETE.
 */
#include "admin/use_log_delete.h"

#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace use_log_delete {

namespace {

const QString kTable = QStringLiteral("使用日志");

// On failure the connection's error is put into what, which stays untouched on success.
bool delete_line(db::Connection& c, const list_frame::ListState& list, int line, QString& what)
{
    if (statement::run(c, statement::remove(kTable, key().values_of(list.lines.at(std::size_t(line)))))) return true;
    what = QStringLiteral("删除【%1】的数据失败：%2").arg(kTable, c.error());
    return false;
}

}  // namespace

list_frame::RowKey key()
{
    return list_frame::RowKey{{{QStringLiteral("序号"), 0, true}}};
}

list_frame::DeleteSteps steps(const QString& path)
{
    list_frame::DeleteSteps s;
    s.path = path;
    s.table = kTable;
    s.key = key();
    s.category_check = false;
    // The question comes first; only then is an empty choice told.
    s.ticks_after_confirmation = true;
    s.nothing_ticked = list_frame::Box{QStringLiteral("需先在序号选中待删除的数据，再执行删除命令"), true, 0,
                                       dialogs::None, dialogs::program_caption()};
    s.confirm_text = QStringLiteral("将删除数据，确定删除吗？");
    s.confirm_icon = dialogs::Exclamation;
    s.delete_line = delete_line;
    s.renumber = false;
    s.store_order = false;
    s.use_log = false;
    return s;
}

}  // namespace use_log_delete
