/*
 * Runs two pages in one list and one panel of entry cells: the archive catalogue of a series and
 * the inspection items of one drawing. The shell's sub_page tells which page is shown, and the
 * table, the picking of rows, moves and deletes follow it. newtiltle enters a page; when
 * show_items_page cannot get its drawing, series, record table or rows, it goes back to the
 * catalogue. The shell's layout_dialog_result has two uses in turn: filled by a double click it
 * skips the drawing picker, and later "0" tells that the set-up dialog was left without an answer.
 */
#include "archive/forms/frm_size_check_set.h"

#include "archive/check_set_pages.h"
#include "archive/check_set_steps.h"
#include "archive/forms/frm_size_check_firstset.h"
#include "archive/record_setup.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "entry/entry_cells.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

const QString kWindow = QStringLiteral("项目设置");
const QString kAdd = QStringLiteral("新增");

ListWindow::Config check_set_config()
{
    ListWindow::Config c;
    c.window_name = kWindow;
    c.table = QString();  // the page's table: the series' archive table or sizebase_data
    c.margins = list_frame::Margins{580, 580, 1450};
    c.audit_mode = true;
    return c;
}

// The order is that of the Option1 buttons, since Option1_Click uses the button index to look up
// the caption.
const QStringList& mode_captions()
{
    static const QStringList captions = {kAdd, QStringLiteral("查询"), QStringLiteral("修改"), QStringLiteral("删除"),
                                         QStringLiteral("审核")};
    return captions;
}

}  // namespace

Frm_size_check_set::Frm_size_check_set(ShellApi& main, entry::Panel* panel, ResetTablewidth reset_tablewidth,
                                       QWidget* parent)
    : ListWindow(main, panel, check_set_config(), parent), reset_tablewidth_(std::move(reset_tablewidth))
{
    setObjectName(QStringLiteral("Frm_size_check_set"));
    const QString names[] = {check_set::kCatalogue, check_set::kItems};
    for (int i = 1; i <= 2; ++i) {
        // i is captured by value, so each button keeps its own page number. Button 1 gets the icon
        // 401.png and button 2 gets 402.png.
        QAction* a = add_toolbar_button(names[i - 1], QIcon(QStringLiteral(":/toolbar/%1.png").arg(400 + i)),
                                        [this, i] { Toolbar1_ButtonClick(i); });
        a->setObjectName(QStringLiteral("Button%1").arg(i));
        buttons_.push_back(a);
    }
    Toolbar1()->addSeparator();
    Form_Load();
}

QAction* Frm_size_check_set::button(int index) const
{
    // Counted from 1 like the pages; 0 or 3 gives nullptr.
    return index >= 1 && index <= int(buttons_.size()) ? buttons_[std::size_t(index) - 1] : nullptr;
}

bool Frm_size_check_set::on_items_page() const
{
    // The page is read from the shell state and not kept in a member, so there is no second copy
    // to hold in step.
    return main().shell().sub_page == check_set::kItems;
}

QStringList Frm_size_check_set::headers() const
{
    QStringList out;
    // Read from the list each time, because the catalogue columns differ from series to series.
    for (int c = 0; c < ListView1()->columnCount(); ++c) out << ListView1()->headerItem()->text(c);
    return out;
}

// ---- Load ---------------------------------------------------------------------------

void Frm_size_check_set::Form_Load()
{
    // The state is set before the combo box is filled, as Combo1_Click acts only while sub_page is
    // the catalogue.
    ShellState& shell = main().shell();
    shell.mode = EntryMode::Add;
    shell.window_name = kWindow;
    shell.sub_page = check_set::kCatalogue;
    shell.current_operation = kAdd;
    main().set_missing_items(0);
    main().refresh_status_bar();
    combo_add_data();
    list_helpers::listview_header_flat(ListView1());
    Form_Resize();
}

QStringList Frm_size_check_set::combo_entries() const
{
    // series_list tells when there is none.
    const db::RowSet names = fun_ml::series_list();
    QStringList out;
    for (int r = 0; r < names.recordCount(); ++r) out << names.text(0, r);
    return out;
}

