/*
 * Decides which rows the pick list offers for a cell and how they are captioned and filtered.
 * addshuju() is the dispatcher: from window, sub-page, field and archive flag it chooses one
 * reader, and each reader turns a database read or a fixed list into rows of number, value and
 * extra. What a reader puts into value and extra has to agree with narrowed(), which searches one
 * of the two, and with pick_commit, which writes them into cells. Text that is to name a series'
 * table is first matched against the series list.
 */
#include "quickentry/pick_sources.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/statements.h"
#include "data/value_lists.h"
#include "inspection/captions.h"
#include "platform/desktop/dialogs.h"

#include <algorithm>
#include <optional>

namespace pick_sources {

namespace {

const QString kCustomers = QStringLiteral("顾客名称");

// The rows of a read, three named columns each (a column the read lacks reads empty).
Rows named_rows(const db::RowSet& rs, const QString& number, const QString& value, const QString& extra)
{
    Rows out;
    const int n = rs.fieldIndex(number), v = rs.fieldIndex(value), e = rs.fieldIndex(extra);
    const auto cell = [&rs](int field, int record) { return field < 0 ? QString() : rs.text(field, record); };
    for (int r = 0; r < rs.recordCount(); ++r) out.push_back({cell(n, r), cell(v, r), cell(e, r)});
    return out;
}

// The values of one-column rows, numbered from 1.
Rows numbered(const QStringList& values)
{
    Rows out;
    for (int k = 0; k < values.size(); ++k) out.push_back({QString::number(k + 1), values.at(k), QString()});
    return out;
}

QStringList first_field(const db::RowSet& rs)
{
    QStringList out;
    // text() takes the field first and the record second.
    for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
    return out;
}

// The series of the list 系列 that the text names, spelled as the list has it;
// nullopt for any other text.
std::optional<QString> known_series(const QString& text)
{
    // The result is used as a table name, so only a name from the list gets through; the
    // comparison ignores letter case, and the list's spelling is what callers receive.
    if (text.isEmpty()) return std::nullopt;
    for (const QString& series : first_field(fun_ml::series_list()))
        if (series.compare(text, Qt::CaseInsensitive) == 0) return series;
    return std::nullopt;
}

// The products (序号, 名称, 图号) of a series' archive table.
Rows products(const QString& text)
{
    const std::optional<QString> series = known_series(text);
    // Text that names no series gives an empty list without a read.
    if (!series) return {};
    const db::RowSet rs = accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(*series),
                                                   *series, {QString(), *series});
    // The drawing number travels in extra, which lets one pick fill both the name cell and the
    // number cell.
    return named_rows(rs, QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("图号"));
}

QString field_of_cell(const entry::Panel& panel, int i)
{
    return entry::field_of_caption(panel.caption(i));
}

// A text item's caption "(n)▲name0(0,0)" names the value list of the bare name.
QString cleaned_record_field(QString field)
{
    // "▲外观0(0,0" becomes "外观"; a field without these marks passes unchanged.
    field.remove(QStringLiteral("▲"));
    field.remove(QStringLiteral("0(0,0"));
    return field;
}

}  // namespace

namespace {

// The drawing-number field: the drawing-number caption, unless that is 名称.
bool drawing_number_field(const ShellState& shell, const QString& field)
{
    // The empty test matters when no drawing-number caption is set: an empty field would otherwise
    // equal it.
    return field != QStringLiteral("名称") && !field.isEmpty() && field == shell.drawing_number_caption;
}

bool template_list(const ShellState& shell)
{
    return shell.window_name == QStringLiteral("报告设置") && shell.sub_page == QStringLiteral("模板清单");
}

}  // namespace

QStringList column_captions(const ShellState& shell, const QString& field)
{
    const QString& window = shell.window_name;
    QString second = QStringLiteral("名称"), third = QStringLiteral("备注");
    if (window == QStringLiteral("产品要求")) {
        if (field == QStringLiteral("名称") || field == shell.drawing_number_caption)
            third = shell.drawing_number_caption;
    } else if (window == QStringLiteral("分发邮件")) {
        if (field == QStringLiteral("收件人") || field == QStringLiteral("抄送")) {
            second = QStringLiteral("收件人");
            third = QStringLiteral("邮箱");
        } else if (field == QStringLiteral("接收数据")) {
            second = QStringLiteral("系列");
        }
    }
    return {QStringLiteral("序号"), second, third};
}

bool filters_drawing_numbers(const ShellState& shell, const QString& field, bool archive_flag)
{
    // Both cases list products, whose extra column is the drawing number; for other lists the
    // filter searches the value.
    const bool products = template_list(shell) || (shell.window_name == QStringLiteral("产品要求") && archive_flag);
    return products && drawing_number_field(shell, field);
}

bool full_width_filter(const ShellState& shell, const QString& field)
{
    // Narrower than filters_drawing_numbers(): in 产品要求 the filter may search drawing numbers too,
    // but the typed marks stay as they are.
    return template_list(shell) && drawing_number_field(shell, field);
}

