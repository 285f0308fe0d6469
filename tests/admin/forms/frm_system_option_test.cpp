// The window 系统选项 over the main window: boxes from the stored flags,
// opening without touching the registry, the WPS switches on a click, 保存
// into the settings and the session, the tabs, the server boxes and the
// picture chooser.
#include "admin/forms/frm_system_option.h"
#include "app/main_wiring.h"
#include "data/settings_store.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace cells = settings_store::cells;
using Picture = Frm_system_option::TabPicture;

// Ticking Check1(1) writes the text "never" here and unticking removes the value, so the tests
// read the switch's state from whether the value exists.
const QString kDelayShow =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\plugins\\minisite\\delayshow");

// A click on the box's indicator, as a user ticks it.
void tick(QCheckBox* box)
{
    // The indicator sits at the left end of the box, so the click goes 8 pixels in, at half the
    // height, and not to the middle of the widget.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Members are built before the constructor body runs, so config already has its path when the body
// puts it in the environment. The main window comes later, in SetUp, and therefore starts with
// that directory in force.
class OptionsWindow : public ::testing::Test {
protected:
    OptionsWindow()
    {
        qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit());
        ensure_gui_app();
    }
    ~OptionsWindow() override
    {
        // The pointer is still null if SetUp did not get as far as building the window. The window
        // itself is destroyed after this body, with the other members.
        if (main) main->set_close_switch(false);
        qunsetenv("QUENVOR_CONFIG_DIR");
    }
    void SetUp() override
    {
        main = std::make_unique<MDImain>(administrator_login());
        main->set_agreement([] { return true; });
        main_wiring::wire_main_window(*main);
        // The main window's start has recorded the program version; the options
        // are measured against the registry as it stands from here on.
        registry_before = registry_bytes();
    }
    // A file that does not exist or cannot be opened reads as empty bytes, so a comparison also
    // works when no registry file has been written yet.
    static QByteArray registry_bytes()
    {
        QFile f(registry::file_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir config;
    ProgramFolder home;
    dialogs::Recorder rec;
    // Declared after home and rec, so it is destroyed before them: the window still has its
    // program folder and its recorder while it closes.
    std::unique_ptr<MDImain> main;
    QByteArray registry_before;
};

TEST_F(OptionsWindow, OpeningSetsTheBoxesAndNeverTouchesTheRegistry)
{
    // The three values cover a short string, a full one and an empty one. "1" stands for
    // "10000000" and ticks the first box alone, "01100011" ticks Check1(1), Check1(2) and both
    // Check2 boxes, and "" ticks none.
    for (const char* stored : {"1", "01100011", ""}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(settings_store::system_set_save(cells::kOptionFlags, QString::fromLatin1(stored)));
        Frm_system_option w(*main);
        const QString flags = QString::fromLatin1(stored).leftJustified(8, QLatin1Char('0'));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w.Check1(i)->isChecked(), flags.at(i) == QLatin1Char('1')) << i;
        // The mail boxes follow the six Check1 boxes in the string: Check2(0) is index 6 and
        // Check2(1) is index 7.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(w.Check2(i)->isChecked(), flags.at(i + 6) == QLatin1Char('1')) << i;
        EXPECT_TRUE(w.Command1()->isEnabled());
        // With "01100011" the WPS box is set while the window loads, yet the registry stays byte
        // for byte the same. Only a click may write there.
        EXPECT_EQ(registry_bytes(), registry_before);
    }
    Frm_system_option w(*main);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统选项"));
    // The boxes 3 to 5 are hidden but keep their positions in the flags, which is why the loop
    // above still checks them.
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(w.Check1(i)->isHidden());
    EXPECT_EQ(w.Check1(0)->text(), QStringLiteral("保存数据后不清空数据录入区"));
    EXPECT_EQ(w.Check2(1)->text(), QStringLiteral("退出程序时发送超差数据邮件"));
}

TEST_F(OptionsWindow, ClicksSwitchWpsAtOnceAndSaveStoresEightDigits)
{
    ASSERT_TRUE(settings_store::system_set_save(cells::kOptionFlags, QStringLiteral("1")));
    // The session holds its own copy of the flags. Both start with one digit, so the save further
    // down has to change both to eight.
    main->shell().option_flags = QStringLiteral("1");
    {
        Frm_system_option w(*main);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, waits::kBoundMs));
        tick(w.Check1(1));
        auto v = registry::read(kDelayShow);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->text, QStringLiteral("never"));
        tick(w.Check1(1));
        EXPECT_FALSE(registry::read(kDelayShow));
        tick(w.Check1(1));
        // Closed without 保存: the switch stays, the stored flags stay.
        QTest::mouseClick(w.Command2(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    // The switch and the stored flags now disagree on purpose: the value is in the registry while
    // the flags still say "1".
    EXPECT_TRUE(registry::read(kDelayShow));
    EXPECT_EQ(settings_store::cell(cells::kOptionFlags), QStringLiteral("1"));

    Frm_system_option w(*main);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, waits::kBoundMs));
    // The box follows the stored flags and not the registry: "1" is padded to "10000000", whose
    // second digit is 0, although the WPS value exists.
    EXPECT_FALSE(w.Check1(1)->isChecked());
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    EXPECT_EQ(settings_store::cell(cells::kOptionFlags), QStringLiteral("10000000"));
    EXPECT_EQ(main->shell().option_flags, QStringLiteral("10000000"));
    EXPECT_TRUE(w.isVisible()) << "the window stays open after 保存";
    EXPECT_TRUE(rec.calls.empty());

    // The mail page's boxes are positions 7 and 8.
    w.Image1_Click(1);
    // The page has to be shown before its box can take a mouse click, so pending events are
    // handled first and the visibility is asserted.
    QApplication::processEvents();
    ASSERT_TRUE(w.Check2(1)->isVisible());
    tick(w.Check2(1));
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    // Check2(1) is the eighth digit, so ticking it turns "10000000" into "10000001" and leaves the
    // other seven alone.
    EXPECT_EQ(settings_store::cell(cells::kOptionFlags), QStringLiteral("10000001"));
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frm_system_option_mail.png")));
}

