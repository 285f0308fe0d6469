#include "records/report_plan.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/statements.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace report_plan {

namespace {

using db::quote_ident;
using statement::read;

const QString kWordReport = QStringLiteral("wordreport");
const QString kAcross = QStringLiteral("检验项目横向");
const QString kItemRule = QStringLiteral("检验项目");
const QString kDataRule = QStringLiteral("检验数据");
const QString kPictureRule = QStringLiteral("图片");
const QString kHeaderRule = QStringLiteral("检验表头");
const QString kFooterRule = QStringLiteral("检验表尾");
const QString kSerial = QStringLiteral("序号");
const QString kDate = QStringLiteral("日期");
const QString kCustom = QStringLiteral("自定义");
const QString kSlash = QStringLiteral("/");

// Word tables have at most 32767 rows and 63 columns; numbers beyond this
// bound address no cell and only have to stay clear of overflow in the
// row and column sums.
constexpr int kNumberBound = 1 << 20;

int bounded(double v)
{
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(v, double(-kNumberBound), double(kNumberBound)));
}

// A whole number of digits only (blanks around it allowed) within the bound.
std::optional<int> whole_number(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 7) return std::nullopt;
    for (QChar ch : t)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
    const int n = t.toInt();
    if (n > kNumberBound) return std::nullopt;
    return n;
}

// Column names compare as SQLite compares them: letter case counts only
// outside ASCII.
QString ascii_folded(const QString& name)
{
    QString out = name;
    for (QChar& ch : out)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + ('a' - 'A'));
    return out;
}

// Reads columns of a table named by data. SQLite takes a quoted name that is
// no column for a text literal and would hand back the name as every row's
// value, so the columns are checked against the table first; a missing one
// fails the read.
db::RowSet read_columns(const QString& path, const QString& table, const QStringList& columns, const QString& rest,
                        const std::vector<db::Value>& params)
{
    if (table.isEmpty() || columns.isEmpty()) return db::RowSet();
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return db::RowSet::failure(c.error());
    const auto stored = db::table_columns(c, table);
    if (!stored) return db::RowSet::failure(QStringLiteral("没有表") + table);
    QStringList quoted;
    for (const QString& column : columns) {
        const bool known = std::any_of(stored->begin(), stored->end(), [&column](const db::ColumnInfo& info) {
            return ascii_folded(info.name) == ascii_folded(column);
        });
        if (!known) return db::RowSet::failure(QStringLiteral("没有列") + column);
        quoted << quote_ident(column);
    }
    return c.query(
        QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(", ")), quote_ident(table)) + rest, params);
}

}  // namespace

// ---- The four reads ---------------------------------------------------------

db::RowSet mbnamequery(const QString& db_path, const QString& table, const QString& drawing)
{
    const QStringList columns = table == kWordReport ? QStringList{QStringLiteral("报告模板"), QStringLiteral("备注")}
                                                     : QStringList{QStringLiteral("图片"), QStringLiteral("图片路径")};
    return read_columns(db_path, table, columns, QStringLiteral(" WHERE \"图号\" = ?"), {drawing});
}

db::RowSet query_sizebase_rows(const QString& db_path, const QString& drawing, const QStringList& columns)
{
    return read_columns(db_path, QStringLiteral("sizebase_data"), columns,
                        QStringLiteral(" WHERE \"图号\" = ? ORDER BY \"序号\""), {drawing});
}

int query_report_layout(int& items, const QString& template_name, const QString& remark)
{
    const QString path = fun_ml::system_db_path();
    if (!QFileInfo::exists(path)) {
        dialogs::message(QStringLiteral("systemdata.mdb文件不存在"), QString(), dialogs::None);
        return 0;
    }
    const db::RowSet rows =
        accessfield::select_rows(path, accessfield::keys::kReportCells, template_name, accessfield::ReadContext());
    return page_count(rules_from(rows), orientation_of(remark), items);
}

