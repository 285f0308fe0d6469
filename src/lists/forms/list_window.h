// The base of every list window: a category selector, the list of the rows of
// that category, the four mode buttons with the delete button, and the main
// window's entry panel as the editor of one row. The rules it runs live in
// lists/list_frame; a window derives from it and supplies its table, its key
// and the hooks where it differs.
#pragma once

#include "lists/list_frame.h"
#include "shell/list_tools.h"
#include "shell/save_target.h"
#include "shell/search_target.h"
#include "shell/shell_api.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QIcon;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace entry {
class Panel;
}

class ListWindow : public QWidget, public SaveTarget, public SearchTarget, public ListTools {
    Q_OBJECT
public:
    struct Config {
        QString window_name;  // caption and status panel 2
        QString table;        // the table the lines are stored in (systemdata.mdb)
        list_frame::RowKey key;
        QString selector_caption = QStringLiteral("系列");  // the caption box beside Combo1
        // A move outside mode 新增 and the time-out of the move notices.
        QString move_refusal = QStringLiteral("仅在选中新增后才执行命令");
        int move_refusal_ms = 800;
        int move_notice_ms = 800;
        // The window's own move refusals follow the first/last-row test, and
        // the list does not take the focus after one.
        bool late_move_refusal = false;
        // "找不到该记录" while the order is stored: a modal box, else an 800 ms notice.
        bool missing_row_modal = true;
        int empty_pick_ms = 800;  // "没有记录可修改"
        list_frame::Margins margins;
        // A click on a column header sorts the list by that column.
        bool column_sort = false;
        // A fifth mode button 审核.
        bool audit_mode = false;
        // Mode 新增 shows tick boxes too (the lines to send), not only 删除.
        bool ticks_in_add = false;
    };

    // panel: the main window's entry cells as the rules see them. A derived
    // window runs Form_Load at the end of its constructor.
    ListWindow(ShellApi& main, entry::Panel* panel, Config config, QWidget* parent = nullptr);
    ~ListWindow() override;

    // ---- Controls ---------------------------------------------------------------------
    QTreeWidget* ListView1() const { return list_; }
    QComboBox* Combo1() const { return combo_; }
    QLineEdit* Text1() const { return caption_; }
    QRadioButton* Option1(int index) const;
    QPushButton* Commdel() const { return commdel_; }
    QToolBar* Toolbar1() const { return toolbar_; }
    QFrame* Shape1() const { return shape_; }

    // ---- Operations -------------------------------------------------------------------
    // A window that keeps only part of the base (颜色设置) loads and lays out its own way.
    virtual void Form_Load();
    virtual void Form_Resize();
    virtual void combo_add_data();
    virtual void Combo1_Click();
    virtual void Option1_Click(int index);
    virtual void ListView1_Click();
    virtual void ListView1_DblClick() {}
    void Commdel_Click();
    // A click on the header of the column (0-based); runs only with column_sort.
    void ListView1_ColumnClick(int column);
    Q_INVOKABLE void Cmd_up_Click();
    Q_INVOKABLE void Cmd_down_Click();
    // Stores the list's order; false when it was not stored (its box was shown).
    bool save_row_order();

    // The text of the category selector (the series of the windows that choose one).
    Q_INVOKABLE QString current_series() const;
    // The number of entries of the category selector.
    int series_count() const;

    // The chosen mode: the index of the checked mode button, -1 for none.
    int selected_mode() const;
    // Checks a mode button and runs its click, as choosing it does.
    void select_mode(int index);
    // The lines of the list and the index of the selected one (-1 for none).
    std::vector<list_frame::Line> lines() const;
    int selected_line() const;
    // The tick of every line, in list order.
    std::vector<bool> ticks() const;
    // Replaces the list's lines.
    void replace_rows(const std::vector<list_frame::Line>& lines);

    // ---- Save target ------------------------------------------------------------------
    saving::WindowView save_view() const override;
    void apply_saved(const saving::SaveOutcome& outcome) override;
    // The list takes the lines of the group it shows; a group the rows were
    // filed under besides joins the selector, the group shown staying shown.
    // In mode 新增 cell 0 then holds the next number of the group shown.
    void apply_imported(const std::vector<saving::SaveOutcome>& saved) override;

    // ---- Search target ----------------------------------------------------------------
    // The one list, as laid out for the page shown, takes the found lines;
    // its columns, widths, sort and check boxes stay as they are.
    void begin_found(const QString& page) override;
    void add_found(const QByteArrayView* cells, int count) override;
    void end_found(std::vector<std::pair<int, entry::ItemRule>> item_rules) override;

