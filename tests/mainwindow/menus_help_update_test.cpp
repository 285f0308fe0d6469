// Help topics on the shipped help pages, and the update check against a loopback web server.
#include "mainwindow/help_topics.h"
#include "mainwindow/update_check.h"
#include "platform/dialogs.h"
#include "support/program_folder.h"
#include "support/web_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The help pages as the build put them beside the program (app/help of the build folder).
QString built_help_folder()
{
    // Resolves the running binary through /proc, so the result does not depend on the working
    // directory. Section 0 to -2 drops the file name: /b/tests/t becomes /b/tests, and the path
    // returned is /b/app/help.
    const QString exe_dir =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir::cleanPath(exe_dir + QStringLiteral("/../app/help"));
}

// Copies only the files directly inside the folder, not its subfolders. QFile::copy does not
// replace an existing file, so the target should start out empty.
void copy_folder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// Gives an empty string when the file cannot be opened, the same as for an empty file; callers
// therefore assert that the text is not empty before searching it.
QString read_text(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

TEST(MenusHelp, EveryWindowHasItsPageAndAnchorBesideTheProgram)
{
    ProgramFolder home;
    ASSERT_TRUE(QFileInfo(built_help_folder() + QStringLiteral("/index.htm")).isFile())
        << "help pages not found in " << built_help_folder().toStdString();
    // The expected page paths lie under the temporary program folder, so the built pages must be
    // there before any of them is read.
    copy_folder(built_help_folder(), home.file(QStringLiteral("help")));

    // The part after "#" is the anchor. The last two rows cover an empty window name and a window
    // without a topic of its own: both lead to the same general page, with no anchor.
    const struct {
        const char* window;
        const char* topic;
    } cases[] = {
        {"工作台", "一、软件简介.htm"},
        {"系统基础数据", "3.3.系统设置.htm#_系统基础数据"},
        {"顾客名称", "3.3.系统设置.htm#_顾客名称"},
        {"产品要求", "3.3.系统设置.htm#_产品要求"},
        {"颜色设置", "3.3.系统设置.htm#_颜色设置"},
        {"使用日志", "3.3.系统设置.htm#_使用日志"},
        {"分发邮件", "3.4.常用工具.htm#_邮件发送"},
        {"数据记录", "3.5.记录管理.htm#_检验数据记录"},
        {"项目设置", "3.5.记录管理.htm#_检验项目设置"},
        {"表结构设置", "3.5.记录管理.htm#_检验基础设置"},
        {"报告设置", "3.5.记录管理.htm#_检验报告设置"},
        {"记录基础数据", "3.5.记录管理.htm#_检验基础数据"},
        {"", "2.3.程序设计思路.htm"},
        {"操作员管理", "2.3.程序设计思路.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // A fresh state for each case, so that only the window name decides the topic.
        ShellState shell;
        shell.window_name = QString::fromUtf8(c.window);
        const help_topics::Topic topic = help_topics::help_topic(shell);
        EXPECT_EQ(topic.text(), QString::fromUtf8(c.topic));
        const QString path = help_topics::page_path(topic);
        EXPECT_EQ(path, home.path() + QStringLiteral("/help/") + topic.page);
        const QString html = read_text(path);
        ASSERT_FALSE(html.isEmpty()) << path.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        // The anchor has to match twice: as a name attribute in the page, and as the decoded
        // fragment of the URL that is opened.
        if (!topic.anchor.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(topic.anchor)));
            EXPECT_EQ(help_topics::page_url(topic).fragment(), topic.anchor);
        }
    }
}

TEST(MenusHelp, LinksOfThePagesLeadToPagesAndAnchorsThatExist)
{
    const QString folder = built_help_folder();
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.htm")}, QDir::Files);
    // Without this minimum an empty or missing folder would pass, because the loop below would
    // have nothing to check.
    ASSERT_GE(pages.size(), 6);
    // Capture 1 is the page and capture 2 the anchor: "a.htm#x" gives "a.htm" and "x", while "#x"
    // gives an empty page, which means the page holding the link.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    for (const QString& page : pages) {
        const QString html = read_text(folder + QLatin1Char('/') + page);
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            SCOPED_TRACE((page + QStringLiteral(" → ") + m.captured(0)).toStdString());
            // Each target is read as a file of the help folder, so a link to an outside address
            // would fail here as well.
            const QString text = read_text(folder + QLatin1Char('/') + target);
            ASSERT_FALSE(text.isEmpty());
            if (!m.captured(2).isEmpty()) {
                EXPECT_TRUE(text.contains(QStringLiteral("name=\"%1\"").arg(m.captured(2))));
            }
        }
    }
}

