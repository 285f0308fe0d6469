#include "mainwindow/forms/toolbar_row.h"

#include <QLayout>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace toolbar_row {

Placement place(QToolBar* bar, QWidget* place, QWidget* row, int width, int row_offset, int row_left)
{
    Placement p;
    row->adjustSize();
    const QSize row_size = row->sizeHint();
    const bool bar_shown = bar && !bar->isHidden();
    if (bar_shown && place) {
        // The row's room on the line first: does the toolbar with it fit the window?
        // The toolbar hears of the room's new size only while the room is
        // shown: before the window's first show, or once the room went to the
        // overflow, its layout would measure and place the old size.
        QLayout* l = bar->layout();
        place->setFixedSize(row_offset + row_size.width() + 4, std::max(row_size.height(), place->height()));
        if (l) l->invalidate();
        p.row_on_line = bar->sizeHint().width() <= width;
        if (!p.row_on_line) {
            place->setFixedWidth(row_offset);
            if (l) l->invalidate();
        }
    }
    const int bar_height = bar_shown ? bar->sizeHint().height() : 0;
    if (bar_shown) {
        bar->setGeometry(0, 0, width, bar_height);
        // Laid out now, not when the window is next drawn: the row follows the room.
        if (QLayout* l = bar->layout()) l->setGeometry(QRect(0, 0, width, bar_height));
    }
    if (p.row_on_line) {
        // Where the toolbar put the room, the row stands over it.
        const QRect room(place->mapTo(row->parentWidget(), QPoint(0, 0)), place->size());
        row->move(room.left() + row_offset, room.top() + (room.height() - row_size.height()) / 2);
        row->raise();
        p.height = bar_height;
    } else {
        row->move(row_left, bar_height + 2);
        p.height = bar_height + 2 + row_size.height();
    }
    return p;
}

}  // namespace toolbar_row