QString Frm_size_check_set::current_table() const
{
    // The items page has one fixed table, whatever the drawing; on the catalogue page the table
    // bears the name of the series.
    return on_items_page() ? QStringLiteral("sizebase_data") : Combo1()->currentText();
}

void Frm_size_check_set::Combo1_Click()
{
    // On the items page the series comes from the drawing, so the combo box must not reload the
    // page there.
    if (main().shell().sub_page != check_set::kCatalogue) return;
    const QString series = Combo1()->currentText();
    QString failure;
    // A missing table gets its columns and is then shown like a ready one. After a failed read the
    // method returns, and the page stays as it was.
    switch (check_set::archive_table_state(series, main().shell().read_context(), failure)) {
        case check_set::ArchiveTable::Ready:
            break;
        case check_set::ArchiveTable::Missing:
            // A series shown for the first time gets its default archive columns.
            if (reset_tablewidth_) reset_tablewidth_(series);
            break;
        case check_set::ArchiveTable::ReadFailed:
            dialogs::notice(QStringLiteral("系列【") + series + QStringLiteral("】的档案目录无法读取：") + failure,
                            dialogs::Exclamation, 3000);
            return;
    }
    newtiltle(1);
}

// ---- Pages ----------------------------------------------------------------------------

void Frm_size_check_set::Toolbar1_ButtonClick(int b)
{
    if (b < 1 || b > 2) return;
    ShellState& shell = main().shell();
    shell.sub_page = b == 1 ? check_set::kCatalogue : check_set::kItems;
    shell.command_path = QStringLiteral("打开");
    main().refresh_status_bar();
    // Both pages start in Add, so any other mode is left before the new page is loaded.
    if (selected_mode() != 0) select_mode(0);
    if (b == 1) {
        // The catalogue belongs to no single drawing, so the drawing and its missing item count
        // are reset.
        shell.drawing_caption_shown.clear();
        shell.drawing_number.clear();
        main().set_missing_items(0);
        newtiltle(1);
    } else {
        shell.picker_purpose.clear();
        newtiltle(2);
    }
    // The path text stands only while the page is loading.
    shell.command_path.clear();
    main().refresh_status_bar();
}

// The cells are emptied first, so values typed on one page do not turn up on the other. A number
// other than 1 or 2 does nothing more.
void Frm_size_check_set::newtiltle(int page)
{
    empty_cells();
    if (page == 1) show_archive_page();
    if (page == 2) show_items_page();
}

// Puts the window into Add without Option1_Click, whose Add branch reloads the page and on the
// catalogue would lead straight back here.
void Frm_size_check_set::select_add_quietly(bool audit_offered)
{
    ShellState& shell = main().shell();
    Option1(0)->setChecked(true);
    // Kept in step with the button, so a later Option1_Click(0) finds Add already shown and
    // returns.
    mode_shown_ = 0;
    shell.mode = EntryMode::Add;
    shell.current_operation = kAdd;
    Commdel()->hide();
    Option1(4)->setEnabled(audit_offered);
    main().refresh_status_bar();
}

void Frm_size_check_set::show_archive_page()
{
    ShellState& shell = main().shell();
    Combo1()->show();
    Text1()->show();
    const QString series = Combo1()->currentText();
    // The series, its caption and its layout are put into the shell before the rows are read and
    // the page is laid out, and the drawing of the other page is dropped.
    shell.current_series = series;
    shell.drawing_number_caption = fun_ml::drawing_number_caption(series);
    shell.record_layout = fun_ml::inspection_series_lookup(series);
    shell.sub_page = check_set::kCatalogue;
    shell.drawing_caption_shown.clear();
    shell.drawing_number.clear();
    // Audit is offered only when the table of this series has an audit column.
    select_add_quietly(check_set::has_audit_column(series));
    // A value left here would make the next show_items_page skip the picker as if a row had been
    // double-clicked.
    shell.layout_dialog_result.clear();
    main().refresh_status_bar();

    const db::RowSet rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(series),
                                                     series, shell.read_context());
    // Even without rows the page is laid out for the new series, and the user stays on it.
    if (rows.failed()) {
        lay_out();
        dialogs::notice(QStringLiteral("系列【") + series + QStringLiteral("】的档案目录无法读取：") + rows.error(),
                        dialogs::Exclamation, 3000);
        return;
    }
    fill_page(rows);
}

