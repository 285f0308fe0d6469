#include "mainwindow/forms/mdimain.h"

#include "data/desktop_shortcut.h"
#include "data/settings_store.h"
#include "data/use_log.h"
#include "mainwindow/forms/frm_guide.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "mainwindow/mdimain_start.h"
#include "mainwindow/mod_mdimain_input.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "startup/forms/frm_start_permit.h"
#include "startup/version_gate.h"

#include <QAction>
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
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

using list_helpers::to_pixels;
using list_helpers::to_twips;
namespace geo = mod_mdimain_set::geometry;

namespace {

// Design geometry of the entry area, in twips.
constexpr int kEntryAreaWidth = 6000;
constexpr int kScrollBarWidth = 255;
constexpr int kGripWidth = 100;
constexpr int kSaveTop = 1700;
constexpr int kLineTop = 780;

// Status panels 1…9, widths in twips; 8 and 9 are hidden.
constexpr int kPanelWidths[9] = {4280, 2200, 1400, 3000, 2501, 800, 3001, 800, 2500};

// The splitter grip at the right edge of the entry area.
class Grip : public QWidget {
public:
    using Handler = std::function<void(int button, double x)>;
    Grip(QWidget* parent, Handler down, Handler move) : QWidget(parent), down_(std::move(down)), move_(std::move(move))
    {
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { down_(buttons(e), to_twips(int(e->position().x()))); }
    void mouseMoveEvent(QMouseEvent* e) override { move_(buttons(e), to_twips(int(e->position().x()))); }

private:
    static int buttons(const QMouseEvent* e)
    {
        const Qt::MouseButtons b = e->type() == QEvent::MouseButtonPress ? e->button() : e->buttons();
        return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
    }
    Handler down_, move_;
};

QFont caption_font()
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(10.5);
    return f;
}

QRect px_rect(const list_helpers::Rect& r)
{
    return QRect(to_pixels(r.left), to_pixels(r.top), to_pixels(r.width), to_pixels(r.height));
}

}  // namespace

// The pictures live in the gui library; the program links it statically.
static void init_pictures()
{
    Q_INIT_RESOURCE(resources);
}

