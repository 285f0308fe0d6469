// The rules every list window shares: its resize rules, the pick, the moves,
// the stored order and the order of the delete chain's steps.
#include "lists/list_frame.h"
#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::Line;

// The numbers passed to form_resize are the list's left edge 120 and top 1200 and the widths 2400
// and 900 of the selector and its caption. With default margins a wide window gives 9000 − 480 =
// 8520 and 6000 − 1200 − 200 = 4600. The 580 is just the threshold: at 781 the remainder 201
// passes it and the width is 781 − 480 = 301, so it jumps from 200 to 301 within one twip.
TEST(ListFrame, ResizeKeepsTheListAtLeast200TwipsWithinTheWindowAndTheSelectorRightAligned)
{
    const struct {
        int w, h;
        list_frame::Margins margins;
        int width, height;
    } cases[] = {
        {9000, 6000, {}, 8520, 4600},
        {780, 1600, {}, 200, 200},  // 780 − 580 is not more than 200
        {781, 1601, {}, 301, 201},
        {9000, 6000, {580, 580, 1450}, 8420, 4550},
        // A window with no room for 200 twips under the list's top, or beside
        // its left edge: the list and its frame end at the window's edges.
        {2000, 1300, {}, 1520, 85},
        {300, 1000, {}, 165, 0},
    };
    for (const auto& c : cases) {
        // Near the window's edges the frame's overhang of 15 counts too: 300 − 120 − 15 leaves 165
        // and 1300 − 1200 − 15 leaves 85. A window that ends above the list's top gives height 0,
        // not a negative number.
        const list_frame::Geometry g = list_frame::form_resize(c.w, c.h, 120, 1200, 2400, 900, c.margins);
        EXPECT_EQ(g.list_width, c.width) << c.w;
        EXPECT_EQ(g.list_height, c.height) << c.h;
        // The selector's right edge meets the list's, and the caption ends 100 twips to its left.
        // Width 8520 puts them at 6240 and 5240; width 200 puts the selector at −2080, so no stop
        // at zero is expected here.
        EXPECT_EQ(g.combo_left, 120 + c.width - 2400);
        EXPECT_EQ(g.caption_left, 120 + c.width - 2400 - 900 - 100);
        EXPECT_EQ(g.shape_left, 105);
        EXPECT_EQ(g.shape_width, c.width + 30);
    }
}

TEST(ListFrame, PickNamesThePickedLineAndTheLastOtherLineOfItsNumber)
{
    const std::vector<Line> lines = {{"1"}, {"2"}, {"3"}, {"4"}, {"3"}, {"6"}, {"3"}};
    const struct {
        int selected;
        list_frame::Pick::Kind kind;
        int position, duplicate;
    } cases[] = {
        {2, list_frame::Pick::Duplicate, 3, 7},     {4, list_frame::Pick::Duplicate, 5, 7},
        {6, list_frame::Pick::Duplicate, 7, 5},     {1, list_frame::Pick::Row, 2, 0},
        {-1, list_frame::Pick::NoneSelected, 0, 0},
    };
    for (const auto& c : cases) {
        const list_frame::Pick p = list_frame::pick_row(lines, c.selected);
        EXPECT_EQ(p.kind, c.kind) << c.selected;
        EXPECT_EQ(p.position, c.position) << c.selected;
        EXPECT_EQ(p.duplicate, c.duplicate) << c.selected;
    }
    EXPECT_EQ(list_frame::pick_row({}, 0).kind, list_frame::Pick::Empty);
}

