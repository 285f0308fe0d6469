/*
 * Supplies the callbacks that the shared list delete chain needs to remove rows from one table of
 * named lists. steps() fills a DeleteSteps whose closures read the text and cells of the list
 * shown. refuse_line looks a name up in Retain_data through the file path, while delete_line
 * removes rows on the connection handed to it and puts the reason for a failure into what.
 */
#include "recordsetup/record_base_delete.h"

#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace record_base_delete {

namespace {

using list_frame::Box;
using list_frame::ListState;

const QString kTable = QStringLiteral("记录基础资料");
const QString kListColumn = QStringLiteral("系列");
const QString kDeclaring = QStringLiteral("新增序列");
const QString kMarker = QStringLiteral("前缀");

// Cell 1 of a line holds the list it belongs to and cell 2 its name; together they identify the
// stored row.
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

// Whether Retain_data reserves the name under the command; nullopt when it cannot be read.
std::optional<bool> reserved(const QString& path, const QString& command, const QString& name)
{
    const db::RowSet rows = statement::read(
        path, statement::select(
                  QStringLiteral("Retain_data"),
                  {{QStringLiteral("表名"), kTable}, {QStringLiteral("命令"), command}, {QStringLiteral("数据"), name}},
                  QString()));
    // A failed read must stay distinct from an empty result, since empty means the name is not
    // reserved.
    if (rows.failed()) return std::nullopt;
    return !rows.isEmpty();
}

std::optional<Box> refuse_line(const QString& path, const ListState& list, int line)
{
    const QString name = name_of(list, line);
    const struct {
        const QString& command;
        QString refusal;
    } checks[] = {{kDeclaring, QStringLiteral("系统保留名称，不能删除")},
                  {kMarker, QStringLiteral("文本型检验项目标志，不能删除")}};
    for (const auto& check : checks) {
        const std::optional<bool> found = reserved(path, check.command, name);
        // A failed lookup refuses the line just as a hit does, so an unreadable Retain_data does
        // not let a deletion through.
        if (!found) return failure_box(QStringLiteral("系统保留名称无法读取，不能删除"));
        if (*found) return Box{check.refusal, true};
    }
    return std::nullopt;
}

bool remove_rows(db::Connection& c, const statement::Values& keys, QString& what)
{
    if (statement::run(c, statement::remove(kTable, keys))) return true;
    what = QStringLiteral("删除【%1】的数据失败：%2").arg(kTable, c.error());
    return false;
}

// A declaring row takes its list's values with it.
bool delete_line(db::Connection& c, const ListState& list, int line, QString& what)
{
    const QString name = name_of(list, line);
    // The values go before the row that declares them, and a failure stops the second removal.
    // With 新增序列 shown and a line named A, the rows whose 系列 is A go first, then the row named A in
    // the line's own list.
    if (list.combo_text == kDeclaring && !remove_rows(c, {{kListColumn, name}}, what)) return false;
    return remove_rows(c, {{kListColumn, list_of(list, line)}, {QStringLiteral("名称"), name}}, what);
}

}  // namespace

list_frame::DeleteSteps steps(const QString& path)
{
    list_frame::DeleteSteps s;
    s.path = path;
    s.table = kTable;
    s.key = list_frame::series_and_name();
    s.other_category_text = [](const QString& list) {
        return QStringLiteral("仅对") + list + QStringLiteral("系列的数据进行删除");
    };
    s.stored_count = list_frame::category_count(path, kTable, kListColumn);
    s.no_stored_rows = [](const ListState&) { return Box{QStringLiteral("无数据"), true}; };
    s.count_differs = [](const ListState& list, int stored) {
        return Box{QStringLiteral("%1系列实有%2数据，显示为%3个，点击新增刷新数据，再进行删除")
                       .arg(list.combo_text, QString::number(stored), QString::number(list.lines.size())),
                   true};
    };
    // The path is copied into the closure because the reference passed to steps() may be gone when
    // the chain calls it.
    s.refuse_line = [path](const ListState& list, int line) { return refuse_line(path, list, line); };
    s.delete_line = delete_line;
    return s;
}

}  // namespace record_base_delete
