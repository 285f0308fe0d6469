/*
 * Builds the frame of the program, with an entry area beside an MDI area, a toolbar above and a
 * status bar below, and routes commands between them and the child windows. The constructor
 * creates the widgets and timers; MDIForm_Load does the rest of the start once the window has been
 * shown. Commands change shell_, and refresh_status_bar copies it to the panels, called directly
 * or by a timer. Child windows come from registered factories, sit in a ChildFrame and are found
 * again by class name. A close by the user goes through the exit command, which comes back through
 * end_program with ending_ set.
 */
#include "mainwindow/forms/mdimain.h"

#include "data/desktop_shortcut.h"
#include "data/settings_store.h"
#include "data/use_log.h"
#include "mainwindow/forms/frm_guide.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/front_state.h"
#include "mainwindow/list_helpers.h"
#include "mainwindow/maintenance.h"
#include "mainwindow/mdimain_start.h"
#include "mainwindow/mod_mdimain_input.h"
#include "mainwindow/update_check.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"
#include "startup/forms/frm_start_permit.h"
#include "startup/version_gate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using list_helpers::to_pixels;
using list_helpers::to_twips;

namespace {

// Status panels 1…9, widths in twips; 8 and 9 are hidden.
constexpr int kPanelWidths[9] = {4280, 2200, 1400, 3000, 2501, 800, 3001, 800, 2500};
// The room a status panel takes beside its own width (the status bar's spacing and frame).
constexpr int kStatusGap = 8;
// The toolbar button drawn as a separator.
constexpr int kGapButton = 8;

// A status panel: its own width where the bar has the room, and never narrower
// than its text, so that a small screen takes the room from panels without text
// (or with a short one) and every text stays whole.
class StatusPanel : public QLabel {
public:
    // A width of 0 leaves the size to the text alone, as the banner panel needs.
    StatusPanel(int width_px, QWidget* parent) : QLabel(parent), width_(width_px) {}
    QSize sizeHint() const override
    {
        QSize s = QLabel::sizeHint();
        // The larger of the two wins: a panel of 100 pixels asks for 130 when its text needs 130,
        // and still for 100 when the text needs 40.
        s.setWidth(std::max(s.width(), width_));
        return s;
    }
    // The lower limit is the text's width without width_, so the layout may squeeze that panel of
    // 100 down to 40 but no further.
    QSize minimumSizeHint() const override { return QLabel::sizeHint(); }

private:
    int width_;
};

// The frame of a child window; it tells the main window when a close went through, and
// hands Tab on to it, which leads from the window to the entry panel and back.
class ChildFrame : public QMdiSubWindow {
public:
    // Called with this frame after an accepted close; may be empty.
    std::function<void(QMdiSubWindow*)> closed;
    // Gets true for Tab and false for Shift+Tab and returns whether the focus was moved; when
    // empty, Qt's own focus chain applies.
    std::function<bool(bool)> tab;

protected:
    bool focusNextPrevChild(bool next) override { return tab ? tab(next) : QMdiSubWindow::focusNextPrevChild(next); }
    void closeEvent(QCloseEvent* event) override
    {
        // The base class runs first because it passes the close to the inner widget, which may
        // refuse it; the event's accepted flag means something only afterwards.
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted() && closed) closed(this);
    }
};

}  // namespace

// The pictures live in the gui library; the program links it statically.
static void init_pictures()
{
    // The linker can drop the resource's self-registration from a static library, and the ":/"
    // paths would then find nothing. The macro may not be used inside a namespace, hence a
    // function outside the anonymous one.
    Q_INIT_RESOURCE(resources);
}

