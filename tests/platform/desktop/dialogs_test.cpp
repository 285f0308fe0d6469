/*
 * Checks the dialog functions with a Recorder answering in place of a user, and with nothing there
 * to answer.
 */
#include "platform/desktop/dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, RecorderNotesEveryCallAndAnswersInTurn)
{
    dialogs::Recorder rec;
    rec.yes_no = {true};
    rec.inputs = {QStringLiteral("值")};
    dialogs::notice(QStringLiteral("保存成功"), dialogs::Information, 1500);
    EXPECT_TRUE(dialogs::ask_yes_no(QStringLiteral("确认要退出系统吗?")));
    // The one prepared answer was used up by the question before, so this one gets no.
    EXPECT_FALSE(dialogs::ask_yes_no(QStringLiteral("again")));
    EXPECT_EQ(dialogs::input(QStringLiteral("请输入")), std::optional<QString>(QStringLiteral("值")));
    // One notice, two questions and one input, kept in call order.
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

}  // namespace
