// Costs of the list windows: filling 系统基础数据 with one category of 2,000
// rows out of 20,000, storing the order of those rows, and showing the archive
// page of 项目设置 for a series of 5,000 drawings, each beside the same work
// done on one already-open connection with bare prepared statements.
//
//   list_bench [runs]
#include "app/main_wiring.h"
#include "archive/forms/frm_size_check_set.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "lists/forms/frm_system_base_set.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/db/db.h"
#include "program_folder_support.h"
#include "saving/table_structure_savers.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace bench;

constexpr int kCategories = 10;
constexpr int kPerCategory = 2000;
constexpr int kDrawings = 5000;
constexpr int kMovedDrawings = 2000;

QString category(int k)
{
    return QStringLiteral("类别%1").arg(k);
}

// Ten declared lists of 2,000 values each, their rows interleaved in the table.
void make_rows(db::Connection& c)
{
    db::Transaction t(c);
    for (int k = 0; k < kCategories; ++k)
        exec_or_die(c, QStringLiteral("INSERT INTO 基础资料 VALUES (?, '新增序列', ?, '')"), {k + 3, category(k)});
    for (int r = 1; r <= kPerCategory; ++r)
        for (int k = 0; k < kCategories; ++k)
            exec_or_die(
                c, QStringLiteral("INSERT INTO 基础资料 VALUES (?, ?, ?, ?)"),
                {r, category(k), QStringLiteral("值%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("备注")});
    t.commit();
}

// The bare fill: one prepared read, the same items added to a list.
void bare_fill(sqlite3_stmt* st, QTreeWidget& list)
{
    list.clear();
    QList<QTreeWidgetItem*> items;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* item = new QTreeWidgetItem;
        for (int f = 0; f < n; ++f)
            item->setText(f, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, f)),
                                               sqlite3_column_bytes(st, f)));
        items << item;
    }
    sqlite3_reset(st);
    list.addTopLevelItems(items);
}

// The bare order store, set-based: the keys with their new numbers in a
// temporary table, one UPDATE over the rows they name, in one transaction.
// The keys are unique, so that each names one row, as the window's store
// (the first row of each key) does.
struct BareOrder {
    sqlite3* db;
    QString table, key_column, where;  // where: a further condition on the rows, "" for none

    void store(const std::vector<QString>& keys, const QString& where_value) const
    {
        const QString t = db::quote_ident(table), key = db::quote_ident(key_column);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TEMP TABLE k (key TEXT COLLATE JET PRIMARY KEY, n INTEGER)", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* ins = prepare(db, QStringLiteral("INSERT INTO k VALUES (?, ?)"));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            bind_text(ins, 1, keys[i]);
            sqlite3_bind_int64(ins, 2, qint64(i + 1));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_stmt* update =
            prepare(db, QStringLiteral("UPDATE %1 SET \"序号\" = (SELECT n FROM k WHERE %1.%2 = k.key) WHERE %3%2 IN "
                                       "(SELECT key FROM k)")
                            .arg(t, key, where.isEmpty() ? QString() : where + QStringLiteral(" AND ")));
        if (!where.isEmpty()) bind_text(update, 1, where_value);
        if (sqlite3_step(update) != SQLITE_DONE) std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(update);
        sqlite3_exec(db, "DROP TABLE k", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// The bare screen change of a move down: the texts after the first column of
// two lines trade places (the first column is the position and stays), and
// the moved line is the current one.
void swap_down(QTreeWidget& list, int from)
{
    QTreeWidgetItem* a = list.topLevelItem(from);
    QTreeWidgetItem* b = list.topLevelItem(from + 1);
    for (int c = 1; c < list.columnCount(); ++c) {
        const QString text = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, text);
    }
    list.setCurrentItem(b);
}

// A series with the default archive columns and its drawings.
void make_archive(db::Connection& c, int position, const QString& series, int drawings)
{
    exec_or_die(c, QStringLiteral("INSERT INTO 基础资料 VALUES (?, '系列', ?, '')"), {position, series});
    c.close();
    if (!saving::reset_tablewidth(series)) {
        std::fprintf(stderr, "the archive table was not made\n");
        std::exit(1);
    }
    c = fun_ml::connect(fun_ml::system_db_path());
    db::Transaction t(c);
    for (int r = 1; r <= drawings; ++r)
        exec_or_die(c, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, '', '', '')").arg(db::quote_ident(series)),
                    {r, series, QStringLiteral("零件%1").arg(r),
                     series + QStringLiteral("-%1").arg(r, 5, 10, QLatin1Char('0'))});
    t.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 30);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    const QString sys = fun_ml::system_db_path();
    {
        db::Connection c = fun_ml::connect(sys);
        make_rows(c);
        make_archive(c, 1, QStringLiteral("S1"), kDrawings);
        make_archive(c, 2, QStringLiteral("S2"), kMovedDrawings);
    }

