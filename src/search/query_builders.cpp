/*
 * Turns the conditions of the search dialog into one SELECT on the table behind the current window
 * and feeds the rows found to that window. Window, page and trigger pick a builder, the builder
 * describes its table in a Plan, and make() turns Plan and Request into a statement with bound
 * values. run() then reads it row by row into the SearchTarget, between begin_found and end_found.
 * A null builder leaves the window's list as it is, whereas a builder that answers nullopt empties
 * it.
 */
#include "search/query_builders.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"

#include <QByteArray>

#include <functional>

namespace search {

namespace {

const QString kDate = QStringLiteral("日期");
const QString kDrawing = QStringLiteral("图号");
const QString kSerial = QStringLiteral("序号");

// The column a condition row searches, by the row as the picker lists it;
// empty when the row names none.
using ColumnOf = std::function<QString(const ConditionRow&)>;

QString picked(const ConditionRow& row)
{
    return row.field;
}

// The picked field, the drawing-number caption standing for 图号.
ColumnOf caption_means_drawing(const Caller& caller)
{
    // The empty test matters: without it an empty caption would match a row with no field and
    // search 图号. The caption is copied into the function, which outlives this call.
    return [caption = caller.drawing_caption](const ConditionRow& row) {
        return !caption.isEmpty() && row.field == caption ? kDrawing : row.field;
    };
}

// What the search of one table differs in. The defaults suit a list sorted by 序号, without dates
// and searched by the picked field name.
struct Plan {
    QString path;
    QString table;
    statement::Values fixed;  // column = value, before the rows
    ColumnOf column_of = picked;
    bool dates = false;  // the range applies while it is ticked
    // Must not be empty: make() writes ORDER BY in front of it in any case.
    QStringList order{kSerial};
    bool running_numbers = false;
    int date_column = -1;
    bool colour_items = false;
};

// One statement on the plan's table: the fixed conditions, the rows with a
// text whose column is one of the table's fields, the date range; all joined
// by AND. Names are quoted, values bound; a field outside the table's field
// list adds nothing. A table whose field list cannot be read still gets its
// statement, whose read then fails and says so.
Query make(const Plan& plan, const Request& request)
{
    const std::optional<accessfield::FieldList> fields = accessfield::table_field_list(plan.path, plan.table);
    QStringList where;
    // Filled in the order in which the question marks appear in the statement: fixed conditions,
    // rows, then dates. A condition added to where needs its value added here at the same place.
    std::vector<db::Value> params;
    for (const auto& [column, value] : plan.fixed) {
        where << db::quote_ident(column) + QStringLiteral(" = ?");
        params.push_back(value);
    }
    for (const ConditionRow& row : request.rows) {
        // Blanks typed around a value are no part of what is looked for.
        const QString text = row.text.trimmed();
        if (text.isEmpty()) continue;
        const QString column = plan.column_of(row);
        // A column name cannot be bound like a value, so it has to match a field of the table;
        // without a field list no row takes part.
        if (column.isEmpty() || !fields || !fields->names.contains(column)) continue;
        // A typed "%" or "_" stays a wildcard, as users of the search expect.
        where << db::quote_ident(column) + QStringLiteral(" LIKE '%' || ? || '%'");
        params.emplace_back(text);
    }
    if (plan.dates && request.range) {
        where << db::quote_ident(kDate) + QStringLiteral(" BETWEEN ? AND ?");
        // Month and day are padded with zeros, so that text order is date order (09 before 10).
        // BETWEEN takes in the first and the last day.
        params.emplace_back(request.start.toString(Qt::ISODate));
        params.emplace_back(request.end.toString(Qt::ISODate));
    }
    // For the mail page 群发数据 with the range ticked and no texts this gives, quoting aside, SELECT
    // * FROM mail_data WHERE 邮件类型 = ? AND 日期 BETWEEN ? AND ? ORDER BY 序号.
    QString sql = QStringLiteral("SELECT * FROM ") + db::quote_ident(plan.table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QStringList order;
    for (const QString& column : plan.order) order << db::quote_ident(column);
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    Query q;
    q.path = plan.path;
    q.table = plan.table;
    q.statement = {sql, std::move(params)};
    q.running_numbers = plan.running_numbers;
    q.date_column = plan.date_column;
    q.colour_items = plan.colour_items;
    return q;
}

Plan system_plan(const QString& table)
{
    Plan p;
    p.path = fun_ml::system_db_path();
    p.table = table;
    return p;
}

// A series the series list names, exactly as it names it. The list is read
// as series_list reads it, without its notice for no series: a search runs on
// every keystroke.
bool listed_series(const QString& series)
{
    // The name becomes the table of the statement, so it must be found in the list first; an empty
    // one is turned down without a read.
    if (series.isEmpty()) return false;
    const db::RowSet list = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kBasicData,
                                                     QStringLiteral("系列"), accessfield::ReadContext());
    const int name = list.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name >= 0 && r < list.recordCount(); ++r)
        if (list.text(name, r) == series) return true;
    return false;
}

// A drawing of 档案目录 whose name no fixed table takes.
bool listed_drawing(const QString& drawing)
{
    // A drawing's name serves as the name of its record table. Fixed names are turned down before
    // the read, since such a drawing would lead the search into a table with another purpose.
    if (drawing.isEmpty() || fun_ml::is_fixed_table_name(drawing)) return false;
    return !accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kSeriesOfDrawing, drawing,
                                     accessfield::ReadContext())
                .isEmpty();
}

}  // namespace