bool field_name_is_free(const QString& table, const QString& name, const QString& series)
{
    // The record window asks only on behalf of the report, whose header and
    // footer fields may come from either table and any series; the table and
    // series it passes ("检验表头", "") name that question.
    Q_UNUSED(table);
    Q_UNUSED(series);
    const db::RowSet rows = read(fun_ml::system_db_path(),
                                 QStringLiteral("SELECT \"名称\" FROM \"检验表头\" WHERE \"名称\" = ? "
                                                "UNION ALL SELECT \"名称\" FROM \"检验表尾\" WHERE \"名称\" = ?"),
                                 {name, name});
    return rows.isEmpty();
}

// ---- Template and cell map --------------------------------------------------

Orientation orientation_of(const QString& remark)
{
    return remark == kAcross ? Orientation::ItemsAcross : Orientation::ItemsDown;
}

std::optional<Template> find_template(const QString& drawing)
{
    const db::RowSet rows = mbnamequery(fun_ml::system_db_path(), kWordReport, drawing);
    if (rows.isEmpty()) {
        dialogs::notice(QStringLiteral("没有定义报告模板，需先在【报告设置→模板清单】中定义"), dialogs::None, 1200);
        return std::nullopt;
    }
    if (rows.recordCount() > 1)
        dialogs::message(drawing + QStringLiteral("定义了多个模板，调用第一个"), QStringLiteral("错误提示"),
                         dialogs::None);
    return Template{rows.text(0, 0), rows.text(1, 0)};
}

Span parse_span(const QString& text)
{
    if (text == kSlash) return Span{0, 1, false, true};
    if (text.count(QLatin1Char('-')) == 1) {
        const auto a = whole_number(text.section(QLatin1Char('-'), 0, 0));
        const auto b = whole_number(text.section(QLatin1Char('-'), 1, 1));
        // A range running backwards would hold no cell; its first number
        // still names one, so it is taken as that fixed number.
        if (a && b && *b >= *a) return Span{*a, *b - *a + 1, true, false};
    }
    return Span{bounded(entry::leading_number(text)), 1, false, false};
}

std::vector<Rule> rules_from(const db::RowSet& rows)
{
    const auto column = [&rows](const char* name) { return rows.fieldIndex(QString::fromUtf8(name)); };
    const int row = column("行号"), col = column("列号"), kind = column("类型"), field = column("数据字段"),
              picture = column("图片");
    const auto text = [&rows](int f, int r) { return f < 0 ? QString() : rows.text(f, r); };
    std::vector<Rule> out;
    out.reserve(std::size_t(rows.recordCount()));
    for (int r = 0; r < rows.recordCount(); ++r)
        out.push_back({text(row, r), text(col, r), text(kind, r), text(field, r), text(picture, r)});
    return out;
}

int page_count(const std::vector<Rule>& rules, Orientation orientation, int& items)
{
    int per_page = 0;
    if (orientation == Orientation::ItemsAcross) {
        const auto first = std::find_if(rules.begin(), rules.end(), [](const Rule& r) { return r.kind == kItemRule; });
        if (first != rules.end()) {
            const Span c = parse_span(first->column);
            if (c.range) per_page = c.count;
        }
    } else {
        const auto first =
            std::find_if(rules.begin(), rules.end(), [](const Rule& r) { return r.field == QStringLiteral("数据"); });
        if (first != rules.end()) {
            const Span r = parse_span(first->row);
            if (r.range) per_page = r.count;
        }
        // The "/" rows are appended below the data and need rows of their own.
        items += int(std::count_if(rules.begin(), rules.end(), [](const Rule& r) { return r.row == kSlash; }));
    }
    if (per_page == 0) return 1;
    return (items + per_page - 1) / per_page;
}

// ---- The ticked records -----------------------------------------------------

std::optional<TickScan> scan_ticks(const std::vector<std::vector<int>>& ticked_colours)
{
    if (ticked_colours.empty()) return std::nullopt;
    for (std::size_t k = 0; k < ticked_colours.size(); ++k) {
        const auto& colours = ticked_colours[k];
        if (std::any_of(colours.begin(), colours.end(), [](int c) { return c != 0; })) return TickScan{int(k), true};
    }
    return TickScan{int(ticked_colours.size()) - 1, false};
}

