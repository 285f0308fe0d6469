// Answering the modal dialogs a window test brings up, and the picker that
// opens a drawing for recording.
#pragma once

#include "archive/forms/frm_product_name.h"
#include "mainwindow/forms/mdimain.h"
#include "support/focus.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// Runs `drive` on the first modal dialog of class W that comes up while
// `open` runs, however long `open` takes to bring it up, once it is the
// active window, and closes it if it is still open; false when none came up.
template <class W>
bool with_modal(const std::function<void()>& open, const std::function<void(W&)>& drive)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w) return;
        poll.stop();
        seen = true;
        // Driven as the user drives it: with the dialog the active window.
        focus::activate(w);
        drive(*w);
        if (w->isVisible()) w->reject();
    });
    poll.start();
    open();
    return seen;
}

// 记录管理 → 数据记录 and a double-click on the drawing's row of the picker;
// false when the picker never came up.
inline bool open_drawing(MDImain& main, const QString& drawing)
{
    QAction* item = main.menuBar()->findChild<QAction*>(QStringLiteral("product_report_0"));
    if (!item || !item->isEnabled()) return false;
    const bool shown = with_modal<Frm_product_name>([item] { item->trigger(); },
                                                    [&drawing](Frm_product_name& picker) {
                                                        QTreeWidget* list = picker.ListView1();
                                                        for (int r = 0; r < list->topLevelItemCount(); ++r)
                                                            if (list->topLevelItem(r)->text(3) == drawing)
                                                                list->setCurrentItem(list->topLevelItem(r));
                                                        picker.ListView1_DblClick();
                                                    });
    QApplication::processEvents();
    return shown;
}