// captions and picker are not set here, because they come from the window; the dialog adds them
// before it searches.
Caller Caller::of(const ShellState& shell)
{
    Caller c;
    c.window = shell.window_name;
    c.page = shell.sub_page;
    c.drawing = fun_ml::status_panel_value(shell.drawing_panel());
    c.drawing_caption = shell.drawing_number_caption;
    c.counts = shell.column_counts;
    c.no_date_flag = shell.no_date_flag;
    return c;
}

// ---- The list tables ------------------------------------------------------

std::optional<Query> system_base_set_query(const Caller&, const Request& request)
{
    return make(system_plan(QStringLiteral("基础资料")), request);
}

std::optional<Query> Frm_system_customer_query(const Caller&, const Request& request)
{
    return make(system_plan(QStringLiteral("顾客名称")), request);
}

std::optional<Query> Frm_system_product_require_query(const Caller& caller, const Request& request)
{
    Plan p = system_plan(QStringLiteral("产品要求"));
    p.column_of = caption_means_drawing(caller);
    return make(p, request);
}

std::optional<Query> Frm_use_record_query(const Caller&, const Request& request)
{
    Plan p = system_plan(QStringLiteral("使用日志"));
    p.dates = true;
    return make(p, request);
}

std::optional<Query> Frm_mail_man_data_query(const Caller& caller, const Request& request)
{
    Plan p;
    p.path = fun_ml::size_db_path();
    p.table = QStringLiteral("mail_data");
    // Both mail pages read one table; the page name itself is the value that separates them.
    p.fixed = {{QStringLiteral("邮件类型"), caller.page}};
    p.dates = true;
    // The lines of a page are only part of the table, so they are counted 1, 2, 3 instead of
    // showing the stored first cell.
    p.running_numbers = true;
    return make(p, request);
}

std::optional<Query> Frm_mail_set_query(const Caller&, const Request& request)
{
    return make(system_plan(QStringLiteral("mail_man_set")), request);
}

std::optional<Query> Frm_size_name_set_query(const Caller& caller, const Request& request)
{
    // The two inspection pages are named like their tables, while 档案表头 is kept in Tablewidth. Any
    // other page empties the list.
    QString table;
    if (caller.page == QStringLiteral("档案表头"))
        table = QStringLiteral("Tablewidth");
    else if (caller.page == QStringLiteral("检验表头") || caller.page == QStringLiteral("检验表尾"))
        table = caller.page;
    else
        return std::nullopt;
    return make(system_plan(table), request);
}

