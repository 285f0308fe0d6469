/*
 * Drives the inspection records window: a record list, a process list, a picture pane and a grip
 * between panes, under a toolbar and five mode options. Decisions such as what a mode switch does,
 * how panes are laid out or which lines a delete removes come from helpers outside this class; the
 * methods here collect widget state, call them and apply the answer to the widgets. Page, mode and
 * command path are shared with the rest of the program through the shell state. Layout and picture
 * geometry are kept in twips and turned into pixels when widgets are placed. The record list needs
 * its columns before it can be filled, so opening a drawing sets columns first, then selects mode
 * 0, and fills the list itself if that did not.
 */
#include "records/forms/frm_size_input.h"

#include "mainwindow/forms/list_grid.h"

#include "archive/drawing_open.h"
#include "data/lookups.h"
#include "entry/entry_cells.h"
#include "inspection/colours.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/forms/toolbar_command.h"
#include "mainwindow/forms/toolbar_row.h"
#include "mainwindow/forms/tree_list_tools.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "records/record_delete.h"
#include "records/word_report.h"
#include "shell/shell_api.h"
#include "startup/rights.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace {

using list_helpers::to_pixels;
using list_helpers::to_twips;

// Where the layout puts the panes: just under the toolbar.
constexpr int kPaneTopTwips = 850;

// The width in pixels a cell of the list needs to show its text whole, drawn
// as the list draws it: in its font and style, beside the tick where a line
// has one.
int whole_text_width(const QTreeView* list, const QString& text, bool ticked)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.features = QStyleOptionViewItem::HasDisplay;
    // The flag makes the style add the room of the tick box; without it a ticked column would come
    // out too narrow and cut its text.
    if (ticked) option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = text;
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width();
}

// A text of the pattern with every "9" the widest digit of the list's font,
// so that no number or date of that form is wider.
QString widest_digits(const QTreeView* list, const QString& pattern)
{
    QChar widest = QLatin1Char('0');
    // Only a strictly wider digit replaces the current one, so in a font whose digits are all
    // equally wide "0" stays, and "9999-99-99" is measured as "0000-00-00". The hyphens are left
    // as they are.
    for (char d = '1'; d <= '9'; ++d)
        if (list->fontMetrics().horizontalAdvance(QLatin1Char(d)) > list->fontMetrics().horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QString text = pattern;
    text.replace(QLatin1Char('9'), widest);
    return text;
}

// Layout rectangles hold twips, widgets take pixels; place_panes passes its rectangles through
// here.
QRect pixels(const list_helpers::Rect& r)
{
    return QRect(to_pixels(r.left), to_pixels(r.top), to_pixels(r.width), to_pixels(r.height));
}

// The toolbar pictures of buttons 1-7, drawn at 32 × 32.
QPixmap toolbar_picture(int button)
{
    QPixmap pm(32, 32);
    // A new pixmap has undefined content, so it must be filled before anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2B, 0x57, 0x9A), paper(0xFF, 0xFF, 0xFF), accent(0xE0, 0x8A, 0x1E);
    p.setPen(QPen(ink, 2));
    switch (button) {
        case 1:  // 检验记录: a sheet with rows
            p.setBrush(paper);
            p.drawRect(5, 4, 22, 24);
            // Draws three rows, at y 10, 15 and 20; the next step, 25, is past the limit.
            for (int y = 10; y <= 24; y += 5) p.drawLine(9, y, 23, y);
            break;
        case 2:  // 检验用图: a framed picture
            p.setBrush(paper);
            p.drawRect(3, 6, 26, 20);
            p.setBrush(accent);
            p.drawEllipse(8, 10, 6, 6);
            p.drawLine(6, 24, 14, 16);
            p.drawLine(14, 16, 26, 24);
            break;
        case 3:  // 更换产品: two arrows
            p.drawLine(6, 11, 24, 11);
            p.drawLine(20, 7, 24, 11);
            p.drawLine(20, 15, 24, 11);
            p.drawLine(8, 21, 26, 21);
            p.drawLine(8, 21, 12, 17);
            p.drawLine(8, 21, 12, 25);
            break;
        case 4:  // 生成报告: a document with a folded corner
            p.setBrush(paper);
            p.drawPolygon(QPolygon({QPoint(7, 3), QPoint(20, 3), QPoint(26, 9), QPoint(26, 29), QPoint(7, 29)}));
            p.drawLine(20, 3, 20, 9);
            p.drawLine(20, 9, 26, 9);
            p.setPen(QPen(accent, 2));
            for (int y = 14; y <= 24; y += 5) p.drawLine(11, y, 22, y);
            break;
        case 5:  // 注意要点: an exclamation mark in a triangle
            p.setBrush(QColor(0xFF, 0xE0, 0x80));
            p.drawPolygon(QPolygon({QPoint(16, 3), QPoint(29, 28), QPoint(3, 28)}));
            p.drawLine(16, 11, 16, 20);
            p.drawPoint(16, 24);
            break;
        case 6:  // 过程参数: a numbered list
            // The dots start at y 5, 13 and 21, and each line runs two pixels below the top of its
            // dot, at 7, 15 and 23.
            for (int i = 0; i < 3; ++i) {
                p.setBrush(accent);
                p.drawEllipse(4, 5 + 8 * i, 5, 5);
                p.drawLine(12, 7 + 8 * i, 28, 7 + 8 * i);
            }
            break;
        case 7:  // 过程设置: a gear
            p.setBrush(paper);
            // Eight teeth, 45 degrees apart, turned about the centre of the picture. Save and
            // restore bring the painter back to the unrotated origin each time; otherwise the
            // shifts and turns would add up.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(16, 16);
                p.rotate(45.0 * i);
                p.drawRect(-2, -14, 4, 6);
                p.restore();
            }
            // The body is drawn after the teeth so that it covers their inner ends.
            p.drawEllipse(7, 7, 18, 18);
            p.setBrush(accent);
            p.drawEllipse(12, 12, 8, 8);
            break;
        default:
            break;
    }
    return pm;
}

