#include "platform/desktop/forms/qt_dialogs.h"
#include "platform/desktop/forms/input_pause.h"
#include "support/gui_app.h"
#include "support/wait.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Runs check on the next modal window or notice as soon as it is up, inside its own loop.
void on_next_modal(const std::function<void(QWidget*)>& check)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        QWidget* w = dialogs::notice_window();
        if (!w) w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        check(w);
    });
    poll->start(10);
}

QStringList button_texts(QWidget* w)
{
    QStringList out;
    for (const QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible()) out << b->text();
    return out;
}

class QtDialogs : public ::testing::Test {
protected:
    void SetUp() override { ensure_gui_app(); }
    dialogs::QtProvider provider;
};

TEST_F(QtDialogs, CarriageReturnsAreShownAsLineBreaks)
{
    const QString text = QStringLiteral("第一行\r第二行\r\n第三行\r\r第五行");
    const QString shown = QStringLiteral("第一行\n第二行\n第三行\n\n第五行");
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"notice", [&] { provider.notice(text, dialogs::None, 60000, QStringLiteral("提示")); }},
        {"message", [&] { provider.message(text, QStringLiteral("提示"), dialogs::Information); }},
        {"question", [&] { EXPECT_FALSE(provider.ask_yes_no(text, QStringLiteral("提示"), dialogs::Question)); }},
        {"ok_cancel", [&] { provider.ask_ok_cancel(text, QStringLiteral("提示"), dialogs::None); }},
    };
    for (const auto& [kind, call] : calls) {
        QString seen;
        on_next_modal([&seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            seen = box->text();
            box->done(QMessageBox::No);
        });
        call();
        EXPECT_EQ(seen, shown) << kind;
    }
}

TEST_F(QtDialogs, AnOkCancelQuestionOffersOkAndCancel)
{
    for (const QMessageBox::StandardButton pressed : {QMessageBox::Ok, QMessageBox::Cancel}) {
        QStringList buttons;
        QString caption;
        on_next_modal([&](QWidget* w) {
            buttons = button_texts(w);
            caption = w->windowTitle();
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            box->button(pressed)->click();
        });
        const bool ok = provider.ask_ok_cancel(QStringLiteral("有更新程序，需要升级吗?\r\r"),
                                               dialogs::program_caption(), dialogs::None);
        EXPECT_EQ(ok, pressed == QMessageBox::Ok);
        buttons.sort();
        QStringList expected{QStringLiteral("确定"), QStringLiteral("取消")};
        expected.sort();
        EXPECT_EQ(buttons, expected) << buttons.join('|').toStdString();
        EXPECT_EQ(caption, dialogs::program_caption());
    }
}

// Enter on the button that holds the focus answers a question's default:
// 是, or 否 where the question asks for it; Esc is 否 either way, and the
// question icon stays.
TEST_F(QtDialogs, EnterAnswersTheDefaultOfAQuestionAndEscNo)
{
    struct Case {
        int style;
        Qt::Key key;
        bool yes;
    } cases[] = {
        {dialogs::Question, Qt::Key_Return, true},
        {dialogs::Question, Qt::Key_Escape, false},
        {dialogs::Question | dialogs::DefaultNo, Qt::Key_Return, false},
        {dialogs::Question | dialogs::DefaultNo, Qt::Key_Enter, false},
        {dialogs::Question | dialogs::DefaultNo, Qt::Key_Escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << QKeySequence(c.key).toString().toStdString());
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        on_next_modal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            icon = box->icon();
            box->activateWindow();
            if (!QTest::qWaitForWindowActive(box)) ADD_FAILURE() << "the question did not become active";
            QWidget* at = QApplication::focusWidget();
            if (!at || at->window() != box) at = box;
            QTest::keyClick(at, c.key);
            if (box->isVisible()) box->done(-1);
        });
        EXPECT_EQ(provider.ask_yes_no(QStringLiteral("确定吗？"), QStringLiteral("提示"), c.style), c.yes);
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST_F(QtDialogs, StandardTextsAreChinese)
{
    // An auto-closing notice: its OK is Chinese, it carries its caption and text, and it closes by itself.
    QStringList notice_buttons;
    QString notice_caption, notice_text;
    on_next_modal([&](QWidget* w) {
        notice_buttons = button_texts(w);
        notice_caption = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) notice_text = box->text();
    });
    QElapsedTimer clock;
    clock.start();
    provider.notice(QStringLiteral("当前窗口列宽设定完成"), dialogs::Information, 1500, dialogs::program_caption());
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(notice_buttons, QStringList{QStringLiteral("确定")});
    EXPECT_EQ(notice_caption, dialogs::program_caption());
    EXPECT_EQ(notice_text, QStringLiteral("当前窗口列宽设定完成"));

    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QStringList standard;
    for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        standard << box.button(b)->text();
    EXPECT_EQ(standard, (QStringList{QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("是(&Y)"),
                                     QStringLiteral("否(&N)")}))
        << standard.join('|').toStdString();

    // The file chooser as Qt draws it.
    QTemporaryDir dir;
    QFileDialog chooser(nullptr, QStringLiteral("选择要还原的数据文件"), dir.path(), QStringLiteral("数据文件(*.mdb)"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.resize(760, 480);
    chooser.show();
    QApplication::processEvents();
    auto* button_box = chooser.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(button_box);
    const QStringList buttons = button_texts(button_box);
    QStringList labels;
    for (const QLabel* l : chooser.findChildren<QLabel*>())
        if (l->isVisible()) labels << l->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("取消")}))
        << buttons.join('|').toStdString();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："),
                                   QStringLiteral("文件类型：")}))
        << labels.join('|').toStdString();
}

