/*
 * Checks how the shell's shared state turns its fields into status panel texts and into the values
 * other layers read. Fields are set directly on a fresh state, then read back through the panel
 * functions, the read context and the log entry. Series labels take the opposite path: one call
 * spreads three values over separate fields.
 */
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
    // One flag is stored, so option 1 reads it and option 8 lies past the end and counts as off.
    s.option_flags = QStringLiteral("1");
    EXPECT_TRUE(s.option(1));
    EXPECT_FALSE(s.option(8)) << "short flags read padded with 0";
    int runs = 0;
    // The handler captures the local counter by reference, so it must not run after this test
    // ends.
    s.on_process_number_changed = [&] { ++runs; };
    s.set_process_number(QStringLiteral("2"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.process_number(), QStringLiteral("2"));
}

// What the data layer is handed is what the status panels show.
TEST(ShellState, ValuesHandedToTheDataLayer)
{
    ShellState shell;
    // With no number set, the value taken from the panel must be empty, so the log gets no stray
    // caption or colon.
    EXPECT_EQ(fun_ml::status_panel_value(shell.drawing_panel()), QString()) << "no drawing open";
    EXPECT_EQ(shell.use_log_entry().drawing, QString());

    shell.window_name = QStringLiteral("数据记录");
    shell.sub_page = QStringLiteral("检验记录");
    shell.operator_department = QStringLiteral("质检");
    shell.operator_name = QStringLiteral("张三");
    shell.current_operation = QStringLiteral("新增");
    shell.drawing_caption_shown = QStringLiteral("产品图号");
    shell.drawing_number = QStringLiteral("A-1");
    shell.current_series = QStringLiteral("S1");

    const accessfield::ReadContext read = shell.read_context();
    EXPECT_EQ(read.window_name, QStringLiteral("数据记录"));
    EXPECT_EQ(read.current_series, QStringLiteral("S1"));

    const use_log::Entry e = shell.use_log_entry();
    EXPECT_EQ(e.user_panel, QStringLiteral("当前用户：质检/张三"));
    EXPECT_EQ(e.window_name, QStringLiteral("数据记录"));
    EXPECT_EQ(e.sub_page, QStringLiteral("检验记录"));
    // The log takes the bare number out of the panel text, "A-1" from "产品图号：A-1", whereas the user
    // panel above is logged whole, caption included.
    EXPECT_EQ(e.drawing, QStringLiteral("A-1"));
    EXPECT_EQ(e.current_operation, QStringLiteral("新增"));

    // Order matters: series, drawing number caption, record layout. The caption lands in
    // drawing_number_caption, a different field from the drawing_caption_shown set earlier.
    shell.set_series_labels({QStringLiteral("S2"), QStringLiteral("图号"), QStringLiteral("1/0/1/1")});
    const fun_ml::SeriesLabels labels = shell.series_labels();
    EXPECT_EQ(labels.current_series, QStringLiteral("S2"));
    EXPECT_EQ(shell.drawing_number_caption, QStringLiteral("图号"));
    EXPECT_EQ(shell.record_layout, QStringLiteral("1/0/1/1"));
}

}  // namespace
