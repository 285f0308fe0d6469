// The shared steps of the list savers on the database file they are given:
// the outbox lies in sizedata.mdb, beside the tables of systemdata.mdb.
#include "saving/list_saver_steps.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace saving;

int count(const QString& path, const QString& sql)
{
    db::Connection c = fun_ml::connect(path);
    return int(c.query(sql).at(0, 0).toInt());
}

TEST(ListSaverSteps, AppendAndRewriteWorkOnTheFileTheyAreGiven)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    const auto fields = list_saver::table_fields(home.size_db(), QStringLiteral("mail_data"), QStringLiteral("x"), 10);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->names.value(9), QStringLiteral("自动编号"));
    EXPECT_FALSE(list_saver::table_fields(QStringLiteral("mail_data"), QStringLiteral("没有保存")))
        << "not in systemdata";
    EXPECT_FALSE(rec.calls.empty()) << "told";

    const SaveOutcome added = list_saver::append_row(home.size_db(), QStringLiteral("mail_data"),
                                                     {{QStringLiteral("序号"), db::Value(1)},
                                                      {QStringLiteral("主题"), db::Value(QStringLiteral("甲"))},
                                                      {QStringLiteral("发送状态"), db::Value(QStringLiteral("False"))}},
                                                     ListRow{{"1", "甲"}, {}}, QStringLiteral("没有保存"));
    EXPECT_TRUE(added.saved());
    EXPECT_EQ(added.list_change, ListChange::Append);
    EXPECT_EQ(added.row.texts, (QStringList{"1", "甲"}));
    EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM mail_data WHERE 主题 = '甲'")), 1);

    ShellState shell =
        test_shell::admin(QStringLiteral("分发邮件"), QStringLiteral("群发数据"), QStringLiteral("修改"));
    shell.entry_cell_count = 2;
    EntryCells cells;
    cells.texts = {"1", "乙"};
    WindowView view;
    view.selected = ListRow{{"1", "甲"}, {}};
    SaveContext ctx{shell, cells, view};
    const SaveOutcome changed = list_saver::rewrite_picked(
        home.size_db(), ctx,
        [](db::Connection& c, saver_kit::Notices&) {
            return c.exec(QStringLiteral("UPDATE mail_data SET 主题 = '乙'")) ? SaveResult::Saved : SaveResult::Failed;
        },
        QStringLiteral("没有保存"));
    EXPECT_TRUE(changed.saved());
    EXPECT_EQ(changed.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(changed.row.texts, (QStringList{"1", "乙"}));
    EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM mail_data WHERE 主题 = '乙'")), 1);
}

// A new row takes one more than the highest number of its group; inside a run
// the group is read once and the numbers of the saved rows carried on.
TEST(ListSaverSteps, ARowIsNumberedAfterTheHighestOfItsGroup)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO 顾客名称 VALUES (1, 'Ab', 'a', '', ''), (2, 'Ab', 'b', '', ''),"
                            " (5, 'Ab', 'c', '', ''), (1, '乙', 'd', '', '');"));
    ShellState shell = test_shell::admin(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));
    EntryCells cells;
    WindowView view;
    view.row_count = 9;  // whatever the list shows
    SaveContext ctx{shell, cells, view};
    const auto group = [&](const QString& series) {
        return list_saver::NumberGroup{
            home.system_db(), QStringLiteral("顾客名称"), {{QStringLiteral("系列"), series}}};
    };
    QStringList row;
    // The gap stays a gap: no number of the group is given twice.
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("Ab")), row, QStringLiteral("x")), 6);
    EXPECT_EQ(row, QStringList{"6"});
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("丙")), row, QStringLiteral("x")), 1);

    RunNumbers numbers;
    ctx.run_numbers = &numbers;
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("Ab")), row, QStringLiteral("x")), 6);
    numbers.settle(false);  // refused: the number is free again
    // Read no more: a row the file gains meanwhile does not count.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 顾客名称 VALUES (9, 'Ab', 'e', '', '')"));
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("aB ")), row, QStringLiteral("x")), 6)
        << "the same group as the database compares its texts";
    numbers.settle(true);
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("Ab")), row, QStringLiteral("x")), 7);
    numbers.settle(true);
    EXPECT_EQ(list_saver::number_row(ctx, group(QStringLiteral("乙")), row, QStringLiteral("x")), 2);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

    // A group that cannot be read is told, and numbers nothing.
    const list_saver::NumberGroup unreadable{home.system_db(), QStringLiteral("无此表"), {}};
    row = QStringList{"0"};
    EXPECT_FALSE(list_saver::number_row(ctx, unreadable, row, QStringLiteral("顾客名称没有保存")));
    EXPECT_EQ(row, QStringList{"0"});
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("顾客名称没有保存"))) << rec.calls[0].text.toStdString();
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("无此表的序号无法读取"))) << rec.calls[0].text.toStdString();
}

}  // namespace
