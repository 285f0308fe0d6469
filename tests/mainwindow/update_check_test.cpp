// The update check against a loopback web server.
#include "mainwindow/update_check.h"
#include "platform/desktop/dialogs.h"
#include "support/web_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Text functions that need no server. The title tag is found in upper case too but needs its
// closing tag, and the version is what follows the name in the title.
TEST(MenusUpdate, TitlesVersionsAndAddresses)
{
    EXPECT_EQ(update_check::page_title(QStringLiteral("<html><head><TITLE>abc</TITLE></head>")), QStringLiteral("abc"));
    EXPECT_EQ(update_check::page_title(QStringLiteral("<title>abc")), std::nullopt);
    EXPECT_EQ(update_check::newest_version_text(QStringLiteral("Quenvor管理系统3.5")), QStringLiteral("3.5"));
    // The number at the start of the text is read as a decimal: 3.10 becomes 3.1, reading stops
    // before beta, and text that starts with a letter gives 0.
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral("3.10")), 3.1);
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral(" 2.5 beta")), 2.5);
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral("V3")), 0);
    // A title too short to hold a version ends as 0 through both functions, not as an error.
    EXPECT_DOUBLE_EQ(update_check::version_value(update_check::newest_version_text(QStringLiteral("short"))), 0);
    // The file name carries two decimals, so 3.5 becomes 3.50.
    EXPECT_EQ(update_check::download_address(QStringLiteral("https://example.com/dl/"), 3.5),
              QStringLiteral("https://example.com/dl/KX_ZID_3.50.rar"));

    EXPECT_TRUE(update_check::openable_url(QStringLiteral("https://example.com/a")));
    QTemporaryDir dir;
    // An existing folder given as a plain absolute path is turned into a file URL. The list below
    // shows the limits: the path of a program, a relative path and a text already written as a
    // file URL give no value.
    EXPECT_EQ(update_check::openable_url(dir.path()), QUrl::fromLocalFile(dir.path()));
    for (const char* refused :
         {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "relative/folder", "", "ftp://x/y"})
        EXPECT_FALSE(update_check::openable_url(QString::fromUtf8(refused))) << refused;
}

// The check runs against a real server on the loopback address. Dialogs go to rec, the progress
// callbacks to banner, percents and hidden, and links to opened, so no browser starts.
struct MenusUpdateCheck : ::testing::Test {
    dialogs::Recorder rec;
    test_web::Server web;
    QStringList banner;
    std::vector<int> percents;
    bool hidden = false;
    Progress progress;
    std::vector<QUrl> opened;

    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so a machine without python3
        // reports this cause and not a row of follow-up failures.
        ASSERT_TRUE(web.start()) << "python3 -m http.server did not start";
        progress.status = [this](const QString& t) { banner << t; };
        progress.show = [this](int p) { percents.push_back(p); };
        progress.hide = [this] { hidden = true; };
    }
    update_check::Endpoints where(const QString& page = QStringLiteral("update.html")) const
    {
        return {web.host(), web.url(page), web.url(QStringLiteral("dl/")), QString()};
    }
    // The program counts as version 1.0 unless a test says otherwise, which makes a 3.5 page newer
    // and a 1.0 page equal.
    update_check::Result check(const update_check::Endpoints& e, start_check::Version program = {1, 0})
    {
        return update_check::check_update(
            e, progress, [this](const QUrl& u) { opened.push_back(u); }, program);
    }
};

// The page says 3.5, the program 1.0. The answer put into yes_no decides between Accepted and
// Declined, and the link is opened only after OK.
TEST_F(MenusUpdateCheck, NewerVersionIsOfferedAndOpensTheDownloadInTheBrowser)
{
    web.write_page(
        QStringLiteral("update.html"),
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Quenvor管理系统3.5</title></head></html>"));
    rec.yes_no = {true};
    EXPECT_EQ(check(where()), update_check::Result::Accepted);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), web.url(QStringLiteral("dl/KX_ZID_3.50.rar")));
    // The whole vector is compared, so a missing, repeated or misplaced step would fail.
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 100}));
    EXPECT_TRUE(hidden);
    // The status text is set once and then emptied, which clears the panel again.
    EXPECT_EQ(banner, (QStringList{QStringLiteral("升级程序运行中，请稍候......"), QString()}));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("ok_cancel")) << "the offer is answered with OK or Cancel";
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("有更新程序，需要升级吗?\r\r"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());

    // Cancel leaves everything as it was.
    rec.clear();
    banner.clear();
    rec.yes_no = {false};
    EXPECT_EQ(check(where()), update_check::Result::Declined);
    // Still the one link from the accepted run, as opened is not cleared in between.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(banner.last(), QString());
}

