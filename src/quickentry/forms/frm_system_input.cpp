/*
 * Once load() has shaped the window for the focused cell, candidate rows come from
 * pick_sources::addshuju and stay in candidates_, which every filter edit narrows afresh and a
 * series choice replaces. The tree widget is only a view of those rows: show_rows() rebuilds it,
 * and Form_Activate() then fits columns, list and dialog to what it shows. A pick travels the
 * other way, through pick_commit, which writes the panel's cells and returns an outcome that is
 * carried out here. Field, captions and filter mode are derived from shell_.focused_cell at each
 * use, so that index must not change while the dialog is open.
 */
#include "quickentry/forms/frm_system_input.h"

#include "inspection/captions.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "quickentry/forms/full_width_marks.h"
#include "quickentry/pick_commit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

using list_helpers::to_pixels;

namespace {

// Layout lengths are twips and pass through to_pixels() before they reach a widget. With the
// smallest columns the list is 600 + 1850 + 1650 + 300 = 4400 wide and the dialog 4400 + 400 =
// 4800.
constexpr int kColumn1 = 600, kColumn2 = 1850, kColumn3 = 1650;
constexpr int kClientWidth = 4680, kClientHeight = 5730;
// Gaps of the layout: the list beside its column widths, the dialog beside its list.
constexpr int kListMargin = 300, kDialogMargin = 400;
// The dialog stands this far right of entry cell 0, and no higher than this below the screen's top.
constexpr int kRightOfCells = 2000, kTopMargin = 200;

QRect twips_rect(int left, int top, int width, int height)
{
    return {to_pixels(left), to_pixels(top), to_pixels(width), to_pixels(height)};
}

QFont list_font()
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(10.5);
    return f;
}

// The column width that fits the longest text of a column: the first row
// whose trimmed text has the most characters is measured untrimmed.
int fitted_width(const QStringList& texts, const QFontMetrics& metrics, int minimum)
{
    // Starting at 0 with a strict comparison means that blank texts are never chosen and that the
    // first of equally long texts wins.
    int longest = 0;
    const QString* chosen = nullptr;
    for (const QString& t : texts) {
        const int n = int(t.trimmed().size());
        if (n > longest) {
            longest = n;
            chosen = &t;
        }
    }
    if (!chosen) return minimum;
    const double w = list_helpers::to_twips(metrics.horizontalAdvance(*chosen));
    // A text 2010 twips wide gives floor(2311.5) + 200 = 2511; one of 1010 gives 1361, so a
    // minimum of 1850 holds.
    return std::max(minimum, int(std::floor(w * 1.15)) + 200);
}

}  // namespace

// The candidate list, telling every double-click on it after the row under
// the pointer has been selected, an empty list included.
class Frm_system_input::List : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> double_clicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseDoubleClickEvent(event);
        // This overrides the event instead of using an item signal because an empty list has no
        // item to signal, and pick_commit must still hear of the double-click to show its notice.
        if (event->button() == Qt::LeftButton && double_clicked) double_clicked();
    }
};

