/*
 * Connects the main window with the entry cells, the menus, quick entry, the child windows and the
 * save button. wire_main_window does the joining, mostly by handing over lambdas and factories
 * that run later and look up windows at the time of the call, as a window may be closed by then. A
 * click on the save button comes to cmd_input_click, which gathers the cells, runs the save
 * command and puts its result back. Many lambdas hold main by reference and events by raw pointer,
 * so both must live as long as these can be called.
 */
#include "app/main_wiring.h"

#include "admin/forms/frm_about.h"
#include "admin/forms/frm_safe_czy.h"
#include "admin/forms/frm_safe_mmxg.h"
#include "admin/forms/frm_safe_use_record.h"
#include "admin/forms/frm_system_option.h"
#include "app/list_tools_of.h"
#include "app/window_registry.h"
#include "archive/forms/frm_product_name.h"
#include "archive/forms/frm_size_check_set.h"
#include "data/value_lists.h"
#include "entry/forms/entry_panel_events.h"
#include "entry/save_command.h"
#include "exchange/column_width_store.h"
#include "exchange/data_import.h"
#include "exchange/data_invert.h"
#include "exchange/forms/frm_system_excel_input.h"
#include "exchange/list_export.h"
#include "lists/forms/frm_data_initialize.h"
#include "lists/forms/frm_system_base_set.h"
#include "lists/forms/frm_system_colour.h"
#include "lists/forms/frm_system_customer.h"
#include "lists/forms/frm_system_product_require.h"
#include "mail/forms/frm_mail_man.h"
#include "mail/forms/frm_mail_set.h"
#include "mainwindow/forms/current_window.h"
#include "mainwindow/forms/main_menu.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/forms/input_pause.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "quickentry/forms/frm_system_input.h"
#include "quickentry/quick_entry.h"
#include "records/forms/frm_size_input.h"
#include "records/forms/frm_size_xuncheck_set.h"
#include "recordsetup/blank_cells.h"
#include "recordsetup/forms/frm_size_base_set.h"
#include "recordsetup/forms/frm_size_name_set.h"
#include "recordsetup/forms/frm_size_wordreport.h"
#include "saving/table_structure_savers.h"
#include "search/forms/frm_query.h"
#include "shell/window_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <optional>

// The pictures live in the gui library; the program links it statically.
static void init_program_pictures()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stands outside
    // main_wiring.
    Q_INIT_RESOURCE(resources);
}

