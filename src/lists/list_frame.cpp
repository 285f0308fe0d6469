/*
 * Works out the layout, order, storage and deletion rules of a list whose lines are cell texts,
 * with the position number in cell 0. Picks, moves and layout are plain calculations on copies,
 * while storing and deleting open the database, work inside transactions and report an outcome. A
 * stored order takes its numbers from cell 0, so lines are renumbered before they reach the store
 * when positions are wanted. The store first tries one pass over the whole list and falls back to
 * one update per line. A delete runs its guards first, then removes the ticked lines either all in
 * one transaction or one by one.
 */
#include "lists/list_frame.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "data/use_log.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace list_frame {

namespace {

// A number column's key as a list line shows it: its leading number rounded to
// a whole number, bound as one; a value past every whole number is bound as it
// reads, and matches no row.
db::Value number_key(const QString& text)
{
    const double v = std::round(entry::leading_number(text));
    if (const auto n = entry::whole_within(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()))
        return db::Value(*n);
    return db::Value(v);
}

}  // namespace

// The 200 is what the list gets when the test margin fails, not a lower limit. With width_test
// 300, width_cut 500 and w 600, the test passes (300 > 200) and the width becomes 600 - 500 = 100.
Geometry form_resize(int w, int h, int list_left, int list_top, int combo_width, int caption_width,
                     const Margins& margins)
{
    Geometry g;
    g.list_width = w - margins.width_test > 200 ? w - margins.width_cut : 200;
    // A height_test of zero or less counts as not given, and the cut margin then serves for the
    // test too.
    const int height_test = margins.height_test > 0 ? margins.height_test : margins.height_cut;
    g.list_height = h - height_test > 200 ? h - margins.height_cut : 200;
    // The frame stands 15 twips outside the list.
    g.list_width = std::max(0, std::min(g.list_width, w - list_left - 15));
    // The clamp to zero keeps a window smaller than the list's own offset from giving a negative
    // size.
    g.list_height = std::max(0, std::min(g.list_height, h - list_top - 15));
    // The selector ends flush with the list's right edge and the caption stands 100 to its left.
    // With list_left 100, list_width 5000, combo_width 1500 and caption_width 800, the selector
    // starts at 3600 and the caption at 2700.
    g.combo_left = list_left + g.list_width - combo_width;
    g.caption_left = g.combo_left - caption_width - 100;
    g.shape_left = list_left - 15;
    g.shape_top = list_top - 15;
    // 15 on each side, matching the left and top offsets above.
    g.shape_width = g.list_width + 30;
    g.shape_height = g.list_height + 30;
    return g;
}

// Cell 0 of each line becomes its position counted from 1 and the other cells stay; lines numbered
// 3, 1, 2 come out as 1, 2, 3. A line without cells gains this one cell.
void renumber(std::vector<Line>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString number = QString::number(i + 1);
        // A line that already shows its position is left as it is (not copied).
        if (lines[i].isEmpty())
            lines[i] << number;
        else if (lines[i].at(0) != number)
            lines[i][0] = number;
    }
}

// The values come in the order of the key's columns, which the stores rely on when they match them
// to placeholders by position. A line too short for a key column gives an empty text there instead
// of failing.
statement::Values RowKey::values_of(const Line& line) const
{
    statement::Values values;
    for (const KeyColumn& k : columns) {
        const QString text = k.list_column < line.size() ? line.at(k.list_column) : QString();
        if (k.number)
            values.emplace_back(k.column, number_key(text));
        else
            values.emplace_back(k.column, text);
    }
    return values;
}

// Both key columns are compared as text and are read from list cells 1 and 2, since cell 0 holds
// the position, which changes with each move.
RowKey series_and_name()
{
    return RowKey{{{QStringLiteral("系列"), 1, false}, {QStringLiteral("名称"), 2, false}}};
}