// The grip of the splitter bar.
QPixmap grip_picture()
{
    QPixmap pm(to_pixels(510), to_pixels(100));
    pm.fill(QColor(0xC8, 0xC8, 0xC8));
    QPainter p(&pm);
    p.setPen(QColor(0x70, 0x70, 0x70));
    // One dot every four pixels along the middle, keeping clear of both ends: at a width of 34
    // pixels they stand at x 4, 8 and so on up to 28.
    for (int x = 4; x < pm.width() - 3; x += 4) p.drawPoint(x, pm.height() / 2);
    return pm;
}

}  // namespace

// Builds the widgets once and wires their signals; which of them show, and where, is left to
// Form_Load and the layout. The object names given here are also the keys by which the list tools
// find a list.
Frm_size_input::Frm_size_input(ShellApi& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("Frm_size_input"));
    setWindowTitle(size_input::kWindow);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QStringList captions = {QStringLiteral("检验记录"), QStringLiteral("检验用图"), QStringLiteral("更换产品"),
                                  QStringLiteral("生成报告"), QStringLiteral("注意要点"), QStringLiteral("过程参数"),
                                  QStringLiteral("过程设置"), QStringLiteral("分割线"),   QString()};
    // Button 8 holds the place of the mode frame, which stands 180 twips right of its left edge.
    auto* place = new QWidget(toolbar_);
    place->setObjectName(QStringLiteral("Place8"));
    place->setFixedSize(to_pixels(180), 40);
    place8_ = place;
    frame2_ = new QFrame(this);
    for (int i = 1; i <= 9; ++i) {
        // Button 9 has neither caption, picture nor command: it stays off the toolbar,
        // whose overflow would offer it as an empty line.
        QAction* a = i == 8   ? toolbar_->addWidget(place)
                     : i == 9 ? new QAction(captions[i - 1], this)
                              : toolbar_->addAction(captions[i - 1]);
        // The action that addWidget returns for button 8 has no text of its own, so the caption is
        // set here for all nine alike.
        a->setText(captions[i - 1]);
        a->setObjectName(QStringLiteral("Button%1").arg(i));
        if (i <= 7) a->setIcon(QIcon(toolbar_picture(i)));
        toolbar_command::connect(a, this, main_, [this, i] { Toolbar1_ButtonClick(i); });
        // Pushed in order, button i lands at position i - 1, which is what button(i) relies on.
        buttons_.push_back(a);
    }

    frame2_->setObjectName(QStringLiteral("Frame2"));
    auto* modes = new QHBoxLayout(frame2_);
    modes->setContentsMargins(4, 2, 4, 2);
    auto* group = new QButtonGroup(frame2_);
    for (int i = 0; i < 5; ++i) {
        auto* o = new QRadioButton(size_input::mode_captions()[i], frame2_);
        o->setObjectName(QStringLiteral("Option1"));
        o->setProperty("index", i);
        group->addButton(o, i);
        modes->addWidget(o);
        // The signal is clicked, not toggled: it comes from the user's choice but not from
        // setChecked, so select_mode can check an option and call the handler itself without
        // running it twice. The index i is also the mode number: 0 adds, 1 queries, 2 changes, 3
        // deletes, 4 audits.
        connect(o, &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        options_.push_back(o);
    }
    commdel_ = new QPushButton(QStringLiteral("删除"), frame2_);
    commdel_->setObjectName(QStringLiteral("Commdel"));
    // Stays hidden until a mode switch asks for it; see Option1_Click.
    commdel_->hide();
    connect(commdel_, &QPushButton::clicked, this, [this] { Commdel_Click(); });
    modes->addWidget(commdel_);
    frame2_->adjustSize();

    shape1_ = list_helpers::new_shape(this, "Shape1");
    shape2_ = list_helpers::new_shape(this, "Shape2");

    // The record list is a view over its lines, which can be many; the process list is short.
    list1_ = new QTreeView(this);
    list1_->setObjectName(QStringLiteral("ListView1"));
    records_ = new record_list::Model(list1_);
    list1_->setModel(records_);
    list2_ = new QTreeWidget(this);
    list2_->setObjectName(QStringLiteral("ListView2"));
    // The cast gives both entries of the braced list one type, without which the loop's list type
    // could not be deduced.
    for (QTreeView* list : {list1_, static_cast<QTreeView*>(list2_)}) {
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformRowHeights(true);
        // Rows 32 pixels high, as the main window's one-image list gives them.
        list->setItemDelegate(new ListGridDelegate(list, 32));
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
    }
    connect(list1_, &QTreeView::clicked, this, [this] { ListView1_Click(); });
    connect(list1_, &QTreeView::doubleClicked, this, [this] { ListView1_DblClick(); });
    // Space ticks a record; Enter is the double click: the pick of 修改 and 审核, the folder of 查询.
    list_helpers::open_on_keys(
        list1_,
        [this] {
            // Both handlers test the mode first, the click for 2 and 4, the double click for 1, so
            // calling them in turn lets the current mode choose which one acts.
            ListView1_Click();
            ListView1_DblClick();
        },
        false);
    connect(list2_, &QTreeWidget::itemClicked, this, [this] { ListView2_Click(); });

    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAutoFillBackground(true);
    picture4_ = new QLabel(picture1_);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    // The label stretches its pixmap to its own size, so zooming only has to resize the label and
    // the loaded pixmap keeps its full detail.
    picture4_->setScaledContents(true);
    picture4_->setToolTip(QStringLiteral("图片：鼠标双击切换，按左键拖动查看，右键可缩放"));
    // The label and the pane have no mouse handlers of their own; their presses, moves and
    // releases are taken in eventFilter.
    picture4_->installEventFilter(this);
    picture1_->installEventFilter(this);

    auto* grip = new QLabel(this);
    grip->setObjectName(QStringLiteral("Image1"));
    grip->setPixmap(grip_picture());
    grip->setCursor(Qt::SizeVerCursor);
    grip->installEventFilter(this);
    image1_ = grip;

    auto* busy_frame = new QFrame(this);
    busy_frame->setObjectName(QStringLiteral("Picture2"));
    busy_frame->setFrameShape(QFrame::Box);
    busy_frame->setAutoFillBackground(true);
    auto* busy = new QLabel(QStringLiteral("程序运行中，请稍后……"), busy_frame);
    busy->setObjectName(QStringLiteral("Label1"));
    auto* busy_layout = new QHBoxLayout(busy_frame);
    busy_layout->setContentsMargins(24, 12, 24, 12);
    busy_layout->addWidget(busy);
    busy_frame->hide();
    // The frame belongs to no layout; show_busy sizes and centres it over the record list each
    // time.
    picture2_ = busy_frame;

    // Must come last: it selects a mode and places the panes, which touches the options, both
    // lists, the grip and the shapes created above.
    Form_Load();
}