// A number key is the leading number of its list text rounded to a whole
// number; one past every whole number is bound as it reads and matches no row.
TEST(ListFrame, NumberKeysAreWholeNumbersOnlyWithinRange)
{
    const list_frame::RowKey key{{{QStringLiteral("自动编号"), 1, true}}};
    const struct {
        QString text;
        db::Value value;
    } cases[] = {
        {QStringLiteral("12"), db::Value(qint64(12))},
        {QStringLiteral(" 12.5"), db::Value(qint64(13))},
        {QStringLiteral("\u300012"), db::Value(qint64(12))},
        {QStringLiteral("abc"), db::Value(qint64(0))},
        {QStringLiteral("99999999999999999999"), db::Value(1e20)},
        {QStringLiteral("-99999999999999999999"), db::Value(-1e20)},
    };
    for (const auto& c : cases) {
        const statement::Values values = key.values_of(Line{QStringLiteral("1"), c.text});
        ASSERT_EQ(values.size(), 1u);
        // The kind is compared too, so that 12 as a real number does not pass for the integer.
        // 1e20 lies beyond the range of qint64, about 9.2e18, and therefore stays a real. A
        // leading ideographic space is skipped like a blank, and text without a number gives 0.
        EXPECT_EQ(values[0].second.kind(), c.value.kind()) << c.text.toStdString();
        EXPECT_EQ(values[0].second, c.value) << c.text.toStdString();
    }
}

TEST(ListFrame, MovesPlanAndRenumber)
{
    using list_frame::Direction;
    using list_frame::Move;
    EXPECT_EQ(list_frame::plan_move(0, 0, Direction::Up).kind, Move::Empty);
    EXPECT_EQ(list_frame::plan_move(3, -1, Direction::Up).kind, Move::NoneSelected);
    EXPECT_EQ(list_frame::plan_move(3, 0, Direction::Up).kind, Move::AtFirst);
    EXPECT_EQ(list_frame::plan_move(3, 2, Direction::Down).kind, Move::AtLast);
    EXPECT_EQ(list_frame::plan_move(3, 1, Direction::Down).to, 2);
    // Numbers follow the position and not the line: 5, 5 and 9 become 1, 2 and 3, which removes
    // the repeat and the gap. The other values travel with their line.
    const std::vector<Line> moved = list_frame::moved_lines({{"5", "a"}, {"5", "b"}, {"9", "c"}}, 2, 1);
    EXPECT_EQ(moved, (std::vector<Line>{{"1", "a"}, {"2", "c"}, {"3", "b"}}));
}

// Runs list_frame::run_delete on a real table with the dialogs recorded. SetUp leaves a state in
// which the delete goes through: administrator, delete mode, one category, two ticked lines and a
// Yes waiting. A test then changes the condition or switch it is about.
class Chain : public testing::Test {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', ''), (2, '颜色', '绿', ''), (3, '颜色', '蓝', '');
        )"));
        shell = test_shell::admin(QStringLiteral("系统基础数据"), QString(), QStringLiteral("删除"));
        list.lines = {{"1", "颜色", "红", ""}, {"2", "颜色", "绿", ""}, {"3", "颜色", "蓝", ""}};
        list.ticked = {false, true, true};
        list.headers = {"序号", "系列▲", "名称", "备注"};
        list.combo_text = QStringLiteral("颜色");
        list.delete_mode = true;
        steps.path = home.system_db();
        steps.table = QStringLiteral("基础资料");
        steps.key = list_frame::series_and_name();
        // Works on the connection the chain hands over, so the statement belongs to the chain's
        // transaction and is undone with it. The name is noted before the statement runs, so
        // deleted lists attempts in their order, a failing one included.
        steps.delete_line = [this](db::Connection& c, const list_frame::ListState& l, int i, QString& what) {
            deleted << l.lines[std::size_t(i)].value(2);
            if (!c.exec(QStringLiteral("DELETE FROM 基础资料 WHERE 系列 = ? AND 名称 = ?"),
                        {l.lines[std::size_t(i)].value(1), l.lines[std::size_t(i)].value(2)})) {
                what = c.error();
                return false;
            }
            return true;
        };
        rec.yes_no = {true};
    }
    // Reads through a connection of its own and so sees committed rows, not what an open
    // transaction holds. A row reads as number and name joined, such as 1红.
    QStringList stored()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 序号, 名称 FROM 基础资料 WHERE 系列 = '颜色' ORDER BY 序号"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
        return out;
    }
    int logged()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM 使用日志")).at(0, 0).toInt());
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    list_frame::ListState list;
    list_frame::DeleteSteps steps;
    QStringList deleted;
};

