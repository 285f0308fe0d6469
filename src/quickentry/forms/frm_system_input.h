// The pick list of quick entry: a modal list of candidate values for the
// focused entry cell, with a filter box and, for customers, a series combo. A
// double-click takes a row into the entry panel; the list then closes or stays
// open as the commit rules say, and the focus moves on once it has gone.
//
// The filter narrows the rows the candidate list gave when the dialog loaded
// (or the customers of the series chosen in the combo): a row stays when its
// value (its drawing number, for the drawing-number field) contains the
// filter text, in any letter case.
#pragma once

#include "entry/entry_cells.h"
#include "quickentry/pick_sources.h"
#include "shell/shell_state.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTreeWidget;

class Frm_system_input : public QDialog {
    Q_OBJECT

public:
    Frm_system_input(ShellState& shell, entry::Panel& panel, QAbstractButton* save_button, QWidget* parent = nullptr);

    // Sets the list up for the focused cell, places the dialog beside it and
    // fills it; the caller shows the dialog with exec() afterwards.
    void load(bool archive_flag);

    // Fits the column widths to the rows, then the list and dialog widths.
    void Form_Activate();
    // Refills the list from the candidates with the filter box's text.
    void Text1_Change();
    // Fills the series combo and selects its first series.
    void comboadddata();
    // Lists the customers of the series chosen in the combo.
    void Combo1_Click();
    // Takes the selected row into the entry panel.
    void ListView1_DblClick();

    QTreeWidget* ListView1() const { return list_; }
    QLineEdit* Text1() const { return filter_; }
    QComboBox* Combo1() const { return combo_; }
    QLabel* Label2() const { return series_label_; }
    QLabel* Label3() const { return flag_label_; }

    void done(int result) override;

protected:
    bool event(QEvent* event) override;

private:
    class List;

    int focused_cell() const;
    QString field() const;
    void add_columns();
    void show_rows(const pick_sources::Rows& rows);
    void place();
    void keep_on_screen();

    ShellState& shell_;
    entry::Panel& panel_;
    QPointer<QAbstractButton> save_button_;
    QTreeWidget* list_ = nullptr;
    QLabel* filter_label_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QLabel* series_label_ = nullptr;
    QComboBox* combo_ = nullptr;
    QFrame* list_shape_ = nullptr;
    QFrame* filter_shape_ = nullptr;
    QLabel* flag_label_ = nullptr;
    // The rows the filter narrows: the candidates, or the customers of the chosen series.
    pick_sources::Rows candidates_;
    bool archive_flag_ = false;
    // Set once the dialog has been placed; from then on it is kept on screen.
    bool placed_ = false;
};
