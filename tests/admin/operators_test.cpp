/*
 * Exercises the operator account list: loading it, the guards on editing, and deletion with its
 * refusals, its success and its failure. Every test starts from the three accounts and the Admin
 * session that SetUp prepares, and some then switch the session to 李四. Dialogs go to a recorder,
 * so a test scripts the answer beforehand and reads the texts afterwards. A delete is judged in up
 * to three places: the returned result, the account table and the rights string of the session.
 */
#include "admin/operators.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::DeleteOutcome;

// Admin, 张三 of 质检 and 李四 of 生产 (a system administrator).
class OperatorList : public ::testing::Test {
public:
    void SetUp() override
    {
        // Only 质检 gets a department row. 李四 belongs to 生产, which stays without one so that the
        // guard test has a department to reject.
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '工作部门', '质检', '');"));
        // The order of these two calls matters: Admin is already in the folder, so 张三 and 李四
        // become rows 1 and 2 of the loaded list, and the tests pick them by those indexes.
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("zs123"), false);
        test_operators::add(home, QStringLiteral("李四"), QStringLiteral("生产"), QStringLiteral("ls123"), true,
                            QStringLiteral("系统管理员"), QString(125, QLatin1Char('1')));
        shell = test_shell::admin(QStringLiteral("工作台"));
    }
    // Counts over a connection of its own, so the number comes from the database and not from a
    // list returned by the code under test. The table name is joined into the SQL because a bound
    // parameter cannot stand for a table.
    int count(const QString& table)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM ") + table).at(0, 0).toInt());
    }
    // Loads the list anew on each call, so it reflects earlier deletes. A failed load is reported
    // as a test failure and gives an empty list instead of reading an absent optional.
    std::vector<operators::OperatorRow> rows()
    {
        std::optional<std::vector<operators::OperatorRow>> r = operators::load_operators();
        EXPECT_TRUE(r.has_value());
        return r.value_or(std::vector<operators::OperatorRow>{});
    }
    // Swaps only department, name and id; the rights string from SetUp stays, so 李四 can still
    // delete. The id is looked up by name because the database assigns it.
    void log_in_as_li()
    {
        shell.operator_department = QStringLiteral("生产");
        shell.operator_name = QStringLiteral("李四");
        for (const operators::OperatorRow& r : rows())
            if (r.user_name == shell.operator_name) shell.operator_id = r.id;
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
};

TEST_F(OperatorList, LoadsEveryAccountByIdAndNoHalfReadList)
{
    const std::vector<operators::OperatorRow> r = rows();
    ASSERT_EQ(r.size(), 3u);
    // The second argument is the number to display, not an index: row 1 is shown as "2".
    EXPECT_EQ(operators::line_of(r[1], 2), (QStringList{"2", "张三", "质检", "", "普通用户", "False", "1010"}));
    EXPECT_EQ(r[0].user_name, QStringLiteral("Admin"));
    EXPECT_TRUE(r[0].in_use);

    // With the table renamed the query itself fails. The loader must then give no value, which a
    // caller can tell apart from an empty list.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE MSysCaoZuo RENAME TO gone;"));
    EXPECT_FALSE(operators::load_operators().has_value());
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("数据库出错，请勿改变文件")});
}

TEST_F(OperatorList, TheGuardsOfModify)
{
    // Admin's row, in any letter case, opens only for Admin himself.
    EXPECT_FALSE(operators::admin_guard_refuses(shell, QStringLiteral("admin")));
    log_in_as_li();
    EXPECT_TRUE(operators::admin_guard_refuses(shell, QStringLiteral("ADMIN")));
    EXPECT_FALSE(operators::admin_guard_refuses(shell, QStringLiteral("张三")));
    // One box for three guard calls: Admin opening his own row and 李四 opening 张三 are both silent.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("系统超级管理员，只有Admin才能修改自己权限！"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("系统提示"));

    rec.clear();
    EXPECT_TRUE(operators::department_listed(QStringLiteral("质检")));
    // SetUp inserts no row for this department, yet it has to count as listed.
    EXPECT_TRUE(operators::department_listed(QStringLiteral("系统管理")));
    EXPECT_FALSE(operators::department_listed(QStringLiteral("生产")));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("生产在【系统设置→系统基础数据→工作部门】中不存在，请设置")});
}

