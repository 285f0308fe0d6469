/*
 * Runs a window made of a category selector, a list of table rows, a row of mode options and a
 * shared entry panel. Form_Load lays out the columns, fills the selector and chooses its first
 * entry; that choice reads the rows, fills the list and prepares the cells. The checked mode then
 * decides what a click does: picks need 修改, moves need 新增, and ticks for deleting come with 删除.
 * Moves and deletes go through the list_frame functions first, and the list is changed only when
 * they report success. Derived windows replace single steps through virtual methods and call
 * Form_Load from their own constructors.
 */
#include "lists/forms/list_window.h"

#include "data/db_files.h"
#include "entry/entry_cells.h"
#include "mainwindow/forms/list_grid.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/forms/toolbar_command.h"
#include "mainwindow/forms/toolbar_row.h"
#include "mainwindow/forms/tree_list_tools.h"
#include "mainwindow/layout_engine.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The position is the mode's index everywhere below: 0 新增, 1 查询, 2 修改, 3 删除, 4 审核. The tests on
// selected_mode() rely on this order.
const QStringList& mode_captions()
{
    static const QStringList captions = {QStringLiteral("新增"), QStringLiteral("查询"), QStringLiteral("修改"),
                                         QStringLiteral("删除"), QStringLiteral("审核")};
    return captions;
}

// Where the list stands inside the window, in twips.
constexpr int kListLeft = 120;

// Gives one text per column, empty where the item has none, so a line always has the length asked
// for.
list_frame::Line line_of(const QTreeWidgetItem* item, int columns)
{
    list_frame::Line line;
    line.reserve(columns);
    for (int c = 0; c < columns; ++c) line << item->text(c);
    return line;
}

// Columns beyond the given texts keep what they show.
void set_line(QTreeWidgetItem* item, const QStringList& texts)
{
    for (int c = 0; c < texts.size(); ++c) item->setText(c, texts.at(c));
}

}  // namespace

// Only builds the controls. Loading is left to the derived constructor, because the virtual steps
// it calls are not yet overridden here. After the move only config_ holds the settings, not the
// parameter.
ListWindow::ListWindow(ShellApi& main, entry::Panel* panel, Config config, QWidget* parent)
    : QWidget(parent), main_(main), config_(std::move(config)), panel_(panel)
{
    setWindowTitle(config_.window_name);
    build_controls();
}

// Found lines not yet handed to the list belong to this window; those already in the list are
// deleted by the list.
ListWindow::~ListWindow()
{
    qDeleteAll(found_);
}

