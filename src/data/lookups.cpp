/*
 * Derives the labels of the current series and checks names against the reserved tables.
 * series_labels_refresh takes the first row of series_list and feeds it to drawing_number_caption
 * and inspection_series_lookup, gathering their failure flags. Layout and column counts come from
 * row counts of accessfield::select_rows, called with an empty context because the keys used here
 * ignore it. The dependency runs both ways: rename_column in accessfield asks is_fixed_table_name.
 */
#include "data/lookups.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace fun_ml {

namespace {

using statement::read;

// Serves both as the default caption and as the 名称 looked up in Tablewidth, so a change here
// affects both.
const QString kCaption = QStringLiteral("图号");

}  // namespace

// Built once, at the first call. A name added here is also refused by rename_column and counted by
// retain_data_exists.
const QStringList& fixed_table_names()
{
    static const QStringList names = {
        QStringLiteral("颜色设置"),         QStringLiteral("使用日志"),     QStringLiteral("MSysCaoZuo"),
        QStringLiteral("T_System"),         QStringLiteral("T_Part"),       QStringLiteral("Retain_data"),
        QStringLiteral("Dict_ClearData"),   QStringLiteral("产品档案"),     QStringLiteral("基础资料"),
        QStringLiteral("记录基础资料"),     QStringLiteral("顾客名称"),     QStringLiteral("产品要求"),
        QStringLiteral("Tablewidth"),       QStringLiteral("检验表头"),     QStringLiteral("检验表尾"),
        QStringLiteral("检验数量"),         QStringLiteral("档案目录"),     QStringLiteral("sizebase_data"),
        QStringLiteral("wordreport"),       QStringLiteral("reportlist"),   QStringLiteral("过程参数"),
        QStringLiteral("字段宽度"),         QStringLiteral("mail_man_set"), QStringLiteral("mail_data"),
        QStringLiteral("mail_man_confirm"),
    };
    return names;
}

bool is_fixed_table_name(const QString& name)
{
    const QString n = name.trimmed();
    if (n.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) return true;
    // Every save into a record table asks for its drawing: the last answer is kept.
    thread_local QString last_name;
    // One answer per thread needs no lock, and it cannot go stale because the list of names is
    // constant.
    thread_local bool last_answer = false;
    // A null last_name means that nothing has been remembered yet.
    if (!last_name.isNull() && n == last_name) return last_answer;
    bool fixed = false;
    for (const QString& f : fixed_table_names())
        if (db::jet_compare(n, f) == 0) fixed = true;
    // A null name is stored as an empty, non-null text; otherwise it would look like an unused
    // memory at the next call.
    last_name = n.isNull() ? QStringLiteral("") : n;
    last_answer = fixed;
    return fixed;
}

