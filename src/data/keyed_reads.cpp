/*
 * Builds and runs the keyed SQL reads and describes columns by ADO type names. select_rows
 * compares its key with the special names one after another, the first match returning its own
 * query; what is left over is read as a plain table by its name. In the SQL text written here,
 * values go in through ? placeholders and variable table or column names through quote_ident.
 * Reads take a path and leave the connection to the helpers, while rename_column works on the
 * connection its caller holds.
 */
#include "data/keyed_reads.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/statements.h"
#include "inspection/mail_subject.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"

#include <QRegularExpression>

namespace accessfield {

using db::quote_ident;
using db::RowSet;

// The codes have gaps, so they are matched one by one; 1, 15 or 137, for example, reach the
// default.
QString ado_type_name(int code)
{
    switch (code) {
        case 0:
            return QStringLiteral("adEmpty");
        case 2:
            return QStringLiteral("adSmallInt");
        case 3:
            return QStringLiteral("adInteger");
        case 4:
            return QStringLiteral("adSingle");
        case 5:
            return QStringLiteral("adDouble");
        case 6:
            return QStringLiteral("adCurrency");
        case 7:
            return QStringLiteral("adDate");
        case 8:
            return QStringLiteral("adBSTR");
        case 9:
            return QStringLiteral("adIDispatch");
        case 10:
            return QStringLiteral("adError");
        case 11:
            return QStringLiteral("adBoolean");
        case 12:
            return QStringLiteral("adVariant");
        case 13:
            return QStringLiteral("adIUnknown");
        case 14:
            return QStringLiteral("adDecimal");
        case 16:
            return QStringLiteral("adTinyInt");
        case 17:
            return QStringLiteral("adUnsignedTinyInt");
        case 18:
            return QStringLiteral("adUnsignedSmallInt");
        case 19:
            return QStringLiteral("adUnsignedInt");
        case 20:
            return QStringLiteral("adBigInt");
        case 21:
            return QStringLiteral("adUnsignedBigInt");
        case 64:
            return QStringLiteral("adFileTime");
        case 72:
            return QStringLiteral("adGUID");
        case 128:
            return QStringLiteral("adBinary");
        case 129:
            return QStringLiteral("adChar");
        case 130:
            return QStringLiteral("adWChar");
        case 131:
            return QStringLiteral("adNumeric");
        case 132:
            return QStringLiteral("adUserDefined");
        case 133:
            return QStringLiteral("adDBDate");
        case 134:
            return QStringLiteral("adDBTime");
        case 135:
            return QStringLiteral("adDBTimeStamp");
        case 136:
            return QStringLiteral("adChapter");
        case 138:
            return QStringLiteral("adPropVariant");
        case 139:
            return QStringLiteral("adVarNumeric");
        case 200:
            return QStringLiteral("adVarChar");
        case 201:
            return QStringLiteral("adLongVarChar");
        case 202:
            return QStringLiteral("adVarWChar");
        case 203:
            return QStringLiteral("adLongVarWChar");
        case 204:
            return QStringLiteral("adVarBinary");
        case 205:
            return QStringLiteral("adLongVarBinary");
        default:
            // An unknown code still gives a text, so table_field_list gets one type entry for
            // every column.
            return QStringLiteral("Error");
    }
}

// nullopt covers both a file that did not open and columns that could not be had; callers cannot
// tell the two apart.
std::optional<FieldList> table_field_list(const QString& path, const QString& table)
{
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return std::nullopt;
    auto cols = db::table_columns(c, table);
    if (!cols) return std::nullopt;
    FieldList fl;
    // Name and type are appended together, so the same index in both lists describes the same
    // column; FieldList::count() looks at the names alone and relies on this.
    for (const auto& col : *cols) {
        fl.names << col.name;
        fl.types << ado_type_name(db::ado_type_code(col.type));
    }
    return fl;
}

// The name check comes before the connection is used, so a refusal changes nothing in the file.
// False stands for a refusal as well as for a failed rename; only the refusal shows the notice
// here.
bool rename_column(db::Connection& c, const QString& table, const QString& old_name, const QString& new_name)
{
    // Only tables named after data change this way; a fixed table keeps its
    // columns and the letter case of its name.
    if (fun_ml::is_fixed_table_name(table)) {
        dialogs::notice(QStringLiteral("系统保留名称，不能设置"), dialogs::Question, 2000);
        return false;
    }
    return db::rename_column(c, table, old_name, new_name);
}

// The answer has three states. A caller must look at the held value, because an optional holding
// false is itself true in a condition.
std::optional<bool> table_exists(const QString& path, const QString& table)
{
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return std::nullopt;
    return db::table_exists(c, table);
}

namespace {

using statement::read;
using statement::select;

// Begins with a blank so that it can be joined directly to a WHERE clause or a table name.
const QString kOrder = QStringLiteral(" ORDER BY \"序号\"");

}  // namespace

// Keys are compared exactly, letter case included. What an empty value means depends on the
// branch: some read the whole table then, others use it as the value to match. Only 过程参数 and 字段宽度
// take something from the context.
RowSet select_rows(const QString& path, const ReadKey& read_key, const QString& value, const ReadContext& context)
{
    const QString& key = read_key.text();
    // Start of a query for the branches that need a date range or an order of their own; the
    // caller adds the rest.
    auto all = [&](const QString& table) { return QStringLiteral("SELECT * FROM ") + quote_ident(table); };

    // The value is only a switch here: empty reads the whole log, any other text limits it to the
    // current month.
    if (key == QStringLiteral("使用日志")) {
        if (value.isEmpty()) return read(path, select(key, {}));
        const QDate today = wallclock::today();
        // On 2024-03-15 the bounds are 2024-03-01 and 2024-03-15, both included. ISO dates sort as
        // text in date order, which the comparison with bound texts needs.
        const QDate first(today.year(), today.month(), 1);
        return read(path, all(key) + QStringLiteral(" WHERE \"日期\" >= ? AND \"日期\" <= ?") + kOrder,
                    {first.toString(Qt::ISODate), today.toString(Qt::ISODate)});
    }
    // send_tolerance_mail takes its queue from this branch, with 超差数据 as the value.
    if (key == QLatin1String("mail_data"))
        return read(path, select(key, {{QStringLiteral("发送状态"), QStringLiteral("false")}, {QStringLiteral("邮件类型"), value}}));
    // Splits at the first backslash only: "2024-03-15\A100" gives the date 2024-03-15 and the
    // drawing A100, and further backslashes stay in the drawing.
    if (key == QStringLiteral("超差数据查询")) {
        const QString date = value.section(QLatin1Char('\\'), 0, 0);
        const QString drawing = value.section(QLatin1Char('\\'), 1);
        const QDate d = QDate::fromString(date, Qt::ISODate);
        // A value without a valid ISO date is answered with an empty row set, and no query runs.
        if (!d.isValid()) return RowSet();
        // The subject is composed again from drawing and date and then matched, so the stored mail
        // is found only while its subject was built in the same form.
        const QString subject = entry::out_of_tolerance_subject(drawing, d);
        return read(path, select(QStringLiteral("mail_data"), {{QStringLiteral("发送状态"), QStringLiteral("false")},
                                                             {QStringLiteral("邮件类型"), QStringLiteral("超差数据")},
                                                             {QStringLiteral("日期"), d.toString(Qt::ISODate)},
                                                             {QStringLiteral("主题"), subject}}));
    }
    // This key names no table of its own; it picks rows of mail_man_set by department.
    if (key == QStringLiteral("找回密码"))
        return read(path, select(QStringLiteral("mail_man_set"), {{QStringLiteral("工作部门"), value}}));
    // 接收数据 holds a list, which an equality test in SQL cannot search, so the whole table is read
    // and filtered in memory.
    if (key == QLatin1String("mail_man_set")) {
        RowSet rs = read(path, select(key, {}));
        // Without a series all recipients are returned, and the column check below is skipped.
        if (value.isEmpty() || rs.failed()) return rs;
        // A receiver of the series is a name and an address whose 接收数据 names
        // it: a table without one of them was changed outside the program,
        // which is not a series that nobody receives.
        for (const QString& column :
             {QStringLiteral("收件人姓名"), QStringLiteral("收件人邮箱"), QStringLiteral("接收数据")})
            if (rs.fieldIndex(column) < 0) return RowSet::failure(db::missing_column_text(column));
        // Tested after the columns, so that an empty table with a missing column still counts as a
        // failure.
        if (rs.isEmpty()) return rs;
        // Only recipients that receive the series itself, not one whose name merely contains it.
        const int col = rs.fieldIndex(QStringLiteral("接收数据"));
        // Row numbers are gathered in rising order, so the subset names the rows in the order they
        // were read.
        std::vector<int> keep;
        for (int r = 0; r < rs.recordCount(); ++r)
            if (series_list_contains(rs.text(col, r), value)) keep.push_back(r);
        return rs.subset(keep);
    }
    // The bound texts carry trailing blanks, one after the window name and two after the drawing:
    // drawing A100 is bound as "A100  ". Rows are ordered by process and then inspection number,
    // not by 序号.
    if (key == QStringLiteral("过程参数"))
        return read(
            path, all(key) + QStringLiteral(" WHERE \"操作\" = ? AND \"图号\" = ? ORDER BY \"工序编号\", \"检验序号\""),
            {context.window_name + QLatin1Char(' '), value + QStringLiteral("  ")});
    if (key == QLatin1String("reportlist"))
        return read(path, select(key, {{QStringLiteral("报告模板"), value}}));
    // The value is a drawing number; item_column_difference counts these rows as the drawing's
    // items.
    if (key == QLatin1String("sizebase_data"))
        return read(path, select(key, {{QStringLiteral("图号"), value}}));
    // Filters by drawing, whereas 检验数量系列 below reads the same table by series.
    if (key == QStringLiteral("检验数量")) {
        if (value.isEmpty()) return read(path, select(key, {}));
        return read(path, select(key, {{QStringLiteral("图号"), value}}));
    }
    if (key == QStringLiteral("检验数量系列"))
        return read(path, select(QStringLiteral("检验数量"), {{QStringLiteral("系列"), value}}));
    // Returns the single column 系列, so the series stands in field 0.
    if (key == QStringLiteral("档案目录系列"))
        return read(path, QStringLiteral("SELECT \"系列\" FROM \"档案目录\" WHERE \"图号\" = ?") + kOrder, {value});
    // The value 图号 is a switch, not a series: it lists the drawing numbers of the whole archive in
    // one column. A series of that name could therefore not be read by this key.
    if (key == QStringLiteral("档案目录")) {
        if (value == QStringLiteral("图号"))
            return read(path, QStringLiteral("SELECT \"图号\" FROM \"档案目录\"") + kOrder);
        if (value.isEmpty()) return read(path, select(key, {}));
        return read(path, select(key, {{QStringLiteral("系列"), value}}));
    }
    // The columns are listed so that their positions are fixed, 数据长 being field 2 whatever the
    // table's own layout is.
    if (key == QStringLiteral("检验表头") || key == QStringLiteral("检验表尾"))
        return read(path,
                    QStringLiteral("SELECT \"序号\", \"名称\", \"数据长\", \"备注\" FROM ") + quote_ident(key) +
                        QStringLiteral(" WHERE \"系列\" = ?") + kOrder,
                    {value});
    // left(4) drops the final "1", so 检验表头1 reads 检验表头 with all its columns.
    if (key == QStringLiteral("检验表头1") || key == QStringLiteral("检验表尾1"))
        return read(path, select(key.left(4), {{QStringLiteral("系列"), value}}));
    if (key == QStringLiteral("字段宽度"))
        return read(path, select(key, {{QStringLiteral("操作"), context.window_name}, {QStringLiteral("表名"), value}}));
    // Uses the fixed window name 项目设置, so the result does not depend on the context.
    if (key == QStringLiteral("字段宽度数据记录"))
        return read(path, select(QStringLiteral("字段宽度"), {{QStringLiteral("操作"), QStringLiteral("项目设置")}, {QStringLiteral("表名"), value}}));

    // Any other key reads the table of that name; SQLite's own tables are not data.
    if (key.isEmpty() || key.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) return RowSet();
    // A value selects by 系列, so a table without that column has to be read with an empty value.
    if (value.isEmpty()) return read(path, select(key, {}));
    return read(path, select(key, {{QStringLiteral("系列"), value}}));
}

// For 档案目录 the current series is itself the name of the table read. An empty name or one of
// SQLite's own is turned away before any SQL is built.
RowSet field_choice_rows(const QString& key, const QString& field, const QString& drawing, const ReadContext& context)
{
    const QString path = fun_ml::system_db_path();
    if (key == QStringLiteral("档案目录")) {
        if (context.current_series.isEmpty() ||
            context.current_series.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return RowSet();
        // Both names go in with one arg call, so a "%2" inside the field name is not taken for a
        // placeholder.
        return read(path,
                    QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE \"图号\" = ?")
                        .arg(quote_ident(field), quote_ident(context.current_series)),
                    {drawing});
    }
    // Either key searches both tables. UNION ALL keeps duplicates, so a name present in header and
    // footer gives two rows; the four placeholders need field and series twice, in this order.
    if (key == QStringLiteral("检验表头") || key == QStringLiteral("检验表尾"))
        return read(path,
                    QStringLiteral("SELECT \"数据长\" FROM \"检验表头\" WHERE \"名称\" = ? AND \"系列\" = ? "
                                   "UNION ALL SELECT \"数据长\" FROM \"检验表尾\" WHERE \"名称\" = ? AND \"系列\" = ?"),
                    {field, context.current_series, field, context.current_series});
    return RowSet();
}

// The query sets no order, so callers must not rely on the sequence of the series.
RowSet template_series_rows(const QString& path, const QString& table, const QString& template_name)
{
    return read(path, QStringLiteral("SELECT DISTINCT \"系列\" FROM %1 WHERE \"报告模板\" = ?").arg(quote_ident(table)),
                {template_name});
}

// The first argument changes its meaning with the table: a column for MSysCaoZuo, nothing for 顾客名称
// and mail_man_set, otherwise the series. For 档案目录 the table probed is the one named after the
// series, not the archive itself.
bool rows_exist(const QString& column_or_series, const QString& table)
{
    const QString path = fun_ml::system_db_path();
    RowSet rs;
    if (table == QLatin1String("MSysCaoZuo"))
        rs = read(path,
                  QStringLiteral("SELECT DISTINCT %1 FROM \"MSysCaoZuo\" LIMIT 1").arg(quote_ident(column_or_series)));
    else if (table == QStringLiteral("顾客名称"))
        rs = read(path, QStringLiteral("SELECT \"序号\", \"名称\", \"备注\" FROM \"顾客名称\" LIMIT 1"));
    else if (table == QStringLiteral("档案目录"))
        rs = read(path,
                  QStringLiteral("SELECT \"序号\", \"名称\", \"图号\" FROM %1 WHERE \"系列\" = ? LIMIT 1")
                      .arg(quote_ident(column_or_series)),
                  {column_or_series});
    else if (table == QLatin1String("mail_man_set"))
        rs = read(path, QStringLiteral("SELECT \"序号\", \"收件人姓名\", \"备注\" FROM \"mail_man_set\" LIMIT 1"));
    else
        rs = read(path,
                  QStringLiteral("SELECT \"序号\", \"名称\", \"备注\" FROM %1 WHERE \"系列\" = ? LIMIT 1")
                      .arg(quote_ident(table)),
                  {column_or_series});
    // A failed read has no records either, so false does not prove that the table is empty.
    return !rs.isEmpty();
}

// Compares whole entries after trimming: "AB; CD" contains "CD" but not "C".
bool series_list_contains(const QString& list, const QString& series)
{
    const QString wanted = series.trimmed();
    // Without this an empty series would match the empty entry in "AB;;CD" or in an empty list.
    if (wanted.isEmpty()) return false;
    // Accepts the semicolon and the comma in both their ASCII and full-width forms.
    static const QRegularExpression separators(QStringLiteral("[;；,，]"));
    for (const QString& part : list.split(separators))
        if (db::jet_compare(part.trimmed(), wanted) == 0) return true;
    return false;
}

}  // namespace accessfield