void ListWindow::build_controls()
{
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    // The mode options stand on the selector's row, left of it, where no
    // narrow toolbar can hide them.
    frame2_ = new QFrame(this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    auto* modes = new QHBoxLayout(frame2_);
    modes->setContentsMargins(8, 4, 8, 4);
    auto* group = new QButtonGroup(frame2_);
    // 审核 is the last caption, so leaving it out does not shift the index of the other modes.
    const int modes_shown = config_.audit_mode ? 5 : 4;
    for (int i = 0; i < modes_shown; ++i) {
        auto* o = new QRadioButton(mode_captions()[i], frame2_);
        o->setObjectName(QStringLiteral("Option1"));
        o->setProperty("index", i);
        group->addButton(o, i);
        modes->addWidget(o);
        // clicked comes from the user and not from setChecked, so code that changes the mode has
        // to call Option1_Click itself, as select_mode does.
        connect(o, &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        options_.push_back(o);
    }
    // Checking the first option runs no handler, which matters because list_ and combo_ do not
    // exist yet.
    options_[0]->setChecked(true);
    commdel_ = new QPushButton(QStringLiteral("删除"), frame2_);
    commdel_->setObjectName(QStringLiteral("Commdel"));
    commdel_->hide();
    modes->addWidget(commdel_);
    connect(commdel_, &QPushButton::clicked, this, [this] { Commdel_Click(); });
    toolbar_->hide();  // shown once a window gives it buttons

    caption_ = new QLineEdit(config_.selector_caption, this);
    caption_->setObjectName(QStringLiteral("Text1"));
    caption_->setReadOnly(true);
    caption_->setFrame(false);
    caption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption_->setFocusPolicy(Qt::NoFocus);
    caption_->setFixedWidth(list_helpers::to_pixels(900));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("Combo1"));
    combo_->setEditable(false);
    combo_->setFixedWidth(list_helpers::to_pixels(2400));
    // activated is sent for a user's choice only. After setCurrentIndex the code calls
    // Combo1_Click itself wherever the list has to follow.
    connect(combo_, &QComboBox::activated, this, [this] { Combo1_Click(); });

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setRootIsDecorated(false);
    // One selected line at most; selected_line, the moves and the pick all work with a single row.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformRowHeights(true);
    list_->setItemDelegate(new ListGridDelegate(list_));
    list_->header()->setSectionsMovable(false);
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    connect(list_, &QTreeWidget::itemClicked, this, [this] { ListView1_Click(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    // Enter on the current row is its click and double click, for a keyboard user.
    list_helpers::open_on_keys(
        list_,
        [this] {
            ListView1_Click();
            ListView1_DblClick();
        },
        false);
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1_ColumnClick(c); });
    shape_ = list_helpers::new_shape(this, "Shape1");
}

// Null for an index without an option, such as 4 in a window without 审核.
QRadioButton* ListWindow::Option1(int index) const
{
    return index >= 0 && index < int(options_.size()) ? options_[std::size_t(index)] : nullptr;
}

// ---- Load and layout --------------------------------------------------------------------

void ListWindow::Form_Load()
{
    ShellState& shell = main_.shell();
    shell.window_name = config_.window_name;
    // The shell is shared by the windows, so the name, sub-page and operation of the window used
    // before are replaced first.
    shell.sub_page.clear();
    shell.current_operation = mode_captions()[0];
    main_.set_missing_items(0);

    // The order matters: lay_out empties the list and sets its columns, then combo_add_data fills
    // the rows. On the first load the selector is still empty, so the layout is asked for with an
    // empty series.
    lay_out();
    combo_add_data();
    list_helpers::listview_header_flat(list_);
    Form_Resize();
}

void ListWindow::lay_out()
{
    ShellState& shell = main_.shell();
    list_->clear();
    // Drops the columns of an earlier layout before new ones are added. When no layout is found
    // the list stays without columns and the entry panel is left as it was.
    list_->setColumnCount(0);
    // A layout that depends on the series takes the one the selector shows.
    if (const auto g = mod_mdimain_set::mdimain_grid_set(shell, combo_->currentText(), main_.panel_metrics())) {
        list_helpers::add_list_columns(list_, g->columns);
        main_.apply_entry_panel(g->panel);
    }
    main_.refresh_status_bar();
}

QAction* ListWindow::add_toolbar_button(const QString& caption, const QIcon& icon, std::function<void()> command)
{
    QAction* a = toolbar_->addAction(icon, caption);
    toolbar_command::connect(a, this, main_, std::move(command));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(32, 32));
    // The toolbar starts hidden and appears with its first button; from then on Form_Resize
    // reserves its height.
    toolbar_->show();
    return a;
}

void ListWindow::Form_Resize()
{
    using list_helpers::to_pixels;
    using list_helpers::to_twips;
    // Asks isHidden and not isVisible: before the window itself is shown nothing is visible, yet a
    // toolbar with buttons already needs its room.
    const int bar = toolbar_->isHidden() ? 0 : toolbar_->sizeHint().height();
    // The mode options on their own row, the selector right-aligned below them.
    const int combo_top =
        toolbar_row::place(toolbar_, nullptr, frame2_, width(), 0, to_pixels(kListLeft) - 8).height + 2;
    const int top = combo_top + combo_->sizeHint().height() + 8;
    // The size rules measure the window below its sub-page toolbar, which has
    // a row of its own above the mode options.
    const list_frame::Geometry g =
        list_frame::form_resize(to_twips(width()), to_twips(height() - bar), kListLeft, to_twips(top - bar),
                                to_twips(combo_->width()), to_twips(caption_->width()), config_.margins);
    list_->setGeometry(to_pixels(kListLeft), top, to_pixels(g.list_width), to_pixels(g.list_height));
    combo_->move(to_pixels(g.combo_left), combo_top);
    caption_->setGeometry(to_pixels(g.caption_left), combo_top, caption_->width(), combo_->sizeHint().height());
    list_helpers::shape_around(shape_, list_);
    // Keeps the frame shape behind the list it surrounds, so that it does not cover it.
    shape_->lower();
}

void ListWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void ListWindow::combo_add_data()
{
    combo_->clear();
    combo_->addItems(combo_entries());
    // Without entries no category is chosen: the list, the cells and the locks stay as they are.
    if (combo_->count() == 0) return;
    combo_->setCurrentIndex(0);
    // setCurrentIndex does not send activated, so the choice is carried out here.
    Combo1_Click();
}

// ---- Category and modes -----------------------------------------------------------------

QString ListWindow::current_path() const
{
    return fun_ml::system_db_path();
}

// Reads the rows of one category from the current table. The read also takes its context from the
// shell, so a window that changes the shell with the category must do so before this call.
db::RowSet ListWindow::category_rows(const QString& category) const
{
    return accessfield::select_rows(current_path(), accessfield::ReadKey::table(current_table()), category,
                                    main_.shell().read_context());
}

// Setting a check state is what makes the box appear. Outside 新增, or in a window without ticks
// there, the line gets none.
void ListWindow::offer_tick(QTreeWidgetItem* item) const
{
    if (selected_mode() == 0 && ticks_in_add_mode()) item->setCheckState(0, Qt::Unchecked);
}

// Replaces all lines, and with them the selection and the ticks. The items are built outside the
// list and added together, so the view is not updated row by row.
void ListWindow::fill_list(const db::RowSet& rows)
{
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        auto* item = new QTreeWidgetItem;
        for (int f = 0; f < rows.fieldCount(); ++f) item->setText(f, rows.text(f, r));
        offer_tick(item);
        items << item;
    }
    list_->addTopLevelItems(items);
}

