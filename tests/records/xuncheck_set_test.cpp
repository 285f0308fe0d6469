/*
 * Tests the step entry of 过程参数: how item numbers are read from column captions, how the number
 * boxes filter input, and what a save stores or refuses. The first two tests call the helpers with
 * plain values. The others share a fixture that builds a program folder and lets reset() fill a
 * shell and an input; save() passes both to Command1_Click and collects the rows handed back,
 * while a recorder takes the dialogs. Outcomes are read from the returned count, those rows, the
 * dialogs and the table itself.
 */
#include "records/xuncheck_set.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using xuncheck_set::StepInput;

TEST(XunchecksetEntries, TheNumbersTheEntryCaptionsShow)
{
    ShellState shell;
    // The counts split the captions into header fields, items and the rest: {3, 5, 1} skips three
    // captions and takes the next five, so the numbers run from 4 to 8 and "(9)f" stays out.
    shell.column_counts = {3, 5, 1};
    // Items numbered on from the header fields.
    const QStringList on = {"(1)a", "(2)b", "(3)c", "(4)Φ10(+0.1,-0.1)", "(5)L", "(6)▲外观", "(7)d", "(8)e", "(9)f"};
    EXPECT_EQ(xuncheck_set::item_entries(shell, on), (QStringList{"4", "5", "6", "7", "8"}));

    // Items numbered from 1, odd captions, and an item without an entry cell.
    shell.column_counts = {2, 5, 0};
    const QStringList odd = {"(1)检验员", "(2)班次", "(1)Φ10", "((12)x", "无编号", "(3"};
    // Two header fields are skipped, so the items start at "(1)Φ10". A doubled opening bracket
    // still gives 12, a caption without brackets stands for itself, a missing closing bracket does
    // no harm, and the fifth item lies past the six captions and gives an empty string.
    EXPECT_EQ(xuncheck_set::item_entries(shell, odd), (QStringList{"1", "12", "无编号", "3", ""}));
    EXPECT_EQ(xuncheck_set::item_column_number(shell, odd, 1), QStringLiteral("1"));
}

TEST(XunchecksetBoxes, NumberBoxesTakeDigitsOnly)
{
    using xuncheck_set::Text1_KeyPress;
    for (int box : {0, 1}) {
        // Backspace has to pass along with the digits, or a typed number could not be corrected; a
        // refused key comes back as the null QChar.
        for (QChar c : QStringLiteral("0159\r\b")) EXPECT_EQ(Text1_KeyPress(box, c), c) << box;
        for (QChar c : QStringLiteral("a.-+ 中．")) EXPECT_TRUE(Text1_KeyPress(box, c).isNull()) << box;
        EXPECT_EQ(Text1_KeyPress(box, QChar(0xFF15)), QLatin1Char('5')) << "a full-width digit is the digit";
    }
    EXPECT_EQ(Text1_KeyPress(2, QLatin1Char('a')), QLatin1Char('a'));
    EXPECT_EQ(xuncheck_set::digits_only(QStringLiteral("1a2 中-3５\t")), QStringLiteral("1235"));

    EXPECT_EQ(xuncheck_set::step_value(QString()), QStringLiteral("0"));
    EXPECT_EQ(xuncheck_set::step_value(QStringLiteral("007")), QStringLiteral("7"));
    EXPECT_EQ(xuncheck_set::step_value(QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_EQ(xuncheck_set::inverted({true, false, true, false}), (std::vector<bool>{false, true, false, true}));
}

// 保存 on the drawing A1 (two header fields, three items) open in 数据记录, mode 新增.
class XunchecksetSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        reset();
    }
    // Renews the shell and the input only. Stored rows and recorded dialogs stay, so a test that
    // loops over cases has to clear seen itself.
    void reset()
    {
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"),
                                 {2, 3, 2});
        shell.command_path = QStringLiteral("打开");
        input.entries = {"1", "2", "3"};
        // Runs parallel to entries: items 1 and 3 are ticked, item 2 is not.
        input.selected = {true, false, true};
        input.step = QStringLiteral("2");
        input.note = QStringLiteral("首件");
        // New rows are numbered on from this count, so 4 makes the two saved rows 5 and 6.
        input.process_rows = 4;
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    int save()
    {
        appended.clear();
        return xuncheck_set::Command1_Click(shell, input, [this](const saving::ListRow& r) { appended.push_back(r); });
    }
    int stored_rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM 过程参数")).at(0, 0).toInt());
    }

public:
    // Public because the case table's lambdas reach these through an XunchecksetSave reference,
    // which protected access would refuse even inside a test derived from the fixture.
    ProgramFolder home;
    ShellState shell;
    StepInput input;
    std::vector<saving::ListRow> appended;
    dialogs::Recorder seen;
};

