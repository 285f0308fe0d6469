// A child window that comes to the front because the window in front of it
// has closed, in the main window as the program puts it together: for every
// ordered pair of child windows, A is opened over the workbench, then B, and B
// is shut with its close box. A is then set up as when it was brought to the
// front: its panels, its entry cells and a search that offers A's fields. Once
// A is shut the workbench is in front, and once that is shut too no child is
// left and the entry panel has no cells.
#include "lists/forms/list_window.h"
#include "mainwindow/forms/mdimain.h"
#include "records/forms/frm_size_input.h"
#include "search/forms/frm_query.h"
#include "support/drawing_window_fixture.h"
#include "support/menu_windows.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using menu_windows::kWindows;
using menu_windows::Window;

// What the main window shows for the window in front.
struct Front {
    QStringList panels;    // panels 2, 3, 4 and 8
    QStringList captions;  // of the entry cells in use
    QStringList texts;
    QList<bool> enabled;
    int cell_count = 0;
    bool entry_area = false;
    QString save_caption;
    bool operator==(const Front&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Front& f)
{
    return os << f.panels.join('|').toStdString() << " / " << f.cell_count << " cells "
              << f.captions.join(',').toStdString() << " = " << f.texts.join(',').toStdString()
              << (f.entry_area ? " shown " : " hidden ") << f.save_caption.toStdString();
}

// The search as the window's mode 查询 opens it: each field box's offer and state.
struct Search {
    bool shown = false;
    QList<QStringList> offers;
    QList<bool> enabled;
    bool operator==(const Search&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Search& s)
{
    os << (s.shown ? "shown" : "none");
    for (int i = 0; i < s.offers.size(); ++i)
        os << " [" << (s.enabled[i] ? "on " : "off ") << s.offers[i].join(',').toStdString() << "]";
    return os;
}

class FrontAfterClose : public SharedDrawingTest {
protected:
    // The frames that went are deleted and what their close left to do is done.
    bool open(const Window& w)
    {
        const QString name = QString::fromUtf8(w.name);
        if (name == QStringLiteral("工作台")) {
            main->Toolbar1_ButtonClick(1);
        } else if (name == QStringLiteral("数据记录")) {
            if (!open_drawing(*main, QStringLiteral("A1"))) return false;
        } else {
            QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(w.menu_item));
            if (!item || !item->isEnabled()) return false;
            item->trigger();
        }
        settle();
        return main->shell().window_name == name && frame(w) == main->mdi_area()->currentSubWindow();
    }

    QMdiSubWindow* frame(const Window& w) const
    {
        QWidget* instance = main->window(QString::fromLatin1(w.class_name));
        return instance ? qobject_cast<QMdiSubWindow*>(instance->parentWidget()) : nullptr;
    }

    bool close(const Window& w)
    {
        QMdiSubWindow* f = frame(w);
        if (!f || !f->close()) return false;
        settle();
        return true;
    }

    Front front() const
    {
        Front f;
        for (int p : {2, 3, 4, 8}) f.panels << main->panel_text(p);
        f.cell_count = main->shell().entry_cell_count;
        for (int i = 0; i < f.cell_count && i < main->row_count(); ++i) {
            f.captions << main->Label1(i)->text();
            f.texts << main->Text1(i)->text();
            f.enabled << main->Text1(i)->isEnabled();
        }
        f.entry_area = main->Picture2()->isVisible();
        if (f.entry_area) f.save_caption = main->Cmd_input()->text();
        return f;
    }

    // The window's mode option; empty for a window without one.
    std::function<void()> mode(const Window& w, int index) const
    {
        QWidget* instance = main->window(QString::fromLatin1(w.class_name));
        if (auto* list = qobject_cast<ListWindow*>(instance); list && list->Option1(index))
            return [list, index] { list->select_mode(index); };
        if (auto* records = qobject_cast<Frm_size_input*>(instance))
            return [records, index] { records->select_mode(index); };
        return {};
    }

    // The search of the window's mode 查询, where it has one; the window is
    // back in mode 新增 afterwards.
    Search search(const Window& w) const
    {
        const std::function<void()> choose = mode(w, 1);
        Search s;
        if (!choose) return s;
        s.shown = with_modal<Frm_Query>(choose, [&s](Frm_Query& d) {
            for (int i = 0; i < 4; ++i) {
                QStringList offer;
                for (int k = 0; k < d.Combo1(i)->count(); ++k) offer << d.Combo1(i)->itemText(k);
                s.offers << offer;
                s.enabled << d.Combo1(i)->isEnabled();
            }
        });
        settle();
        mode(w, 0)();
        settle();
        return s;
    }

    // No child window is left: the entry panel has no cells and panel 2 names no window.
    void expect_no_cells() const
    {
        EXPECT_TRUE(main->mdi_area()->subWindowList().isEmpty());
        EXPECT_EQ(main->shell().entry_cell_count, 0);
        EXPECT_LE(main->row_count(), 1);
        if (main->row_count() == 1) {
            EXPECT_TRUE(main->Text1(0)->text().isEmpty());
        }
        EXPECT_FALSE(main->Picture2()->isVisible());
        EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口："));
    }
};

// Every pair of distinct windows can be open together: a window opened from
// its menu a second time is a fresh instance, so a window is not paired with
// itself.
TEST_F(FrontAfterClose, TheWindowLeftInFrontIsSetUpAsItsOpeningDidAndNoneLeftMeansNoCells)
{
    for (const Window& a : kWindows) {
        for (const Window& b : kWindows) {
            if (&a == &b) continue;
            SCOPED_TRACE(std::string(a.name) + " then " + b.name);
            // The workbench stays behind every window, as the program's start leaves it.
            main->close_child_windows();
            settle();
            ASSERT_TRUE(open(kWindows[0]));
            ASSERT_TRUE(open(a)) << main->shell().window_name.toStdString() << " "
                                 << rec.texts().join('|').toStdString();
            const Search searched = search(a);
            const Front opened = front();
            EXPECT_EQ(opened.panels.value(0), QStringLiteral("窗口：") + QString::fromUtf8(a.name));

            ASSERT_TRUE(open(b)) << main->shell().window_name.toStdString() << " "
                                 << rec.texts().join('|').toStdString();
            ASSERT_TRUE(close(b));
            EXPECT_EQ(main->mdi_area()->currentSubWindow(), frame(a));
            EXPECT_EQ(front(), opened);
            EXPECT_EQ(search(a), searched);

            if (&b == &kWindows[0]) {  // the workbench has gone as B
                ASSERT_TRUE(close(a));
                expect_no_cells();
                continue;
            }
            if (&a != &kWindows[0]) {
                ASSERT_TRUE(close(a));
                EXPECT_EQ(main->mdi_area()->currentSubWindow(), frame(kWindows[0]));
                EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：工作台"));
                EXPECT_FALSE(main->Picture2()->isVisible());
            }
            ASSERT_TRUE(close(kWindows[0]));
            expect_no_cells();
        }
    }
}

}  // namespace