// A missing panel or cell is passed over, so callers may offer more texts than the panel has
// cells.
void ListWindow::set_cell(int index, const QString& text)
{
    if (panel_ && panel_->has(index)) panel_->set_text(index, text);
}

void ListWindow::empty_cells()
{
    if (!panel_) return;
    // The shell's count says how many cells are in use, and the panel's count bounds it.
    const int count = std::min(main_.shell().entry_cell_count, panel_->count());
    for (int i = count - 1; i >= 0; --i) panel_->set_text(i, QString());
    // With a count of 0 the loop clears nothing, so cell 0 is still emptied here if the panel has
    // it.
    if (count == 0 && panel_->has(0)) panel_->set_text(0, QString());
}

// Cell 1 holds the category that prefill_new copies from the selector, so it is locked whatever
// the mode. A window where the category may be typed overrides this.
void ListWindow::lock_cells(int)
{
    if (panel_ && panel_->has(1)) panel_->set_locked(1, true);
}

void ListWindow::prefill_new()
{
    set_cell(0, next_number());
    set_cell(1, combo_->currentText());
}

// Counts the lines instead of reading the last number: 12 lines give 13. This fits as long as the
// lines are numbered from 1 without gaps, which the renumbering after moves and deletes maintains.
QString ListWindow::next_number() const
{
    return QString::number(list_->topLevelItemCount() + 1);
}

void ListWindow::enter_add_mode()
{
    // Set from the lines as they stand; once Combo1_Click has read the rows again, prefill_new
    // sets the number anew from the fresh count.
    set_cell(0, next_number());
    // The category is chosen again: the list is read afresh and the cells pre-filled.
    Combo1_Click();
}

void ListWindow::Combo1_Click()
{
    // The list has to be filled before after_fill, since the next number is counted from its
    // lines.
    fill_list(category_rows(combo_->currentText()));
    after_fill();
}

// Readies the entry cells for the category just shown. Emptying comes before the pre-fill, which
// would otherwise be wiped; a window that keeps its cells skips the emptying but still gets number
// and category in 新增.
void ListWindow::after_fill()
{
    if (panel_ && !keeps_cells()) {
        const int count = std::min(main_.shell().entry_cell_count, panel_->count());
        for (int i = 0; i < count; ++i) panel_->set_text(i, QString());
    }
    if (selected_mode() == 0) prefill_new();
    lock_cells(selected_mode());
    list_->setFocus();
}

