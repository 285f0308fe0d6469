#include "entry/forms/entry_panel_events.h"

#include "entry/check_input_value.h"
#include "entry/entry_gate.h"
#include "entry/key_filter.h"
#include "entry/live_check.h"
#include "inspection/captions.h"
#include "inspection/colours.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/focus_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

int twips_to_px(int twips)
{
    return qRound(twips / 15.0);
}

// A key that writes or deletes text, as opposed to one that moves the focus
// or closes something.
bool edits_text(const QKeyEvent* key)
{
    switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            return true;
        default:
            return !key->text().isEmpty();
    }
}

}  // namespace

class EntryPanelEvents::CellPanel : public entry::Panel {
public:
    explicit CellPanel(EntryPanelEvents& owner) : owner_(owner) {}

    int count() const override { return int(owner_.cells_.size()); }
    QString caption(int i) const override
    {
        if (i < 0 || i >= owner_.captions_.size() || !owner_.captions_.at(i)) return QString();
        return owner_.captions_.at(i)->text();
    }
    QString text(int i) const override
    {
        QLineEdit* c = owner_.cell(i);
        return c ? c->text() : QString();
    }
    void set_text(int i, const QString& text) override
    {
        if (QLineEdit* c = owner_.cell(i)) c->setText(text);  // textChanged runs the live check
    }
    void caret_to_end(int i) override
    {
        if (QLineEdit* c = owner_.cell(i)) c->setCursorPosition(int(c->text().size()));
    }
    void take_focus(int i) override
    {
        if (QLineEdit* c = owner_.cell(i)) c->setFocus(Qt::OtherFocusReason);
    }
    void set_background(int i, int colour) override
    {
        QLineEdit* c = owner_.cell(i);
        if (!c) return;
        QPalette p = c->palette();
        p.setColor(QPalette::Base, entry::colour_of_number(colour));
        c->setPalette(p);
    }
    void set_locked(int i, bool locked) override
    {
        if (QLineEdit* c = owner_.cell(i)) c->setReadOnly(locked);
    }
    void set_save_enabled(bool enabled) override
    {
        if (owner_.save_button_) owner_.save_button_->setEnabled(enabled);
    }
    int background(int i) const override { return owner_.background(i); }
    bool is_shown_and_enabled(int i) const override
    {
        // Shown within its window: a cell of a hidden frame counts as hidden,
        // a window not yet on screen does not.
        QLineEdit* c = owner_.cell(i);
        return c && c->isVisibleTo(c->window()) && c->isEnabled();
    }
    bool is_locked(int i) const override
    {
        QLineEdit* c = owner_.cell(i);
        return c && c->isReadOnly();
    }

private:
    EntryPanelEvents& owner_;
};

EntryPanelEvents::EntryPanelEvents(ShellState& shell, QList<QLineEdit*> cells, QList<QLabel*> captions,
                                   QComboBox* overlay, QObject* parent)
    : QObject(parent), shell_(shell), overlay_(overlay), panel_(std::make_unique<CellPanel>(*this))
{
    if (overlay_) {
        overlay_->hide();
        connect(overlay_, &QComboBox::activated, this, [this](int) { combo1_click(); });
    }
    attach(std::move(cells), std::move(captions));
    // The focus that reaches another widget of the panel's window as the window
    // becomes active again (after a notice) passed no leave of the entered cell.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || cells_.contains(now)) return;
        leave_passed(now);
    });
}

void EntryPanelEvents::leave_passed(QWidget* now)
{
    leave_unseen(now);
    leave_unjudged(now);
}

void EntryPanelEvents::leave_unjudged(QWidget* now)
{
    // Each leave may write cells or show a notice: the list is read afresh each time.
    unjudged_.removeIf([](const QPointer<QObject>& c) { return !c; });
    for (;;) {
        int index = -1;
        for (const QPointer<QObject>& c : unjudged_) {
            const QLineEdit* cell = qobject_cast<QLineEdit*>(c.data());
            if (cell && cell != now && cell->window() == now->window()) index = int(cells_.indexOf(c.data()));
        }
        if (index < 0) return;
        text1_lost_focus(index);
    }
}

void EntryPanelEvents::leave_unseen(QWidget* now)
{
    QLineEdit* c = qobject_cast<QLineEdit*>(entered_.data());
    if (!c || c == now || !now || now->window() != c->window()) return;
    const int index = int(cells_.indexOf(c));
    entered_ = nullptr;
    if (index >= 0) text1_lost_focus(index);
}

EntryPanelEvents::~EntryPanelEvents()
{
    detach();
}

void EntryPanelEvents::detach()
{
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    for (const QPointer<QObject>& c : cells_)
        if (c) c->removeEventFilter(this);
    cells_.clear();
    captions_.clear();
    entered_ = nullptr;
    unjudged_.clear();
}

