// 系统设置 → 更改密码 and 系统选项, and 帮助 → 关于, as the administrator goes
// through them over the real main window: each opens modally from its menu
// item with its command in panel 9, does its work, and panel 9 is empty again
// once it has closed.
#include "admin/forms/frm_about.h"
#include "admin/forms/frm_safe_mmxg.h"
#include "admin/forms/frm_system_option.h"
#include "app/main_wiring.h"
#include "data/db_files.h"
#include "data/settings_store.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "startup/login.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/modal.h"
#include "support/program_folder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that drives the real main window. A test calls start() itself, so it can first read the
// database or change the login it passes in. What the program says through the dialogs lands in
// rec, where the tests compare it.
class AdminRoad : public ::testing::Test {
protected:
    // The members are built before this body runs, so config already has its path here; main is
    // still null until start(), so the window is built with the variable set.
    AdminRoad() { qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit()); }
    ~AdminRoad() override { qunsetenv("QUENVOR_CONFIG_DIR"); }
    void start(const LoginResult& login)
    {
        // No widget can be built before the application object exists, so this comes ahead of the
        // main window.
        ensure_gui_app();
        main = std::make_unique<MDImain>(login);
        main->set_agreement([] { return true; });
        main_wiring::wire_main_window(*main);
        main->resize(1200, 800);
        main->show();
        // Handles the events that show() has queued, so a test begins with the window laid out.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // main is still null when an assertion ends a test ahead of start(), as the check of
        // options_right can.
        if (main) main->set_close_switch(false);
    }
    QAction* item(const char* name) const { return main->menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }
    static void shot(QWidget& w, const QString& name)
    {
        // The folder is relative to the working directory. Neither result is checked, so a picture
        // that can't be written fails no test.
        QDir().mkpath(QStringLiteral("screenshots"));
        w.grab().save(QStringLiteral("screenshots/") + name);
    }
    QTemporaryDir config;
    ProgramFolder home;
    dialogs::Recorder rec;
    // Declared last and so destroyed first: the window goes while the recorder, the program folder
    // and the settings folder still exist.
    std::unique_ptr<MDImain> main;
};

TEST_F(AdminRoad, PasswordChangeFromTheMenuTakesEffectAtTheNextLogin)
{
    start(administrator_login());
    QAction* change = item("system_safe_set_4");
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    QString path_while_open;
    ASSERT_TRUE(with_modal<frm_safe_MMXG>([change] { change->trigger(); },
                                          [&](frm_safe_MMXG& d) {
                                              // Read while the dialog is open, because the path is
                                              // expected to be empty again by the time with_modal
                                              // returns.
                                              path_while_open = main->shell().command_path;
                                              QTest::keyClicks(d.Text1(2), ProgramFolder::admin_password());
                                              QTest::keyClick(d.Text1(2), Qt::Key_Return);
                                              QTest::keyClicks(d.Text1(3), QStringLiteral("road-pw"));
                                              QTest::keyClick(d.Text1(3), Qt::Key_Return);
                                              QTest::keyClicks(d.Text1(4), QStringLiteral("road-pw"));
                                              shot(d, QStringLiteral("road_frm_safe_mmxg.png"));
                                              QTest::mouseClick(d.cmdQDXG(), Qt::LeftButton);
                                          }));
    EXPECT_EQ(path_while_open, QStringLiteral("更改密码\\执行"));
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    // Compares the whole list, so a second message or a refusal fails here too.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("密码修改成功")});
    int failed = 0;
    // Logs in afresh with the new password, so the success message alone is not enough to pass.
    EXPECT_EQ(login::try_login(QStringLiteral("系统管理"), QStringLiteral("Admin"), QStringLiteral("road-pw"), failed)
                  .outcome,
              login::Outcome::LoggedIn);
}

TEST_F(AdminRoad, PasswordChangeNeedsNoRightButTheOptionsDo)
{
    LoginResult login = administrator_login();
    db::Connection c = fun_ml::connect(home.system_db());
    // toInt() gives 0 for text that is no number; the check below stops that before it becomes
    // index -1.
    const int options_right =
        c.query(QStringLiteral("SELECT \"序号\" FROM \"T_System\" WHERE \"FunctionName\" = '系统选项'"))
            .at(0, 0)
            .toInt();
    ASSERT_GT(options_right, 0);
    // 序号 counts from 1 and the string from 0: number 5 would be the character at index 4. The
    // other rights stay as they were.
    login.authority[options_right - 1] = QLatin1Char('0');
    start(login);

    // The handler is empty because no dialog should come up; with_modal then returns false.
    bool options_shown =
        with_modal<Frm_system_option>([this] { item("system_safe_set_5")->trigger(); }, [](Frm_system_option&) {});
    EXPECT_FALSE(options_shown);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("你没有操作权限")});
    EXPECT_TRUE(main->shell().command_path.isEmpty());

    // Changes the running session, since login was already handed over in start(). Every right is
    // now 0 and the length is unchanged, yet the password dialog must still open.
    main->shell().authority = QString(main->shell().authority.size(), QLatin1Char('0'));
    EXPECT_TRUE(with_modal<frm_safe_MMXG>([this] { item("system_safe_set_4")->trigger(); }, [](frm_safe_MMXG&) {}));
}

TEST_F(AdminRoad, OptionsSavedFromTheMenuReachTheSessionAtOnce)
{
    start(administrator_login());
    QAction* options = item("system_safe_set_5");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->isEnabled());
    QString path_while_open;
    ASSERT_TRUE(with_modal<Frm_system_option>([options] { options->trigger(); },
                                              [&](Frm_system_option& w) {
                                                  path_while_open = main->shell().command_path;
                                                  // Clicks 8 pixels from the left edge, on the box
                                                  // itself. A check box reacts only over its box and
                                                  // label, so the centre of a wide one could miss.
                                                  QTest::mouseClick(w.Check1(0), Qt::LeftButton, {},
                                                                    QPoint(8, w.Check1(0)->height() / 2));
                                                  shot(w, QStringLiteral("road_frm_system_option.png"));
                                                  QTest::mouseClick(w.Command1(), Qt::LeftButton);
                                                  QTest::mouseClick(w.Command2(), Qt::LeftButton);
                                              }));
    EXPECT_EQ(path_while_open, QStringLiteral("系统选项\\执行"));
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    // Check1(0) is the first of the eight characters, which the session counts as option 1. The
    // stored text and the live session are checked separately.
    EXPECT_EQ(settings_store::cell(settings_store::cells::kOptionFlags), QStringLiteral("10000000"));
    // Position 1 keeps the entry values from now on.
    EXPECT_TRUE(main->shell().option(1));
}

TEST_F(AdminRoad, AboutFromTheHelpMenu)
{
    start(administrator_login());
    QAction* about = item("help_other_7");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isEnabled());
    QString version;
    ASSERT_TRUE(with_modal<frmAbout>([about] { about->trigger(); },
                                     [&](frmAbout& d) {
                                         version = d.lblVersion()->text();
                                         shot(d, QStringLiteral("road_frmabout.png"));
                                         QTest::mouseClick(d.cmdOK(), Qt::LeftButton);
                                     }));
    // Only the prefix is compared, so a new version number doesn't break the test.
    EXPECT_TRUE(version.startsWith(QStringLiteral("版本 "))) << version.toStdString();
    EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
