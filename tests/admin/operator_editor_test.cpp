/*
 * Drives the saving of operators and roles without a window: each test fills an Input, passes it
 * with a session to operator_editor::save, and compares the outcome, the recorded boxes, the
 * tables and the session afterwards. The fixture supplies valid inputs, so a test changes just the
 * part it is about. A refusal or a failed write has to leave the operator table as it was, which
 * is checked by comparing its whole text before and after. A save that changes the logged-in
 * account must also reach the session, because later right checks read the session and not the
 * table.
 */
#include "admin/operator_editor.h"

#include "data/db_files.h"
#include "data/password_hash.h"
#include "platform/desktop/dialogs.h"
#include "startup/login.h"
#include "startup/rights.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using operator_editor::Focus;
using operator_editor::Input;
using operator_editor::Mode;

// One digit for each of the 125 rights, here all granted.
const QString kAll = QString(125, QLatin1Char('1'));

// The departments 质检 and 生产, and the operator 张三 of 质检 (普通用户, password zs123).
class OperatorSave : public ::testing::Test {
public:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '工作部门', '质检', '');"
                                                  "INSERT INTO 基础资料 VALUES (2, '工作部门', '生产', '');"));
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("zs123"), true,
                            QStringLiteral("普通用户"), QString(125, QLatin1Char('0')));
        // The database hands out the id, so it is read back. at() takes the field first and then
        // the row.
        zhang = int(query(QStringLiteral("SELECT ID_one FROM MSysCaoZuo WHERE UserName = '张三'")).at(0, 0).toInt());
        shell = test_shell::admin(QStringLiteral("工作台"));
    }

    db::RowSet query(const QString& sql)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(sql);
    }
    // Puts every cell of the table into one string, so a single comparison catches a change in any
    // column or an added or deleted row. Ordering by rowid keeps the text the same between two
    // reads.
    QString table_text(const QString& table)
    {
        const db::RowSet rs = query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY rowid"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) out << rs.text(f, r);
        return out.join(QLatin1Char('|'));
    }
    // An input that passes the checks as long as the name is free in that department and the
    // password has three characters. It grants no right, so a test that needs some sets them
    // itself.
    Input new_operator(const QString& name, const QString& department, const QString& password)
    {
        Input in;
        in.mode = Mode::New;
        in.user_name = name;
        in.department = department;
        in.password = password;
        in.role = QStringLiteral("普通用户");
        in.rights = QString(125, QLatin1Char('0'));
        return in;
    }
    Input edit_zhang()
    {
        // The empty password is valid here because an edit then keeps the stored one. The account
        // to change is named by its id, set below.
        Input in = new_operator(QStringLiteral("张三"), QStringLiteral("质检"), QString());
        in.mode = Mode::Edit;
        in.edited_operator = zhang;
        return in;
    }
    Input edit_admin()
    {
        Input in = new_operator(QStringLiteral("Admin"), QStringLiteral("系统管理"), QString());
        in.mode = Mode::Edit;
        in.role = QStringLiteral("系统管理员");
        // Admin's account has id 1, and its rights start complete, so each case changes one thing
        // about it.
        in.edited_operator = 1;
        in.rights = kAll;
        return in;
    }
    // The second system administrator 李四 logged in.
    void log_in_as_li()
    {
        // Only the session's name and id change. The role and rights stay those of an
        // administrator, so a refusal that follows is about who is asking and not about missing
        // rights.
        shell.operator_name = QStringLiteral("李四");
        shell.operator_id = 99;
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    int zhang = 0;
};

