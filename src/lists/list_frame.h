// The rules every list window shares: its resize rules, the pick of a row for
// 修改, the moves 上移一行/下移一行 with the stored order, and the delete chain.
// No widgets here: the window hands in what its list shows and applies what
// the rules decide.
#pragma once

#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace list_frame {

// ---- Resize (twips) -------------------------------------------------------------

struct Geometry {
    int list_width = 0;
    int list_height = 0;
    int combo_left = 0;    // the combo's right edge meets the list's
    int caption_left = 0;  // the caption box stands 100 twips left of the combo
    int shape_left = 0, shape_top = 0, shape_width = 0, shape_height = 0;  // the frame around the list
};
// How much of the window the list leaves free: its width is w − width_cut when
// w − width_test exceeds 200, its height h − height_cut when h − height_test
// exceeds 200 (each else 200). In a window too small for that the list and
// its frame end at the window's edges.
struct Margins {
    int width_test = 580;
    int width_cut = 480;
    int height_cut = 1400;
    int height_test = 0;  // 0: the same as height_cut
};
// The layout of a list window of width w and height h whose list stands at
// (list_left, list_top).
Geometry form_resize(int w, int h, int list_left, int list_top, int combo_width, int caption_width,
                     const Margins& margins = {});

// ---- Lines ------------------------------------------------------------------------

// One line of the list: column 0 is its text (序号), then the sub-items.
using Line = QStringList;

// Sets the text of every line to its position 1..n.
void renumber(std::vector<Line>& lines);

// The key by which a line finds its stored row: table columns compared with
// list columns, a number column compared as a whole number.
struct KeyColumn {
    QString column;
    int list_column = 0;
    bool number = false;
};
struct RowKey {
    std::vector<KeyColumn> columns;
    statement::Values values_of(const Line& line) const;
};
// 系列 (sub-item 1) + 名称 (sub-item 2): 基础资料, 顾客名称, 记录基础资料 and the layout tables.
RowKey series_and_name();

// ---- Named lists -------------------------------------------------------------------

// The lists a table declares (rows whose 系列 is "新增序列"), in 序号 order,
// then "新增序列" itself, once.
QStringList declared_lists(const QString& path, const QString& table, const accessfield::ReadContext& context);

// ---- Pick for 修改 ----------------------------------------------------------------

struct Pick {
    enum Kind { Empty, NoneSelected, Duplicate, Row } kind = Empty;
    int position = 0;   // 1-based position of the picked line
    int duplicate = 0;  // 1-based position of a line with the same 序号 (Duplicate)
};
// The picked line: the list empty, nothing selected, another line with the
// picked line's 序号 (found scanning from the last line up), or the line.
Pick pick_row(const std::vector<Line>& lines, int selected);
// Shows the notice of a pick that loads nothing (empty list, duplicate 序号).
void tell_pick(const Pick& pick, int empty_ms = 800);

// ---- Moves ------------------------------------------------------------------------

enum class Direction { Up, Down };
struct Move {
    enum Kind { Empty, NoneSelected, AtFirst, AtLast, Moved } kind = Empty;
    int to = -1;  // the moved line's new index (Moved)
};
// Where the selected line goes; nothing moves for an empty list, no selection,
// the first line up or the last line down.
Move plan_move(int count, int selected, Direction direction);
// The lines after the move, renumbered 1..n.
std::vector<Line> moved_lines(const std::vector<Line>& lines, int from, int to);

// ---- Stored order -----------------------------------------------------------------

struct OrderStore {
    enum Kind { Stored, Missing, Failed } kind = Stored;
    int line = -1;    // Missing: the index of the line no stored row matches
    QString failure;  // Failed: what failed
};
// Writes each line's text as the 序号 of the first stored row its key finds, on
// the caller's connection and inside the caller's transaction.
OrderStore store_order(db::Connection& c, const QString& table, const RowKey& key, const std::vector<Line>& lines);
// A write of the window's own in the same transaction as the stored order (an
// archive rebuild); false fails the whole store, `what` naming the failure.
// Notices it queues are shown once the transaction has ended.
using AfterStore = std::function<bool(db::Connection&, saver_kit::Notices&, QString& what)>;

// The same in one transaction of its own: a missing row or a failure stores nothing.
OrderStore save_row_order(const QString& path, const QString& table, const RowKey& key, const std::vector<Line>& lines,
                          const AfterStore& after = nullptr);

// The refusals of a move of the window's own, after the empty-list check and
// before the first/last test, or after it where the window says so (each
// shows its notice and returns true).
using MoveRefusal = std::function<bool(const std::vector<Line>& lines, int selected, Direction direction)>;

// ---- Delete chain -----------------------------------------------------------------

