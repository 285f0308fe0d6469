// 数据导出 of a long list (50,000 lines × 40 columns, offscreen): to .xlsx plain
// and coloured (every line ticked), and to CSV, each beside the least work
// that gives the same file: a bare libxlsxwriter loop over the list's items
// with the same cells and formats, and a bare encode-and-write of the same bytes.
#include "bench_support.h"
#include "data/db_files.h"
#include "exchange/list_export.h"
#include "exchange/spreadsheet_environment.h"
#include "mainwindow/forms/tree_list_tools.h"
#include "platform/sheets/sheet.h"
#include "program_folder_support.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

#include <xlsxwriter.h>

#include <cstdio>
#include <map>

namespace {

// The first data line lands in sheet row 1, below the captions, so a finished sheet holds 50,001
// rows.
constexpr int kLines = 50000;
constexpr int kHeader = 3, kItems = 30, kFooter = 5;
// Columns 0 and 1 are 序号 and 日期, 2 to 4 the header fields, 5 to 34 the items and 35 to 39 the
// footer fields. fill_list and bare_coloured both work out their offsets from this order, so a
// change here has to keep them in step.
constexpr int kColumns = 2 + kHeader + kItems + kFooter;  // 40
const QString kDrawing = QStringLiteral("B1");

// A list window's list, answered as the windows answer the list tools.
class TreeTools : public ListTools {
public:
    // Keeps a borrowed pointer: the tree must outlive this object.
    explicit TreeTools(QTreeWidget* list) : list_(list) {}
    // The one place where the list's name is checked. The other answers ignore the name and speak
    // for the single tree whatever they are asked about.
    bool has_list(const QString& l) const override { return l == QLatin1String("ListView1"); }
    QStringList list_captions(const QString&) const override { return tree_list_tools::captions(list_); }
    std::vector<int> list_widths(const QString&) const override { return tree_list_tools::widths(list_->header()); }
    int list_row_count(const QString&) const override { return list_->topLevelItemCount(); }
    bool list_has_ticks(const QString&) const override { return tree_list_tools::has_ticks(list_); }
    std::vector<bool> list_ticks(const QString&) const override { return tree_list_tools::ticks(list_); }
    void visit_rows(const QString&, bool ticked_only, const RowVisitor& visit) const override
    {
        tree_list_tools::visit_rows(list_, ticked_only, visit);
    }
    void invert_ticks(const QString&) override { tree_list_tools::invert_ticks(list_); }

private:
    QTreeWidget* list_;
};

// The spreadsheet program present, its window not opened; or none at all.
class QuietSpreadsheet : public SpreadsheetEnvironment {
public:
    // Switched off by main before the CSV run. It is read afresh at each program_available call,
    // so one object serves all three measurements.
    bool available = true;
    bool program_available() override { return available; }
    QString version() override { return QStringLiteral("7.4"); }
    bool is_64bit() override { return false; }
    bool wps_installed() override { return false; }
    bool open(const QString&) override { return true; }
    bool open_text(const QString&) override { return true; }
};

// Item k: nominal 10, ±0.1, inner ±0.05; line r reads 9.85 … 10.14 by turns.
QString item_value(int r, int k)
{
    // Adjacent items differ by 0.01, so the thirty items of a line take all thirty values once
    // each, in an order shifted by 7 from line to line. Line r = 1, item k = 25 gives 32 % 30 = 2,
    // hence 9.87. Each line therefore holds the same mix of values inside and outside the limits.
    return QString::number(9.85 + double((r * 7 + k) % 30) / 100.0, 'f', 2);
}

// Builds the items detached and adds them in one call, which spares the tree an insertion per
// line. From addTopLevelItems on the tree owns them.
void fill_list(QTreeWidget* list)
{
    QStringList captions{QStringLiteral("序号"), QStringLiteral("日期")};
    for (int i = 0; i < kHeader; ++i) captions << QStringLiteral("表头%1").arg(i + 1);
    for (int i = 0; i < kItems; ++i) captions << QStringLiteral("tab%1").arg(i + 1);
    for (int i = 0; i < kFooter; ++i) captions << QStringLiteral("表尾%1").arg(i + 1);
    list->setColumnCount(kColumns);
    list->setHeaderLabels(captions);
    QList<QTreeWidgetItem*> items;
    items.reserve(kLines);
    for (int r = 0; r < kLines; ++r) {
        auto* it = new QTreeWidgetItem;
        it->setText(0, QString::number(r + 1));
        // Days run from 01 to 28 and start over, padded to two digits: r = 27 gives 2026-01-28 and
        // r = 28 gives 2026-01-01.
        it->setText(1, QStringLiteral("2026-01-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < kHeader; ++i) it->setText(2 + i, QStringLiteral("检验员%1").arg(r % 9));
        for (int k = 0; k < kItems; ++k) it->setText(2 + kHeader + k, item_value(r, k));
        // The comma inside the text is deliberate work for the CSV case: each of these five cells
        // has to be quoted there, such as "备注 0,0".
        for (int i = 0; i < kFooter; ++i)
            it->setText(2 + kHeader + kItems + i, QStringLiteral("备注 %1,%2").arg(r).arg(i));
        // Setting a check state is also what gives an item its tick box; with every line ticked, a
        // ticked-only visit still covers the whole list.
        it->setCheckState(0, Qt::Checked);
        items << it;
    }
    list->addTopLevelItems(items);
}

// Stores the limits that item_value is spread around: 10 with ±0.1 outside and ±0.05 inside, that
// is 9.9, 9.95, 10.05 and 10.1. bare_coloured has the same four numbers written in, so the two
// must change together. One transaction spares a commit per row.
void add_items()
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    bench::exec_or_die(c, QStringLiteral("BEGIN"));
    for (int k = 0; k < kItems; ++k)
        bench::exec_or_die(c,
                           QStringLiteral("INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, "
                                          "下内控, 下偏差, 图号, 系列) VALUES (?, ?, '', '10', '0.1', '0.05', '-0.05', "
                                          "'-0.1', ?, 'S1')"),
                           {k + 1, QStringLiteral("尺寸%1").arg(k + 1), kDrawing});
    bench::exec_or_die(c, QStringLiteral("COMMIT"));
}

ShellState admin(const QString& window, const QString& page)
{
    ShellState s;
    s.window_name = window;
    s.sub_page = page;
    s.command_path = QStringLiteral("数据导出");
    s.operator_id = 1;
    s.role = QStringLiteral("系统管理员");
    s.authority = QString(125, QLatin1Char('1'));
    s.drawing_caption_shown = QStringLiteral("图号");
    s.drawing_number = kDrawing;
    // Counts only the 38 columns after 序号 and 日期, in the order they stand in the list.
    s.column_counts = {kHeader, kItems, kFooter};
    return s;
}

// ---- the bare work ----------------------------------------------------------

struct BareBook {
    // There is no destructor: whoever makes a BareBook must end with workbook_close, which writes
    // the file and frees the book with its sheet and formats.
    lxw_workbook* book;
    lxw_worksheet* sheet;
    explicit BareBook(const QString& path, const char* name)
    {
        lxw_workbook_options o{};
        // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a
        // later one begins. Cells must be written row by row downwards; a cell for an earlier row
        // would be dropped.
        o.constant_memory = LXW_TRUE;
        o.use_zip64 = LXW_TRUE;
        book = workbook_new_opt(QFile::encodeName(path).constData(), &o);
        sheet = workbook_add_worksheet(book, name);
    }
    // Every column in the text format, the stored used range left to the cells.
    void text_columns(lxw_format* text) const
    {
        // Setting a format on columns 0 to 16383, the full width of a sheet, also stretches the
        // sheet's recorded column range. Saving and restoring the two bounds lets the range end at
        // the last written cell, column AN for 40 columns, instead of XFD.
        const lxw_col_t first = sheet->dim_colmin, last = sheet->dim_colmax;
        worksheet_set_column(sheet, 0, 16383, LXW_DEF_COL_WIDTH, text);
        sheet->dim_colmin = first;
        sheet->dim_colmax = last;
    }
};

// Writes each cell as a string, numbers included, with the "@" format that marks it as text.
// Captions go first and lines follow in ascending order, as the row-at-a-time book requires.
void bare_plain(const QTreeWidget* list, const QString& path)
{
    BareBook b(path, "顾客名称");
    lxw_format* text = workbook_add_format(b.book);
    format_set_num_format(text, "@");
    b.text_columns(text);
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(b.sheet, 0, lxw_col_t(c), header->text(c).toUtf8().constData(), text);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = list->topLevelItem(r);
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(b.sheet, lxw_row_t(r + 1), lxw_col_t(c), it->text(c).toUtf8().constData(), text);
    }
    workbook_close(b.book);
}

void bare_coloured(const QTreeWidget* list, const QString& path)
{
    BareBook b(path, "B1");
    std::map<int, lxw_format*> formats;
    // Makes one format per fill and hands it out again, five in all. Without the map the 19
    // coloured cells of each line would add 950,000 formats to the book over the whole list. The
    // key -1 means no fill and cannot clash with a colour, since those start at 0.
    const auto format = [&](int rgb) {
        auto it = formats.find(rgb);
        if (it != formats.end()) return it->second;
        lxw_format* f = workbook_add_format(b.book);
        format_set_num_format(f, "@");
        format_set_border(f, LXW_BORDER_THIN);
        if (rgb >= 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxw_color_t(rgb));
        }
        return formats.emplace(rgb, f).first->second;
    };
    lxw_format* plain = format(-1);
    b.text_columns(plain);
    // The shipped class colours, as fills.
    const int above = 0xFF0000, above_inner = 0xFF8080, below_inner = 0x8080FF, below = 0x0000FF;
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(b.sheet, 0, lxw_col_t(c), header->text(c).toUtf8().constData(), plain);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = list->topLevelItem(r);
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray v = it->text(c).toUtf8();
            lxw_format* f = plain;
            // Only the item columns are judged; dates, header and footer texts keep the plain
            // format.
            if (c >= 2 + kHeader && c < 2 + kHeader + kItems) {
                const double x = std::strtod(v.constData(), nullptr);
                // The outer limit is tested before the inner one, or 10.12 would stop at the inner
                // class. Limits themselves count as inside: 10.10 is not above 10.1 and gets the
                // inner colour, while 10.05 and 9.95 stay plain. Each line comes to 4 cells above,
                // 5 above inner, 5 below, 5 below inner and 11 plain.
                if (x > 10.1)
                    f = format(above);
                else if (x > 10.05)
                    f = format(above_inner);
                else if (x < 9.9)
                    f = format(below);
                else if (x < 9.95)
                    f = format(below_inner);
            }
            worksheet_write_string(b.sheet, lxw_row_t(r + 1), lxw_col_t(c), v.constData(), f);
        }
    }
    workbook_close(b.book);
}

