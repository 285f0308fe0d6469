// The help pages beside the program (folder help) and the page and anchor
// that belong to each window.
#pragma once

#include "shell/shell_state.h"

#include <QString>
#include <QUrl>

namespace help_topics {

struct Topic {
    QString page;    // file name inside the help folder, e.g. "3.3.系统设置.htm"
    QString anchor;  // without "#"; empty for the top of the page

    // "page" or "page#anchor".
    QString text() const { return anchor.isEmpty() ? page : page + QLatin1Char('#') + anchor; }
};

// The topic of a window by its name, as its rules name it; any window
// without one gets the page on the program's design.
Topic topic_for_window(const QString& window_name);

// The folder of the help pages: the program folder + "/help".
QString help_folder();

// The topic of the current window (status panel 2).
Topic help_topic(const ShellState& shell);

// The full path of the topic's page inside the help folder, and the address
// of the page with the anchor as its fragment.
QString page_path(const Topic& topic);
QUrl page_url(const Topic& topic);

}  // namespace help_topics
