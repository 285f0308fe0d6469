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
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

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

}  // namespace
