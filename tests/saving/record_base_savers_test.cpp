/*
 * Covers a table of value lists in which the list names are themselves rows, kept under 新增序列: a
 * row added there declares a list, and renaming it has to carry the list's values along. add() and
 * modify() set up the shared shell, cells and view and call the saver; list() and rows() read the
 * result back from the database. A change starts from the name the row had when it was picked, so
 * the tests keep that old name apart from the typed one.
 */
#include "saving/record_base_savers.h"

#include "data/db_files.h"
#include "entry/save_command.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// The shipped value lists (新增序列 前缀, 前缀 ▲) and the user list 颜色 with
// two values, one of them named like the reserved list 前缀.
class RecordBaseSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 颜色 is declared with 序号 2 because the shipped 前缀 already stands at 1 under 新增序列. Its
        // values then form a list of their own, numbered from 1.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 记录基础资料 VALUES (2, '新增序列', '颜色', '');
            INSERT INTO 记录基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 记录基础资料 VALUES (2, '颜色', '前缀', '');
        )"));
        shell = test_shell::admin(QStringLiteral("记录基础数据"), QString(), QStringLiteral("新增"));
        shell.mode = EntryMode::Add;
        shell.entry_cell_count = 4;
        cells.captions = {QStringLiteral("(1)序号"), QStringLiteral("(2)系列"), QStringLiteral("(3)名称"),
                          QStringLiteral("(4)备注")};
    }

    // The values of a list in 序号 order, each as 序号 + 名称 + "/" + 备注.
    QStringList list(const QString& name)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号, rowid"), {name});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(2, r) + "/" + rs.text(3, r);
        return out;
    }
    // Counts over all lists, so a row written under a wrong 系列 is noticed too.
    int rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM 记录基础资料")).at(0, 0).toInt());
    }

    // Adds a row while the window shows `shown` with `lines` lines.
    saving::SaveOutcome add(QStringList row, const QString& shown, int lines)
    {
        view.selector_text = shown;
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        // The saver writes the new 序号 into the row it is given. Passing the member instead of the
        // local copy lets a test read that number after add() has returned.
        added_row = row;
        return saving::save_record_base(ctx, added_row);
    }
    // Modifies the row (list, kept) as picked in the window into the cells' texts.
    saving::SaveOutcome modify(const QString& list, const QString& kept, const QString& name,
                               const QString& remark = QString())
    {
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        // The old name goes both here and into the selected line, as after a pick in the window,
        // while cells carry the new name. Setting only one of them would leave the two disagreeing
        // about which row is meant.
        shell.picked_key = kept;
        view.selector_text = list;
        view.selected = saving::ListRow{{"1", list, kept, QStringLiteral("旧")}, {}};
        cells.texts = {"1", list, name, remark};
        saving::SaveContext ctx{shell, cells, view};
        return saving::sizebasechange(ctx);
    }
    const dialogs::Recorder::Call& last() const { return *dialogs_seen.last(); }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    dialogs::Recorder dialogs_seen;
};

TEST_F(RecordBaseSavers, AddRefusalsInTheirOrder)
{
    // The first row lacks both series and name but must bring only the series notice, so 系列 is
    // checked before 名称. The focus index counts from zero: caption (3) gives 2, and -1 means that
    // no single cell is to blame.
    struct Case {
        QStringList row;
        const char* shown;
        const char* text;
        int focus;
    } cases[] = {
        {{"", "", "", ""}, "颜色", "【(2)系列】没有录入数据", 1},
        {{"", "颜色", "", ""}, "颜色", "【(3)名称】没有录入数据", 2},
        {{"", "形状", "圆", ""}, "颜色", "导入系列“形状”与设定不同，不能导入本行数据", -1},
        {{"", "颜色", "红", ""}, "颜色", "红名称已录入，不能录入数据", -1},
    };
    const int before = rows();
    for (const Case& c : cases) {
        const QString what = c.row.join(QLatin1Char('|'));
        dialogs_seen.clear();
        const auto outcome = add(c.row, QString::fromUtf8(c.shown), 2);
        EXPECT_EQ(outcome.result, SaveResult::Refused) << what.toStdString();
        EXPECT_EQ(outcome.focus_cell, c.focus) << what.toStdString();
        ASSERT_EQ(dialogs_seen.calls.size(), 1u) << what.toStdString();
        EXPECT_EQ(last().text, QString::fromUtf8(c.text)) << what.toStdString();
        EXPECT_EQ(last().timeout_ms, 1500) << what.toStdString();
    }
    EXPECT_EQ(rows(), before);
}

