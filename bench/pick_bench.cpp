// The quick-entry pick list over a series of 5,000 drawings: one keystroke in
// its filter box on the 名称 field of 产品要求 (the series' products listed),
// beside the same rows read bare with a prepared statement ("contains" on the
// name column, bound) and put into a list as one batch of items.
//
// The pick list beats this bare: it narrows the rows it read when it opened
// and reads nothing per keystroke. A bare that did the same would be the pick
// list's own filter; the bare stays the read a keystroke would otherwise cost,
// so the line shows what holding the rows saves.
//
//   pick_bench [runs]
#include "bench_support.h"
#include "entry/fake_panel.h"
#include "program_folder_support.h"
#include "quickentry/forms/frm_system_input.h"
#include "series_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

using namespace bench;

// The rows of a prepared read into a list, three columns to an item.
void bare_rows(sqlite3_stmt* st, QTreeWidget& list)
{
    list.clear();
    QList<QTreeWidgetItem*> items;
    while (sqlite3_step(st) == SQLITE_ROW)
        items << new QTreeWidgetItem(QStringList{text_of(st, 0), text_of(st, 1), text_of(st, 2)});
    sqlite3_reset(st);
    list.addTopLevelItems(items);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 30);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    const int drawings = 5000;
    const QString series = QStringLiteral("P5000");
    make_series(1, series, drawings);

    ShellState shell;
    shell.window_name = QStringLiteral("产品要求");
    shell.drawing_number_caption = QStringLiteral("图号");
    FakePanel panel{shell, {"序号", "系列", "名称", "图号", "要求"}};
    panel.texts[1] = series;
    shell.focused_cell = 2;
    QPushButton save(QStringLiteral("保存"));
    Frm_system_input dialog(shell, panel, &save);
    dialog.load(true);
    dialog.show();
    QApplication::processEvents();
    if (dialog.ListView1()->topLevelItemCount() != drawings) {
        std::fprintf(stderr, "the pick list lists %d drawings of %d\n", dialog.ListView1()->topLevelItemCount(),
                     drawings);
        return 1;
    }

    db::Connection open = fun_ml::connect(fun_ml::system_db_path());
    const QString from = QStringLiteral("SELECT 序号, 名称, 图号 FROM %1 WHERE 系列 = ?").arg(db::quote_ident(series));
    sqlite3_stmt* all = prepare(open.handle(), from + QStringLiteral(" ORDER BY 序号"));
    sqlite3_stmt* search = prepare(open.handle(), from + QStringLiteral(" AND 名称 LIKE ? ESCAPE '\\' ORDER BY 序号"));
    bind_text(all, 1, series);
    bind_text(search, 1, series);
    bind_text(search, 2, QStringLiteral("%7%"));

    // One keystroke: "7" typed into the empty filter box.
    QTreeWidget bare_list;
    bare_list.setColumnCount(3);
    const Pair keystroke = paired_medians(
        runs,
        [&] {
            // Both lists show every drawing before the key, as the dialog does.
            dialog.Text1()->clear();
            bare_rows(all, bare_list);
        },
        [&] { dialog.Text1()->setText(QStringLiteral("7")); }, [&] { bare_rows(search, bare_list); });
    dialog.Text1()->setText(QStringLiteral("7"));
    const int shown = dialog.ListView1()->topLevelItemCount();
    if (shown != bare_list.topLevelItemCount() || shown == 0 || shown == drawings) {
        std::fprintf(stderr, "the filter lists %d drawings, bare %d\n", shown, bare_list.topLevelItemCount());
        return 1;
    }
    report("pick list, one keystroke over 5000 drawings", keystroke, 2.0);
    sqlite3_finalize(all);
    sqlite3_finalize(search);
    return 0;
}