// Gathers the whole file in memory as UTF-8 and converts it to GB18030 once, at the end.
void bare_csv(const QTreeWidget* list, const QString& path)
{
    std::string text;
    const auto add = [&text](const QByteArray& v) {
        // Quotes a value only when it holds a comma, a quote or a line break, and doubles the
        // quotes within: a"b becomes "a""b". Looking at single bytes is sound because in UTF-8
        // these characters never occur inside a longer one.
        if (v.contains(',') || v.contains('"') || v.contains('\r') || v.contains('\n')) {
            text += '"';
            for (char ch : v) {
                if (ch == '"') text += '"';
                text += ch;
            }
            text += '"';
        } else {
            text.append(v.constData(), std::size_t(v.size()));
        }
    };
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < kColumns; ++c) {
        if (c) text += ',';
        add(header->text(c).toUtf8());
    }
    text += "\r\n";
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = list->topLevelItem(r);
        for (int c = 0; c < kColumns; ++c) {
            if (c) text += ',';
            add(it->text(c).toUtf8());
        }
        text += "\r\n";
    }
    // A second line break after the last row's own, so the file ends with an empty line.
    text += "\r\n";
    const QByteArray bytes = sheet::to_gb18030(text);
    // Binary mode keeps the line ends as built; text mode on Windows would turn each \r\n into
    // \r\r\n.
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 1, 3);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    add_items();

    // Declared after app and before tools, so it is destroyed while the application still exists
    // and after the object that points to it.
    QTreeWidget list;
    fill_list(&list);
    TreeTools tools(&list);
    QuietSpreadsheet env;
    const QString out = dir.filePath(QStringLiteral("bare"));
    const QString exported = dir.filePath(QStringLiteral("export"));

    // Gives (1)f1 to (38)f38, one for each column after 序号 and 日期; the single arg call fills both
    // places.
    const QStringList captions = [] {
        QStringList c;
        for (int i = 0; i < kHeader + kItems + kFooter; ++i) c << QStringLiteral("(%1)f%1").arg(i + 1);
        return c;
    }();

    std::printf("%d lines x %d columns, %d runs (medians)\n", kLines, kColumns, runs);
    ShellState plain = admin(QStringLiteral("顾客名称"), QString());
    bench::report("data_export to .xlsx, plain",
                  bench::paired_medians(
                      runs, [&] { list_export::data_export(plain, &tools, captions, env); },
                      [&] { bare_plain(&list, out + QStringLiteral(".xlsx")); }),
                  1.5);
    ShellState records = admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
    bench::report("data_export to .xlsx, coloured (all ticked)",
                  bench::paired_medians(
                      runs, [&] { list_export::data_export(records, &tools, captions, env); },
                      [&] { bare_coloured(&list, out + QStringLiteral("_c.xlsx")); }),
                  1.5);
    // The export gets the same shell, list and captions as in the plain .xlsx run; this flag alone
    // turns it to CSV. It stays off afterwards, so an .xlsx case added below would have to set it
    // again.
    env.available = false;
    bench::report("data_export to CSV",
                  bench::paired_medians(
                      runs, [&] { list_export::data_export(plain, &tools, captions, env); },
                      [&] { bare_csv(&list, out + QStringLiteral(".csv")); }),
                  2.0);
    // Shows the coloured pair only, for comparing by eye. QFileInfo reports 0 bytes for a file
    // that does not exist, so a 0 means nothing was written at that path. The files vanish with
    // the temporary folder when main returns.
    std::printf("files: %s (%lld bytes) beside %s (%lld bytes)\n", qPrintable(exported + "/B1.xlsx"),
                QFileInfo(exported + "/B1.xlsx").size(), qPrintable(out + "_c.xlsx"),
                QFileInfo(out + "_c.xlsx").size());
    return 0;
}