// Keys typed while a notice is up reach the cell that had the keyboard once the
// notice has closed, in their order; Enter is the notice's own and closes it.
TEST_F(QtDialogs, KeysTypedWhileANoticeIsUpReachTheCellAfterIt)
{
    QWidget window;
    auto* cell = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    cell->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), cell);
    cell->setText(QStringLiteral("1.2"));

    bool closed_by_enter = false;
    on_next_modal([&](QWidget* box) {
        // The notice is shown before it has the keyboard: the keys are typed
        // once it has it, as a user's keys reach it, however busy the machine.
        const auto in_box = [box] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == box || box->isAncestorOf(f));
        };
        const bool has_keyboard = QTest::qWaitFor(in_box, 30000);
        QWidget* keys = has_keyboard ? QApplication::focusWidget() : box;
        QTest::keyClicks(keys, QStringLiteral("34"));
        QTest::keyClick(keys, Qt::Key_Return);
        closed_by_enter = !box->isVisible();
        if (box->isVisible()) static_cast<QDialog*>(box)->accept();
    });
    provider.notice(QStringLiteral("序号中只能录入数字!"), dialogs::None, 60000, dialogs::program_caption());
    EXPECT_TRUE(closed_by_enter);
    EXPECT_EQ(cell->text(), QStringLiteral("1.2")) << "the caller of the notice goes on first";
    QApplication::processEvents();
    EXPECT_EQ(cell->text(), QStringLiteral("1.234")) << cell->text().toStdString();
}

// A notice takes its own clicks wherever it comes up: over a modal dialog it
// interrupts, and during long work that lets only its own dialogs take input.
TEST_F(QtDialogs, ANoticeTakesItsOwnClicksOverAModalDialogAndDuringAPause)
{
    const auto click_ok = [](QWidget* w, bool& closed) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
        closed = !box->isVisible();
        if (!closed) box->accept();
    };
    {
        SCOPED_TRACE("during a pause");
        bool closed = false;
        InputPause pause;
        on_next_modal([&](QWidget* w) { click_ok(w, closed); });
        provider.notice(QStringLiteral("邮件发送失败"), dialogs::None, 60000, dialogs::program_caption());
        EXPECT_TRUE(closed);
    }
    {
        SCOPED_TRACE("over a modal dialog");
        bool closed = false;
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            on_next_modal([&](QWidget* w) { click_ok(w, closed); });
            provider.notice(QStringLiteral("工序编号中只能录入数字!"), dialogs::None, 60000,
                            dialogs::program_caption());
            dialog.reject();
        });
        dialog.exec();
        EXPECT_TRUE(closed);
    }
}

}  // namespace

namespace {

// The window has the keyboard, as the user at it finds it.
bool has_keyboard(QWidget* w)
{
    return QApplication::activeWindow() == w->window();
}

// The window manager gives the keyboard to w's window, as a click on its
// title bar or Alt+Tab does: true once that window has had it, however short.
bool window_manager_activates(QWidget* w)
{
    QWindow* window = w->window()->windowHandle();
    bool had = false;
    const auto watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                        [&had, window](QWindow* now) { had = had || now == window; });
    window->requestActivate();
    const bool done = QTest::qWaitFor([&had] { return had; }, waits::kBoundMs);
    QObject::disconnect(watch);
    return done;
}