TEST(MenusUpdate, TitlesVersionsAndAddresses)
{
    EXPECT_EQ(update_check::page_title(QStringLiteral("<html><head><TITLE>abc</TITLE></head>")), QStringLiteral("abc"));
    // A title that is never closed counts as no title, not as an empty one.
    EXPECT_EQ(update_check::page_title(QStringLiteral("<title>abc")), std::nullopt);
    EXPECT_EQ(update_check::newest_version_text(QStringLiteral("Quenvor管理系统3.5")), QStringLiteral("3.5"));
    // Versions are plain doubles here, so "3.10" equals 3.1. Leading blanks and trailing words are
    // tolerated, but text that starts with a letter gives 0.
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral("3.10")), 3.1);
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral(" 2.5 beta")), 2.5);
    EXPECT_DOUBLE_EQ(update_check::version_value(QStringLiteral("V3")), 0);
    EXPECT_DOUBLE_EQ(update_check::version_value(update_check::newest_version_text(QStringLiteral("short"))), 0);
    // The file name carries the version with two decimals, so 3.5 becomes 3.50.
    EXPECT_EQ(update_check::download_address(QStringLiteral("https://example.com/dl/"), 3.5),
              QStringLiteral("https://example.com/dl/KX_ZID_3.50.rar"));

    // A web address and the absolute path of an existing folder may be opened. Paths to files,
    // relative paths, empty text and the other schemes listed below give no URL.
    EXPECT_TRUE(update_check::openable_url(QStringLiteral("https://example.com/a")));
    QTemporaryDir dir;
    EXPECT_EQ(update_check::openable_url(dir.path()), QUrl::fromLocalFile(dir.path()));
    for (const char* refused :
         {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "relative/folder", "", "ftp://x/y"})
        EXPECT_FALSE(update_check::openable_url(QString::fromUtf8(refused))) << refused;
}

// Runs the update check against a local web server and records what it does: dialogs in rec,
// status texts in banner, progress values in percents and opened addresses in opened. These lists
// grow over the whole test, so a test that checks twice must clear them or count on the earlier
// entries.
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
        // A fatal failure here keeps the test body from running, so no test works with a server
        // that is not up.
        ASSERT_TRUE(web.start()) << "python3 -m http.server did not start";
        progress.status = [this](const QString& t) { banner << t; };
        progress.show = [this](int p) { percents.push_back(p); };
        progress.hide = [this] { hidden = true; };
    }
    // Points the reachability probe, the version page and the download folder at the same server.
    // The download address keeps its trailing slash because the file name is appended to it.
    update_check::Endpoints where(const QString& page = QStringLiteral("update.html")) const
    {
        return {web.host(), web.url(page), web.url(QStringLiteral("dl/")), QString()};
    }
    // The opener only stores the URL, so no browser starts. The program version defaults to 1.0,
    // which the pages' titles are compared with.
    update_check::Result check(const update_check::Endpoints& e, double program = 1.0)
    {
        return update_check::check_update(
            e, progress, [this](const QUrl& u) { opened.push_back(u); }, program);
    }
};

TEST_F(MenusUpdateCheck, NewerVersionIsOfferedAndOpensTheDownloadInTheBrowser)
{
    web.write_page(
        QStringLiteral("update.html"),
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Quenvor管理系统3.5</title></head></html>"));
    // The scripted answer to the yes/no question; the check goes on to the download only on yes.
    rec.yes_no = {true};
    EXPECT_EQ(check(where()), update_check::Result::Accepted);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), web.url(QStringLiteral("dl/KX_ZID_3.50.rar")));
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 100}));
    EXPECT_TRUE(hidden);
    // The closing empty text takes the running message off the status panel again.
    EXPECT_EQ(banner, (QStringList{QStringLiteral("升级程序运行中，请稍候......"), QString()}));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("有更新程序，需要升级吗?\r\r"));

    // Dropping the earlier calls and answers leaves the second run with its own "no". The opened
    // list is kept on purpose: its size staying at 1 shows that declining opened nothing.
    rec.clear();
    rec.yes_no = {false};
    EXPECT_EQ(check(where()), update_check::Result::Declined);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(MenusUpdateCheck, SameOrOlderVersionIsTheNewest)
{
    // All of these read as 1.0 or less against program version 1.0; an equal version is not
    // offered, and the text after "1.00" is ignored.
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
    // 3.10 reads as 3.1, which is not newer than 3.2.
    web.write_page(QStringLiteral("update.html"), QStringLiteral("<title>Quenvor管理系统3.10</title>"));
    EXPECT_EQ(check(where(), 3.2), update_check::Result::UpToDate);
    // The list was never cleared, so this covers each check of the test.
    EXPECT_TRUE(opened.empty());
}

TEST_F(MenusUpdateCheck, UnreachableHostAndPagesThatCannotBeRead)
{
    update_check::Endpoints down = where();
    // Only the probe address changes, to a port nobody listens on. The page itself could still be
    // fetched, so the result comes from the probe alone.
    down.probe_host = QStringLiteral("127.0.0.1:%1").arg(loopback::free_port());
    EXPECT_EQ(check(down), update_check::Result::Unreachable);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("网络繁忙，请稍后再试"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Question);
    // The probe runs before the running message is shown, so a failed probe leaves the panel
    // untouched.
    EXPECT_TRUE(banner.isEmpty());
    EXPECT_EQ(check(update_check::Endpoints{}), update_check::Result::Unreachable);

    // A missing page and a page without a title: busy after the retries, panel 1 restored.
    web.write_page(QStringLiteral("untitled.html"), QStringLiteral("<html><body>3.5</body></html>"));
    for (const char* page : {"missing.html", "untitled.html"}) {
        SCOPED_TRACE(page);
        rec.clear();
        // Emptied so that the last entry below is from this page's run and not from the previous
        // one.
        banner.clear();
        EXPECT_EQ(check(where(QString::fromUtf8(page))), update_check::Result::Busy);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].style, dialogs::Information);
        EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
        EXPECT_EQ(banner.last(), QString());
    }

    // The web server gone after the probe answered.
    web.stop();
    const update_check::Fetch f = update_check::http_get(web.url(QStringLiteral("update.html")));
    EXPECT_FALSE(f.ok);
    // Only web schemes are fetched: a file address fails even if the file exists.
    EXPECT_FALSE(update_check::http_get(QStringLiteral("file:///etc/hostname")).ok);
}

}  // namespace
