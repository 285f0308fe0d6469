// The window the search dialog fills: the lines it found replace what the
// list of one page showed. The dialog finds it as the save command finds its
// save target, by the class of the window the status bar names; it never
// reads the window's widgets.
#pragma once

#include "inspection/classify.h"

#include <QByteArrayView>
#include <QString>

#include <utility>
#include <vector>

class SearchTarget {
public:
    virtual ~SearchTarget() = default;
    // The list of the page is emptied; the found lines follow.
    virtual void begin_found(const QString& page) = 0;
    // One found line: its cells in UTF-8, list column by list column (column 0
    // is the line's text); valid only during the call.
    virtual void add_found(const QByteArrayView* cells, int count) = 0;
    // Every line is in. item_rules: for the record list the colour rule of each
    // item column (list column, rule), by which each of its cells takes the
    // colour of its tolerance class; empty for every other list.
    virtual void end_found(std::vector<std::pair<int, entry::ItemRule>> item_rules) = 0;
};
