// 邮件服务器设置 as the main window makes it: the stored account shown, what
// typing an address fills in, the rules on leaving the address and pause
// boxes, the masked password, 关闭 storing nothing and 保存 storing six cells.
#include "mail/forms/frm_mail_set.h"
#include "app/main_wiring.h"
#include "data/settings_store.h"
#include "mail/mail_account.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settings_store::cells;

// Gives each test a program folder with a stored account, a recorder for the messages, and the
// wired main window that makes the dialog. The dialog therefore comes from the same path as in
// use, not from a bare constructor call.
class MailSettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        // The account is spread over two rows: 序号 6 holds address, user name, host and password;
        // 序号 7 holds sender name, pause and mail component. It is written before open(), which
        // expects a stored account to show.
        exec_sql(home.system_db(),
                 QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'old@163.com', 超上内控 = 'olduser', "
                                "超下内控 = 'mail.example.com:587', 超下偏差 = 's3cret' WHERE 序号 = 6; "
                                "UPDATE 颜色设置 SET 超上偏差 = '质检部', 超上内控 = '5', 超下内控 = 'CDO' "
                                "WHERE 序号 = 7;"));
        main = std::make_unique<MDImain>(administrator_login());
        main->set_agreement([] { return true; });
        main_wiring::wire_main_window(*main);
        main->show();
        QApplication::processEvents();
    }
    // Asks the main window for the form by its class name; the cast gives null when another kind
    // of window comes back. A fatal ASSERT cannot be used in a function that returns a value, so
    // every caller checks the pointer itself. The caller owns the dialog, which goes at the end of
    // its scope.
    std::unique_ptr<Frm_mail_set> open()
    {
        std::unique_ptr<Frm_mail_set> d(
            qobject_cast<Frm_mail_set*>(main->create_window(QStringLiteral("Frm_mail_set"))));
        EXPECT_NE(d, nullptr);
        if (!d) return d;
        d->show();
        d->activateWindow();
        // Qt gives a box the keyboard focus only in the active window, and leave() depends on real
        // focus changes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get(), waits::kBoundMs));
        return d;
    }
    // Leaves a box the way the Tab key does.
    static void leave(QLineEdit* box)
    {
        // The box needs the focus before the Tab key can take it away; that loss is what sets off
        // the checks on leaving.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Replaces the text but keeps the focus in the box, so its rules on leaving have not run yet.
    // A retype() of another box moves the focus there and so leaves this one.
    static void retype(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // QTest types plain ASCII only; other text comes as an input method would commit it.
        static const QRegularExpression typable(QStringLiteral("^[A-Za-z0-9@.\\-]*$"));
        // An empty text matches too: no key is typed and the box stays empty after Delete. "5.9"
        // and "-2" go key by key, while 张三 and a text with quotes are inserted whole.
        if (typable.match(text).hasMatch())
            QTest::keyClicks(box, text);
        else
            box->insert(text);
    }
    // Reads the seven cells from one grid in a fixed order, which the expected lists below follow.
    // The mail component comes last, the one cell of the seven that saving leaves alone.
    QStringList stored()
    {
        const db::RowSet g = settings_store::grid();
        QStringList out;
        for (const settings_store::Cell c :
             {kSenderAddress, kMailUser, kSmtpHost, kMailPassword, kSenderName, kSendInterval, kMailComponent})
            out << settings_store::cell(g, c);
        return out;
    }

    // Members are destroyed in reverse order: the main window goes first, then the recorder, then
    // the folder with the databases. Moving main up would let the window outlive them.
    ProgramFolder home;
    dialogs::Recorder rec;
    std::unique_ptr<MDImain> main;
};

