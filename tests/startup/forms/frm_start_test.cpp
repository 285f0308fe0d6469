/*
 * Runs the start dialog and the agreement dialog and checks what they show, store and return.
 * Frm_start takes a function that does the login step: it receives the splash as parent, and the
 * LoginRun it returns decides how exec ends. Three tests pass a function of their own, while a
 * fourth lets the real login window open and types into it from a timer. The fixture supplies a
 * program folder for settings and pictures and a recorder that collects the boxes shown.
 */
#include "startup/forms/frm_start.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "startup/forms/frm_start_login.h"
#include "startup/forms/frm_start_permit.h"
#include "startup/start_check.h"
#include "support/gui_app.h"
#include "support/program_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Splash : public ::testing::Test {
protected:
    void SetUp() override { ensure_gui_app(); }
    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST_F(Splash, LoginOnTheThirdTickAndTheMainWindowFourTicksLater)
{
    QElapsedTimer clock;
    int counter_at_login = -1;
    qint64 login_at = 0, login_done = 0;
    Frm_start splash([&](QWidget* parent) {
        counter_at_login = static_cast<Frm_start*>(parent)->tick_counter();
        login_at = clock.elapsed();
        Frm_start::LoginRun run;
        run.kind = Frm_start::LoginRun::Kind::LoggedIn;
        run.result.department = QStringLiteral("质检");
        run.result.user_name = QStringLiteral("张三");
        login_done = clock.elapsed();
        return run;
    });
    clock.start();
    EXPECT_EQ(splash.exec(), int(QDialog::Accepted));
    const qint64 end = clock.elapsed();
    EXPECT_EQ(counter_at_login, 3);
    // Ticks are 350 ms apart, so the third falls at 1050 ms and the limit of 1000 leaves 50 ms for
    // timer jitter. Both limits are lower ones, so a slow machine cannot fail them.
    EXPECT_GE(login_at, 3 * 350 - 50);          // the third tick
    EXPECT_GE(end - login_done, 4 * 350 - 50);  // four ticks after the login
    // The login ran at counter 3. Three more counting ticks bring it to 6, and the fourth closes
    // the splash without raising it.
    EXPECT_EQ(splash.tick_counter(), 6);
    EXPECT_EQ(splash.login_result().user_name, QStringLiteral("张三"));
}

TEST_F(Splash, GivingUpOrALoginThatCannotOpenEndsTheStart)
{
    int calls = 0;
    Frm_start gave_up([&](QWidget*) {
        ++calls;
        // A default LoginRun means that the user gave up: the start ends without a box and without
        // a second login.
        return Frm_start::LoginRun{};
    });
    EXPECT_EQ(gave_up.exec(), int(QDialog::Rejected));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(recorder.calls.empty());

    Frm_start failed([](QWidget*) {
        Frm_start::LoginRun run;
        run.kind = Frm_start::LoginRun::Kind::Failed;
        run.error = QStringLiteral("no such table: MSysCaoZuo");
        return run;
    });
    EXPECT_EQ(failed.exec(), int(QDialog::Rejected));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].kind, QStringLiteral("message"));
    // Just the end is compared, which leaves room for words of the splash before the error text of
    // the login.
    EXPECT_TRUE(recorder.calls[0].text.endsWith(QStringLiteral("no such table: MSysCaoZuo")));
}

TEST_F(Splash, ShowsTheStartPictureOnlyWhenItCanBeLoaded)
{
    start_check::create_working_folders();
    auto picture_size = [] {
        // A new splash is built for each reading and is not executed, so the label must have its
        // picture when the constructor returns.
        Frm_start s([](QWidget*) { return Frm_start::LoginRun{}; });
        return s.findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().size();
    };
    const QSize built_in = picture_size();
    ASSERT_FALSE(built_in.isEmpty());

    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(home.file(QStringLiteral("picture/start.png"))));
    QFile broken(home.file(QStringLiteral("picture/broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    settings_store::system_set_save(settings_store::cells::kSplashPicture, QStringLiteral("start.png"));
    EXPECT_EQ(picture_size(), QSize(200, 120));
    // A file that exists but cannot be decoded falls back to the built-in picture, just like a
    // name without a file.
    settings_store::system_set_save(settings_store::cells::kSplashPicture, QStringLiteral("broken.png"));
    EXPECT_EQ(picture_size(), built_in);
    settings_store::system_set_save(settings_store::cells::kSplashPicture, QStringLiteral("missing.png"));
    EXPECT_EQ(picture_size(), built_in);
}

// The whole start with the real login window: the shipped administrator logs in.
TEST_F(Splash, TheShippedAdministratorLogsInThroughTheRealLoginWindow)
{
    int tries = 0;
    QTimer driver;
    driver.setInterval(100);
    // exec blocks the test, so the password is typed from a timer that fires in the dialog's event
    // loop and looks for a visible login window every 100 ms.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* login = qobject_cast<frm_start_login*>(w);
            if (!login || !login->isVisible()) continue;
            ++tries;
            auto* pw = login->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
            pw->setText(ProgramFolder::admin_password());
            QTest::keyClick(pw, Qt::Key_Return);
        }
    });
    driver.start();
    Frm_start splash;
    EXPECT_EQ(splash.exec(), int(QDialog::Accepted));
    // One Return must be enough: a login window left open would be found again on the next timeout
    // and counted twice.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(splash.login_result().user_name, QStringLiteral("Admin"));
    EXPECT_EQ(splash.login_result().department, QStringLiteral("系统管理"));
    EXPECT_EQ(splash.login_result().role, QStringLiteral("系统管理员"));
    EXPECT_EQ(splash.login_result().authority, QString(125, QLatin1Char('1')));
    EXPECT_TRUE(recorder.calls.empty()) << recorder.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(Splash, TheAgreementClosesOnlyThroughItsButtons)
{
    Frm_start_Permit refuse;
    refuse.show();
    refuse.close();
    QTest::keyClick(&refuse, Qt::Key_Escape);
    EXPECT_TRUE(refuse.isVisible());
    QTest::mouseClick(refuse.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_FALSE(refuse.isVisible());
    EXPECT_FALSE(refuse.accepted_agreement());
    // This must be checked before the second dialog accepts, because accepting fills the same
    // cell.
    EXPECT_TRUE(settings_store::cell(settings_store::cells::kAgreementFolder).isEmpty());

    Frm_start_Permit accept;
    accept.show();
    QTest::mouseClick(accept.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_FALSE(accept.isVisible());
    EXPECT_TRUE(accept.accepted_agreement());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kAgreementFolder), home.path());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kFirstAcceptance).size(), 8);
    EXPECT_EQ(settings_store::cell(settings_store::cells::kRepairCount), QStringLiteral("0"));
}

}  // namespace
