// The lists of every list window lie inside the work area of the main window:
// each window opened from its menu, at a wide and at a small main window, and
// every list it shows ends above the status bar and right of nothing hidden,
// its scroll bars included.
#include "mainwindow/forms/mdimain.h"
#include "support/drawing_window_fixture.h"
#include "support/menu_windows.h"
#include "support/modal.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <span>

namespace {

using menu_windows::Window;
// The list windows: every window of the menus but the workbench.
const std::span<const Window> kListWindows = std::span(menu_windows::kWindows).subspan(1);

class ListLayout : public SharedDrawingTest {
protected:
    void size_main(const QSize& size)
    {
        main->showNormal();
        main->resize(size);
        settle();
    }

    bool open(const Window& w)
    {
        main->close_child_windows();
        settle();
        if (!w.menu_item) {
            if (!open_drawing(*main, QStringLiteral("A1"))) return false;
        } else {
            QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(w.menu_item));
            if (!item || !item->isEnabled()) return false;
            item->trigger();
        }
        settle();
        return main->shell().window_name == QString::fromUtf8(w.name) &&
               main->window(QString::fromLatin1(w.class_name)) != nullptr;
    }

    // Whether the window offers the control: neither it nor a frame it stands
    // in is hidden by the window (删除 out of the mode 删除, the mode options of
    // a window without modes). What a toolbar had no room for counts as offered.
    static bool offered(const QWidget* control, const QWidget* window)
    {
        for (const QWidget* w = control; w && w != window; w = w->parentWidget())
            if (w->isHidden() && !qobject_cast<const QToolBar*>(w->parentWidget())) return false;
        return true;
    }

    // Where a widget lies in the main window's coordinates.
    QRect in_main(const QWidget* widget) const
    {
        return QRect(widget->mapTo(main.get(), QPoint(0, 0)), widget->size());
    }
};

// The part of the main window the child windows have: the MDI area's viewport,
// which ends at the top of the status bar.
TEST_F(ListLayout, EveryListAndItsScrollBarsLieInsideTheWorkArea)
{
    for (const QSize size : {QSize(1380, 860), QSize(1024, 700)}) {
        size_main(size);
        ASSERT_EQ(main->size(), size);
        for (const Window& w : kListWindows) {
            SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            ASSERT_TRUE(open(w)) << rec.texts().join('|').toStdString();
            const QRect work = in_main(main->mdi_area()->viewport());
            const int status_top = main->statusBar()->geometry().top();
            ASSERT_LE(work.bottom(), status_top);
            int shown = 0;
            const QWidget* window = main->window(QString::fromLatin1(w.class_name));
            for (const QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
                if (!list->isVisibleTo(window) || qobject_cast<const QAbstractItemView*>(list->parentWidget()))
                    continue;
                ++shown;
                const QRect r = in_main(list);
                EXPECT_LE(r.bottom(), work.bottom())
                    << list->objectName().toStdString() << " ends " << r.bottom() + 1 - status_top
                    << " px below the top of the status bar";
                EXPECT_LE(r.right(), work.right()) << list->objectName().toStdString();
                for (const QScrollBar* bar : {list->horizontalScrollBar(), list->verticalScrollBar()}) {
                    if (!bar->isVisible()) continue;
                    EXPECT_TRUE(work.contains(in_main(bar))) << list->objectName().toStdString();
                }
            }
            EXPECT_GT(shown, 0);
        }
    }
}

// Every mode option and button of every window can be reached: it lies inside
// the work area, or, for a toolbar button, the toolbar's overflow offers it by
// its caption. 删除 shows in the mode 删除, so each mode is chosen in turn.
TEST_F(ListLayout, EveryOptionAndButtonIsInsideTheWorkAreaOrOfferedByTheOverflow)
{
    for (const QSize size : {QSize(1380, 860), QSize(1024, 700)}) {
        size_main(size);
        for (const Window& w : kListWindows) {
            SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            ASSERT_TRUE(open(w)) << rec.texts().join('|').toStdString();
            QWidget* window = main->window(QString::fromLatin1(w.class_name));
            const QRect work = in_main(main->mdi_area()->viewport());
            const auto reachable = [&](const QWidget* b) { return b->isVisible() && work.contains(in_main(b)); };
            const QList<QRadioButton*> modes = window->findChildren<QRadioButton*>();
            for (int m = -1; m < int(modes.size()); ++m) {
                if (m >= 0) {
                    // 查询 brings up the search dialog over the window, and changes nothing in it.
                    if (!modes[m]->isEnabled() || !reachable(modes[m]) || modes[m]->text() == QStringLiteral("查询"))
                        continue;
                    modes[m]->click();
                    settle();
                    rec.clear();
                }
                for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                    if (!qobject_cast<const QRadioButton*>(b) && !qobject_cast<const QPushButton*>(b)) continue;
                    if (!offered(b, window)) continue;
                    EXPECT_TRUE(reachable(b)) << b->objectName().toStdString() << " " << b->text().toStdString();
                }
                for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
                    if (bar->isHidden()) continue;
                    const QToolButton* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                    for (QAction* a : bar->actions()) {
                        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty()) continue;
                        const QWidget* shown = bar->widgetForAction(a);
                        if (shown && reachable(shown)) continue;
                        EXPECT_TRUE(more && reachable(more) && more->menu() && more->menu()->actions().contains(a))
                            << "toolbar button " << a->text().toStdString();
                    }
                }
            }
        }
    }
}

}  // namespace
