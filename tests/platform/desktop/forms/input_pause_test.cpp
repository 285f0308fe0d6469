// The input pause of long work: only a dialog of the work itself takes the
// user's keys and clicks, and none of them acts on the windows under it.
#include "platform/desktop/forms/input_pause.h"
#include "support/focus.h"
#include "support/gui_app.h"

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window with an area of two child windows, the second in front, and
// a cell outside the area.
class PauseWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        main = std::make_unique<QMainWindow>();
        auto* central = new QWidget(main.get());
        auto* layout = new QVBoxLayout(central);
        cell = new QLineEdit(central);
        layout->addWidget(cell);
        area = new QMdiArea(central);
        layout->addWidget(area);
        main->setCentralWidget(central);
        for (QMdiSubWindow*& sub : subs) {
            auto* child = new QLineEdit;
            sub = area->addSubWindow(child);
            sub->show();
        }
        main->resize(800, 600);
        main->show();
        area->setActiveSubWindow(subs[1]);
        ASSERT_TRUE(focus::activate(subs[1]->widget()));
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Ctrl+Tab as the keyboard sends it, Ctrl let go at the end.
    static void ctrl_tab(QWidget* at)
    {
        QTest::keyPress(at, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(at, Qt::Key_Tab, Qt::ControlModifier);
        settle();
    }

    std::unique_ptr<QMainWindow> main;
    QLineEdit* cell = nullptr;
    QMdiArea* area = nullptr;
    QMdiSubWindow* subs[2] = {};
};

// Without a pause Ctrl+Tab switches the child windows; during one, neither
// at a window under the work nor at the work's own dialog of a child window
// (the run of a mail window). That dialog keeps its own keys.
TEST_F(PauseWindows, CtrlTabSwitchesNoWindowDuringAPauseAndTheWorksDialogKeepsItsKeys)
{
    ctrl_tab(subs[1]->widget());
    ASSERT_EQ(area->activeSubWindow(), subs[0]) << "the area switches by Ctrl+Tab";
    ctrl_tab(subs[0]->widget());
    ASSERT_EQ(area->activeSubWindow(), subs[1]);

    {
        SCOPED_TRACE("at the window under the work");
        InputPause pause;
        ctrl_tab(subs[1]->widget());
        EXPECT_EQ(area->activeSubWindow(), subs[1]);
        QTest::keyClicks(subs[1]->widget(), QStringLiteral("ab"));
        EXPECT_EQ(static_cast<QLineEdit*>(subs[1]->widget())->text(), QString());
    }

    struct Key {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool ends;  // the dialog ends by it
    };
    for (const Key& k : {Key{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, false},
                         Key{"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
                         Key{"Space on its button", Qt::Key_Space, {}, true}, Key{"Esc", Qt::Key_Escape, {}, true}}) {
        SCOPED_TRACE(std::string("at the work's dialog of a child window: ") + k.what);
        InputPause pause;
        // The work's dialog belongs to the child window in front, as the run's 停止 window does.
        QDialog dialog(subs[1]->widget());
        dialog.setWindowModality(Qt::ApplicationModal);
        auto* stop = new QPushButton(QStringLiteral("停止"), &dialog);
        stop->setAutoDefault(false);
        QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::accept);
        bool ended = false, switched = false, ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            focus::activate(&dialog);
            stop->setFocus();
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : stop;
            QTest::keyPress(at, k.key, k.mods);
            QTest::keyRelease(at, k.key, k.mods);
            QTest::keyRelease(at, Qt::Key_Control);
            settle();
            switched = area->activeSubWindow() != subs[1];
            ended = !dialog.isVisible();
            if (dialog.isVisible()) dialog.done(2);
        });
        dialog.exec();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(switched) << "the window in front stays";
        EXPECT_EQ(ended, k.ends);
        area->setActiveSubWindow(subs[1]);
        settle();
    }
}

}  // namespace