// Reads the rows filed under 新增序列 and returns their 名称 values in row order. That word itself is
// skipped in the loop and added once at the end, so it stands last and the result is never empty.
QStringList declared_lists(const QString& path, const QString& table, const accessfield::ReadContext& context)
{
    const QString declared = QStringLiteral("新增序列");
    const db::RowSet rows = accessfield::select_rows(path, accessfield::ReadKey::table(table), declared, context);
    QStringList entries;
    // A negative index means the rows have no such column; the loop then does not run and only the
    // closing entry is returned.
    const int name = rows.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name >= 0 && r < rows.recordCount(); ++r) {
        if (rows.at(name, r).isNull()) continue;
        const QString list = rows.text(name, r);
        if (list != declared) entries << list;
    }
    entries << declared;
    return entries;
}

// ---- Pick ----------------------------------------------------------------------------

Pick pick_row(const std::vector<Line>& lines, int selected)
{
    // An empty list returns the Pick as constructed, and tell_pick has a notice for that kind.
    Pick pick;
    if (lines.empty()) return pick;
    if (selected < 0 || selected >= int(lines.size())) {
        pick.kind = Pick::NoneSelected;
        return pick;
    }
    pick.position = selected + 1;
    // A line without cells gives an empty number here, so two such lines count as duplicates of
    // each other.
    const QString number = lines[std::size_t(selected)].value(0);
    // The scan runs from the bottom, so the lowest duplicate is the one reported. With numbers 1,
    // 2, 2, 2 and index 1 selected, position is 2 and duplicate is 4, both counted from 1 for the
    // message.
    for (int q = int(lines.size()) - 1; q >= 0; --q) {
        if (q == selected || lines[std::size_t(q)].value(0) != number) continue;
        pick.kind = Pick::Duplicate;
        pick.duplicate = q + 1;
        return pick;
    }
    pick.kind = Pick::Row;
    return pick;
}

// Only an empty list and a duplicate number are told here. NoneSelected and Row pass silently, so
// a caller has to look at the kind itself.
void tell_pick(const Pick& pick, int empty_ms)
{
    if (pick.kind == Pick::Empty) dialogs::notice(QStringLiteral("没有记录可修改"), dialogs::None, empty_ms);
    if (pick.kind == Pick::Duplicate)
        dialogs::notice(QStringLiteral("第") + QString::number(pick.position) + QStringLiteral("行和第") +
                            QString::number(pick.duplicate) + QStringLiteral("行序号相同\r\r") +
                            QStringLiteral("请将数据先上移一行或下移一行再修改"),
                        dialogs::None, 2000);
}

// ---- Moves ---------------------------------------------------------------------------

Move plan_move(int count, int selected, Direction direction)
{
    // The target index is set only for the kind Moved. Of three lines, index 2 moved down gives
    // AtLast, and moved up gives Moved with target 1. The lines themselves are changed by
    // moved_lines.
    Move m;
    if (count <= 0) return m;
    if (selected < 0 || selected >= count) {
        m.kind = Move::NoneSelected;
        return m;
    }
    if (direction == Direction::Up && selected == 0) {
        m.kind = Move::AtFirst;
        return m;
    }
    if (direction == Direction::Down && selected == count - 1) {
        m.kind = Move::AtLast;
        return m;
    }
    m.kind = Move::Moved;
    m.to = direction == Direction::Up ? selected - 1 : selected + 1;
    return m;
}

// Works on a copy, so the caller keeps the order before the move. An index outside the list moves
// nothing, but the copy is still renumbered.
std::vector<Line> moved_lines(const std::vector<Line>& lines, int from, int to)
{
    std::vector<Line> out = lines;
    if (from >= 0 && to >= 0 && from < int(out.size()) && to < int(out.size())) {
        Line moving = out[std::size_t(from)];
        // The target counts in the finished list, so the line is taken out before it is put back.
        // Moving A of A, B, C from 0 to 2 leaves B, C, and inserting at 2, now the end, gives B,
        // C, A.
        out.erase(out.begin() + from);
        out.insert(out.begin() + to, std::move(moving));
    }
    renumber(out);
    return out;
}

