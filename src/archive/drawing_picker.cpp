/*
 * Supplies the drawing picker with its columns, rows and search. choose_series comes first: it
 * reads the layout, has a missing one rebuilt, and puts the series and its drawing-number caption
 * into the shell. listview_gengxi turns that layout into columns, showing the caption in place of
 * 图号, and search_column translates it back so that product_input can query the real column.
 * product_rows then makes list texts of the result. The caption in the shell must therefore stay
 * the same between building the columns and searching them.
 */
#include "archive/drawing_picker.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"

#include <limits>

namespace product_name {

namespace {

const QString kDrawingField = QStringLiteral("图号");

std::optional<accessfield::FieldList> series_fields(const QString& series)
{
    // The series name is also the name of its table, so an empty series has nothing to read. It
    // gives the same nullopt as a failed read, and read_layout has to tell the two apart.
    if (series.isEmpty()) return std::nullopt;
    return accessfield::table_field_list(fun_ml::system_db_path(), series);
}

db::RowSet tablewidth_rows(const QString& series)
{
    return accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kTableWidths, series,
                                    accessfield::ReadContext());
}

struct LayoutRead {
    bool missing = false;  // no Tablewidth rows, or no series table
    QString failure;       // the read that failed, for the notice; empty when both read
    Layout layout;
};

// The series' archive layout, and as far as the series choice needs it:
// whether it lacks one, told apart from a read that failed.
LayoutRead read_layout(const QString& series)
{
    LayoutRead out;
    out.layout.fields = series_fields(series);
    const std::optional<accessfield::FieldList>& fields = out.layout.fields;
    if (!fields || fields->count() == 0) {
        const std::optional<bool> exists =
            series.isEmpty() ? std::optional<bool>(false) : accessfield::table_exists(fun_ml::system_db_path(), series);
        // Only a definite "no such table" counts as a missing layout. A table that exists but gave
        // no fields, or an existence test without an answer, is a failed read; taking it for
        // missing would let the reset rebuild a table that is there.
        if (!exists || *exists) {
            out.failure = QStringLiteral("读取系列【%1】的档案目录字段失败").arg(series);
            return out;
        }
        out.missing = true;
    }
    // Read even when the table is missing, because a failure here must still stop the reset.
    out.layout.tablewidth = tablewidth_rows(series);
    const db::RowSet& rows = out.layout.tablewidth;
    if (rows.failed()) {
        out.failure = QStringLiteral("读取系列【%1】的档案表头设置失败").arg(series);
        return out;
    }
    out.missing = out.missing || rows.isEmpty();
    return out;
}

}  // namespace

bool choose_series(const QString& series, ShellState& shell, const ResetTablewidth& reset_tablewidth, Layout* read)
{
    LayoutRead layout = read_layout(series);
    // Failure is tested before missing, since both can be set at once: no series table, and then a
    // failed read of the Tablewidth rows.
    if (!layout.failure.isEmpty()) {
        dialogs::notice(layout.failure + QStringLiteral("，未重置档案表头"), dialogs::Exclamation, 3000);
    } else if (layout.missing && reset_tablewidth) {
        reset_tablewidth(series);
        // The reset wrote the columns and rebuilt the table: the layout is read anew.
        if (read) layout.layout = read_layout(series).layout;
    }
    if (read) *read = std::move(layout.layout);
    // The shell takes the series even after a failed read; only the return value and the notice
    // tell of the failure.
    shell.current_series = series;
    shell.drawing_number_caption = fun_ml::drawing_number_caption(shell.current_series);
    shell.record_layout = fun_ml::inspection_series_lookup(series);
    return layout.failure.isEmpty();
}

db::RowSet stored_widths(const QString& series, const ShellState& shell)
{
    const QString path = fun_ml::system_db_path();
    if (shell.picker_purpose == QStringLiteral("检验项目"))
        return accessfield::select_rows(path, accessfield::keys::kFieldWidths, series, shell.read_context());
    if (shell.picker_purpose == QStringLiteral("数据记录"))
        return accessfield::select_rows(path, accessfield::keys::kRecordFieldWidths, series, shell.read_context());
    // Any other purpose has no stored widths, and the columns then fall back to 2000.
    return db::RowSet();
}

Columns listview_gengxi(const QString& series, const ShellState& shell)
{
    Layout layout;
    layout.fields = series_fields(series);
    if (layout.fields) layout.tablewidth = tablewidth_rows(series);
    return listview_gengxi(layout, series, shell);
}

