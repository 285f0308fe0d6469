#include "mainwindow/help_topics.h"

#include "platform/paths.h"

namespace help_topics {

namespace {

struct Entry {
    const char* window;
    const char* page;
    const char* anchor;
};

const Entry kTopics[] = {
    {"工作台", "一、软件简介.htm", ""},
    {"系统基础数据", "3.3.系统设置.htm", "_系统基础数据"},
    {"顾客名称", "3.3.系统设置.htm", "_顾客名称"},
    {"产品要求", "3.3.系统设置.htm", "_产品要求"},
    {"颜色设置", "3.3.系统设置.htm", "_颜色设置"},
    {"使用日志", "3.3.系统设置.htm", "_使用日志"},
    {"分发邮件", "3.4.常用工具.htm", "_邮件发送"},
    {"数据记录", "3.5.记录管理.htm", "_检验数据记录"},
    {"项目设置", "3.5.记录管理.htm", "_检验项目设置"},
    {"表结构设置", "3.5.记录管理.htm", "_检验基础设置"},
    {"报告设置", "3.5.记录管理.htm", "_检验报告设置"},
    {"记录基础数据", "3.5.记录管理.htm", "_检验基础数据"},
};

const char kOtherPage[] = "2.3.程序设计思路.htm";

}  // namespace

Topic topic_for_window(const QString& window_name)
{
    for (const Entry& e : kTopics)
        if (window_name == QString::fromUtf8(e.window)) return {QString::fromUtf8(e.page), QString::fromUtf8(e.anchor)};
    return {QString::fromUtf8(kOtherPage), QString()};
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
    if (!topic.anchor.isEmpty()) url.setFragment(topic.anchor);
    return url;
}

}  // namespace help_topics