TEST_F(OperatorSave, RefusalsInTheirOrderLeaveEverythingAsItWas)
{
    // Each case spoils a valid input and gives the one refusal expected. A timeout of 0 marks a
    // message box that must be an error with the caption 系统提示; otherwise the box must close by
    // itself after that time.
    const struct {
        const char* name;
        std::function<void(Input&, OperatorSave&)> change;
        const char* text;
        int timeout_ms;
        Focus focus;
    } cases[] = {
        {"no name", [](Input& in, OperatorSave&) { in.user_name.clear(); }, "请设置用户名称", 800, Focus::Text1},
        {"no department", [](Input& in, OperatorSave&) { in.department.clear(); }, "请选择工作部门", 800,
         Focus::Combo1},
        {"no role", [](Input& in, OperatorSave&) { in.role.clear(); }, "请选择用户权限", 800, Focus::Combo2},
        {"no password", [](Input& in, OperatorSave&) { in.password.clear(); }, "请设置初始密码", 800, Focus::Text2},
        {"two characters once trimmed", [](Input& in, OperatorSave&) { in.password = QStringLiteral(" ab "); },
         "密码长度至少3位", 800, Focus::Text2},
        {"the name and department held", [](Input& in, OperatorSave&) { in.department = QStringLiteral("质检"); },
         "张三不能重复录入", 2000, Focus::Text1},
        {"a second admin in another department",
         [](Input& in, OperatorSave&) {
             // 张三 may exist in two departments, but Admin may not, and the name is compared
             // without regard to case: ADMIN in 生产 clashes with Admin of 系统管理.
             in.user_name = QStringLiteral("ADMIN");
             in.department = QStringLiteral("生产");
         },
         "ADMIN不能重复录入", 2000, Focus::Text1},
        {"edit: two-character password",
         [](Input& in, OperatorSave& t) {
             in = t.edit_zhang();
             in.password = QStringLiteral("ab");
         },
         "密码长度至少3位", 800, Focus::Text2},
        {"edit: Admin's role",
         [](Input& in, OperatorSave& t) {
             in = t.edit_admin();
             in.role = QStringLiteral("部门管理员");
         },
         "不能更改Admin系统超级管理员的用户权限", 0, Focus::None},
        {"edit: Admin by another administrator (before the use test)",
         [](Input& in, OperatorSave& t) {
             in = t.edit_admin();
             // Two rules are broken at once, the use flag and the foreign administrator. The
             // expected text belongs to the second, which fixes the order of the two checks.
             in.in_use = false;
             t.log_in_as_li();
         },
         "系统超级管理员，只能自行修改", 0, Focus::None},
        {"edit: Admin's use",
         [](Input& in, OperatorSave& t) {
             in = t.edit_admin();
             // Written in mixed case to show that the rule finds Admin however the name is
             // spelled.
             in.user_name = QStringLiteral("aDmin");
             in.in_use = false;
         },
         "不能更改Admin系统超级管理员的使用状态", 0, Focus::None},
    };
    const QString before = table_text(QStringLiteral("MSysCaoZuo"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may log in somebody else, so each one starts from a fresh session.
        shell = test_shell::admin(QStringLiteral("工作台"));
        // The name is already held in 质检 but free in 生产, and "abc" just reaches the minimum of
        // three, so this input would be saved if the case did not change it.
        Input in = new_operator(QStringLiteral("张三"), QStringLiteral("生产"), QStringLiteral("abc"));
        c.change(in, *this);
        rec.clear();
        const operator_editor::Outcome out = operator_editor::save(shell, in);
        EXPECT_EQ(out.result, SaveResult::Refused);
        EXPECT_EQ(out.focus, c.focus);
        // Exactly one box: the first rule broken ends the save, and no later check adds its own
        // message.
        ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(c.text));
        if (c.timeout_ms > 0) {
            EXPECT_EQ(rec.calls[0].timeout_ms, c.timeout_ms);
        } else {
            EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
            EXPECT_EQ(rec.calls[0].caption, QStringLiteral("系统提示"));
            EXPECT_EQ(rec.calls[0].style, dialogs::Error);
        }
        EXPECT_EQ(table_text(QStringLiteral("MSysCaoZuo")), before);
        EXPECT_EQ(shell.authority, kAll);
    }
}