QString ListWindow::current_series() const
{
    return combo_->currentText();
}

int ListWindow::series_count() const
{
    return combo_->count();
}

// The index of the checked option, in the order of mode_captions, or -1 when none is checked.
int ListWindow::selected_mode() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->isChecked()) return int(i);
    return -1;
}

// For code rather than the user: checks the option and runs its handler, which setChecked alone
// would not do. An index without an option changes nothing.
void ListWindow::select_mode(int index)
{
    QRadioButton* o = Option1(index);
    if (!o) return;
    o->setChecked(true);
    Option1_Click(index);
}

// Changes the mode in a fixed order: shell state, then removal of what the former mode left, then
// what the new mode needs. An index that has no mode or no option returns before anything is
// touched.
void ListWindow::Option1_Click(int index)
{
    const std::optional<EntryMode> mode = mode_of_index(index);
    if (!mode || index >= int(options_.size())) return;
    ShellState& shell = main_.shell();
    // Written before keeps_cells and enter_add_mode are called, because an override may read the
    // operation from the shell, as the 产品要求 window does.
    shell.mode = *mode;
    shell.current_operation = mode_captions()[index];
    main_.refresh_status_bar();

    commdel_->hide();
    // An empty value removes the box itself, while an unchecked state would leave an empty box on
    // the line.
    for (int r = 0; r < list_->topLevelItemCount(); ++r)
        list_->topLevelItem(r)->setData(0, Qt::CheckStateRole, QVariant());
    // Even when the cells are kept, the number goes: it belongs to the former entry, and 新增 gives
    // a new one.
    if (keeps_cells())
        set_cell(0, QString());
    else
        empty_cells();

    switch (*mode) {
        case EntryMode::Add:
            enter_add_mode();
            // Lines the window kept (it read nothing afresh) take their boxes too.
            for (int r = 0; r < list_->topLevelItemCount(); ++r)
                if (!list_->topLevelItem(r)->data(0, Qt::CheckStateRole).isValid()) offer_tick(list_->topLevelItem(r));
            break;
        case EntryMode::Query:
            // exec holds this handler until the query dialog is closed. The window made here is
            // owned here and deleted afterwards; one that is not a dialog is deleted without being
            // run.
            if (QWidget* w = main_.create_window(QStringLiteral("Frm_Query"))) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
                delete w;
            }
            break;
        case EntryMode::Modify:
            lock_cells(index);
            break;
        case EntryMode::Delete:
            // Gives each line an empty box, so nothing is marked for deletion when the mode
            // begins.
            for (int r = 0; r < list_->topLevelItemCount(); ++r)
                list_->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
            commdel_->show();
            // The frame was sized without the hidden button and has to grow to show it.
            frame2_->adjustSize();
            break;
        case EntryMode::Audit:
            break;
    }
    list_->setFocus();
}

// ---- Lines ------------------------------------------------------------------------------

std::vector<list_frame::Line> ListWindow::lines() const
{
    // The lines as texts, in list order, so an index here is also the row in the list.
    std::vector<list_frame::Line> out;
    out.reserve(std::size_t(list_->topLevelItemCount()));
    for (int r = 0; r < list_->topLevelItemCount(); ++r)
        out.push_back(line_of(list_->topLevelItem(r), list_->columnCount()));
    return out;
}

// Runs in the same order as lines(), so both can be matched by index. A line without a box counts
// as not ticked.
std::vector<bool> ListWindow::ticks() const
{
    std::vector<bool> out;
    out.reserve(std::size_t(list_->topLevelItemCount()));
    for (int r = 0; r < list_->topLevelItemCount(); ++r)
        out.push_back(list_->topLevelItem(r)->checkState(0) == Qt::Checked);
    return out;
}

// The row counted from 0, or -1 when no line is selected.
int ListWindow::selected_line() const
{
    for (int r = list_->topLevelItemCount() - 1; r >= 0; --r)
        if (list_->topLevelItem(r)->isSelected()) return r;
    return -1;
}