TEST_F(MenusUpdateCheck, SameOrOlderVersionIsTheNewest)
{
    // No text here exceeds 1.0: 1 and 1.0 equal it, 0.9 is lower, and 1.00 (2024) is read only up
    // to the space.
    for (const char* version : {"1", "1.0", "0.9", "1.00 (2024)"}) {
        SCOPED_TRACE(version);
        rec.clear();
        web.write_page(QStringLiteral("update.html"),
                       QStringLiteral("<title>Quenvor管理系统%1</title>").arg(QString::fromUtf8(version)));
        EXPECT_EQ(check(where()), update_check::Result::UpToDate);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("已经是最新版本了"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
    }
    // Versions compare by major and minor number: 3.10 is not newer than
    // itself, and is newer than 3.9 and 3.2 (no decimal reading as 3.1).
    web.write_page(QStringLiteral("update.html"), QStringLiteral("<title>Quenvor管理系统3.10</title>"));
    EXPECT_EQ(check(where(), {3, 10}), update_check::Result::UpToDate);
    EXPECT_EQ(check(where(), {4, 0}), update_check::Result::UpToDate);
    EXPECT_TRUE(opened.empty());
    // As the decimal 3.1 the page would lie below both 3.9 and 3.2, and either case would come out
    // as UpToDate.
    for (const start_check::Version older : {start_check::Version{3, 9}, start_check::Version{3, 2}}) {
        rec.yes_no = {true};
        EXPECT_EQ(check(where(), older), update_check::Result::Accepted);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), web.url(QStringLiteral("dl/KX_ZID_3.10.rar")));
}

TEST_F(MenusUpdateCheck, UnreachableHostAndPagesThatCannotBeRead)
{
    update_check::Endpoints down = where();
    // No server listens on a port just reported free, so the probe fails. The check ends there,
    // before any status text, as the untouched banner shows.
    down.probe_host = QStringLiteral("127.0.0.1:%1").arg(loopback::free_port());
    EXPECT_EQ(check(down), update_check::Result::Unreachable);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("网络繁忙，请稍后再试"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Question);
    EXPECT_TRUE(banner.isEmpty());
    EXPECT_EQ(check(update_check::Endpoints{}), update_check::Result::Unreachable);

    // A missing page and a page without a title: busy after the retries, panel 1 restored.
    web.write_page(QStringLiteral("untitled.html"), QStringLiteral("<html><body>3.5</body></html>"));
    // The server is up, so the probe passes and the failure lies in reading the page. The 3.5 in
    // the body of untitled.html does not help, because the version is taken from the title.
    for (const char* page : {"missing.html", "untitled.html"}) {
        SCOPED_TRACE(page);
        rec.clear();
        // Emptied for each page so that last() below speaks of this run alone.
        banner.clear();
        EXPECT_EQ(check(where(QString::fromUtf8(page))), update_check::Result::Busy);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].style, dialogs::Information);
        EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
        EXPECT_EQ(banner.last(), QString());
    }

    // The web server gone after the probe answered.
    web.stop();
    // Called directly, because check_update would already stop at its probe now that the server is
    // gone.
    const update_check::Fetch f = update_check::http_get(web.url(QStringLiteral("update.html")));
    EXPECT_FALSE(f.ok);
    // A file address gives no result either, whether or not the file exists.
    EXPECT_FALSE(update_check::http_get(QStringLiteral("file:///etc/hostname")).ok);
}

}  // namespace
