/*
 * Checks which answer saving::key_is_free gives for a key that a window is about to save: Free,
 * Taken or Failed. The fixture adds rows to both database files, and a single test then walks a
 * table of cases over them. For each case it sets the window, page, mode, picked key and command
 * path in the shell, and passes the table, the two key parts and the edited number as arguments.
 * The cases themselves store nothing, so they share the seeded rows.
 */
#include "road_fixture.h"

#include "saving/key_is_free.h"

namespace {

using saving::KeyAnswer;

class KeyIsFree : public RoadFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the rows below add to it. Cases on the series S1, the
        // file entry D1 or the operator Admin rely on rows that these inserts do not make.
        RoadFixture::SetUp();
        // The wordreport rows put r.docx under both S1 and S2 but t.docx under S1 alone, so for
        // series S1 the first template is Taken and the second Free. The 过程参数 row holds D1 with 1
        // and 2, which makes the key part 1\2 Taken and 1\3 Free.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (2, '工作部门', '质检', '');
            INSERT INTO 产品要求 (序号, 系列, 顾客名称, 名称, 图号) VALUES (1, 'S1', '客户A', '轴', 'D1');
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'D1', 'r.docx', '', NULL);
            INSERT INTO wordreport VALUES (2, 'S2', '套', 'E1', 'r.docx', '', NULL);
            INSERT INTO wordreport VALUES (3, 'S1', '轴', 'D2', 't.docx', '', NULL);
            INSERT INTO reportlist (序号, 报告模板, 行号, 列号, 类型, 数据字段) VALUES (1, 'r.docx', '1', '2', '检验表头', '炉号');
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'D1', 1, 2, '(4)', '');
        )"));
        // Piece records lie in the size database, in a table named by the first key part. This row
        // holds piece 1 of 2026-12-15. The same day with piece 2 is Free, piece 1.0 is still Taken
        // because it is the same number, and the next day is Free again.
        exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期) VALUES (1, '2026-12-15')"));
    }
};