// Replaces the list with the given lines. A selected value outside the list, such as the -1 of
// replace_rows, leaves no line selected.
void ListWindow::set_lines(const std::vector<list_frame::Line>& lines, int selected)
{
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const list_frame::Line& line : lines) {
        auto* item = new QTreeWidgetItem;
        set_line(item, line);
        offer_tick(item);
        items << item;
    }
    list_->addTopLevelItems(items);
    if (selected >= 0 && selected < list_->topLevelItemCount()) {
        list_->topLevelItem(selected)->setSelected(true);
        list_->setCurrentItem(list_->topLevelItem(selected));
    }
}

void ListWindow::replace_rows(const std::vector<list_frame::Line>& lines)
{
    set_lines(lines, -1);
}

// ---- Search target ----------------------------------------------------------------------

void ListWindow::begin_found(const QString&)
{
    // Lines of a search that was begun but not ended are still owned here and are deleted before a
    // new one starts.
    qDeleteAll(found_);
    found_.clear();
    list_->clear();
}

void ListWindow::add_found(const QByteArrayView* cells, int count)
{
    // Found lines are gathered outside the list until end_found adds them in one step.
    found_ << list_helpers::item_of_cells(cells, count);
}

void ListWindow::end_found(std::vector<std::pair<int, entry::ItemRule>>)
{
    list_->addTopLevelItems(found_);
    // Forgets the pointers without deleting: the list owns the items now, and a later qDeleteAll
    // must not reach them.
    found_.clear();
}

// ---- List tools -------------------------------------------------------------------------

bool ListWindow::has_list(const QString& list) const
{
    // The list tools name the list they mean. Any name other than this list's object name gets an
    // empty, zero or false answer, and the ticks stay untouched.
    return list == list_->objectName();
}

QStringList ListWindow::list_captions(const QString& list) const
{
    return has_list(list) ? tree_list_tools::captions(list_) : QStringList();
}

std::vector<int> ListWindow::list_widths(const QString& list) const
{
    return has_list(list) ? tree_list_tools::widths(list_->header()) : std::vector<int>();
}

int ListWindow::list_row_count(const QString& list) const
{
    return has_list(list) ? list_->topLevelItemCount() : 0;
}

bool ListWindow::list_has_ticks(const QString& list) const
{
    return has_list(list) && tree_list_tools::has_ticks(list_);
}

std::vector<bool> ListWindow::list_ticks(const QString& list) const
{
    return has_list(list) ? tree_list_tools::ticks(list_) : std::vector<bool>();
}

void ListWindow::visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const
{
    if (has_list(list)) tree_list_tools::visit_rows(list_, ticked_only, visit);
}

void ListWindow::invert_ticks(const QString& list)
{
    if (has_list(list)) tree_list_tools::invert_ticks(list_);
}

// ---- Pick -------------------------------------------------------------------------------

std::optional<ListWindow::Picked> ListWindow::picked_row(const list_frame::Line& line) const
{
    // Reads the stored row by the key values in the line, so the cells receive the table's values
    // and not the list's texts. A failed read or no match gives no pick, and the cells stay as
    // they were.
    const db::RowSet rows =
        statement::read(current_path(), statement::select(current_table(), row_key().values_of(line)));
    if (rows.failed() || rows.isEmpty()) return std::nullopt;
    Picked p;
    for (int f = 0; f < rows.fieldCount(); ++f) p.cells << rows.text(f, 0);
    const int name = rows.fieldIndex(QStringLiteral("名称"));
    // The key is the stored 名称, or empty when the table has no such field.
    p.key = name >= 0 ? rows.text(name, 0) : QString();
    return p;
}

void ListWindow::ListView1_Click()
{
    // Only in 修改 does a click copy a line to the cells; in the other modes it merely selects.
    if (selected_mode() != 2) return;
    const std::vector<list_frame::Line> all = lines();
    const list_frame::Pick pick = list_frame::pick_row(all, selected_line());
    if (pick.kind != list_frame::Pick::Row) {
        list_frame::tell_pick(pick, config_.empty_pick_ms);
        return;
    }
    // The position counts from 1 and the vector from 0: position 3 is all[2].
    const std::optional<Picked> row = picked_row(all[std::size_t(pick.position - 1)]);
    if (!row) return;
    for (int i = 0; i < row->cells.size(); ++i) set_cell(i, row->cells.at(i));
    // Kept apart from the cells, so the stored key is still known after the name cell has been
    // typed over.
    main_.shell().picked_key = row->key;
}