TEST_F(XunchecksetSave, EverySelectedItemBecomesARowOfTheStep)
{
    EXPECT_EQ(save(), 2) << seen.texts().join('|').toStdString();
    EXPECT_TRUE(seen.calls.empty());
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(appended[0].texts, (QStringList{"5", "数据记录", "A1", "2", "1", "1", "首件"}));
    EXPECT_EQ(appended[1].texts, (QStringList{"6", "数据记录", "A1", "2", "3", "3", "首件"}));
    EXPECT_EQ(shell.command_path, QStringLiteral("过程参数\\新增")) << "kept until the dialog closes";

    // The same again stores nothing and names every pair already held.
    input.process_rows = 6;
    // A pair already held does not end the run: item 3 is still tried after item 1 is refused, so
    // each gets its own message.
    EXPECT_EQ(save(), 0);
    EXPECT_TRUE(appended.empty());
    EXPECT_EQ(seen.texts(),
              (QStringList{"A1工序编号(2)检验序号(1)已存在，不能录入", "A1工序编号(2)检验序号(3)已存在，不能录入"}));

    // Nothing selected: nothing stored, nothing shown.
    seen.clear();
    input.selected = {false, false, false};
    EXPECT_EQ(save(), 0);
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(stored_rows(), 2);
}

TEST_F(XunchecksetSave, ChecksBeforeAnythingIsStored)
{
    // command_after shows how far the save got: a wrong mode leaves the path at 打开, a missing
    // right empties it, and the later checks run with the new path already set.
    struct Case {
        const char* name;
        std::function<void(XunchecksetSave&)> set;
        QString kind, text;
        QString command_after;
    } cases[] = {
        {"mode", [](XunchecksetSave& t) { t.shell.current_operation = QStringLiteral("修改"); }, "notice",
         "仅新增可以录入过程参数", "打开"},
        {"right",
         [](XunchecksetSave& t) {
             db::Connection c = fun_ml::connect(t.home.system_db());
             // 序号 counts from 1 while the authority string is indexed from 0, hence pos - 1 below.
             // The Code prefix picks the 新增 that belongs to 过程参数, as other functions may have one
             // too.
             const int pos = int(c.query(QStringLiteral("SELECT b.序号 FROM T_System a, T_System b WHERE "
                                                        "a.FunctionName = '过程参数' AND b.FunctionName = '新增' AND "
                                                        "substr(b.Code, 1, length(a.Code)) = a.Code"))
                                     .at(0, 0)
                                     .toInt());
             t.shell.authority[pos - 1] = QLatin1Char('0');
         },
         "notice", "你没有操作权限", ""},
        {"no step", [](XunchecksetSave& t) { t.input.step.clear(); }, "message", "没有设置工序编号", "过程参数\\新增"},
        {"step 0", [](XunchecksetSave& t) { t.input.step = QStringLiteral("00"); }, "message", "设置工序时间不能为0",
         "过程参数\\新增"},
        {"no items",
         [](XunchecksetSave& t) {
             // Both lists are emptied together so that they keep the same length.
             t.input.entries.clear();
             t.input.selected.clear();
         },
         "message", "A1没有定义检验序号", "过程参数\\新增"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        seen.clear();
        k.set(*this);
        EXPECT_EQ(save(), 0);
        ASSERT_EQ(seen.calls.size(), 1u) << seen.texts().join('|').toStdString();
        EXPECT_EQ(seen.calls[0].kind, k.kind);
        EXPECT_EQ(seen.calls[0].text, k.text);
        if (k.kind == QStringLiteral("notice")) {
            EXPECT_EQ(seen.calls[0].timeout_ms, k.text == "你没有操作权限" ? 1200 : 1500);
        }
        EXPECT_EQ(shell.command_path, k.command_after);
        EXPECT_EQ(stored_rows(), 0);
    }
}

TEST_F(XunchecksetSave, AFailedWriteEndsTheRun)
{
    // The trigger makes the insert itself fail after all checks have passed. Two items are
    // selected, so a run that went on would show a second box.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_step BEFORE INSERT ON 过程参数 "
                                              "BEGIN SELECT RAISE(ABORT, 'steps locked'); END;"));
    EXPECT_EQ(save(), 0);
    EXPECT_TRUE(appended.empty());
    ASSERT_EQ(seen.calls.size(), 1u) << "one failure box, not one per selected item";
    EXPECT_EQ(seen.calls[0].style, dialogs::Error);
}

}  // namespace