MDImain::MDImain(const LoginResult& login, QWidget* parent) : QMainWindow(parent)
{
    init_pictures();
    setObjectName(QStringLiteral("MDImain"));
    setWindowTitle(dialogs::program_caption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quenvor.png")));
    shell_.operator_id = login.operator_id;
    shell_.operator_department = login.department;
    shell_.operator_name = login.user_name;
    shell_.authority = login.authority;
    shell_.role = login.role;
    shell_.mode_code = QStringLiteral("0");
    shell_.column_counts = {};
    shell_.on_process_number_changed = [this] { Label19_Change(); };

    menuBar()->setObjectName(QStringLiteral("MenuBar1"));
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
    build_entry_area();
    layout->addWidget(picture2_);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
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
    connect(status_refresh_, &QTimer::timeout, this, [this] { refresh_status_bar(); });
    status_refresh_->start();

    register_window<Frm_Guide>();
    refresh_status_bar();
}

MDImain::~MDImain()
{
    shell_.on_process_number_changed = nullptr;
    // The child windows go first: they may still reach the main window while they close.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
}

// ---- Building ---------------------------------------------------------------

void MDImain::build_entry_area()
{
    picture2_ = new QWidget(this);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setFixedWidth(to_pixels(kEntryAreaWidth));
    picture2_->installEventFilter(this);

    const int scroll_left = kEntryAreaWidth - kScrollBarWidth - 80;
    picture1_ = new QWidget(picture2_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setGeometry(0, 0, to_pixels(scroll_left), to_pixels(18000));

    vscroll1_ = new QScrollBar(Qt::Vertical, picture2_);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->setGeometry(to_pixels(scroll_left), 0, to_pixels(kScrollBarWidth), to_pixels(9000));
    vscroll1_->setRange(0, kSaveTop + 300);
    vscroll1_->setSingleStep(400);
    vscroll1_->setPageStep(2000);
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });

    image1_ = new Grip(
        picture2_, [this](int b, double x) { Image1_MouseDown(b, x); },
        [this](int b, double x) { Image1_MouseMove(b, x); });
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(to_pixels(scroll_left + kScrollBarWidth), 0, to_pixels(kGripWidth), to_pixels(9000));

    const int p1w = to_twips(picture1_->width());
    shape1_ = new QFrame(picture1_);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    shape1_->setFrameShape(QFrame::Box);
    shape1_->setGeometry(to_pixels(60), to_pixels(120), to_pixels(p1w - 120), to_pixels(540));

    label2_ = new QLabel(QStringLiteral("数据录入区"), picture1_);
    label2_->setObjectName(QStringLiteral("Label2"));
    QFont heading = caption_font();
    heading.setBold(true);
    label2_->setFont(heading);
    label2_->move(to_pixels(240), to_pixels(270));
    label2_->adjustSize();

    label10_ = new QLabel(QStringLiteral("(检验项目条数)"), picture1_);
    label10_->setObjectName(QStringLiteral("Label10"));
    label10_->setFont(caption_font());
    label10_->setStyleSheet(QStringLiteral("color: red;"));
    label10_->move(to_pixels(1800), to_pixels(270));
    label10_->adjustSize();
    label10_->hide();

    line1_ = new QFrame(picture1_);
    line1_->setObjectName(QStringLiteral("Line1"));
    line1_->setFrameShape(QFrame::HLine);
    line1_->setFrameShadow(QFrame::Sunken);
    line1_->setGeometry(0, to_pixels(kLineTop), to_pixels(p1w + 2000), 2);

    add_row();
    labels_[0]->move(to_pixels(geo::kCaptionLeft), to_pixels(geo::kCaptionTop));
    cells_[0]->setGeometry(to_pixels(geo::kCellLeft), to_pixels(geo::kCellTop), to_pixels(geo::kCellWidth),
                           to_pixels(geo::kCellHeight));
    frames_[0]->setGeometry(to_pixels(1260), to_pixels(880), to_pixels(2020), to_pixels(330));

    cmd_input_ = new QPushButton(QStringLiteral("保存"), picture1_);
    cmd_input_->setObjectName(QStringLiteral("Cmd_input"));
    cmd_input_->setFont(caption_font());
    cmd_input_->setGeometry(to_pixels(p1w - 200 - geo::kSaveWidth), to_pixels(kSaveTop), to_pixels(geo::kSaveWidth),
                            to_pixels(geo::kSaveHeight));

    combo1_ = new QComboBox(picture1_);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setFont(caption_font());
    combo1_->hide();

    picture2_->hide();
}

void MDImain::add_row()
{
    const int i = int(cells_.size());
    auto* label = new QLabel(picture1_);
    label->setObjectName(QStringLiteral("Label1"));
    label->setProperty("index", i);
    label->setFont(caption_font());
    auto* frame = new QFrame(picture1_);
    frame->setObjectName(QStringLiteral("Shape3"));
    frame->setProperty("index", i);
    frame->setFrameShape(QFrame::Box);
    auto* cell = new QLineEdit(picture1_);
    cell->setObjectName(QStringLiteral("Text1"));
    cell->setProperty("index", i);
    cell->setFont(caption_font());
    cell->setFrame(false);
    if (i > 0) {
        // A new row takes the look of row 0.
        label->setGeometry(labels_[0]->geometry());
        cell->setGeometry(cells_[0]->geometry());
        cell->setPalette(cells_[0]->palette());
        cell->setReadOnly(cells_[0]->isReadOnly());
        frame->setGeometry(frames_[0]->geometry());
    }
    labels_.push_back(label);
    frames_.push_back(frame);
    cells_.push_back(cell);
    set_cell_background(i, Qt::white);
    if (i > 0) {
        QWidget::setTabOrder(cells_[std::size_t(i) - 1], cell);
        QWidget::setTabOrder(cell, cmd_input_);
    }
}

