/*
 * Filters the input events of the whole application while a pause object lives. The constructor
 * records the modal window and notice already up; eventFilter compares each event's top-level
 * window with those and with the ones up now, and returns true to drop the event.
 */
#include "platform/desktop/forms/input_pause.h"

#include "platform/desktop/forms/qt_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QWidget>

namespace {

bool is_user_input(QEvent::Type type)
{
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// A key with Ctrl held, or Ctrl itself, for a widget inside an area of child
// windows, which switches its windows by such keys whatever window they are for.
bool switches_child_windows(const QWidget* widget, const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The event of the Ctrl key itself need not carry the modifier, so its key code is tested too.
    if (!(key->modifiers() & Qt::ControlModifier) && key->key() != Qt::Key_Control) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMdiArea*>(w)) return true;
    return false;
}

// A count, since pauses can overlap: when one of two ends, 1 is left and active() stays true.
int pauses = 0;

}  // namespace

InputPause::InputPause() : modal_before_(QApplication::activeModalWidget()), notice_before_(dialogs::notice_window())
{
    ++pauses;
    qApp->installEventFilter(this);
}

InputPause::~InputPause()
{
    qApp->removeEventFilter(this);
    --pauses;
}

bool InputPause::active()
{
    return pauses > 0;
}

bool InputPause::eventFilter(QObject* watched, QEvent* event)
{
    if (!is_user_input(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;  // a window's own copy; its widget is asked next
    const QWidget* top = widget->window();
    const QWidget* modal = QApplication::activeModalWidget();
    const QWidget* notice = dialogs::notice_window();
    // With notice A up before the pause and B opened during it, B gets input; once B closes, A is
    // the latest again but equals notice_before_, so it stays shut out.
    const bool dialog_of_the_work =
        (modal && modal != modal_before_ && top == modal) || (notice && notice != notice_before_ && top == notice);
    return !dialog_of_the_work || switches_child_windows(widget, event);
}