// ---- Stored order --------------------------------------------------------------------

namespace {

// The store line by line: the first stored row of each key takes the line's position.
OrderStore store_line_by_line(db::Connection& c, const QString& table, const RowKey& key,
                              const std::vector<Line>& lines)
{
    // One condition per key column, in key order; the parameters below must follow the same order,
    // after the new number.
    QStringList conditions;
    for (const KeyColumn& k : key.columns) conditions << db::quote_ident(k.column) + QStringLiteral(" = ?");
    const QString t = db::quote_ident(table);
    // A key may name several stored rows. The inner select narrows it to the one with the lowest
    // rowid, so the others keep their number.
    const QString sql = QStringLiteral(
                            "UPDATE %1 SET \"序号\" = ? WHERE rowid = (SELECT rowid FROM %1 WHERE %2 "
                            "ORDER BY rowid LIMIT 1)")
                            .arg(t, conditions.join(QStringLiteral(" AND ")));
    // A failing line ends the loop with its index, while the updates before it have already run.
    // Callers therefore commit only when the result is Stored.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<db::Value> params;
        params.reserve(key.columns.size() + 1);
        // The number is the line's own cell 0, not the loop index, so lines that were not
        // renumbered store whatever they show.
        params.push_back(number_key(lines[i].value(0)));
        for (auto& [column, value] : key.values_of(lines[i])) params.push_back(std::move(value));
        if (!c.exec(sql, params)) return {OrderStore::Failed, int(i), c.error()};
        // SQLite counts a matched row as changed even when it already held the value, so zero
        // means that the key found no row.
        if (c.changes() == 0) return {OrderStore::Missing, int(i), QString()};
    }
    return {};
}

// Whether an index of the table leads with one of the key's columns: the
// store line by line then finds each row by a seek, and stays as it is.
// Unknown counts as indexed.
bool key_is_indexed(db::Connection& c, const QString& table, const RowKey& key)
{
    const db::RowSet indexes = c.query(QStringLiteral("PRAGMA index_list(%1)").arg(db::quote_ident(table)));
    const int name = indexes.fieldIndex(QStringLiteral("name"));
    // Having no index is a definite answer, so a missing name column counts as unknown only when
    // the result has rows.
    if (indexes.failed() || (indexes.recordCount() > 0 && name < 0)) return true;
    for (int r = 0; r < indexes.recordCount(); ++r) {
        const db::RowSet info =
            c.query(QStringLiteral("PRAGMA index_info(%1)").arg(db::quote_ident(indexes.text(name, r))));
        const int column = info.fieldIndex(QStringLiteral("name")), rank = info.fieldIndex(QStringLiteral("seqno"));
        if (info.failed() || column < 0 || rank < 0) return true;
        for (int i = 0; i < info.recordCount(); ++i) {
            // Only the first column of an index matters. An index on 系列 and 名称 serves a key with
            // 系列, while one on 序号 and then 系列 does not.
            if (info.at(rank, i).toInt() != 0) continue;
            for (const KeyColumn& k : key.columns)
                if (db::jet_compare(k.column, info.text(column, i)) == 0) return true;
        }
    }
    return false;
}