void MDImain::build_toolbar()
{
    toolbar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    static const char16_t* const captions[10] = {u"工作台",   u"上移一行", u"下移一行", u"审核", u"数据录入",
                                                 u"数据导入", u"数据导出", u"",         u"帮助", u"退出"};
    for (int b = 1; b <= 10; ++b) {
        QAction* a = toolbar_->addAction(QString::fromUtf16(captions[b - 1]));
        a->setObjectName(QStringLiteral("Button%1").arg(b));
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
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("Panel%1").arg(p));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (p == 1) {
            // The banner takes the room the fixed panels leave.
            label->setMinimumWidth(to_pixels(kPanelWidths[0]) / 4);
            bar->addWidget(label, 1);
        } else {
            // At least the panel's width; wider where the text needs it (the clock in a larger font).
            label->setMinimumWidth(to_pixels(kPanelWidths[p - 1]));
            bar->addPermanentWidget(label);
        }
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
    if (!loaded_)
        QTimer::singleShot(0, this, [this] {
            if (!loaded_) MDIForm_Load();
        });
}

void MDImain::MDIForm_Load()
{
    if (loaded_) return;
    loaded_ = true;
    toolbar_->setMovable(false);
    setWindowTitle(dialogs::program_caption());
    refresh_status_bar();

    // The workbench paints before the rest of the start.
    show_window(QStringLiteral("Frm_Guide"));
    QCoreApplication::processEvents();
    showMaximized();

    for (int b = 1; b <= 10; ++b)
        buttons_[std::size_t(b) - 1]->setIcon(QIcon(QStringLiteral(":/toolbar/%1.png").arg(100 + b)));

    // First geometry of the entry area.
    const int height = to_twips(centralWidget()->height());
    vscroll1_->setGeometry(to_pixels(to_twips(picture2_->width()) - kScrollBarWidth - 80), 0,
                           to_pixels(kScrollBarWidth), centralWidget()->height());
    vscroll1_->setRange(0, int(std::lround(double(to_twips(cmd_input_->y())) + 300)));
    vscroll1_->setPageStep(2000);
    vscroll1_->setSingleStep(400);
    image1_->setGeometry(vscroll1_->x() + vscroll1_->width(), 0, to_pixels(kGripWidth), centralWidget()->height());
    picture1_->setGeometry(0, 0, vscroll1_->x(), to_pixels(2 * height));
    picture2_->hide();

    shell_.set_process_number(QStringLiteral("0"));

    set_banner(QStringLiteral("欢迎使用") + dialogs::program_caption());
    Timer1_Timer();

    shell_.current_operation = QStringLiteral("登录");
    refresh_status_bar();
    use_log::write_use_log(shell_.use_log_entry());

    const db::RowSet grid = settings_store::grid();
    auto cell = [&grid](int row, int field) {
        return row <= grid.recordCount() && field < grid.fieldCount() ? grid.text(field, row - 1) : QString();
    };
    shell_.option_flags = mdimain_start::option_flags(cell(5, 4));
    shell_.database_version = mdimain_start::version_text(
        mdimain_start::database_version(registry::read(start_check::kRegistryVersionKey), cell(4, 1)));

    // The agreement, when needed; its refusal ends the program here.
    if (!start_check::version_registry_check(grid, [this] { return show_agreement(); })) {
        set_close_switch(false);
        close();
        QCoreApplication::exit(0);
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
    windows_[class_name].make = std::move(make);
    update_toolbar_offers();
}

bool MDImain::is_registered(const QString& class_name) const
{
    auto it = windows_.find(class_name);
    return it != windows_.end() && it->second.make;
}

QWidget* MDImain::window(const QString& class_name) const
{
    auto it = windows_.find(class_name);
    return it == windows_.end() ? nullptr : it->second.instance.data();
}

void MDImain::unload_window(const QString& class_name)
{
    auto it = windows_.find(class_name);
    if (it == windows_.end() || !it->second.instance) return;
    QWidget* w = it->second.instance;
    it->second.instance = nullptr;
    QWidget* top = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
    top->hide();
    top->deleteLater();
}

QWidget* MDImain::create_window(const QString& class_name)
{
    auto it = windows_.find(class_name);
    if (it == windows_.end() || !it->second.make) return nullptr;
    unload_window(class_name);
    QWidget* w = it->second.make(*this);
    it->second.instance = w;
    return w;
}

QWidget* MDImain::load_window(const QString& class_name)
{
    QWidget* w = create_window(class_name);
    if (!w) return nullptr;
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // As in every MDI frame whose children are maximized, a new child opens maximized too.
    sub->setWindowState(Qt::WindowMaximized);
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return w;
}

QWidget* MDImain::show_window(const QString& class_name)
{
    QWidget* w = window(class_name);
    if (!w) return load_window(class_name);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->show();
        mdi_->setActiveSubWindow(sub);
    } else {
        w->show();
        w->raise();
    }
    return w;
}

