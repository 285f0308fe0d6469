// The drawing picker 档案目录 over a series of 200 and of 5,000 drawings:
// opening the window (series list, archive columns, products listed) and one
// keystroke in its search box, each beside the same reads on one open
// connection with bare prepared statements and the same lists filled bare.
//
// The bare opening reads the series list, the series table's columns once,
// its Tablewidth rows (the drawing-number caption among them), the three
// counts of its record layout, the stored widths and the products, and builds
// a series list and a product list with the same columns, widths and rows,
// made anew as the window is. The bare keystroke reads the filtered products
// and fills the list again.
//
//   picker_bench [runs]
#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/db/db.h"
#include "program_folder_support.h"
#include "series_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

using namespace bench;

// The product rows of a prepared read, trimmed, into a list: column 0 left, the others centred.
void bare_products(sqlite3_stmt* st, QTreeWidget& list)
{
    list.clear();
    const int n = std::min(sqlite3_column_count(st), list.columnCount());
    QList<QTreeWidgetItem*> items;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* item = new QTreeWidgetItem;
        for (int f = 0; f < n; ++f) {
            item->setText(f, text_of(st, f).trimmed());
            if (f > 0) item->setTextAlignment(f, Qt::AlignCenter);
        }
        items << item;
    }
    sqlite3_reset(st);
    list.addTopLevelItems(items);
}

struct BareReads {
    sqlite3_stmt *series, *columns, *tablewidth, *header, *footer, *laid_out, *widths, *products, *search;

    BareReads(sqlite3* db, const QString& s)
    {
        series = prepare(db, QStringLiteral("SELECT 名称 FROM 基础资料 WHERE 系列 = '系列' ORDER BY 序号"));
        columns = prepare(db, QStringLiteral("PRAGMA table_info(%1)").arg(db::quote_ident(s)));
        tablewidth = prepare(db, QStringLiteral("SELECT * FROM Tablewidth WHERE 系列 = ? ORDER BY 序号"));
        header = prepare(db, QStringLiteral("SELECT count(*) FROM 检验表头 WHERE 系列 = ?"));
        footer = prepare(db, QStringLiteral("SELECT count(*) FROM 检验表尾 WHERE 系列 = ?"));
        laid_out = prepare(db, QStringLiteral("SELECT count(*) FROM 检验数量 WHERE 系列 = ?"));
        widths =
            prepare(db, QStringLiteral("SELECT * FROM 字段宽度 WHERE 操作 = '项目设置' AND 表名 = ? ORDER BY 序号"));
        const QString select = QStringLiteral("SELECT * FROM %1 WHERE 系列 = ?").arg(db::quote_ident(s));
        products = prepare(db, select + QStringLiteral(" ORDER BY 序号"));
        search = prepare(db, select + QStringLiteral(" AND 图号 LIKE ? ESCAPE '\\' ORDER BY 序号"));
        for (sqlite3_stmt* st : {tablewidth, header, footer, laid_out, widths, products, search}) bind_text(st, 1, s);
    }
    ~BareReads()
    {
        for (sqlite3_stmt* st : {series, columns, tablewidth, header, footer, laid_out, widths, products, search})
            sqlite3_finalize(st);
    }

    static int count(sqlite3_stmt* st)
    {
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_reset(st);
        return n;
    }

    // The opening: both lists made, filled and gone again.
    void open() const
    {
        auto series_list = std::make_unique<QListWidget>();
        while (sqlite3_step(series) == SQLITE_ROW) series_list->addItem(text_of(series, 0));
        sqlite3_reset(series);

        int fields = 0;
        while (sqlite3_step(columns) == SQLITE_ROW) ++fields;
        sqlite3_reset(columns);
        QStringList captions;
        QStringList shown;
        QString caption = QStringLiteral("图号");
        while (sqlite3_step(tablewidth) == SQLITE_ROW) {
            captions << text_of(tablewidth, 2);
            shown << text_of(tablewidth, 4);
            if (captions.last() == QStringLiteral("图号") && !text_of(tablewidth, 5).isEmpty())
                caption = text_of(tablewidth, 5);
        }
        sqlite3_reset(tablewidth);
        const QString layout = QStringLiteral("%1/0/%2/%3").arg(count(header)).arg(count(footer)).arg(count(laid_out));
        std::vector<int> stored;
        while (sqlite3_step(widths) == SQLITE_ROW) stored.push_back(text_of(widths, 4).toInt());
        sqlite3_reset(widths);

        auto list = std::make_unique<QTreeWidget>();
        list->setColumnCount(fields);
        list->setHeaderLabels(captions.mid(0, fields));
        auto combo = std::make_unique<QComboBox>();
        for (int i = 0; i < fields && i < captions.size(); ++i) {
            const int w = shown[i] == QStringLiteral("隐藏")
                              ? 1
                              : std::max(600, stored.size() == std::size_t(fields) ? stored[std::size_t(i)] : 2000);
            list->header()->resizeSection(i, w / 15);
            if (w > 200) combo->addItem(captions[i]);
        }
        bare_products(products, *list);
        if (layout.isEmpty() || caption.isEmpty()) std::fprintf(stderr, "bare: no layout\n");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 30);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    const int sizes[] = {200, 5000};
    for (int k = 0; k < 2; ++k) make_series(k + 1, QStringLiteral("P%1").arg(sizes[k]), sizes[k]);

    MDImain main(administrator());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.shell().picker_purpose = QStringLiteral("数据记录");
    db::Connection open = fun_ml::connect(fun_ml::system_db_path());

    for (int drawings : sizes) {
        const QString series = QStringLiteral("P%1").arg(drawings);
        main.shell().current_series = series;
        const BareReads bare(open.handle(), series);
        bind_text(bare.search, 2, QStringLiteral("%7%"));

        int listed = 0;
        const Pair opening = paired_medians(
            runs,
            [&] {
                Frm_product_name picker(main);
                listed = picker.ListView1()->topLevelItemCount();
            },
            [&] { bare.open(); });
        if (listed != drawings) {
            std::fprintf(stderr, "the picker lists %d drawings of %d\n", listed, drawings);
            return 1;
        }
        report(QStringLiteral("picker, opening over %1 drawings").arg(drawings).toUtf8().constData(), opening, 2.0);

        // One keystroke: "7" typed into the empty search box on the drawing-number field.
        Frm_product_name picker(main);
        picker.Combo1()->setCurrentIndex(picker.Combo1()->findText(QStringLiteral("图号")));
        picker.Combo1_Click();
        QTreeWidget bare_list;
        bare_list.setColumnCount(picker.ListView1()->columnCount());
        const Pair keystroke = paired_medians(
            runs,
            [&] {
                // Both lists show every drawing before the key, as the window does.
                picker.Txt_search()->clear();
                bare_products(bare.products, bare_list);
            },
            [&] { picker.Txt_search()->setText(QStringLiteral("7")); }, [&] { bare_products(bare.search, bare_list); });
        picker.Txt_search()->setText(QStringLiteral("7"));
        if (picker.ListView1()->topLevelItemCount() != bare_list.topLevelItemCount()) {
            std::fprintf(stderr, "the search lists %d drawings, bare %d\n", picker.ListView1()->topLevelItemCount(),
                         bare_list.topLevelItemCount());
            return 1;
        }
        report(QStringLiteral("picker, one keystroke over %1 drawings").arg(drawings).toUtf8().constData(), keystroke,
               2.0);
    }
    return 0;
}