// The same store over the whole list at once: the lines' keys and numbers go
// into a scratch table, one pass over the table finds the first row of each
// key, and one UPDATE numbers those rows (a row named by several lines takes
// the last line's number, as the store line by line leaves it). The table's
// key columns are declared in the scratch table as in the table and stand
// left in every comparison, so that keys compare as in the statements line by
// line. It serves a table where each key is found only by a scan (the store
// line by line would scan once per line). False when it does not serve or
// cannot tell the outcome: a line whose key names no row (the store line by
// line then says which), a key of 序号 itself (the store changes what later
// lines find), a statement that failed. It runs in a savepoint and leaves
// nothing behind when it answers false.
bool store_at_once(db::Connection& c, const QString& table, const RowKey& key, const std::vector<Line>& lines)
{
    const QString kName = QStringLiteral("顺序#键"), kRows = QStringLiteral("顺序#行");
    // With a single line there is nothing to gain over one plain update.
    if (key.columns.empty() || lines.size() < 2 || key_is_indexed(c, table, key)) return false;
    const std::optional<std::vector<db::ColumnInfo>> columns = db::table_columns(c, table);
    if (!columns) return false;
    // Column i holds the line's index in the list and n the number to store; the key columns c0,
    // c1 and so on follow.
    std::vector<db::ColumnDef> scratch = {{QStringLiteral("i"), db::JetType::Integer},
                                          {QStringLiteral("n"), db::JetType::Integer}};
    QStringList names = {QStringLiteral("i"), QStringLiteral("n")}, match;
    const QString t = db::quote_ident(table);
    for (std::size_t j = 0; j < key.columns.size(); ++j) {
        const QString& column = key.columns[j].column;
        if (db::jet_compare(column, QStringLiteral("序号")) == 0) return false;
        const auto found = std::find_if(columns->begin(), columns->end(), [&](const db::ColumnInfo& ci) {
            return db::jet_compare(ci.name, column) == 0;
        });
        if (found == columns->end()) return false;
        // Generated names keep a key column from colliding with i or n, whatever the table calls
        // it.
        const QString name = QStringLiteral("c%1").arg(j);
        // The scratch rows carry values taken from the lines, and two lines may name the same one,
        // so a counter column is declared as a plain integer.
        db::JetType type = found->type == db::JetType::Counter ? db::JetType::Integer : found->type;
        scratch.push_back({name, type, found->length});
        names << name;
        match << QStringLiteral("t.%1 = k.%2").arg(db::quote_ident(column), name);
    }
    // One flat run of values, row after row in the order of names. A key of two columns takes four
    // values per line (i, n, c0, c1), so three lines give twelve.
    std::vector<db::Value> values;
    values.reserve(lines.size() * std::size_t(names.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        values.emplace_back(qint64(i));
        values.push_back(number_key(lines[i].value(0)));
        for (auto& [column, value] : key.values_of(lines[i])) values.push_back(std::move(value));
    }

    if (!c.exec(QStringLiteral("SAVEPOINT store_order"))) return false;
    // Dropping i and n leaves just the key columns for the index, through which the join below can
    // look up a table row's key.
    QStringList key_names = names.mid(2);
    const QString k = QStringLiteral("temp.") + db::quote_ident(kName);
    const QString on = match.join(QStringLiteral(" AND "));
    // Each step runs only if the ones before it succeeded, so a single flag decides at the end
    // whether to undo. In the index statement SQLite takes the schema name on the index and not on
    // the table.
    bool ok = c.exec(db::create_table_sql(kName, scratch)
                         .replace(QStringLiteral("CREATE TABLE"), QStringLiteral("CREATE TEMP TABLE"))) &&
              c.exec(QStringLiteral("CREATE INDEX temp.%1 ON %2 (%3)")
                         .arg(db::quote_ident(kName + QStringLiteral("#键")), db::quote_ident(kName),
                              key_names.join(QLatin1Char(',')))) &&
              statement::insert_scratch_rows(c, kName, names, values);
    // One pass over the table gives each line its first row; a row named by
    // several lines keeps the last line's number. Every line must find one.
    const QString f = QStringLiteral("temp.") + db::quote_ident(kRows);
    // The join drops a line whose key names no row, so the insert count exposes it: three lines
    // with one unknown key insert two rows, and the comparison fails. Rows pushed out by REPLACE
    // are not counted, so two lines naming the same row still count as two. The ordering by i
    // makes the later line's number the one that stays.
    ok =
        ok &&
        c.exec(QStringLiteral("CREATE TEMP TABLE %1 (r INTEGER PRIMARY KEY, n INTEGER)").arg(db::quote_ident(kRows))) &&
        c.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (r, n) SELECT min(t.rowid), k.n FROM %2 AS k JOIN main.%3 AS "
                              "t ON %4 GROUP BY k.i ORDER BY k.i")
                   .arg(f, k, t, on)) &&
        c.changes() == qint64(lines.size()) &&
        c.exec(QStringLiteral("UPDATE main.%1 SET \"序号\" = (SELECT f.n FROM %2 AS f WHERE f.r = main.%1.rowid) "
                              "WHERE rowid IN (SELECT r FROM %2)")
                   .arg(t, f)) &&
        c.exec(QStringLiteral("DROP TABLE ") + f) && c.exec(QStringLiteral("DROP TABLE ") + k) &&
        c.exec(QStringLiteral("RELEASE store_order"));
    // Some errors make SQLite roll back the whole transaction, and the savepoint is then gone too.
    // Otherwise ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE has to
    // follow.
    if (!ok && c.in_transaction()) {
        c.exec(QStringLiteral("ROLLBACK TO store_order"));
        c.exec(QStringLiteral("RELEASE store_order"));
    }
    return ok;
}

}  // namespace