Frm_system_input::Frm_system_input(ShellState& shell, entry::Panel& panel, QAbstractButton* save_button,
                                   QWidget* parent)
    : QDialog(parent), shell_(shell), panel_(panel), save_button_(save_button)
{
    setObjectName(QStringLiteral("Frm_system_input"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(to_pixels(kClientWidth), to_pixels(kClientHeight));

    list_shape_ = list_helpers::new_shape(this, "Shape1");
    filter_shape_ = list_helpers::new_shape(this, "Shape2");

    auto* list = new List(this);
    // Mouse and keyboard share one handler, so both follow the same commit rules.
    list->double_clicked = [this] { ListView1_DblClick(); };
    list_helpers::open_on_keys(list, [this] { ListView1_DblClick(); });
    list_ = list;
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setGeometry(twips_rect(150, 600, 4400, 4990));
    list_->setFont(list_font());
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows stay in the order their source gave them.
    list_->setSortingEnabled(false);
    list_->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    list_->header()->setMinimumSectionSize(0);
    list_->header()->setStretchLastSection(false);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    filter_label_ = new QLabel(QStringLiteral("查询"), this);
    filter_label_->setObjectName(QStringLiteral("Label1"));
    filter_label_->setGeometry(twips_rect(2040, 217, 360, 180));
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("Text1"));
    filter_->setGeometry(twips_rect(2520, 120, 2020, 375));

    series_label_ = new QLabel(QStringLiteral("系列"), this);
    series_label_->setObjectName(QStringLiteral("Label2"));
    series_label_->setGeometry(twips_rect(240, 217, 360, 180));
    // Label and combo stay hidden until load() gets a list that asks for the customer combo.
    series_label_->hide();
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("Combo1"));
    combo_->setEditable(true);
    combo_->setGeometry(twips_rect(720, 157, 1215, 300));
    combo_->hide();

    flag_label_ = new QLabel(this);
    flag_label_->setObjectName(QStringLiteral("Label3"));
    flag_label_->hide();

    // The list first, the filter box second.
    setTabOrder(list_, filter_);
    list_->setFocus();

    connect(filter_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    // The signal follows the index, not the typed text: it also fires when comboadddata() fills
    // the empty combo.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
}

int Frm_system_input::focused_cell() const
{
    return shell_.focused_cell;
}

QString Frm_system_input::field() const
{
    return entry::field_of_caption(panel_.caption(focused_cell()));
}

void Frm_system_input::add_columns()
{
    list_->clear();
    list_->setColumnCount(3);
    list_->setHeaderLabels(pick_sources::column_captions(shell_, field()));
    list_->setColumnWidth(0, to_pixels(kColumn1));
    list_->setColumnWidth(1, to_pixels(kColumn2));
    list_->setColumnWidth(2, to_pixels(kColumn3));
}

void Frm_system_input::load(bool archive_flag)
{
    // Stays set for as long as the dialog is open; done() clears it again.
    shell_.command_path = QStringLiteral("打开");
    archive_flag_ = archive_flag;
    flag_label_->setText(archive_flag ? QStringLiteral("1") : QString());
    // With the validator in place, typing "A-1.2" searches for "A－1．2". The filter box owns the
    // validator.
    if (pick_sources::full_width_filter(shell_, field())) filter_->setValidator(new FullWidthMarks(filter_));

    add_columns();
    QRect geometry = list_->geometry();
    geometry.setWidth(to_pixels(kColumn1 + kColumn2 + kColumn3 + kListMargin));
    list_->setGeometry(geometry);
    list_helpers::listview_header_flat(list_);
    list_helpers::shape_around(list_shape_, list_);
    list_helpers::shape_around(filter_shape_, filter_);
    // Placing must precede the fill: the Form_Activate() at the end corrects the position after
    // resizing, and keep_on_screen() does nothing until place() has run.
    place();

    pick_sources::PickList picked = pick_sources::addshuju(shell_, panel_, archive_flag);
    setWindowTitle(picked.caption.isEmpty() ? QStringLiteral("快捷录入") : picked.caption);
    if (!picked.column3_header.isEmpty()) list_->headerItem()->setText(2, picked.column3_header);
    // The full set is kept apart from the widget, so shortening the filter text brings rows back
    // without another read.
    candidates_ = std::move(picked.rows);
    show_rows(candidates_);
    if (picked.customer_combo) {
        series_label_->show();
        combo_->show();
        // For customers addshuju() returns no rows; they arrive here, when filling the combo
        // triggers Combo1_Click().
        comboadddata();
    }
    // Needed even after the combo was filled, because Combo1_Click() skips the fitting when a
    // series has no customers.
    Form_Activate();
}

void Frm_system_input::show_rows(const pick_sources::Rows& rows)
{
    // Clearing deletes the old items and with them the selection, so after a refill a row has to
    // be selected again. The list owns the new items.
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const pick_sources::Row& r : rows) items << new QTreeWidgetItem(QStringList{r.number, r.value, r.extra});
    list_->addTopLevelItems(items);
}

void Frm_system_input::Form_Activate()
{
    QStringList second, third;
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        second << list_->topLevelItem(r)->text(1);
        third << list_->topLevelItem(r)->text(2);
    }
    const QFontMetrics metrics(filter_label_->font());
    const int w2 = fitted_width(second, metrics, kColumn2);
    const int w3 = fitted_width(third, metrics, kColumn3);
    list_->setColumnWidth(0, to_pixels(kColumn1));
    list_->setColumnWidth(1, to_pixels(w2));
    list_->setColumnWidth(2, to_pixels(w3));
    const int list_width = kColumn1 + w2 + w3 + kListMargin;
    QRect geometry = list_->geometry();
    geometry.setWidth(to_pixels(list_width));
    list_->setGeometry(geometry);
    list_helpers::shape_around(list_shape_, list_);
    // Only the width follows the rows. Fitted columns of 2511 and 1650 make a list of 600 + 2511 +
    // 1650 + 300 = 5061 and a dialog of 5461 twips; a wider dialog may cross the screen edge,
    // hence the check after it.
    resize(to_pixels(list_width + kDialogMargin), height());
    keep_on_screen();
}

