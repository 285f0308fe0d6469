#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, RecorderNotesEveryCallAndAnswersInTurn)
{
    dialogs::Recorder rec;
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
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("..\\etc\\passwd")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/../../x")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QString()).isEmpty());
    QFile::link(QStringLiteral("/etc"), dir.filePath(QStringLiteral("picture/out")));
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/out/passwd")).isEmpty());
}

TEST(ShellState, PanelsOptionsAndTheProcessNumberHandler)
{
    ShellState s;
    s.window_name = QStringLiteral("数据记录");
    s.operator_department = QStringLiteral("系统管理");
    s.operator_name = QStringLiteral("Admin");
    s.drawing_caption_shown = QStringLiteral("图号");
    s.drawing_number = QStringLiteral("A-1");
    EXPECT_EQ(s.window_panel(), QStringLiteral("窗口：数据记录"));
    EXPECT_EQ(s.user_panel(), QStringLiteral("当前用户：系统管理/Admin"));
    EXPECT_EQ(s.drawing_panel(), QStringLiteral("图号：A-1"));
    EXPECT_EQ(s.column_counts.text(), QStringLiteral("0/0/0"));
    s.option_flags = QStringLiteral("1");
    EXPECT_TRUE(s.option(1));
    EXPECT_FALSE(s.option(8)) << "short flags read padded with 0";
    int runs = 0;
    s.on_process_number_changed = [&] { ++runs; };
    s.set_process_number(QStringLiteral("2"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.process_number(), QStringLiteral("2"));
}

}  // namespace
