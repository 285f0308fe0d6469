// Focus events that are no entering or leaving of a control.
#pragma once

#include <QEvent>
#include <QFocusEvent>

namespace focus_events {

// Whether the focus of this focus event moves because another window (a
// notice, a message box) comes up or goes, or a menu pops up.
inline bool by_another_window(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// A focus-out that leaves the control for another of its own window.
inline bool left_within_window(const QEvent* event)
{
    return event->type() == QEvent::FocusOut && !by_another_window(event);
}

}  // namespace focus_events
