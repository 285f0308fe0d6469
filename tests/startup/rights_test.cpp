/*
 * Checks who may do what in the main window. A ShellState describes the open window, its sub-page,
 * the chosen operation and the command; right_target turns it into a function and a command, and
 * right_check grants it if the operator's rights string has a "1" at the position that the
 * catalogue gives for the pair. audit_right_check adds a rule for auditing, based on the role and
 * on the department of whoever entered the record. admin_check looks at the role of the session
 * alone. Refusals are read back from the dialog recorder.
 */
#include "startup/rights.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using test_shell::at;

// A rights string with a single "1" at a position (from 1).
QString only(int position)
{
    QString a(125, QLatin1Char('0'));
    // Positions count from 1 and QString from 0, so position 10 sets a[9]. The position must lie
    // between 1 and 125.
    a[position - 1] = QLatin1Char('1');
    return a;
}

TEST(RightTarget, FunctionAndCommandComeFromThePanels)
{
    // A command with a backslash names its function itself: "过程参数\新增" gives 过程参数 and 新增, and a
    // third part is ignored. Without one, the function comes from the window or its sub-page. An
    // empty command falls back to the operation, so 数据记录 with 新增 gives 数据记录 and 新增 even on the
    // sub-page 过程参数.
    struct Case {
        const char *window, *sub_page, *operation, *command, *function, *cmd;
    } cases[] = {
        {"系统基础数据", "系列", "新增", "顾客名称\\打开", "顾客名称", "打开"},
        {"项目设置", "档案目录", "新增", "打开", "档案目录", "打开"},
        {"顾客名称", "", "新增", "打开", "顾客名称", "打开"},
        {"数据记录", "过程参数", "新增", "", "数据记录", "新增"},
        {"数据记录", "过程参数", "新增", "过程参数\\新增", "过程参数", "新增"},
        {"数据记录", "检验记录", "新增", "数据导出", "检验记录", "数据导出"},
        {"分发邮件", "超差数据", "修改", "", "分发邮件", "修改"},
        {"分发邮件", "群发数据", "删除", "", "分发邮件", "删除"},
        {"分发邮件", "群发数据", "新增", "数据导入", "分发邮件", "数据导入"},
        {"分发邮件", "人员管理", "新增", "", "人员管理", "新增"},
        {"分发邮件", "", "新增", "数据导出", "", "数据导出"},
        {"分发邮件", "超差数据", "新增", "分发邮件\\发送邮件\\x", "分发邮件", "发送邮件"},
    };
    for (const Case& c : cases) {
        const auto t = fun_ml::right_target(at(c.window, c.sub_page, c.operation, c.command));
        EXPECT_EQ(t.function, QString::fromUtf8(c.function)) << c.window << " " << c.command;
        EXPECT_EQ(t.command, QString::fromUtf8(c.cmd)) << c.window << " " << c.command;
    }
}

class Rights : public ::testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST_F(Rights, ShippedCatalogueGrantsExactlyTheRightOfTheCommand)
{
    // position is the place in the rights string that the shipped catalogue assigns to the
    // function and command. A change to the catalogue's numbering has to be followed here.
    struct Case {
        const char *window, *sub_page, *operation, *command;
        int position;
    } cases[] = {
        {"系统基础数据", "", "新增", "顾客名称\\打开", 10},
        {"顾客名称", "", "删除", "", 13},
        {"颜色设置", "", "执行", "", 23},  // 执行: the function's own row
        {"数据记录", "过程参数", "删除", "", 57},
        {"数据记录", "检验记录", "新增", "数据导入", 61},
        {"分发邮件", "超差数据", "修改", "", 40},
        {"分发邮件", "群发数据", "新增", "数据导出", 45},
        {"分发邮件", "超差数据", "新增", "分发邮件\\发送邮件", 42},
        {"分发邮件", "人员管理", "删除", "", 49},
        {"项目设置", "档案目录", "审核", "", 76},
    };
    for (const Case& c : cases) {
        ShellState s = at(c.window, c.sub_page, c.operation, c.command);
        s.authority = only(c.position);
        recorder.clear();
        EXPECT_TRUE(fun_ml::right_check(s)) << c.window << " " << c.position;
        EXPECT_TRUE(recorder.calls.empty());
        // Every other single right refuses.
        for (int other : {c.position - 1, c.position + 1}) {
            // For position 10 the rights 9 and 11 are tried, where an index that is off by one
            // would show.
            s.authority = only(other);
            recorder.clear();
            EXPECT_FALSE(fun_ml::right_check(s)) << c.window << " " << other;
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].text, QStringLiteral("你没有操作权限"));
            EXPECT_EQ(recorder.calls[0].timeout_ms, 1200);
        }
    }
}