// The ticked indexes 1 and 2 go from the highest down, because removing a line shifts those below
// it and leaves the lower indexes valid. removed gives the indexes in that same order, counted
// from 0.
TEST_F(Chain, DeletesBottomUpRenumbersStoresAndLogsOnce)
{
    const int before = logged();
    const list_frame::DeleteOutcome out = list_frame::run_delete(shell, list, steps);
    EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_EQ(deleted, (QStringList{"蓝", "绿"}));
    EXPECT_EQ(out.removed, (std::vector<int>{2, 1}));
    EXPECT_EQ(out.lines, (std::vector<Line>{{"1", "颜色", "红", ""}}));
    EXPECT_EQ(stored(), QStringList{"1红"});
    EXPECT_EQ(logged(), before + 1);
    EXPECT_EQ(rec.calls.size(), 1u) << "the confirmation only";
}

// With these switches off, deleting 绿 from 1, 2, 3 leaves 1 and 3 with the gap between them, in
// the returned lines as in the table. The loop asks the same of the line by line road and the
// other one.
TEST_F(Chain, StepsWithoutALogRowDeleteAndKeepTheNumbersOnBothRoads)
{
    steps.use_log = false;
    steps.renumber = false;
    steps.store_order = false;
    for (const bool line_by_line : {false, true}) {
        // The first round has deleted 绿 from the table, so it is filled afresh. The list needs no
        // refill, since the remaining lines come back in out.
        exec_sql(home.system_db(),
                 QStringLiteral("DELETE FROM 基础资料; INSERT INTO 基础资料 VALUES "
                                "(1, '颜色', '红', ''), (2, '颜色', '绿', ''), (3, '颜色', '蓝', '');"));
        steps.line_by_line = line_by_line;
        list.ticked = {false, true, false};
        rec.yes_no = {true};
        const int before = logged();
        const list_frame::DeleteOutcome out = list_frame::run_delete(shell, list, steps);
        EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Deleted) << line_by_line;
        EXPECT_EQ(out.lines, (std::vector<Line>{{"1", "颜色", "红", ""}, {"3", "颜色", "蓝", ""}})) << line_by_line;
        EXPECT_EQ(stored(), (QStringList{"1红", "3蓝"})) << line_by_line;
        EXPECT_EQ(logged(), before) << line_by_line;
    }
}

TEST_F(Chain, GuardsStopBeforeTheConfirmationInTheirOrder)
{
    // A case spoils one condition on a copy of the passing state. In the other category case it is
    // the unticked first line that differs from the selector's 颜色, so the check covers more than
    // the ticked lines.
    struct Case {
        const char* what;
        std::function<void(list_frame::ListState&, ShellState&)> change;
        QString text;
    } cases[] = {
        {"empty", [](auto& l, auto&) { l.lines.clear(), l.ticked.clear(); }, "没有数据可删除"},
        {"no admin", [](auto&, auto& s) { s.role = QStringLiteral("普通用户"); }, "本命令需系统管理员才可操作"},
        {"other category", [](auto& l, auto&) { l.lines[0][1] = QStringLiteral("别的"); },
         "仅对【颜色】系列数据进行删除"},
        {"nothing ticked",
         [](auto& l, auto&) {
             l.ticked = {false, false, false};
         },
         "请勾选要删除的数据"},
    };
    for (const Case& c : cases) {
        list_frame::ListState l = list;
        ShellState s = shell;
        c.change(l, s);
        rec.clear();
        // A Yes is ready although no question is expected: a guard that let the run through would
        // lead to a delete and show up in deleted.
        rec.yes_no = {true};
        const list_frame::DeleteOutcome out = list_frame::run_delete(s, l, steps);
        EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Refused) << c.what;
        ASSERT_FALSE(rec.calls.empty()) << c.what;
        EXPECT_EQ(rec.calls.back().text, c.text) << c.what;
        EXPECT_TRUE(deleted.isEmpty()) << c.what;
    }
    list.delete_mode = false;
    EXPECT_EQ(list_frame::run_delete(shell, list, steps).kind, list_frame::DeleteOutcome::NotDeleteMode);
    list.delete_mode = true;
    rec.yes_no = {false};
    EXPECT_EQ(list_frame::run_delete(shell, list, steps).kind, list_frame::DeleteOutcome::Cancelled);
    EXPECT_EQ(stored().size(), 3);
}