Frm_size_input::~Frm_size_input()
{
    // Holds items only between begin_found and end_found. After that the process list owns them
    // and this list is empty, so nothing is deleted twice.
    qDeleteAll(found_steps_);
}

// Puts the window and the shell state into their starting condition: adding, on the records page,
// with a record list that has no captions until set_record_columns brings them.
void Frm_size_input::Form_Load()
{
    ShellState& shell = main_.shell();
    records_->set_captions({});
    list_helpers::listview_header_flat(list1_);
    shell.mode = EntryMode::Add;

    // The pictures are out of sight until their page is chosen.
    panes_ = size_input::Panes();
    shell.window_name = size_input::kWindow;
    // The page is kept twice: page_ is what Form_Resize lays out by, while shell.sub_page is what
    // Commdel_Click reads. The two have to change together.
    shell.sub_page = page_ = size_input::kRecordsPage;
    shell.current_operation = size_input::mode_captions()[0];
    main_.set_missing_items(0);
    // Runs the whole mode switch, which is handed the shell, so the window name, page and
    // operation have to be set before this call.
    select_mode(0);

    list2_->clear();
    // The process list's columns come from the shell state and may be absent; the list then stays
    // without columns.
    list2_->setColumnCount(0);
    if (const auto columns = size_input::process_list_columns(shell)) list_helpers::add_list_columns(list2_, *columns);
    list_helpers::listview_header_flat(list2_);
    place_panes();
    main_.refresh_status_bar();
}

// ---- Lists ------------------------------------------------------------------

QStringList Frm_size_input::entry_captions() const
{
    QStringList captions;
    // Takes the smaller of the two counts, so neither the cells in use nor the rows of the panel
    // are overrun. With 12 cells and 10 rows, labels 0 to 9 are read. A label that does not exist
    // is skipped without leaving a blank, so later captions move up.
    const int n = std::min(main_.shell().entry_cell_count, main_.row_count());
    for (int i = 0; i < n; ++i)
        if (QLabel* l = main_.Label1(i)) captions << l->text();
    return captions;
}

// Returns an item without an owner; the caller has to hand it to a list.
QTreeWidgetItem* Frm_size_input::make_item(const saving::ListRow& row) const
{
    auto* item = new QTreeWidgetItem(row.texts);
    // Only colours other than black are set, so ordinary text keeps the list's own text colour.
    for (int c = 0; c < row.texts.size(); ++c)
        if (row.colour(c) != saving::kBlack) item->setForeground(c, entry::colour_of_number(row.colour(c)));
    return item;
}

void Frm_size_input::fill(QTreeWidget* list, const std::vector<saving::ListRow>& rows)
{
    list->clear();
    // The items are collected first and inserted in one call, which spares the view an update for
    // each row.
    QList<QTreeWidgetItem*> items;
    for (const saving::ListRow& r : rows) items << make_item(r);
    list->addTopLevelItems(items);
}

// Refills the record list from the shell's current state. Without columns it does nothing and
// leaves records_listed_ as it was, so open_drawing can still tell that a fill is due.
void Frm_size_input::inputdata()
{
    if (records_->columnCount() == 0) return;
    size_input::fill_records(*records_, main_.shell(), entry_captions(), value_lists_);
    ++record_fills_;
    records_listed_ = true;
}

void Frm_size_input::coulour_change(const QString& value, int row, int column, const db::RowSet& item_rows,
                                    const db::RowSet& colour_rows, const db::RowSet& value_list)
{
    if (row < 1 || row > records_->line_count() || column < 0 || column >= records_->columnCount()) return;
    const int colour = size_input::coulour_change(value, column, item_rows, colour_rows, value_list, main_.shell());
    records_->set_colour(row - 1, column, colour);
}

// ---- List tools -------------------------------------------------------------

bool Frm_size_input::has_list(const QString& list) const
{
    // The list tools address a list by its object name. The methods below answer an unknown name
    // with an empty result, zero or false, or do nothing.
    return list == list1_->objectName() || list == list2_->objectName();
}

QStringList Frm_size_input::list_captions(const QString& list) const
{
    if (list == list1_->objectName()) return records_->captions();
    if (list == list2_->objectName()) return tree_list_tools::captions(list2_);
    return {};
}

std::vector<int> Frm_size_input::list_widths(const QString& list) const
{
    if (list == list1_->objectName()) return tree_list_tools::widths(list1_->header());
    if (list == list2_->objectName()) return tree_list_tools::widths(list2_->header());
    return {};
}

int Frm_size_input::list_row_count(const QString& list) const
{
    if (list == list1_->objectName()) return records_->line_count();
    if (list == list2_->objectName()) return list2_->topLevelItemCount();
    return 0;
}