// ---- The plan ---------------------------------------------------------------

namespace {

// One item's cell of a rule whose items run along a span: P items per page,
// then the next page; a fixed span puts every item on page 1, one after the
// other.
struct ItemCell {
    int table, offset;
};
ItemCell item_cell(const Span& span, int i)
{
    if (span.range) return {i / span.count + 1, i % span.count};
    return {1, i};
}

QString date_text(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    const QString day = t.section(QLatin1Char(' '), 0, 0);
    if (!d.isValid()) d = QDate::fromString(day, QStringLiteral("yyyy/M/d"));
    if (!d.isValid()) d = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    return d.isValid() ? d.toString(Qt::ISODate) : text;
}

class PlanBuilder {
public:
    explicit PlanBuilder(const Input& input) : in_(input)
    {
        // Every rule and ticked record asks for the captions' numbers: read them once.
        for (const QString& caption : in_.captions) caption_numbers_.push_back(entry::leading_number(caption));
    }

    Plan run()
    {
        for (const Rule& rule : in_.rules) {
            if (rule.kind == kItemRule)
                item_rule(rule);
            else if (rule.kind == kDataRule)
                data_rule(rule);
        }
        // Pictures, headers and footers come second, so that the "/" rows
        // follow every data row.
        for (const Rule& rule : in_.rules) {
            if (rule.kind == kPictureRule)
                picture_rule(rule);
            else if (rule.kind == kHeaderRule || rule.kind == kFooterRule)
                header_footer_rule(rule);
        }
        return std::move(plan_);
    }

private:
    bool across() const { return in_.orientation == Orientation::ItemsAcross; }
    int first_item_column() const { return in_.header + 2; }  // list column of item 0, from 0

    void place_text(int table, int row, int column, const QString& text, int shading = 0)
    {
        Placement p;
        p.table = table;
        p.row = row;
        p.column = column;
        p.text = text;
        p.shading = shading;
        plan_.placements.push_back(p);
    }
    void place_picture(Placement::Kind kind, int table, int row, int column, const QString& picture)
    {
        Placement p;
        p.kind = kind;
        p.table = table;
        p.row = row;
        p.column = column;
        p.picture = picture;
        plan_.placements.push_back(p);
    }

    // 检验项目: the values of one item column, item i into its cell; a value
    // holding "\" names a picture.
    void item_rule(const Rule& rule)
    {
        const QStringList allowed = in_.item_columns.mid(0, std::max<qsizetype>(0, in_.item_columns.size() - 2));
        if (rule.field != kCustom && !allowed.contains(rule.field)) return;
        if (!in_.item_values) return;
        const QStringList values = in_.item_values(rule.field);
        const Span r = parse_span(rule.row), c = parse_span(rule.column);
        for (int i = 0; i < values.size(); ++i) {
            const ItemCell at = item_cell(across() ? c : r, i);
            const int row = across() ? r.first : r.first + at.offset;
            const int column = across() ? c.first + at.offset : c.first;
            if (values[i].contains(QLatin1Char('\\')))
                place_picture(Placement::ItemPicture, at.table, row, column, values[i]);
            else
                place_text(at.table, row, column, values[i]);
        }
    }

    void data_rule(const Rule& rule)
    {
        const Span r = parse_span(rule.row), c = parse_span(rule.column);
        if (rule.field == kSerial)
            serial_rule(r, c);
        else if (across() ? c.range : r.range)
            data_block(r, c);
        else
            data_cell(rule, r, c);
    }

    // 序号: the ordinal of each ticked record on every page.
    void serial_rule(const Span& r, const Span& c)
    {
        for (int k = 1; k <= int(in_.ticked.size()); ++k)
            for (int page = 1; page <= in_.pages; ++page)
                place_text(page, across() ? r.first + k - 1 : r.first, across() ? c.first : c.first + k - 1,
                           QString::number(k));
    }

    // Whether list column `column` (from 0) is captioned with the number n.
    bool captioned(int column, double n) const
    {
        return column >= 0 && std::size_t(column) < caption_numbers_.size() ? caption_numbers_[std::size_t(column)] == n
                                                                            : entry::leading_number(QString()) == n;
    }

