// The window switch: what the shell and the entry panel hold for each child
// window is kept while it is in front and taken back when it comes to the
// front again, by a key, a click, a command or the close of the window before
// it; and the keyboard, kept per window, goes back where it was.
#include "mainwindow/forms/mdimain.h"

#include "mainwindow/front_state.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/input_pause.h"
#include "shell/window_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

// Tells the main window where the keyboard goes and whether Ctrl is held,
// whatever window of the program the keys are for.
class KeyboardWatch : public QObject {
public:
    KeyboardWatch(QObject* parent, std::function<void(QWidget*, Qt::FocusReason)> focus, std::function<void(bool)> ctrl)
        : QObject(parent), focus_(std::move(focus)), ctrl_(std::move(ctrl))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::FocusIn:
                if (auto* w = qobject_cast<QWidget*>(watched)) focus_(w, static_cast<QFocusEvent*>(event)->reason());
                break;
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                if (!qobject_cast<QWidget*>(watched)) break;  // a window's own copy; its widget comes next
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Control)
                    ctrl_(event->type() == QEvent::KeyPress);
                else
                    ctrl_(key->modifiers() & Qt::ControlModifier);
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    std::function<void(QWidget*, Qt::FocusReason)> focus_;
    std::function<void(bool)> ctrl_;
};

}  // namespace

void MDImain::watch_keyboard()
{
    new KeyboardWatch(
        this, [this](QWidget* now, Qt::FocusReason reason) { focus_arrived(now, reason); },
        [this](bool held) { ctrl_held(held); });
}

void MDImain::keep_front_state()
{
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    keep_state_of(sub && !sub->isHidden() ? sub->widget() : nullptr);
}

void MDImain::follow_front_window()
{
    // A close hands over by itself.
    if (closing_frames_ > 0) return;
    // A command sets up the windows it opens; what else comes to the front
    // while a command, a dialog, a notice or long work holds the shell is
    // followed once they are over (the status bar's refresh looks again).
    if (!shell_.command_path.isEmpty() || QApplication::activeModalWidget() || dialogs::notice_up() ||
        InputPause::active()) {
        follow_due_ = true;
        return;
    }
    follow_due_ = false;
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    QWidget* w = sub && !sub->isHidden() ? sub->widget() : nullptr;
    const QString name = class_of(w);
    const QString speaking = speaking_class();
    if (name.isEmpty() || name == speaking) return;
    auto it = front_states_.find(name);
    if (it == front_states_.end() || it->second.instance != w) return;
    keep_state_of(window(speaking));
    came_to_front(sub);
    restore_front_state(w);
    return_focus();
}

void MDImain::focus_arrived(QWidget* now, Qt::FocusReason reason)
{
    if (restoring_ || !now) return;
    if (entry_->isAncestorOf(now)) {
        KeptFocus f{speaking_class(), -1, nullptr};
        if (now == Combo1() || Combo1()->isAncestorOf(now))
            f.cell = overlay_cell();
        else
            for (int i = 0; i < row_count() && f.cell < 0; ++i)
                if (Text1(i) == now) f.cell = i;
        if (f.cell < 0) f.widget = now;
        focus_ = f;
        return;
    }
    // In the window in front only where the user put it: the window's own
    // code and the switch itself give its list the keyboard too.
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    if (!sub || !sub->isAncestorOf(now)) return;
    const QString name = class_of(sub->widget());
    if (name.isEmpty() || name != speaking_class()) return;
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        focus_ = KeptFocus{name, -1, now};
}

void MDImain::ctrl_held(bool held)
{
    ctrl_held_ = held;
    // Once the keys of the switch are over: the area brings its window to the front as Ctrl goes.
    if (!held && focus_due_) QTimer::singleShot(0, this, [this] { return_focus(); });
}

void MDImain::return_focus()
{
    // A release that never reached the program (let go over another window)
    // holds nothing: the keyboard itself is asked too.
    if (ctrl_held_ && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        focus_due_ = true;
        return;
    }
    ctrl_held_ = false;
    focus_due_ = false;
    if (QApplication::activeModalWidget() || dialogs::notice_up() || InputPause::active()) return;
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    QWidget* front = sub && !sub->isHidden() ? sub->widget() : nullptr;
    const QString name = class_of(front);
    if (name.isEmpty() || name != speaking_class()) return;  // the switch to it comes and brings the keyboard
    const auto takes_keys = [this, sub](QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
               (entry_->isAncestorOf(w) || sub->isAncestorOf(w));
    };
    QWidget* target = nullptr;
    if (focus_.owner == name) target = focus_.cell >= 0 ? Text1(focus_.cell) : focus_.widget.data();
    if (!takes_keys(target)) {
        target = nullptr;
        const int cells = panel_ ? row_count() : 0;
        for (int i = 0; i < cells && !target; ++i)
            if (takes_keys(Text1(i)) && !Text1(i)->isReadOnly()) target = Text1(i);
    }
    // No cell takes typing: the keyboard stays where the switch put it.
    if (target && target != QApplication::focusWidget()) target->setFocus(Qt::OtherFocusReason);
}

bool MDImain::focusNextPrevChild(bool next)
{
    QWidget* from = QApplication::focusWidget();
    if (!from || !entry_->isAncestorOf(from)) return QMainWindow::focusNextPrevChild(next);
    return tab_through_panel_and_front(next);
}

