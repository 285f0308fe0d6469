/*
 * Looks a window up in the catalogue for its help page and anchor, and builds from them a path in
 * the help folder and a file URL.
 */
#include "mainwindow/help_topics.h"

#include "platform/desktop/paths.h"
#include "shell/window_catalogue.h"

namespace help_topics {

namespace {

const char kOtherPage[] = "2.3.程序设计思路.htm";

}  // namespace

Topic topic_for_window(const QString& window_name)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window_name);
    // An unknown window and one whose rules name no page end alike; an anchor without a page is
    // dropped.
    if (!rules || rules->help_page.isEmpty()) return {QString::fromUtf8(kOtherPage), QString()};
    return {rules->help_page, rules->help_anchor};
}

QString help_folder()
{
    return paths::in_program_folder(QStringLiteral("help"));
}

Topic help_topic(const ShellState& shell)
{
    return topic_for_window(shell.window_name);
}

QString page_path(const Topic& topic)
{
    return help_folder() + QLatin1Char('/') + topic.page;
}

QUrl page_url(const Topic& topic)
{
    QUrl url = QUrl::fromLocalFile(page_path(topic));
    // The fragment goes in without "#", which QUrl writes itself.
    if (!topic.anchor.isEmpty()) url.setFragment(topic.anchor);
    return url;
}

}  // namespace help_topics