// ---- Moves and the stored order ---------------------------------------------------------

bool ListWindow::save_row_order()
{
    std::vector<list_frame::Line> current = lines();
    // Renumbers a copy. The list shows the new numbers only after they are stored, so a refused or
    // failed store leaves it as it was.
    list_frame::renumber(current);
    const list_frame::OrderStore s =
        list_frame::save_row_order(current_path(), current_table(), row_key(), current, after_order_store());
    if (s.kind == list_frame::OrderStore::Missing) {
        if (config_.missing_row_modal)
            dialogs::message(QStringLiteral("找不到该记录"), QString(), dialogs::None);
        else
            dialogs::notice(QStringLiteral("找不到该记录"), dialogs::None, 800);
        return false;
    }
    if (s.kind == list_frame::OrderStore::Failed) {
        dialogs::notice(QStringLiteral("顺序保存失败：") + s.failure, dialogs::Exclamation, 3000);
        return false;
    }
    for (int r = 0; r < list_->topLevelItemCount(); ++r)
        list_->topLevelItem(r)->setText(0, current[std::size_t(r)].value(0));
    return true;
}

// Moves the selected line by one place in 新增, stores the new order, and only then shows it.
// Whether the move is possible is decided by plan_move from the line count and the selection.
void ListWindow::run_move(list_frame::Direction direction)
{
    if (selected_mode() != 0) {
        dialogs::notice(config_.move_refusal, dialogs::None, config_.move_refusal_ms);
        list_->setFocus();
        return;
    }
    const int selected = selected_line();
    if (list_->topLevelItemCount() == 0) {
        dialogs::notice(QStringLiteral("没有录入数据"), dialogs::None, config_.move_notice_ms);
        return;
    }
    // The state before the move is kept, since show_move compares it with the new order.
    const std::vector<list_frame::Line> before = lines();
    const list_frame::MoveRefusal refuse = move_refusal();
    // A window's own refusal comes either here, before the first-line and last-line notices, or
    // after the plan with late_move_refusal, where it is asked only about a move that can be made.
    // An empty function refuses nothing.
    if (!config_.late_move_refusal && refuse && refuse(before, selected, direction)) {
        list_->setFocus();
        return;
    }
    const list_frame::Move m = list_frame::plan_move(list_->topLevelItemCount(), selected, direction);
    switch (m.kind) {
        case list_frame::Move::Empty:
            return;
        case list_frame::Move::NoneSelected:
            return;  // a move needs a selected line
        case list_frame::Move::AtFirst:
            dialogs::notice(QStringLiteral("已经是第一行了"), dialogs::None, config_.move_notice_ms);
            list_->setFocus();
            return;
        case list_frame::Move::AtLast:
            dialogs::notice(QStringLiteral("已经是最后一行了"), dialogs::None, config_.move_notice_ms);
            list_->setFocus();
            return;
        case list_frame::Move::Moved:
            break;
    }
    if (config_.late_move_refusal && refuse && refuse(before, selected, direction)) return;
    const std::vector<list_frame::Line> moved = list_frame::moved_lines(before, selected, m.to);
    const list_frame::OrderStore s =
        list_frame::save_row_order(current_path(), current_table(), row_key(), moved, after_order_store());
    // The three results part here: a stored order is shown, while a missing row or a failed write
    // is told and the list keeps its old order.
    if (s.kind == list_frame::OrderStore::Stored) {
        show_move(before, moved, selected, m.to);
    } else if (s.kind == list_frame::OrderStore::Missing) {
        if (config_.missing_row_modal)
            dialogs::message(QStringLiteral("找不到该记录"), QString(), dialogs::None);
        else
            dialogs::notice(QStringLiteral("找不到该记录"), dialogs::None, 800);
    } else {
        dialogs::notice(QStringLiteral("顺序保存失败：") + s.failure, dialogs::Exclamation, 3000);
    }
    list_->setFocus();
}