// ---- Menu handlers ----------------------------------------------------------------

void MDImain::set_menu_handler(Menu menu, MenuHandler handler)
{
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
    if (auto it = menu_handlers_.find(Menu::system_data_input); it != menu_handlers_.end()) return it->second(index);
    if (index == 8) exit_command();
    shell_.command_path.clear();
}

void MDImain::big_Click()
{
    if (QWidget* w = window(QStringLiteral("Frm_size_input"))) QMetaObject::invokeMethod(w, "big_Click");
}

void MDImain::small_Click()
{
    if (QWidget* w = window(QStringLiteral("Frm_size_input"))) QMetaObject::invokeMethod(w, "small_Click");
}

// ---- Exit -------------------------------------------------------------------------

void MDImain::exit_command()
{
    if (!dialogs::ask_yes_no(QStringLiteral("确认要退出系统吗?"), QStringLiteral("提示"), dialogs::Question)) return;
    shell_.current_operation = QStringLiteral("退出");
    refresh_status_bar();
    use_log::write_use_log(shell_.use_log_entry());
    end_program();
}

void MDImain::end_program()
{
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
    event->ignore();
    system_data_input_Click(8);
    if (ending_) event->accept();
}

// ---- Status bar -------------------------------------------------------------------

QLabel* MDImain::panel(int p) const
{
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
    if (running)
        timer1_->start();
    else
        timer1_->stop();
}

void MDImain::Timer1_Timer()
{
    const std::optional<QString> text = mdimain_start::clock_text(wallclock::now());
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
    if (buttons_.size() != 10) return;
    buttons_[4]->setEnabled(has_menu_handler(Menu::product_report));
    buttons_[5]->setEnabled(has_menu_handler(Menu::caozhuo));
    buttons_[6]->setEnabled(has_menu_handler(Menu::caozhuo));
    buttons_[8]->setEnabled(has_menu_handler(Menu::help_other));
}

