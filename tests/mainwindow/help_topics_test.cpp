// Help topics on the shipped help pages.
#include "mainwindow/help_topics.h"
#include "entry/leave_check.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The help pages as the build put them beside the program (app/help of the build folder).
QString built_help_folder()
{
    // Resolves the link to the running test program and drops the last path part, so the result
    // does not hang on the working directory. A program at /b/tests/t gives /b/tests here, and
    // cleanPath then turns /b/tests/../app/help into /b/app/help.
    const QString exe_dir =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir::cleanPath(exe_dir + QStringLiteral("/../app/help"));
}

// Copies plain files only, without subfolders. QFile::copy does not overwrite a file that is
// already there, and its result is not looked at here: a page that did not arrive shows up later
// as an empty text.
void copy_folder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// An unreadable file and an empty one both give an empty string, so callers assert on the text
// before they search it.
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
    // page_path is expected to answer with a path below the program folder, so the pages have to
    // lie in the temporary one before the lookups start.
    copy_folder(built_help_folder(), home.file(QStringLiteral("help")));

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
        ShellState shell;
        shell.window_name = QString::fromUtf8(c.window);
        const help_topics::Topic topic = help_topics::help_topic(shell);
        EXPECT_EQ(topic.text(), QString::fromUtf8(c.topic));
        const QString path = help_topics::page_path(topic);
        // Only the page part goes into the path; the anchor is no part of the file name and is
        // compared on the URL below.
        EXPECT_EQ(path, home.path() + QStringLiteral("/help/") + topic.page);
        const QString html = read_text(path);
        ASSERT_FALSE(html.isEmpty()) << path.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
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
    // Without this an empty or wrong folder would give no pages, and the loop would pass with
    // nothing checked.
    ASSERT_GE(pages.size(), 6);
    // Group 1 is the page, group 2 the anchor. A link to a.htm#_x gives a.htm and _x, while a link
    // to #_x gives an empty page, which is then read as the page that holds the link.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    for (const QString& page : pages) {
        const QString html = read_text(folder + QLatin1Char('/') + page);
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            SCOPED_TRACE((page + QStringLiteral(" → ") + m.captured(0)).toStdString());
            const QString text = read_text(folder + QLatin1Char('/') + target);
            // A missing target reads as empty text, so the test stops at the first dead link. A
            // web address would fail here as well, since it is looked up as a file in the folder.
            ASSERT_FALSE(text.isEmpty());
            if (!m.captured(2).isEmpty()) {
                EXPECT_TRUE(text.contains(QStringLiteral("name=\"%1\"").arg(m.captured(2))));
            }
        }
    }
}

// A text item finds its value list by what follows "▲" in its 前缀 (its
// caption is that prefix), not by its name: the help says so, with an
// example the program reads as the help tells.
TEST(MenusHelp, TextItemsFindTheirListByThePrefixAsTheHelpTells)
{
    const QString records = read_text(built_help_folder() + QStringLiteral("/3.5.记录管理.htm"));
    const QString design = read_text(built_help_folder() + QStringLiteral("/2.3.程序设计思路.htm"));
    ASSERT_FALSE(records.isEmpty() || design.isEmpty());
    EXPECT_FALSE(records.contains(QStringLiteral("列表名称与检验项目名称相同")));
    EXPECT_FALSE(design.contains(QStringLiteral("同名的取值列表")));
    EXPECT_TRUE(records.contains(QStringLiteral("前缀录入“▲”和列表名称，如取值列表“外观”对应前缀“▲外观”")));
    EXPECT_TRUE(records.contains(QStringLiteral("文本型项目的前缀是“▲”加它的取值列表名称，如“▲外观”")));
    // The leading ▲ is cut off and the rest is the list name: ▲外观 gives 外观.
    EXPECT_EQ(entry::text_item_list_name(QStringLiteral("▲外观")), QStringLiteral("外观"));
    EXPECT_EQ(entry::text_item_list_name(QStringLiteral("▲")), QString()) << "a prefix of ▲ alone names no list";
}

}  // namespace