// What the list shows when the delete button is pressed.
struct ListState {
    std::vector<Line> lines;
    std::vector<bool> ticked;
    QStringList headers;  // column captions, a sort mark at the end included
    QString combo_text;   // the category, series or template shown
    bool delete_mode = false;
};

// A box the chain shows: an auto-closing notice or a modal OK box.
struct Box {
    QString text;
    bool modal = false;
    int timeout_ms = 0;
    int icon = 0;  // dialogs icon
    // A notice's own caption (empty: the program's file name); a modal box's title.
    QString caption = QString();
    void show() const;
};

struct DeleteSteps {
    QString path;   // the file the rows are deleted from
    QString table;  // the table whose order is stored after the delete
    RowKey key;

    Box empty_list{QStringLiteral("没有数据可删除"), false, 800};
    bool admin_only = true;
    // Rows of another category than the combo's (column headed 系列) refuse the delete.
    bool category_check = true;
    // Its notice for the category shown; empty: "仅对【" + category + "】系列数据进行删除".
    std::function<QString(const QString& category)> other_category_text;
    int other_category_ms = 800;
    // A check of the list's contents of the window's own, right after the
    // category check: a box refuses the delete.
    std::function<std::optional<Box>(const ListState&)> content_check;
    // The stored rows of the category: their count, or the failure of the read.
    // Empty: no count check.
    std::function<std::optional<int>(const ListState&, QString& failure)> stored_count;
    std::function<Box(const ListState&)> no_stored_rows;             // none stored
    std::function<Box(const ListState&, int stored)> count_differs;  // stored ≠ shown
    bool ticks_after_confirmation = false;
    Box nothing_ticked{QStringLiteral("请勾选要删除的数据"), false, 1500};
    QString confirm_text = QStringLiteral("删除不可撤销，确定删除吗？");
    QString confirm_title = QStringLiteral("提示");
    int confirm_icon = 32;  // dialogs::Question
    // The question says how many ticked lines a Yes deletes (delete_question);
    // a delete of the one picked line asks it bare.
    bool count_in_question = true;

    // Per ticked line, before anything is deleted: a refusal stops the run
    // with its box and nothing is deleted.
    std::function<std::optional<Box>(const ListState&, int line)> refuse_line;
    // Per ticked line, from the last to the first, inside the transaction;
    // false when a statement failed, `what` naming it.
    std::function<bool(db::Connection&, const ListState&, int line, QString& what)> delete_line;
    // Without renumbering the remaining lines keep their texts, and the next
    // number of the entry panel stays as it was.
    bool renumber = true;
    bool store_order = true;
    // The usage-log row that follows a committed delete; a delete of the usage
    // log itself, or of an operator, writes none.
    bool use_log = true;
    // A write of the window's own after the stored order, in the same transaction.
    AfterStore after_store;

    // Line by line: each ticked line, from the last to the first, passes its
    // refusal and its own question (confirm_line) and is then deleted in a
    // transaction of its own, so that a stop at a later line keeps the lines
    // already deleted; the renumbering, the stored order and the usage-log row
    // follow for what was deleted.
    bool line_by_line = false;
    std::function<bool(const ListState&, int line)> confirm_line;
    // Around each line's transaction: work that cannot run inside one (a file
    // attached to the connection, and detached again).
    std::function<bool(db::Connection&, QString& what)> before_begin;
    std::function<void(db::Connection&)> after_end;
};

// The delete question with how many ticked lines a Yes deletes:
// question + "（将删除N条记录）"; the bare question while none is ticked (where
// it is asked before the ticks are looked at). Every delete of ticked lines asks this.
QString delete_question(const QString& question, const std::vector<bool>& ticked);
QString delete_question(const QString& question, std::size_t ticked_count);

// A stored_count that counts the rows of the table whose `column` holds the
// category shown.
std::function<std::optional<int>(const ListState&, QString& failure)> category_count(const QString& path,
                                                                                     const QString& table,
                                                                                     const QString& column);

struct DeleteOutcome {
    enum Kind { NotDeleteMode, Refused, Cancelled, Failed, Deleted } kind = NotDeleteMode;
    std::vector<int> removed;   // indices of the deleted lines, highest first
    std::vector<Line> deleted;  // the deleted lines, in the same order
    std::vector<Line> lines;    // the lines that remain, renumbered
    bool focus_list = false;    // the list takes the focus
};

// The delete chain: the mode, an empty list, the right and administrator
// checks (a refusal empties panel 9), the category and count checks, the
// ticks and the confirmation; then every ticked line's refusals, and only
// when none refuses the deletes, the renumbering and the stored order in one
// transaction, and the usage-log row (where the steps want one) once it
// committed. A failure rolls
// everything back and tells what failed.
DeleteOutcome run_delete(ShellState& shell, const ListState& list, const DeleteSteps& steps);

}  // namespace list_frame