TEST_F(OperatorSave, ANewOperatorInAnotherDepartmentWithATrimmedPassword)
{
    // The leading space is removed before hashing, so the stored hash has to match "abc".
    Input in = new_operator(QStringLiteral("张三"), QStringLiteral("生产"), QStringLiteral(" abc"));
    in.remark = QStringLiteral("白班");
    in.in_use = false;
    const operator_editor::Outcome out = operator_editor::save(shell, in);
    ASSERT_TRUE(out.saved()) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(shell.command_path, QStringLiteral("操作员管理\\新增"));
    // 张三 of 质检 is already in the table, so filtering by 生产 finds the new row alone.
    const db::RowSet rs = query(QStringLiteral(
        "SELECT ID_one, Passwod, Remark, PartName, IsUser, Authority FROM MSysCaoZuo WHERE Department = '生产'"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(out.row.id, rs.at(0, 0).toInt()) << "the list line knows its account";
    EXPECT_TRUE(rs.text(1, 0).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(password::password_verify(QStringLiteral("abc"), rs.text(1, 0)));
    // The three cells joined: remark, role and the use flag, which is stored as 0 for an operator
    // not in use.
    EXPECT_EQ(rs.text(2, 0) + rs.text(3, 0) + rs.text(4, 0), QStringLiteral("白班普通用户0"));
    EXPECT_EQ(rs.text(5, 0), QString(125, QLatin1Char('0')));
}

TEST_F(OperatorSave, EditingKeepsOrReplacesThePassword)
{
    // The hash itself is compared. Hashing the same password again would give a different string
    // through a new salt, so equality shows that the column was left alone.
    const QString stored = test_operators::stored_hash(home, QStringLiteral("张三"));
    Input in = edit_zhang();
    in.remark = QStringLiteral("夜班");
    ASSERT_TRUE(operator_editor::save(shell, in).saved()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(test_operators::stored_hash(home, QStringLiteral("张三")), stored) << "an empty box keeps it";
    EXPECT_EQ(query(QStringLiteral("SELECT Remark FROM MSysCaoZuo WHERE ID_one = %1").arg(zhang)).text(0, 0),
              QStringLiteral("夜班"));

    // The trailing space is cut off before hashing, and the login below succeeds with "new1".
    in.password = QStringLiteral("new1 ");
    ASSERT_TRUE(operator_editor::save(shell, in).saved());
    int failures = 0;
    EXPECT_EQ(
        login::try_login(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("new1"), failures).outcome,
        login::Outcome::LoggedIn);
    // The old password must stop working once the new one is stored.
    EXPECT_EQ(
        login::try_login(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("zs123"), failures).outcome,
        login::Outcome::WrongPassword);
    EXPECT_EQ(shell.authority, kAll) << "another operator's rights leave the session alone";
}

TEST_F(OperatorSave, AdminKeepsTheRightsOfOperatorManagement)
{
    Input in = edit_admin();
    in.user_name = QStringLiteral("ADMIN");  // as the list might show it
    exec_sql(home.system_db(), QStringLiteral("UPDATE MSysCaoZuo SET UserName = 'ADMIN' WHERE ID_one = 1;"));
    // Every right is taken away in the input, so each 1 in the stored string was put back by the
    // save.
    in.rights = QString(125, QLatin1Char('0'));
    const operator_editor::Outcome out = operator_editor::save(shell, in);
    ASSERT_TRUE(out.saved()) << rec.texts().join('|').toStdString();
    // 24 + 6 + 95 = 125: indexes 24 to 29, the rights of operator management, are switched back on
    // and the others stay off.
    const QString expected =
        QString(24, QLatin1Char('0')) + QString(6, QLatin1Char('1')) + QString(95, QLatin1Char('0'));
    EXPECT_EQ(query(QStringLiteral("SELECT Authority FROM MSysCaoZuo WHERE ID_one = 1")).text(0, 0), expected);
    EXPECT_EQ(out.row.authority, expected);
    EXPECT_EQ(shell.authority, expected) << "his own account: at once";
    // A string shorter than 30 characters keeps its length.
    EXPECT_EQ(operator_editor::with_admin_rights(QStringLiteral("0000000000000000000000000000")),
              QString(24, QLatin1Char('0')) + QStringLiteral("1111"));
}

TEST_F(OperatorSave, ClearingOnesOwnRightRefusesThatCommandAtOnce)
{
    // 张三 is a system administrator with every right, logged in.
    exec_sql(home.system_db(),
             QStringLiteral("UPDATE MSysCaoZuo SET PartName = '系统管理员', Authority = '%1';").arg(kAll));
    // The session becomes that of 张三, so the account being edited is the one logged in.
    shell.operator_department = QStringLiteral("质检");
    shell.operator_name = QStringLiteral("张三");
    shell.operator_id = zhang;
    Input in = edit_zhang();
    in.role = QStringLiteral("部门管理员");
    in.rights = kAll;
    // Index 30 lies just after the six rights of operator management, so those remain granted and
    // cannot be the reason for the refusal at the end.
    in.rights[30] = QLatin1Char('0');  // 系统选项
    ASSERT_TRUE(operator_editor::save(shell, in).saved()) << rec.texts().join('|').toStdString();
    // The session takes the new rights and role in the same call, without a new login.
    EXPECT_EQ(shell.authority, in.rights);
    EXPECT_EQ(shell.role, QStringLiteral("部门管理员"));
    // right_check finds the right to test from the command path, so the path is set to the command
    // whose right was just cleared.
    shell.command_path = QStringLiteral("系统选项\\执行");
    rec.clear();
    EXPECT_FALSE(fun_ml::right_check(shell));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("你没有操作权限")});
    // Now no administrator: the next save is refused whatever opened the editor.
    rec.clear();
    // The rights of operator management are all still 1, but the role is now 部门管理员. The save asks
    // for the administrator's role separately from the rights.
    EXPECT_EQ(operator_editor::save(shell, edit_zhang()).result, SaveResult::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("本命令需系统管理员才可操作")});
}

TEST_F(OperatorSave, TheSaveAsksTheRightOfItsOwnCommand)
{
    shell.authority[27] = QLatin1Char('0');  // 操作员管理\修改
    // The path names 打开, whose right is still granted. The refusal shows that the save checks the
    // right of 修改 and not that of the path it found.
    shell.command_path = QStringLiteral("操作员管理\\打开");
    const QString before = table_text(QStringLiteral("MSysCaoZuo"));
    EXPECT_EQ(operator_editor::save(shell, edit_zhang()).result, SaveResult::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("你没有操作权限")});
    EXPECT_EQ(table_text(QStringLiteral("MSysCaoZuo")), before);
}