void MDImain::Toolbar1_ButtonClick(int button)
{
    switch (button) {
        case 1:
            shell_.window_name = QStringLiteral("工作台");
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

QLabel* MDImain::Label1(int i) const
{
    return i >= 0 && i < row_count() ? labels_[std::size_t(i)] : nullptr;
}
QLineEdit* MDImain::Text1(int i) const
{
    return i >= 0 && i < row_count() ? cells_[std::size_t(i)] : nullptr;
}
QFrame* MDImain::Shape3(int i) const
{
    return i >= 0 && i < row_count() ? frames_[std::size_t(i)] : nullptr;
}

void MDImain::set_cell_background(int i, const QColor& colour)
{
    QLineEdit* cell = Text1(i);
    if (!cell) return;
    QPalette pal = cell->palette();
    pal.setColor(QPalette::Base, colour);
    cell->setPalette(pal);
}

QColor MDImain::cell_background(int i) const
{
    const QLineEdit* cell = Text1(i);
    return cell ? cell->palette().color(QPalette::Base) : QColor();
}

int MDImain::picture1_width_twips() const
{
    return to_twips(picture1_->width());
}

void MDImain::set_line1_end(int x2_twips)
{
    line1_->resize(std::max(0, to_pixels(x2_twips)), line1_->height());
}

int MDImain::caption_width_twips(const QString& caption) const
{
    QLabel probe(caption);
    probe.setFont(labels_[0]->font());
    return to_twips(probe.sizeHint().width());
}

mod_mdimain_set::PanelMetrics MDImain::panel_metrics() const
{
    return {picture1_width_twips(), to_twips(frameGeometry().height()),
            [this](const QString& caption) { return caption_width_twips(caption); }};
}

void MDImain::reset_to_first_row()
{
    // The rows of the previous layout go; row 0 stays and is reset.
    while (row_count() > 1) {
        delete labels_.back();
        delete cells_.back();
        delete frames_.back();
        labels_.pop_back();
        cells_.pop_back();
        frames_.pop_back();
    }
    cells_[0]->clear();
    set_cell_background(0, Qt::white);
    cells_[0]->setReadOnly(false);
    cells_[0]->show();
    labels_[0]->show();
    frames_[0]->show();
}

void MDImain::apply_entry_panel(const mod_mdimain_set::EntryPanel& panel)
{
    reset_to_first_row();
    for (std::size_t i = 0; i < panel.rows.size(); ++i) {
        if (i >= cells_.size()) add_row();
        const mod_mdimain_set::EntryRow& r = panel.rows[i];
        QLabel* label = labels_[i];
        QLineEdit* cell = cells_[i];
        QFrame* frame = frames_[i];
        label->setText(r.caption);
        label->adjustSize();
        label->move(to_pixels(panel.caption_left), to_pixels(r.caption_top));
        cell->setGeometry(px_rect(r.cell));
        cell->setReadOnly(r.locked);
        cell->setEnabled(r.enabled);
        list_helpers::shape_around(frame, cell);
        label->setVisible(!r.hidden);
        cell->setVisible(!r.hidden);
        frame->setVisible(!r.hidden);
        frame->stackUnder(cell);
    }
    cmd_input_->move(cmd_input_->x(), to_pixels(panel.save_top));
    cmd_input_->setEnabled(true);
    cmd_input_->setText(QStringLiteral("保存"));
    picture1_->resize(picture1_->width(), to_pixels(panel.panel_height));
    vscroll1_->setMaximum(panel.scroll_max);
    Q_EMIT entry_panel_rebuilt();
}

void MDImain::clear_entry_panel()
{
    reset_to_first_row();
    labels_[0]->clear();
    combo1_->hide();
    label10_->hide();
    cmd_input_->setEnabled(false);
    picture1_->setVisible(false);
    vscroll1_->setVisible(false);
    line1_->setVisible(false);
    picture2_->setVisible(false);
    refresh_status_bar();
    Q_EMIT entry_panel_rebuilt();
}

std::optional<mod_mdimain_set::GridLayout> MDImain::mdimain_grid_set(QWidget* list)
{
    QString series;
    if (shell_.window_name == QStringLiteral("项目设置"))
        if (QWidget* w = window(QStringLiteral("Frm_size_check_set")))
            if (auto* combo = w->findChild<QComboBox*>(QStringLiteral("Combo1"))) series = combo->currentText();
    return mdimain_grid_set(list, series);
}

std::optional<mod_mdimain_set::GridLayout> MDImain::mdimain_grid_set(QWidget* list, const QString& series)
{
    std::optional<mod_mdimain_set::GridLayout> g = mod_mdimain_set::mdimain_grid_set(shell_, series, panel_metrics());
    if (!g) return g;
    if (list) list_helpers::add_list_columns(list, g->columns);
    apply_entry_panel(g->panel);
    refresh_status_bar();
    return g;
}

void MDImain::grid_audit_lock()
{
    const int n = std::min(shell_.entry_cell_count, row_count());
    if (n <= 0) return;
    QStringList captions;
    for (int i = 0; i < n; ++i) captions << labels_[std::size_t(i)]->text();
    const std::vector<bool> enabled = list_helpers::grid_audit_lock(captions, shell_.current_operation);
    for (int i = n - 1; i >= 0; --i) cells_[std::size_t(i)]->setEnabled(enabled[std::size_t(i)]);
}

int MDImain::screen_width_twips() const
{
    const QScreen* s = screen();
    return to_twips(s ? s->geometry().width() : 1920);
}

void MDImain::Image1_MouseDown(int button, double x)
{
    (void)button;
    drag_start_ = x;
}

void MDImain::Image1_MouseMove(int button, double x)
{
    if (button != 1) return;
    const double d = x - drag_start_;
    const int p1w = picture1_width_twips();
    if (-d > p1w || d > screen_width_twips()) return;
    const int dpx = to_pixels(d);
    picture2_->setFixedWidth(picture2_->width() + dpx);
    image1_->move(image1_->x() + dpx, image1_->y());
    line1_->move(0, line1_->y());
    set_line1_end(p1w + 2000);
    vscroll1_->move(vscroll1_->x() + dpx, vscroll1_->y());
    cmd_input_->move(cmd_input_->x() + dpx, cmd_input_->y());
    picture1_->resize(picture1_->width() + dpx, picture1_->height());
    shape1_->resize(shape1_->width() + dpx, shape1_->height());

    const int width = picture1_width_twips();
    const int n = std::min(shell_.entry_cell_count, row_count());
    for (int i = 0; i < n; ++i) {
        QLineEdit* cell = cells_[std::size_t(i)];
        QFrame* frame = frames_[std::size_t(i)];
        const int room = width - to_twips(cell->x()) - 200;
        cell->resize(to_pixels(room > 200 ? room : 200), cell->height());
        list_helpers::shape_around(frame, cell);
        // The width as the cell reports it: whole pixels, so 200 twips read 195.
        if (to_twips(cell->width()) < 200) {
            cell->hide();
            frame->hide();
        } else if (!labels_[std::size_t(i)]->isHidden()) {
            cell->show();
            frame->show();
        }
        if (!combo1_->isHidden())
            if (QLineEdit* served = Text1(overlay_cell_))
                combo1_->resize(to_pixels(to_twips(served->width()) + 20), combo1_->height());
    }
}

void MDImain::VScroll1_Change()
{
    picture1_->move(picture1_->x(), -to_pixels(vscroll1_->value()));
}

void MDImain::Picture2_Resize()
{
    vscroll1_->resize(vscroll1_->width(), picture2_->height());
    image1_->resize(image1_->width(), picture2_->height());
}

bool MDImain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture2_ && event->type() == QEvent::Resize) Picture2_Resize();
    return QMainWindow::eventFilter(watched, event);
}

// ---- Public operations --------------------------------------------------------------

void MDImain::picturevisual()
{
    const std::optional<bool> visible = mod_mdimain_input::entry_area_visible(shell_.window_name);
    if (!visible) return;
    picture1_->setVisible(*visible);
    vscroll1_->setVisible(*visible);
    line1_->setVisible(*visible);
    picture2_->setVisible(*visible);
}

void MDImain::forward_move(const char* method)
{
    const QString target = mod_mdimain_input::move_target(shell_.window_name);
    QWidget* w = target.isEmpty() ? nullptr : window(target);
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
    last_process_number_ = value;
    if (shell_.window_name == QStringLiteral("数据记录"))
        data_label_change(true);
    else if (value != QStringLiteral("0"))
        shell_.set_process_number(QStringLiteral("0"));
}
