/*
 * Checks the gate run before input: given the same count text, its flag decides between silent
 * passage and a refusal with one message.
 */
#include "entry/entry_gate.h"
#include "platform/desktop/dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryGate, RefusesWhileTheItemCountWarningIsShown)
{
    dialogs::Recorder rec;
    ShellState shell;
    shell.drawing_number_caption = QStringLiteral("图号");
    EXPECT_TRUE(entry::check_before_input(false, QStringLiteral("(还需录入2项)"), shell));
    EXPECT_TRUE(rec.calls.empty());

    EXPECT_FALSE(entry::check_before_input(true, QStringLiteral("(还需录入2项)"), shell));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    // The count text is inserted verbatim after 检验项目, and the shell's drawing_number_caption
    // supplies 图号 after 对应.
    EXPECT_EQ(
        rec.calls[0].text,
        QStringLiteral("检验项目(还需录入2项)，请核对检验个数\r\r出错可删除【档案目录】对应图号，再次设置检验项目"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
}

}  // namespace