bool Frm_size_input::list_has_ticks(const QString& list) const
{
    // Record lines carry a tick in every mode, so this holds even when the list is empty; the
    // process list has ticks only in some modes and must be asked.
    if (list == list1_->objectName()) return true;
    return list == list2_->objectName() && tree_list_tools::has_ticks(list2_);
}

std::vector<bool> Frm_size_input::list_ticks(const QString& list) const
{
    if (list == list2_->objectName()) return tree_list_tools::ticks(list2_);
    if (list != list1_->objectName()) return {};
    // One flag for each line, in list order, so position r belongs to line r.
    std::vector<bool> out(std::size_t(records_->line_count()));
    for (int r = 0; r < records_->line_count(); ++r) out[std::size_t(r)] = records_->ticked(r);
    return out;
}

void Frm_size_input::visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const
{
    if (list == list2_->objectName()) tree_list_tools::visit_rows(list2_, ticked_only, visit);
    if (list != list1_->objectName()) return;
    const int columns = records_->columnCount();
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    for (int r = 0; r < records_->line_count(); ++r) {
        if (ticked_only && !records_->ticked(r)) continue;
        for (int c = 0; c < columns; ++c) cells[std::size_t(c)] = records_->utf8(r, c);
        visit(r, cells.data(), columns);
    }
}

void Frm_size_input::invert_ticks(const QString& list)
{
    if (list == list1_->objectName()) records_->invert_ticks();
    if (list == list2_->objectName()) tree_list_tools::invert_ticks(list2_);
}

// Shows a newly opened drawing in this window. The order matters: columns first, since a fill
// without them does nothing, then the mode, then whatever the mode switch did not fill.
void Frm_size_input::open_drawing(const drawing_open::Opening& o)
{
    set_record_columns(o.layout.columns);
    // On the page 检验记录 the mode switch lists the records; on the others the
    // list is filled here.
    select_mode(0);
    offer_audit(o.audit_mode);
    // set_record_columns cleared the flag, so it is set here only if the mode switch has already
    // filled the list. The test keeps a long list from being read twice.
    if (!records_listed()) inputdata();
    add_ppt_picture();
    // The process list's drawing column shows the series' caption.
    set_process_drawing_caption(main_.shell().drawing_number_caption);
    xuncheck_records();
}

std::function<bool(const drawing_open::Opening&)> Frm_size_input::opener(ShellApi& shell)
{
    // The shell is held by reference, so the returned function must not outlive it. A window
    // already open is reused, otherwise one is loaded; the answer is false if neither gives a
    // window.
    return [&shell](const drawing_open::Opening& o) {
        Frm_size_input* records = shell.window<Frm_size_input>();
        if (!records) records = shell.load_window<Frm_size_input>();
        if (records) records->open_drawing(o);
        return records != nullptr;
    };
}

void Frm_size_input::add_ppt_picture()
{
    set_pictures(picture_pane::drawing_pictures(main_.shell()));
}

void Frm_size_input::xuncheck_records()
{
    fill(list2_, size_input::xuncheck_records(main_.shell()));
}

void Frm_size_input::append_process_row(const saving::ListRow& row)
{
    list2_->addTopLevelItem(make_item(row));
}

int Frm_size_input::process_row_count() const
{
    return list2_->topLevelItemCount();
}

void Frm_size_input::textcolourchange()
{
    // The entry panel may not be set; the methods that use it test for that first and otherwise
    // skip the cells.
    if (panel_) size_input::textcolourchange(*panel_, main_.shell(), value_lists_);
}

void Frm_size_input::set_record_columns(const std::vector<mod_mdimain_set::ListColumn>& columns)
{
    QStringList captions;
    for (const mod_mdimain_set::ListColumn& c : columns) captions << c.caption;
    records_->set_captions(captions);
    // A header has a minimum section width of its own, which would widen columns laid out as all
    // but hidden.
    list1_->header()->setMinimumSectionSize(0);
    // 序号 and 日期 tell the lines of a day apart: a piece number of six digits
    // (a drawing past 99,999 records) and a date show whole, however narrow
    // the width laid out; a date column all but hidden stays so.
    const int whole[] = {whole_text_width(list1_, widest_digits(list1_, QStringLiteral("999999")), true),
                         whole_text_width(list1_, widest_digits(list1_, QStringLiteral("9999-99-99")), false)};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int width = list_helpers::to_pixels(columns[i].width);
        // Only the first two columns are raised, and only if laid out wider than 1 twip. If the
        // layout gives 20 pixels and the sample text needs 60, the column gets 60; if it gives
        // 100, it keeps 100.
        if (i < 2 && columns[i].width > 1) width = std::max(width, whole[i]);
        list1_->header()->resizeSection(int(i), width);
    }
    // Lines filled for the old columns no longer count as listed, so the next open_drawing fills
    // again.
    records_listed_ = false;
}

void Frm_size_input::add_record_row(const saving::ListRow& row)
{
    records_->append_line(row);
}

QStringList Frm_size_input::picked_record_key() const
{
    const int r = last_selected_record();
    // With no line selected the key is an empty list, not two empty texts, so a caller can test it
    // with isEmpty.
    if (r < 0) return {};
    return {records_->text(r, 0), records_->text(r, 1)};
}

int Frm_size_input::last_selected_record() const
{
    // The lowest selected line counts, whatever the order of picking: ranges 2 to 4 and 7 to 7
    // give 7. Starting from -1 means that an empty selection gives -1.
    int last = -1;
    for (const QItemSelectionRange& range : list1_->selectionModel()->selection())
        last = std::max(last, range.bottom());
    // A line number at or past the end is turned into -1, so callers need only test for a negative
    // value before reading the model.
    return last < records_->line_count() ? last : -1;
}

void Frm_size_input::replace_selected_row(const saving::ListRow& row)
{
    const int r = last_selected_record();
    // Without a selected line the row is dropped and the list stays as it is.
    if (r >= 0) records_->replace_line(r, row);
}