// A main window of a program: a menu bar with one menu, and two cells. Enter
// in the first moves the focus on, as in an entry panel.
struct Program {
    Program()
    {
        main.setObjectName(QStringLiteral("main"));
        menu = main.menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
        menu->addAction(QStringLiteral("系列设置"));
        auto* central = new QWidget(&main);
        auto* layout = new QVBoxLayout(central);
        first = new QLineEdit(central);
        second = new QLineEdit(central);
        layout->addWidget(first);
        layout->addWidget(second);
        main.setCentralWidget(central);
        QObject::connect(first, &QLineEdit::returnPressed, [this] {
            ++enters;
            second->setFocus(Qt::OtherFocusReason);
        });
        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, waits::kBoundMs));
        first->setFocus();
        QApplication::processEvents();
    }
    // Each case again from the main window in front, "20.5" in the first
    // cell, which has the keyboard, and the second cell empty; false when the
    // window could not be brought to the front.
    bool start_over()
    {
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main, waits::kBoundMs)) return false;
        first->setText(QStringLiteral("20.5"));
        second->clear();
        first->setFocus();
        return true;
    }

    QMainWindow main;
    QMenu* menu = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    int enters = 0;
};

// Runs `during` once the notice is up and has the keyboard; the notice is
// closed after it if `during` left it up. False when the notice never came.
void while_notice_is_up(const std::function<void(QMessageBox& box)>& during)
{
    on_next_modal([during](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitFor([box] { return has_keyboard(box); }, waits::kBoundMs));
        during(*box);
        if (box->isVisible()) box->accept();
    });
}

// However the window manager has moved the keyboard while a notice is up (a
// click on a title bar, Alt+Tab, over a modal dialog), the notice gets it back,
// and Enter or Esc typed at the window that had it meanwhile closes the notice
// and is not typed on after it. A held Alt does not reach the menu bar.
TEST_F(QtDialogs, EnterOrEscapeAtAnyWindowClosesTheNoticeAndIsNotTypedOn)
{
    Program program;
    const QString text = QStringLiteral("超上偏差提示");
    {
        SCOPED_TRACE("a click on the title bar of the main window, then Enter");
        bool closed = false, back = false;
        while_notice_is_up([&](QMessageBox& box) {
            ASSERT_TRUE(window_manager_activates(&program.main));
            back = QTest::qWaitFor([&box] { return has_keyboard(&box); }, waits::kBoundMs);
            QTest::keyClick(program.first, Qt::Key_Return);
            closed = !box.isVisible();
        });
        provider.notice(text, dialogs::None, 60000, text);
        QApplication::processEvents();
        EXPECT_TRUE(back) << "the notice did not get the keyboard back";
        EXPECT_TRUE(closed);
        EXPECT_EQ(program.enters, 0);
    }
    {
        SCOPED_TRACE("Alt+Tab to the main window, then Enter, then digits");
        bool closed = false;
        while_notice_is_up([&](QMessageBox& box) {
            QTest::keyPress(program.first, Qt::Key_Alt, Qt::AltModifier);  // the Tab and the release go to the manager
            ASSERT_TRUE(window_manager_activates(&program.main));
            QTest::keyClick(program.first, Qt::Key_Return);
            closed = !box.isVisible();
        });
        provider.notice(text, dialogs::None, 60000, text);
        QApplication::processEvents();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(program.menu->isVisible()) << "系统设置 dropped down";
        EXPECT_EQ(program.main.menuBar()->activeAction(), nullptr);
        program.main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.main, waits::kBoundMs));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        EXPECT_EQ(program.first->text(), QStringLiteral("12"));
        EXPECT_EQ(program.enters, 0);
        program.menu->hide();
    }
    {
        SCOPED_TRACE("over a modal dialog, a click on its title bar, then Esc");
        QDialog dialog(&program.main);
        dialog.setWindowTitle(QStringLiteral("过程设置"));
        auto* cell = new QLineEdit(&dialog);
        bool closed = false, back = false, dialog_up_after = false;
        QTimer::singleShot(0, &dialog, [&] {
            cell->setFocus();
            while_notice_is_up([&](QMessageBox& box) {
                ASSERT_TRUE(window_manager_activates(&dialog));
                back = QTest::qWaitFor([&box] { return has_keyboard(&box); }, waits::kBoundMs);
                QTest::keyClick(cell, Qt::Key_Escape);
                closed = !box.isVisible();
            });
            provider.notice(QStringLiteral("工序编号中只能录入数字!"), dialogs::None, 60000, text);
            QApplication::processEvents();
            dialog_up_after = dialog.isVisible();
            dialog.reject();
        });
        dialog.exec();
        EXPECT_TRUE(back) << "the notice did not get the keyboard back";
        EXPECT_TRUE(closed);
        EXPECT_TRUE(dialog_up_after) << "the held Esc closed the dialog";
    }
}

