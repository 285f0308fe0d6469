// The record window brought back to the front at 1024 × 768, in the main
// window as the program puts it together: once 分发邮件 has stood in front of
// it, or Ctrl+Tab has gone away and back, the record window's toolbar shows
// no overflow while its buttons fit, the mode options stand where they stood
// when it first opened, and the record list's frame lies inside the window.
#include "mainwindow/forms/mdimain.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_window_fixture.h"
#include "support/focus.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// How the top of the record window and its list are laid out.
struct Layout {
    bool overflow = false;  // the toolbar's "»" is shown
    QPoint options;         // where the mode options stand in the window
    QRect list;             // the record list's frame in the window
};

class RecordFrontLayout : public SharedDrawingTest {
protected:
    Layout layout_of(Frm_size_input* w)
    {
        settle();
        Layout l;
        auto* more = w->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        l.overflow = more && more->isVisibleTo(w);
        QWidget* options = w->findChild<QWidget*>(QStringLiteral("Frame2"));
        l.options = options ? options->mapTo(w, QPoint(0, 0)) : QPoint(-1, -1);
        auto* list = w->findChild<QWidget*>(QStringLiteral("ListView1"));
        l.list = list ? QRect(list->mapTo(w, QPoint(0, 0)), list->size()) : QRect();
        return l;
    }

    // The main window at the user's screen size, with the record window open on A1.
    Frm_size_input* open_records()
    {
        main->showNormal();
        main->resize(1024, 768);
        settle();
        if (!open_drawing(*main, QStringLiteral("A1"))) return nullptr;
        settle();
        return main->window<Frm_size_input>();
    }

    void open_mail()
    {
        QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("use_tool_6"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settle();
        ASSERT_EQ(main->shell().window_name, QStringLiteral("分发邮件"));
    }

    void expect_as_first(Frm_size_input* w, const Layout& first, const char* after)
    {
        const Layout now = layout_of(w);
        EXPECT_FALSE(now.overflow) << after << ": the toolbar offers an overflow although its buttons fit";
        EXPECT_EQ(now.options, first.options) << after << ": the mode options moved";
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        EXPECT_TRUE(w->rect().contains(now.list))
            << after << ": the list's frame " << text(now.list) << " leaves the window " << text(w->rect());
        EXPECT_EQ(now.list, first.list) << after << ": the list stands at " << text(now.list) << ", first at "
                                        << text(first.list);
    }
};

TEST_F(RecordFrontLayout, TheRecordWindowBackInFrontIsLaidOutAsAtItsFirstOpening)
{
    Frm_size_input* w = open_records();
    ASSERT_NE(w, nullptr);
    const Layout first = layout_of(w);
    ASSERT_FALSE(first.overflow) << "the record window's buttons fit at 1024 pixels";
    ASSERT_TRUE(w->rect().contains(first.list));

    open_mail();
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    settle();
    w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    expect_as_first(w, first, "数据记录 again after 分发邮件");

    QMdiArea* area = main->mdi_area();
    const auto ctrl_tab = [this, area] {
        ASSERT_TRUE(focus::ctrl_tab(area));
        settle();
    };
    ctrl_tab();
    ASSERT_EQ(main->shell().window_name, QStringLiteral("分发邮件"));
    ctrl_tab();
    ASSERT_EQ(area->currentSubWindow(), w->parentWidget());
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    expect_as_first(w, first, "Ctrl+Tab away and back");
}

}  // namespace