void EntryPanelEvents::attach(QList<QLineEdit*> cells, QList<QLabel*> captions)
{
    detach();
    for (int i = 0; i < cells.size(); ++i) {
        QLineEdit* c = cells.at(i);
        cells_.append(c);
        if (!c) continue;
        c->installEventFilter(this);
        connections_.append(connect(c, &QLineEdit::textChanged, this, [this, i] { text1_change(i); }));
    }
    for (QLabel* l : captions) captions_.append(l);
}

void EntryPanelEvents::set_save_button(QAbstractButton* button)
{
    save_button_ = button;
}

void EntryPanelEvents::set_hooks(entry::LeaveHooks hooks)
{
    hooks_ = std::move(hooks);
}

void EntryPanelEvents::set_double_click(std::function<void(int index)> handler)
{
    double_click_ = std::move(handler);
}

entry::Panel& EntryPanelEvents::panel()
{
    return *panel_;
}

QLineEdit* EntryPanelEvents::cell(int index) const
{
    if (index < 0 || index >= cells_.size()) return nullptr;
    return qobject_cast<QLineEdit*>(cells_.at(index).data());
}

int EntryPanelEvents::background(int index) const
{
    QLineEdit* c = cell(index);
    return c ? entry::number_of_colour(c->palette().color(QPalette::Base)) : entry::kWhite;
}

void EntryPanelEvents::check_input_value(int column, const db::RowSet& item_rows, const db::RowSet& colour_rows,
                                         const db::RowSet& value_list)
{
    entry::check_input_value(*panel_, shell_, column, item_rows, colour_rows, value_list);
}

void EntryPanelEvents::hide_overlay()
{
    if (overlay_) overlay_->hide();
}

void EntryPanelEvents::text1_got_focus(int index)
{
    hide_overlay();
    const entry::FocusOutcome out = entry::got_focus(shell_, index, panel_->caption(index));
    if (out.clear_clipboard) entry::clear_clipboard();
    if (out.overlay_cell) overlay_cell_ = *out.overlay_cell;
    if (out.overlay != entry::OverlayKind::None) combo_cell_show(index, out.overlay);
}

void EntryPanelEvents::combo_cell_show(int index, entry::OverlayKind kind)
{
    QLineEdit* c = cell(index);
    if (!overlay_ || !c) return;
    QWidget* host = overlay_->parentWidget();
    const QPoint global = c->mapToGlobal(QPoint(0, 0));
    const QPoint at = host ? host->mapFromGlobal(global) : global;
    overlay_->setGeometry(at.x() - twips_to_px(entry::kOverlayShiftLeftTwips),
                          at.y() - twips_to_px(entry::kOverlayRaiseTwips),
                          c->width() + twips_to_px(entry::kOverlayExtraWidthTwips), overlay_->sizeHint().height());
    overlay_->clear();
    overlay_->addItems(entry::overlay_entries(kind));
    overlay_->show();
    overlay_->raise();
    // The entry that matches the cell is preselected, so passing through the
    // cell leaves its value as it was; the first one when none matches.
    overlay_->setCurrentIndex(entry::overlay_preselect(shell_, kind, c->text()));
    combo1_click();
}

void EntryPanelEvents::combo1_click()
{
    if (!overlay_) return;
    const auto value = entry::overlay_choice(shell_, overlay_->currentText());
    if (value) panel_->set_text(overlay_cell_, *value);
}

void EntryPanelEvents::text1_change(int index)
{
    follow_overlay(index);
    entry::live_check(shell_, *panel_, index);
}

// The choice over a cell shows the cell's value: a value written into the cell
// (a save that empties or keeps the cells, a pick) takes the matching entry,
// and a value no entry stands for hides the choice, so the cell shows it.
void EntryPanelEvents::follow_overlay(int index)
{
    if (!overlay_ || !overlay_->isVisibleTo(overlay_->parentWidget()) || index != overlay_cell_) return;
    QLineEdit* c = cell(index);
    if (!c) return;
    if (entry::overlay_choice(shell_, overlay_->currentText()) == c->text()) return;
    for (int i = 0; i < overlay_->count(); ++i)
        if (entry::overlay_choice(shell_, overlay_->itemText(i)) == c->text()) {
            overlay_->setCurrentIndex(i);
            return;
        }
    overlay_->hide();
}

void EntryPanelEvents::text1_lost_focus(int index)
{
    if (index >= 0 && index < cells_.size()) unjudged_.removeAll(cells_.at(index));
    entry::leave_check(shell_, *panel_, index, hooks_);
}

QAbstractButton* EntryPanelEvents::pressed_button(const QWidget* cell, const QFocusEvent* event)
{
    if (event->reason() != Qt::MouseFocusReason) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return button && button->window() == cell->window() ? button : nullptr;
}

