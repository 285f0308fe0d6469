/*
 * Gives the two list pages of the report templates their table, row key, move refusal, delete
 * steps and row lookup. The sub page text makes the choice: table_of and row_key turn it into a
 * table and key columns, and delete_steps and pick_row build on both, so deleting and looking up
 * address a row alike. On the cell map page a line without its 自动编号 cannot be matched to its
 * stored row, so moving, deleting and modifying each test for it first.
 */
#include "recordsetup/report_set_steps.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace report_set_steps {

namespace {

bool is_template_list(const QString& sub_page)
{
    return sub_page == kTemplateList;
}
bool is_cell_map(const QString& sub_page)
{
    return sub_page == kCellMap;
}

bool lacks_autonumber(const list_frame::Line& line)
{
    // A cell holding nothing but blanks counts as lacking the number too.
    return line.value(kAutonumberColumn).trimmed().isEmpty();
}

bool run(db::Connection& c, const statement::Statement& s, QString& what)
{
    if (statement::run(c, s)) return true;
    what = c.error();
    return false;
}

}  // namespace

QString table_of(const QString& sub_page)
{
    if (is_template_list(sub_page)) return QStringLiteral("wordreport");
    if (is_cell_map(sub_page)) return QStringLiteral("reportlist");
    // The empty name stands for a page that is neither; pick_row tests for it before it reads
    // anything.
    return QString();
}

list_frame::RowKey row_key(const QString& sub_page)
{
    list_frame::RowKey key;
    if (is_template_list(sub_page)) {
        key.columns.push_back({QStringLiteral("图号"), kDrawingColumn, false});
        key.columns.push_back({QStringLiteral("系列"), kSeriesColumn, false});
    } else if (is_cell_map(sub_page)) {
        // A template has many lines, so its name alone would not single one out; the number does.
        key.columns.push_back({QStringLiteral("自动编号"), kAutonumberColumn, true});
        key.columns.push_back({QStringLiteral("报告模板"), kTemplateColumn, false});
    }
    return key;
}

std::optional<QStringList> template_names(const QString& path, QString& failure)
{
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) {
        failure = c.error();
        return std::nullopt;
    }
    QStringList names;
    // Names come in order of first appearance, wordreport before reportlist. A, B, A in the first
    // table and B, C in the second give A, B, C.
    for (const char* table : {"wordreport", "reportlist"}) {
        const db::RowSet rows = c.query(
            QStringLiteral("SELECT 报告模板 FROM %1 ORDER BY rowid").arg(db::quote_ident(QString::fromLatin1(table))));
        if (rows.failed()) {
            failure = rows.error();
            // One unreadable table fails the whole call, so the names already collected are not
            // returned as if they were complete.
            return std::nullopt;
        }
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (rows.at(0, r).isNull()) continue;
            const QString name = rows.text(0, r);
            if (!names.contains(name)) names << name;
        }
    }
    return names;
}

list_frame::MoveRefusal move_refusal(const QString& sub_page)
{
    if (!is_cell_map(sub_page)) return nullptr;
    return [](const std::vector<list_frame::Line>& lines, int, list_frame::Direction) {
        // The picked line and the direction are ignored: one unnumbered line anywhere in the list
        // refuses the move.
        for (const list_frame::Line& line : lines)
            if (lacks_autonumber(line)) {
                dialogs::notice(QStringLiteral("新数据需重新加载才可上下移动"), dialogs::None, 1500,
                                QStringLiteral("提示"));
                return true;
            }
        return false;
    };
}