MDImain::MDImain(const LoginResult& login, QWidget* parent) : QMainWindow(parent)
{
    // Has to come before the first ":/" path, the window icon below.
    init_pictures();
    setObjectName(QStringLiteral("MDImain"));
    setWindowTitle(dialogs::program_caption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quenvor.png")));
    shell_.operator_id = login.operator_id;
    shell_.operator_department = login.department;
    shell_.operator_name = login.user_name;
    shell_.authority = login.authority;
    shell_.role = login.role;
    shell_.mode = EntryMode::Add;
    shell_.column_counts = {};
    // The callback captures this, so the destructor takes it out before anything else goes.
    shell_.on_process_number_changed = [this] { Label19_Change(); };

    menuBar()->setObjectName(QStringLiteral("MenuBar1"));
    // The menu has the window as its parent but is not added to the menu bar; popup_zoom_menu
    // opens it at a given point.
    big_small_ = new QMenu(QStringLiteral("放大缩小"), this);
    big_small_->setObjectName(QStringLiteral("big_small"));
    QAction* big = big_small_->addAction(QStringLiteral("放大"));
    big->setObjectName(QStringLiteral("big"));
    connect(big, &QAction::triggered, this, [this] { big_Click(); });
    QAction* small = big_small_->addAction(QStringLiteral("缩小"));
    small->setObjectName(QStringLiteral("small"));
    connect(small, &QAction::triggered, this, [this] { small_Click(); });

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    entry_ = new EntryArea(central);
    // Passed as a function, so the entry area reads the count of the moment and not the one at
    // construction.
    entry_->set_cell_count([this] { return shell_.entry_cell_count; });
    connect(entry_, &EntryArea::rows_leaving, this, &MDImain::entry_panel_leaving);
    connect(entry_, &EntryArea::rebuilt, this, &MDImain::entry_panel_rebuilt);
    layout->addWidget(entry_);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    // The switch runs once the activation is over: a close or a command that
    // brings a window to the front finishes first.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Qt also sends this signal with null when no child window is active, and then there is
        // nothing to follow. The delayed call does not take sub along: it follows whichever window
        // is in front by then.
        if (sub) QTimer::singleShot(0, this, [this] { follow_front_window(); });
    });
    // The stretch of 1 gives the MDI area the width that the entry area leaves.
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);

    build_toolbar();
    build_status_bar();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(5000);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    timer1_->start();
    status_refresh_ = new QTimer(this);
    status_refresh_->setInterval(250);
    // Catches changes to the shell that no command followed with a refresh, and retries a window
    // switch that had to wait while the shell was held.
    connect(status_refresh_, &QTimer::timeout, this, [this] {
        if (follow_due_) follow_front_window();
        refresh_status_bar();
    });
    status_refresh_->start();
    watch_keyboard();

    register_window<Frm_Guide>();
    // The banner and the clock as the start shows them, so that the first size can hold them.
    set_banner(QStringLiteral("欢迎使用") + dialogs::program_caption());
    // A clock text that cannot be made leaves the panel empty here; the notice about it comes from
    // Timer1_Timer.
    clock_ = mdimain_start::clock_text(wallclock::now()).value_or(QString());
    refresh_status_bar();
}

QSize MDImain::first_size(const QRect& available) const
{
    // Every status panel with its whole text, the toolbar with every button, and
    // room for a record window below; no larger than the screen leaves.
    // The status bar lays its panels out once it is shown: they are measured one by one.
    int panels = 0;
    // isHidden is true for panels 8 and 9, which were hidden explicitly; isVisible would be false
    // for all of them while the main window itself is not shown.
    for (const QLabel* p : panels_)
        if (!p->isHidden()) panels += p->sizeHint().width() + kStatusGap;
    // One gap more than there are panels, plus the size grip: with seven panels showing, that is 8
    // × 8 = 64 pixels besides their widths and the grip.
    panels += kStatusGap + style()->pixelMetric(QStyle::PM_SizeGripSize);
    QSize size(std::max(panels, toolbar_->sizeHint().width()), 700);
    // The order matters: the screen limit comes last and so wins over the minimum size. Panels
    // needing 1500 pixels on a free area of 1366 × 768 give 1366 × 700. An invalid rectangle sets
    // no limit.
    size = size.expandedTo(minimumSizeHint());
    if (available.isValid()) size = size.boundedTo(available.size());
    return size;
}

MDImain::~MDImain()
{
    // Closing windows may still set the process number; without this, Label19_Change would run on
    // a main window that is half gone.
    shell_.on_process_number_changed = nullptr;
    // The child windows go first: they may still reach the main window while they close.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
    // The entry cells go with the children of this window, before the objects
    // made later that watch them (the entry events): these let go of them here.
    Q_EMIT entry_panel_leaving();
}

// ---- Building ---------------------------------------------------------------