TEST_F(Rights, RefusalsOfUnknownFunctionsCommandsAndShortRights)
{
    // With every right granted, a refusal must come from the function or command itself. The
    // exception is the case with twelve ones: 删除 on 顾客名称 needs position 13, and a position past
    // the end counts as not granted.
    const QString all(125, QLatin1Char('1'));
    struct Case {
        const char *window, *sub_page, *operation, *command;
        QString authority;
        const char* notice;  // nullptr: refused without one
    } cases[] = {
        {"没有的窗口", "", "新增", "", all, "你没有操作权限"},
        {"分发邮件", "", "新增", "数据导出", all, "你没有操作权限"},  // no sub-page: no function
        {"使用日志", "", "修改", "", all, nullptr},                   // a command the function does not have
        {"顾客名称", "", "审核", "", all, nullptr},
        {"顾客名称", "", "删除", "", QStringLiteral("111111111111"), "你没有操作权限"},  // 序号 13 beyond the text
        {"使用日志", "", "禁用", "", all, "当前窗口不支持本操作"},
    };
    for (const Case& c : cases) {
        ShellState s = at(c.window, c.sub_page, c.operation, c.command);
        s.authority = c.authority;
        recorder.clear();
        EXPECT_FALSE(fun_ml::right_check(s)) << c.window << " " << c.operation;
        if (!c.notice) {
            EXPECT_TRUE(recorder.calls.empty()) << c.window << " " << c.operation;
        } else {
            ASSERT_EQ(recorder.calls.size(), 1u) << c.window;
            EXPECT_EQ(recorder.calls[0].text, QString::fromUtf8(c.notice));
        }
    }
    // The administrator's shipped rights open a menu command.
    ShellState s = at(QString(), QString(), QString(), QStringLiteral("操作员管理\\打开"));
    // No window is open here, so the function and the command both come from the text before and
    // after the backslash.
    s.authority = all;
    EXPECT_TRUE(fun_ml::right_check(s));
}

TEST_F(Rights, AuditDependsOnRoleAndTheDepartmentOfWhoEnteredTheRecord)
{
    // The audit rule finds the department of 张三 through this table, so the name in the record must
    // exist here.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO MSysCaoZuo (UserName, Department, PartName, IsUser) VALUES "
                                              "('张三', '质检', '普通用户', 1), ('李四', '装配', '普通用户', 1);"));
    // 数据记录: list column p shows entry cell p - 3.
    const fun_ml::AuditRecord record{{"#", "序号", "日期", "炉号", "录入"}, {"F1", "炉7", "张三"}};
    // 项目设置 on 档案目录: column p shows entry cell p - 1.
    const fun_ml::AuditRecord archive{{"#", "图号", "录入"}, {"1", "A1", "张三"}};
    // Columns count from 1 and cells from 0. In record 录入 is column 5, so its cell is 5 - 3 = 2,
    // 张三; in archive it is column 3 and the cell is 3 - 1 = 2. A department administrator passes
    // when 张三 belongs to the same department, and also on pages without this rule, such as 顾客名称.
    // An ordinary user is refused even in the same department.
    struct Case {
        const char *role, *department, *window, *sub_page;
        fun_ml::AuditRecord rec;
        bool ok;
        const char* message;
    } cases[] = {
        {"系统管理员", "系统管理", "数据记录", "", record, true, nullptr},
        {"普通用户", "质检", "数据记录", "", record, false, nullptr},
        {"部门管理员", "质检", "数据记录", "", record, true, nullptr},
        {"部门管理员", "装配", "数据记录", "", record, false, nullptr},
        {"部门管理员", "质检", "项目设置", "档案目录", archive, true, nullptr},
        {"部门管理员", "装配", "项目设置", "档案目录", archive, false, nullptr},
        {"部门管理员", "装配", "项目设置", "检验项目", archive, true, nullptr},
        {"部门管理员", "装配", "顾客名称", "", record, true, nullptr},
        {"部门管理员",
         "质检",
         "数据记录",
         "",
         {{"#", "序号", "日期", "炉号", "录入"}, {"F1", "炉7", ""}},
         false,
         "录入项没有数据"},
        // Without the column nobody can tell who entered the record.
        {"部门管理员", "质检", "数据记录", "", {{"#", "序号", "日期"}, {"F1"}}, false, "录入项没有数据"},
    };
    for (const Case& c : cases) {
        ShellState s = at(c.window, c.sub_page, QStringLiteral("审核"), QString());
        s.role = c.role;
        s.operator_department = c.department;
        recorder.clear();
        EXPECT_EQ(fun_ml::audit_right_check(s, c.rec), c.ok) << c.role << " " << c.department << " " << c.window;
        // A refusal by role or department shows nothing; a box appears when the record does not
        // tell who entered it.
        if (!c.message) {
            EXPECT_TRUE(recorder.calls.empty());
        } else {
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(recorder.calls[0].kind, QStringLiteral("message"));
        }
    }
}

TEST_F(Rights, AdminCheckReadsTheRoleOfTheSession)
{
    ShellState s;
    s.role = QStringLiteral("系统管理员");
    s.operator_name = QStringLiteral("部门管理员");  // a name on screen changes nothing
    EXPECT_TRUE(fun_ml::admin_check(s));
    EXPECT_TRUE(recorder.calls.empty());
    s.role = QStringLiteral("部门管理员");
    EXPECT_FALSE(fun_ml::admin_check(s));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("本命令需系统管理员才可操作"));
    EXPECT_EQ(recorder.calls[0].style, int(dialogs::Question));
    EXPECT_EQ(recorder.calls[0].timeout_ms, 2000);
}

}  // namespace