// The list after a stored move, changed where the move changed it: the moved
// line leaves its place and comes back one place further as a new line with
// its texts only (its tick and colours stay behind, as a line added), the
// neighbour keeps its own line, and a 序号 text changes only where the
// renumbering changed it. The view keeps its scroll position; the moved line
// is selected and kept in view.
void ListWindow::show_move(const std::vector<list_frame::Line>& before, const std::vector<list_frame::Line>& after,
                           int from, int to)
{
    // Taking the item out hands it to the caller, so it has to be deleted here.
    delete list_->takeTopLevelItem(from);
    auto* item = new QTreeWidgetItem;
    set_line(item, after[std::size_t(to)]);
    offer_tick(item);
    list_->insertTopLevelItem(to, item);
    for (int r = 0; r < list_->topLevelItemCount() && r < int(after.size()); ++r) {
        if (r == to) continue;
        // Finds the number the line at r had before. The neighbour now stands at from and came
        // from to. Moving row 2 to row 1 turns a, b, c into a, c, b: at r = 2 stands b, whose old
        // number is in before[1], so "2" becomes "3". The other lines did not change rows.
        const QString& was = before[std::size_t(r == from ? to : r)].value(0);
        const QString& now = after[std::size_t(r)].value(0);
        if (was != now) list_->topLevelItem(r)->setText(0, now);
    }
    list_->setCurrentItem(item);
    item->setSelected(true);
}

void ListWindow::Cmd_up_Click()
{
    run_move(list_frame::Direction::Up);
}

void ListWindow::Cmd_down_Click()
{
    run_move(list_frame::Direction::Down);
}

// ---- Column sort ------------------------------------------------------------------------

namespace {

const QChar kAscending(0x25B2);   // ▲
const QChar kDescending(0x25BC);  // ▼

// The mark is a single character at the end of the caption, so chopping one character removes it.
bool has_mark(const QString& text)
{
    return text.endsWith(kAscending) || text.endsWith(kDescending);
}

}  // namespace

void ListWindow::ListView1_ColumnClick(int column)
{
    if (!config_.column_sort || column < 0 || column >= list_->columnCount()) return;
    QTreeWidgetItem* header = list_->headerItem();
    // Only the sorted column carries a mark, so those on other columns are taken off.
    for (int c = 0; c < list_->columnCount(); ++c)
        if (c != column && has_mark(header->text(c))) header->setText(c, header->text(c).chopped(1));
    // The same column again turns the direction, and another column starts ascending: column 2
    // gives ▲, column 2 again ▼, then column 4 ▲.
    if (sort_column_ == column) {
        sort_descending_ = !sort_descending_;
    } else {
        sort_descending_ = false;
        sort_column_ = column;
    }
    // From the first header click on, sort_lines does its work; before that it returns at once.
    sort_in_force_ = true;
    sort_mark_column(column);
    sort_lines();
}

void ListWindow::sort_mark_column(int column)
{
    QTreeWidgetItem* header = list_->headerItem();
    QString text = header->text(column);
    // The old mark goes first, otherwise each click would add another one to the caption.
    if (has_mark(text)) text.chop(1);
    header->setText(column, text + (sort_descending_ ? kDescending : kAscending));
}

// Plain string order of the sort column's texts (digits as characters); equal
// texts keep their places. The items move whole, ticks and selection with them.
void ListWindow::sort_lines()
{
    if (!sort_in_force_) return;
    const int selected = selected_line();
    // Remembers the item and not its row, because the row changes with the sort and taking the
    // items out loses the selection.
    QTreeWidgetItem* picked = selected >= 0 ? list_->topLevelItem(selected) : nullptr;
    QList<QTreeWidgetItem*> items;
    while (list_->topLevelItemCount() > 0) items << list_->takeTopLevelItem(0);
    const int c = sort_column_;
    const bool down = sort_descending_;
    std::stable_sort(items.begin(), items.end(), [c, down](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        // Compared as text, "10" comes before "9" when ascending.
        const int order = QString::compare(a->text(c), b->text(c), Qt::CaseSensitive);
        return down ? order > 0 : order < 0;
    });
    list_->addTopLevelItems(items);
    if (!picked) return;
    picked->setSelected(true);
    list_->setCurrentItem(picked);
}

// ---- Delete -----------------------------------------------------------------------------