// Ctrl+Tab pressed during a notice does not switch windows, not then and not
// after it: no frame of the switch stays drawn and a lone Ctrl after the notice
// switches nothing. Other chords with Ctrl or Alt are not typed on either.
TEST_F(QtDialogs, AChordTypedDuringANoticeIsNotTypedOnAfterIt)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    QList<QLineEdit*> cells;
    for (int i = 0; i < 2; ++i) {
        auto* cell = new QLineEdit;
        area->addSubWindow(cell)->show();
        cells << cell;
    }
    main.show();
    area->setActiveSubWindow(area->subWindowList().first());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, waits::kBoundMs));
    QMdiSubWindow* front = area->activeSubWindow();
    QLineEdit* cell = qobject_cast<QLineEdit*>(front->widget());
    cell->setFocus();
    cell->setText(QStringLiteral("1"));
    while_notice_is_up([&](QMessageBox&) {
        QTest::keyPress(cell, Qt::Key_Control);
        QTest::keyPress(cell, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(cell, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(cell, Qt::Key_Control);
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_2, Qt::AltModifier);
        QTest::keyClick(cell, Qt::Key_3);
    });
    provider.notice(QStringLiteral("超上偏差提示"), dialogs::None, 60000, dialogs::program_caption());
    QApplication::processEvents();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, waits::kBoundMs));
    EXPECT_EQ(area->activeSubWindow(), front);
    bool frame_drawn = false;
    for (const QWidget* w : area->findChildren<QWidget*>())
        if (w->inherits("QRubberBand") && w->isVisible()) frame_drawn = true;
    EXPECT_FALSE(frame_drawn) << "the frame of the switch stays drawn";
    EXPECT_EQ(cell->text(), QStringLiteral("13")) << cell->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control);
    EXPECT_EQ(area->activeSubWindow(), front) << "a lone Ctrl switched windows";
}

// A click into another cell while a notice is up moves the keyboard there once
// the notice has closed: what is typed after the click lands in that cell, what
// was typed before it in the cell that had the keyboard. After a click on a
// button the keys have no cell and are dropped; the button is not pressed.
TEST_F(QtDialogs, KeysTypedAfterAClickDuringANoticeGoWhereTheClickWent)
{
    Program program;
    auto* save = new QPushButton(QStringLiteral("保存"), program.main.centralWidget());
    program.main.centralWidget()->layout()->addWidget(save);
    int saves = 0;
    QObject::connect(save, &QPushButton::clicked, [&saves] { ++saves; });
    QWindow* window = program.main.windowHandle();
    struct Case {
        const char* name;
        QWidget* clicked;
        const char* second;  // what the second cell holds after the notice
        QWidget* focus;      // and where the keyboard is
    };
    const Case cases[] = {
        {"into the second cell", program.second, "10.01", program.second},
        {"on 保存", save, "", program.first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(program.start_over());
        while_notice_is_up([&](QMessageBox& box) {
            QTest::keyClick(program.first,
                            Qt::Key_1);  // through the window system, before the notice came to the front
            QTest::mouseClick(window, Qt::LeftButton, {}, c.clicked->mapTo(&program.main, c.clicked->rect().center()));
            ASSERT_TRUE(QTest::qWaitFor([&box] { return has_keyboard(&box); }, waits::kBoundMs));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10.01"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        provider.notice(QStringLiteral("超上偏差提示"), dialogs::None, 60000, dialogs::program_caption());
        QApplication::processEvents();
        EXPECT_EQ(program.first->text(), QStringLiteral("20.51"));
        EXPECT_EQ(program.second->text(), QString::fromUtf8(c.second));
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.focus->hasFocus(); }, waits::kBoundMs));
        EXPECT_EQ(saves, 0);
    }
}