// Tries the whole list at once and, if that answers false, repeats the work line by line, which
// can name the failing line. An index of -1 in the result means that no particular line is to
// blame.
OrderStore store_order(db::Connection& c, const QString& table, const RowKey& key, const std::vector<Line>& lines)
{
    // Remembered because the first attempt may lose the caller's transaction. Without the check
    // below, the updates line by line would then each commit on their own.
    const bool in_transaction = c.in_transaction();
    if (store_at_once(c, table, key, lines)) return {};
    // A failure that ended the caller's transaction leaves nothing to store into.
    if (in_transaction && !c.in_transaction()) return {OrderStore::Failed, -1, c.error()};
    return store_line_by_line(c, table, key, lines);
}

// Stores the order in a transaction of its own, with the caller's follow-up write inside it, so
// that both are committed together or not at all.
OrderStore save_row_order(const QString& path, const QString& table, const RowKey& key, const std::vector<Line>& lines,
                          const AfterStore& after)
{
    // Notices raised by the follow-up write are collected and shown after the inner block has
    // closed, so no box holds the transaction open while it waits.
    saver_kit::Notices notices;
    OrderStore s;
    {
        db::Connection c = fun_ml::connect(path);
        if (!c.isOpen()) return {OrderStore::Failed, -1, c.error()};
        db::Transaction t(c);
        if (!t.active()) return {OrderStore::Failed, -1, c.error()};
        s = store_order(c, table, key, lines);
        QString what;
        // The follow-up runs only after a full store. When it answers false the result becomes
        // Failed with its text, and the commit is skipped.
        if (s.kind == OrderStore::Stored && after && !after(c, notices, what)) s = {OrderStore::Failed, -1, what};
        if (s.kind == OrderStore::Stored && !t.commit()) s = {OrderStore::Failed, -1, c.error()};
    }
    notices.show_all();
    return s;
}

// ---- Delete chain --------------------------------------------------------------------

void Box::show() const
{
    // A step without a text shows nothing, yet the guard that called it still stops the run.
    if (text.isEmpty()) return;
    if (modal)
        dialogs::message(text, caption, icon);
    else
        dialogs::notice(text, icon, timeout_ms, caption);
}