TEST_F(RecordBaseSavers, AddNumbersAfterTheLinesAndDeclaresNewLists)
{
    // The typed 序号 does not count; a value of another list may repeat.
    auto outcome = add({"9", "颜色", "▲", "同名"}, QStringLiteral("颜色"), 2);
    ASSERT_TRUE(outcome.saved()) << dialogs_seen.texts().join('|').toStdString();
    EXPECT_EQ(outcome.list_change, ListChange::Append);
    EXPECT_EQ(outcome.row.texts, (QStringList{"3", "颜色", "▲", "同名"}));
    EXPECT_EQ(added_row.value(0), QStringLiteral("3"));
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2前缀/", "3▲/同名"}));

    // Through the save command, under 新增序列: a new list without values.
    view.row_count = 2;
    // 新增序列 already lists 前缀 and 颜色, which makes two lines, so the new list is stored with 序号 3.
    view.selector_text = QStringLiteral("新增序列");
    cells.texts = {"3", "新增序列", "形状", ""};
    // The command is handed no row and no saver, only the window's state, so this also checks the
    // way from the shell set up for 记录基础数据 to the right saver.
    const auto r = save_command::cmd_input_click(shell, cells, view);
    ASSERT_TRUE(r.saved) << dialogs_seen.texts().join('|').toStdString();
    EXPECT_EQ(list(QStringLiteral("新增序列")).last(), QStringLiteral("3形状/"));
    EXPECT_TRUE(list(QStringLiteral("形状")).isEmpty());
}

