// The shared steps of the list savers on the database file they are given:
// the outbox lies in sizedata.mdb, beside the tables of systemdata.mdb.
#include "saving/list_saver_steps.h"

#include "data/db_files.h"
#include "platform/dialogs.h"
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

}  // namespace
