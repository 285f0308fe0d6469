/*
 * Builds the menu bar from the menu tree and carries out its commands. A triggered action and the
 * numbered _Click methods both end in run, which wraps the command in command_frame::run; act then
 * picks a maintenance routine, a record command, a registered action or a window. The window's
 * services arrive as callbacks, many of them optional and tested before use. Whether an item is
 * enabled depends on the registered actions and windows, and is worked out again on each
 * registration and each time a menu opens.
 */
#include "mainwindow/forms/main_menu.h"

#include "mainwindow/forms/help_viewer.h"
#include "mainwindow/help_topics.h"
#include "mainwindow/maintenance.h"
#include "mainwindow/record_menu.h"
#include "mainwindow/update_check.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/sys.h"
#include "shell/shell_api.h"
#include "startup/version_gate.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QToolBar>

MainMenu::MainMenu(QMainWindow* window, ShellState& shell, MenuCallbacks callbacks)
    : QObject(window),
      window_(window),
      shell_(shell),
      callbacks_(std::move(callbacks)),
      checks_(command_frame::default_checks())
{
    setObjectName(QStringLiteral("MainMenu"));
    QMenuBar* bar = window->menuBar();
    for (const menu_tree::Menu& m : menu_tree::tree()) {
        if (!m.visible) continue;
        QMenu* menu = bar->addMenu(m.caption);
        menu->setObjectName(m.name);
        menus_[m.name] = menu;
        // Windows registered after the menus were built are offered from then on.
        connect(menu, &QMenu::aboutToShow, this, &MainMenu::refresh_enabled);
        for (const menu_tree::Item& item : m.items) {
            QAction* a = item.is_separator() ? menu->addSeparator() : menu->addAction(item.caption);
            a->setObjectName(item.object_name());
            actions_[item.object_name()] = a;
            if (item.is_separator()) continue;
            if (item.kind == menu_tree::Kind::Hidden) a->setVisible(false);
            // The connection keeps a pointer into the tree, so the items of menu_tree::tree() must
            // stay in place as long as the menu exists.
            const menu_tree::Item* it = &item;
            connect(a, &QAction::triggered, this, [this, it] { run(*it); });
        }
    }
    refresh_enabled();
}

void MainMenu::system_set_Click(int index)
{
    click(QStringLiteral("system_set"), index);
}
void MainMenu::system_safe_set_Click(int index)
{
    click(QStringLiteral("system_safe_set"), index);
}
void MainMenu::system_data_input_Click(int index)
{
    click(QStringLiteral("system_data_input"), index);
}
void MainMenu::caozhuo_Click(int index)
{
    click(QStringLiteral("caozhuo"), index);
}
void MainMenu::use_tool_Click(int index)
{
    click(QStringLiteral("use_tool"), index);
}
void MainMenu::product_report_Click(int index)
{
    click(QStringLiteral("product_report"), index);
}
void MainMenu::help_other_Click(int index)
{
    click(QStringLiteral("help_other"), index);
}

// The way in for commands given by number instead of by mouse. An unknown index or a separator
// runs nothing and clears the command path, so that no earlier command's path remains there.
void MainMenu::click(const QString& array, int index)
{
    const menu_tree::Item* item = menu_tree::find(array, index);
    if (!item || item->is_separator()) {
        shell_.command_path.clear();
        return;
    }
    run(*item);
}

void MainMenu::register_action(const QString& target, std::function<void()> action)
{
    // Replaces an action already registered for the target. An empty function counts as none,
    // because available and run_target test it before use.
    callbacks_.actions[target] = std::move(action);
    refresh_enabled();
}

