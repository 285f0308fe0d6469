// Windows changing under a focused entry cell, in the main window as the
// program puts it together: every window with an entry panel has one of its
// cells focused, then another window is opened from its menu, the window is
// shut with its close box, Esc is pressed, or the main window is closed. The
// cells of the old panel go while one of them holds the focus; the new panel
// must be the one the entry events serve.
#include "mainwindow/forms/mdimain.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace {

// A window and the menu item that opens it.
struct Window {
    const char* name;  // the window name of panel 2 once it is open
    const char* menu_item;
};

void PrintTo(const Window& w, std::ostream* os)
{
    *os << w.menu_item;
}

const Window kWindows[] = {
    {"系统基础数据", "system_set_0"},   {"顾客名称", "system_set_1"},     {"产品要求", "system_set_2"},
    {"颜色设置", "system_set_3"},       {"数据记录", "product_report_0"}, {"项目设置", "product_report_2"},
    {"表结构设置", "product_report_3"}, {"报告设置", "product_report_4"}, {"记录基础数据", "product_report_5"},
};

// The shared drawing A1 of series S1, so that every window has rows and the
// record window a drawing to open.
class WindowChange : public SharedDrawingTest {
protected:
    // Opens a window from its menu (数据记录 through the picker); true once it is the current window.
    bool open(const Window& w)
    {
        const QString name = QString::fromUtf8(w.name);
        if (name == QStringLiteral("数据记录")) {
            if (!open_drawing(*main, QStringLiteral("A1"))) return false;
        } else {
            QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(w.menu_item));
            if (!item || !item->isEnabled()) return false;
            item->trigger();
            QApplication::processEvents();
        }
        return main->shell().window_name == name;
    }

    // Focuses a cell inside the panel, so that cells after it go before it
    // when the panel is rebuilt; the cell, or nullptr when none takes the focus.
    QLineEdit* focus_cell()
    {
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get(), waits::kBoundMs)) return nullptr;
        for (int i = std::min(2, main->row_count() - 2); i >= 0; --i) {
            QLineEdit* c = main->Text1(i);
            if (!c->isVisible() || !c->isEnabled()) continue;
            c->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            if (QApplication::focusWidget() == c) return c;
        }
        return nullptr;
    }

    // The child windows' frames go once their deferred deletes have run.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The entry events serve the cells the main window shows now.
    void expect_panel_served() const
    {
        entry::Panel& panel = events->panel();
        ASSERT_EQ(panel.count(), main->row_count());
        for (int i = 0; i < main->row_count(); ++i) {
            main->Text1(i)->setText(QStringLiteral("x%1").arg(i));
            EXPECT_EQ(panel.text(i), main->Text1(i)->text()) << "cell " << i;
        }
    }
};

class WindowPair : public WindowChange, public testing::WithParamInterface<std::tuple<Window, Window>> {};

TEST_P(WindowPair, TheSecondOpensFromItsMenuWhileACellOfTheFirstHasTheFocus)
{
    const auto& [first, second] = GetParam();
    ASSERT_TRUE(open(first)) << main->shell().window_name.toStdString() << " " << rec.texts().join('|').toStdString();
    ASSERT_NE(focus_cell(), nullptr);
    ASSERT_TRUE(open(second)) << main->shell().window_name.toStdString() << " " << rec.texts().join('|').toStdString();
    settle();
    expect_panel_served();
}

std::string pair_name(const testing::TestParamInfo<std::tuple<Window, Window>>& info)
{
    return std::string(std::get<0>(info.param).menu_item) + "_then_" + std::get<1>(info.param).menu_item;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowPair,
                         testing::Combine(testing::ValuesIn(kWindows), testing::ValuesIn(kWindows)), pair_name);

class OneWindow : public WindowChange, public testing::WithParamInterface<Window> {
protected:
    QMdiSubWindow* current_frame() const { return main->findChild<QMdiArea*>()->activeSubWindow(); }
};

TEST_P(OneWindow, ItsCloseBoxWithACellFocused)
{
    ASSERT_TRUE(open(GetParam())) << rec.texts().join('|').toStdString();
    ASSERT_NE(focus_cell(), nullptr);
    QMdiSubWindow* frame = current_frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->close());
    settle();
    expect_panel_served();
}

TEST_P(OneWindow, EscInTheFocusedCellAndOnThePickerOverIt)
{
    ASSERT_TRUE(open(GetParam())) << rec.texts().join('|').toStdString();
    QLineEdit* cell = focus_cell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cell);

    QAction* records = main->menuBar()->findChild<QAction*>(QStringLiteral("product_report_0"));
    ASSERT_NE(records, nullptr);
    const bool picker_seen = with_modal<Frm_product_name>([records] { records->trigger(); },
                                                          [](Frm_product_name& picker) {
                                                              QTest::keyClick(&picker, Qt::Key_Escape);
                                                              EXPECT_FALSE(picker.isVisible());
                                                          });
    EXPECT_TRUE(picker_seen) << rec.texts().join('|').toStdString();
    settle();
    expect_panel_served();
}

TEST_P(OneWindow, TheMainWindowClosesWithACellFocused)
{
    ASSERT_TRUE(open(GetParam())) << rec.texts().join('|').toStdString();
    ASSERT_NE(focus_cell(), nullptr);
    main->set_close_switch(false);
    EXPECT_TRUE(main->close());
    settle();
    main.reset();
    settle();
}

// 数据记录 and 分发邮件 switched by Ctrl+Tab as the keyboard sends it: once
// Ctrl is let go the keyboard is in the record window's cell it was left
// from, never on its record list, and what is typed lands in that cell.
TEST_F(WindowChange, CtrlTabBackToTheRecordWindowGivesTheKeyboardToItsCell)
{
    ASSERT_TRUE(open(kWindows[4])) << rec.texts().join('|').toStdString();
    QLineEdit* cell = focus_cell();
    ASSERT_NE(cell, nullptr);
    int index = -1;
    for (int i = 0; i < main->row_count(); ++i)
        if (main->Text1(i) == cell) index = i;
    ASSERT_GE(index, 0);
    QTest::keyClicks(cell, QStringLiteral("7"));
    ASSERT_TRUE(open(Window{"分发邮件", "use_tool_6"})) << rec.texts().join('|').toStdString();
    settle();

    const auto ctrl_tab = [] {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        settle();
    };
    ctrl_tab();
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(now, main->Text1(index)) << (now ? now->objectName().toStdString() : std::string("nothing"));
    if (now) QTest::keyClicks(now, QStringLiteral("8"));
    EXPECT_TRUE(main->Text1(index)->text().endsWith(QStringLiteral("8"))) << main->Text1(index)->text().toStdString();

    // And away again: 分发邮件 keeps its list, none of its cells takes typing.
    ctrl_tab();
    EXPECT_EQ(main->shell().window_name, QStringLiteral("分发邮件"));
    ctrl_tab();
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    EXPECT_EQ(QApplication::focusWidget(), main->Text1(index));
}

std::string window_name(const testing::TestParamInfo<Window>& info)
{
    return info.param.menu_item;
}

INSTANTIATE_TEST_SUITE_P(Windows, OneWindow, testing::ValuesIn(kWindows), window_name);

}  // namespace