int Frm_size_input::cell_colour(int row, int column) const
{
    return records_->colour(row, column);
}

// Starts a fill from outside, followed by add_found for each line and end_found once. A page that
// is neither of the two named here leaves found_ at None, and the following calls then ignore the
// lines.
void Frm_size_input::begin_found(const QString& page)
{
    // Steps left over from a fill that never reached end_found are still owned here and are
    // deleted before a new one starts.
    qDeleteAll(found_steps_);
    found_steps_.clear();
    found_ = Found::None;
    if (page == size_input::kRecordsPage) {
        found_ = Found::Records;
        records_->begin_fill();
    } else if (page == size_input::kProcessPage) {
        found_ = Found::Process;
        list2_->clear();
    }
}

void Frm_size_input::add_found(const QByteArrayView* cells, int count)
{
    if (found_ == Found::Records) {
        records_->add_line(cells, count);
    } else if (found_ == Found::Process) {
        // Process items wait in found_steps_ until end_found, while record lines go straight into
        // the model.
        found_steps_ << list_helpers::item_of_cells(cells, count);
    }
}

void Frm_size_input::end_found(std::vector<std::pair<int, entry::ItemRule>> item_rules)
{
    if (found_ == Found::Records) {
        records_->end_fill();
        // The rules are given to the model once all lines are in. They concern the records alone;
        // for the process list they are not used.
        records_->set_rules(std::move(item_rules));
    } else if (found_ == Found::Process) {
        list2_->addTopLevelItems(found_steps_);
        // The list has taken over the items, so only the pointers are dropped. Keeping them would
        // let the destructor or the next begin_found delete items the list still owns.
        found_steps_.clear();
    }
    found_ = Found::None;
}

void Frm_size_input::apply_saved(const saving::SaveOutcome& outcome)
{
    // Any other kind of change leaves the list untouched.
    if (outcome.list_change == saving::ListChange::Append) add_record_row(outcome.row);
    if (outcome.list_change == saving::ListChange::ReplaceSelected) replace_selected_row(outcome.row);
}

saving::ListRow Frm_size_input::record_line(int r) const
{
    return records_->line(r);
}

saving::WindowView Frm_size_input::record_view() const
{
    saving::WindowView v;
    v.row_count = records_->line_count();
    v.column_count = records_->columnCount();
    // With no line selected, v.selected keeps its default value.
    if (const int r = last_selected_record(); r >= 0) v.selected = record_line(r);
    v.missing_items = main_.missing_items_warning();
    return v;
}

// ---- Modes ------------------------------------------------------------------

QRadioButton* Frm_size_input::Option1(int i) const
{
    return i >= 0 && i < int(options_.size()) ? options_[std::size_t(i)] : nullptr;
}

int Frm_size_input::selected_mode() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->isChecked()) return int(i);
    // With no option checked the answer is -1, which matches none of the modes the handlers test
    // for.
    return -1;
}

void Frm_size_input::offer_audit(bool offered)
{
    // Disabling the option does not leave the audit mode if it is the current one. open_drawing
    // therefore selects mode 0 before it calls this.
    Option1(4)->setEnabled(offered);
}

void Frm_size_input::set_process_drawing_caption(const QString& caption)
{
    // Column 2 is the third one; a list laid out with fewer columns has no such heading and is
    // left alone.
    if (list2_->columnCount() > 2) list2_->headerItem()->setText(2, caption);
}

void Frm_size_input::select_mode(int index)
{
    QRadioButton* o = Option1(index);
    if (!o) return;
    o->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly. It runs even if the
    // option was already checked, so selecting the same mode again repeats its refill.
    Option1_Click(index);
}

// Carries out a mode switch. mode_switch decides from the index and the shell; this method then
// clears the cells if asked, resets the delete button and tick boxes, and finally runs the one
// action of the mode.
void Frm_size_input::Option1_Click(int index)
{
    ShellState& shell = main_.shell();
    const size_input::ModeSwitch m = size_input::mode_switch(index, shell);
    if (m.clear_cells && panel_) size_input::clear_cells(*panel_, shell);
    main_.refresh_status_bar();

    commdel_->hide();
    // An invalid value removes the tick box altogether, whereas Unchecked would show an empty one.
    // Boxes are taken away first in every switch, so ticks made in an earlier mode do not carry
    // over.
    for (int r = 0; r < list2_->topLevelItemCount(); ++r)
        list2_->topLevelItem(r)->setData(0, Qt::CheckStateRole, QVariant());
    if (m.show_delete) commdel_->show();
    // The delete button has just been shown or hidden, which can change the width of the mode
    // frame, so its place beside or below the toolbar is worked out again.
    place_top();
    if (m.process_ticks)
        for (int r = 0; r < list2_->topLevelItemCount(); ++r) list2_->topLevelItem(r)->setCheckState(0, Qt::Unchecked);

    switch (m.action) {
        case size_input::ModeAction::RefillRecords:
            inputdata();
            main_.data_label_change(false);
            break;
        case size_input::ModeAction::RefillProcess:
            xuncheck_records();
            break;
        case size_input::ModeAction::Query:
            // The query window is made for this one use: run modally if it is a dialog, then
            // deleted. If none could be created, the step is skipped.
            if (QWidget* w = main_.create_window(QStringLiteral("Frm_Query"))) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
                delete w;
            }
            break;
        case size_input::ModeAction::BackToAdd:
            // Enters this method again with index 0. The inner call does the complete switch, so
            // mode 0 must not itself answer with BackToAdd.
            select_mode(0);
            break;
        case size_input::ModeAction::None:
            break;
    }
    main_.grid_audit_lock();
    list1_->setFocus();
}