    // ---- List tools -------------------------------------------------------------------
    // The one list ListView1, as the window shows it.
    bool has_list(const QString& list) const override;
    QStringList list_captions(const QString& list) const override;
    std::vector<int> list_widths(const QString& list) const override;
    int list_row_count(const QString& list) const override;
    bool list_has_ticks(const QString& list) const override;
    std::vector<bool> list_ticks(const QString& list) const override;
    void visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const override;
    void invert_ticks(const QString& list) override;

protected:
    ShellApi& main() const { return main_; }
    entry::Panel* panel() const { return panel_; }
    const Config& config() const { return config_; }

    // The table the lines are stored in now (a window with pages names the page's),
    // and the database file that holds it.
    virtual QString current_table() const { return config_.table; }
    virtual QString current_path() const;
    // Whether mode 新增 shows tick boxes now (a window with pages decides per page).
    virtual bool ticks_in_add_mode() const { return config_.ticks_in_add; }
    // The key by which a line finds its stored row now.
    virtual list_frame::RowKey row_key() const { return config_.key; }
    // The rows of the category shown; the default reads the table by 系列.
    virtual db::RowSet category_rows(const QString& category) const;
    // A move's refusals of the window's own, and its write after the stored order.
    virtual list_frame::MoveRefusal move_refusal() const { return nullptr; }
    virtual list_frame::AfterStore after_order_store() const { return nullptr; }
    // Whether a category fill and a mode change keep the entry cells' values.
    virtual bool keeps_cells() const { return false; }
    // The entries of the category selector.
    virtual QStringList combo_entries() const = 0;
    // Mode 新增 chosen: the category is read afresh and the cells pre-filled.
    virtual void enter_add_mode();
    // The cells a category fill or a mode leaves locked.
    virtual void lock_cells(int mode);
    // The pre-fill of mode 新增 after a fill: cell 0 the next number, cell 1 the category.
    virtual void prefill_new();
    // The number entry cell 0 offers the next row in 新增: the list's line count + 1.
    virtual QString next_number() const;
    // The stored row of a picked line as entry-cell texts, and the key the
    // modify method finds it by; nullopt when no row was found.
    struct Picked {
        QStringList cells;
        QString key;
    };
    virtual std::optional<Picked> picked_row(const list_frame::Line& line) const;
    // The delete chain's steps.
    virtual list_frame::DeleteSteps delete_steps() const = 0;
    // After a delete committed and the lines left the list.
    virtual void after_delete(const list_frame::DeleteOutcome&) {}

    // A toolbar button in front of the mode options, running its command; the
    // keyboard goes back to the entry cells after it.
    QAction* add_toolbar_button(const QString& caption, const QIcon& icon, std::function<void()> command);
    // Removes the list's columns and lines, lays out the list and the entry
    // panel for the window's current page and puts the columns in the list.
    void lay_out();
    // The choice list over the entry cells is hidden.
    void hide_overlay() { main_.hide_overlay(); }

    void set_cell(int index, const QString& text);
    void empty_cells();
    void fill_list(const db::RowSet& rows);
    // The rest of a category fill once its rows are in the list: the cells
    // emptied, the pre-fill of mode 新增, the locks and the focus.
    void after_fill();
    void set_lines(const std::vector<list_frame::Line>& lines, int selected);

    void resizeEvent(QResizeEvent* event) override;

private:
    void build_controls();
    void run_move(list_frame::Direction direction);
    void show_move(const std::vector<list_frame::Line>& before, const std::vector<list_frame::Line>& after, int from,
                   int to);
    // A new line takes an empty tick box where mode 新增 shows them.
    void offer_tick(QTreeWidgetItem* item) const;
    void sort_mark_column(int column);
    void sort_lines();

    ShellApi& main_;
    Config config_;
    entry::Panel* panel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QFrame* frame2_ = nullptr;
    std::vector<QRadioButton*> options_;
    QPushButton* commdel_ = nullptr;
    QLineEdit* caption_ = nullptr;
    QComboBox* combo_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QFrame* shape_ = nullptr;
    // The column sort: it lives with the window and is never stored.
    int sort_column_ = 0;
    bool sort_descending_ = false;
    bool sort_in_force_ = false;
    // Found lines waiting to go into the list together.
    QList<QTreeWidgetItem*> found_;
};