void ListWindow::Commdel_Click()
{
    // The delete works on a copy of lines, ticks and headers, taken before anything changes; ticks
    // and lines share their index.
    list_frame::ListState state;
    state.lines = lines();
    state.ticked = ticks();
    for (int c = 0; c < list_->columnCount(); ++c) state.headers << list_->headerItem()->text(c);
    state.combo_text = combo_->currentText();
    state.delete_mode = selected_mode() == 3;

    // Held in a variable because the renumber setting is needed again after the delete has run.
    const list_frame::DeleteSteps steps = delete_steps();
    const list_frame::DeleteOutcome out = list_frame::run_delete(main_.shell(), state, steps);
    main_.refresh_status_bar();
    if (out.kind == list_frame::DeleteOutcome::Deleted) {
        // Each removal moves the lines below it up, so an index must be right at its own turn, as
        // it is from the highest row down. Taking 1 and then 3 would remove what was row 4.
        for (int index : out.removed) delete list_->takeTopLevelItem(index);
        // The remaining lines take their numbers from the outcome, row by row, so this has to
        // follow the removals.
        for (int r = 0; r < list_->topLevelItemCount() && r < int(out.lines.size()); ++r)
            list_->topLevelItem(r)->setText(0, out.lines[std::size_t(r)].value(0));
        if (list_->topLevelItemCount() > 0) {
            list_->clearSelection();
            list_->topLevelItem(0)->setSelected(true);
            list_->setCurrentItem(list_->topLevelItem(0));
        }
        // The count has dropped, so the number offered for the next entry is worked out again, but
        // only where the window renumbers its lines.
        if (steps.renumber) set_cell(0, next_number());
        after_delete(out);
    }
    if (out.focus_list) list_->setFocus();
}

// ---- Save target ------------------------------------------------------------------------

saving::WindowView ListWindow::save_view() const
{
    // A picture of the window at the time of saving. Without a selected line, selected stays
    // unset.
    saving::WindowView v;
    v.row_count = list_->topLevelItemCount();
    v.column_count = list_->columnCount();
    const int selected = selected_line();
    if (selected >= 0) v.selected = saving::ListRow{line_of(list_->topLevelItem(selected), list_->columnCount()), {}};
    v.selector_text = combo_->currentText();
    v.selector_count = combo_->count();
    v.selector_caption = caption_->text();
    return v;
}

void ListWindow::apply_saved(const saving::SaveOutcome& outcome)
{
    // Shows a saved row without reading the table again: a new one goes to the end of the list, a
    // changed one overwrites the selected line. With any other list change, or with no selected
    // line to replace, the list stays as it is.
    if (outcome.list_change == saving::ListChange::Append) {
        auto* item = new QTreeWidgetItem;
        set_line(item, outcome.row.texts);
        offer_tick(item);
        list_->addTopLevelItem(item);
    } else if (outcome.list_change == saving::ListChange::ReplaceSelected) {
        const int selected = selected_line();
        if (selected >= 0) set_line(list_->topLevelItem(selected), outcome.row.texts);
    }
}

// Shows a batch of saved rows. Those filed elsewhere are not added to the list; they only cause
// the selector entries to be read again, as a new group may have come up.
void ListWindow::apply_imported(const std::vector<saving::SaveOutcome>& saved)
{
    bool elsewhere = false;
    for (const saving::SaveOutcome& outcome : saved) {
        if (outcome.filed_elsewhere)
            elsewhere = true;
        else
            apply_saved(outcome);
    }
    if (elsewhere) {
        // Taken before the clear, which also empties the current text.
        const QString shown = combo_->currentText();
        const QStringList entries = combo_entries();
        combo_->clear();
        combo_->addItems(entries);
        if (shown.isEmpty() && combo_->count() > 0) {
            // Nothing was shown: the first group is, as when the window opens.
            combo_->setCurrentIndex(0);
            Combo1_Click();
            // The choice has already read the rows and pre-filled the cells, so the number below
            // needs no second setting.
            return;
        }
        // Puts the shown group back without reading its rows again, as the list still holds them.
        // If the group is no longer offered, findText gives -1 and the selector shows none.
        combo_->setCurrentIndex(combo_->findText(shown));
    }
    // The list may have grown, so the next number is counted after the whole batch: 5 lines and 3
    // added give 9.
    if (selected_mode() == 0) set_cell(0, next_number());
}