void Frm_size_input::Commdel_Click()
{
    ShellState& shell = main_.shell();
    // Every page other than the process page deletes from the record list, the picture page
    // included.
    if (shell.sub_page != size_input::kProcessPage) {
        delete_records();
        return;
    }
    QTreeWidget* list = list2_;
    // The delete works on a copy of texts and ticks, not on widgets. Entry r of both vectors is
    // row r of the list, so the row numbers that come back can be used directly.
    record_delete::ListState state;
    state.delete_mode = selected_mode() == 3;
    state.audit_offered = Option1(4)->isEnabled();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c) texts << item->text(c);
        state.lines.push_back(texts);
        // A row without a tick box gives an invalid value, which reads as 0 and so counts as not
        // ticked.
        state.ticked.push_back(item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    const record_delete::Outcome out = record_delete::Commdel_Click(shell, state);
    main_.refresh_status_bar();
    if (out.kind == record_delete::Outcome::Ran) {
        // Taking a row out moves all later rows up by one, so the numbers must come in an order
        // that allows for it, such as highest first. Removing 3 and then 1 hits the rows meant;
        // removing 1 first would turn the old row 4 into row 3. The taken item belongs to the
        // caller, hence the delete.
        for (int i : out.removed) delete list->takeTopLevelItem(i);
        // Only the first column of the remaining rows is rewritten, from the lines the delete
        // returned; the other columns stay as they are.
        for (int r = 0; r < list->topLevelItemCount() && r < int(out.lines.size()); ++r)
            list->topLevelItem(r)->setText(0, out.lines[std::size_t(r)].value(0));
        list->clearSelection();
        if (out.select_first) list->setCurrentItem(list->topLevelItem(0));
    }
    if (out.focus_list) list->setFocus();
}

void Frm_size_input::delete_records()
{
    ShellState& shell = main_.shell();
    record_delete::ListState state;
    state.delete_mode = selected_mode() == 3;
    state.audit_offered = Option1(4)->isEnabled();
    // A record is named by its 序号 and 日期: the delete reads them where the list holds them.
    state.records = records_;
    const record_delete::Outcome out = record_delete::Commdel_Click(shell, state);
    main_.refresh_status_bar();
    if (out.kind == record_delete::Outcome::Ran) {
        records_->renumber_and_remove(out.numbers, out.removed);
        list1_->clearSelection();
        // After everything has been deleted there is no first line to select.
        if (out.select_first && records_->line_count() > 0) list1_->setCurrentIndex(records_->index(0, 0));
    }
    if (out.focus_list) list1_->setFocus();
}

// Loads the clicked record into the entry cells when changing or auditing; in the other modes a
// click only selects.
void Frm_size_input::ListView1_Click()
{
    const int mode = selected_mode();
    if (mode != 2 && mode != 4) return;
    ShellState& shell = main_.shell();
    if (records_->line_count() == 0) {
        dialogs::notice(QStringLiteral("没有记录可修改"), dialogs::None, 1500);
        return;
    }
    // Stays empty when no line is selected or when no values are found for the picked number and
    // date; both cases take the branch that only recolours the cells.
    std::optional<QStringList> values;
    if (const int r = last_selected_record(); r >= 0)
        values = size_input::picked_record(fun_ml::status_panel_value(shell.drawing_panel()), records_->text(r, 0),
                                           records_->text(r, 1));
    if (panel_) {
        if (values) {
            size_input::load_picked_record(*panel_, shell, *values, value_lists_);
        } else {
            textcolourchange();
            // Nothing was loaded, so the loading flag is cleared here to keep the cells from being
            // treated as still being filled.
            shell.loading_cells = false;
        }
    }
    list1_->setFocus();
}