namespace main_wiring {

void set_up_application()
{
    // The resources must be registered first, since the icon on the next line is read from a :/
    // path.
    init_program_pictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quenvor.png")));
    dialogs::load_qt_translations();
    dialogs::use_chinese_locale();
}

namespace {

// Position i in the list is cell i, and captions_of keeps the same order, so the two lists can be
// matched by index.
QList<QLineEdit*> cells_of(MDImain& main)
{
    QList<QLineEdit*> cells;
    for (int i = 0; i < main.row_count(); ++i) cells << main.Text1(i);
    return cells;
}

QList<QLabel*> captions_of(MDImain& main)
{
    QList<QLabel*> captions;
    for (int i = 0; i < main.row_count(); ++i) captions << main.Label1(i);
    return captions;
}

// Fills the callbacks through which the menus reach the main window, then binds the click of each
// menu listed at the end to its MainMenu method.
MainMenu* build_menus(MDImain& main)
{
    MenuCallbacks cb;
    cb.has_window = [&main](const QString& c) { return main.is_registered(c); };
    cb.show_window = [&main](const QString& c, bool modal) {
        if (!modal) {
            main.load_window(c);
            return;
        }
        // A modal window is created for this one run: exec blocks until it closes, and the pointer
        // is deleted here. The non-modal way above leaves the window to the main window.
        if (auto* d = qobject_cast<QDialog*>(main.create_window(c))) {
            d->exec();
            delete d;
        }
    };
    cb.window = [&main](const QString& c) { return main.window(c); };
    cb.unload = [&main](const QString& c) { main.unload_window(c); };
    cb.actions[QStringLiteral("Cmd_up_Click")] = [&main] { main.Cmd_up_Click(); };
    cb.actions[QStringLiteral("Cmd_down_Click")] = [&main] { main.Cmd_down_Click(); };
    cb.actions[QStringLiteral("data_import")] = [&main] {
        // The last argument opens the import window when data_import calls for it; the status bar
        // is refreshed after data_import has returned.
        data_import::data_import(main.shell(), spreadsheet_environment::current(), [&main](ShellState&) {
            if (auto* d = qobject_cast<QDialog*>(main.create_window(QStringLiteral("Frm_system_excel_input")))) {
                d->exec();
                delete d;
            }
        });
        main.refresh_status_bar();
    };
    cb.actions[QStringLiteral("data_export")] = [&main] {
        // Collected at the click, not when the menus are built, because the entry cells and their
        // captions can be rebuilt in between.
        QStringList captions;
        for (QLabel* l : captions_of(main)) captions << l->text();
        list_export::data_export(main.shell(), list_tools_of(main), captions, spreadsheet_environment::current());
    };
    cb.actions[QStringLiteral("data_invert")] = [&main] {
        tick_invert::data_invert(main.shell(), list_tools_of(main));
    };
    cb.actions[QStringLiteral("column_width_save")] = [&main] {
        // The series comes from Frm_size_check_set by name, whichever window the list tools belong
        // to.
        const QString series = main.window_text(QStringLiteral("Frm_size_check_set"), window_ops::kCurrentSeries);
        column_widths::column_width_save(main.shell(), list_tools_of(main), series);
    };
    cb.clear_first_cell = [&main] {
        if (main.row_count() > 0) {
            main.Text1(0)->clear();
            main.set_cell_background(0, Qt::white);
        }
    };
    cb.hide_overlay = [&main] { main.Combo1()->hide(); };
    cb.picturevisual = [&main] { main.picturevisual(); };
    cb.reset_tablewidth = saving::reset_tablewidth;
    cb.banner = [&main] { return main.banner_text(); };
    cb.set_banner = [&main](const QString& t) { main.set_banner(t); };
    cb.clock = [&main](bool running) { main.set_clock_running(running); };
    cb.end_program = [&main] { main.end_program(); };
    cb.command_starting = [&main] { main.keep_front_state(); };
    cb.progress_bar = [&main] { return main.ProgressBar1(); };
    cb.toolbar = [&main] { return main.Toolbar1(); };
    // After the move cb is spent, so new callbacks belong above this line.
    auto* menus = new MainMenu(&main, main.shell(), std::move(cb));
    using Menu = MDImain::Menu;
    main.set_menu_handler(Menu::system_set, [menus](int i) { menus->system_set_Click(i); });
    main.set_menu_handler(Menu::system_safe_set, [menus](int i) { menus->system_safe_set_Click(i); });
    main.set_menu_handler(Menu::system_data_input, [menus](int i) { menus->system_data_input_Click(i); });
    main.set_menu_handler(Menu::caozhuo, [menus](int i) { menus->caozhuo_Click(i); });
    main.set_menu_handler(Menu::use_tool, [menus](int i) { menus->use_tool_Click(i); });
    main.set_menu_handler(Menu::product_report, [menus](int i) { menus->product_report_Click(i); });
    main.set_menu_handler(Menu::help_other, [menus](int i) { menus->help_other_Click(i); });
    return menus;
}

// qobject_cast gives nullptr for a null pointer or a window of another class, so callers must test
// the result.
Frm_system_customer* customer_window(MDImain& main)
{
    return qobject_cast<Frm_system_customer*>(main.window(QStringLiteral("Frm_system_customer")));
}

// A series typed for a new customer meets the series selector of 顾客名称.
void add_customer_hooks(MDImain& main, entry::LeaveHooks& hooks)
{
    // Each hook asks for the window anew instead of keeping a pointer, since it may be opened or
    // closed between two calls. Without the window the answers are an empty list and an empty
    // text.
    hooks.customer_series_entries = [&main] {
        QStringList entries;
        if (Frm_system_customer* w = customer_window(main))
            for (int i = 0; i < w->Combo1()->count(); ++i) entries << w->Combo1()->itemText(i);
        return entries;
    };
    hooks.customer_series_text = [&main] {
        Frm_system_customer* w = customer_window(main);
        return w ? w->Combo1()->currentText() : QString();
    };
    // The series chosen shows its customers, the cells pre-filled for it.
    hooks.set_customer_series_text = [&main](const QString& series) {
        Frm_system_customer* w = customer_window(main);
        if (!w) return;
        const int index = w->Combo1()->findText(series);
        // findText gives -1 for a series that the selector does not hold; the selection and the
        // list then stay as they are.
        if (index < 0) return;
        w->Combo1()->setCurrentIndex(index);
        w->Combo1_Click();
    };
    hooks.clear_customer_list = [&main] {
        if (Frm_system_customer* w = customer_window(main)) w->ListView1()->clear();
    };
}

// A double-click on an entry cell runs quick entry.
void quick_entry_dblclick(MDImain& main, EntryPanelEvents& events,
                          const std::function<void(bool archive_flag)>& open_pick_list, int index)
{
    quick_entry::Context ctx(main.shell(), events.panel());
    ctx.open_pick_list = open_pick_list;
    // The series selector of the window the cells belong to.
    const auto selector = [&main]() -> ListWindow* {
        // The name is read when quick entry asks, not when the context is built. A name outside
        // these three gives nullptr, which the lambdas below turn into an empty series and a count
        // of 0.
        const QString& name = main.shell().window_name;
        if (name == QStringLiteral("产品要求")) return main.window<Frm_system_product_require>();
        if (name == QStringLiteral("项目设置")) return main.window<Frm_size_check_set>();
        if (name == QStringLiteral("报告设置")) return main.window<Frm_size_wordreport>();
        return nullptr;
    };
    ctx.series_text = [selector] {
        ListWindow* w = selector();
        return w ? w->current_series() : QString();
    };
    ctx.series_count = [selector] {
        ListWindow* w = selector();
        return w ? w->series_count() : 0;
    };
    ctx.picked_record_key = [&main] {
        auto* w = main.window<Frm_size_input>();
        return w ? w->picked_record_key() : QStringList();
    };
    ctx.status_changed = [&main] { main.refresh_status_bar(); };
    quick_entry::Text1_DblClick(ctx, index);
}

}  // namespace

// The events object is made early because the double-click handler and many of the factories below
// capture it. The factories ask it for its panel when they run, not when they are registered.
EntryPanelEvents* wire_main_window(MDImain& main)
{
    window_registry::register_window_rules();
    auto* events = new EntryPanelEvents(main.shell(), cells_of(main), captions_of(main), main.Combo1(), &main);
    events->set_save_button(main.Cmd_input());
    // The cells are let go before a rebuild or the main window's end takes them away.
    QObject::connect(&main, &MDImain::entry_panel_leaving, events, [events] { events->detach(); });
    // A rebuild replaces the line edits and labels, so both lists are gathered anew here; the
    // detach above has already let go of the old ones.
    QObject::connect(&main, &MDImain::entry_panel_rebuilt, events,
                     [&main, events] { events->attach(cells_of(main), captions_of(main)); });
    QObject::connect(main.Cmd_input(), &QPushButton::clicked, events,
                     [&main, events] { cmd_input_click(main, *events); });

    // Text items take their allowed values from the value lists.
    entry::LeaveHooks hooks;
    hooks.value_list = [](const QString& name) { return value_lists::series_name_list(name); };
    add_customer_hooks(main, hooks);
    events->set_hooks(std::move(hooks));
    // The pick list of quick entry, over the entry cells of the main window.
    std::function<void(bool archive_flag)> open_pick_list = [&main, events](bool archive_flag) {
        Frm_system_input pick(main.shell(), events->panel(), main.Cmd_input(), &main);
        pick.load(archive_flag);
        pick.exec();
    };
    // open_pick_list is captured by copy, because the local one ends with this function while the
    // handler stays.
    events->set_double_click(
        [&main, events, open_pick_list](int index) { quick_entry_dblclick(main, *events, open_pick_list, index); });

    main.register_window(QStringLiteral("Frm_product_name"), [](ShellApi& m) -> QWidget* {
        auto* picker = new Frm_product_name(m);
        picker->set_reset_tablewidth(saving::reset_tablewidth);
        picker->set_open_records(Frm_size_input::opener(m));
        return picker;
    });
    main.register_window(QStringLiteral("Frm_size_input"), [events](ShellApi& m) -> QWidget* {
        auto* records = new Frm_size_input(m);
        records->set_entry_panel(&events->panel());
        records->set_value_lists([](const QString& name) { return value_lists::series_name_list(name); });
        records->set_report_filler([records] { records->dataoutputword(); });
        return records;
    });
    main.register_window(QStringLiteral("Frm_size_xuncheck_set"),
                         [](ShellApi& m) -> QWidget* { return new Frm_size_xuncheck_set(m); });
    main.register_window(QStringLiteral("Frm_mail_set"), [](ShellApi& m) -> QWidget* { return new Frm_mail_set(m); });
    main.register_window(QStringLiteral("Frm_system_base_set"),
                         [events](ShellApi& m) -> QWidget* { return new Frm_system_base_set(m, &events->panel()); });
    main.register_window(QStringLiteral("Frm_system_colour"),
                         [events](ShellApi& m) -> QWidget* { return new Frm_system_colour(m, &events->panel()); });
    main.register_window(QStringLiteral("Frm_size_name_set"), [events](ShellApi& m) -> QWidget* {
        return new Frm_size_name_set(m, &events->panel(), nullptr, saving::reset_tablewidth);
    });
    main.register_window(QStringLiteral("Frm_size_wordreport"), [events](ShellApi& m) -> QWidget* {
        auto* w = new Frm_size_wordreport(m, &events->panel());
        w->set_locator(
            [](const QString& name, std::function<void(bool)> busy) { blank_cells::locate_blank_cells(name, busy); });
        return w;
    });
    main.register_window(QStringLiteral("Frm_system_customer"),
                         [events](ShellApi& m) -> QWidget* { return new Frm_system_customer(m, &events->panel()); });
    main.register_window(QStringLiteral("Frm_size_base_set"),
                         [events](ShellApi& m) -> QWidget* { return new Frm_size_base_set(m, &events->panel()); });
    main.register_window(QStringLiteral("Frm_system_product_require"), [events](ShellApi& m) -> QWidget* {
        return new Frm_system_product_require(m, &events->panel());
    });
    main.register_window(QStringLiteral("Frm_size_check_set"), [events](ShellApi& m) -> QWidget* {
        return new Frm_size_check_set(m, &events->panel(), saving::reset_tablewidth);
    });
    main.register_window(QStringLiteral("Frm_safe_use_Record"),
                         [events](ShellApi& m) -> QWidget* { return new Frm_safe_use_Record(m, &events->panel()); });
    main.register_window(QStringLiteral("frm_safe_CZY"), [](ShellApi& m) -> QWidget* { return new frm_safe_CZY(m); });
    main.register_window(QStringLiteral("frm_safe_MMXG"), [](ShellApi& m) -> QWidget* { return new frm_safe_MMXG(m); });
    main.register_window(QStringLiteral("Frm_data_initialize"), [&main](ShellApi& m) -> QWidget* {
        auto* d = new Frm_data_initialize(m);
        d->set_close_windows([&main] { main.close_child_windows(); });
        return d;
    });
    main.register_window(QStringLiteral("Frm_system_option"),
                         [](ShellApi& m) -> QWidget* { return new Frm_system_option(m); });
    main.register_window(QStringLiteral("Frm_system_excel_input"),
                         [](ShellApi& m) -> QWidget* { return new Frm_system_excel_input(m); });
    main.register_window(QStringLiteral("frmAbout"), [](ShellApi& m) -> QWidget* { return new frmAbout(m); });
    main.register_window(QStringLiteral("Frm_Query"), [](ShellApi& m) -> QWidget* {
        return new Frm_Query(
            m, [](const QString& name) { return value_lists::series_name_list(name); }, m.shell_widget());
    });
    // The mail runs show their progress as the menu's long commands do; the
    // menus are built once every window is registered.
    auto menus = std::make_shared<MainMenu*>(nullptr);
    // This factory is registered before the menus exist, so it captures the shared holder and not
    // the pointer: the assignment after the registration fills the holder that the factory reads
    // when the window is created. A plain copy of the pointer would stay null.
    main.register_window(QStringLiteral("Frm_mail_man"), [events, menus](ShellApi& m) -> QWidget* {
        auto* w = new Frm_mail_man(m, &events->panel());
        if (*menus) w->set_progress((*menus)->progress());
        return w;
    });
    *menus = build_menus(main);
    return events;
}

// Runs one save from the click to the refreshed status bar: the cells and the target's view are
// gathered first, the command works on them, and only then are texts, colours and focus written
// back.
void cmd_input_click(MDImain& main, EntryPanelEvents& events)
{
    ShellState& shell = main.shell();
    entry::Panel& panel = events.panel();
    saving::EntryCells cells;
    // Takes the smaller of the two counts, so that Text1(i) and Label1(i) stay inside the built
    // rows: 12 cells in the state and 10 rows give 10.
    const int count = std::min(shell.entry_cell_count, main.row_count());
    for (int i = 0; i < count; ++i) {
        cells.texts << main.Text1(i)->text();
        cells.captions << main.Label1(i)->text();
        cells.colours.push_back(events.background(i));
        cells.enabled.push_back(main.Text1(i)->isEnabled());
        // A hidden cell counts as locked for the save, even when the panel has no lock on it.
        cells.locked.push_back(panel.is_locked(i) || main.Text1(i)->isHidden());
    }
    // The window the save is for: the one the status bar names.
    auto* target = current_window::as<SaveTarget>(main);
    // When the current window is no SaveTarget, the command still runs, with an empty view, and
    // the steps on target below are skipped.
    const saving::WindowView view = target ? target->save_view() : saving::WindowView{};

    QPushButton* button = main.Cmd_input();
    // The button rests while the command runs; its focus must not wander into a child window.
    button->clearFocus();
    // Disabled for the whole run, so a second click cannot start another save before this one has
    // ended.
    button->setEnabled(false);
    std::optional<InputPause> pause(std::in_place);  // a save's mail may wait for its server
    const save_command::Result r = save_command::cmd_input_click(shell, cells, view);
    // The pause covers the command alone: it is over before the cells, the window and the focus
    // are touched.
    pause.reset();

    // The cells as the command left them; code writes them, so the live check stays quiet.
    const bool was_loading = shell.loading_cells;
    shell.loading_cells = true;
    // Both bounds are needed, as the result may hold fewer texts than the panel has cells, or
    // more. Equal texts are left alone, which spares the cell a needless change.
    for (int i = 0; i < r.texts.size() && i < panel.count(); ++i)
        if (panel.text(i) != r.texts.at(i)) panel.set_text(i, r.texts.at(i));
    for (int i = 0; i < int(r.colours.size()) && i < panel.count(); ++i)
        panel.set_background(i, r.colours[std::size_t(i)]);
    // The earlier value comes back, not a plain false: if the cells were already being loaded when
    // the save began, they still are.
    shell.loading_cells = was_loading;

    // The window takes over the saved outcome first and follows it up afterwards; without a target
    // there is no window to tell.
    if (r.saved && target) {
        target->apply_saved(r.outcome);
        target->follow_save(r.outcome);
    }
    if (r.outcome.missing_items) main.set_missing_items(*r.outcome.missing_items);
    // Focus is set after the cells are filled; a negative or too large focus_cell leaves it where
    // it is.
    if (r.focus_cell >= 0 && r.focus_cell < panel.count()) panel.take_focus(r.focus_cell);
    main.refresh_status_bar();
    // With a hold of 1500 the button wakes one and a half seconds later, otherwise at once. The
    // button is also the timer's context object, so the lambda is dropped if the button is
    // destroyed before.
    if (r.hold_button_ms > 0)
        QTimer::singleShot(r.hold_button_ms, button, [button] { button->setEnabled(true); });
    else
        button->setEnabled(true);
}

}  // namespace main_wiring