// Tab and Shift+Tab go round the entry panel and the window on screen, whichever of them
// holds the focus: the panel's cells, then the window's controls, then the cells again.
bool MDImain::tab_through_panel_and_front(bool next)
{
    QWidget* from = QApplication::focusWidget();
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    QWidget* front = sub && !sub->isHidden() ? sub : nullptr;
    if (!from || !(entry_->isAncestorOf(from) || (front && front->isAncestorOf(from)))) return false;
    const auto takes_tab = [this, front](QWidget* w) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible() || !w->isEnabled()) return false;
        return entry_->isAncestorOf(w) || (front && front->isAncestorOf(w));
    };
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!takes_tab(w)) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

// The area switches its child windows by Ctrl+Tab and Ctrl+Shift+Tab only for
// keys that reach one of them. The keys of the switch that no control outside
// the area took (the entry panel's, the save button's, the frame's) end up
// here and switch as one Ctrl+Tab does there: back to the child window that
// was in front before. With Ctrl still held down, the next Tab reaches that
// window and the area goes on from there.
// The keyboard leaves the entry panel before the switch begins: the leave of
// its cell judges the value there, and shows its notice, while the shell, the
// panels and the title still speak for the window the value belongs to, and
// what is kept for that window holds the judged value. A leave that puts the
// keyboard back into the panel (a value to be corrected first) keeps the
// window in front, as it keeps any other control from taking the keyboard.
void MDImain::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!(event->modifiers() & Qt::ControlModifier) || (key != Qt::Key_Tab && key != Qt::Key_Backtab))
        return QMainWindow::keyPressEvent(event);
    event->accept();
    QMdiSubWindow* front = mdi_->currentSubWindow();
    QPointer<QMdiSubWindow> next;
    const QList<QMdiSubWindow*> order = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);  // the last in front
    for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
        if (*it != front && !(*it)->isHidden()) next = *it;
    if (!next) return;
    if (QWidget* from = QApplication::focusWidget(); from && entry_->isAncestorOf(from)) {
        from->clearFocus();
        if (QWidget* back = focusWidget(); back && entry_->isAncestorOf(back)) return;
        if (!next || next->isHidden()) return;
    }
    mdi_->setActiveSubWindow(next);
}

QString MDImain::speaking_class() const
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell_.window_name);
    return rules ? rules->class_name : QString();
}

void MDImain::keep_state_of(QWidget* w)
{
    const QString name = class_of(w);
    // Only while the shell still speaks for the window in front.
    if (name.isEmpty() || speaking_class() != name) return;

    FrontState& f = front_states_[name];
    f.instance = w;
    f.shell = shell_;
    f.shell.on_process_number_changed = nullptr;
    f.panel = panel_;
    f.cells.clear();
    for (int i = 0; i < row_count(); ++i) {
        const QLineEdit* cell = Text1(i);
        f.cells.push_back({Label1(i)->text(), cell->text(), cell_background(i), !cell->isHidden(), cell->isEnabled(),
                           cell->isReadOnly()});
    }
    f.save_caption = Cmd_input()->text();
    f.save_enabled = Cmd_input()->isEnabled();
    f.missing_items = missing_items_;
    f.focus = focus_.owner == name ? focus_ : KeptFocus{};
}

void MDImain::came_to_front(QMdiSubWindow* frame)
{
    std::erase_if(front_order_, [frame](const QPointer<QMdiSubWindow>& f) { return !f || f == frame; });
    front_order_.push_back(frame);
    ++front_changes_;
}

void MDImain::front_after_close(QMdiSubWindow* closed)
{
    std::erase_if(front_order_, [closed](const QPointer<QMdiSubWindow>& f) { return !f || f == closed; });
    // The area activates a child of its own choice as the frame goes; the one
    // that was in front before takes over after that.
    ++closing_frames_;
    QTimer::singleShot(0, this, [this, changes = front_changes_] {
        --closing_frames_;
        if (changes != front_changes_) return;  // another child has come to the front meanwhile
        QMdiSubWindow* next = nullptr;
        for (auto it = front_order_.rbegin(); it != front_order_.rend() && !next; ++it)
            if (*it && !(*it)->isHidden() && (*it)->widget()) next = *it;
        if (next) {
            mdi_->setActiveSubWindow(next);
            came_to_front(next);
        }
        restore_front_state(next ? next->widget() : nullptr);
        return_focus();
    });
}

void MDImain::restore_front_state(QWidget* window)
{
    auto it = front_states_.find(class_of(window));
    if (!window || it == front_states_.end() || it->second.instance != window) {
        // No window left, or nothing kept for it: nothing of the closed one stays.
        focus_ = KeptFocus{};
        front_state::forget_window_state(shell_);
        set_missing_items(0);
        clear_entry_panel();
        return;
    }
    const FrontState& f = it->second;
    // The focus that wanders while the panel is built anew is not the user's.
    const bool was_restoring = restoring_;
    restoring_ = true;
    focus_ = f.focus;
    hide_overlay();
    front_state::take_window_state(shell_, f.shell);
    if (f.panel)
        apply_entry_panel(*f.panel);
    else
        clear_entry_panel();
    const bool was_loading = shell_.loading_cells;
    shell_.loading_cells = true;
    for (int i = 0; i < int(f.cells.size()) && i < row_count(); ++i) {
        const FrontState::Cell& c = f.cells[std::size_t(i)];
        Label1(i)->setText(c.caption);
        Text1(i)->setText(c.text);
        set_cell_background(i, c.background);
        Text1(i)->setEnabled(c.enabled);
        Text1(i)->setReadOnly(c.read_only);
        if (f.panel) set_cell_shown(i, c.shown);
    }
    shell_.loading_cells = was_loading;
    if (f.panel) {
        Cmd_input()->setText(f.save_caption);
        Cmd_input()->setEnabled(f.save_enabled);
    }
    set_missing_items(f.missing_items);
    if (f.panel) picturevisual();
    restoring_ = was_restoring;
    refresh_status_bar();
}