TEST_F(OptionsWindow, TabsShowTheirPageAndPicturesAndTheServerBoxesAreNeverSaved)
{
    Frm_system_option w(*main);
    w.resize(w.size());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, waits::kBoundMs));
    EXPECT_EQ(w.tab_picture(0), Picture::Selected);
    EXPECT_TRUE(w.Picture1(1)->isVisible());
    // Pages count from 1 and tabs from 0: tab 0 shows Picture1(1), and tab 2 shows Picture1(3)
    // below.
    EXPECT_FALSE(w.Picture1(2)->isVisible());
    EXPECT_EQ(w.Lab_Tab(2)->text(), QStringLiteral("企业版"));
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frm_system_option.png")));

    w.Image1_MouseMove(1);
    EXPECT_EQ(w.tab_picture(1), Picture::Hover);
    // Moving onto the selected tab takes the hover picture off tab 1, but tab 0 keeps its Selected
    // picture and does not turn to Hover.
    w.Image1_MouseMove(0);
    EXPECT_EQ(w.tab_picture(0), Picture::Selected);
    EXPECT_EQ(w.tab_picture(1), Picture::Normal);
    w.Image1_MouseMove(2);
    w.Form_MouseMove();
    EXPECT_EQ(w.tab_picture(2), Picture::Normal);

    // The server page reads row 5 again each time it is chosen.
    exec_sql(home.system_db(),
             QStringLiteral("UPDATE \"颜色设置\" SET \"超上偏差\" = '9090', \"超上内控\" = 'db.local' "
                            "WHERE \"序号\" = 5"));
    // The row was changed after the window had opened, so the new host and port can appear only if
    // choosing the tab reads them again.
    QTest::mouseClick(w.Image1(2), Qt::LeftButton);
    EXPECT_EQ(w.tab_picture(2), Picture::Selected);
    EXPECT_EQ(w.tab_picture(0), Picture::Normal);
    EXPECT_TRUE(w.Picture1(3)->isVisible());
    EXPECT_FALSE(w.Picture1(1)->isVisible());
    EXPECT_EQ(w.text3(0)->text(), QStringLiteral("db.local"));
    EXPECT_EQ(w.text3(1)->text(), QStringLiteral("9090"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frm_system_option_server.png")));
    w.text3(0)->setText(QStringLiteral("other.host"));
    w.text3(1)->setText(QStringLiteral("1"));
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    EXPECT_EQ(settings_store::cell(cells::kServerHost), QStringLiteral("db.local"));
    EXPECT_EQ(settings_store::cell(cells::kServerPort), QStringLiteral("9090"));
}

TEST_F(OptionsWindow, PictureBoxesTakeTheChosenNameAndKeepTheirsOnCancel)
{
    ASSERT_TRUE(settings_store::system_set_save(cells::kIconPicture, QStringLiteral("old.ico")));
    QDir().mkpath(home.file(QStringLiteral("picture")));
    QTemporaryDir elsewhere;
    Frm_system_option w(*main);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, waits::kBoundMs));
    EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("old.ico"));

    // The recorder has been given no file, which acts as a cancelled chooser: the chooser's title
    // is recorded first, then the notice, and the box keeps its name.
    QTest::mouseDClick(w.Text1(0), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("导入文件名称"), QStringLiteral("没有选择附件")}));
    EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("old.ico"));

    rec.clear();
    // The chosen file lies outside the picture folder. The box takes the bare file name without
    // its path, and a notice says where pictures must be kept.
    rec.files = {elsewhere.path() + QStringLiteral("/start.jpg")};
    QTest::mouseDClick(w.Text1(1), Qt::LeftButton);
    EXPECT_EQ(w.Text1(1)->text(), QStringLiteral("start.jpg"));
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("添加图片须保存在picture文件夹中")));
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    EXPECT_EQ(settings_store::cell(cells::kSplashPicture), QStringLiteral("start.jpg"));
    EXPECT_EQ(settings_store::cell(cells::kIconPicture), QStringLiteral("old.ico"));
}

}  // namespace
