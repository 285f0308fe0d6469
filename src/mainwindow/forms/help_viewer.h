// The help window: the help pages beside the program, shown at a topic.
#pragma once

#include "mainwindow/help_topics.h"

#include <QDialog>

class QTextBrowser;

class HelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the page of the topic, scrolled to its anchor; false when the page
    // is not there.
    bool show_topic(const help_topics::Topic& topic);
    QTextBrowser* browser() const { return browser_; }

    // The one help window of the program, opened (or brought forward) at the
    // topic. When the page is missing, "无法打开帮助文件！" is shown instead (with
    // the icon of missing_style, a dialogs style) and nullptr returned.
    static HelpViewer* open(QWidget* parent, const help_topics::Topic& topic, int missing_style = 0);

private:
    QTextBrowser* browser_ = nullptr;
};
