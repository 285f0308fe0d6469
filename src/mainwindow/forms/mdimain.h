// The main window: the shell of every other window. It holds the shared state
// (ShellState), the status bar drawn from it, the toolbar, the entry area with
// its cells, the child windows and the registry that finds the one instance of
// each window by its class. The window switch, and the keyboard's way back
// after it, are in window_switch.cpp.
#pragma once

#include "mainwindow/forms/entry_area.h"
#include "mainwindow/layout_engine.h"
#include "platform/desktop/progress.h"
#include "shell/shell_api.h"
#include "shell/shell_state.h"
#include "startup/login_result.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolBar;

class MDImain : public QMainWindow, public ShellApi {
    Q_OBJECT
public:
    explicit MDImain(const LoginResult& login, QWidget* parent = nullptr);
    ~MDImain() override;

    ShellState& shell() override { return shell_; }
    const ShellState& shell() const { return shell_; }
    QWidget* shell_widget() override { return this; }

    // ---- Start -------------------------------------------------------------
    // The start of the window: workbench, maximized frame, toolbar pictures,
    // entry area, clock, the usage-log row of the login, option flags, version
    // record and desktop shortcut. Runs once, by itself right after the window
    // is first shown, or when called.
    void MDIForm_Load();
    bool loaded() const { return loaded_; }
    // The agreement window (Frm_start_Permit) shown modally; true when it was
    // accepted. Tests may replace the window by a function of their own.
    bool show_agreement();
    void set_agreement(std::function<bool()> agreement) { agreement_ = std::move(agreement); }

    // ---- Window registry ---------------------------------------------------
    // Each window class is registered once (src/app/main.cpp); the registry
    // holds its one loaded instance. Classes are named as their Q_OBJECT class.
    using WindowFactory = std::function<QWidget*(ShellApi&)>;
    void register_window(const QString& class_name, WindowFactory make);
    template <class W>
    void register_window()
    {
        register_window(QString::fromLatin1(W::staticMetaObject.className()),
                        [](ShellApi& m) -> QWidget* { return new W(m); });
    }
    bool is_registered(const QString& class_name) const;
    // The loaded instance, or nullptr.
    QWidget* window(const QString& class_name) const override;
    // The size the main window opens at before it is maximized (the size it
    // keeps where nothing maximizes it): the status panels' texts fit.
    QSize first_size(const QRect& available) const;
    using ShellApi::window;
    // A fresh instance (any loaded one is unloaded first), not shown: for modal
    // dialogs, which the caller runs with exec() and deletes.
    QWidget* create_window(const QString& class_name) override;
    // A fresh instance shown as a modeless child window and made the active one.
    QWidget* load_window(const QString& class_name) override;
    using ShellApi::load_window;
    QString window_text(const QString& class_name, const char* operation) const override;
    // The loaded instance brought to the front, or a new one when none is loaded.
    QWidget* show_window(const QString& class_name);
    void unload_window(const QString& class_name);
    // Unloads every window shown as a child window (modal dialogs stay).
    void close_child_windows();
    // Keeps what the shell and the entry panel hold for the child window in
    // front, before a command may change them or bring another window to the
    // front. When a child window closes, the one that comes to the front takes
    // back what was kept for it; with none left the entry panel is empty.
    void keep_front_state();
    QMdiArea* mdi_area() const { return mdi_; }
    // The window switch: once a child window has come to the front by any key,
    // click or command (Ctrl+Tab, the focus chain, the toolbar) while the shell
    // still speaks for another, what was kept for the other is kept afresh and
    // the one in front takes back its own: panels, labels, entry panel and so
    // the save target, and the keyboard goes where it was when that window was
    // left (or to its first entry cell that takes typing), once Ctrl is let go.
    // A window that has just opened sets itself up. While a command, a modal
    // dialog, a notice or long work holds the shell, the switch waits and
    // follows the window in front once they are over.
    void follow_front_window();

    // ---- Menu handlers -----------------------------------------------------
    // The menus install their handlers; the toolbar and the close box call them
    // with fixed indexes. Until a handler is installed, the defaults below run:
    // 常用工具 0/1 move rows, 系统设置 8 is the exit; the others offer nothing and
    // their toolbar buttons are disabled.
    enum class Menu { system_set, system_safe_set, system_data_input, caozhuo, use_tool, product_report, help_other };
    using MenuHandler = std::function<void(int index)>;
    void set_menu_handler(Menu menu, MenuHandler handler);
    bool has_menu_handler(Menu menu) const;
    void caozhuo_Click(int index);
    void product_report_Click(int index);
    void help_other_Click(int index);
    void system_data_input_Click(int index);
    // The hidden menu 放大缩小 that the record window opens over its picture.
    QMenu* big_small() const { return big_small_; }
    void popup_zoom_menu(const QPoint& global) override;
    void big_Click();
    void small_Click();