namespace {

// The header of a column without its sort mark.
QString bare_header(const QString& header)
{
    if (header.endsWith(QChar(0x25B2)) || header.endsWith(QChar(0x25BC))) return header.chopped(1);
    return header;
}

// A line of another category than the combo's, scanning from the last line up.
bool other_category(const ListState& list)
{
    // The column is found by its header without the sort mark, so a sorted list is checked as
    // well. A list without a 系列 column passes the check.
    int column = -1;
    for (int i = 0; i < list.headers.size(); ++i)
        if (bare_header(list.headers.at(i)) == QStringLiteral("系列")) column = i;
    if (column < 0) return false;
    for (auto it = list.lines.rbegin(); it != list.lines.rend(); ++it)
        if (it->value(column) != list.combo_text) return true;
    return false;
}

bool any_ticked(const ListState& list)
{
    for (bool t : list.ticked)
        if (t) return true;
    return false;
}

// The ticks may be fewer than the lines; a line beyond their end counts as not ticked.
bool is_ticked(const ListState& list, int line)
{
    return line >= 0 && line < int(list.ticked.size()) && list.ticked[std::size_t(line)];
}

void tell_failure(const QString& what)
{
    dialogs::notice(QStringLiteral("删除失败，数据未改变：") + what, dialogs::Exclamation, 3000);
}

// Guards up to the confirmation; false when the run stops.
bool guards_pass(ShellState& shell, const ListState& list, const DeleteSteps& steps, DeleteOutcome& out)
{
    // Set first, so that each early return below reports a refusal; only a No to the question
    // changes it to Cancelled.
    out.kind = DeleteOutcome::Refused;
    if (list.lines.empty()) {
        steps.empty_list.show();
        return false;
    }
    // The admin check is asked only of runs marked admin_only, and only after the general right
    // has passed.
    if (!fun_ml::right_check(shell) || (steps.admin_only && !fun_ml::admin_check(shell))) {
        shell.command_path.clear();
        out.focus_list = true;
        return false;
    }
    if (steps.category_check && other_category(list)) {
        const QString text = steps.other_category_text
                                 ? steps.other_category_text(list.combo_text)
                                 : QStringLiteral("仅对【") + list.combo_text + QStringLiteral("】系列数据进行删除");
        dialogs::notice(text, dialogs::None, steps.other_category_ms);
        return false;
    }
    if (steps.content_check)
        if (const std::optional<Box> refusal = steps.content_check(list)) {
            refusal->show();
            return false;
        }
    if (steps.stored_count) {
        QString failure;
        // An empty optional means that the read failed, which differs from a count of zero; a
        // failed read stops the delete.
        const std::optional<int> stored = steps.stored_count(list, failure);
        if (!stored) {
            dialogs::notice(QStringLiteral("数据读取失败，不能删除：") + failure, dialogs::Exclamation, 3000);
            return false;
        }
        if (*stored == 0 && steps.no_stored_rows) {
            steps.no_stored_rows(list).show();
            return false;
        }
        // A list that no longer matches the table is refused, as when 10 lines are shown and 12
        // rows are stored. Without a count_differs step the difference is let through.
        if (*stored != int(list.lines.size()) && steps.count_differs) {
            steps.count_differs(list, *stored).show();
            return false;
        }
    }
    // The tick test stands either before or after the question, as the window asks. In the second
    // case the question can appear with nothing ticked, and delete_question then leaves out the
    // count.
    if (!steps.ticks_after_confirmation && !any_ticked(list)) {
        steps.nothing_ticked.show();
        return false;
    }
    const QString question =
        steps.count_in_question ? delete_question(steps.confirm_text, list.ticked) : steps.confirm_text;
    if (!dialogs::ask_yes_no(question, steps.confirm_title, steps.confirm_icon)) {
        out.kind = DeleteOutcome::Cancelled;
        out.focus_list = true;
        return false;
    }
    if (steps.ticks_after_confirmation && !any_ticked(list)) {
        steps.nothing_ticked.show();
        return false;
    }
    return true;
}

// Deletes the ticked lines, renumbers and stores the rest in one transaction.
bool delete_all(const ListState& list, const DeleteSteps& steps, DeleteOutcome& out, QString& what,
                saver_kit::Notices& notices)
{
    db::Connection c = fun_ml::connect(steps.path);
    if (!c.isOpen()) {
        what = c.error();
        return false;
    }
    db::Transaction t(c);
    if (!t.active()) {
        what = c.error();
        return false;
    }
    std::vector<Line> remaining;
    // Walking from the last line up lists the removed indexes in falling order, such as 3, 1.
    // Taking lines out of a list in that order does not shift the indexes still to come.
    for (int i = int(list.lines.size()) - 1; i >= 0; --i) {
        if (!is_ticked(list, i)) continue;
        // Leaving here keeps entries from earlier lines in the outcome although nothing was
        // committed; run_delete clears them.
        if (steps.delete_line && !steps.delete_line(c, list, i, what)) return false;
        out.removed.push_back(i);
        out.deleted.push_back(list.lines[std::size_t(i)]);
    }
    for (int i = 0; i < int(list.lines.size()); ++i)
        if (!is_ticked(list, i)) remaining.push_back(list.lines[std::size_t(i)]);
    if (steps.renumber) renumber(remaining);
    if (steps.store_order) {
        const OrderStore s = store_order(c, steps.table, steps.key, remaining);
        if (s.kind == OrderStore::Missing) {
            what = QStringLiteral("找不到该记录");
            return false;
        }
        if (s.kind == OrderStore::Failed) {
            what = s.failure;
            return false;
        }
    }
    // Runs before the commit, so a false answer here keeps the deletes from being committed as
    // well. It runs even when no order is stored.
    if (steps.after_store && !steps.after_store(c, notices, what)) return false;
    if (!t.commit()) {
        what = c.error();
        return false;
    }
    // Handed over only after the commit, so a failed run leaves the outcome's lines empty.
    out.lines = std::move(remaining);
    return true;
}

// A function of its own so that the transaction object is gone before delete_one goes on to its
// after_end step.
bool delete_in_transaction(db::Connection& c, const ListState& list, const DeleteSteps& steps, int line, QString& what)
{
    db::Transaction t(c);
    if (!t.active()) {
        what = c.error();
        return false;
    }
    if (steps.delete_line && !steps.delete_line(c, list, line, what)) return false;
    if (!t.commit()) {
        what = c.error();
        return false;
    }
    return true;
}

// Deletes one line in a transaction of its own.
bool delete_one(const ListState& list, const DeleteSteps& steps, int line, QString& what)
{
    db::Connection c = fun_ml::connect(steps.path);
    if (!c.isOpen()) {
        what = c.error();
        return false;
    }
    // Runs before the transaction is opened. If it answers false, nothing is deleted and after_end
    // is not called; otherwise after_end runs whether or not the delete succeeded.
    if (steps.before_begin && !steps.before_begin(c, what)) return false;
    const bool deleted = delete_in_transaction(c, list, steps, line, what);
    if (steps.after_end) steps.after_end(c);
    return deleted;
}

// The line-by-line walk: it stops at a refusal, a No or a failure, and keeps
// what it deleted before.
void walk_lines(const ListState& list, const DeleteSteps& steps, DeleteOutcome& out)
{
    for (int i = int(list.lines.size()) - 1; i >= 0; --i) {
        if (!is_ticked(list, i)) continue;
        if (steps.refuse_line)
            if (const std::optional<Box> refusal = steps.refuse_line(list, i)) {
                refusal->show();
                break;
            }
        // A No ends the whole walk, not just this line; the ticked lines above it stay.
        if (steps.confirm_line && !steps.confirm_line(list, i)) break;
        QString what;
        if (!delete_one(list, steps, i, what)) {
            tell_failure(what);
            break;
        }
        out.removed.push_back(i);
        out.deleted.push_back(list.lines[std::size_t(i)]);
    }
    // Every line not deleted is kept, including ticked ones that the walk did not reach.
    for (int i = 0; i < int(list.lines.size()); ++i)
        if (std::find(out.removed.begin(), out.removed.end(), i) == out.removed.end())
            out.lines.push_back(list.lines[std::size_t(i)]);
    if (out.removed.empty()) return;
    if (steps.renumber) renumber(out.lines);
    if (!steps.store_order) return;
    // The deletes are already committed, so a failure to store the order is only told and does not
    // change the outcome.
    const OrderStore s = save_row_order(steps.path, steps.table, steps.key, out.lines, steps.after_store);
    if (s.kind == OrderStore::Missing)
        dialogs::notice(QStringLiteral("找不到该记录"), dialogs::None, 800);
    else if (s.kind == OrderStore::Failed)
        dialogs::notice(QStringLiteral("顺序保存失败：") + s.failure, dialogs::Exclamation, 3000);
}

}  // namespace