// The series are kept in 基础资料 as rows whose 系列 is the word 系列 itself. Only 名称 is selected, so it
// is field 0.
db::RowSet series_list()
{
    db::RowSet rows =
        read(system_db_path(), QStringLiteral("SELECT \"名称\" FROM \"基础资料\" WHERE \"系列\" = ? ORDER BY \"序号\""),
             {QStringLiteral("系列")});
    // A failed read is ruled out first, so that it is not reported to the user as missing data.
    if (!rows.failed() && rows.isEmpty())
        dialogs::notice(QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加"), dialogs::None, 3000);
    return rows;
}

// The current series must be set before the other two labels, which are looked up from it.
bool series_labels_refresh(SeriesLabels& labels)
{
    const db::RowSet rows = series_list();
    if (rows.failed()) return false;
    bool ok_caption = true, ok_layout = true;
    if (!rows.isEmpty()) {
        labels.current_series = rows.text(0, 0);
        labels.drawing_number_caption = drawing_number_caption(labels.current_series, &ok_caption);
    } else {
        // The caption is set directly because drawing_number_caption would give an empty text for
        // an empty series.
        labels.current_series.clear();
        labels.drawing_number_caption = kCaption;
    }
    labels.record_layout = inspection_series_lookup(labels.current_series, &ok_layout);
    // False here still leaves changed labels: a failed caption read gives 图号, a failed layout read
    // an empty text.
    return ok_caption && ok_layout;
}

// "图号：A100" gives A100, while "图号：A：1" gives an empty text.
QString status_panel_value(const QString& drawing_panel)
{
    // The text after the one "：" of the panel; none when it has none or more.
    // Every save into a record table asks: no list of parts is made for it.
    const QChar colon(0xFF1A);
    const qsizetype at = drawing_panel.indexOf(colon);
    if (at < 0 || drawing_panel.indexOf(colon, at + 1) >= 0) return QString();
    return drawing_panel.mid(at + 1);
}

// ok is set to true first, so the early returns need not touch it. With several matching rows the
// one with the lowest 序号 decides.
QString drawing_number_caption(const QString& series, bool* ok)
{
    if (ok) *ok = true;
    if (series.isEmpty()) return QString();
    const db::RowSet rows =
        read(system_db_path(),
             QStringLiteral("SELECT * FROM \"Tablewidth\" WHERE \"系列\" = ? AND \"名称\" = ? ORDER BY \"序号\""),
             {series, kCaption});
    if (rows.failed()) {
        if (ok) *ok = false;
        return kCaption;
    }
    if (rows.isEmpty()) return kCaption;
    // Field 5 is 备注, field 2 名称.
    if (rows.fieldCount() > 5 && !rows.at(5, 0).isEmptyText()) return rows.text(5, 0);
    // Without a 备注 the row's own 名称 is used; the count tests keep a table with fewer columns from
    // being read past its end.
    return rows.fieldCount() > 2 ? rows.text(2, 0) : kCaption;
}

// Six header rows, three footer rows and twelve drawings give "6/0/3/12". The three reads run one
// after another, and one failure discards all the counts.
QString inspection_series_lookup(const QString& series, bool* ok)
{
    if (ok) *ok = true;
    if (series.isEmpty()) return QStringLiteral("0/0/0/0");
    const QString path = system_db_path();
    const db::RowSet header =
        accessfield::select_rows(path, accessfield::keys::kHeaderFields, series, accessfield::ReadContext());
    const db::RowSet footer =
        accessfield::select_rows(path, accessfield::keys::kFooterFields, series, accessfield::ReadContext());
    const db::RowSet laid_out = accessfield::select_rows(path, accessfield::keys::kInspectionCountsOfSeries, series,
                                                         accessfield::ReadContext());
    if (header.failed() || footer.failed() || laid_out.failed()) {
        if (ok) *ok = false;
        return QString();
    }
    return QStringLiteral("%1/0/%2/%3").arg(header.recordCount()).arg(footer.recordCount()).arg(laid_out.recordCount());
}

// With 30 columns, 6 header, 18 item and 3 footer rows the result is 30 - 6 - 18 - 3 - 2 = 1. It
// turns negative when the rows outnumber the columns.
std::optional<int> item_column_difference(const QString& drawing, const QString& series)
{
    const QString path = system_db_path();
    const db::RowSet header =
        accessfield::select_rows(path, accessfield::keys::kHeaderFields, series, accessfield::ReadContext());
    const db::RowSet items =
        accessfield::select_rows(path, accessfield::keys::kInspectionItems, drawing, accessfield::ReadContext());
    const db::RowSet footer =
        accessfield::select_rows(path, accessfield::keys::kFooterFields, series, accessfield::ReadContext());
    if (header.failed() || items.failed() || footer.failed()) return std::nullopt;
    // The record table bears the drawing's name and lies in the other database file, so it is
    // opened apart from the reads above.
    const auto fields = accessfield::table_field_list(size_db_path(), drawing);
    if (!fields) return std::nullopt;
    return fields->count() - header.recordCount() - items.recordCount() - footer.recordCount() - 2;
}

bool retain_data_exists(const QString& path, const QString& table, const QString& command, const QString& data)
{
    // The reserved names are answered without a read, so this holds even when Retain_data has no
    // such row.
    if (table == QStringLiteral("程序保留") && command == QStringLiteral("程序保留") && is_fixed_table_name(data))
        return true;
    const db::RowSet rows =
        read(path, QStringLiteral("SELECT * FROM \"Retain_data\" WHERE \"表名\" = ? AND \"命令\" = ? AND \"数据\" = ?"),
             {table, command, data});
    return !rows.failed() && !rows.isEmpty();
}

bool special_char_check(const QString& text, const QString& caption)
{
    static const QString forbidden = QStringLiteral(". /*:!@#&-?");
    // Stops at the first hit from the end, so one notice is shown however many characters are
    // wrong. An empty text skips the loop and passes.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (forbidden.contains(text.at(i))) {
            dialogs::notice(
                QStringLiteral("【") + caption + QStringLiteral("】含特殊字符【./*:!@#&-?】或空格，不能录入数据"),
                dialogs::None, 1500);
            return false;
        }
    }
    return true;
}

}  // namespace fun_ml