void Frm_size_input::ListView1_DblClick()
{
    if (selected_mode() != 1) return;
    if (records_->line_count() == 0) {
        dialogs::notice(QStringLiteral("没有记录"), dialogs::None, 1500);
        return;
    }
    // Only selected lines can name the folder.
    std::vector<int> selected;
    // A selection can consist of several ranges in any order, and they may name a line more than
    // once. Ranges 3 to 4 and 1 to 3 give 3, 4, 1, 2, 3, which sorting and removing repeats turn
    // into 1, 2, 3, 4.
    for (const QItemSelectionRange& range : list1_->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) selected.push_back(r);
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::vector<size_input::ListLine> lines;
    for (int r : selected) lines.push_back({true, records_->texts(r)});
    const QStringList& headers = records_->captions();
    const QString value = size_input::record_folder_value(headers, lines);
    // When the selected lines yield no folder value, nothing is opened and no notice appears.
    if (value.isEmpty()) return;
    size_input::open_record_folder(value, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

void Frm_size_input::ListView2_Click()
{
    if (selected_mode() == 2)
        dialogs::notice(QStringLiteral("过程参数不能修改，可删除后重新录入"), dialogs::None, 1500);
}

// ---- Toolbar, pages and panes -------------------------------------------------

QAction* Frm_size_input::button(int i) const
{
    // Buttons are numbered from 1; a number outside the toolbar gives a null pointer.
    return i >= 1 && i <= int(buttons_.size()) ? buttons_[std::size_t(i) - 1] : nullptr;
}

void Frm_size_input::Toolbar1_ButtonClick(int b)
{
    ShellState& shell = main_.shell();
    // The path stands while the command runs and is cleared at the end, whichever branch was
    // taken; report puts its own path in between.
    shell.command_path = QStringLiteral("打开");
    main_.refresh_status_bar();
    switch (b) {
        case 1:
            // The page name is the button's caption, and other methods compare it with the page
            // constants, so changing the caption of button 1, 2 or 6 alone would break those
            // comparisons.
            shell.sub_page = page_ = button(1)->text();
            Form_Resize();
            list1_->setFocus();
            break;
        case 2:
            shell.sub_page = page_ = button(2)->text();
            Form_Resize();
            break;
        case 4:
            report();
            break;
        case 6:
            shell.sub_page = page_ = button(6)->text();
            // Refilling builds new items without tick boxes, so in the other modes the list is
            // left as it stands and its ticks survive the change of page.
            if (selected_mode() == 0) xuncheck_records();
            Form_Resize();
            break;
        case 7:
            if (QWidget* w = main_.create_window(QStringLiteral("Frm_size_xuncheck_set"))) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
                delete w;
            }
            break;
        default:
            break;
    }
    shell.command_path.clear();
    main_.refresh_status_bar();
}

void Frm_size_input::report()
{
    ShellState& shell = main_.shell();
    if (records_->line_count() == 0) {
        dialogs::message(QStringLiteral("没有数据"), QString(), dialogs::None);
        return;
    }
    // right_check is handed nothing but the shell, so the command's path has to be in it before
    // the call. If the right is refused, Toolbar1_ButtonClick clears the path again.
    shell.command_path = shell.window_name + QLatin1Char('\\') + button(4)->text();
    main_.refresh_status_bar();
    if (!fun_ml::right_check(shell)) return;
    if (report_filler_) report_filler_();
    // Takes the busy notice away even if the filler returned without doing so.
    picture2_->hide();
}

void Frm_size_input::show_busy(bool shown)
{
    if (!shown) {
        picture2_->hide();
        return;
    }
    // The text decides the frame's size, so it is adjusted before centring. Over a list 600 pixels
    // wide a frame of 200 starts 200 from the list's left edge; a frame wider than the list starts
    // at that edge, since the offset is held at 0.
    picture2_->adjustSize();
    picture2_->move(list1_->x() + std::max(0, (list1_->width() - picture2_->width()) / 2),
                    list1_->y() + std::max(0, (list1_->height() - picture2_->height()) / 2));
    picture2_->show();
    picture2_->raise();
    // The work that follows keeps the event loop from running, so the notice would not be painted
    // without this. Other waiting events, user input among them, are delivered here as well.
    QCoreApplication::processEvents();
}

void Frm_size_input::dataoutputword()
{
    word_report::ListSnapshot list;
    list.column_count = records_->columnCount();
    list.captions = records_->captions();
    // Rows and ticks are filled side by side, so the tick at position r belongs to row r of the
    // snapshot.
    for (int r = 0; r < records_->line_count(); ++r) {
        list.rows.push_back(record_line(r));
        list.ticked.push_back(records_->ticked(r));
    }
    const word_report::Outcome out = word_report::dataoutputword(main_.shell(), list, entry_captions(), value_lists_,
                                                                 [this](bool shown) { show_busy(shown); });
    if (out.focus_list) list1_->setFocus();
}

int Frm_size_input::outer_width() const
{
    // Inside the main window the width measured is that of the surrounding subwindow with its
    // frame; standing alone, it is the window's own.
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    return to_twips(outer->frameGeometry().width());
}

void Frm_size_input::Form_Resize()
{
    // Comes first because it settles panes_shift_, which outer_height subtracts for the layout
    // below.
    place_top();
    if (size_input::lay_out(panes_, page_, outer_width(), outer_height())) place_panes();
}

bool Frm_size_input::place_top()
{
    // The mode options stand 180 twips right of button 8 while the toolbar's line
    // holds them; otherwise on their own line under it, and the panes move down.
    const toolbar_row::Placement top =
        toolbar_row::place(toolbar_, place8_, frame2_, width(), to_pixels(180), to_pixels(120) - 8);
    // Only the part of the toolbar area that reaches past the normal top of the panes counts. If
    // that top is at 56 pixels, a height of 90 gives 90 + 4 - 56 = 38 pixels of shift, and a
    // height of 50 gives 0.
    const int shift = top.row_on_line ? 0 : std::max(0, top.height + 4 - to_pixels(kPaneTopTwips));
    // An unchanged shift means the panes are already in the right place, so they are not set again
    // on every resize.
    if (shift == panes_shift_) return false;
    panes_shift_ = shift;
    place_panes();
    return true;
}

int Frm_size_input::outer_height() const
{
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    // The shift is taken off so that the layout works as if the panes stood at their normal top;
    // place_panes adds it back. Leaving out either half would push the lower panes past the
    // window's edge or leave a gap.
    return to_twips(outer->frameGeometry().height() - panes_shift_);
}

void Frm_size_input::place_panes()
{
    const auto shifted = [this](const list_helpers::Rect& r) { return pixels(r).translated(0, panes_shift_); };
    list1_->setGeometry(shifted(panes_.records));
    list2_->setGeometry(shifted(panes_.process));
    picture1_->setGeometry(shifted(panes_.picture));
    image1_->setGeometry(shifted(panes_.splitter));
    shape1_->setGeometry(shifted(panes_.shape1));
    shape2_->setGeometry(shifted(panes_.shape2));
    list1_->setVisible(panes_.records_visible);
    list2_->setVisible(panes_.process_visible);
    picture1_->setVisible(panes_.picture_visible);
    shape1_->setVisible(panes_.shape1_visible);
    shape2_->setVisible(panes_.shape2_visible);
    // The shapes go behind the lists and the grip in front of everything, so the grip can still be
    // caught where it overlaps a pane.
    shape1_->lower();
    shape2_->lower();
    image1_->raise();
    // A request that counts once: resetting the flag keeps later placements from undoing a
    // position the user has dragged the picture to.
    if (panes_.picture_to_corner) {
        picture_pos_ = QPoint(0, 0);
        panes_.picture_to_corner = false;
        place_picture();
    }
    list1_->viewport()->update();
    list2_->viewport()->update();
}

void Frm_size_input::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Frm_size_input::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window opens maximized inside the main window.
    if (maximized_once_) return;
    // Set before showMaximized, which may bring another show event. Later shows leave the window
    // in the size the user gave it.
    maximized_once_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->showMaximized();
}

