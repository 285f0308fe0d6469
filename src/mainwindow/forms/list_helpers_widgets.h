// The list and cell helpers on real widgets: the flat list header, a control's
// place in twips, the frame around a control and the list columns of a layout.
#pragma once

#include "mainwindow/layout_engine.h"

#include <QByteArrayView>

#include <functional>
#include <vector>

class QAbstractItemView;
class QFrame;
class QTreeWidgetItem;
class QWidget;

namespace list_helpers {

// Toggles the button look of a list's column header (QTreeView or QTableView):
// a header of buttons becomes flat, a second call brings the buttons back.
// Anything that is not a list is left alone.
void listview_header_flat(QWidget* list);
// Whether the header of a list is flat now.
bool listview_header_is_flat(const QWidget* list);

// A frame (a box shape) that lets the mouse through to what lies under it.
QFrame* new_shape(QWidget* parent, const char* object_name);

// Gives a control its place and size in twips (whole pixels, nearest).
void place(QWidget* w, int left, int top, int width, int height);

// Places the frame around the control, one pixel (15 twips) on every side.
void shape_around(QWidget* shape, const QWidget* control);

// Appends the columns to a list (QTreeWidget or QTableWidget), widths from twips.
void add_list_columns(QWidget* list, const std::vector<mod_mdimain_set::ListColumn>& columns);

// Enter on the current row of a list, and Space where `with_space` is set (a list
// whose Space ticks nothing), runs `open`: what a double click on that row does.
// The row is selected first, as the double click selects the row under the pointer.
void open_on_keys(QAbstractItemView* list, std::function<void()> open, bool with_space = true);

// A list line of UTF-8 cells, column by column (column 0 the line's text).
QTreeWidgetItem* item_of_cells(const QByteArrayView* cells, int count);

}  // namespace list_helpers