void MDImain::build_toolbar()
{
    toolbar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    static const char16_t* const captions[10] = {u"工作台",   u"上移一行", u"下移一行", u"审核", u"数据录入",
                                                 u"数据导入", u"数据导出", u"",         u"帮助", u"退出"};
    // Buttons count from 1 as in the commands, while captions and buttons_ count from 0. The
    // separator is stored too, so that button b stays at buttons_[b - 1].
    for (int b = 1; b <= 10; ++b) {
        // Button 8 has neither caption nor command: the gap between the data and the help buttons.
        QAction* a =
            b == kGapButton ? toolbar_->addSeparator() : toolbar_->addAction(QString::fromUtf16(captions[b - 1]));
        a->setObjectName(QStringLiteral("Button%1").arg(b));
        // b is captured by value, so the action keeps its own number after the loop has moved on.
        connect(a, &QAction::triggered, this, [this, b] { Toolbar1_ButtonClick(b); });
        buttons_.push_back(a);
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
    update_toolbar_offers();
}

void MDImain::build_status_bar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int p = 1; p <= 9; ++p) {
        // The banner takes the room the fixed panels leave; a fixed panel has its
        // width, wider where the text needs it (the clock in a larger font).
        auto* label = new StatusPanel(p == 1 ? 0 : to_pixels(kPanelWidths[p - 1]), bar);
        label->setObjectName(QStringLiteral("Panel%1").arg(p));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (p == 1)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        // Hidden panels still get their texts in refresh_status_bar, so panel_text(8) and
        // panel_text(9) can be read.
        if (p >= 8) label->hide();
        panels_.push_back(label);
    }
    progress_ = new QProgressBar(bar);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setFixedWidth(to_pixels(3000));
    progress_->hide();
    bar->addPermanentWidget(progress_);
}

// ---- Start --------------------------------------------------------------------

void MDImain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Put off until the show event is over, so that the start runs from the event loop. The second
    // test covers a direct call of MDIForm_Load, or another show event, before the timer fires.
    if (!loaded_)
        QTimer::singleShot(0, this, [this] {
            if (!loaded_) MDIForm_Load();
        });
}

void MDImain::MDIForm_Load()
{
    if (loaded_) return;
    // Set before any work: processEvents below can deliver a waiting start timer, which would
    // otherwise run the whole start a second time.
    loaded_ = true;
    toolbar_->setMovable(false);
    setWindowTitle(dialogs::program_caption());
    refresh_status_bar();

    // The workbench paints before the rest of the start.
    show_window(QStringLiteral("Frm_Guide"));
    QCoreApplication::processEvents();
    showMaximized();

    // Button 1 takes 101.png and button 10 takes 110.png; the separator has no picture.
    for (int b = 1; b <= 10; ++b)
        if (b != kGapButton)
            buttons_[std::size_t(b) - 1]->setIcon(QIcon(QStringLiteral(":/toolbar/%1.png").arg(100 + b)));

    // First geometry of the entry area.
    entry_->fit_height(centralWidget()->height());
    entry_->hide();

    shell_.set_process_number(QStringLiteral("0"));

    set_banner(QStringLiteral("欢迎使用") + dialogs::program_caption());
    // A direct tick, so that the clock does not wait five seconds for the timer.
    Timer1_Timer();

    // Has to be set before the log row is written, since the row is taken from the shell.
    shell_.current_operation = QStringLiteral("登录");
    refresh_status_bar();
    use_log::write_use_log(shell_.use_log_entry());

    // Read once and used for the option flags, the version, the agreement check and the shortcut,
    // so that all of them see the same settings.
    const db::RowSet grid = settings_store::grid();
    shell_.option_flags = mdimain_start::option_flags(settings_store::cell(grid, settings_store::cells::kOptionFlags));
    shell_.database_version = mdimain_start::version_text(
        mdimain_start::database_version(registry::read(start_check::kRegistryVersionKey),
                                        settings_store::cell(grid, settings_store::cells::kDatabaseVersion)));

    // The agreement, when needed; its refusal ends the program here.
    if (!start_check::version_registry_check(grid, [this] { return show_agreement(); })) {
        // With the switch still on, closeEvent would refuse the close and run the exit command
        // with its question.
        set_close_switch(false);
        close();
        QCoreApplication::exit(0);
        // MDIForm_Load is itself running inside the event loop, which exit ends only after control
        // returns; leaving here keeps the shortcut from being created.
        return;
    }
    start_check::create_desktop_shortcut(grid);
}