    // ---- Exit --------------------------------------------------------------
    // 退出系统 (maintenance::system_exit): the question, and on Yes the queued
    // mail, panel 8 退出, the usage-log row and the end of the program.
    void exit_command();
    // Closes the window without a question and ends the event loop.
    void end_program();
    // While on (from the start), closing the window runs the exit command; the
    // refusal of the agreement switches it off just before it closes the window.
    void set_close_switch(bool on) { close_switch_ = on; }
    bool close_switch() const { return close_switch_; }

    // ---- Status bar --------------------------------------------------------
    // Draws the panels from the shell state (also done every 250 ms).
    void refresh_status_bar() override;
    // The text of panel 1…9 as shown.
    QString panel_text(int panel) const;
    QLabel* panel(int panel) const;
    // Panel 1: the banner, or the progress text of a long operation.
    void set_banner(const QString& text);
    QString banner_text() const;
    QProgressBar* ProgressBar1() const { return progress_; }
    // The clock tick (every 5 s); long operations may hold the clock.
    void Timer1_Timer();
    void set_clock_running(bool running);

    // ---- Toolbar -----------------------------------------------------------
    QToolBar* Toolbar1() const { return toolbar_; }
    // Button 1…10.
    void Toolbar1_ButtonClick(int button);

    // ---- Entry area --------------------------------------------------------
    EntryArea* entry_area() const { return entry_; }
    QWidget* Picture2() const { return entry_; }
    QWidget* Picture1() const { return entry_->Picture1(); }
    QScrollBar* VScroll1() const { return entry_->VScroll1(); }
    QWidget* Image1() const { return entry_->Image1(); }
    QFrame* Line1() const { return entry_->Line1(); }
    QFrame* Shape1() const { return entry_->Shape1(); }
    // The rows of the entry panel: caption, cell and frame of row i.
    int row_count() const override { return entry_->row_count(); }
    QLabel* Label1(int i) const override { return entry_->Label1(i); }
    QLineEdit* Text1(int i) const override { return entry_->Text1(i); }
    QFrame* Shape3(int i) const { return entry_->Shape3(i); }
    void set_cell_shown(int i, bool shown) override;
    QPushButton* Cmd_input() const { return entry_->Cmd_input(); }
    QComboBox* Combo1() const { return entry_->Combo1(); }
    QLabel* Label2() const { return entry_->Label2(); }
    // The missing-items warning of the open drawing.
    QLabel* Label10() const { return entry_->Label10(); }
    void set_missing_items(int count) override;
    QString missing_items_warning() const override { return entry_->missing_items_warning(); }
    // The cell served by the choice overlay Combo1.
    int overlay_cell() const { return entry_->overlay_cell(); }
    void set_overlay_cell(int i) { entry_->set_overlay_cell(i); }
    void set_cell_background(int i, const QColor& colour) { entry_->set_cell_background(i, colour); }
    QColor cell_background(int i) const { return entry_->cell_background(i); }

    int picture1_width_twips() const override { return entry_->picture1_width_twips(); }
    void set_line1_end(int x2_twips) override { entry_->set_line1_end(x2_twips); }
    int caption_width_twips(const QString& caption) const { return entry_->caption_width_twips(caption); }
    mod_mdimain_set::PanelMetrics panel_metrics() const override;

    // Builds the entry rows of a layout: removes the rows of the previous one,
    // resets row 0, places captions, cells, frames and the save button and sets
    // the panel height and scroll range.
    void apply_entry_panel(const mod_mdimain_set::EntryPanel& panel) override;
    // Takes back the layout of a window that has closed: the entry panel keeps
    // only an empty row 0, the save button is disabled and the entry area is
    // hidden until the next window lays it out again.
    void clear_entry_panel() override;
    void hide_overlay() override;
    // The layout engine for the current window: the columns are added to list
    // (a QTreeWidget or QTableWidget, may be null) and the entry panel is
    // rebuilt. nullopt when nothing was laid out (the previous panel stays).
    // In 项目设置 the series is the current series of Frm_size_check_set.
    std::optional<mod_mdimain_set::GridLayout> mdimain_grid_set(QWidget* list = nullptr);
    std::optional<mod_mdimain_set::GridLayout> mdimain_grid_set(QWidget* list, const QString& series);
    // Enables the cells for the current operation (in 审核 only the 审核 cell).
    void grid_audit_lock() override;

    // The splitter grip and the scroll bar (X in twips relative to Image1).
    void Image1_MouseDown(int button, double x) { entry_->Image1_MouseDown(button, x); }
    void Image1_MouseMove(int button, double x) { entry_->Image1_MouseMove(button, x); }
    void VScroll1_Change() { entry_->VScroll1_Change(); }
    void Picture2_Resize() { entry_->Picture2_Resize(); }