// The press that took the focus to the button reaches it once the leave has
// ended, but its release came while the notice was up and went nowhere: the
// button would stay pressed and its command would never run. The press is
// taken as the whole click, which runs as soon as the press has been handed on.
void EntryPanelEvents::click_after_notice(QAbstractButton* button)
{
    class PressTaker : public QObject {
    public:
        bool taken = false;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::MouseButtonPress || taken) return false;
            taken = true;
            return true;
        }
    };
    auto* taker = new PressTaker;
    button->installEventFilter(taker);
    QTimer::singleShot(0, this, [taker, button = QPointer<QAbstractButton>(button)] {
        const bool taken = taker->taken;
        delete taker;
        if (taken && button && button->isEnabled()) button->click();
    });
}

void EntryPanelEvents::typed_into(QObject* cell)
{
    if (!unjudged_.contains(cell)) unjudged_.append(cell);
}

bool EntryPanelEvents::filter_text(int index, const QString& typed, QString& out)
{
    QLineEdit* c = cell(index);
    if (!c) return false;
    bool changed = false;
    out.clear();
    for (QChar ch : typed) {
        const entry::KeyOutcome k = entry::key_press(shell_, index, panel_->caption(index), c->text() + out, ch);
        panel_->set_save_enabled(k.save_enabled);
        if (k.key != ch) changed = true;
        if (!k.key.isNull()) out.append(k.key);
    }
    return changed;
}

bool EntryPanelEvents::key_press(int index, QKeyEvent* event)
{
    QLineEdit* c = cell(index);
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    QString typed;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        typed = QChar(entry::kEnter);
    else if (key == Qt::Key_Backspace)
        typed = QChar(entry::kBackspace);
    else if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        typed = QChar(char16_t(key - Qt::Key_A + 1));
    else if (!event->text().isEmpty() && event->text().front().isPrint())
        typed = event->text();
    else
        return false;  // no character: the key does its own work

    QString out;
    const bool changed = filter_text(index, typed, out);
    if (out == QString(QChar(entry::kEnter))) {
        const bool next_visible = cell(index + 1) && cell(index + 1)->isVisibleTo(cell(index + 1)->window());
        const int target = entry::enter_target(index, shell_.entry_cell_count, next_visible);
        if (target >= 0)
            panel_->take_focus(target);
        else if (save_button_)
            save_button_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!changed) return false;
    if (!out.isEmpty() && c) c->insert(out);
    return true;
}

bool EntryPanelEvents::stamp_key(int index, const QKeyEvent* event)
{
    if (!double_click_ || !entry::stamps_on_keys(shell_, panel_->caption(index))) return false;
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
    double_click_(index);
    return true;
}

bool EntryPanelEvents::input_method(int index, QInputMethodEvent* event)
{
    if (resending_ || event->commitString().isEmpty()) return false;
    QString out;
    if (!filter_text(index, event->commitString(), out)) return false;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(out, event->replacementStart(), event->replacementLength());
    resending_ = true;
    QCoreApplication::sendEvent(cell(index), &filtered);
    resending_ = false;
    return true;
}

bool EntryPanelEvents::eventFilter(QObject* watched, QEvent* event)
{
    // A cell being deleted is no line edit any more: its last events are not the panel's.
    QLineEdit* c = qobject_cast<QLineEdit*>(watched);
    const int index = c ? int(cells_.indexOf(watched)) : -1;
    if (index < 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (stamp_key(index, key)) return true;
            if (edits_text(key)) typed_into(c);
            return key_press(index, key);
        }
        case QEvent::InputMethod:
            if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) typed_into(c);
            return input_method(index, static_cast<QInputMethodEvent*>(event));
        case QEvent::FocusIn:
            // Coming back from another window into the cell that was entered is no
            // new entry; a cell that took the focus while another window was up
            // (a notice) is entered now.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
            if (focus_events::by_another_window(event) && entered_ == c) return false;
            // Another cell entered and never left: the focus moved while the
            // window was not active (a notice was up). It is left now, first.
            leave_passed(c);
            static_cast<QObject*>(c)->event(event);  // the cell takes the focus first
            entered_ = c;
            text1_got_focus(index);
            return true;
        case QEvent::FocusOut: {
            if (focus_events::by_another_window(event)) return false;
            static_cast<QObject*>(c)->event(event);  // the cell lets go first
            // A cell that the focus only passed through (a leave check took it
            // back before the cell was entered) has nothing to check.
            if (entered_ != c) return true;
            entered_ = nullptr;
            QAbstractButton* clicked = pressed_button(c, static_cast<QFocusEvent*>(event));
            const int notices_before = dialogs::notices_shown();
            text1_lost_focus(index);
            if (clicked && dialogs::notices_shown() != notices_before) click_after_notice(clicked);
            return true;
        }
        case QEvent::MouseButtonDblClick:
            static_cast<QObject*>(c)->event(event);  // the cell takes the click first
            if (double_click_) double_click_(index);
            return true;
        default:
            return false;
    }
}