// Some key parts carry several values joined by a backslash: piece and day for 数据记录, and row,
// column, type and field for reportlist. A key with too few parts, such as 1 without a day or
// 1\2\检验表头 without a field, must answer Failed and not Free, so that a malformed key cannot pass
// as an unused one.
TEST_F(KeyIsFree, AnswersByQueryAndByWindowRule)
{
    const KeyAnswer F = KeyAnswer::Free, T = KeyAnswer::Taken, X = KeyAnswer::Failed;
    // The first five members go into the shell and the others are arguments or the expected
    // answer. The edited number counts in the operator cases: under 操作员管理\修改 the key Admin is Free
    // with 1, its own number, and Taken with 2.
    struct Case {
        const char* window;
        const char* page;
        EntryMode mode;
        const char* picked;
        const char* command;
        const char* table;
        const char* key1;
        const char* key2;
        int edited;
        KeyAnswer expected;
    } cases[] = {
        // No row: free in every window and mode.
        {"系统基础数据", "", EntryMode::Add, "", "", "基础资料", "S9", "系列", 0, F},
        {"颜色设置", "", EntryMode::Modify, "", "", "基础资料", "S9", "", 0, F},
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D1", "2\\2026-12-15", 0, F},
        // Records: a held piece number of the day is taken in every mode.
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D1", "1\\2026-12-15", 0, T},
        {"数据记录", "检验记录", EntryMode::Modify, "D1", "", "数据记录", "D1", "1.0\\2026-12-15", 0, T},
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D1", "1\\2026-12-16", 0, F},
        {"数据记录", "过程参数", EntryMode::Add, "", "", "数据记录", "D1", "1\\2026-12-15", 0, X},
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D1", "1\\no day", 0, X},
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D1", "1", 0, X},
        {"数据记录", "检验记录", EntryMode::Add, "", "", "数据记录", "D9", "1\\2026-12-15", 0, X},
        {"数据记录", "过程参数", EntryMode::Add, "", "", "过程参数", "D1", "1\\2", 0, T},
        {"数据记录", "过程参数", EntryMode::Add, "", "", "过程参数", "D1", "1\\3", 0, F},
        {"数据记录", "过程参数", EntryMode::Add, "", "", "过程参数", "D1", "1", 0, X},
        // Same-row test: mode 修改, one row, its key column and the picked key equal key1, exactly.
        {"系统基础数据", "", EntryMode::Modify, "S1", "", "基础资料", "S1", "系列", 0, F},
        {"系统基础数据", "", EntryMode::Modify, "S2", "", "基础资料", "S1", "系列", 0, T},
        {"系统基础数据", "", EntryMode::Add, "S1", "", "基础资料", "S1", "系列", 0, T},
        {"系统基础数据", "", EntryMode::Modify, "s1", "", "基础资料", "s1", "系列", 0, T},
        {"系统基础数据", "", EntryMode::Add, "", "", "基础资料", "质检", "", 0, T},
        {"产品要求", "", EntryMode::Modify, "D1", "", "产品要求", "D1", "客户A", 0, F},
        {"项目设置", "档案目录", EntryMode::Add, "", "", "档案目录", "D1", "S2", 0, T},
        {"项目设置", "档案目录", EntryMode::Modify, "D1", "", "档案目录", "D1", "S1", 0, F},
        {"项目设置", "检验用图", EntryMode::Modify, "D1", "", "档案目录", "D1", "S1", 0, T},
        // Header and footer fields are one name space per series.
        {"表结构设置", "检验表尾", EntryMode::Modify, "炉号", "", "检验表尾", "炉号", "S1", 0, T},
        {"表结构设置", "检验表头", EntryMode::Modify, "炉号", "", "检验表头", "炉号", "S1", 0, F},
        {"表结构设置", "检验表头", EntryMode::Add, "", "", "检验表头", "审核", "S1", 0, T},
        // Templates belong to one series; template cells only to their own row.
        {"报告设置", "模板清单", EntryMode::Add, "", "", "报告模板", "r.docx", "S1", 0, T},
        {"报告设置", "模板清单", EntryMode::Add, "", "", "报告模板", "t.docx", "S1", 0, F},
        {"报告设置", "模板清单", EntryMode::Add, "", "", "wordreport", "D1", "S1", 0, T},
        {"报告设置", "模板清单", EntryMode::Modify, "D1", "", "wordreport", "D1", "S1", 0, F},
        {"报告设置", "模板设置", EntryMode::Modify, "1\\2\\检验表头\\炉号", "", "reportlist", "1\\2\\检验表头\\炉号", "r.docx", 0, F},
        {"报告设置", "模板设置", EntryMode::Modify, "1\\2\\检验表头\\炉号", "数据导入", "reportlist", "1\\2\\检验表头\\炉号",
         "r.docx", 0, T},
        {"报告设置", "模板设置", EntryMode::Modify, "", "", "reportlist", "1\\2\\检验表头", "r.docx", 0, X},
        // Recipients: a held address is free only for the recipient being modified.
        {"分发邮件", "人员管理", EntryMode::Add, "li@example.com", "", "mail_man_set", "li@example.com", "", 0, T},
        {"分发邮件", "人员管理", EntryMode::Modify, "li@example.com", "", "mail_man_set", "LI@example.com", "", 0, T},
        {"分发邮件", "人员管理", EntryMode::Modify, "li@example.com", "", "mail_man_set", "li@example.com", "", 0, F},
        {"分发邮件", "人员管理", EntryMode::Modify, "li@example.com", "数据导入", "mail_man_set", "li@example.com", "", 0, T},
        {"分发邮件", "群发数据", EntryMode::Modify, "li@example.com", "", "mail_man_set", "li@example.com", "", 0, T},
        // Operators: the editor's command decides; an edit keeps only the edited operator's key.
        {"工作台", "", EntryMode::Add, "", "操作员管理\\修改", "MSysCaoZuo", "Admin", "系统管理", 1, F},
        {"工作台", "", EntryMode::Add, "", "操作员管理\\修改", "MSysCaoZuo", "Admin", "系统管理", 2, T},
        {"工作台", "", EntryMode::Add, "", "操作员管理\\修改", "MSysCaoZuo", "admin", "系统管理", 1, T},
        {"工作台", "", EntryMode::Add, "", "操作员管理\\新增", "MSysCaoZuo", "Admin", "系统管理", 0, T},
        {"工作台", "", EntryMode::Add, "", "", "MSysCaoZuo", "Admin", "系统管理", 1, X},
        {"工作台", "", EntryMode::Add, "", "", "MSysCaoZuo", "Nobody", "系统管理", 0, F},
        // Windows that never accept a held key.
        {"颜色设置", "", EntryMode::Modify, "S1", "", "基础资料", "S1", "系列", 0, T},
        {"工作台", "", EntryMode::Modify, "S1", "", "基础资料", "S1", "系列", 0, T},
        {"系统基础数据", "", EntryMode::Add, "", "", "sqlite_master", "x", "", 0, X},
    };
    // Each case overwrites the same five shell fields, so nothing carries over from the case
    // before it.
    for (const Case& c : cases) {
        shell.window_name = QString::fromUtf8(c.window);
        shell.sub_page = QString::fromUtf8(c.page);
        shell.mode = c.mode;
        shell.picked_key = QString::fromUtf8(c.picked);
        shell.command_path = QString::fromUtf8(c.command);
        const KeyAnswer got = saving::key_is_free(shell, QString::fromUtf8(c.table), QString::fromUtf8(c.key1),
                                                  QString::fromUtf8(c.key2), c.edited);
        // EXPECT lets the loop go on after a wrong answer, so one run reports each failing case
        // with its keys.
        EXPECT_EQ(got, c.expected) << c.window << " / " << c.page << " / " << c.table << " / " << c.key1 << " / "
                                   << c.key2 << " mode " << mode_code(c.mode).toStdString();
    }
    // Checked once after the loop: Taken and Failed come back only as return values, and no case
    // may have shown a dialog.
    EXPECT_TRUE(dialogs_seen.calls.empty());
}

}  // namespace
