/*
 * Builds and lays out the data entry area: a tall panel of caption, frame and cell rows that
 * slides behind a scroll bar, with a grip at the right to change the width. Row 0 lives as long as
 * the area and is the pattern for further rows; apply_panel and clear_panel first drop the others,
 * then announce the new state. Labels, frames and cells sit in three parallel vectors, so they
 * must grow and shrink together. Layout values and the scroll value are in twips, 15 to a pixel,
 * and are converted where they meet the widgets.
 */
#include "mainwindow/forms/entry_area.h"

#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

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

// The splitter grip at the right edge of the entry area.
class Grip : public QWidget {
public:
    using Handler = std::function<void(int button, double x)>;
    // The handlers get x in twips, measured from the grip's own left edge and not from the area's;
    // the drag relies on this.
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
        // A press reports the button that went down, a move all buttons held, since Qt gives no
        // single button for a move. Left and right held together give 3, which Image1_MouseMove
        // ignores.
        const Qt::MouseButtons b = e->type() == QEvent::MouseButtonPress ? e->button() : e->buttons();
        return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
    }
    Handler down_, move_;
};

QFont caption_font()
{
    QFont f;
    // Qt tries the families in this order, so the later names serve where the first is not
    // installed.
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

EntryArea::EntryArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture2"));
    setFixedWidth(to_pixels(kEntryAreaWidth));
    build();
    hide();
    // Connected after build(), because the handler needs picture1_. The signal covers the whole
    // application: now is null when no widget has the focus, and widgets outside the panel are
    // passed over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && picture1_->isAncestorOf(now)) keep_in_sight(now);
    });
}

void EntryArea::build()
{
    // 6000 - 255 - 80 = 5665: the panel ends where the scroll bar begins, and the grip follows at
    // 5920.
    const int scroll_left = kEntryAreaWidth - kScrollBarWidth - 80;
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setGeometry(0, 0, to_pixels(scroll_left), to_pixels(18000));

    vscroll1_ = new QScrollBar(Qt::Vertical, this);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->setGeometry(to_pixels(scroll_left), 0, to_pixels(kScrollBarWidth), to_pixels(9000));
    vscroll1_->setRange(0, kSaveTop + 300);
    vscroll1_->setSingleStep(400);
    vscroll1_->setPageStep(2000);
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });

    image1_ = new Grip(
        this, [this](int b, double x) { Image1_MouseDown(b, x); }, [this](int b, double x) { Image1_MouseMove(b, x); });
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(to_pixels(scroll_left + kScrollBarWidth), 0, to_pixels(kGripWidth), to_pixels(9000));

    // Read back from the widget, so the parts below are sized from the width it really has in
    // whole pixels.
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

    // Row 0 can be made before the Save button exists, because add_row uses the button only for
    // later rows. The geometry set next is what later rows copy.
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
    // Enter presses the focused button as Space does.
    cmd_input_->setAutoDefault(true);

    combo1_ = new QComboBox(picture1_);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setFont(caption_font());
    combo1_->hide();
}

void EntryArea::add_row()
{
    // The index is taken before the push, so it is the new row's position. It is also stored as a
    // property on all three widgets, which share their object names with the other rows.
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
    // Must follow the push: set_cell_background looks the cell up by index and would find none
    // before. It also replaces the background just copied from row 0 with white.
    set_cell_background(i, Qt::white);
    if (i > 0) {
        // Links previous cell, new cell and Save button, so that Tab reaches the button after the
        // last row however many are added.
        QWidget::setTabOrder(cells_[std::size_t(i) - 1], cell);
        QWidget::setTabOrder(cell, cmd_input_);
    }
}

QLabel* EntryArea::Label1(int i) const
{
    // An index outside the rows gives nullptr, here and in the two lookups below, so callers must
    // test the result.
    return i >= 0 && i < row_count() ? labels_[std::size_t(i)] : nullptr;
}
QLineEdit* EntryArea::Text1(int i) const
{
    return i >= 0 && i < row_count() ? cells_[std::size_t(i)] : nullptr;
}
QFrame* EntryArea::Shape3(int i) const
{
    return i >= 0 && i < row_count() ? frames_[std::size_t(i)] : nullptr;
}

void EntryArea::set_cell_background(int i, const QColor& colour)
{
    QLineEdit* cell = Text1(i);
    if (!cell) return;
    QPalette pal = cell->palette();
    pal.setColor(QPalette::Base, colour);
    cell->setPalette(pal);
}

QColor EntryArea::cell_background(int i) const
{
    const QLineEdit* cell = Text1(i);
    // A row that does not exist gives an invalid colour, not white.
    return cell ? cell->palette().color(QPalette::Base) : QColor();
}

