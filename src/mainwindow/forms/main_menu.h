// The menu bar of the main window, built from the menu tree: every item runs
// through the command frame, and each handler can also be called by index (the
// toolbar and the close box do).
#pragma once

#include "mainwindow/command_frame.h"
#include "mainwindow/menu_tree.h"
#include "platform/desktop/progress.h"
#include "shell/shell_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QWidget;
class QMenu;
class QProgressBar;
class QToolBar;

// What the menus need of the main window and of the windows of other parts.
// Every member may be left empty.
struct MenuCallbacks {
    // The window registry of the main window, by window class: whether a class
    // is registered, showing a fresh instance (modeless as a child window, or
    // modal, returning when it closed), the loaded instance, and closing it.
    std::function<bool(const QString& window_class)> has_window;
    std::function<void(const QString& window_class, bool modal)> show_window;
    std::function<QWidget*(const QString& window_class)> window;
    std::function<void(const QString& window_class)> unload;
    // Operations by the item's target, tried before the registry: Cmd_up_Click,
    // Cmd_down_Click, data_import, data_export, data_invert, column_width_save,
    // or a window class whose opening needs more than the registry gives. An
    // item whose target is neither here nor registered stays disabled.
    std::map<QString, std::function<void()>> actions;
    // The series shown by a window's series selector, by window name; by
    // default what the loaded instance's current_series operation returns.
    std::function<QString(const QString& window_name)> series_combo_text;
    // The first entry cell Text1(0) emptied and given a white background.
    std::function<void()> clear_first_cell;
    std::function<void()> hide_overlay;  // Combo1 of the entry panel hidden
    std::function<void()> picturevisual;
    // Gives a series without archive columns and table the default ones.
    std::function<bool(const QString& series)> reset_tablewidth;
    // Status panel 1 and the clock, for the update check and the exit mail run.
    std::function<QString()> banner;
    std::function<void(const QString& text)> set_banner;
    std::function<void(bool running)> clock;
    // The main window's own progress bar and toolbar.
    std::function<QProgressBar*()> progress_bar;
    std::function<QToolBar*()> toolbar;
    // Runs before every item's command: the main window keeps what the window
    // in front has set up, before the command changes it.
    std::function<void()> command_starting;
    // Ends the program after the exit; QCoreApplication::exit(0) when empty.
    std::function<void()> end_program;
};

class MainMenu : public QObject {
    Q_OBJECT
public:
    // Builds the menus into window's menu bar. The hidden menu 放大缩小 belongs
    // to the main window itself and is not built here.
    MainMenu(QMainWindow* window, ShellState& shell, MenuCallbacks callbacks);

    // The handlers of the control arrays.
    void system_set_Click(int index);
    void system_safe_set_Click(int index);
    void system_data_input_Click(int index);
    void caozhuo_Click(int index);
    void use_tool_Click(int index);
    void product_report_Click(int index);
    void help_other_Click(int index);
    // Any array by name; an index the array does not have only empties panel 9.
    void click(const QString& array, int index);

    // Adds or replaces the action of a target and enables its items.
    void register_action(const QString& target, std::function<void()> action);
    // Enables the items whose window or operation is there now (also done
    // whenever a menu opens).
    void refresh_enabled();

    QAction* action(const QString& array, int index) const;
    QMenu* menu(const QString& name) const;

    // The checks of the frame (the program's own unless replaced).
    void set_checks(const command_frame::Checks& checks) { checks_ = checks; }

    // The progress that long operations show in the main window.
    Progress progress();

    // Opens an http or https address, or an existing folder, in the desktop's
    // program for it; anything else is left alone.
    static void open_url(const QString& address);

private:
    void run(const menu_tree::Item& item);
    bool act(const menu_tree::Item& item);
    bool record_item(const menu_tree::Item& item);
    bool available(const QString& target) const;
    bool run_target(const QString& target, bool modal);
    QString series_combo_text(const QString& window_name) const;
    void toggle_toolbar();
    void start_outside_program(const QString& which);

    QPointer<QMainWindow> window_;
    ShellState& shell_;
    MenuCallbacks callbacks_;
    command_frame::Checks checks_;
    std::map<QString, QAction*> actions_;  // by array + "_" + index
    std::map<QString, QMenu*> menus_;
    QString saved_banner_;
    bool banner_saved_ = false;
};