QString delete_question(const QString& question, const std::vector<bool>& ticked)
{
    return delete_question(question, std::size_t(std::count(ticked.begin(), ticked.end(), true)));
}

// Three ticked lines append （将删除3条记录） to the question; with none it stays as it was.
QString delete_question(const QString& question, std::size_t ticked_count)
{
    if (ticked_count == 0) return question;
    return question + QStringLiteral("（将删除%1条记录）").arg(ticked_count);
}

// The returned function holds its own copies of the path, table and column, so it can outlive the
// arguments. It counts the stored rows whose column equals the selector's text at the time of the
// call.
std::function<std::optional<int>(const ListState&, QString& failure)> category_count(const QString& path,
                                                                                     const QString& table,
                                                                                     const QString& column)
{
    return [path, table, column](const ListState& list, QString& failure) -> std::optional<int> {
        const db::RowSet rs = statement::read(path, statement::select(table, {{column, list.combo_text}}));
        if (rs.failed()) {
            failure = rs.error();
            return std::nullopt;
        }
        return rs.recordCount();
    };
}

// Outside delete mode the outcome goes back as constructed, with no guard run and no box shown.
DeleteOutcome run_delete(ShellState& shell, const ListState& list, const DeleteSteps& steps)
{
    DeleteOutcome out;
    if (!list.delete_mode) return out;
    if (!guards_pass(shell, list, steps, out)) return out;
    out.focus_list = true;
    if (steps.line_by_line) {
        walk_lines(list, steps, out);
        // With nothing deleted the kind stays Refused, as guards_pass left it, and no use log is
        // written.
        if (out.removed.empty()) return out;
        out.kind = DeleteOutcome::Deleted;
        if (steps.use_log) use_log::write_use_log(shell.use_log_entry());
        return out;
    }

    // Every ticked line passes its refusals before anything is deleted.
    out.kind = DeleteOutcome::Refused;
    for (int i = int(list.lines.size()) - 1; i >= 0; --i) {
        if (!is_ticked(list, i) || !steps.refuse_line) continue;
        if (const std::optional<Box> refusal = steps.refuse_line(list, i)) {
            refusal->show();
            out.focus_list = true;
            return out;
        }
    }
    QString what;
    saver_kit::Notices notices;
    const bool deleted = delete_all(list, steps, out, what, notices);
    // Shown on failure as well, and after delete_all has returned, so its connection and
    // transaction are already closed.
    notices.show_all();
    if (!deleted) {
        out.kind = DeleteOutcome::Failed;
        // The removed lines were noted before the commit failed to happen, so they are dropped and
        // the caller does not take lines off the list that are still stored.
        out.removed.clear();
        out.deleted.clear();
        out.focus_list = true;
        tell_failure(what);
        return out;
    }
    out.kind = DeleteOutcome::Deleted;
    out.focus_list = true;
    if (steps.use_log) use_log::write_use_log(shell.use_log_entry());
    return out;
}

}  // namespace list_frame