// The way back for failed reads on the items page: the notice, then the catalogue.
void Frm_size_check_set::read_failed(const QString& what)
{
    dialogs::notice(QStringLiteral("数据读取失败：") + what, dialogs::Exclamation, 3000);
    newtiltle(1);
}

void Frm_size_check_set::show_items_page()
{
    ShellState& shell = main().shell();
    Combo1()->hide();
    Text1()->hide();
    // Set here as well as in Toolbar1_ButtonClick, because a double click on the catalogue comes
    // directly through newtiltle.
    shell.sub_page = check_set::kItems;
    shell.picker_purpose = check_set::kItems;
    main().refresh_status_bar();

    // Only whether the text is empty counts here; quick_check takes the drawing from the selected
    // row itself. Otherwise the picker runs, and exec returns when it closes.
    if (!shell.layout_dialog_result.isEmpty()) {
        quick_check();
    } else if (QWidget* w = main().create_window(QStringLiteral("Frm_product_name"))) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
        // The created window belongs to this method and is deleted even if it was no dialog and
        // never ran.
        delete w;
    }
    // A copy is taken, since going back to the catalogue clears the shell's drawing number.
    const QString drawing = shell.drawing_number;
    // Emptied before the set-up dialog may run, because its answer comes back in the same field.
    shell.layout_dialog_result.clear();
    if (drawing.isEmpty()) {
        newtiltle(1);
        return;
    }

    const QString system = fun_ml::system_db_path();
    // The series is looked up from the drawing, as the picker can choose one outside the series in
    // the combo box. A failed read and a drawing without a series are told apart: only the second
    // asks for the drawing to be deleted.
    const db::RowSet owner =
        accessfield::select_rows(system, accessfield::keys::kSeriesOfDrawing, drawing, shell.read_context());
    if (owner.failed()) {
        read_failed(owner.error());
        return;
    }
    if (owner.isEmpty()) {
        dialogs::notice(QStringLiteral("数据录入出错，不能录入，请删除") + drawing + QStringLiteral("后再次设置"),
                        dialogs::None, 2000);
        newtiltle(1);
        return;
    }
    shell.current_series = owner.text(0, 0);
    shell.drawing_number_caption = fun_ml::drawing_number_caption(shell.current_series);
    // The layout of the owning series has to be in place before the next step, because the set-up
    // dialog reads it as its base text.
    shell.record_layout = fun_ml::inspection_series_lookup(shell.current_series);
    main().refresh_status_bar();

    // The callback reports true unless the dialog was left by 退出: 确定 empties the result, which
    // differs from "0", while 退出 sets "0" and gives false.
    const record_setup::Setup setup = record_setup::ensure_record_table(shell, drawing, [this] {
        Frm_size_check_FirstSet dialog(main(), this);
        dialog.exec();
        return main().shell().layout_dialog_result != QStringLiteral("0");
    });
    main().refresh_status_bar();
    if (setup != record_setup::Setup::Ready) {
        newtiltle(1);
        return;
    }

    show_missing_items(drawing);
    const db::RowSet rows =
        accessfield::select_rows(system, accessfield::keys::kInspectionItems, drawing, shell.read_context());
    if (rows.failed()) {
        read_failed(rows.error());
        return;
    }
    // Called only once the rows have been read. Audit is never offered on the items page.
    select_add_quietly(false);
    fill_page(rows);
}

void Frm_size_check_set::show_missing_items(const QString& drawing)
{
    const std::optional<int> missing = fun_ml::item_column_difference(drawing, main().shell().current_series);
    // When the difference cannot be told, 0 is passed on, the same value as for no missing items.
    main().set_missing_items(missing.value_or(0));
}

