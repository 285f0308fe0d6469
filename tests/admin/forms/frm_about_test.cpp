// The about box over the main window: caption, program name, version, the
// banner, and a link that opens only a web page.
#include "admin/forms/frm_about.h"
#include "app/main_wiring.h"
#include "data/settings_store.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "startup/version_gate.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Takes the addresses handed to the desktop instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        // The file scheme is caught as well, so that a wrongly opened file address would show up
        // in the list instead of reaching the desktop. Qt finds the slot by its name "open", which
        // is why the class needs Q_OBJECT and the moc include at the end.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        // Handlers are registered for the whole process, so they must go before the object they
        // point to does.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutBox, ShowsNameVersionAndBannerAndItsLinkOpensOnlyAWebPage)
{
    ensure_gui_app();
    ProgramFolder home;
    dialogs::Recorder rec;
    UrlCatcher catcher;
    MDImain main(administrator_login());
    // Answers the agreement with yes, so the test does not wait for a person.
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kOnlineHelp,
                                                QStringLiteral("https://example.com/quenvor")));

    frmAbout d(main);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, waits::kBoundMs));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("关于 "));
    EXPECT_EQ(d.lblTitle()->text(), dialogs::program_caption());
    const start_check::Version v = start_check::program_version();
    // Built from program_version and program_revision, so the expectation follows the build's
    // numbers, a zero minor number included.
    EXPECT_EQ(d.lblVersion()->text(),
              QStringLiteral("版本 %1.%2.%3").arg(v.major).arg(v.minor).arg(start_check::program_revision()));
    EXPECT_EQ(d.picIcon()->pixmap().size(), QSize(359, 59));
    EXPECT_EQ(d.Label2()->text(), QStringLiteral("https://example.com/quenvor"));
    // QPixmap::save does not create folders, so the folder must exist first.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(d.grab().save(QStringLiteral("screenshots/frmabout.png")));

    QTest::mouseClick(d.Label2(), Qt::LeftButton);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://example.com/quenvor")));
    EXPECT_TRUE(d.isVisible()) << "the box stays open";

    // An address that is no web page opens nothing.
    ASSERT_TRUE(
        settings_store::system_set_save(settings_store::cells::kOnlineHelp, QStringLiteral("file:///etc/passwd")));
    // A second box is made after the setting has changed; the first stays open and is closed
    // further down.
    frmAbout other(main);
    other.show();
    // The refused address is not shown either: the label carries the text for an unset one.
    EXPECT_EQ(other.Label2()->text(), QStringLiteral("网址未设置"));
    QTest::mouseClick(other.Label2(), Qt::LeftButton);
    // Calls the handler directly as well, so the refusal does not depend on the label ignoring the
    // mouse.
    other.Label2_Click();
    // Still the one address from the first box, so neither the click nor the direct call opened
    // anything.
    EXPECT_EQ(catcher.opened.size(), 1);

    QTest::mouseClick(d.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    main.set_close_switch(false);
}

}  // namespace

#include "frm_about_test.moc"