// A notice of long work over the work's own window (a send run and its 停止):
// a click on the window during the notice brings the notice back to the front
// with the keyboard, and when the notice has closed the keyboard is back at the
// window it was taken from, even where the window manager gives it to none; at
// the window that one stood on when the work closes it right after the notice.
TEST_F(QtDialogs, TheKeyboardComesBackToTheWindowANoticeTookItFrom)
{
    Program program;
    for (const bool run_ends : {false, true}) {
        SCOPED_TRACE(run_ends ? "the run ends after the notice" : "the run goes on");
        QDialog run(&program.main);
        run.setWindowModality(Qt::ApplicationModal);
        auto* stop = new QPushButton(QStringLiteral("停止"), &run);
        run.show();
        ASSERT_TRUE(window_manager_activates(&run));
        ASSERT_TRUE(QTest::qWaitFor([&run] { return has_keyboard(&run); }, waits::kBoundMs));
        std::optional<InputPause> pause(std::in_place);
        bool back_after_click = false;
        while_notice_is_up([&](QMessageBox& box) {
            QTest::mouseClick(run.windowHandle(), Qt::LeftButton, {}, stop->geometry().center());
            back_after_click = QTest::qWaitFor([&box] { return has_keyboard(&box); }, waits::kBoundMs);
            // When the notice goes, the window manager gives the keyboard to no window.
            QObject::connect(&box, &QDialog::finished, [] { QApplication::setActiveWindow(nullptr); });
        });
        provider.notice(QStringLiteral("有收件邮件地址不存在"), dialogs::None, 60000, QStringLiteral("请改正再发"));
        if (run_ends) {
            pause.reset();
            run.hide();
        }
        EXPECT_TRUE(back_after_click);
        QWidget* back_at = run_ends ? static_cast<QWidget*>(&program.main) : &run;
        EXPECT_TRUE(QTest::qWaitFor([back_at] { return has_keyboard(back_at); }, waits::kBoundMs))
            << "no window has the keyboard";
    }
}

}  // namespace

namespace {

// Runs the message loop until what is due now, and what that makes due in
// turn (a window the program asks to have the keyboard), has been handled.
void handle_what_is_due()
{
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// The user goes to another program while a notice is up, by a click into its
// window or by Alt+Tab, and types there: when the notice ends by its time-out
// the program takes the keyboard from no other program, and nothing typed
// there reaches a cell. A held click into another cell moves the program's own
// focus there without taking the keyboard either.
TEST_F(QtDialogs, ANoticeEndingWhileAnotherProgramIsActiveLeavesItTheKeyboard)
{
    Program program;
    const auto no_window_active = [] {
        QWindow* focus = QGuiApplication::focusWindow();
        return QApplication::activeWindow() == nullptr && (!focus || !focus->isVisible());
    };
    struct Case {
        const char* name;
        bool click_second;  // a click into the second cell before the user left
    };
    const Case cases[] = {
        {"the notice alone", false},
        {"after a click into the second cell", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(program.start_over());
        while_notice_is_up([&](QMessageBox& box) {
            if (c.click_second) {
                QTest::mouseClick(program.main.windowHandle(), Qt::LeftButton, {},
                                  program.second->mapTo(&program.main, program.second->rect().center()));
                ASSERT_TRUE(QTest::qWaitFor([&box] { return has_keyboard(&box); }, waits::kBoundMs));
            }
            // Another program's window takes the keyboard.
            QApplication::setActiveWindow(nullptr);
            box.accept();
        });
        provider.notice(QStringLiteral("超上偏差提示"), dialogs::None, 60000, dialogs::program_caption());
        handle_what_is_due();
        EXPECT_TRUE(no_window_active()) << "the program took the keyboard";
        EXPECT_EQ(program.first->text(), QStringLiteral("20.5"));
        EXPECT_EQ(program.second->text(), QString());
        // Back at the program, the keyboard is where the user left it.
        program.main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.main, waits::kBoundMs));
        QLineEdit* at = c.click_second ? program.second : program.first;
        EXPECT_TRUE(QTest::qWaitFor([at] { return at->hasFocus(); }, waits::kBoundMs));
    }
}

}  // namespace