Rows narrowed(const Rows& rows, const QString& filter, bool by_drawing_number)
{
    Rows kept;
    // Order and row numbers are kept, so if only the third row matches it still shows its own
    // number. An empty filter keeps every row, since any text contains the empty one.
    for (const Row& r : rows)
        if ((by_drawing_number ? r.extra : r.value).contains(filter, Qt::CaseInsensitive)) kept.push_back(r);
    return kept;
}

Rows adddata(const QString& list_name)
{
    return named_rows(value_lists::series_name_list(list_name), QStringLiteral("序号"), QStringLiteral("名称"),
                      QStringLiteral("备注"));
}

Rows add_product_require_data(const QString& series)
{
    return products(series);
}

Rows mailadddata()
{
    const db::RowSet rs =
        accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kRecipients, QString(), {});
    // Name in value and mailbox in extra is the order in which pick_commit joins them for a
    // recipient cell.
    return named_rows(rs, QStringLiteral("序号"), QStringLiteral("收件人姓名"), QStringLiteral("收件人邮箱"));
}

Rows add_product_list_data(const QString& column, const QString& drawing, const QString& series_text)
{
    // The current series' archive table, the one the opener probed; the
    // product archive table is never filled.
    const std::optional<QString> series = known_series(series_text);
    // Without a known series or a column caption there is nothing to read.
    if (!series || column.isEmpty()) return {};
    const std::optional<accessfield::FieldList> fields =
        accessfield::table_field_list(fun_ml::system_db_path(), *series);
    if (!fields) return {};
    // The column name is taken from the table's own field list, ignoring letter case, so a caption
    // that matches no column ends here and never reaches the query.
    QString name;
    for (const QString& f : fields->names)
        if (f.compare(column, Qt::CaseInsensitive) == 0) name = f;
    if (name.isEmpty()) return {};
    return numbered(
        first_field(accessfield::field_choice_rows(QStringLiteral("档案目录"), name, drawing, {QString(), *series})));
}

ProductList add_mj_list_data(const QString& series, const QString& field, const QString& drawing_number_caption)
{
    ProductList out{products(series), QString()};
    // For other fields the header text stays empty, and the dialog then keeps the caption from
    // column_captions().
    if (field == QStringLiteral("名称") || field == drawing_number_caption) out.column3_header = drawing_number_caption;
    return out;
}

Rows dataField(const QString& type, const QString& template_name)
{
    const QString path = fun_ml::system_db_path();
    const QStringList series =
        first_field(accessfield::template_series_rows(path, QStringLiteral("wordreport"), template_name));
    // The field lists below are read by series, so the template must lead to exactly one: several
    // bring up a notice and no rows, none gives no rows silently.
    if (series.size() > 1) {
        dialogs::notice(template_name + QStringLiteral("对应系列有多个，一个报告模板只能对应一个系列"), dialogs::Error,
                        3000, QStringLiteral("无法选择数据"));
        return {};
    }
    if (series.isEmpty()) return {};
    const QString& s = series.first();

    // These answers do not depend on which series it is, yet they come after the checks above, so
    // a template without a single series gets none of them.
    if (type == QStringLiteral("图片")) return {{QStringLiteral("1"), QStringLiteral("图片"), QString()}};
    if (type == QStringLiteral("检验数据")) return numbered({QStringLiteral("序号"), QStringLiteral("数据")});
    if (type == QStringLiteral("检验项目")) {
        // The item columns without the four hidden ones at the end.
        const std::optional<accessfield::FieldList> fields =
            accessfield::table_field_list(path, QStringLiteral("sizebase_data"));
        if (!fields) return {};
        // Fourteen columns give the first ten. Three would give a length of -1, which mid() reads
        // as "to the end"; the max() turns that into an empty list.
        return numbered(fields->names.mid(0, std::max(0, fields->count() - 4)));
    }
    const bool header = type == QStringLiteral("检验表头");
    if (!header && type != QStringLiteral("检验表尾")) return {};

    Rows out;
    // The date is offered ahead of the stored header fields, and also when none are stored.
    if (header) out.push_back({QStringLiteral("0"), QStringLiteral("日期"), QString()});
    const db::RowSet rs = accessfield::select_rows(
        path, header ? accessfield::keys::kHeaderFields : accessfield::keys::kFooterFields, s, {});
    // A failed read is left out, since it does not show that nothing has been set up. After the
    // message the function goes on, so a header list still returns its date row.
    if (rs.isEmpty() && !rs.failed())
        dialogs::message(template_name + QStringLiteral("对应系列") + s + QStringLiteral("没有设定【") + type +
                             QStringLiteral("】\r\r需先对") + s + QStringLiteral("系列") + type +
                             QStringLiteral("进行设定"),
                         QStringLiteral("【") + type + QStringLiteral("】无数据不能录入"), dialogs::Question);
    const Rows fields = named_rows(rs, QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("备注"));
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

Rows addguestdata()
{
    const db::RowSet rs =
        accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(kCustomers), QString(), {});
    if (rs.isEmpty()) {
        dialogs::notice(QStringLiteral("没有数据，请在系统基础数据中添加或手工录入"), dialogs::None, 1500);
        return {};
    }
    // 序号, then the columns that follow it as far as the list has columns.
    Rows out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        Row row{rs.text(0, r), QString(), QString()};
        // Columns are taken by position; a table with only two leaves extra empty.
        if (rs.fieldCount() > 1) row.value = rs.text(1, r);
        if (rs.fieldCount() > 2) row.extra = rs.text(2, r);
        out.push_back(row);
    }
    return out;
}