Columns listview_gengxi(const Layout& layout, const QString& series, const ShellState& shell)
{
    Columns out;
    const std::optional<accessfield::FieldList>& fields = layout.fields;
    if (!fields) return out;
    out.fields = fields->names;
    const db::RowSet& rows = layout.tablewidth;
    // Positions in a Tablewidth row, counted from 0. With too few columns the caller still gets
    // the field names, but no columns to show.
    const int name_field = 2, shown_field = 4;
    if (rows.fieldCount() <= shown_field) return out;

    QStringList captions, shown;
    bool renamed = false;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QString caption = rows.text(name_field, r);
        // Only the first 图号 is renamed; a later row with the same caption keeps it.
        if (!renamed && caption == kDrawingField) {
            caption = shell.drawing_number_caption;
            renamed = true;
        }
        captions << caption;
        shown << rows.text(shown_field, r);
    }

    // Stored widths count only with one row per field of the series table.
    const db::RowSet stored = stored_widths(series, shell);
    const int n = out.fields.size();
    // Widths are matched to fields by position alone, so a differing count could give a column its
    // neighbour's width. With 8 fields and 7 stored rows, every visible column gets 2000.
    const bool use_stored = !stored.isEmpty() && stored.recordCount() == n && stored.fieldCount() > 0;

    for (int i = 0; i < n && i < captions.size(); ++i) {
        Column c;
        c.caption = captions[i];
        c.centred = i > 0;
        if (shown[i] == QStringLiteral("隐藏")) {
            c.width = 1;
        } else {
            // The width is in the last column of the stored rows, whichever of the two width
            // tables they came from.
            const double w = use_stored ? entry::leading_number(stored.text(stored.fieldCount() - 1, i)) : 2000.0;
            // A stored width past every int is as wide as an int allows.
            constexpr int kWidest = std::numeric_limits<int>::max();
            // A visible column is at least 600 wide: a stored 450 becomes 600.
            c.width = w < 600 ? 600 : int(entry::whole_within(w, 600, kWidest).value_or(kWidest));
        }
        // Widths are either 1 or at least 600 here, so this test leaves out just the hidden
        // columns.
        if (c.width > 200) out.search_fields << c.caption;
        out.columns.push_back(c);
    }
    return out;
}

QString search_column(const QString& search_field, const QStringList& fields, const ShellState& shell)
{
    if (search_field.isEmpty()) return QString();
    const QString wanted = search_field == shell.drawing_number_caption ? kDrawingField : search_field;
    // Returns the table's own spelling of the field, not the text passed in, so the query is built
    // from a name the table really has.
    for (const QString& f : fields)
        if (db::jet_compare(f, wanted) == 0) return f;
    return QString();
}

db::RowSet product_input(const QString& table, const QString& series, const QString& search_field,
                         const QString& search_text, const ShellState& shell)
{
    // Without a search text no column has to be found, which saves reading the field list.
    if (table.isEmpty() || search_text.isEmpty())
        return product_input(table, series, search_field, search_text, QStringList(), shell);
    const std::optional<accessfield::FieldList> fields = series_fields(table);
    if (!fields) return db::RowSet();
    return product_input(table, series, search_field, search_text, fields->names, shell);
}

db::RowSet product_input(const QString& table, const QString& series, const QString& search_field,
                         const QString& search_text, const QStringList& fields, const ShellState& shell)
{
    if (table.isEmpty()) return db::RowSet();
    // The search field must be one of the table's own columns.
    const QString column = search_text.isEmpty() ? QString() : search_column(search_field, fields, shell);
    // A search on an unknown column gives no rows; going on would list the whole series as if
    // everything matched.
    if (!search_text.isEmpty() && column.isEmpty()) return db::RowSet();
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return db::RowSet::failure(c.error());
    // A table name cannot be a bound parameter, so it is quoted into the statement; the series and
    // the search text are bound, in the order of their question marks.
    const QString select =
        QStringLiteral("SELECT * FROM ") + db::quote_ident(table) + QStringLiteral(" WHERE \"系列\" = ?");
    const QString order = QStringLiteral(" ORDER BY \"序号\"");
    if (search_text.isEmpty()) return c.query(select + order, {series});
    // The text anywhere in the value, ASCII letters in either case, as LIKE
    // '%text%' would find it; unlike a LIKE pattern, the text is compared
    // whole, a NUL in it included, and "%" and "_" stand for themselves.
    return c.query(select + QStringLiteral(" AND instr(lower(") + db::quote_ident(column) +
                       QStringLiteral("), lower(?)) > 0") + order,
                   {series, search_text});
}

std::vector<QStringList> product_rows(const db::RowSet& rows)
{
    std::vector<QStringList> out;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList texts;
        for (int f = 0; f < rows.fieldCount(); ++f) texts << rows.text(f, r).trimmed();
        out.push_back(texts);
    }
    return out;
}

QChar search_key(QChar typed, const QString& search_field, const ShellState& shell)
{
    // An empty search field is ruled out first, as it would equal an empty caption. With the
    // drawing-number field chosen, typing "A-1.5" enters "A－1．5".
    if (search_field.isEmpty() || search_field != shell.drawing_number_caption) return typed;
    if (typed == QLatin1Char('-')) return QChar(0xFF0D);
    if (typed == QLatin1Char('.')) return QChar(0xFF0E);
    return typed;
}

}  // namespace product_name