std::optional<Query> size_base_set_query(const Caller&, const Request& request)
{
    return make(system_plan(QStringLiteral("记录基础资料")), request);
}

// ---- Archive, items, records, process parameters and templates ------------

std::optional<Query> Frm_size_check_set_query(const Caller& caller, const Request& request)
{
    // The table is still open here: the page decides it below, and an unknown page returns before
    // make() could see the empty name.
    Plan p = system_plan(QString());
    p.column_of = caption_means_drawing(caller);
    if (caller.page == QStringLiteral("档案目录")) {
        if (!listed_series(caller.picker)) return std::nullopt;
        p.table = caller.picker;
    } else if (caller.page == QStringLiteral("检验项目")) {
        p.table = QStringLiteral("sizebase_data");
        p.fixed = {{kDrawing, caller.drawing}};
    } else {
        return std::nullopt;
    }
    return make(p, request);
}

std::optional<Query> Frm_size_input_query(const Caller& caller, const Request& request)
{
    // An unlisted drawing empties the list; its name does not get into a statement.
    if (!listed_drawing(caller.drawing)) return std::nullopt;
    Plan p;
    p.path = fun_ml::size_db_path();
    p.table = caller.drawing;
    // Item k is listed under its number alone at picker position H + k − 1.
    const int h = caller.counts.header, n = caller.counts.items;
    const ColumnOf by_name = caption_means_drawing(caller);
    // With 5 header fields and 3 items, positions 5, 6 and 7 become tab1, tab2 and tab3, while
    // position 8 goes by name again. A row without a field has position -1 and falls through to
    // the name, which is empty. With no items the range test cannot hold.
    p.column_of = [h, n, by_name](const ConditionRow& row) {
        if (row.position >= h && row.position <= h + n - 1)
            return QStringLiteral("tab") + QString::number(row.position - h + 1);
        return by_name(row);
    };
    // A drawing kept without dates has no range to search by.
    p.dates = !caller.no_date_flag;
    p.order = {kDate, kSerial};
    p.date_column = 1;
    p.colour_items = true;
    return make(p, request);
}

std::optional<Query> Frm_size_process_query(const Caller& caller, const Request& request)
{
    Plan p = system_plan(QStringLiteral("过程参数"));
    p.fixed = {{QStringLiteral("操作"), caller.window}, {kDrawing, caller.drawing}};
    p.order = {QStringLiteral("工序编号"), QStringLiteral("检验序号")};
    p.running_numbers = true;
    return make(p, request);
}

std::optional<Query> Frm_wordrepotr_query(const Caller& caller, const Request& request)
{
    if (caller.page == QStringLiteral("模板清单")) {
        Plan p = system_plan(QStringLiteral("wordreport"));
        p.column_of = caption_means_drawing(caller);
        return make(p, request);
    }
    if (caller.page == QStringLiteral("模板设置")) {
        Plan p = system_plan(QStringLiteral("reportlist"));
        p.fixed = {{QStringLiteral("报告模板"), caller.picker}};
        return make(p, request);
    }
    return std::nullopt;
}

// ---- Which builder runs ---------------------------------------------------

Builder builder_for(const QString& window, const QString& page, Trigger trigger)
{
    const bool text = trigger == Trigger::Text;
    const bool dates = trigger == Trigger::Spinner || trigger == Trigger::CheckBox;
    if (window == QStringLiteral("系统基础数据")) return text ? system_base_set_query : nullptr;
    if (window == QStringLiteral("顾客名称")) return text ? Frm_system_customer_query : nullptr;
    if (window == QStringLiteral("产品要求")) return text ? Frm_system_product_require_query : nullptr;
    if (window == QStringLiteral("使用日志")) return Frm_use_record_query;
    if (window == QStringLiteral("分发邮件")) {
        if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) return Frm_mail_man_data_query;
        // No spinner search, as this page's plan has no dates; a change of the check box still
        // searches.
        if (page == QStringLiteral("人员管理")) return trigger != Trigger::Spinner ? Frm_mail_set_query : nullptr;
        return nullptr;
    }
    if (window == size_input::kWindow) {
        if (page == size_input::kRecordsPage) return Frm_size_input_query;
        if (page == size_input::kProcessPage) return text ? Frm_size_process_query : nullptr;
        return nullptr;
    }
    // From here on the windows do not search on a date change. A window with a date range has to
    // be handled above this line.
    if (dates) return nullptr;
    if (window == QStringLiteral("项目设置")) return Frm_size_check_set_query;
    if (window == QStringLiteral("表结构设置")) return Frm_size_name_set_query;
    if (window == QStringLiteral("报告设置")) return Frm_wordrepotr_query;
    if (window == QStringLiteral("记录基础数据")) return size_base_set_query;
    return nullptr;
}

