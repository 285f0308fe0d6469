/*
 * Lets the user pick a series, narrow its products by one search field and open a product by
 * double click or key. Choosing a series rebuilds the columns and the search fields, then
 * product_input refills the list; typing in the search box runs product_input again for the
 * selected series. A double click packs the current row for drawing_open, whose outcome closes the
 * dialog, leaves it open or hands the drawing to the open_records_ callback. The chosen series and
 * the status texts live in the shell state, which is shared with the main window.
 */
#include "archive/forms/frm_product_name.h"

#include "data/lookups.h"
#include "mainwindow/forms/list_grid.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "shell/shell_api.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

Frm_product_name::Frm_product_name(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_product_name"));
    setWindowTitle(QStringLiteral("档案目录"));
    setModal(true);
    resize(900, 560);

    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(false);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Txt_search"));
    // Stays disabled until a series is there to search; Form_Load enables it, and Combo1_Click
    // gives it the focus only when enabled.
    search_->setEnabled(false);
    search_->installEventFilter(this);
    listview1_ = new QTreeWidget(this);
    listview1_->setObjectName(QStringLiteral("ListView1"));
    listview1_->setColumnCount(0);
    listview1_->setRootIsDecorated(false);
    listview1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listview1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listview1_->setSortingEnabled(false);
    listview1_->setItemDelegate(new ListGridDelegate(listview1_));
    listview1_->header()->setSectionsClickable(false);
    listview1_->header()->setStretchLastSection(false);
    // Qt would otherwise widen narrow columns to the style's minimum; with 0 a column keeps
    // whatever width the layout gives it.
    listview1_->header()->setMinimumSectionSize(0);
    shape1_ = list_helpers::new_shape(this, "Shape1");
    shape2_ = list_helpers::new_shape(this, "Shape2");

    connect(list1_, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    // activated comes only from a choice by the user, not from setCurrentIndex, so build_columns
    // has to call Combo1_Click itself.
    connect(combo1_, &QComboBox::activated, this, [this] { Combo1_Click(); });
    // Each change of the text queries again. Without a selected series there is no table to read,
    // so the change is ignored.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        if (QListWidgetItem* s = list1_->currentItem()) product_input(s->text());
    });
    connect(listview1_, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    list_helpers::open_on_keys(listview1_, [this] { ListView1_DblClick(); });
    // An empty list has no row to be double-clicked; its area still answers.
    listview1_->viewport()->installEventFilter(this);
    // Reached by the keyboard, the list shows the row its keys act on.
    listview1_->installEventFilter(this);

    Form_Load();
}

Frm_product_name::~Frm_product_name() = default;

void Frm_product_name::Form_Load()
{
    ShellState& shell = main_.shell();
    shell.command_path = QStringLiteral("打开");
    main_.refresh_status_bar();

    const db::RowSet series = fun_ml::series_list();
    if (!series.isEmpty()) {
        int found = 0;
        {
            // Signals stay blocked while the list is filled and the row is set, so List1_Click
            // runs exactly once below, whether or not setCurrentRow changes the row.
            const QSignalBlocker quiet(list1_);
            for (int r = 0; r < series.recordCount(); ++r) {
                list1_->addItem(series.text(0, r));
                // Without a match found stays 0 and the first series is chosen.
                if (found == 0 && series.text(0, r) == shell.current_series) found = r;
            }
        }
        // Choosing the series builds its columns and lists its products.
        {
            const QSignalBlocker quiet(list1_);
            list1_->setCurrentRow(found);
        }
        List1_Click();
        // Enabled only after the first List1_Click, so that Combo1_Click, run while the columns
        // are built, does not pull the focus into the search box at opening.
        search_->setEnabled(true);
    }
    list_helpers::listview_header_flat(listview1_);
    place();
}

void Frm_product_name::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    place();
}

// Lays the widgets out by hand. At 900 × 560 the series list is 544 high, x is 8 + 160 + 8 = 176,
// the search box starts at 176 + 160 + 8 = 344 and is 548 wide, and the product list starts at y
// 42 with 716 × 510.
void Frm_product_name::place()
{
    const int m = 8, left = 160;
    list1_->setGeometry(m, m, left, height() - 2 * m);
    const int x = m + left + m;
    combo1_->setGeometry(x, m, 160, 26);
    search_->setGeometry(x + 160 + m, m, width() - (x + 160 + m) - m, 26);
    listview1_->setGeometry(x, m + 26 + m, width() - x - m, height() - (m + 26 + m) - m);
    // The frames take their place from the widgets, so they follow after all geometry is set;
    // lowered, they do not cover what they surround.
    list_helpers::shape_around(shape1_, listview1_);
    list_helpers::shape_around(shape2_, search_);
    shape1_->lower();
    shape2_->lower();
}

void Frm_product_name::List1_Click()
{
    QListWidgetItem* item = list1_->currentItem();
    if (!item) return;
    const QString s = item->text();
    // The layout the choice reads builds the columns; the search reuses their fields.
    product_name::Layout layout;
    // The order matters: the choice fills the layout, build_columns turns it into columns and
    // fields_, and product_input cuts its rows to the columns then present.
    product_name::choose_series(s, main_.shell(), reset_tablewidth_, &layout);
    build_columns(s, product_name::listview_gengxi(layout, s, main_.shell()));
    product_input(s);
}

void Frm_product_name::listview_gengxi(const QString& series)
{
    build_columns(series, product_name::listview_gengxi(series, main_.shell()));
}