void EntryArea::set_missing_items(int count)
{
    if (count < 1) {
        label10_->hide();
        return;
    }
    label10_->setText(QStringLiteral("(还需录入%1项)").arg(count));
    label10_->show();
}

QString EntryArea::missing_items_warning() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the whole area is hidden, and the warning would be lost.
    return label10_->isHidden() ? QString() : label10_->text();
}

int EntryArea::picture1_width_twips() const
{
    return to_twips(picture1_->width());
}

void EntryArea::set_line1_end(int x2_twips)
{
    line1_->resize(std::max(0, to_pixels(x2_twips)), line1_->height());
}

int EntryArea::caption_width_twips(const QString& caption) const
{
    // A label that is never shown measures the text in the font of row 0, so the result includes
    // whatever room a label adds around its text.
    QLabel probe(caption);
    probe.setFont(labels_[0]->font());
    return to_twips(probe.sizeHint().width());
}

void EntryArea::fit_height(int height_px)
{
    const int height = to_twips(height_px);
    vscroll1_->setGeometry(to_pixels(to_twips(width()) - kScrollBarWidth - 80), 0, to_pixels(kScrollBarWidth),
                           height_px);
    // The range ends 300 twips below the top of the Save button, so the button can be scrolled to:
    // at 1695 twips the maximum is 1995.
    vscroll1_->setRange(0, int(std::lround(double(to_twips(cmd_input_->y())) + 300)));
    vscroll1_->setPageStep(2000);
    vscroll1_->setSingleStep(400);
    image1_->setGeometry(vscroll1_->x() + vscroll1_->width(), 0, to_pixels(kGripWidth), height_px);
    // Twice the visible height leaves panel to show when it is scrolled up: 600 pixels give a
    // panel of 1200.
    picture1_->setGeometry(0, 0, vscroll1_->x(), to_pixels(2 * height));
}

void EntryArea::set_parts_visible(bool visible)
{
    picture1_->setVisible(visible);
    vscroll1_->setVisible(visible);
    line1_->setVisible(visible);
    setVisible(visible);
}