Rows type_rows()
{
    // dataField() compares its type with these same texts, and pick_commit looks for 检验数据, so a
    // changed spelling has to change in all three places.
    return numbered({QStringLiteral("检验表头"), QStringLiteral("图片"), QStringLiteral("检验项目"),
                     QStringLiteral("检验数据"), QStringLiteral("检验表尾")});
}

Rows series_rows()
{
    return numbered(first_field(fun_ml::series_list()));
}

QStringList customer_series()
{
    // DISTINCT lists a series once however many customers it has, and the sort order decides which
    // one the combo selects first.
    return first_field(statement::read(fun_ml::system_db_path(),
                                       QStringLiteral("SELECT DISTINCT \"系列\" FROM \"顾客名称\" ORDER BY \"系列\"")));
}

Rows customer_rows(const QString& series)
{
    // An empty combo text gives no customers and no read.
    if (series.isEmpty()) return {};
    const db::RowSet rs =
        accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(kCustomers), series, {});
    // Field 1, then fields 3 … n − 1 (counted from 1): 序号, 名称, 要求.
    Rows out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        Row row{rs.text(0, r), QString(), QString()};
        // The second field is skipped and the last one left out: with four fields only value is
        // filled, from index 2; with five, extra is filled from index 3 as well.
        if (rs.fieldCount() - 3 >= 1) row.value = rs.text(2, r);
        if (rs.fieldCount() - 3 >= 2) row.extra = rs.text(3, r);
        out.push_back(row);
    }
    return out;
}

PickList addshuju(const ShellState& shell, const entry::Panel& panel, bool archive_flag)
{
    const int i = shell.focused_cell;
    const QString& window = shell.window_name;
    QString field = field_of_cell(panel, i);
    // Must come before the helpers below are used: they capture field by reference, and both the
    // window caption and the value-list name are built from it.
    if (window == QStringLiteral("数据记录")) field = cleaned_record_field(field);

    PickList out;
    const auto caption = [&] { out.caption = field + QStringLiteral("录入"); };
    const auto customers = [&] {
        caption();
        // Only the flag is set and the rows stay empty; the dialog reads them per series once its
        // combo is filled.
        out.customer_combo = true;
    };
    const auto list = [&](const QString& name) {
        caption();
        out.rows = adddata(name);
    };

    if (window == QStringLiteral("产品要求")) {
        if (archive_flag) {
            caption();
            // Cell 1 of the panel supplies the series here, whereas 数据记录 takes the current series
            // from the shell.
            out.rows = add_product_require_data(panel.text(1));
        } else if (field == kCustomers) {
            customers();
        } else {
            list(field);
        }
    } else if (window == QStringLiteral("分发邮件")) {
        const QString& page = shell.sub_page;
        if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) {
            if (field == QStringLiteral("收件人") || field == QStringLiteral("抄送")) {
                caption();
                out.rows = mailadddata();
            } else if (field == QStringLiteral("主题") || field == QStringLiteral("内容")) {
                list(field);
            } else {
                // Other fields of these pages get a caption but no rows, so a double-click on the
                // list ends in the "no data" notice.
                caption();
            }
        } else if (page == QStringLiteral("人员管理")) {
            if (field == QStringLiteral("接收数据")) {
                caption();
                out.rows = series_rows();
            } else {
                list(field);  // 工作部门 lists the departments
            }
        } else {
            caption();
        }
    } else if (window == QStringLiteral("数据记录")) {
        if (archive_flag) {
            caption();
            out.rows = add_product_list_data(field, shell.drawing_number, shell.current_series);
        } else if (field == kCustomers) {
            customers();
        } else {
            list(field);
        }
    } else if (window == QStringLiteral("项目设置")) {
        if (field == kCustomers)
            customers();
        else
            list(field);
    } else if (window == QStringLiteral("报告设置")) {
        caption();
        if (field == QStringLiteral("类型")) {
            out.rows = type_rows();
        } else if (field == QStringLiteral("数据字段")) {
            // The type is read from the cell before the focused one and the template name from
            // cell 1, so both must be filled in before this list has anything to offer.
            out.rows = dataField(panel.text(i - 1), panel.text(1));
        } else {
            // Every remaining field of this window picks from the products of the series in cell
            // 1.
            ProductList products = add_mj_list_data(panel.text(1), field, shell.drawing_number_caption);
            out.rows = std::move(products.rows);
            out.column3_header = products.column3_header;
        }
    }
    // A window that matches no branch returns no rows and an empty caption, for which the dialog
    // shows its default title.
    return out;
}

}  // namespace pick_sources
