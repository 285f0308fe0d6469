/*
 * Checks the scripted answers for dialogs, the adjustable clock and the confinement of data paths
 * to their folder. Dialogs and clock are reached through free functions, so what one test sets
 * could show in another: the recorder is a local of its test, and the clock test releases the time
 * it fixed.
 */
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, RecorderNotesEveryCallAndAnswersInTurn)
{
    // Passed to no call: while it exists, the free functions below answer from its lists.
    dialogs::Recorder rec;
    // One answer for two questions: the first gets yes, the second finds the list used up and gets
    // no.
    rec.yes_no = {true};
    rec.inputs = {QStringLiteral("值")};
    dialogs::notice(QStringLiteral("保存成功"), dialogs::Information, 1500);
    EXPECT_TRUE(dialogs::ask_yes_no(QStringLiteral("确认要退出系统吗?")));
    EXPECT_FALSE(dialogs::ask_yes_no(QStringLiteral("again")));
    EXPECT_EQ(dialogs::input(QStringLiteral("请输入")), std::optional<QString>(QStringLiteral("值")));
    ASSERT_EQ(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
    EXPECT_EQ(rec.calls[0].style, 64);
    EXPECT_EQ(rec.calls[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[1].kind, QStringLiteral("question"));
}

TEST(Dialogs, WithoutProviderNothingIsShownAndQuestionsAnswerNo)
{
    EXPECT_FALSE(dialogs::ask_yes_no(QStringLiteral("?")));
    EXPECT_FALSE(dialogs::input(QStringLiteral("?")).has_value());
}

TEST(Clock, CanBeFixedAndReleased)
{
    wallclock::set_now(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 0)));
    EXPECT_EQ(wallclock::today(), QDate(2026, 2, 28));
    // A null date and time ends the override, so `today()` follows the system date again.
    wallclock::set_now(QDateTime());
    EXPECT_EQ(wallclock::today(), QDate::currentDate());
}

TEST(Paths, DataPathsStayInsideTheirFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("picture/sub"));
    const QString root = QDir(dir.path()).canonicalPath();
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("\\picture\\sub\\a.png")), root + "/picture/sub/a.png");
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("picture/../picture/a.png")), root + "/picture/a.png");
    // Backslashes separate folders here too, so this ".." is recognised as a step out.
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("..\\etc\\passwd")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/../../x")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QString()).isEmpty());
    QFile::link(QStringLiteral("/etc"), dir.filePath(QStringLiteral("picture/out")));
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/out/passwd")).isEmpty());
}

}  // namespace