    // A block of item values: item i along the orientation's range, ticked
    // record k across it. Records go on only while 列号 is a range.
    void data_block(const Span& r, const Span& c)
    {
        const int records = c.range ? int(in_.ticked.size()) : std::min<int>(1, int(in_.ticked.size()));
        for (int k = 1; k <= records; ++k) {
            const ReportRecord& record = in_.ticked[std::size_t(k - 1)];
            for (int i = 0; i < in_.items; ++i) {
                const int list_column = first_item_column() + i;
                if (!captioned(list_column, i + 1) || list_column >= int(record.size())) continue;
                const ItemCell at = item_cell(across() ? c : r, i);
                const int row = across() ? r.first + k - 1 : r.first + at.offset;
                const int column = across() ? c.first + at.offset : c.first + k - 1;
                const ReportCell& cell = record[std::size_t(list_column)];
                place_text(at.table, row, column, cell.text, cell.shading);
                last_data_row_ = row;
            }
        }
    }

    // A single cell: the item numbered 数据字段 of the first ticked record.
    void data_cell(const Rule& rule, const Span& r, const Span& c)
    {
        if (in_.ticked.empty()) return;
        const ReportRecord& record = in_.ticked.front();
        const double number = entry::leading_number(rule.field);
        for (int i = 0; i < in_.items; ++i) {
            const int list_column = first_item_column() + i;
            if (!captioned(list_column, number)) continue;
            if (list_column < int(record.size())) {
                const ReportCell& cell = record[std::size_t(list_column)];
                place_text(1, r.first, c.first, cell.text, cell.shading);
            }
            return;
        }
    }

    // 图片: the rule's picture, else the drawing's first archive picture, in
    // the same cell of every table.
    void picture_rule(const Rule& rule)
    {
        QString picture = rule.picture;
        if (picture.isEmpty() && in_.archive_picture) picture = in_.archive_picture();
        if (picture.isEmpty()) return;
        place_picture(Placement::RulePicture, kEveryTable, parse_span(rule.row).first, parse_span(rule.column).first,
                      picture);
    }

    // The list column (from 0) of a header or footer field: 日期 and the
    // header fields, then the footer fields; -1 when no caption is the name.
    int field_column(const QString& name) const
    {
        const int h = in_.header, n = in_.items, f = in_.footer;
        for (int col = 1; col <= h + 1; ++col)
            if (in_.captions.value(col) == name) return col;
        for (int col = h + n + 2; col <= h + n + f + 1; ++col)
            if (in_.captions.value(col) == name) return col;
        return -1;
    }

    void header_footer_rule(const Rule& rule)
    {
        const QString& name = rule.field;
        if (name != kDate && !(in_.field_defined && in_.field_defined(name))) {
            plan_.notices.push_back({name + QStringLiteral("没有定义,无数据不录入"), 1000});
            return;
        }
        const int col = field_column(name);
        if (col < 0 || in_.reference < 0 || in_.reference >= int(in_.ticked.size())) return;
        const ReportRecord& record = in_.ticked[std::size_t(in_.reference)];
        if (col >= int(record.size())) return;
        QString value = record[std::size_t(col)].text;
        if (name == kDate && col <= in_.header + 1) value = date_text(value);

        const Span r = parse_span(rule.row), c = parse_span(rule.column);
        if (!r.slash) {
            place_text(kEveryTable, r.first, c.first, value);
            return;
        }
        if (!last_data_row_) return;
        Placement p;
        p.kind = Placement::SlashRow;
        p.table = kLastTable;
        p.row = ++*last_data_row_;
        p.column = c.first;
        p.text = name;
        p.value = value;
        plan_.placements.push_back(p);
    }

    const Input& in_;
    std::vector<double> caption_numbers_;  // leading_number of each caption
    Plan plan_;
    std::optional<int> last_data_row_;
};

}  // namespace

Plan build(const Input& input)
{
    return PlanBuilder(input).run();
}

}  // namespace report_plan
