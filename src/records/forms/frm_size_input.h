// The record window 数据记录: the records of the open drawing coloured by
// tolerance class (page 检验记录), the drawing's pictures (检验用图) and its
// process steps (过程参数), the mode options and the toolbar. The inspector
// types new records into the main window's entry panel.
#pragma once

#include "archive/drawing_open.h"
#include "mainwindow/layout_engine.h"
#include "records/picture_pane.h"
#include "records/size_input.h"
#include "shell/list_tools.h"
#include "shell/save_context.h"
#include "shell/save_target.h"
#include "shell/search_target.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ShellApi;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace entry {
class Panel;
}

class Frm_size_input : public QWidget, public SaveTarget, public SearchTarget, public ListTools {
    Q_OBJECT
public:
    explicit Frm_size_input(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_size_input() override;

    // ---- Wiring ------------------------------------------------------------
    // The main window's entry cells as the entry rules see them (cleared by the
    // mode switch, filled by a record pick, re-checked after it).
    void set_entry_panel(entry::Panel* panel) { panel_ = panel; }
    // The value lists of text items (序号, 名称, 备注 of a named list).
    void set_value_lists(size_input::ValueListReader reader) { value_lists_ = std::move(reader); }
    // Fills the drawing's report template with the ticked records (button 生成报告).
    void set_report_filler(std::function<void()> fill) { report_filler_ = std::move(fill); }

    // ---- Report ------------------------------------------------------------
    // The drawing's report of the ticked records, written into the export
    // folder and handed to the document program; Picture2 shows meanwhile.
    void dataoutputword();

    // ---- Lists -------------------------------------------------------------
    // Refills the record list from the record table and colours its item cells.
    // Before a drawing has given the list its columns there is nothing to list.
    Q_INVOKABLE void inputdata();
    // How often the records were read into the list since the window was loaded.
    int record_fills() const { return record_fills_; }
    // Whether the list holds the records read since its columns were laid out.
    bool records_listed() const { return records_listed_; }
    // Sets the text colour of one cell of the record list: row from 1, list column from 0.
    void coulour_change(const QString& value, int row, int column, const db::RowSet& item_rows,
                        const db::RowSet& colour_rows, const db::RowSet& value_list);
    // Refills the process list.
    Q_INVOKABLE void xuncheck_records();
    // A process row stored by the process settings dialog, added once it has committed.
    void append_process_row(const saving::ListRow& row);
    int process_row_count() const;
    // Re-checks and recolours the item cells of the entry panel.
    Q_INVOKABLE void textcolourchange();

    // The columns of the record list, as the opening of a drawing lays them out
    // (all columns and rows are replaced).
    void set_record_columns(const std::vector<mod_mdimain_set::ListColumn>& columns);
    // The saver's line, added once its record has committed.
    void add_record_row(const saving::ListRow& row);
    // The picked line after a modification or an audit.
    void replace_selected_row(const saving::ListRow& row);
    // What the save road reads of the record list.
    saving::WindowView record_view() const;
    saving::WindowView save_view() const override { return record_view(); }
    void apply_saved(const saving::SaveOutcome& outcome) override;
    // The text colour of a cell (0 for the list's own colour).
    int cell_colour(int row, int column) const;

    // ---- Search target -----------------------------------------------------
    // Page 检验记录: the found records go into the record list, each item
    // column with its colour rule; page 过程参数: the found steps into the
    // process list; the pictures page takes none.
    void begin_found(const QString& page) override;
    void add_found(const QByteArrayView* cells, int count) override;
    void end_found(std::vector<std::pair<int, entry::ItemRule>> item_rules) override;

    // ---- List tools --------------------------------------------------------
    // The record list ListView1 (every line with its tick box) and the process list ListView2.
    bool has_list(const QString& list) const override;
    QStringList list_captions(const QString& list) const override;
    std::vector<int> list_widths(const QString& list) const override;
    int list_row_count(const QString& list) const override;
    bool list_has_ticks(const QString& list) const override;
    std::vector<bool> list_ticks(const QString& list) const override;
    void visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const override;
    void invert_ticks(const QString& list) override;

    // ---- Modes -------------------------------------------------------------
    // Selects mode option i (0 新增 … 4 审核); the mode switch runs for it.
    void select_mode(int index);
    int selected_mode() const;
    // The 序号 and 日期 of the last record picked in the list; empty for none.
    QStringList picked_record_key() const;
    void Option1_Click(int index);
    // Whether the mode 审核 can be chosen for the open drawing.
    void offer_audit(bool offered);
    // The process list's drawing column shows the series' caption.
    void set_process_drawing_caption(const QString& caption);
    // The delete button: the ticked lines of the current page's list go.
    void Commdel_Click();

    // ---- Pages and panes ---------------------------------------------------
    void Toolbar1_ButtonClick(int button);  // 1…9
    void Form_Resize();
    // Mouse over the splitter bar, y in twips over the bar.
    void Image1_MouseDown(int y);
    void Image1_MouseMove(Qt::MouseButtons buttons, int y);

    // ---- Opening a drawing -------------------------------------------------
    // Shows a drawing the picker has opened: its record columns, its records in
    // mode 新增, the offer of 审核, its pictures and its process list.
    void open_drawing(const drawing_open::Opening& opening);
    // Loads the open drawing's pictures.
    void add_ppt_picture();
    // What the picker calls with an opened drawing: the record window of the
    // shell (loaded when it is not) shows it; false when it cannot be had.
    static std::function<bool(const drawing_open::Opening&)> opener(ShellApi& shell);

    // ---- Pictures ----------------------------------------------------------
    // The pane state of the open drawing (nullopt: no archive row).
    void set_pictures(const std::optional<picture_pane::PictureState>& state);
    const picture_pane::PictureState& pictures() const { return pictures_; }
    void Picture4_DblClick();
    // buttons: the buttons held once the press has happened.
    void Picture4_MouseDown(Qt::MouseButtons buttons, const QPoint& twips, const QPoint& global);
    void Picture4_MouseMove(Qt::MouseButtons buttons, const QPoint& twips);
    void Picture1_Click();
    Q_INVOKABLE void big_Click();
    Q_INVOKABLE void small_Click();
    // Size and position of Picture4 in twips; whether it holds a picture.
    QSize picture_size() const { return picture_twips_; }
    QPoint picture_position() const { return picture_pos_; }
    bool has_picture() const;

    // ---- Controls ----------------------------------------------------------
    QToolBar* Toolbar1() const { return toolbar_; }
    QAction* button(int i) const;
    QFrame* Frame2() const { return frame2_; }
    QRadioButton* Option1(int i) const;
    QPushButton* Commdel() const { return commdel_; }
    // The record list: a view over the lines of records().
    QTreeView* ListView1() const { return list1_; }
    record_list::Model* records() const { return records_; }
    QTreeWidget* ListView2() const { return list2_; }
    QWidget* Picture1() const { return picture1_; }
    QLabel* Picture4() const { return picture4_; }
    QWidget* Picture2() const { return picture2_; }
    QWidget* Image1() const { return image1_; }
    QFrame* Shape1() const { return shape1_; }
    QFrame* Shape2() const { return shape2_; }
    const size_input::Panes& panes() const { return panes_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closing the window closes the drawing: what its opening put into the
    // shell and the entry panel is taken back.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void place_panes();
    // The toolbar and the mode options; true when the panes moved with them.
    bool place_top();
    void place_picture();
    void show_picture_file(const QString& file);
    void report();
    void show_busy(bool shown);
    // Texts and text colours of line r of the record list.
    saving::ListRow record_line(int r) const;
    // The last selected line of the record list, -1 for none.
    int last_selected_record() const;
    void delete_records();
    void ListView1_Click();
    void ListView1_DblClick();
    void ListView2_Click();
    void fill(QTreeWidget* list, const std::vector<saving::ListRow>& rows);
    QTreeWidgetItem* make_item(const saving::ListRow& row) const;
    QStringList entry_captions() const;
    int outer_width() const;
    int outer_height() const;

    ShellApi& main_;
    entry::Panel* panel_ = nullptr;
    size_input::ValueListReader value_lists_;
    std::function<void()> report_filler_;

    QToolBar* toolbar_ = nullptr;
    std::vector<QAction*> buttons_;
    QFrame* frame2_ = nullptr;
    QWidget* place8_ = nullptr;  // the room of button 8 on the toolbar's line
    int panes_shift_ = 0;        // pixels the panes stand lower while the options have a line of their own
    // The page on show. The window lays out by it and not by the shell, which
    // speaks for whichever window is in front when this one is resized.
    QString page_;
    std::vector<QRadioButton*> options_;
    QPushButton* commdel_ = nullptr;
    QTreeView* list1_ = nullptr;
    record_list::Model* records_ = nullptr;
    QTreeWidget* list2_ = nullptr;
    QWidget* picture1_ = nullptr;
    QLabel* picture4_ = nullptr;
    QWidget* picture2_ = nullptr;
    QWidget* image1_ = nullptr;
    QFrame* shape1_ = nullptr;
    QFrame* shape2_ = nullptr;

    size_input::Panes panes_;
    int grab_x_ = 0, grab_y_ = 0;  // shared by the splitter bar and the picture
    picture_pane::PictureState pictures_;
    QSize picture_twips_;
    QPoint picture_pos_;
    bool maximized_once_ = false;
    int record_fills_ = 0;
    bool records_listed_ = false;
    // The list the search is filling, and the process lines waiting to go in together.
    enum class Found { None, Records, Process } found_ = Found::None;
    QList<QTreeWidgetItem*> found_steps_;
};