// The question names how many ticked lines the Yes deletes, on both roads;
// where it comes before the ticks are looked at and none is ticked it stays
// the bare question.
TEST_F(Chain, TheQuestionSaysHowManyTickedLinesItDeletes)
{
    struct Case {
        const char* what;
        std::vector<bool> ticked;
        bool line_by_line, ticks_after_confirmation;
        QString question;
    } cases[] = {
        {"two at once", {false, true, true}, false, false, "删除不可撤销，确定删除吗？（将删除2条记录）"},
        {"all line by line", {true, true, true}, true, false, "删除不可撤销，确定删除吗？（将删除3条记录）"},
        {"one, asked first", {true, false, false}, false, true, "删除不可撤销，确定删除吗？（将删除1条记录）"},
        {"none, asked first", {false, false, false}, false, true, "删除不可撤销，确定删除吗？"},
    };
    // The answer is No in every case, so no round changes the table or the list and the cases can
    // share them. In the last case the No ends the run as Cancelled before the missing ticks could
    // refuse it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.ticked = c.ticked;
        steps.line_by_line = c.line_by_line;
        steps.ticks_after_confirmation = c.ticks_after_confirmation;
        rec.clear();
        rec.yes_no = {false};
        EXPECT_EQ(list_frame::run_delete(shell, list, steps).kind, list_frame::DeleteOutcome::Cancelled);
        ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("question"));
        EXPECT_EQ(rec.calls[0].text.toStdString(), c.question.toStdString());
    }
    EXPECT_TRUE(deleted.isEmpty());
}

TEST_F(Chain, ARefusedLineOrAFailureDeletesNothing)
{
    // A box for one line refuses the whole run. 蓝 is checked first and passes; if it were deleted
    // right after its own check, it would be gone by the time 绿 is refused, so the checks have to
    // finish before the first delete.
    steps.refuse_line = [](const list_frame::ListState& l, int i) -> std::optional<list_frame::Box> {
        if (l.lines[std::size_t(i)].value(2) != QStringLiteral("绿")) return std::nullopt;
        return list_frame::Box{QStringLiteral("不能删除"), true};
    };
    EXPECT_EQ(list_frame::run_delete(shell, list, steps).kind, list_frame::DeleteOutcome::Refused);
    EXPECT_TRUE(deleted.isEmpty()) << "蓝, below 绿, was checked but not deleted";
    EXPECT_EQ(rec.calls.back().text, QStringLiteral("不能删除"));

    // The second delete fails: the first one is rolled back with it.
    steps.refuse_line = nullptr;
    // The trigger lets 蓝 go and aborts on 绿, the second from the bottom. That makes the rollback
    // visible: 蓝 has to be back with its number 3, and neither removed nor the log keeps a trace
    // of it.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_green BEFORE DELETE ON 基础资料 WHEN old.名称 = '绿' "
                                              "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    rec.yes_no = {true};
    const int before = logged();
    const list_frame::DeleteOutcome out = list_frame::run_delete(shell, list, steps);
    EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Failed);
    EXPECT_TRUE(out.removed.empty());
    EXPECT_EQ(stored(), (QStringList{"1红", "2绿", "3蓝"}));
    EXPECT_EQ(logged(), before);
    EXPECT_TRUE(rec.calls.back().text.contains(QStringLiteral("forced")));
}