TEST_F(OperatorSave, AForcedWriteFailureChangesNothing)
{
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_operators BEFORE UPDATE ON MSysCaoZuo "
                                              "BEGIN SELECT RAISE(ABORT, 'operators locked'); END;"
                                              "CREATE TRIGGER no_new_operators BEFORE INSERT ON MSysCaoZuo "
                                              "BEGIN SELECT RAISE(ABORT, 'operators locked'); END;"));
    shell.operator_id = zhang;
    const QString before = table_text(QStringLiteral("MSysCaoZuo"));
    Input edit = edit_zhang();
    edit.rights = kAll;
    edit.role = QStringLiteral("系统管理员");
    // Both ways of writing are tried: the edit runs into the update trigger and the new operator
    // into the insert trigger.
    for (const Input& in :
         {edit, new_operator(QStringLiteral("王五"), QStringLiteral("生产"), QStringLiteral("abc"))}) {
        rec.clear();
        // Failed, not Refused: the input was accepted and the database turned the write down. The
        // box joins the editor's own opening words with the database's reason.
        EXPECT_EQ(operator_editor::save(shell, in).result, SaveResult::Failed);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("操作员没有保存"))) << rec.calls[0].text.toStdString();
        EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("operators locked")));
    }
    EXPECT_EQ(table_text(QStringLiteral("MSysCaoZuo")), before);
    EXPECT_EQ(shell.authority, kAll);
    EXPECT_EQ(shell.role, QStringLiteral("系统管理员"));
}

TEST_F(OperatorSave, AnAccountGoneSinceTheListWasReadIsNamed)
{
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM MSysCaoZuo WHERE UserName = '张三';"));
    // An UPDATE that matches no row is not an error in SQL, so the save has to notice the missing
    // account itself. It answers with a refusal and not with a failed write.
    EXPECT_EQ(operator_editor::save(shell, edit_zhang()).result, SaveResult::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("找不到操作员张三，没有保存")});
}

TEST_F(OperatorSave, RoleModeWritesOnlyItsRoleRow)
{
    const QString operators_before = table_text(QStringLiteral("MSysCaoZuo"));
    // Built from nothing, so department, role and password stay empty. In this mode user_name
    // carries the name of the role.
    Input in;
    in.mode = Mode::Role;
    in.user_name = QStringLiteral("普通用户");
    in.remark = QStringLiteral("只看");
    in.rights = QString(125, QLatin1Char('0'));
    // The hidden department and role boxes are not asked for.
    ASSERT_TRUE(operator_editor::save(shell, in).saved()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(shell.command_path, QStringLiteral("操作员管理\\角色"));
    const db::RowSet parts = query(QStringLiteral("SELECT 系列, 备注, Authority FROM T_Part ORDER BY 序号"));
    ASSERT_EQ(parts.recordCount(), 3);
    // Ordered by 序号, row 0 is 普通用户 with its new remark and cleared rights, while row 2 still has
    // all 125 ones.
    EXPECT_EQ(parts.text(1, 0), QStringLiteral("只看"));
    EXPECT_EQ(parts.text(2, 0), QString(125, QLatin1Char('0')));
    EXPECT_EQ(parts.text(2, 2), kAll) << "the other roles keep theirs";
    EXPECT_EQ(table_text(QStringLiteral("MSysCaoZuo")), operators_before);

    // A role without its row: told, nothing written.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM T_Part WHERE 系列 = '部门管理员';"));
    // Taken after the row was deleted, so the comparison shows that the save does not create the
    // missing role again.
    const QString parts_before = table_text(QStringLiteral("T_Part"));
    in.user_name = QStringLiteral("部门管理员");
    rec.clear();
    EXPECT_EQ(operator_editor::save(shell, in).result, SaveResult::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("角色【部门管理员】没有默认权限记录，不能设置权限")});
    EXPECT_EQ(table_text(QStringLiteral("T_Part")), parts_before);
    // A role without its row yields no value at all, which is different from a string of zeros.
    EXPECT_FALSE(operator_editor::role_defaults(QStringLiteral("部门管理员")));
}

TEST_F(OperatorSave, DepartmentsListSystemManagementOnceAndLast)
{
    // 系统管理 is stored with number 3, ahead of 仓库 with number 4. In number order it would come
    // third, but the list has to put it at the end and must not add it a second time.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (3, '工作部门', '系统管理', '');"
                                              "INSERT INTO 基础资料 VALUES (4, '工作部门', '仓库', '');"));
    EXPECT_EQ(operator_editor::department_entries(), (QStringList{QStringLiteral("质检"), QStringLiteral("生产"),
                                                                  QStringLiteral("仓库"), QStringLiteral("系统管理")}));
}

}  // namespace