QAction* MainMenu::action(const QString& array, int index) const
{
    // The key must match the object name given by the tree: array caozhuo with index 6 becomes
    // "caozhuo_6".
    auto it = actions_.find(array + QLatin1Char('_') + QString::number(index));
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainMenu::menu(const QString& name) const
{
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

// Bundles banner, progress bar, clock and event pump for long operations. The status function
// captures this menu, so the result must not be used after the menu is gone.
Progress MainMenu::progress()
{
    Progress p;
    p.status = [this](const QString& text) {
        if (!callbacks_.set_banner) return;
        if (text.isEmpty()) {
            // An empty text ends the operation and brings the earlier banner back, if one was
            // saved.
            if (banner_saved_) callbacks_.set_banner(saved_banner_);
            banner_saved_ = false;
            return;
        }
        // Only the first text of an operation saves the banner. A later one would save the
        // operation's own message and restore that at the end.
        if (!banner_saved_ && callbacks_.banner) {
            saved_banner_ = callbacks_.banner();
            banner_saved_ = true;
        }
        callbacks_.set_banner(text);
    };
    // The pump lets events run in between, which may delete the bar; the QPointer then reads null
    // and the functions below do nothing.
    QPointer<QProgressBar> bar = callbacks_.progress_bar ? callbacks_.progress_bar() : nullptr;
    p.show = [bar](int percent) {
        if (!bar) return;
        // Scales the percentage to the bar's own range in whole numbers: 25 percent of a bar from
        // 0 to 200 sets 50.
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * percent / 100);
        bar->setVisible(true);
    };
    p.hide = [bar] {
        if (bar) bar->setVisible(false);
    };
    p.clock = callbacks_.clock;
    p.pump = [] { QCoreApplication::processEvents(); };
    return p;
}

void MainMenu::open_url(const QString& address)
{
    if (const auto url = update_check::openable_url(address)) QDesktopServices::openUrl(*url);
}

void MainMenu::run(const menu_tree::Item& item)
{
    if (callbacks_.command_starting) callbacks_.command_starting();
    // Set only by the exit command and read after command_frame::run has returned, so the program
    // does not end in the middle of the frame's work. It stays false when system_exit returns
    // false.
    bool end = false;
    const command_frame::Hooks hooks{callbacks_.hide_overlay, callbacks_.picturevisual};
    command_frame::run(
        shell_, item, hooks,
        [&]() -> bool {
            if (item.target == QLatin1String("exit")) {
                const update_check::Endpoints where = update_check::endpoints();
                end = maintenance::system_exit(shell_, progress(), where.probe_host);
                return end;
            }
            return act(item);
        },
        checks_);
    if (!end) return;
    if (callbacks_.end_program)
        callbacks_.end_program();
    else
        QCoreApplication::exit(0);
}

bool MainMenu::available(const QString& target) const
{
    if (target.isEmpty()) return false;
    // A registered action makes the target available without any window. Otherwise both window
    // callbacks must be set and the target must be a known window.
    if (auto it = callbacks_.actions.find(target); it != callbacks_.actions.end() && it->second) return true;
    return callbacks_.has_window && callbacks_.show_window && callbacks_.has_window(target);
}

// A registered action takes precedence over a window of the same name, and modal has no effect on
// it. Returns false when the target has neither.
bool MainMenu::run_target(const QString& target, bool modal)
{
    if (auto it = callbacks_.actions.find(target); it != callbacks_.actions.end() && it->second) {
        it->second();
        return true;
    }
    if (!available(target)) return false;
    // show_window is not empty here: with no action registered, available returned true only
    // because both window callbacks are set.
    callbacks_.show_window(target, modal);
    return true;
}

QString MainMenu::series_combo_text(const QString& window_name) const
{
    // The callback decides when it is set. Otherwise the text is asked of the open window of the
    // matching class, with a null widget passed on if there is none.
    if (callbacks_.series_combo_text) return callbacks_.series_combo_text(window_name);
    const QString cls = record_menu::series_window_class(window_name);
    QWidget* w = cls.isEmpty() || !callbacks_.window ? nullptr : callbacks_.window(cls);
    return operation_text(w, window_ops::kCurrentSeries);
}

// Returns whether the command was carried out, which becomes the result of the command frame.
// Targets not matched by name here go to run_target as non-modal windows or actions.
bool MainMenu::act(const menu_tree::Item& item)
{
    using menu_tree::Kind;
    if (item.kind == Kind::Hidden) return false;
    // Tested before the kind, so that every visible item of this array goes through record_menu,
    // even one marked as a list window or dialog.
    if (item.array == QLatin1String("product_report")) return record_item(item);
    if (item.kind == Kind::ListWindow || item.kind == Kind::Dialog)
        return run_target(item.target, item.kind == Kind::Dialog);

    const QString& t = item.target;
    if (t == QLatin1String("data_backup")) return maintenance::data_backup() == maintenance::Result::Done;
    if (t == QLatin1String("data_restore")) return maintenance::data_restore() == maintenance::Result::Done;
    if (t == QLatin1String("data_compact")) {
        // Override cursors form a stack, so each call with busy true needs one with false, or the
        // wait cursor stays.
        return maintenance::data_compact([](bool busy) {
                   if (busy)
                       QApplication::setOverrideCursor(Qt::WaitCursor);
                   else
                       QApplication::restoreOverrideCursor();
               }) == maintenance::Result::Done;
    }
    if (t == QLatin1String("toolbar")) {
        toggle_toolbar();
        return true;
    }
    if (t == QLatin1String("calculator") || t == QLatin1String("notepad")) {
        start_outside_program(t);
        return true;
    }
    if (t == QLatin1String("help")) return HelpViewer::open(window_, help_topics::help_topic(shell_)) != nullptr;
    if (t == QLatin1String("online_help")) {
        open_url(update_check::endpoints().online_help);
        return true;
    }
    if (t == QLatin1String("check_update")) {
        const Progress p = progress();
        update_check::check_update(
            update_check::endpoints(), p, [](const QUrl& url) { QDesktopServices::openUrl(url); },
            start_check::program_version());
        p.hide_bar();
        return true;
    }
    return run_target(t, false);
}

bool MainMenu::record_item(const menu_tree::Item& item)
{
    // Passes the window's callbacks on to record_menu. Windows and the picker are opened through
    // run_target, so registered actions take precedence here too, and only the picker is modal.
    record_menu::Hooks hooks;
    hooks.unload = callbacks_.unload;
    hooks.open = [this](const QString& window_class) { run_target(window_class, false); };
    hooks.show_picker = [this] { run_target(QStringLiteral("Frm_product_name"), true); };
    hooks.series_combo_text = [this](const QString& window_name) { return series_combo_text(window_name); };
    hooks.clear_first_cell = callbacks_.clear_first_cell;
    hooks.picturevisual = callbacks_.picturevisual;
    hooks.reset = callbacks_.reset_tablewidth;
    return record_menu::run_item(shell_, item.index, hooks);
}

void MainMenu::toggle_toolbar()
{
    QToolBar* toolbar = callbacks_.toolbar ? callbacks_.toolbar() : nullptr;
    if (!toolbar) return;
    // isHidden tells whether the toolbar itself was hidden. isVisible would also be false while
    // the main window is not shown, and the toggle would then go the wrong way.
    const bool now_visible = toolbar->isHidden();
    toolbar->setVisible(now_visible);
    if (QAction* a = action(QStringLiteral("caozhuo"), 6))
        a->setText(now_visible ? QStringLiteral("隐藏工具栏") : QStringLiteral("显示工具栏"));
}

void MainMenu::start_outside_program(const QString& which)
{
    const bool calculator = which == QLatin1String("calculator");
    const QString program = calculator ? sys::calculator() : sys::text_editor();
    // An empty path and a failed start give the same notice. The program runs detached, so it
    // stays open after this one ends.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        dialogs::notice(calculator ? QStringLiteral("没有找到计算器程序") : QStringLiteral("没有找到记事本程序"),
                        dialogs::Information, 2000);
}

// Items that need no registration keep their state. Menus left out of the bar have no actions, so
// the lookup can give null for their items.
void MainMenu::refresh_enabled()
{
    for (const menu_tree::Menu& m : menu_tree::tree()) {
        for (const menu_tree::Item& item : m.items) {
            if (item.is_separator() || !item.needs_registration) continue;
            if (QAction* a = action(item.array, item.index)) a->setEnabled(available(item.target));
        }
    }
}