bool MDImain::show_agreement()
{
    if (agreement_) return agreement_();
    return Frm_start_Permit::agreement(this);
}

// ---- Window registry ------------------------------------------------------------

void MDImain::register_window(const QString& class_name, WindowFactory make)
{
    // Registering a class again replaces its factory; an instance already loaded stays.
    windows_[class_name].make = std::move(make);
    update_toolbar_offers();
}

bool MDImain::is_registered(const QString& class_name) const
{
    auto it = windows_.find(class_name);
    // An entry whose factory is empty does not count as registered.
    return it != windows_.end() && it->second.make;
}

QWidget* MDImain::window(const QString& class_name) const
{
    auto it = windows_.find(class_name);
    // The instance is held by a QPointer, so a window that was deleted elsewhere reads as nullptr
    // here.
    return it == windows_.end() ? nullptr : it->second.instance.data();
}

void MDImain::unload_window(const QString& class_name)
{
    auto it = windows_.find(class_name);
    if (it == windows_.end() || !it->second.instance) return;
    QWidget* w = it->second.instance;
    // Cleared before the window is hidden, so that code running on the hide no longer finds it
    // through window().
    it->second.instance = nullptr;
    // A child window goes together with its frame, a window without one by itself. This sends no
    // close event, so the frame's closed callback does not run. The deletion waits for the event
    // loop, which lets a window be unloaded from one of its own handlers.
    QWidget* top = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
    top->hide();
    top->deleteLater();
}

void MDImain::close_child_windows()
{
    // The names are collected first because closing a window can run code that changes the
    // registry's instances; the loop below looks up each name anew and skips those already gone.
    QStringList children;
    for (const auto& [name, entry] : windows_)
        if (entry.instance && qobject_cast<QMdiSubWindow*>(entry.instance->parentWidget())) children << name;
    // Each child closes as by its close box, so that what it put into the shell
    // and the entry panel (an open drawing) is taken back; one that stays is unloaded.
    for (const QString& name : children) {
        auto it = windows_.find(name);
        if (it == windows_.end() || !it->second.instance) continue;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(it->second.instance->parentWidget())) sub->close();
        // Still visible means the window refused to close. Otherwise the frame deletes itself
        // later, and the pointer is dropped now so that window() does not return a widget about to
        // go.
        if (it->second.instance && it->second.instance->isVisible())
            unload_window(name);
        else
            it->second.instance = nullptr;
    }
    refresh_status_bar();
}

QWidget* MDImain::create_window(const QString& class_name)
{
    auto it = windows_.find(class_name);
    if (it == windows_.end() || !it->second.make) return nullptr;
    // The old instance goes before the new one is made, so a class has at most one in the
    // registry.
    unload_window(class_name);
    QWidget* w = it->second.make(*this);
    // Recorded after the factory returns: while the new window's constructor runs, window() still
    // gives nullptr for its class.
    it->second.instance = w;
    return w;
}

QWidget* MDImain::load_window(const QString& class_name)
{
    QWidget* w = create_window(class_name);
    if (!w) return nullptr;
    auto* frame = new ChildFrame;
    // Makes the frame the parent of w; the casts of parentWidget() elsewhere tell child windows
    // from free-standing ones by this.
    frame->setWidget(w);
    frame->closed = [this](QMdiSubWindow* closed) { front_after_close(closed); };
    frame->tab = [this](bool next) { return tab_through_panel_and_front(next); };
    QMdiSubWindow* sub = mdi_->addSubWindow(frame);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // As in every MDI frame whose children are maximized, a new child opens maximized too.
    sub->setWindowState(Qt::WindowMaximized);
    sub->show();
    mdi_->setActiveSubWindow(sub);
    // Called directly because the handler of subWindowActivated acts only later, from the event
    // loop.
    came_to_front(sub);
    return w;
}

QString MDImain::class_of(const QWidget* window) const
{
    // The test of window matters: a null pointer would otherwise equal the empty instance of a
    // class that is not loaded and return that class's name.
    for (const auto& [name, entry] : windows_)
        if (window && entry.instance == window) return name;
    return QString();
}