void Frm_size_check_set::fill_page(const db::RowSet& rows)
{
    ShellState& shell = main().shell();
    lay_out();
    const bool items = on_items_page();
    // The smaller number bounds the loops, so that no cell is touched which the shell does not
    // count or the panel does not have.
    const int count = std::min(shell.entry_cell_count, main().row_count());
    if (items) {
        // Cells 13 to 16 are hidden on the items page; 14 and 15 carry the drawing and the series
        // without the user seeing them.
        for (int i = 13; i <= 16 && i < count; ++i) main().set_cell_shown(i, false);
        set_cell(14, shell.drawing_number);
        set_cell(15, shell.current_series);
    }
    set_lines(check_set::list_lines(rows), -1);
    // The last four cells of an item keep their hidden values.
    const int emptied = items ? count - 4 : count;
    // With 17 cells on the items page emptied is 13, so cells 0 to 12 are blanked while the
    // drawing and series set above stay. On the catalogue page all cells are blanked.
    for (int i = 0; i < emptied; ++i) set_cell(i, QString());
    if (selected_mode() == 0) {
        // The next number is proposed from the list just filled: five rows give "6".
        set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
        if (!items) set_cell(1, Combo1()->currentText());
    }
    // Cell 1 shows the series whose table is on the page, so on the catalogue it is not open to
    // typing.
    if (!items && panel() && panel()->has(1)) panel()->set_locked(1, true);
    hide_overlay();
    ListView1()->setFocus();
}

// Loads the items of the current drawing again without asking for a drawing or laying out the
// page, as the columns are already there.
void Frm_size_check_set::reread_items()
{
    ShellState& shell = main().shell();
    const QString drawing = shell.drawing_number;
    const db::RowSet rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems,
                                                     drawing, shell.read_context());
    // Cleared before the result is checked, so a failed read leaves an empty list and no stale
    // rows. Unlike read_failed, it stays on the items page.
    ListView1()->clear();
    show_missing_items(drawing);
    if (rows.failed()) {
        dialogs::notice(QStringLiteral("数据读取失败：") + rows.error(), dialogs::Exclamation, 3000);
        return;
    }
    set_lines(check_set::list_lines(rows), -1);
    // Option1_Click has emptied the cells before this, so the number and the hidden drawing and
    // series are put back.
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
    set_cell(14, drawing);
    set_cell(15, shell.current_series);
}

// ---- Modes ------------------------------------------------------------------------------

void Frm_size_check_set::Option1_Click(int index)
{
    const std::optional<EntryMode> mode = mode_of_index(index);
    // An index without a mode is ignored, and so is the mode already shown, which saves a needless
    // reload.
    if (!mode || index == mode_shown_) return;
    // Recorded before the work below, so that after a refused audit select_mode(0) counts as a
    // change from 4 to 0.
    mode_shown_ = index;
    ShellState& shell = main().shell();
    shell.mode = *mode;
    shell.current_operation = mode_captions()[index];
    shell.command_path.clear();
    main().refresh_status_bar();

    Commdel()->hide();
    // An empty value removes the check box left by Delete altogether; Qt::Unchecked would leave an
    // empty box in each row.
    for (int r = 0; r < ListView1()->topLevelItemCount(); ++r)
        ListView1()->topLevelItem(r)->setData(0, Qt::CheckStateRole, QVariant());
    empty_cells();

    switch (*mode) {
        case EntryMode::Add:
            if (!on_items_page()) {
                // Without a drawing there are no items to add to, so the catalogue takes over, and
                // its own filling has already set the focus.
                newtiltle(1);
            } else if (shell.drawing_number.isEmpty()) {
                newtiltle(1);
                return;
            } else {
                reread_items();
            }
            break;
        case EntryMode::Query:
            if (QWidget* w = main().create_window(QStringLiteral("Frm_Query"))) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
                delete w;
            }
            break;
        case EntryMode::Modify:
            break;
        case EntryMode::Delete:
            // Each row gets a check box for marking, and the delete button appears with them.
            for (int r = 0; r < ListView1()->topLevelItemCount(); ++r)
                ListView1()->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
            Commdel()->show();
            break;
        case EntryMode::Audit:
            // Without the right the window falls back to Add, and the return keeps the steps after
            // the switch from running for the refused mode.
            if (!fun_ml::right_check(shell)) {
                select_mode(0);
                return;
            }
            break;
    }
    main().grid_audit_lock();
    ListView1()->setFocus();
}

// ---- Pick and double-click ------------------------------------------------------------

