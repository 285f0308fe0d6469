/*
 * Keeps one modeless help window and moves it between topics and parent windows. HelpViewer::open
 * checks that the page exists, creates or reparents the window, lets show_topic load the page and
 * then brings the window to the front.
 */
#include "mainwindow/forms/help_viewer.h"

#include "platform/desktop/dialogs.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(dialogs::program_caption() + QStringLiteral(" - 使用帮助"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("help_browser"));
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(820, 620);
}

bool HelpViewer::show_topic(const help_topics::Topic& topic)
{
    if (!QFileInfo(help_topics::page_path(topic)).isFile()) return false;
    browser_->setSearchPaths({help_topics::help_folder()});
    browser_->setSource(help_topics::page_url(topic));
    if (!topic.anchor.isEmpty()) browser_->scrollToAnchor(topic.anchor);
    return true;
}

HelpViewer* HelpViewer::open(QWidget* parent, const help_topics::Topic& topic, int missing_style)
{
    // Closing deletes the viewer, and the QPointer then reads null, so the next call builds a new
    // one.
    static QPointer<HelpViewer> viewer;
    // Tested before the window is touched, so a missing page leaves an open viewer on its old
    // topic.
    if (!QFileInfo(help_topics::page_path(topic)).isFile()) {
        dialogs::message(QStringLiteral("无法打开帮助文件！"), QString(), missing_style);
        return nullptr;
    }
    if (!viewer)
        viewer = new HelpViewer(parent);
    else if (viewer->parentWidget() != parent)
        // Opened again from another window (a modal dialog, say): it goes with
        // that window, which would otherwise block it.
        viewer->setParent(parent, viewer->windowFlags());
    viewer->show_topic(topic);
    // setParent hides a widget, so a reparented viewer needs this call even if it was open before.
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}