TEST_F(RecordBaseSavers, ModifyRefusalsLookAtTheOldName)
{
    // A name already in the list brings a timed notice, a reserved entry a message with timeout 0.
    // 前缀 is protected under 颜色 as well as under 新增序列, so the rule goes by the old name and not by
    // the list. 黄 is no value of 颜色, so the last case has no row to change.
    struct Case {
        const char* list;
        const char* kept;
        const char* name;
        const char* text;
        const char* kind;
        int timeout;
    } cases[] = {
        {"颜色", "红", "前缀", "前缀名称已录入，请保证名称是唯一的", "notice", 1500},
        {"新增序列", "前缀", "首字", "系统保留名称，不能修改", "message", 0},
        {"颜色", "前缀", "后缀", "系统保留名称，不能修改", "message", 0},  // in whichever list it stands
        {"前缀", "▲", "△", "文本检验项目标志，不能修改", "message", 0},
        {"颜色", "黄", "橙", "修改保存出错：多次保存请先选中待修改行，修改后再保存", "notice", 3000},
    };
    for (const Case& c : cases) {
        dialogs_seen.clear();
        const auto outcome = modify(QString::fromUtf8(c.list), QString::fromUtf8(c.kept), QString::fromUtf8(c.name));
        EXPECT_EQ(outcome.result, SaveResult::Refused) << c.name;
        ASSERT_EQ(dialogs_seen.calls.size(), 1u) << c.name;
        EXPECT_EQ(last().text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(last().kind, QString::fromUtf8(c.kind)) << c.name;
        EXPECT_EQ(last().timeout_ms, c.timeout) << c.name;
    }
    // 名称 is the third cell, hence index 2. This repeats the first case, as the loop does not look
    // at the focus.
    EXPECT_EQ(modify(QStringLiteral("颜色"), QStringLiteral("红"), QStringLiteral("前缀")).focus_cell, 2);
    EXPECT_EQ(list(QStringLiteral("新增序列")), (QStringList{"1前缀/检验项目前缀（系统保留）", "2颜色/"}));
    EXPECT_EQ(list(QStringLiteral("前缀")), (QStringList{"1▲/文本型检验项目标志"}));
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2前缀/"}));

    // A reserved entry keeps its name but takes a new remark.
    dialogs_seen.clear();
    // Old and new name are equal here. The row must not count as a duplicate of itself, and the
    // reserved-name rule must apply only when the name really changes.
    auto outcome = modify(QStringLiteral("前缀"), QStringLiteral("▲"), QStringLiteral("▲"), QStringLiteral("文本"));
    ASSERT_TRUE(outcome.saved()) << dialogs_seen.texts().join('|').toStdString();
    EXPECT_EQ(outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(outcome.row.texts, (QStringList{"1", "前缀", "▲", "文本"}));
    EXPECT_EQ(list(QStringLiteral("前缀")), (QStringList{"1▲/文本"}));
}

TEST_F(RecordBaseSavers, RenamingAListMovesItsValuesInOneTransaction)
{
    // A failed write of the declaring row leaves the values under the old name.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_rename BEFORE UPDATE OF 名称 ON 记录基础资料 "
                                              "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    // The trigger fires for updates that set 名称, which is what renaming the declaring row does;
    // moving the values means changing their 系列. Both belong to one transaction: if the values
    // moved alone, they would stand under 色彩, a list that no row declares.
    EXPECT_EQ(modify(QStringLiteral("新增序列"), QStringLiteral("颜色"), QStringLiteral("色彩")).result,
              SaveResult::Failed);
    EXPECT_TRUE(last().text.contains(QStringLiteral("forced"))) << last().text.toStdString();
    EXPECT_EQ(list(QStringLiteral("颜色")).size(), 2);
    EXPECT_TRUE(list(QStringLiteral("色彩")).isEmpty());

    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER no_rename"));
    const auto outcome =
        modify(QStringLiteral("新增序列"), QStringLiteral("颜色"), QStringLiteral("色彩"), QStringLiteral("新"));
    ASSERT_TRUE(outcome.saved()) << dialogs_seen.texts().join('|').toStdString();
    // The returned line shows 序号 1, taken from the helper's fixed texts, while the stored row
    // keeps its 2 below. A change writes the name and remark but leaves the stored 序号 alone.
    EXPECT_EQ(outcome.row.texts, (QStringList{"1", "新增序列", "色彩", "新"}));
    EXPECT_EQ(list(QStringLiteral("新增序列")), (QStringList{"1前缀/检验项目前缀（系统保留）", "2色彩/新"}));
    EXPECT_EQ(list(QStringLiteral("色彩")), (QStringList{"1红/", "2前缀/"}));
    EXPECT_TRUE(list(QStringLiteral("颜色")).isEmpty());

    // Saving again without a new pick: the kept name is still the old one.
    dialogs_seen.clear();
    cells.texts[2] = QStringLiteral("色彩");
    saving::SaveContext ctx{shell, cells, view};
    // The shell still names 颜色 as the picked row, while 色彩 now exists in the list, so the typed
    // name looks like that of another row. A second save needs a new pick first.
    EXPECT_EQ(saving::sizebasechange(ctx).result, SaveResult::Refused);
    EXPECT_EQ(dialogs_seen.texts(), QStringList{"色彩名称已录入，请保证名称是唯一的"});

    // Renaming a value moves nothing else.
    ASSERT_TRUE(modify(QStringLiteral("色彩"), QStringLiteral("红"), QStringLiteral("朱红")).saved());
    // 色彩 is an ordinary list, so its values name no other list: 朱红 takes the place of 红 with the
    // same 序号, and 前缀 beside it stays.
    EXPECT_EQ(list(QStringLiteral("色彩")), (QStringList{"1朱红/", "2前缀/"}));
}

}  // namespace