void Frm_size_input::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // If a drawing was really closed, its entry cells are cleared too; otherwise only the status
    // bar is brought up to date.
    if (drawing_open::close_drawing(main_.shell()))
        main_.clear_entry_panel();
    else
        main_.refresh_status_bar();
}

void Frm_size_input::Image1_MouseDown(int y)
{
    // The picture drag uses the same field. Each press sets it anew, so the two drags do not
    // disturb each other.
    grab_y_ = y;
}

void Frm_size_input::Image1_MouseMove(Qt::MouseButtons buttons, int y)
{
    // The left button must be the only one held; with a second button down the drag pauses.
    if (buttons != Qt::LeftButton) return;
    if (size_input::splitter_drag(panes_, grab_y_, y, outer_width(), outer_height())) place_panes();
}

// ---- Pictures -------------------------------------------------------------------

bool Frm_size_input::has_picture() const
{
    return !picture4_->pixmap().isNull();
}

void Frm_size_input::place_picture()
{
    // Position and size stay in twips in the members, and only this call turns them into pixels,
    // so moving and zooming do not add up rounding from the widget's geometry.
    picture4_->setGeometry(to_pixels(picture_pos_.x()), to_pixels(picture_pos_.y()), to_pixels(picture_twips_.width()),
                           to_pixels(picture_twips_.height()));
}

void Frm_size_input::show_picture_file(const QString& file)
{
    QPixmap pm;
    if (!file.isEmpty()) pm.load(file);
    if (pm.isNull()) {
        // A missing file, or one that is no picture, shows an empty pane.
        picture4_->clear();
    } else {
        picture4_->setPixmap(pm);
        // Each loaded file starts at its natural size, which drops the zoom of the picture before
        // it. After a failed load the old size remains, but has_picture then keeps zooming from
        // using it.
        picture_twips_ = QSize(to_twips(pm.width()), to_twips(pm.height()));
    }
    place_picture();
}

void Frm_size_input::set_pictures(const std::optional<picture_pane::PictureState>& state)
{
    if (!state) {
        picture4_->clear();
        // The list of files is emptied with the picture, so a later double click does not step
        // through those of the previous drawing.
        pictures_ = picture_pane::PictureState();
        return;
    }
    pictures_ = *state;
    // A new set starts with its first file in the corner, whatever position the given state
    // carried.
    pictures_.now = 0;
    picture_pos_ = QPoint(0, 0);
    show_picture_file(picture_pane::first_file(pictures_));
}

void Frm_size_input::Picture4_DblClick()
{
    const std::optional<picture_pane::Step> step = picture_pane::next_picture(pictures_);
    // With no further picture to step to, the one shown stays. When there is one, it appears at
    // the current position, since only set_pictures and a click on the pane go back to the corner.
    if (!step) return;
    pictures_.now = step->now;
    show_picture_file(step->file);
}

void Frm_size_input::Picture4_MouseDown(Qt::MouseButtons buttons, const QPoint& twips, const QPoint& global)
{
    grab_x_ = twips.x();
    grab_y_ = twips.y();
    if (buttons == Qt::RightButton) main_.popup_zoom_menu(global);
}

void Frm_size_input::Picture4_MouseMove(Qt::MouseButtons buttons, const QPoint& twips)
{
    if (buttons != Qt::LeftButton) return;
    // The pointer is measured inside the label, which moves along, so the grab point stays valid.
    // Grabbed at 300 and moved to 450, the picture shifts by 150; the pointer then stands at 300
    // within the label again and the next difference is 0.
    picture_pos_ += QPoint(twips.x() - grab_x_, twips.y() - grab_y_);
    place_picture();
    picture4_->update();
}

void Frm_size_input::Picture1_Click()
{
    // Brings a picture dragged out of sight back to the corner and keeps its zoom.
    picture_pos_ = QPoint(0, 0);
    place_picture();
}

void Frm_size_input::big_Click()
{
    picture4_->update();
    // Without a picture the stored size is a leftover and must not be zoomed.
    if (!has_picture()) return;
    picture_twips_ = picture_pane::zoom_in(picture_twips_);
    place_picture();
}

void Frm_size_input::small_Click()
{
    picture4_->update();
    const std::optional<QSize> smaller = picture_pane::zoom_out(picture_twips_);
    // No value means the picture cannot be made smaller, and its size stays as it is.
    if (!smaller || !has_picture()) return;
    picture_twips_ = *smaller;
    place_picture();
}

bool Frm_size_input::eventFilter(QObject* watched, QEvent* event)
{
    // Paint, resize and other events that are not mouse events give null and go on to the normal
    // handling. Returning true further down ends an event here, so the widget itself does not see
    // it.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return QWidget::eventFilter(watched, event);
    const QPoint pos = mouse->position().toPoint();
    // Positions are relative to the watched widget and converted to twips, the unit in which the
    // drag handlers and the layout calculate.
    const QPoint twips(to_twips(pos.x()), to_twips(pos.y()));
    if (watched == picture4_) {
        switch (event->type()) {
            case QEvent::MouseButtonDblClick:
                Picture4_DblClick();
                return true;
            case QEvent::MouseButtonPress:
                Picture4_MouseDown(mouse->buttons(), twips, mouse->globalPosition().toPoint());
                return true;
            case QEvent::MouseMove:
                Picture4_MouseMove(mouse->buttons(), twips);
                return true;
            case QEvent::MouseButtonRelease:
                return true;  // the end of a drag is no click on the pane
            default:
                break;
        }
    } else if (watched == picture1_) {
        // The pane reacts to the release, not the press, and to any button.
        if (event->type() == QEvent::MouseButtonRelease) {
            Picture1_Click();
            return true;
        }
    } else if (watched == image1_) {
        if (event->type() == QEvent::MouseButtonPress) {
            Image1_MouseDown(twips.y());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            Image1_MouseMove(mouse->buttons(), twips.y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
