/*
 * Supplies the list frame with the row key, table, move test and delete callbacks for the page on
 * show. The callbacks hold copies of what they need from Page, so they stay usable after the
 * caller's Page is gone, but they also keep working with the values of that moment. On the items
 * page, records already entered for the drawing block both moving and deleting. On the catalogue
 * page, deleting a line removes everything filed under the drawing: the size database is attached
 * first, delete_drawing works through the tables, and after_end detaches it and reports a table
 * that was kept.
 */
#include "archive/check_set_steps.h"

#include "archive/check_set_pages.h"
#include "archive/record_setup.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

#include <memory>

namespace check_set_steps {

namespace {

bool is_items(const Page& page)
{
    return page.sub_page == check_set::kItems;
}
bool is_catalogue(const Page& page)
{
    return page.sub_page == check_set::kCatalogue;
}

// Whether the drawing's record table holds records; nullopt when it cannot be read.
std::optional<bool> holds_records(const QString& drawing, QString& failure)
{
    const db::RowSet rows = accessfield::select_rows(fun_ml::size_db_path(), accessfield::ReadKey::table(drawing),
                                                     QString(), accessfield::ReadContext{});
    // Failure is kept apart from an empty table because both callers refuse on it; taking it for
    // "no records" would let items change under existing data.
    if (rows.failed()) {
        failure = rows.error();
        return std::nullopt;
    }
    return !rows.isEmpty();
}

void tell_read_failure(const QString& failure, const QString& refused)
{
    dialogs::notice(QStringLiteral("数据读取失败，") + refused + QStringLiteral("：") + failure, dialogs::Exclamation,
                    3000);
}

bool run(db::Connection& c, const statement::Statement& s, QString& what)
{
    // The error text is written only on failure, and fetched before another statement can replace
    // it. The plain true or false lets delete_drawing chain its deletes.
    if (statement::run(c, s)) return true;
    what = c.error();
    return false;
}

}  // namespace

list_frame::RowKey row_key(const Page& page)
{
    list_frame::RowKey key;
    // The drawing column is searched by caption because the catalogue's columns depend on the
    // series. Item lines have fixed positions. The flag is true for 自动编号 alone, the one part that
    // is handled as a number. Any other page gets a key without columns.
    if (is_catalogue(page)) {
        key.columns.push_back(
            {QStringLiteral("图号"), check_set::column_of(page.headers, page.drawing_caption), false});
    } else if (is_items(page)) {
        key.columns.push_back({QStringLiteral("图号"), 14, false});
        key.columns.push_back({QStringLiteral("自动编号"), check_set::kAutonumberColumn, true});
    }
    return key;
}

QString table_of(const Page& page)
{
    if (is_catalogue(page)) return page.series;
    if (is_items(page)) return QStringLiteral("sizebase_data");
    return QString();
}

list_frame::MoveRefusal move_refusal(const Page& page)
{
    // True means refused. Catalogue lines move freely, an unknown page refuses without a message,
    // and an item is refused when the drawing has records or when they cannot be read.
    return [page](const std::vector<list_frame::Line>&, int, list_frame::Direction) {
        if (is_catalogue(page)) return false;
        if (!is_items(page)) return true;
        QString failure;
        const std::optional<bool> records = holds_records(page.drawing, failure);
        if (!records) {
            tell_read_failure(failure, QStringLiteral("不能调整"));
            return true;
        }
        if (*records) {
            dialogs::notice(page.drawing + QStringLiteral("已录入记录数据，不能调整"), dialogs::None, 2500);
            return true;
        }
        return false;
    };
}

// Returns false with the reason in what as soon as a read or a delete fails. True with text in
// kept means that the rows are gone but a table with the drawing's name was left standing.
bool delete_drawing(db::Connection& c, const QString& series, const QString& drawing, QString& what, QString& kept)
{
    // The record table to drop is the drawing's own: catalogued for the
    // series, no fixed table, and made of the columns the drawing's layout
    // gives. Any other table of its name stays, and the caller is told.
    const db::RowSet catalogued =
        c.query(QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 系列 = ? AND 图号 = ?"), {series, drawing});
    const db::RowSet header =
        c.query(QStringLiteral("SELECT 序号, 名称, 数据长 FROM 检验表头 WHERE 系列 = ? ORDER BY 序号"), {series});
    const db::RowSet footer =
        c.query(QStringLiteral("SELECT 序号, 名称, 数据长 FROM 检验表尾 WHERE 系列 = ? ORDER BY 序号"), {series});
    // All three reads come before the first delete: the catalogue count would be 0 once its row is
    // removed, and the header and footer rows are needed to judge the table.
    for (const db::RowSet* rows : {&catalogued, &header, &footer})
        if (rows->failed()) {
            what = rows->error();
            return false;
        }
    // Compares the table in the size database with the columns that header and footer describe. No
    // value means the check itself failed, and nothing has been deleted at that point.
    const std::optional<record_setup::Existing> table =
        record_setup::existing_table(c, QStringLiteral("size"), QStringLiteral("main"), drawing, header, footer, what);
    if (!table) return false;

    // The series table, 档案目录 and 检验数量 are matched by series and drawing together. sizebase_data is
    // matched by the drawing alone, and 字段宽度 by the operation and the table name.
    const statement::Values of_drawing = {{QStringLiteral("系列"), series}, {QStringLiteral("图号"), drawing}};
    if (!run(c, statement::remove(series, of_drawing), what) ||
        !run(c, statement::remove(QStringLiteral("档案目录"), of_drawing), what) ||
        !run(c, statement::remove(QStringLiteral("检验数量"), of_drawing), what) ||
        !run(c, statement::remove(QStringLiteral("sizebase_data"), {{QStringLiteral("图号"), drawing}}), what) ||
        !run(c,
             statement::remove(QStringLiteral("字段宽度"), {{QStringLiteral("操作"), QStringLiteral("数据记录")},
                                                            {QStringLiteral("表名"), drawing}}),
             what))
        return false;
    // An empty name means that there is no table to drop, so removing the rows was the whole job.
    if (table->table.isEmpty()) return true;

    // Uses the count taken before the deletes. A count of 1 and a name that is not fixed make the
    // drawing listed; the table must also be its own before it is dropped.
    const bool listed = catalogued.at(0, 0).toInt() > 0 && !fun_ml::is_fixed_table_name(drawing);
    if (!listed || !table->own) {
        kept = QStringLiteral("记录表数据库中的表【%1】不是【%2】的记录表，没有删除").arg(table->table, drawing);
        // The reason concerns the table's structure, so it is added only when the drawing was
        // listed and the structure is what kept the table.
        if (listed) kept += QStringLiteral("：") + table->why;
        return true;
    }
    // Dropped last, after every row delete has succeeded, so a failed delete never reaches the
    // table.
    return record_table::drop(c, QStringLiteral("size"), table->table, what);
}

list_frame::DeleteSteps delete_steps(const Page& page)
{
    list_frame::DeleteSteps steps;
    steps.path = fun_ml::system_db_path();
    steps.table = table_of(page);
    steps.key = row_key(page);
    steps.line_by_line = true;
    steps.category_check = is_catalogue(page);
    steps.store_order = is_catalogue(page) || is_items(page);
    if (is_items(page)) {
        const QString drawing = page.drawing;
        steps.refuse_line = [drawing](const list_frame::ListState& list, int line) -> std::optional<list_frame::Box> {
            // Tested first because delete_line needs this number as its key; a line added since
            // the last read has none yet.
            if (list.lines[std::size_t(line)].value(check_set::kAutonumberColumn).trimmed().isEmpty())
                return list_frame::Box{QStringLiteral("请选择一次新增更新数据后，再删除数据"), true, 0};
            QString failure;
            const std::optional<bool> records = holds_records(drawing, failure);
            if (!records)
                return list_frame::Box{QStringLiteral("数据读取失败，不能删除：") + failure, false, 3000,
                                       dialogs::Exclamation};
            if (*records)
                return list_frame::Box{drawing + QStringLiteral("已录入记录数据，不能删除检验项目"), false, 2500};
            return std::nullopt;
        };
        steps.delete_line = [drawing](db::Connection& c, const list_frame::ListState& list, int line, QString& what) {
            // Relies on refuse_line having turned away an empty number, which would convert to 0
            // here.
            const qint64 number =
                list.lines[std::size_t(line)].value(check_set::kAutonumberColumn).trimmed().toLongLong();
            return run(c,
                       statement::remove(QStringLiteral("sizebase_data"),
                                         {{QStringLiteral("图号"), drawing}, {QStringLiteral("自动编号"), number}}),
                       what);
        };
        // The items page is complete at this point; the counting, audit, confirmation and attach
        // steps below belong to the catalogue.
        return steps;
    }
    if (!is_catalogue(page)) return steps;

    const QString series = page.series;
    const int drawing_column = check_set::column_of(page.headers, page.drawing_caption);
    const int series_column = check_set::column_of(page.headers, QStringLiteral("系列"));
    steps.other_category_text = [](const QString& s) {
        return QStringLiteral("仅对") + s + QStringLiteral("系列的数据进行删除");
    };
    steps.other_category_ms = 2000;
    // Counts what the series table holds now, so that a list that has fallen behind can be noticed
    // before anything is deleted.
    steps.stored_count = [series](const list_frame::ListState&, QString& failure) -> std::optional<int> {
        const db::RowSet rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(series),
                                                         series, accessfield::ReadContext{});
        if (rows.failed()) {
            failure = rows.error();
            return std::nullopt;
        }
        return rows.recordCount();
    };
    steps.no_stored_rows = [](const list_frame::ListState&) {
        return list_frame::Box{QStringLiteral("无数据"), true, 0};
    };
    // With 12 rows stored and 10 lines listed, the box says that the series really has 12 while 10
    // are shown, and asks for a refresh before deleting again.
    steps.count_differs = [series](const list_frame::ListState& list, int stored) {
        return list_frame::Box{series + QStringLiteral("系列实际有") + QString::number(stored) +
                                   QStringLiteral("数据，显示为") + QString::number(list.lines.size()) +
                                   QStringLiteral("个，点击新增刷新数据后再重新删除"),
                               true, 0};
    };
    // The query below names the column 审核, which not every series table has, so the step is set
    // only where auditing is offered.
    if (page.audit_offered)
        steps.refuse_line = [series, drawing_column, series_column](const list_frame::ListState& list,
                                                                    int line) -> std::optional<list_frame::Box> {
            const list_frame::Line& l = list.lines[std::size_t(line)];
            const QString drawing = l.value(drawing_column);
            // The stamp is read from the database and not from the line, since it may have been
            // set after the list was filled. A table name cannot be bound as a parameter, so it is
            // quoted into the text, while the two values are bound.
            const db::RowSet rows = statement::read(fun_ml::system_db_path(),
                                                    QStringLiteral("SELECT 审核 FROM ") + db::quote_ident(series) +
                                                        QStringLiteral(" WHERE 图号 = ? AND 系列 = ?"),
                                                    {drawing, l.value(series_column)});
            if (rows.failed())
                return list_frame::Box{QStringLiteral("数据读取失败，不能删除：") + rows.error(), false, 3000,
                                       dialogs::Exclamation};
            // One stamped row is enough to refuse, even if others of the same drawing and series
            // are blank.
            for (int r = 0; r < rows.recordCount(); ++r)
                if (!rows.at(0, r).isEmptyText())
                    return list_frame::Box{drawing + QStringLiteral("数据已审核，需反审后才能删除"), false, 1500,
                                           dialogs::None, QStringLiteral("不能删除提示")};
            return std::nullopt;
        };
    // Names the drawing in the question, because the answer yes removes its catalogue row, items
    // and records together.
    steps.confirm_line = [drawing_column](const list_frame::ListState& list, int line) {
        const QString drawing = list.lines[std::size_t(line)].value(drawing_column);
        return dialogs::ask_yes_no(QStringLiteral("删除档案目录记录、记录数据记录、检验项目记录\r\r"
                                                  "需要保留的数据(如存在)请选“否”退出后先行导出\r\r"
                                                  "选“是”将全部删除，确定马上删除吗？"),
                                   QStringLiteral("删除【") + drawing + QStringLiteral("】图号对应全部数据"),
                                   dialogs::Exclamation);
    };
    // The alias size must be in place before delete_drawing runs, which passes it both to
    // existing_table and to drop.
    steps.before_begin = [](db::Connection& c, QString& what) {
        if (fun_ml::attach(c, fun_ml::size_db_path(), QStringLiteral("size"))) return true;
        what = c.error();
        return false;
    };
    // A table kept is told once the line's transaction has ended.
    const auto kept = std::make_shared<QString>();
    // Shares one string with delete_line through the shared pointer; separate copies would leave
    // this side empty. Clearing it after the notice keeps the text from appearing again for the
    // next line.
    steps.after_end = [kept](db::Connection& c) {
        fun_ml::detach(c, QStringLiteral("size"));
        if (kept->isEmpty()) return;
        dialogs::notice(*kept, dialogs::Exclamation, 3000);
        kept->clear();
    };
    steps.delete_line = [series, drawing_column, kept](db::Connection& c, const list_frame::ListState& list, int line,
                                                       QString& what) {
        return delete_drawing(c, series, list.lines[std::size_t(line)].value(drawing_column), what, *kept);
    };
    return steps;
}

}  // namespace check_set_steps