void EntryArea::reset_to_first_row()
{
    // The rows of the previous layout go; row 0 stays and is reset. Whoever
    // watches the cells lets go of them first: a cell that goes while it has
    // the focus still sends its focus events as it is taken apart.
    Q_EMIT rows_leaving();
    while (row_count() > 1) {
        // Each pass removes one widget from each vector, which keeps the indexes of the three in
        // step. Deleting a widget also takes it out of its parent.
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

void EntryArea::apply_panel(const mod_mdimain_set::EntryPanel& panel)
{
    reset_to_first_row();
    for (std::size_t i = 0; i < panel.rows.size(); ++i) {
        // Rows are added only as needed: after the reset one is left, so a panel of 5 rows adds 4.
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
        // The frame is derived from the cell, so the cell must have its geometry first.
        list_helpers::shape_around(frame, cell);
        label->setVisible(!r.hidden);
        cell->setVisible(!r.hidden);
        frame->setVisible(!r.hidden);
        // Frame and cell overlap; were the frame on top, it would take the mouse clicks meant for
        // the cell.
        frame->stackUnder(cell);
    }
    cmd_input_->move(cmd_input_->x(), to_pixels(panel.save_top));
    cmd_input_->setEnabled(true);
    cmd_input_->setText(panel.save_caption);
    picture1_->resize(picture1_->width(), to_pixels(panel.panel_height));
    vscroll1_->setMaximum(panel.scroll_max);
    // Sent last, so that listeners who let go on rows_leaving find the complete new rows.
    Q_EMIT rebuilt();
}

void EntryArea::clear_panel()
{
    // Row 0 is kept even without a layout, because add_row copies from it and other methods read
    // it without a test.
    reset_to_first_row();
    labels_[0]->clear();
    combo1_->hide();
    label10_->hide();
    cmd_input_->setEnabled(false);
    set_parts_visible(false);
    Q_EMIT rebuilt();
}

void EntryArea::audit_lock(int count, const QString& current_operation)
{
    // The count may exceed the rows built; the smaller number keeps the index accesses below
    // within range.
    const int n = std::min(count, row_count());
    if (n <= 0) return;
    QStringList captions;
    for (int i = 0; i < n; ++i) captions << labels_[std::size_t(i)]->text();
    const std::vector<bool> enabled = list_helpers::grid_audit_lock(captions, current_operation);
    // Runs from the last row to the first. When the focused cell is disabled, Qt passes the focus
    // on along the tab order, and the cells after it already have their final state.
    for (int i = n - 1; i >= 0; --i) cells_[std::size_t(i)]->setEnabled(enabled[std::size_t(i)]);
}

int EntryArea::screen_width_twips() const
{
    const QScreen* s = screen();
    // Without a screen a width of 1920 pixels is assumed, that is 28800 twips.
    return to_twips(s ? s->geometry().width() : 1920);
}

void EntryArea::Image1_MouseDown(int button, double x)
{
    (void)button;
    drag_start_ = x;
}

void EntryArea::Image1_MouseMove(int button, double x)
{
    if (button != 1) return;
    // The start is not updated during the drag, because the grip moves along. Pressed at 30 and
    // moved to 180, d is 150 and everything shifts 10 pixels; the pointer then reads 30 on the
    // grip again.
    const double d = x - drag_start_;
    const int p1w = picture1_width_twips();
    // Drops a step that would shrink the panel by more than its width or widen it by more than the
    // screen.
    if (-d > p1w || d > screen_width_twips()) return;
    // One whole-pixel step is used for all parts, so that rounding cannot make them drift apart.
    const int dpx = to_pixels(d);
    setFixedWidth(width() + dpx);
    image1_->move(image1_->x() + dpx, image1_->y());
    line1_->move(0, line1_->y());
    set_line1_end(p1w + 2000);
    vscroll1_->move(vscroll1_->x() + dpx, vscroll1_->y());
    cmd_input_->move(cmd_input_->x() + dpx, cmd_input_->y());
    picture1_->resize(picture1_->width() + dpx, picture1_->height());
    shape1_->resize(shape1_->width() + dpx, shape1_->height());

    const int width = picture1_width_twips();
    // Without the callback the count is 0, and no cell is resized.
    const int n = std::min(cell_count_ ? cell_count_() : 0, row_count());
    for (int i = 0; i < n; ++i) {
        QLineEdit* cell = cells_[std::size_t(i)];
        QFrame* frame = frames_[std::size_t(i)];
        // A cell reaches to 200 twips before the panel's right edge: in a panel of 3000, one that
        // starts at 1500 gets 1300. With 200 or less left it is set to 200, which reads back as
        // 195, and the test below hides it.
        const int room = width - to_twips(cell->x()) - 200;
        cell->resize(to_pixels(room > 200 ? room : 200), cell->height());
        list_helpers::shape_around(frame, cell);
        // The width as the cell reports it: whole pixels, so 200 twips read 195.
        if (to_twips(cell->width()) < 200) {
            cell->hide();
            frame->hide();
        } else if (!labels_[std::size_t(i)]->isHidden()) {
            // Reached only if the caption is not hidden, so a row that the layout hides does not
            // reappear when the area is widened.
            cell->show();
            frame->show();
        }
        // The combo box lies over one of the cells and is kept 20 twips wider than it; a served
        // index without a row changes nothing.
        if (!combo1_->isHidden())
            if (QLineEdit* served = Text1(overlay_cell_))
                combo1_->resize(to_pixels(to_twips(served->width()) + 20), combo1_->height());
    }
}

void EntryArea::VScroll1_Change()
{
    // The panel moves up as the value grows: 300 twips put it at -20 pixels.
    picture1_->move(picture1_->x(), -to_pixels(vscroll1_->value()));
}

void EntryArea::keep_in_sight(QWidget* widget)
{
    // Room enough around the widget for its frame.
    constexpr int kMarginPx = 6;
    // Measured within the panel, so the position does not depend on how far it is scrolled. The
    // margin is taken off the top, hence the double margin in the bottom.
    const int top = widget->mapTo(picture1_, QPoint(0, 0)).y() - kMarginPx;
    const int bottom = top + widget->height() + 2 * kMarginPx;
    const int shown = to_pixels(vscroll1_->value());
    // Scrolls no further than needed. With 600 pixels visible and nothing scrolled, a cell at 700
    // with height 22 has its bottom at 728, so 128 pixels are wanted, or 1920 twips.
    int wanted = shown;
    if (top < shown)
        wanted = std::max(0, top);
    else if (bottom > shown + height())
        wanted = bottom - height();
    if (wanted == shown) return;
    const int value = to_twips(wanted);
    // A layout whose range ends above the widget gets the room it needs.
    if (value > vscroll1_->maximum()) vscroll1_->setMaximum(value);
    vscroll1_->setValue(value);
}

void EntryArea::Picture2_Resize()
{
    // Only the heights follow the area; widths and positions belong to build, fit_height and the
    // drag.
    vscroll1_->resize(vscroll1_->width(), height());
    image1_->resize(image1_->width(), height());
}

void EntryArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Picture2_Resize();
}
