/*
 * Supplies the list of each sub-page with its table, file, record key, rows, locked cells and its
 * delete and move steps. Each function takes the page name and decides afresh from it, so nothing
 * is stored between calls. The key from row_key ties the parts together: lines_of puts field f at
 * position f of a line, and delete_steps reads the key values back from those same positions.
 * Changing the field order of the reads therefore also affects the key, picked_key and
 * move_refusal.
 */
#include "mail/mail_man_steps.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace mail_man_steps {

bool is_mail_page(const QString& page)
{
    return page == kTolerance || page == kBulk;
}

QString table_of(const QString& page)
{
    return is_mail_page(page) ? QStringLiteral("mail_data") : QStringLiteral("mail_man_set");
}

QString path_of(const QString& page)
{
    return is_mail_page(page) ? fun_ml::size_db_path() : fun_ml::system_db_path();
}

// A mail needs both fields: mail_data holds both mail types, and the page name alone would match
// every mail of a type.
list_frame::RowKey row_key(const QString& page)
{
    if (is_mail_page(page))
        return list_frame::RowKey{{{QStringLiteral("邮件类型"), 8, false}, {QStringLiteral("自动编号"), 9, true}}};
    return list_frame::RowKey{{{QStringLiteral("工作部门"), 1, false}, {QStringLiteral("收件人邮箱"), 3, false}}};
}

db::RowSet page_rows(const QString& page, const accessfield::ReadContext& context)
{
    if (is_mail_page(page)) return accessfield::select_rows(path_of(page), accessfield::keys::kOutbox, page, context);
    return accessfield::select_rows(path_of(page), accessfield::keys::kRecipients, QString(), context);
}

std::vector<list_frame::Line> lines_of(const QString& page, const db::RowSet& rows)
{
    // A mail shows the 序号 it is stored with, the numbers its saver goes on
    // from; a recipient its position.
    const bool stored_number = is_mail_page(page);
    std::vector<list_frame::Line> lines;
    lines.reserve(std::size_t(rows.recordCount()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        list_frame::Line line;
        line.reserve(rows.fieldCount());
        // Only column 0 differs: a mail stored with 序号 12 shows 12 even as the first line, while
        // the first recipient always shows 1.
        line << (stored_number ? rows.text(0, r) : QString::number(r + 1));
        for (int f = 1; f < rows.fieldCount(); ++f) line << rows.text(f, r);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<int> locked_cells(const QString& page)
{
    if (page == kTolerance) return {1, 2, 3, 4, 5, 6, 7};
    if (page == kBulk) return {1, 2, 5, 6, 7};
    if (page == kPeople) return {1, 4};
    // Unlike table_of, an unknown page is not treated as 人员管理 here; it locks nothing.
    return {};
}

QString picked_key(const QString& page, const QStringList& cells)
{
    // value() yields an empty string when the record has fewer cells than the index needs.
    return cells.value(is_mail_page(page) ? 9 : 3);
}

list_frame::DeleteSteps delete_steps(const QString& page)
{
    list_frame::DeleteSteps s;
    s.path = path_of(page);
    s.table = table_of(page);
    s.key = row_key(page);
    s.empty_list = list_frame::Box{QStringLiteral("没有记录可删除"), false, 800};
    s.category_check = false;
    // Table and key are copied into the step, because it outlives this function; both must be set
    // in s before this line. The caller hands in a valid line index, and on failure receives the
    // connection's error text in what.
    s.delete_line = [table = s.table, key = s.key](db::Connection& c, const list_frame::ListState& list, int line,
                                                   QString& what) {
        if (statement::run(c, statement::remove(table, key.values_of(list.lines[std::size_t(line)])))) return true;
        what = c.error();
        return false;
    };
    return s;
}

list_frame::MoveRefusal move_refusal(const QString& page)
{
    if (!is_mail_page(page)) return nullptr;
    return [](const std::vector<list_frame::Line>& lines, int, list_frame::Direction) {
        // Looks at every line, not just the one being moved, because a move renumbers the records
        // of all shown lines, and a line without 自动编号 cannot find its record.
        for (const list_frame::Line& line : lines) {
            if (!line.value(9).isEmpty()) continue;
            dialogs::notice(QStringLiteral("新数据需重新加载才可上下移动"), dialogs::None, 1000,
                            QStringLiteral("提示"));
            return true;
        }
        return false;
    };
}

}  // namespace mail_man_steps