TEST_F(Chain, AStoredOrderWithAMissingRowStoresNothing)
{
    // 没有 names no row. 蓝 stands ahead of it and could already be numbered 1 when the miss is
    // found, so the check is that it still has 3. line is the index of the missing line, counted
    // from 0.
    const std::vector<Line> lines = {{"1", "颜色", "蓝"}, {"2", "颜色", "没有"}, {"3", "颜色", "红"}};
    const list_frame::OrderStore s =
        list_frame::save_row_order(home.system_db(), QStringLiteral("基础资料"), list_frame::series_and_name(), lines);
    EXPECT_EQ(s.kind, list_frame::OrderStore::Missing);
    EXPECT_EQ(s.line, 1);
    EXPECT_EQ(stored(), (QStringList{"1红", "2绿", "3蓝"}));

    // A write of the window's own that fails takes the stored order back with it.
    const list_frame::OrderStore failed =
        list_frame::save_row_order(home.system_db(), QStringLiteral("基础资料"), list_frame::series_and_name(),
                                   {{"1", "颜色", "蓝"}, {"2", "颜色", "绿"}, {"3", "颜色", "红"}},
                                   [](db::Connection&, saver_kit::Notices&, QString& what) {
                                       what = QStringLiteral("rebuild");
                                       return false;
                                   });
    // All three keys exist this time, so the order itself can be written and the failure comes
    // from the callback alone. Its text arrives unchanged in failure.
    EXPECT_EQ(failed.kind, list_frame::OrderStore::Failed);
    EXPECT_EQ(failed.failure, QStringLiteral("rebuild"));
    EXPECT_EQ(stored(), (QStringList{"1红", "2绿", "3蓝"}));
}

// On a table whose key no index serves (an archive table, keyed by 图号) the
// whole order goes at once; it must number the rows the store line by line
// numbers: the first row of each key, keys compared as stored text compares,
// the last of two lines naming one row, nothing when a key names no row.
TEST_F(Chain, AnOrderStoredAtOnceNumbersTheRowsTheStoreLineByLineWould)
{
    // 'A1' and 'a1 ' count as the same key, differing in case and a trailing blank, so one key
    // matches two rows and the first takes the number. The starting 0 shows which rows were left
    // alone.
    exec_sql(home.system_db(), QStringLiteral(R"(
        CREATE TABLE 档案 (序号 INTEGER, 图号 TEXT(50) COLLATE JET);
        INSERT INTO 档案 VALUES (0, 'A1'), (0, 'a1 '), (0, 'B2'), (0, 'C3');
    )"));
    const list_frame::RowKey key{{{QStringLiteral("图号"), 1, false}}};
    const auto numbers = [this] {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT group_concat(序号, ' ') FROM 档案"));
        return rs.text(0, 0);
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        list_frame::OrderStore::Kind kind;
        QString numbers;  // 序号 of the rows in table order
    };
    // The cases build on one table. First C3, b2 and A1 get 1, 2 and 3, which reads 3 0 2 1 in
    // table order. Then a1 and A1 name the same row and the later 3 stands, while C3 is not listed
    // and keeps its 1. The last would give B2 the number 1, but the missing key leaves it at 2.
    const std::vector<Case> cases = {
        {"moved", {{"1", "C3"}, {"2", "b2"}, {"3", "A1"}}, list_frame::OrderStore::Stored, "3 0 2 1"},
        {"one row named twice", {{"1", "a1"}, {"2", "B2"}, {"3", "A1"}}, list_frame::OrderStore::Stored, "3 0 2 1"},
        {"a key without a row", {{"1", "B2"}, {"2", "没有"}}, list_frame::OrderStore::Missing, "3 0 2 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const list_frame::OrderStore s =
            list_frame::save_row_order(home.system_db(), QStringLiteral("档案"), key, c.lines);
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == list_frame::OrderStore::Missing) {
            EXPECT_EQ(s.line, 1);
        }
        EXPECT_EQ(numbers(), c.numbers);
    }

    // A write the table refuses fails the whole store.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER keep_c3 BEFORE UPDATE ON 档案 WHEN old.图号 = 'C3' "
                                              "BEGIN SELECT RAISE(ABORT, 'order locked'); END;"));
    // The lock is on C3, so B2 and A1 ahead of it could be written as 1 and 2. Their old numbers
    // must come back too.
    const list_frame::OrderStore refused = list_frame::save_row_order(home.system_db(), QStringLiteral("档案"), key,
                                                                      {{"1", "B2"}, {"2", "A1"}, {"3", "C3"}});
    EXPECT_EQ(refused.kind, list_frame::OrderStore::Failed);
    EXPECT_TRUE(refused.failure.contains(QStringLiteral("order locked")));
    EXPECT_EQ(numbers(), QStringLiteral("3 0 2 1"));
}

}  // namespace
