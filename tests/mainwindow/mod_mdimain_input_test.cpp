/*
 * Checks how data_label_change prepares the item cells of a record when the process step changes.
 * The fixture fills the 过程参数 table and a ShellState, and each test alters one part of them before
 * calling. The result has three forms to tell apart: no value (leave the cells alone), an empty
 * list (no items) and one text per item.
 */
#include "mainwindow/mod_mdimain_input.h"
#include "support/program_folder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using mod_mdimain_input::data_label_change;

class ProcessLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Step 1 of drawing A1 inspects items 3 and 5; rows naming no item of the drawing are ignored.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 5, '(5)', '');
            INSERT INTO 过程参数 VALUES (2, '数据记录', 'A1', 1, 3, '(3)', '');
            INSERT INTO 过程参数 VALUES (3, '数据记录', 'A1', 1, 0, '', '');
            INSERT INTO 过程参数 VALUES (4, '数据记录', 'A1', 1, -1, '', '');
            INSERT INTO 过程参数 VALUES (5, '数据记录', 'A1', 1, 7, '', '');
            INSERT INTO 过程参数 VALUES (6, '数据记录', 'A1', 2, 1, '(1)', '');
            INSERT INTO 过程参数 VALUES (7, '数据记录', 'B1', 1, 1, '(1)', '');
            INSERT INTO 过程参数 VALUES (8, '项目设置', 'A1', 1, 2, '(2)', '');
        )"));
        shell.window_name = QStringLiteral("数据记录");
        shell.drawing_number = QStringLiteral("A1");
        // The first count places the item cells, the second is their number: six cells starting at
        // index 2.
        shell.column_counts = {2, 6, 1};
        shell.option_flags = QStringLiteral("00000000");
        shell.set_process_number(QStringLiteral("1"));
    }
    ProgramFolder home;
    ShellState shell;
    using Texts = std::vector<QString>;
};

TEST_F(ProcessLayout, ItemsOfTheStepAreEmptiedAndTheOthersMarked)
{
    const auto cells = data_label_change(shell, false);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->first_cell, 2);
    // Items count from 1, so items 3 and 5 are the empty texts at indexes 2 and 4; "/" marks an
    // item the step does not inspect.
    EXPECT_EQ(cells->texts, (Texts{"/", "/", "", "/", "", "/"}));

    shell.set_process_number(QStringLiteral("2"));
    EXPECT_EQ(data_label_change(shell, true)->texts, (Texts{"", "/", "/", "/", "/", "/"}));
}

TEST_F(ProcessLayout, AStepWithoutRowsEmptiesEveryItem)
{
    // Zero, empty and non-numeric steps behave like step 3, which has no rows: nothing is marked.
    for (const char* number : {"0", "", "x", "3"}) {
        shell.set_process_number(QString::fromLatin1(number));
        const auto cells = data_label_change(shell, false);
        ASSERT_TRUE(cells) << number;
        EXPECT_EQ(cells->texts, Texts(6, QString())) << number;
    }
}

TEST_F(ProcessLayout, KeepValuesOptionLeavesTheCellsUnlessForced)
{
    // The first flag keeps the values; passing true overrides it.
    shell.option_flags = QStringLiteral("10000000");
    EXPECT_FALSE(data_label_change(shell, false));
    ASSERT_TRUE(data_label_change(shell, true));
    EXPECT_EQ(data_label_change(shell, true)->texts.size(), 6u);
    // The flags read padded with "0": no flags means the values are not kept.
    shell.option_flags.clear();
    EXPECT_TRUE(data_label_change(shell, false));
}

TEST_F(ProcessLayout, ADrawingWithoutItemsHasNothingToPrepare)
{
    shell.column_counts = {2, 0, 1};
    const auto cells = data_label_change(shell, false);
    // A value holding an empty list, unlike the missing value that means "do not touch the cells".
    ASSERT_TRUE(cells);
    EXPECT_TRUE(cells->texts.empty());
}

TEST_F(ProcessLayout, AnUnreadableDatabaseLeavesTheCellsAsTheyAre)
{
    ASSERT_TRUE(QFile::remove(home.system_db()));
    // Even a forced change gives no value when the table cannot be read.
    EXPECT_FALSE(data_label_change(shell, true));
}

}  // namespace