void Frm_product_name::build_columns(const QString& series, const product_name::Columns& columns)
{
    ++column_builds_;
    listview1_->clear();
    listview1_->setColumnCount(0);
    combo1_->clear();
    // The two are set together, before Combo1_Click below: clearing a filled search box there
    // already runs product_input, which compares fields_table_ to decide whether fields_ may be
    // used.
    fields_ = columns.fields;
    fields_table_ = series;
    std::vector<mod_mdimain_set::ListColumn> list;
    for (const product_name::Column& c : columns.columns) list.push_back({c.caption, double(c.width)});
    list_helpers::add_list_columns(listview1_, list);
    // This centres the captions only; the cells get their alignment in product_input.
    for (std::size_t i = 0; i < columns.columns.size(); ++i)
        if (columns.columns[i].centred) listview1_->headerItem()->setTextAlignment(int(i), Qt::AlignCenter);
    combo1_->addItems(columns.search_fields);
    if (combo1_->count() > 0) {
        combo1_->setCurrentIndex(0);
        Combo1_Click();
    }
}

void Frm_product_name::Combo1_Click()
{
    // Clearing a box that held text emits textChanged and so lists the products unfiltered; an
    // already empty box emits nothing, and the list stays as it is.
    search_->clear();
    if (search_->isEnabled()) search_->setFocus();
}

void Frm_product_name::product_input(const QString& series)
{
    listview1_->clear();
    const QString selected = list1_->currentItem() ? list1_->currentItem()->text() : QString();
    // The kept fields fit only the table they were read from. For any other series the overload
    // without fields is used.
    const db::RowSet rows =
        series == fields_table_
            ? product_name::product_input(series, selected, combo1_->currentText(), search_->text(), fields_,
                                          main_.shell())
            : product_name::product_input(series, selected, combo1_->currentText(), search_->text(), main_.shell());
    const int columns = listview1_->columnCount();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& texts : product_name::product_rows(rows)) {
        // Texts beyond the visible columns are dropped: with 3 columns, a row of 5 texts keeps its
        // first 3. Column 0 keeps the default alignment, the others are centred.
        auto* item = new QTreeWidgetItem(texts.mid(0, columns));
        for (int c = 1; c < columns; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        items << item;
    }
    listview1_->addTopLevelItems(items);
}

bool Frm_product_name::eventFilter(QObject* watched, QEvent* event)
{
    // itemDoubleClicked needs an item, so on an empty list the click is passed on from here, and
    // drawing_open gets a row count of 0 to answer.
    if (watched == listview1_->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        listview1_->topLevelItemCount() == 0) {
        ListView1_DblClick();
        return true;
    }
    // A mouse click picks its own row, so only focus gained in another way selects the current
    // row, or the first one when none is current. The event itself goes on to the list.
    if (watched == listview1_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
        QTreeWidgetItem* current = listview1_->currentItem();
        if (!current) current = listview1_->topLevelItem(0);
        if (current && !current->isSelected()) listview1_->setCurrentItem(current);
    }
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, pass through unchanged.
        if (key->text().size() == 1) {
            const QChar typed = key->text().at(0);
            const QChar out = product_name::search_key(typed, combo1_->currentText(), main_.shell());
            // When search_key gives another character, that one is inserted and the key event
            // swallowed; otherwise both would appear in the box.
            if (out != typed) {
                search_->insert(QString(out));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_product_name::ListView1_DblClick()
{
    drawing_open::PickerRow row;
    row.row_count = listview1_->topLevelItemCount();
    for (int c = 0; c < listview1_->columnCount(); ++c) row.headers << listview1_->headerItem()->text(c);
    // Without a current item values stays empty while headers and row_count are filled, so an
    // unselected row can be told from an empty list.
    if (QTreeWidgetItem* item = listview1_->currentItem())
        for (int c = 0; c < listview1_->columnCount(); ++c) row.values << item->text(c);
    const QString series = list1_->currentItem() ? list1_->currentItem()->text() : QString();
    // The width of a real entry cell is converted from pixels to twips; the constant stands in
    // when there is no first cell.
    const int cell_width =
        main_.Text1(0) ? list_helpers::to_twips(main_.Text1(0)->width()) : mod_mdimain_set::geometry::kCellWidth;

    const drawing_open::Opening o =
        drawing_open::on_double_click(row, series, main_.shell(), main_.panel_metrics(), cell_width);
    main_.refresh_status_bar();
    // An outcome other than these two leaves the picker open for another choice.
    if (o.outcome == drawing_open::Outcome::ClosePicker) accept();
    if (o.outcome == drawing_open::Outcome::Opened) open_for_recording(o);
}

// The panel is laid out before the record window is asked for. Without a callback, or when it
// returns false, the steps after it are skipped and the picker stays open.
void Frm_product_name::open_for_recording(const drawing_open::Opening& o)
{
    main_.apply_entry_panel(o.layout.panel);
    if (!open_records_ || !open_records_(o)) return;

    main_.shell().set_process_number(QStringLiteral("0"));
    main_.data_label_change(false);
    main_.picturevisual();
    main_.set_missing_items(o.missing_items);
    main_.refresh_status_bar();
    // The picker leaves the opened drawing to its record window.
    accept();
}

// accept and reject both end here, so the path set by Form_Load is emptied however the dialog is
// left.
void Frm_product_name::done(int result)
{
    main_.shell().command_path.clear();
    main_.refresh_status_bar();
    QDialog::done(result);
}