QString MDImain::window_text(const QString& class_name, const char* operation) const
{
    return operation_text(window(class_name), operation);
}

QWidget* MDImain::show_window(const QString& class_name)
{
    QWidget* w = window(class_name);
    if (!w) return load_window(class_name);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->show();
        mdi_->setActiveSubWindow(sub);
        came_to_front(sub);
    } else {
        // An instance without a frame was made by create_window and is shown as a window of its
        // own.
        w->show();
        w->raise();
    }
    return w;
}

// ---- Menu handlers ----------------------------------------------------------------

void MDImain::set_menu_handler(Menu menu, MenuHandler handler)
{
    // An empty handler removes the entry, so a handler found in the map can be called, and the
    // defaults apply again.
    if (handler)
        menu_handlers_[menu] = std::move(handler);
    else
        menu_handlers_.erase(menu);
    update_toolbar_offers();
}

bool MDImain::has_menu_handler(Menu menu) const
{
    return menu_handlers_.count(menu) > 0;
}

void MDImain::caozhuo_Click(int index)
{
    // An installed handler takes over all indexes, the row moves included. Without one, indexes
    // other than 0 and 1 do nothing.
    if (auto it = menu_handlers_.find(Menu::caozhuo); it != menu_handlers_.end()) return it->second(index);
    if (index == 0) Cmd_up_Click();
    if (index == 1) Cmd_down_Click();
}

void MDImain::product_report_Click(int index)
{
    if (auto it = menu_handlers_.find(Menu::product_report); it != menu_handlers_.end()) it->second(index);
}

void MDImain::help_other_Click(int index)
{
    if (auto it = menu_handlers_.find(Menu::help_other); it != menu_handlers_.end()) it->second(index);
}

void MDImain::system_data_input_Click(int index)
{
    // With a handler installed the function returns here, so index 8 reaches the exit only through
    // that handler, and clearing the command path is left to it.
    if (auto it = menu_handlers_.find(Menu::system_data_input); it != menu_handlers_.end()) return it->second(index);
    if (index == 8) exit_command();
    shell_.command_path.clear();
}

void MDImain::popup_zoom_menu(const QPoint& global)
{
    big_small_->popup(global);
}

void MDImain::big_Click()
{
    // Called by name, so Frm_size_input must declare big_Click as a slot or Q_INVOKABLE; while it
    // is not loaded nothing happens.
    if (QWidget* w = window(QStringLiteral("Frm_size_input"))) QMetaObject::invokeMethod(w, "big_Click");
}

void MDImain::small_Click()
{
    if (QWidget* w = window(QStringLiteral("Frm_size_input"))) QMetaObject::invokeMethod(w, "small_Click");
}

// ---- Exit -------------------------------------------------------------------------

Progress MDImain::progress()
{
    Progress p;
    // The banner is captured when progress() is called, and an empty text puts it back. Calling
    // progress() in the middle of an operation would capture that operation's text instead.
    p.status = [this, banner = banner_text()](const QString& text) { set_banner(text.isEmpty() ? banner : text); };
    p.show = [this](int percent) {
        // Multiplies before dividing, since 40 / 100 in integers would be 0. In a range of 0 to
        // 100, 40 percent gives 0 + 100 * 40 / 100 = 40.
        progress_->setValue(progress_->minimum() + (progress_->maximum() - progress_->minimum()) * percent / 100);
        progress_->setVisible(true);
    };
    p.hide = [this] { progress_->setVisible(false); };
    p.clock = [this](bool running) { set_clock_running(running); };
    // Keeps the window painting during long work, but also delivers clicks and keys, so other
    // handlers can run in between.
    p.pump = [] { QCoreApplication::processEvents(); };
    return p;
}

void MDImain::exit_command()
{
    const bool end = maintenance::system_exit(shell_, progress(), update_check::endpoints().probe_host);
    // Runs whether or not the program ends, so the panels show what the exit left in the shell.
    refresh_status_bar();
    if (end) end_program();
}

void MDImain::end_program()
{
    // Set before close(), whose closeEvent would otherwise start the exit command again.
    ending_ = true;
    close();
    QCoreApplication::exit(0);
}

