// The entry area at the left of the main window (Picture2): the panel of entry
// rows (Picture1) with its heading, missing-items warning, save button and the
// choice overlay Combo1, the scroll bar beside it and the splitter grip that
// widens it. The main window owns one; the layout engine decides the rows.
#pragma once

#include "mainwindow/layout_engine.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class EntryArea : public QWidget {
    Q_OBJECT
public:
    explicit EntryArea(QWidget* parent = nullptr);

    QWidget* Picture1() const { return picture1_; }
    QScrollBar* VScroll1() const { return vscroll1_; }
    QWidget* Image1() const { return image1_; }
    QFrame* Line1() const { return line1_; }
    QFrame* Shape1() const { return shape1_; }
    QLabel* Label2() const { return label2_; }
    QLabel* Label10() const { return label10_; }
    QComboBox* Combo1() const { return combo1_; }
    QPushButton* Cmd_input() const { return cmd_input_; }

    // The rows: caption, cell and frame of row i (nullptr out of range).
    int row_count() const { return int(cells_.size()); }
    QLabel* Label1(int i) const;
    QLineEdit* Text1(int i) const;
    QFrame* Shape3(int i) const;
    void set_cell_background(int i, const QColor& colour);
    QColor cell_background(int i) const;

    // The cell served by the choice overlay Combo1.
    int overlay_cell() const { return overlay_cell_; }
    void set_overlay_cell(int i) { overlay_cell_ = i; }

    // The missing-items warning: "(还需录入n项)" for a count of 1 or more,
    // hidden otherwise; its text while shown, else empty.
    void set_missing_items(int count);
    QString missing_items_warning() const;

    int picture1_width_twips() const;
    void set_line1_end(int x2_twips);
    int caption_width_twips(const QString& caption) const;

    // The geometry of the scroll bar, grip and panel once the main window has
    // its size (height in pixels of the room beside the child windows).
    void fit_height(int height_px);
    // Shows or hides the panel, scroll bar, line and the area itself.
    void set_parts_visible(bool visible);

    // Builds the rows of a layout (see MDImain::apply_entry_panel).
    void apply_panel(const mod_mdimain_set::EntryPanel& panel);
    // Only an empty row 0 stays; overlay, warning and save button are off and
    // the area is hidden.
    void clear_panel();
    // Enables the first count cells as the operation allows.
    void audit_lock(int count, const QString& current_operation);

    // The number of entry cells of the current layout, which the grip resizes.
    void set_cell_count(std::function<int()> count) { cell_count_ = std::move(count); }
    // The splitter grip (X in twips relative to Image1).
    void Image1_MouseDown(int button, double x);
    void Image1_MouseMove(int button, double x);
    void VScroll1_Change();
    void Picture2_Resize();
    // Scrolls the panel so that a widget of it (a cell, the save button) is in
    // sight; the focus brings every widget it reaches into sight this way.
    void keep_in_sight(QWidget* widget);

Q_SIGNALS:
    // The rows are about to be rebuilt: their cells may go right after.
    void rows_leaving();
    // The rows were rebuilt: their cells are new widgets.
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void add_row();
    void reset_to_first_row();
    int screen_width_twips() const;

    double drag_start_ = 0;
    int overlay_cell_ = 0;
    std::function<int()> cell_count_;

    QWidget* picture1_ = nullptr;
    QScrollBar* vscroll1_ = nullptr;
    QWidget* image1_ = nullptr;
    QFrame* line1_ = nullptr;
    QFrame* shape1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label10_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QPushButton* cmd_input_ = nullptr;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> cells_;
    std::vector<QFrame*> frames_;
};