list_frame::DeleteSteps delete_steps(const QString& sub_page)
{
    list_frame::DeleteSteps steps;
    steps.path = fun_ml::system_db_path();
    steps.table = table_of(sub_page);
    steps.key = row_key(sub_page);
    steps.ticks_after_confirmation = true;
    steps.nothing_ticked = list_frame::Box{QStringLiteral("需先在序号选中待删除的数据，再执行删除命令"), true, 0};
    steps.confirm_text = QStringLiteral("确定删除吗？");
    steps.confirm_title = QStringLiteral("提示");
    steps.confirm_icon = dialogs::Question;

    // The closures below copy this name, because the local steps object is gone once the function
    // has returned.
    const QString table = steps.table;
    if (is_template_list(sub_page)) {
        steps.category_check = true;
        steps.other_category_text = [](const QString& series) {
            return QStringLiteral("仅对") + series + QStringLiteral("系列的数据进行删除");
        };
        steps.other_category_ms = 2000;
    } else {
        // The column headed 报告模板 names the template of each line.
        steps.category_check = false;
        steps.content_check = [](const list_frame::ListState& list) -> std::optional<list_frame::Box> {
            const int column = int(list.headers.indexOf(QStringLiteral("报告模板")));
            // Without that column the lines cannot be compared with the chosen template, so the
            // check raises no objection.
            if (column < 0) return std::nullopt;
            // The check covers the whole list, not only ticked lines, and runs from the last line
            // up. On each line a foreign template is reported before a missing number.
            for (auto it = list.lines.rbegin(); it != list.lines.rend(); ++it) {
                if (it->value(column) != list.combo_text)
                    return list_frame::Box{QStringLiteral("仅对") + list.combo_text + QStringLiteral("数据进行删除"),
                                           false, 2000};
                if (lacks_autonumber(*it))
                    return list_frame::Box{QStringLiteral("新增数据后，需选择新增刷新数据，才能进行删除"), false, 2000};
            }
            return std::nullopt;
        };
    }
    // Counts the rows stored for the choice box's text. A failed read gives nullopt and its
    // reason, so it is not mistaken for a count of zero.
    steps.stored_count = [table](const list_frame::ListState& list, QString& failure) -> std::optional<int> {
        const db::RowSet rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(table),
                                                         list.combo_text, accessfield::ReadContext{});
        if (rows.failed()) {
            failure = rows.error();
            return std::nullopt;
        }
        return rows.recordCount();
    };
    steps.no_stored_rows = [](const list_frame::ListState&) {
        return list_frame::Box{QStringLiteral("无数据"), true, 0};
    };
    steps.count_differs = [](const list_frame::ListState& list, int stored) {
        return list_frame::Box{list.combo_text + QStringLiteral("实有") + QString::number(stored) +
                                   QStringLiteral("数据，显示") + QString::number(list.lines.size()) +
                                   QStringLiteral("个，点击新增显示全部数据，再重新删除"),
                               true, 0};
    };
    const list_frame::RowKey key = steps.key;
    steps.delete_line = [table, key](db::Connection& c, const list_frame::ListState& list, int line, QString& what) {
        // Removes by key values, not by position: on the template list, a line with drawing D1 in
        // series S removes the rows that hold both.
        return run(c, statement::remove(table, key.values_of(list.lines[std::size_t(line)])), what);
    };
    return steps;
}

Pick pick_row(const QString& path, const QString& sub_page, const std::vector<list_frame::Line>& lines, int selected)
{
    Pick pick;
    if (lines.empty()) {
        dialogs::notice(QStringLiteral("没有记录可修改"), dialogs::None, 800);
        return pick;
    }
    const QString table = table_of(sub_page);
    // Without a table nothing can be read, so such a page answers as if no line were selected.
    if (table.isEmpty()) {
        pick.kind = Pick::NoneSelected;
        return pick;
    }
    if (is_cell_map(sub_page)) {
        // From the last line up to the picked one, every line must carry its 自动编号.
        for (int i = int(lines.size()) - 1; i >= 0; --i) {
            if (lacks_autonumber(lines[std::size_t(i)])) {
                dialogs::message(QStringLiteral("请选择一次新增更新数据后，再修改数据"), QString(), dialogs::None);
                pick.kind = Pick::Blocked;
                return pick;
            }
            if (i == selected) break;
        }
    }
    // This is the shared list_frame function, not a recursive call. It settles whether the
    // selection is usable before lines is indexed with it.
    const list_frame::Pick p = list_frame::pick_row(lines, selected);
    if (p.kind == list_frame::Pick::NoneSelected) {
        pick.kind = Pick::NoneSelected;
        return pick;
    }
    if (p.kind == list_frame::Pick::Duplicate) {
        list_frame::tell_pick(p);
        pick.kind = Pick::Duplicate;
        return pick;
    }
    const list_frame::Line& line = lines[std::size_t(selected)];
    pick.kind = Pick::Row;
    // The cell map key joins cells 2 to 5 with backslashes, the form that key_is_free rebuilds
    // from the stored row.
    pick.key = is_template_list(sub_page)
                   ? line.value(kDrawingColumn)
                   : QStringList{line.value(2), line.value(3), line.value(4), line.value(5)}.join(QLatin1Char('\\'));
    const db::RowSet rows = statement::read(path, statement::select(table, row_key(sub_page).values_of(line)));
    // Kind and key are already set here, so a failed or empty read still returns Row. Only found
    // tells the caller whether cells was filled.
    if (rows.failed() || rows.isEmpty()) return pick;
    pick.found = true;
    // Takes the first matching row, in the table's field order, which need not be the order of the
    // list's columns.
    for (int f = 0; f < rows.fieldCount(); ++f) pick.cells << rows.text(f, 0);
    return pick;
}

QString selected_template(const QStringList& headers, const std::vector<list_frame::Line>& lines, int selected)
{
    // The column is found by its heading, so the result does not depend on its position. A missing
    // heading or a selection out of range gives an empty name.
    const int column = int(headers.indexOf(QStringLiteral("报告模板")));
    if (column < 0 || selected < 0 || selected >= int(lines.size())) return QString();
    return lines[std::size_t(selected)].value(column);
}

}  // namespace report_set_steps