void MDImain::closeEvent(QCloseEvent* event)
{
    if (ending_ || !close_switch_) {
        event->accept();
        return;
    }
    // Refused first, because the exit command may be declined. If it goes through, end_program has
    // set ending_ by the time it returns, and the close that the user began is accepted after all.
    event->ignore();
    system_data_input_Click(8);
    if (ending_) event->accept();
}

// ---- Status bar -------------------------------------------------------------------

QLabel* MDImain::panel(int p) const
{
    // Numbers outside 1…9 give nullptr, and panel_text turns that into an empty string.
    return p >= 1 && p <= 9 ? panels_[std::size_t(p) - 1] : nullptr;
}

QString MDImain::panel_text(int p) const
{
    const QLabel* l = panel(p);
    return l ? l->text() : QString();
}

void MDImain::set_banner(const QString& text)
{
    panels_[0]->setText(text);
}

QString MDImain::banner_text() const
{
    return panels_[0]->text();
}

void MDImain::refresh_status_bar()
{
    // Index i belongs to panel i + 1. The first entry only keeps the numbering: the loop starts at
    // 1, because the banner is not part of the shell and is written by set_banner.
    const QString texts[9] = {panels_[0]->text(),
                              shell_.window_panel(),
                              shell_.sub_page,
                              shell_.drawing_panel(),
                              shell_.user_panel(),
                              QString(),
                              clock_,
                              shell_.current_operation,
                              shell_.command_path};
    for (int i = 1; i < 9; ++i)
        if (panels_[std::size_t(i)]->text() != texts[i]) panels_[std::size_t(i)]->setText(texts[i]);
}

void MDImain::set_clock_running(bool running)
{
    // Stopping leaves the last time on panel 7; starting waits a full interval before the next
    // tick. The refresh timer goes on either way.
    if (running)
        timer1_->start();
    else
        timer1_->stop();
}

void MDImain::Timer1_Timer()
{
    const std::optional<QString> text = mdimain_start::clock_text(wallclock::now());
    // On failure clock_ keeps its last text.
    if (!text) {
        dialogs::notice(mdimain_start::clock_failure(), dialogs::Question, 2000);
        return;
    }
    clock_ = *text;
    refresh_status_bar();
}

// ---- Toolbar ----------------------------------------------------------------------

void MDImain::update_toolbar_offers()
{
    // Does nothing until all ten buttons exist, since the indexes below rely on the full row.
    if (buttons_.size() != 10) return;
    // buttons_[4] is button 5, and so on. Buttons 2, 3 and 10 are left out because their commands
    // have defaults that work without a handler.
    buttons_[4]->setEnabled(has_menu_handler(Menu::product_report));
    buttons_[5]->setEnabled(has_menu_handler(Menu::caozhuo));
    buttons_[6]->setEnabled(has_menu_handler(Menu::caozhuo));
    buttons_[8]->setEnabled(has_menu_handler(Menu::help_other));
}

void MDImain::Toolbar1_ButtonClick(int button)
{
    // Comes before the command: the workbench case below wipes the state that has to be kept for
    // the window in front.
    keep_front_state();
    switch (button) {
        case 1:
            // The workbench has no sub-page, drawing or entry panel: nothing of the
            // window left stays on the panels (it takes its own back when it returns).
            front_state::forget_window_state(shell_);
            // Set before picturevisual, which decides by the window name whether the entry area
            // shows.
            shell_.window_name = QStringLiteral("工作台");
            set_missing_items(0);
            clear_entry_panel();
            picturevisual();
            show_window(QStringLiteral("Frm_Guide"));
            break;
        case 2:
            caozhuo_Click(0);
            break;
        case 3:
            caozhuo_Click(1);
            break;
        case 5:
            product_report_Click(0);
            break;
        case 6:
            caozhuo_Click(2);
            break;
        case 7:
            caozhuo_Click(3);
            break;
        case 9:
            help_other_Click(1);
            break;
        case 10:
            system_data_input_Click(8);
            break;
        default:
            break;  // 审核 and the blank button do nothing
    }
    shell_.command_path.clear();
    refresh_status_bar();
}

// ---- Entry area -------------------------------------------------------------------

mod_mdimain_set::PanelMetrics MDImain::panel_metrics() const
{
    // Sizes are in twips, and the height includes the window's title bar and frame. Captions are
    // measured by the entry area itself.
    return {picture1_width_twips(), to_twips(frameGeometry().height()),
            [this](const QString& caption) { return entry_->caption_width_twips(caption); }};
}