void Frm_size_check_set::ListView1_Click()
{
    const int mode = selected_mode();
    // Only Modify (2) and Audit (4) bring the clicked row into the cells; in the other modes a
    // click leaves them alone.
    if (mode != 2 && mode != 4) return;
    ShellState& shell = main().shell();
    const std::vector<list_frame::Line> all = lines();
    const bool items = on_items_page();
    const check_set::Pick pick =
        items ? check_set::pick_item(all, selected_line(), shell.drawing_number)
              : check_set::pick_archive(all, headers(), selected_line(), shell.drawing_number_caption);
    // A pick that is no usable row is reported to the user, and the cells and picked_key keep
    // their values.
    if (pick.kind != check_set::Pick::Row) {
        check_set::tell_pick(pick);
        return;
    }
    const int count = std::min(shell.entry_cell_count, main().row_count());
    if (const std::optional<QStringList> cells = check_set::picked_cells(pick, Combo1()->currentText(), items, count)) {
        // The flag marks these cells as filled by code and not typed. The former value is restored
        // instead of false, so an enclosing load that had raised it is not cut short.
        const bool was_loading = shell.loading_cells;
        shell.loading_cells = true;
        for (int k = 0; k < cells->size(); ++k) set_cell(k, cells->at(k));
        shell.loading_cells = was_loading;
    }
    // Set even when picked_cells gave nothing to show, since the row itself was picked.
    shell.picked_key = pick.drawing;
}

void Frm_size_check_set::ListView1_DblClick()
{
    // Only in Add on the catalogue does a double click lead to the items of the drawing.
    if (selected_mode() != 0 || on_items_page()) return;
    if (ListView1()->topLevelItemCount() == 0) {
        dialogs::notice(QStringLiteral("没有录入记录"), dialogs::None, 1500);
        return;
    }
    ShellState& shell = main().shell();
    const int column = check_set::column_of(headers(), shell.drawing_number_caption);
    const int selected = selected_line();
    // Without the caption column or a selected row the text stays as it was; if it is empty,
    // show_items_page opens the picker instead.
    if (column >= 0 && selected >= 0) shell.layout_dialog_result = lines()[std::size_t(selected)].value(column);
    newtiltle(2);
}

void Frm_size_check_set::quick_check()
{
    ShellState& shell = main().shell();
    // Runs while the catalogue rows and the caption of its series are still in place;
    // show_items_page replaces both later.
    const std::optional<QString> drawing =
        check_set::quick_check(lines(), headers(), selected_line(), shell.drawing_number_caption);
    // Without a drawing in the selected row the shell keeps the one it had.
    if (!drawing) return;
    shell.drawing_caption_shown = shell.drawing_number_caption;
    shell.drawing_number = *drawing;
    main().refresh_status_bar();
}

// ---- Save target ------------------------------------------------------------------------

saving::WindowView Frm_size_check_set::save_view() const
{
    saving::WindowView v = ListWindow::save_view();
    // The base class fills the view; the missing item count is added because only this window
    // supplies it here.
    v.missing_items = main().missing_items_warning();
    return v;
}

// ---- Moves and deletes ------------------------------------------------------------------

check_set_steps::Page Frm_size_check_set::page() const
{
    const ShellState& shell = main().shell();
    // A snapshot of the shown page. The enabled Audit button stands for the audit column, as
    // select_add_quietly sets it from that.
    return {shell.sub_page, Combo1()->currentText(), shell.drawing_number, shell.drawing_number_caption,
            headers(),      Option1(4)->isEnabled()};
}

list_frame::RowKey Frm_size_check_set::row_key() const
{
    // The page is gathered anew on each call, so the key follows a change of page or series at
    // once; move_refusal and delete_steps work the same way.
    return check_set_steps::row_key(page());
}

list_frame::MoveRefusal Frm_size_check_set::move_refusal() const
{
    return check_set_steps::move_refusal(page());
}

list_frame::DeleteSteps Frm_size_check_set::delete_steps() const
{
    return check_set_steps::delete_steps(page());
}

void Frm_size_check_set::after_delete(const list_frame::DeleteOutcome&)
{
    // The number of items may have changed against the columns of the record table, so the
    // difference is counted again, whatever the outcome of the delete.
    if (on_items_page()) show_missing_items(main().shell().drawing_number);
}