    // ---- Public operations -------------------------------------------------
    // Shows the entry area for data windows and hides it for 工作台.
    void picturevisual() override;
    // 上移一行 / 下移一行: the current list window's own Cmd_up_Click /
    // Cmd_down_Click (declared as slots or Q_INVOKABLE), or the notice.
    void Cmd_up_Click();
    void Cmd_down_Click();
    // Prepares the item cells of the record window for the process number.
    void data_label_change(bool force) override;
    // Runs when the process number changes.
    void Label19_Change();

Q_SIGNALS:
    // The entry rows are about to be rebuilt, or the main window is about to
    // go: whoever watches the cells lets go of them now.
    void entry_panel_leaving();
    // The entry rows were rebuilt: their cells are new widgets.
    void entry_panel_rebuilt();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab from the entry panel go on in the panel or into the
    // child window in front, never into a window behind it; from the child
    // window in front (its frame hands them on) they lead into the panel again.
    bool focusNextPrevChild(bool next) override;
    bool tab_through_panel_and_front(bool next);
    // Ctrl+Tab and Ctrl+Shift+Tab from outside the child windows (the entry
    // panel above all) switch the child window as they do in the child windows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_status_bar();
    void build_toolbar();
    void forward_move(const char* method);
    void update_toolbar_offers();
    // A child window's frame has closed: once the close is over, the child
    // that was in front before it comes to the front again, set up as it was
    // then (none left: the entry panel is emptied).
    void front_after_close(QMdiSubWindow* closed);
    void restore_front_state(QWidget* window);
    // Where the keyboard was last for a window: an entry cell by its row (the
    // cells are built anew for each window), or a widget (the save button, a
    // control of the window that the user put the keyboard on).
    struct KeptFocus {
        QString owner;  // the window's class
        int cell = -1;
        QPointer<QWidget> widget;
    };
    // Watches where the keyboard goes and whether Ctrl is held, in every window of the program.
    void watch_keyboard();
    // The keyboard has gone to now: kept for the window the shell speaks for.
    void focus_arrived(QWidget* now, Qt::FocusReason reason);
    // The keyboard back where it was in the window in front, or in its first
    // entry cell that takes typing; while Ctrl is held (a switch by Ctrl+Tab
    // goes on, the area takes the next Tab) once Ctrl is let go.
    void return_focus();
    void ctrl_held(bool held);
    void came_to_front(QMdiSubWindow* frame);
    // Keeps what the shell and the entry panel hold for window, when the shell speaks for it.
    void keep_state_of(QWidget* window);
    // The class of the window the shell speaks for (status panel 2); empty for none.
    QString speaking_class() const;
    QString class_of(const QWidget* window) const;
    // How a long operation of the exit shows itself in the status bar.
    Progress progress();

    ShellState shell_;
    bool loaded_ = false;
    bool close_switch_ = true;
    bool ending_ = false;
    QString last_process_number_;
    std::function<bool()> agreement_;

    struct Registered {
        WindowFactory make;
        QPointer<QWidget> instance;
    };
    std::map<QString, Registered> windows_;
    std::map<Menu, MenuHandler> menu_handlers_;

    QMdiArea* mdi_ = nullptr;
    QMenu* big_small_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::vector<QAction*> buttons_;
    std::vector<QLabel*> panels_;
    QProgressBar* progress_ = nullptr;
    QString clock_;
    QTimer* timer1_ = nullptr;
    QTimer* status_refresh_ = nullptr;

    EntryArea* entry_ = nullptr;
    // The layout on the entry panel (none once it was cleared) and the count of
    // the missing-items warning.
    std::optional<mod_mdimain_set::EntryPanel> panel_;
    int missing_items_ = 0;

    // What a child window had set up while it was last in front.
    struct FrontState {
        QPointer<QWidget> instance;
        ShellState shell;
        std::optional<mod_mdimain_set::EntryPanel> panel;
        struct Cell {
            QString caption;
            QString text;
            QColor background;
            bool shown = true;
            bool enabled = true;
            bool read_only = false;
        };
        std::vector<Cell> cells;
        QString save_caption;
        bool save_enabled = false;
        int missing_items = 0;
        KeptFocus focus;
    };
    std::map<QString, FrontState> front_states_;  // by window class
    // The child frames in the order they came to the front, the last in front.
    std::vector<QPointer<QMdiSubWindow>> front_order_;
    int front_changes_ = 0;    // counts the children that came to the front
    int closing_frames_ = 0;   // frames closed whose successor is not set up yet
    bool follow_due_ = false;  // a child came to the front while the shell was held
    KeptFocus focus_;          // of the window the shell speaks for
    bool restoring_ = false;   // the entry panel is rebuilt for the window in front
    bool ctrl_held_ = false;
    bool focus_due_ = false;  // the keyboard goes back once Ctrl is let go
};