// ---- Running a search -----------------------------------------------------

Outcome run(const Caller& caller, const std::optional<Query>& query, SearchTarget& target,
            const size_input::ValueListReader& value_lists)
{
    Outcome out;
    out.ran = true;
    target.begin_found(caller.page);
    if (!query) {
        target.end_found({});
        return out;
    }
    bool read = false;
    {
        // The inner block closes the connection before the list is finished and the colour rules
        // are fetched.
        db::Connection c = fun_ml::connect(query->path);
        if (c.isOpen()) {
            // Declared outside the callback and reused for each record; number has to outlive the
            // assignment because cells[0] merely points into it.
            std::vector<QByteArrayView> cells;
            QByteArray number;
            const int date_column = query->date_column;
            const bool numbered = query->running_numbers;
            read = c.read_rows(query->statement.sql, query->statement.params, [&](const db::RowCursor& record) {
                const int n = record.fieldCount();
                cells.resize(std::size_t(n));
                for (int f = 0; f < n; ++f) cells[std::size_t(f)] = record.utf8(f);
                if (date_column >= 0 && date_column < n)
                    cells[std::size_t(date_column)] = size_input::date_cell(cells[std::size_t(date_column)]);
                ++out.lines;
                if (numbered && n > 0) {
                    number.setNum(out.lines);
                    cells[0] = number;
                }
                // The target must copy what it keeps: the next record overwrites these cells and
                // the number.
                target.add_found(cells.data(), n);
            });
        }
    }
    // read is also false when the connection did not open, so both cases end here.
    if (!read) {
        // What was read before the failure goes again: the list stays empty.
        target.end_found({});
        target.begin_found(caller.page);
        target.end_found({});
        out.failed = true;
        out.table = query->table;
        out.lines = 0;
        return out;
    }
    target.end_found(query->colour_items ? sizecolourchange(caller, value_lists)
                                         : std::vector<std::pair<int, entry::ItemRule>>());
    return out;
}

Outcome run(const Caller& caller, const Request& request, Trigger trigger, SearchTarget& target,
            const size_input::ValueListReader& value_lists)
{
    const Builder builder = builder_for(caller.window, caller.page, trigger);
    // No builder: the target is not touched, so the lines of the last search stay.
    if (!builder) return Outcome();
    return run(caller, builder(caller, request), target, value_lists);
}

// ---- The record search's item columns -------------------------------------

bool texttypecheck(const QStringList& captions, int position)
{
    if (position < 1 || position > captions.size()) return false;
    const QString& caption = captions[position - 1];
    const qsizetype close = caption.indexOf(QLatin1Char(')'));
    if (close < 0) return false;
    // The first closing bracket counts, and the marker must follow it directly: a caption made of
    // 3) and then the marker is a text item.
    return caption.mid(close + 1).startsWith(entry::text_item_marker());
}

std::vector<std::pair<int, entry::ItemRule>> sizecolourchange(const Caller& caller,
                                                              const size_input::ValueListReader& value_lists)
{
    if (caller.window != size_input::kWindow) return {};
    const ShellState::ColumnCounts& k = caller.counts;
    // The last argument adds two to the three groups of columns: 5 header, 10 item and 3 footer
    // fields give 2 + 5 + 10 + 3 = 20.
    return size_input::item_rules(caller.drawing, k, caller.captions, value_lists, 2 + k.header + k.items + k.footer);
}

}  // namespace search
