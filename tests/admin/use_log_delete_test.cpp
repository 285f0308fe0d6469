// Pruning the usage log: ticked rows go by their 序号, the rest keep their
// numbers, the prune writes no log row, and the administrator's guards and
// the question come before anything is deleted.
#include "admin/use_log_delete.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::DeleteOutcome;
using list_frame::Line;

// The fixture pairs three stored log rows with a list state that mirrors them line by line, the
// first and third ticked. run() passes the shell and that list to the deletion with the use-log
// steps, while stored() reads the table back, so a test can compare what the call reports with
// what the database holds. The recorder answers the yes/no question and keeps the boxes, so its
// answer has to be set before run().
class UseLogDelete : public testing::Test {
protected:
    void SetUp() override
    {
        // The numbers 4, 7 and 9 differ from the line indexes 0, 1 and 2, so deleting by position
        // instead of by 序号, or renumbering the rest, would show in stored().
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 使用日志 VALUES (4, '系统管理', 'Admin', '2026-12-01', '08:00:00', '顾客名称', '', '', '新增');
            INSERT INTO 使用日志 VALUES (7, '系统管理', 'Admin', '2026-12-02', '08:00:00', '顾客名称', '', '', '删除');
            INSERT INTO 使用日志 VALUES (9, '质量部', '张三', '2026-12-03', '08:00:00', '', '', '', '登录');
        )"));
        shell = test_shell::admin(QStringLiteral("使用日志"), QString(), QStringLiteral("删除"));
        list.lines = {{"4", "系统管理"}, {"7", "系统管理"}, {"9", "质量部"}};
        // Parallel to lines by index: true at 0 and 2 picks the rows 4 and 9, and row 7 stays.
        list.ticked = {true, false, true};
        list.delete_mode = true;
        rec.yes_no = {true};
    }
    QStringList stored() const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT 序号 FROM 使用日志 ORDER BY 序号"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
        return out;
    }
    DeleteOutcome run() { return list_frame::run_delete(shell, list, use_log_delete::steps(home.system_db())); }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    list_frame::ListState list;
};

TEST_F(UseLogDelete, TickedRowsGoByTheirNumberTheRestKeepTheirsAndNothingIsLogged)
{
    const DeleteOutcome out = run();
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    // These are line indexes, not 序号, from the last to the first: 2 is row 9 and 0 is row 4. In
    // that order, taking out one line does not shift the index of the next.
    EXPECT_EQ(out.removed, (std::vector<int>{2, 0}));
    EXPECT_EQ(out.lines, (std::vector<Line>{{"7", "系统管理"}})) << "no renumbering";
    EXPECT_EQ(stored(), QStringList{"7"}) << "the prune leaves no row of its own";
    // An ASSERT, because calls[0] is read next and would be out of range without a box.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("将删除数据，确定删除吗？（将删除2条记录）"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[0].style, int(dialogs::Exclamation));
}

TEST_F(UseLogDelete, GuardsRefuseBeforeAnythingIsDeleted)
{
    struct Case {
        const char* what;
        std::function<void(list_frame::ListState&, ShellState&)> change;
        QStringList texts;  // the boxes shown, in order
        DeleteOutcome::Kind kind;
    } cases[] = {
        {"empty list",
         [](auto& l, auto&) { l.lines.clear(), l.ticked.clear(); },
         {"没有数据可删除"},
         DeleteOutcome::Refused},
        {"no right",
         [](auto&, auto& s) { s.authority.fill(QLatin1Char('0')); },
         {"你没有操作权限"},
         DeleteOutcome::Refused},
        {"right but no administrator",
         [](auto&, auto& s) { s.role = QStringLiteral("普通用户"); },
         {"本命令需系统管理员才可操作"},
         DeleteOutcome::Refused},
        {"nothing ticked: asked first",
         [](auto& l, auto&) {
             // The ticks keep their three entries, all false. The question then comes without a
             // record count, and only the yes leads on to the second box.
             l.ticked = {false, false, false};
         },
         {"将删除数据，确定删除吗？", "需先在序号选中待删除的数据，再执行删除命令"},
         DeleteOutcome::Refused},
    };
    for (const Case& c : cases) {
        // Each case changes the list or the shell, so both are copied here and put back at the end
        // of the round. The database needs no copy, since every case must leave its three rows
        // alone.
        const list_frame::ListState kept = list;
        const ShellState kept_shell = shell;
        c.change(list, shell);
        rec.clear();
        // A yes stands ready in each round, so a refusal comes from the guard and not from the
        // answer.
        rec.yes_no = {true};
        EXPECT_EQ(run().kind, c.kind) << c.what;
        EXPECT_EQ(rec.texts(), c.texts) << c.what;
        EXPECT_EQ(stored(), (QStringList{"4", "7", "9"})) << c.what;
        list = kept;
        shell = kept_shell;
    }
    // The box of an empty choice waits for OK under the program's name.
    EXPECT_EQ(rec.last()->kind, QStringLiteral("message"));
    // last() is still the box of the final round, so the case with nothing ticked has to stay last
    // in the table.
    EXPECT_EQ(rec.last()->caption, dialogs::program_caption());

    // The list has its two ticks back, so the answer no is all that stops this run.
    rec.yes_no = {false};
    EXPECT_EQ(run().kind, DeleteOutcome::Cancelled);
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(UseLogDelete, AFailingDeleteKeepsEveryRow)
{
    // The trigger fails only on row 4, which comes after row 9. In SQLite, ABORT undoes just the
    // failing statement, so a row 9 deleted by an earlier statement returns only if the whole
    // prune is rolled back.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER keep_four BEFORE DELETE ON 使用日志 WHEN old.序号 = 4 "
                                              "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    const DeleteOutcome out = run();
    EXPECT_EQ(out.kind, DeleteOutcome::Failed);
    EXPECT_TRUE(out.removed.empty());
    EXPECT_EQ(stored(), (QStringList{"4", "7", "9"})) << "row 9, deleted first, came back";
    EXPECT_TRUE(rec.last()->text.contains(QStringLiteral("forced")));
}

}  // namespace