    MDImain main(administrator());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    auto* w = qobject_cast<Frm_system_base_set*>(main.load_window(QStringLiteral("Frm_system_base_set")));
    if (!w) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    const QString shown = category(4);
    w->Combo1()->setCurrentIndex(w->Combo1()->findText(shown));

    db::Connection open = fun_ml::connect(sys);
    QTreeWidget bare_list;
    bare_list.setColumnCount(4);
    sqlite3_stmt* read =
        prepare(open.handle(), QStringLiteral("SELECT * FROM \"基础资料\" WHERE \"系列\" = ? ORDER BY \"序号\""));
    bind_text(read, 1, shown);
    const Pair fill = paired_medians(
        runs, [&] { w->Combo1_Click(); }, [&] { bare_fill(read, bare_list); });
    sqlite3_finalize(read);
    if (w->ListView1()->topLevelItemCount() != kPerCategory) {
        std::fprintf(stderr, "the window lists %d rows\n", w->ListView1()->topLevelItemCount());
        return 1;
    }
    report("list window fill, 2,000 of 20,000 rows", fill, 1.5);

    std::vector<QString> names;
    for (int r = 1; r <= kPerCategory; ++r) names.push_back(QStringLiteral("值%1").arg(r, 5, 10, QLatin1Char('0')));
    const BareOrder values{open.handle(), QStringLiteral("基础资料"), QStringLiteral("名称"),
                           QStringLiteral("\"系列\" = ?")};
    // 基础资料 has its index on (系列, 名称): the window's store finds each row by a
    // seek and writes the same 2,000 rows as the set-based bare, and both wait
    // for the same commit, so the two come out even (within a few per cent
    // either way); no bare does fewer writes for the same rows.
    const Pair store = paired_medians(
        runs, [&] { w->save_row_order(); }, [&] { values.store(names, shown); });
    report("save_row_order, 2,000 rows", store, 1.3);

    auto* archive = qobject_cast<Frm_size_check_set*>(main.load_window(QStringLiteral("Frm_size_check_set")));
    if (!archive) {
        std::fprintf(stderr, "项目设置 did not open\n");
        return 1;
    }
    QTreeWidget bare_archive;
    bare_archive.setColumnCount(7);
    sqlite3_stmt* drawings =
        prepare(open.handle(), QStringLiteral("SELECT * FROM \"S1\" WHERE \"系列\" = ? ORDER BY \"序号\""));
    bind_text(drawings, 1, QStringLiteral("S1"));
    const Pair page = paired_medians(
        runs, [&] { archive->Combo1_Click(); }, [&] { bare_fill(drawings, bare_archive); });
    sqlite3_finalize(drawings);
    if (archive->ListView1()->topLevelItemCount() != kDrawings) {
        std::fprintf(stderr, "the archive page lists %d rows\n", archive->ListView1()->topLevelItemCount());
        return 1;
    }
    report("archive page of 项目设置, 5,000 drawings", page, 2.0);

    archive->Combo1()->setCurrentIndex(archive->Combo1()->findText(QStringLiteral("S2")));
    archive->Combo1_Click();
    QTreeWidget* drawn = archive->ListView1();
    drawn->topLevelItem(kMovedDrawings / 2)->setSelected(true);
    // The move stores the whole list's order, as the window does, and shows
    // it by changing the two lines it swapped in a list of the same drawings.
    std::vector<QString> drawings_in_order;
    for (int r = 1; r <= kMovedDrawings; ++r)
        drawings_in_order.push_back(QStringLiteral("S2-%1").arg(r, 5, 10, QLatin1Char('0')));
    const BareOrder archive_order{open.handle(), QStringLiteral("S2"), QStringLiteral("图号"), QString()};
    QTreeWidget bare_moved;
    bare_moved.setColumnCount(7);
    sqlite3_stmt* s2 = prepare(open.handle(), QStringLiteral("SELECT * FROM \"S2\" ORDER BY \"序号\""));
    bare_fill(s2, bare_moved);
    sqlite3_finalize(s2);
    int bare_at = kMovedDrawings / 2;
    const Pair move = paired_medians(
        runs, [&] { archive->Cmd_down_Click(); },
        [&] {
            archive_order.store(drawings_in_order, QString());
            swap_down(bare_moved, bare_at++);
        });
    if (archive->selected_line() != kMovedDrawings / 2 + runs) {
        std::fprintf(stderr, "the moved drawing stands at %d\n", archive->selected_line());
        return 1;
    }
    report("one move in an archive of 2,000 drawings", move, 1.5);
    return 0;
}