// Text1 holds 0 address, 1 user name, 2 password, 3 sender name and 4 pause; the host sits in
// Combo1.
TEST_F(MailSettingsDialog, ShowsTheStoredAccountAndFillsFromTheAddress)
{
    auto d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("邮件服务器设置"));
    // The stored user name and host win over what the stored address brings.
    EXPECT_EQ(d->Text1(0)->text(), QStringLiteral("old@163.com"));
    EXPECT_EQ(d->Text1(1)->text(), QStringLiteral("olduser"));
    EXPECT_EQ(d->Combo1()->currentText(), QStringLiteral("mail.example.com:587"));
    EXPECT_EQ(d->Text1(3)->text(), QStringLiteral("质检部"));
    EXPECT_EQ(d->Text1(4)->text(), QStringLiteral("5"));
    // Eleven is the size of the provider table, so showing the stored host adds no entry to the
    // list.
    ASSERT_EQ(d->Combo1()->count(), 11);
    EXPECT_EQ(d->Combo1()->itemText(0), mail_account::provider_hosts().first());
    // Each frame lies one pixel outside its box on all sides: a box at (10, 20) of 100 x 24 needs
    // a frame at (9, 19) of 102 x 26.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->Shape3(i)->geometry(), d->Text1(i)->geometry().adjusted(-1, -1, 1, 1)) << i;

    // The password shows stars and never reaches the clipboard.
    QLineEdit* password = d->Text1(2);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(password->displayText().contains(QStringLiteral("s3cret")));
    // A known text is put there first, so that a copy that did go through would show as a change.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    password->setFocus();
    password->selectAll();
    QTest::keyClick(password, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(password->text(), QStringLiteral("s3cret"));

    // Typing an address: the user name follows at once, the host of a known provider once the domain has two labels.
    const QString qq = mail_account::smtp_provider_table().front().host;
    QLineEdit* address = d->Text1(0);
    // "QQ" is a single label, so the host stays; the ".com" typed after it makes "QQ.com", which
    // matches in spite of the capitals.
    retype(address, QStringLiteral("zhangsan@QQ"));
    EXPECT_EQ(d->Text1(1)->text(), QStringLiteral("zhangsan"));
    EXPECT_EQ(d->Combo1()->currentText(), QStringLiteral("mail.example.com:587"));
    QTest::keyClicks(address, QStringLiteral(".com"));
    EXPECT_EQ(d->Combo1()->currentText(), qq);
    retype(address, QStringLiteral("li@example.org"));
    EXPECT_EQ(d->Text1(1)->text(), QStringLiteral("li"));
    EXPECT_EQ(d->Combo1()->currentText(), qq) << "an unknown domain leaves the host";
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(MailSettingsDialog, LeavingTheAddressAndPauseBoxes)
{
    auto d = open();
    ASSERT_TRUE(d);
    QLineEdit* address = d->Text1(0);
    retype(address, QStringLiteral("abc"));  // three characters: never reported
    leave(address);
    EXPECT_TRUE(rec.calls.empty());
    // Four characters are enough to be checked, and the domain "c" has only one label.
    retype(address, QStringLiteral("ab@c"));
    leave(address);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("邮箱格式不符合要求，请确认"));
    EXPECT_EQ(rec.calls[0].style, int(dialogs::Exclamation));
    EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    EXPECT_TRUE(address->styleSheet().contains(QStringLiteral("#ff0000")));
    // A valid address clears the red on leaving, and the count of 1 shows that no second message
    // came.
    retype(address, QStringLiteral("ab@c.cn"));
    leave(address);
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(address->styleSheet().isEmpty());

    // "5.9" is cut to 5 without a word; "0", an empty box and "abc" all read as 0, which brings
    // the message and puts 3 in the box.
    const struct {
        const char* typed;
        const char* shown;
        bool message;
    } pauses[] = {{"5.9", "5", false}, {"0", "3", true}, {"", "3", true}, {"abc", "3", true}, {"-2", "-2", false}};
    QLineEdit* pause = d->Text1(4);
    for (const auto& p : pauses) {
        SCOPED_TRACE(p.typed);
        rec.clear();
        retype(pause, QString::fromUtf8(p.typed));
        leave(pause);
        EXPECT_EQ(pause->text(), QString::fromUtf8(p.shown));
        if (p.message) {
            ASSERT_EQ(rec.calls.size(), 1u);
            EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
            EXPECT_EQ(rec.calls[0].text,
                      QStringLiteral("此处输入数字，最好大于0，否则邮件服务器会认为在发送大量垃圾邮件"));
        } else {
            EXPECT_TRUE(rec.calls.empty());
        }
    }
    // save() makes no folders, so the folder has to exist first.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(d->grab().save(QStringLiteral("screenshots/frm_mail_set.png")));
}

TEST_F(MailSettingsDialog, CloseStoresNothingAndSaveStoresTheSixCells)
{
    const QStringList before = stored();
    {
        auto d = open();
        ASSERT_TRUE(d);
        retype(d->Text1(0), QStringLiteral("zs@qq.com"));
        retype(d->Text1(2), QStringLiteral("new"));
        // Closing may only hide the dialog: the pointer still owns it, and isVisible() is asked
        // next.
        QTest::mouseClick(d->Command2(), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    }
    EXPECT_EQ(stored(), before);

    auto d = open();
    ASSERT_TRUE(d);
    retype(d->Text1(0), QStringLiteral("zs@qq.com"));
    retype(d->Text1(2), QStringLiteral("pa'ss\"word"));
    retype(d->Text1(3), QStringLiteral("张三"));
    retype(d->Text1(4), QStringLiteral("7"));
    d->Combo1()->setEditText(QStringLiteral("smtp.example.com:2525"));

    // A store that fails keeps the dialog open with what was typed, and the cells as they were.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_row7 BEFORE UPDATE ON 颜色设置 WHEN NEW.序号 = 7 "
                                              "BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    QTest::mouseClick(d->Command1(), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(stored(), before);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.last()->text, QStringLiteral("邮件服务器设置未能保存，原有设置未改变"));
    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER no_row7"));

    // Nothing is typed again: the second click stores what the dialog kept after the failure.
    QTest::mouseClick(d->Command1(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(stored(), (QStringList{"zs@qq.com", "zs", "smtp.example.com:2525", "pa'ss\"word", "张三", "7", "CDO"}));
    // The calls include the message of the failed save, the likeliest place for typed values to
    // turn up.
    for (const auto& call : rec.calls)
        EXPECT_FALSE(call.text.contains(QStringLiteral("pa'ss"))) << "no password in a message";
}

}  // namespace
