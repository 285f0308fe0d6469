/*
 * Exercises operations of the main window through their public functions: preparing item cells for
 * a process step, the start-up texts and version, and the picture box and background of the
 * workbench. The process step tests share a fixture with a temporary program folder, its system
 * database and a ShellState. The start and picture box tests pass plain values, while the
 * background test writes a setting and reads it back through the settings store.
 */
#include "data/settings_store.h"
#include "mainwindow/mdimain_start.h"
#include "mainwindow/mod_mdimain_input.h"
#include "mainwindow/workbench.h"
#include "platform/paths.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using mod_mdimain_input::data_label_change;

// Gives each test its own program folder and database, so changing the state or even deleting the
// database does not reach the next test. The default state is step 1 of drawing A1 with six items
// and no option set.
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
        // The item cells follow the first two columns, so the first is at index 2, and the second
        // count gives six of them.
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
    // One text per item: items 3 and 5 have rows for this step and are emptied, the other four get
    // "/".
    EXPECT_EQ(cells->texts, (Texts{"/", "/", "", "/", "", "/"}));

    shell.set_process_number(QStringLiteral("2"));
    EXPECT_EQ(data_label_change(shell, true)->texts, (Texts{"", "/", "/", "/", "/", "/"}));
}

TEST_F(ProcessLayout, AStepWithoutRowsEmptiesEveryItem)
{
    // "3" is a valid number without rows; the others name no usable step. With no row to go by, no
    // item is marked as left out.
    for (const char* number : {"0", "", "x", "3"}) {
        shell.set_process_number(QString::fromLatin1(number));
        const auto cells = data_label_change(shell, false);
        ASSERT_TRUE(cells) << number;
        EXPECT_EQ(cells->texts, Texts(6, QString())) << number;
    }
}

TEST_F(ProcessLayout, KeepValuesOptionLeavesTheCellsUnlessForced)
{
    shell.option_flags = QStringLiteral("10000000");
    EXPECT_FALSE(data_label_change(shell, false));
    // The forced call has to return cells although the first flag is set.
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
    // There is a result, but it holds no texts; a missing result would mean that the cells keep
    // their values.
    ASSERT_TRUE(cells);
    EXPECT_TRUE(cells->texts.empty());
}

TEST_F(ProcessLayout, AnUnreadableDatabaseLeavesTheCellsAsTheyAre)
{
    // The file must really be gone, or the forced call below would find the rows and return cells.
    ASSERT_TRUE(QFile::remove(home.system_db()));
    EXPECT_FALSE(data_label_change(shell, true));
}

TEST(Start, ClockOptionFlagsAndDatabaseVersion)
{
    // The 59 seconds are cut off and do not round the minute up to 05.
    EXPECT_EQ(mdimain_start::clock_text(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 59))),
              QStringLiteral("时间：2026年03月05日 07 时04 分"));
    EXPECT_EQ(mdimain_start::clock_text(QDateTime(QDate(2026, 12, 31), QTime(23, 59))),
              QStringLiteral("时间：2026年12月31日 23 时59 分"));
    EXPECT_FALSE(mdimain_start::clock_text(QDateTime()));
    EXPECT_EQ(mdimain_start::clock_failure(), QStringLiteral("日期错误请检查后改正"));

    EXPECT_EQ(mdimain_start::option_flags(QString()), QStringLiteral("00000000"));
    // Missing flags are added as "0" on the right, so a flag keeps its position; ten given
    // characters stay ten.
    EXPECT_EQ(mdimain_start::option_flags(QStringLiteral("1")), QStringLiteral("10000000"));
    EXPECT_EQ(mdimain_start::option_flags(QStringLiteral("0000000101")), QStringLiteral("0000000101"));

    using registry::Entry;
    using registry::Kind;
    auto entry = [](Kind kind, const char* t, quint32 n = 0) {
        Entry e;
        e.kind = kind;
        e.text = QString::fromLatin1(t);
        e.number = n;
        return std::optional<Entry>(e);
    };
    auto text = [&](const char* t) { return entry(Kind::String, t); };
    // Versions are doubles in these cases, and the larger of the registry value and the fallback
    // text is expected: 2.1 over 1, but 1.5 over 1. Text that is no number counts as 0.
    EXPECT_EQ(mdimain_start::database_version(std::nullopt, QStringLiteral("1")), 1);
    EXPECT_EQ(mdimain_start::database_version(std::nullopt, QString()), 0);
    EXPECT_EQ(mdimain_start::database_version(text("2.1"), QStringLiteral("1")), 2.1);
    EXPECT_EQ(mdimain_start::database_version(text("1"), QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(mdimain_start::database_version(text("abc"), QStringLiteral("abc")), 0);
    EXPECT_EQ(mdimain_start::database_version(entry(Kind::DWord, "3", 3), QStringLiteral("2")), 3);
    // This kind of entry is skipped, so 2 is expected although the entry's text is the larger 3.
    EXPECT_EQ(mdimain_start::database_version(entry(Kind::Other, "3"), QStringLiteral("2")), 2);
    EXPECT_EQ(mdimain_start::version_text(2.1), QStringLiteral("2.1"));
    EXPECT_EQ(mdimain_start::version_text(0), QStringLiteral("0"));
}

TEST(Workbench, PictureBoxFollowsTheWindowWithItsLimits)
{
    // Each size has a threshold. Up to a window width of 2880 the box is 3000 wide, and from 2881
    // it takes the window's width. Up to a height of 6080 it is 5100 high; above that it is 580
    // less than the window, so 6081 gives 5501.
    EXPECT_EQ(workbench::picture_box(2880, 9000).width, 3000);
    EXPECT_EQ(workbench::picture_box(2881, 9000).width, 2881);
    EXPECT_EQ(workbench::picture_box(12000, 6080).height, 5100);
    EXPECT_EQ(workbench::picture_box(12000, 6081).height, 5501);
    EXPECT_TRUE(workbench::picture_box(100, 100).paint);
}

TEST(Workbench, BackgroundIsAPictureFileOfThePictureFolder)
{
    ProgramFolder home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("picture")));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(home.file(QStringLiteral("picture/bg.png"))));
    // A real image beside the picture folder, so that the "../" case below is refused for its
    // place and not because the file is missing.
    ASSERT_TRUE(image.save(home.file(QStringLiteral("outside.png"))));

    // Saves the cell and then loads the grid anew, so each case passes through the stored settings
    // and replaces the name saved before it.
    auto background = [&](const QString& cell) {
        EXPECT_TRUE(settings_store::system_set_save(9, 0, 3, cell));
        return workbench::background_file(settings_store::grid());
    };
    // The canonical path is compared because the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(background(QStringLiteral("bg.png")),
              QFileInfo(home.file(QStringLiteral("picture/bg.png"))).canonicalFilePath());
    // Blank, empty and missing names, and a name leading out of the folder, all mean no
    // background.
    EXPECT_TRUE(background(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(background(QString()).isEmpty());
    EXPECT_TRUE(background(QStringLiteral("missing.png")).isEmpty());
    EXPECT_TRUE(background(QStringLiteral("../outside.png")).isEmpty());
    // A grid without rows must give no file either, so the cell cannot be read unchecked.
    EXPECT_TRUE(workbench::background_file(db::RowSet()).isEmpty());
}

}  // namespace
