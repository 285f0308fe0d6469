// The order store of 分发邮件 after a move in a list of 5,000 recipients
// (上移一行/下移一行 in the window, the list changed on screen), beside the same
// 5,000 numbers written bare on one already-open connection in one
// transaction: set-based (the keys and numbers in a temporary table, one
// UPDATE over the rows they name), and line by line on one prepared UPDATE.
//
//   mail_order_bench [runs]
#include "app/main_wiring.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "mail/forms/frm_mail_man.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/db/db.h"
#include "program_folder_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

namespace {

using namespace bench;

// Both sides renumber all of these rows, so this size sets the work of the window's move and of
// the bare runs alike.
constexpr int kRecipients = 5000;
// Row index of the line that moves, counted from 0: index 2500 holds recipient 2501 at the start.
// Being in the middle, it has a neighbour to swap with on either side.
constexpr int kMoved = kRecipients / 2;

// Spreads the recipients over seven departments, 部门0 to 部门6; recipient 8 lands in 部门1.
QString department(int r)
{
    return QStringLiteral("部门%1").arg(r % 7);
}

QString address(int r)
{
    return QStringLiteral("user%1@example.com").arg(r, 5, 10, QLatin1Char('0'));
}

// The values go in by position, so their order must match the columns of mail_man_set. One
// transaction spares a commit for each insert.
void make_recipients(db::Connection& c)
{
    db::Transaction t(c);
    for (int r = 1; r <= kRecipients; ++r)
        exec_or_die(c, QStringLiteral("INSERT INTO mail_man_set VALUES (?, ?, ?, ?, ?, '')"),
                    {r, department(r), QStringLiteral("收件人%1").arg(r), address(r), QStringLiteral("S1")});
    t.commit();
}

struct Key {
    QString department, address;
};

// The keys in list order after the move that the window made.
std::vector<Key> keys_of(const QTreeWidget& list)
{
    // A key's place in the vector carries its number: the bare runs store index i as i + 1.
    std::vector<Key> keys;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        keys.push_back({list.topLevelItem(r)->text(1), list.topLevelItem(r)->text(3)});
    return keys;
}

// Loads the keys into a temporary table, then renumbers with a single UPDATE. JET is no built-in
// SQLite collation, so the connection passed in must have it registered.
void bare_set_based(sqlite3* db, const std::vector<Key>& keys)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The primary key gives the UPDATE an index to look up each row by; without one, every lookup
    // could scan up to 5,000 keys.
    sqlite3_exec(db, "CREATE TEMP TABLE k (d TEXT COLLATE JET, a TEXT COLLATE JET, n INTEGER, PRIMARY KEY (d, a))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = prepare(db, QStringLiteral("INSERT INTO k VALUES (?, ?, ?)"));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bind_text(ins, 1, keys[i].department);
        bind_text(ins, 2, keys[i].address);
        sqlite3_bind_int64(ins, 3, qint64(i + 1));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // A row without a key would get NULL from the subquery; the EXISTS test leaves such rows
    // untouched.
    sqlite3_stmt* update = prepare(
        db, QStringLiteral("UPDATE mail_man_set SET \"序号\" = (SELECT n FROM k WHERE k.d = mail_man_set.\"工作部门\" "
                           "AND k.a = mail_man_set.\"收件人邮箱\") WHERE EXISTS (SELECT 1 FROM k WHERE k.d = "
                           "mail_man_set.\"工作部门\" AND k.a = mail_man_set.\"收件人邮箱\")"));
    if (sqlite3_step(update) != SQLITE_DONE) std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(update);
    // The temporary table would outlive the commit on this connection, and the next run creates it
    // again under the same name.
    sqlite3_exec(db, "DROP TABLE k", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Compiles the UPDATE once and rebinds it for each key, so the cost is one execution per row
// inside a single transaction.
void bare_prepared(sqlite3* db, const std::vector<Key>& keys)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = prepare(db, QStringLiteral("UPDATE mail_man_set SET \"序号\" = ? WHERE \"工作部门\" = ? "
                                                      "AND \"收件人邮箱\" = ?"));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        sqlite3_bind_int64(update, 1, qint64(i + 1));
        bind_text(update, 2, keys[i].department);
        bind_text(update, 3, keys[i].address);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Clears the old selection first, so that the moved line is both the only selected row and the
// current one.
void select_row(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
    list->setCurrentItem(list->topLevelItem(row));
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this has to come first.
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 21);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    {
        db::Connection c = fun_ml::connect(fun_ml::system_db_path());
        make_recipients(c);
    }

    MDImain main(administrator());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    auto* w = qobject_cast<Frm_mail_man*>(main.load_window(QStringLiteral("Frm_mail_man")));
    if (!w) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    w->Toolbar1_ButtonClick(3);
    QTreeWidget* list = w->ListView1();
    if (list->topLevelItemCount() != kRecipients) {
        std::fprintf(stderr, "the window lists %d recipients\n", list->topLevelItemCount());
        return 1;
    }

    // The moved line goes down and comes back up by turns.
    bool down = true;
    // Going down starts at index 2500 and leaves the line at 2501, where the next call picks it up
    // to go back. Every two calls restore the list.
    const auto move = [&] {
        select_row(list, down ? kMoved : kMoved + 1);
        if (down)
            w->Cmd_down_Click();
        else
            w->Cmd_up_Click();
        down = !down;
    };
    move();
    move();
    if (list->topLevelItem(kMoved)->text(3) != address(kMoved + 1)) {
        std::fprintf(stderr, "the move did not come back\n");
        return 1;
    }

    // Opened before the timing starts, so connecting is no part of the bare figures.
    db::Connection open = fun_ml::connect(fun_ml::system_db_path());
    // Taken once: the keys do not follow later moves, so the bare runs keep writing this same
    // order.
    std::vector<Key> keys = keys_of(*list);
    const Pair set_based = paired_medians(runs, move, [&] { bare_set_based(open.handle(), keys); });
    report("move and order store, 5,000 recipients (set-based bare)", set_based, 2.0);
    // The line-by-line comparison takes a quarter of the runs but at least three: 21 runs give 5.
    const Pair prepared = paired_medians(std::max(3, runs / 4), move, [&] { bare_prepared(open.handle(), keys); });
    report("move and order store, 5,000 recipients (prepared bare)", prepared, 2.0);

    // The stored order is the list's (the bare runs wrote over it last).
    if (!w->save_row_order()) return 1;
    db::Connection check = fun_ml::connect(fun_ml::system_db_path());
    // OFFSET counts from 0 as the list does, so this reads the address stored at the moved line's
    // own position.
    const db::RowSet rows = check.query(
        QStringLiteral("SELECT \"收件人邮箱\" FROM mail_man_set ORDER BY \"序号\" LIMIT 1 OFFSET ?"), {kMoved});
    if (rows.text(0, 0) != list->topLevelItem(kMoved)->text(3)) {
        std::fprintf(stderr, "the stored order differs from the list\n");
        return 1;
    }
    return 0;
}