void MDImain::hide_overlay()
{
    Combo1()->hide();
}

void MDImain::apply_entry_panel(const mod_mdimain_set::EntryPanel& panel)
{
    // The copy in panel_ records which layout is on the entry panel; clear_entry_panel empties it
    // again.
    panel_ = panel;
    entry_->apply_panel(panel);
}

void MDImain::set_missing_items(int count)
{
    missing_items_ = count;
    entry_->set_missing_items(count);
}

void MDImain::clear_entry_panel()
{
    panel_.reset();
    entry_->clear_panel();
    refresh_status_bar();
}

std::optional<mod_mdimain_set::GridLayout> MDImain::mdimain_grid_set(QWidget* list)
{
    QString series;
    // In other windows the series stays empty when it is passed on.
    if (shell_.window_name == QStringLiteral("项目设置"))
        series = window_text(QStringLiteral("Frm_size_check_set"), window_ops::kCurrentSeries);
    return mdimain_grid_set(list, series);
}

std::optional<mod_mdimain_set::GridLayout> MDImain::mdimain_grid_set(QWidget* list, const QString& series)
{
    std::optional<mod_mdimain_set::GridLayout> g = mod_mdimain_set::mdimain_grid_set(shell_, series, panel_metrics());
    // Returns before the list or the panel is touched, so a failed layout changes neither.
    if (!g) return g;
    if (list) list_helpers::add_list_columns(list, g->columns);
    apply_entry_panel(g->panel);
    refresh_status_bar();
    return g;
}

void MDImain::set_cell_shown(int i, bool shown)
{
    // A row that does not exist is ignored; caption, cell and frame are switched together.
    if (i < 0 || i >= row_count()) return;
    Label1(i)->setVisible(shown);
    Text1(i)->setVisible(shown);
    Shape3(i)->setVisible(shown);
}

void MDImain::grid_audit_lock()
{
    entry_->audit_lock(shell_.entry_cell_count, shell_.current_operation);
}

// ---- Public operations --------------------------------------------------------------

void MDImain::picturevisual()
{
    const std::optional<bool> visible = mod_mdimain_input::entry_area_visible(shell_.window_name);
    // Without a value the entry area stays as it is.
    if (visible) entry_->set_parts_visible(*visible);
}

void MDImain::forward_move(const char* method)
{
    const QString target = mod_mdimain_input::move_target(shell_.window_name);
    QWidget* w = target.isEmpty() ? nullptr : window(target);
    // invokeMethod returns false when the window has no such slot or invokable method, which leads
    // to the same notice as a window that is not loaded. The direct connection finishes the move
    // before this returns.
    if (w && QMetaObject::invokeMethod(w, method, Qt::DirectConnection)) return;
    dialogs::notice(mod_mdimain_input::move_refusal(), dialogs::None, 3000);
    shell_.command_path.clear();
    refresh_status_bar();
}

void MDImain::Cmd_up_Click()
{
    forward_move("Cmd_up_Click");
}

void MDImain::Cmd_down_Click()
{
    forward_move("Cmd_down_Click");
}

void MDImain::data_label_change(bool force)
{
    const std::optional<mod_mdimain_input::ItemCells> cells = mod_mdimain_input::data_label_change(shell_, force);
    if (!cells) return;
    for (std::size_t k = 0; k < cells->texts.size(); ++k) {
        // With first_cell 3 and three texts, cells 3, 4 and 5 are filled; a row without a cell is
        // skipped.
        const int i = cells->first_cell + int(k);
        if (QLineEdit* cell = Text1(i)) {
            cell->setText(cells->texts[k]);
            set_cell_background(i, Qt::white);
        }
    }
}

void MDImain::Label19_Change()
{
    const QString value = shell_.process_number();
    if (value == last_process_number_) return;  // the same number again is no change
    // Stored before the branches, because resetting the number can call this function again.
    // Outside 数据记录, "12" is stored and then set to "0"; the nested call stores "0" and stops
    // there.
    last_process_number_ = value;
    if (shell_.window_name == QStringLiteral("数据记录"))
        data_label_change(true);
    else if (value != QStringLiteral("0"))
        shell_.set_process_number(QStringLiteral("0"));
}
