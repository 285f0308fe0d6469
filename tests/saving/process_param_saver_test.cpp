/*
 * Checks how one process-parameter row is saved: a test hands save_process_param a seven-cell row
 * and the number of lines listed, then looks at the outcome, the recorded dialogs and the table
 * itself. SetUp opens drawing A1 first, because a row is refused when its window or drawing
 * differs from what the shell has open. Refused stands for a row that breaks a rule and brings a
 * timed notice, Failed for a database error and brings an error message.
 */
#include "saving/process_param_saver.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// The drawing A1 of series S1 (drawing numbers captioned 零件号) open in 数据记录.
class ProcessParamSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"),
                                 {2, 3, 2});
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Uses item twice, as 检验序号 and as 项目编号, so row("1", "2") gives 9|数据记录|A1|1|2|2|. The 9 just
    // fills the required 序号 cell; a save replaces it.
    static QStringList row(const QString& step, const QString& item, const QString& drawing = QStringLiteral("A1"),
                           const QString& window = QStringLiteral("数据记录"))
    {
        return {QStringLiteral("9"), window, drawing, step, item, item, QStringLiteral("")};
    }
    // The stored rows as 序号|操作|图号|工序编号|检验序号|项目编号|备注, in rowid order.
    QStringList stored()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM 过程参数 ORDER BY rowid"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < rs.fieldCount(); ++f) fields << rs.text(f, r);
            out << fields.join('|');
        }
        return out;
    }

    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder seen;
};

TEST_F(ProcessParamSaver, StoresTheRowNumberedAfterTheListAndHandsBackItsLine)
{
    QStringList r = {"9", "数据记录", "A1", "2", "3", "5", ""};
    // Four lines are listed, so the row gets 4 + 1 = 5. The typed 9 is overwritten in r itself,
    // which is why r cannot be const.
    const saving::SaveOutcome o = saving::save_process_param(shell, r, 4);
    ASSERT_TRUE(o.saved()) << seen.texts().join('|').toStdString();
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(r.at(0), QStringLiteral("5")) << "the caller sees the number the row got";
    EXPECT_EQ(o.list_change, ListChange::Append);
    EXPECT_EQ(o.row.texts, (QStringList{"5", "数据记录", "A1", "2", "3", "5", ""}));
    EXPECT_EQ(stored(), QStringList{"5|数据记录|A1|2|3|5|"});

    // A step such as 1.5 is kept as its value, and a note goes with the row.
    QStringList half = {"", "数据记录", "A1", "1.5", "1", "3", "首件"};
    // The 序号 cell must hold something but need not be a number: "x" passes and becomes 5 + 1 = 6,
    // the number the query below looks for.
    half[0] = QStringLiteral("x");
    ASSERT_TRUE(saving::save_process_param(shell, half, 5).saved());
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rs =
        c.query(QStringLiteral("SELECT typeof(工序编号), 工序编号, 备注 FROM 过程参数 WHERE 序号 = 6"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("real"));
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("1.5"));
    EXPECT_EQ(rs.text(2, 0), QStringLiteral("首件"));
}

