// The events of the entry panel's cells: entering a cell (clipboard clearing and
// the choice overlay), the key filter with Enter moving on, the live check on
// every change and the checks on leaving a cell. The window owns the widgets;
// this object attaches to them and runs the rules of the entry panel.
#pragma once

#include "entry/entry_cells.h"
#include "entry/focus_overlay.h"
#include "entry/leave_check.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

class EntryPanelEvents : public QObject {
    Q_OBJECT
public:
    // cells: the entry cells Text1 (index = position in the list); captions:
    // their captions Label1, "(n)" + field name; overlay: the choice overlay
    // Combo1, hidden while it serves no cell.
    EntryPanelEvents(ShellState& shell, QList<QLineEdit*> cells, QList<QLabel*> captions, QComboBox* overlay,
                     QObject* parent = nullptr);
    ~EntryPanelEvents() override;

    // Attaches to a rebuilt panel; the old cells are let go.
    void attach(QList<QLineEdit*> cells, QList<QLabel*> captions);
    // Lets go of the cells, before they are deleted; nothing reaches them until
    // the next attach.
    void detach();
    // The save button Cmd_input: Enter in the last cell moves there; its enabled
    // state follows the key filter and the live check.
    void set_save_button(QAbstractButton* button);
    // Value lists and the 顾客名称 window's series selector and list.
    void set_hooks(entry::LeaveHooks hooks);
    // A double-click on a cell, with the cell's index; kept across attach().
    void set_double_click(std::function<void(int index)> handler);

    // The cell the overlay serves (0 until a cell that can take it is entered).
    int overlay_cell() const { return overlay_cell_; }
    void hide_overlay();

    // The cells as the rules see them (writing a text runs the live check).
    entry::Panel& panel();
    // Background colour number of a cell (red + 256 × green + 65536 × blue).
    int background(int index) const;
    // The measured-value check of the cell with the record column `column` (cell column − 2).
    void check_input_value(int column, const db::RowSet& item_rows, const db::RowSet& colour_rows,
                           const db::RowSet& value_list);

    // The events; the cells raise them, the window may raise them too.
    void text1_got_focus(int index);
    void text1_change(int index);
    void text1_lost_focus(int index);
    void combo1_click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CellPanel;

    // Enter or Space on the 审核 cell in the mode 审核 stamps it, as its double click does.
    bool stamp_key(int index, const QKeyEvent* event);
    bool key_press(int index, QKeyEvent* event);
    bool input_method(int index, QInputMethodEvent* event);
    // Runs the key filter over typed characters; false when nothing changes.
    bool filter_text(int index, const QString& typed, QString& out);
    void combo_cell_show(int index, entry::OverlayKind kind);
    void follow_overlay(int index);
    // Runs the leave of the entered cell when the focus has gone to `now`, another
    // widget of its window, without leaving it first.
    void leave_unseen(QWidget* now);
    // Runs the leave of every cell of now's window whose text changed while it
    // held the keyboard and that has not been left since, but now itself.
    void leave_unjudged(QWidget* now);
    // Both, in that order: the focus reached `now` past cells whose leave did not run.
    void leave_passed(QWidget* now);
    // The button a mouse press moved the focus to from `cell`, in its window; nullptr for any other move.
    static QAbstractButton* pressed_button(const QWidget* cell, const QFocusEvent* event);
    // Runs the click of a button pressed while a notice of the leave took the release.
    void click_after_notice(QAbstractButton* button);
    // A key that writes text reached the cell.
    void typed_into(QObject* cell);
    QLineEdit* cell(int index) const;

    ShellState& shell_;
    // The cells are watched as QObjects and read as line edits only through
    // cell(): a cell being taken apart is no QLineEdit any more, and must not
    // be cast to one while its focus events still pass the filter.
    QList<QPointer<QObject>> cells_;
    QList<QPointer<QLabel>> captions_;
    QPointer<QComboBox> overlay_;
    QPointer<QAbstractButton> save_button_;
    QPointer<QObject> entered_;  // the cell whose GotFocus ran last
    // Cells keys were typed into (keys held during a notice among them, typed
    // once it closed) and not left since: a cell the focus leaves while its
    // window is not active passes no leave event.
    QList<QPointer<QObject>> unjudged_;
    QList<QMetaObject::Connection> connections_;
    entry::LeaveHooks hooks_;
    std::function<void(int)> double_click_;
    std::unique_ptr<CellPanel> panel_;
    int overlay_cell_ = 0;
    bool resending_ = false;
};
