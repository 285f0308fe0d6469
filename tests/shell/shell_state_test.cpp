#include "shell/shell_state.h"

#include <gtest/gtest.h>

namespace {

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