TEST_F(ProcessParamSaver, RefusalsInTheirOrderStoreNothing)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 2, 1, '3', '')"));
    const QString required = QStringLiteral("必填项目没有数据，不能录入数据");
    QStringList no_item_number = row("1", "2");
    no_item_number[5].clear();
    QStringList no_number = row("1", "2");
    no_number[0].clear();
    // Breaks the window, drawing, step and item rules at once. Since only the window notice may
    // appear, that check comes first; the next case mends the window and gets the drawing notice.
    QStringList wrong_everything = row("0", "0", "B-2", "项目设置");
    // The cases follow the order of the checks. A step of 0.9 is refused like 0, while 1.5 is
    // stored in the test above. The last two hit the row inserted at step 2, item 1: "2.0" matches
    // it because steps compare by value, yet the notice quotes the step as typed.
    struct Case {
        QStringList row;
        QString text;
        int timeout_ms;
    } cases[] = {
        {no_item_number, required, 1500},
        {no_number, required, 1500},
        {wrong_everything, QStringLiteral("操作选择错误，本行不能导入"), 2000},
        {row("0", "0", "B-2"), QStringLiteral("导入零件号不对，本行不能导入"), 2000},
        {row("0", "1"), QStringLiteral("设置的工序编号必须为数字且大于0"), 2000},
        {row("0.9", "1"), QStringLiteral("设置的工序编号必须为数字且大于0"), 2000},
        {row("abc", "1"), QStringLiteral("设置的工序编号必须为数字且大于0"), 2000},
        {row("1", "0"), QStringLiteral("设置的检验序号必须为数字且大于0"), 2000},
        {row("2", "1"), QStringLiteral("A1工序编号(2)检验序号(1)已存在，不能录入"), 2000},
        {row("2.0", "1"), QStringLiteral("A1工序编号(2.0)检验序号(1)已存在，不能录入"), 2000},
    };
    for (const Case& k : cases) {
        seen.clear();
        QStringList r = k.row;
        EXPECT_EQ(saving::save_process_param(shell, r, 1).result, SaveResult::Refused) << k.text.toStdString();
        // Exactly one dialog, as the first broken rule ends the save. ASSERT, because calls[0]
        // below needs an entry.
        ASSERT_EQ(seen.calls.size(), 1u) << k.text.toStdString();
        EXPECT_EQ(seen.calls[0].kind, QStringLiteral("notice"));
        EXPECT_EQ(seen.calls[0].text, k.text);
        EXPECT_EQ(seen.calls[0].timeout_ms, k.timeout_ms);
        EXPECT_EQ(seen.calls[0].style, dialogs::None);
    }
    EXPECT_EQ(stored().size(), 1);

    // The same item in another step, or the same step of another drawing, is free.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 过程参数; "
                                              "INSERT INTO 过程参数 VALUES (1, '数据记录', 'C3', 1, 1, '3', '')"));
    // The table now holds just C3 at step 1, item 1. A1 may therefore use the same step and item,
    // and item 1 again at step 3.
    QStringList other_drawing = row("1", "1"), other_step = row("3", "1");
    EXPECT_TRUE(saving::save_process_param(shell, other_drawing, 1).saved());
    EXPECT_TRUE(saving::save_process_param(shell, other_step, 2).saved());
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(ProcessParamSaver, AFailedWriteIsToldAndLeavesTheTable)
{
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_step BEFORE INSERT ON 过程参数 "
                                              "BEGIN SELECT RAISE(ABORT, 'steps locked'); END;"));
    // This row passes every check, and the trigger stops inserts but not reads, so the failure
    // comes from the write itself and not from the key lookup.
    QStringList r = row("1", "1");
    const saving::SaveOutcome o = saving::save_process_param(shell, r, 0);
    EXPECT_EQ(o.result, SaveResult::Failed);
    EXPECT_EQ(o.list_change, ListChange::None);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(seen.calls[0].style, dialogs::Error);
    EXPECT_TRUE(seen.calls[0].text.startsWith(QStringLiteral("过程参数没有保存\r错误描述：")))
        << seen.calls[0].text.toStdString();
    EXPECT_TRUE(seen.calls[0].text.contains(QStringLiteral("steps locked")));
    // Has to run before the DROP TABLE below, since stored() reads that table.
    EXPECT_TRUE(stored().isEmpty());

    // A key that cannot be looked up is a failure too, not a free key.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 过程参数"));
    seen.clear();
    QStringList again = row("1", "1");
    EXPECT_EQ(saving::save_process_param(shell, again, 0).result, SaveResult::Failed);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].style, dialogs::Error);
    EXPECT_TRUE(seen.calls[0].text.contains(QStringLiteral("过程参数无法读取")));
}

}  // namespace
