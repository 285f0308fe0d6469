#include "mainwindow/forms/toolbar_command.h"

#include "shell/shell_api.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace toolbar_command {

namespace {

bool takes_typing(const QWidget* w)
{
    if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return false;
    const auto* cell = qobject_cast<const QLineEdit*>(w);
    return !cell || !cell->isReadOnly();
}

QWidget* first_cell(ShellApi& shell)
{
    for (int i = 0; i < shell.row_count(); ++i)
        if (QLineEdit* cell = shell.Text1(i); takes_typing(cell)) return cell;
    return nullptr;
}

// The entry cell w is, or -1.
int entry_cell_of(ShellApi& shell, const QWidget* w)
{
    for (int i = 0; w && i < shell.row_count(); ++i)
        if (shell.Text1(i) == w) return i;
    return -1;
}

// Whether the widget is shown and its child window the one in front.
bool in_front(const QWidget* window)
{
    if (!window || !window->isVisible()) return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
            return !sub->mdiArea() || sub->mdiArea()->currentSubWindow() == sub;
    return true;
}

// Puts the keyboard into a control once its window has it back. A window
// that had a notice or a dialog over it gets the keyboard back from the window
// manager only after the command has ended, and the child windows' area then
// gives it to the window in front: the control takes it after that. Gone at
// the user's first click or key meanwhile, or when the next command starts.
class GiveBack : public QObject {
public:
    explicit GiveBack(QWidget* target) : QObject(target), target_(target)
    {
        delete current();
        current() = this;
        qApp->installEventFilter(this);
    }
    ~GiveBack() override
    {
        if (current() == this) current() = nullptr;
    }

    static void cancel() { delete current(); }

    // Gives the keyboard now where its window has it, and once more after
    // what its coming back sets off; else when it comes back.
    void start()
    {
        take();
        if (QApplication::activeWindow() == target_->window()) QTimer::singleShot(0, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::WindowActivate:
                if (!done_ && watched == target_->window()) QTimer::singleShot(0, this, [this] { finish(); });
                break;
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
                if (event->spontaneous() && qobject_cast<QWidget*>(watched)) {
                    done_ = true;
                    deleteLater();
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    void take() const
    {
        if (takes_typing(target_) && QApplication::focusWidget() != target_) target_->setFocus(Qt::OtherFocusReason);
    }
    void finish()
    {
        if (done_) return;
        done_ = true;
        take();
        deleteLater();
    }
    static QPointer<GiveBack>& current()
    {
        static QPointer<GiveBack> up;
        return up;
    }

    QWidget* target_;
    bool done_ = false;
};

// A press on a button of these toolbars leaves the keyboard where it is, as
// a press on the main window's toolbar does. The buttons take no keyboard,
// but a press hands it to the first control around them that does: the
// child window's frame, which gives it to the window's own control (its list),
// and the entry cell the user was typing in would be left, and judged, for a
// click that meant no leaving. Around the press those controls take none.
// The control that had the keyboard at the press is kept besides.
class PressWatch : public QObject {
public:
    static PressWatch& get()
    {
        static auto* watch = new PressWatch(qApp);
        return *watch;
    }

    static void watch(QAction* button) { button->setProperty(kGivesBack, true); }

    // The control that had the keyboard when `button` was pressed, where it
    // was the last control pressed; whether it was. A press counts once.
    bool pressed(const QAction* button, QPointer<QWidget>& had)
    {
        const auto* tool = qobject_cast<const QToolButton*>(pressed_.data());
        if (!tool || tool->defaultAction() != button) return false;
        pressed_ = nullptr;
        had = had_;
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !event->spontaneous()) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window) return false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) {
                const QPoint at = top->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                pressed_ = top->childAt(at);
                had_ = QApplication::focusWidget();
                if (const auto* tool = qobject_cast<const QToolButton*>(pressed_.data());
                    tool && tool->focusPolicy() == Qt::NoFocus && tool->defaultAction() &&
                    tool->defaultAction()->property(kGivesBack).toBool())
                    keep_keyboard(tool);
                break;
            }
        return false;
    }

private:
    static constexpr const char* kGivesBack = "gives_keyboard_back";

    // The controls around the button take no keyboard until the press has
    // been handled. A press on a window behind the one in front brings it to
    // the front with the keyboard, as any press on it does.
    static void keep_keyboard(const QToolButton* tool)
    {
        if (!in_front(tool)) return;
        QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> taken;
        for (QWidget* w = tool->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (w->focusPolicy() & Qt::ClickFocus) {
                taken.append({w, w->focusPolicy()});
                w->setFocusPolicy(Qt::NoFocus);
            }
        if (taken.isEmpty()) return;
        QTimer::singleShot(0, qApp, [taken] {
            for (const auto& [w, policy] : taken)
                if (w) w->setFocusPolicy(policy);
        });
    }

    explicit PressWatch(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    QPointer<QWidget> pressed_;
    QPointer<QWidget> had_;
};

}  // namespace

void connect(QAction* button, QWidget* window, ShellApi& shell, std::function<void()> command)
{
    PressWatch::get();
    PressWatch::watch(button);
    QObject::connect(button, &QAction::triggered, window, [button, window, &shell, command = std::move(command)] {
        GiveBack::cancel();
        const QPointer<QWidget> guard(window);
        // The control that had the keyboard before the click, or, for a
        // button triggered otherwise, the one that has it. An entry cell is
        // known by its place: a page's layout builds the cells anew.
        QPointer<QWidget> before = QApplication::focusWidget();
        PressWatch::get().pressed(button, before);
        const int cell = entry_cell_of(shell, before);
        command();
        if (!in_front(guard)) return;
        if (cell >= 0) before = cell < shell.row_count() ? shell.Text1(cell) : nullptr;
        QWidget* target = takes_typing(before) ? before.data() : first_cell(shell);
        if (target) (new GiveBack(target))->start();
    });
}

}  // namespace toolbar_command
