// The keyboard focus as the window tests look at it. QWidget::hasFocus and
// QApplication::focusWidget answer for the active window only, and when the
// offscreen platform makes a window active depends on when it gets to its
// queued events, which changes with the load of the machine. These helpers
// make the widget's window active first, then wait a bounded time for the
// focus to reach the widget.
#pragma once

#include "support/wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace focus {

constexpr int kBoundMs = waits::kBoundMs;

// Makes w's window the active one; false when it did not become active in time.
inline bool activate(QWidget* w, int bound_ms = kBoundMs)
{
    if (!w) return false;
    QWidget* top = w->window();
    if (QApplication::activeWindow() == top) return true;
    top->activateWindow();
    return QTest::qWaitForWindowActive(top, bound_ms);
}

// Whether w holds the keyboard focus once its window is active, as the user
// at that window would find it. On failure it names the widget that has the
// focus instead.
inline ::testing::AssertionResult on(QWidget* w, int bound_ms = kBoundMs)
{
    if (!w) return ::testing::AssertionFailure() << "no widget";
    if (!activate(w, bound_ms))
        return ::testing::AssertionFailure()
               << "its window " << w->window()->objectName().toStdString() << " did not become active";
    const QDeadlineTimer deadline(bound_ms);
    while (!w->hasFocus() && !deadline.hasExpired()) QTest::qWait(10);
    if (w->hasFocus()) return ::testing::AssertionSuccess();
    QWidget* other = QApplication::focusWidget();
    return ::testing::AssertionFailure() << w->objectName().toStdString() << " has no focus; "
                                         << (other ? other->objectName().toStdString() : std::string("nothing"))
                                         << " has it";
}

// Ctrl+Tab in the child window in front of the area, Ctrl let go as the user
// lets it go: the area brings the next child to the front. False when the
// main window did not become active.
inline bool ctrl_tab(QMdiArea* area)
{
    QWidget* in = area->currentSubWindow() ? area->currentSubWindow()->widget() : nullptr;
    if (!activate(in)) return false;
    QTest::keyPress(in, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(in, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(in, Qt::Key_Control);
    return true;
}

}  // namespace focus
