#include "platform/desktop/forms/qt_dialogs.h"
#include "platform/desktop/forms/input_pause.h"
#include "support/gui_app.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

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