TEST_F(OperatorList, DeleteRefusals)
{
    // The picked value is a zero-based row, -1 for none. path_kept tells how far the delete got:
    // command_path is still empty when the selection or the right is refused, and filled once the
    // Admin check or the question is reached.
    const struct {
        const char* name;
        int picked;
        std::function<void(OperatorList&)> before;
        QStringList texts;
        bool path_kept;
    } cases[] = {
        {"nothing picked", -1, nullptr, {QStringLiteral("请选择待删除操作人员")}, false},
        {"Admin, after the right and before the question", 0, nullptr, {QStringLiteral("Admin管理员不能删除")}, true},
        {"Admin in capitals",
         0,
         [](OperatorList& t) {
             exec_sql(t.home.system_db(), QStringLiteral("UPDATE MSysCaoZuo SET UserName = 'ADMIN' WHERE ID_one = 1;"));
         },
         {QStringLiteral("Admin管理员不能删除")},
         true},
        {"no right to delete",
         1,
         [](OperatorList& t) { t.shell.authority[28] = QLatin1Char('0'); },
         {QStringLiteral("你没有操作权限")},
         false},
        {"the question answered No", 1, nullptr, {QStringLiteral("将删除数据，确定删除吗？")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may switch off a right or leave a command path behind, so the session is rebuilt.
        // The database is not: the rename to ADMIN lasts into the later cases, which pick row 1.
        shell = test_shell::admin(QStringLiteral("工作台"));
        if (c.before) c.before(*this);
        rec.clear();
        // Loaded after the case's preparation, so that the list handed to the delete already shows
        // ADMIN.
        const std::vector<operators::OperatorRow> shown = rows();
        const operators::DeleteResult r = operators::delete_operator(shell, shown, c.picked);
        EXPECT_NE(r.outcome.kind, DeleteOutcome::Deleted);
        EXPECT_EQ(rec.texts(), c.texts);
        EXPECT_EQ(count(QStringLiteral("MSysCaoZuo")), 3);
        EXPECT_EQ(r.rows.size(), 3u);
        EXPECT_EQ(shell.command_path.isEmpty(), !c.path_kept) << shell.command_path.toStdString();
    }
    // The question's box.
    ASSERT_FALSE(rec.calls.empty());
    // The recorder is cleared at the top of each pass and so still holds the last case. The
    // question answered No must therefore stay last in the table.
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Exclamation);

    rec.clear();
    // Nothing is picked here either, but the empty list has its own text, so it is tested before
    // the selection.
    EXPECT_EQ(operators::delete_operator(shell, {}, -1).outcome.kind, DeleteOutcome::Refused);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("没有数据可删除"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 800);
}

TEST_F(OperatorList, DeletingAnAccountWritesNoLogRowAndOnesOwnTakesTheRights)
{
    // Taken before both deletes and compared at the very end, so it covers the two together.
    const int log_rows = count(QStringLiteral("使用日志"));
    rec.yes_no = {true};
    operators::DeleteResult r = operators::delete_operator(shell, rows(), 1);
    ASSERT_EQ(r.outcome.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_EQ(r.outcome.lines,
              (std::vector<list_frame::Line>{operators::line_of(rows()[0], 1), operators::line_of(rows()[1], 2)}))
        << "renumbered 1..n";
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1].user_name, QStringLiteral("李四"));
    EXPECT_EQ(count(QStringLiteral("MSysCaoZuo")), 2);
    EXPECT_EQ(shell.authority, QString(125, QLatin1Char('1'))) << "another's account";

    // With 张三 deleted, 李四 is at index 1, so the next delete removes the session's own account and
    // must turn all 125 rights to 0.
    log_in_as_li();
    rec.yes_no = {true};
    r = operators::delete_operator(shell, rows(), 1);
    ASSERT_EQ(r.outcome.kind, DeleteOutcome::Deleted);
    EXPECT_EQ(shell.authority, QString(125, QLatin1Char('0')));
    EXPECT_EQ(count(QStringLiteral("MSysCaoZuo")), 1);
    EXPECT_EQ(count(QStringLiteral("使用日志")), log_rows);
}

TEST_F(OperatorList, AFailedDeleteKeepsTheAccountAndTheRights)
{
    // The trigger aborts the DELETE inside SQLite, after the question was answered Yes. Its text
    // has to turn up in the last dialog.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON MSysCaoZuo "
                                              "BEGIN SELECT RAISE(ABORT, 'operators locked'); END;"));
    log_in_as_li();
    rec.yes_no = {true};
    // Row 2 is the session's own account, the one whose successful delete clears the rights.
    // Unchanged rights show that they are cleared only when the delete worked.
    const operators::DeleteResult r = operators::delete_operator(shell, rows(), 2);
    EXPECT_EQ(r.outcome.kind, DeleteOutcome::Failed);
    EXPECT_EQ(count(QStringLiteral("MSysCaoZuo")), 3);
    EXPECT_EQ(shell.authority, QString(125, QLatin1Char('1')));
    EXPECT_TRUE(rec.texts().last().contains(QStringLiteral("operators locked")));
}

}  // namespace