void Frm_system_input::Text1_Change()
{
    show_rows(pick_sources::narrowed(candidates_, filter_->text(),
                                     pick_sources::filters_drawing_numbers(shell_, field(), archive_flag_)));
    Form_Activate();
}

void Frm_system_input::comboadddata()
{
    const QStringList series = pick_sources::customer_series();
    if (series.isEmpty()) return;
    combo_->addItems(series);  // selects the first series, which lists its customers
}

void Frm_system_input::Combo1_Click()
{
    candidates_ = pick_sources::customer_rows(combo_->currentText());
    show_rows(candidates_);
    // A series without customers leaves the present widths alone.
    if (!candidates_.empty()) Form_Activate();
}

void Frm_system_input::ListView1_DblClick()
{
    std::optional<pick_sources::Row> picked;
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty()) {
        // Columns 0 to 2 map back to number, value and extra, the reverse of show_rows().
        const QTreeWidgetItem* item = selected.first();
        picked = pick_sources::Row{item->text(0), item->text(1), item->text(2)};
    }
    // The row count is that of the filtered list, so a filter that matches nothing is treated like
    // an empty source: notice, then close.
    const pick_commit::Outcome outcome =
        pick_commit::ListView1_DblClick(shell_, panel_, list_->topLevelItemCount(), picked);
    if (!outcome.close) return;
    accept();
    // The focus moves only once the pick list has gone.
    switch (outcome.focus.where) {
        case pick_commit::Focus::Unmoved:
            break;
        case pick_commit::Focus::Cell:
            if (panel_.is_shown_and_enabled(outcome.focus.cell)) panel_.take_focus(outcome.focus.cell);
            break;
        case pick_commit::Focus::SaveButton:
            // The QPointer turns null if the button is destroyed while the dialog exists.
            if (save_button_ && save_button_->isVisible() && save_button_->isEnabled()) save_button_->setFocus();
            break;
    }
}

void Frm_system_input::done(int result)
{
    // Accepting, rejecting and closing from the title bar all end in done(), so the path is
    // cleared whichever way the dialog goes.
    shell_.command_path.clear();
    QDialog::done(result);
}

bool Frm_system_input::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // Refits on every activation, for instance when a notice window in front has closed.
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

void Frm_system_input::place()
{
    // The entry cells of the window the dialog stands over.
    const QWidget* first = nullptr;
    const QWidget* focused = nullptr;
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        for (const QWidget* cell : owner->findChildren<QWidget*>(QStringLiteral("Text1"))) {
            const QVariant index = cell->property("index");
            // The dialog's own filter box is also called "Text1" and can turn up among the owner's
            // children; having no "index" property, it is passed over.
            if (!index.isValid()) continue;
            if (index.toInt() == 0) first = cell;
            if (index.toInt() == focused_cell()) focused = cell;
        }
    }
    if (!first || !focused) {
        // Without both cells the dialog is centred over its owner window, or on the screen if it
        // has no parent.
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
    } else {
        // The left edge comes from cell 0 and the top from the focused cell, so the dialog keeps
        // one column and moves only down the rows.
        const int left = first->mapToGlobal(QPoint(0, 0)).x() + to_pixels(kRightOfCells);
        const int top = focused->mapToGlobal(QPoint(0, 0)).y();
        // keep_on_screen() clamps to screen(), which must already be the monitor the cells are on.
        setScreen(focused->screen());
        move(left, top);
    }
    // Must be set before the call below, which otherwise returns at once.
    placed_ = true;
    keep_on_screen();
}

void Frm_system_input::keep_on_screen()
{
    if (!placed_) return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int top_limit = area.top() + to_pixels(kTopMargin);
    // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a frame 600
    // wide at 1500 moves to 1920 - 600 = 1320.
    int x = std::min(frame.left(), area.right() + 1 - frame.width());
    int y = std::min(frame.top(), area.bottom() + 1 - frame.height());
    // For a frame wider than the area the left edge wins.
    x = std::max(x, area.left());
    // The top margin gives way when the frame would not fit below it: with rows 0 to 1039, a limit
    // of 14 and a frame 1030 high, y becomes 1040 - 1030 = 10. The next line keeps the title bar
    // visible for a still taller frame.
    y = std::max(y, std::min(top_limit, area.bottom() + 1 - frame.height()));
    y = std::max(y, area.top());
    if (x != frame.left() || y != frame.top()) move(x, y);
}
