/*
 * Shows the stored structure rows of one series in a single list, on one of three pages. The
 * sub-page name in the shell state is the shared switch: the toolbar writes it, while the
 * selector, the table name and the move and delete steps read it. Choosing a series or a page ends
 * in load_structure_list, which reads the rows, fills the list and prepares the entry cells. On
 * the first page, a series without rows is first given default columns through the callback handed
 * to the constructor.
 */
#include "recordsetup/forms/frm_size_name_set.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/statements.h"
#include "entry/entry_cells.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "platform/desktop/dialogs.h"
#include "recordsetup/table_structure_steps.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

const QString kWindow = QStringLiteral("表结构设置");
const QString kNoSeries = QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加");

struct Page {
    QString name;   // the sub-page, the caption of its button
    QString table;  // the table its lines are stored in
    QString key;    // the read of a series' rows
};
// The position here is the page index, one less than the button number. Page 0 is also the one
// that gets default columns, so the order matters. A further page needs the fixed limits in
// page_of, the constructor, load_structure_list and Toolbar1_ButtonClick raised too.
const Page kPages[] = {
    {QStringLiteral("档案表头"), QStringLiteral("Tablewidth"), QStringLiteral("Tablewidth")},
    {QStringLiteral("检验表头"), QStringLiteral("检验表头"), QStringLiteral("检验表头1")},
    {QStringLiteral("检验表尾"), QStringLiteral("检验表尾"), QStringLiteral("检验表尾1")},
};

// The page of a sub-page name; -1 for any other text.
int page_of(const QString& sub_page)
{
    for (int i = 0; i < 3; ++i)
        if (kPages[i].name == sub_page) return i;
    return -1;
}

ListWindow::Config structure_config()
{
    ListWindow::Config c;
    c.window_name = kWindow;
    // The first page's table; current_table() answers for the page that is open.
    c.table = QStringLiteral("Tablewidth");
    c.key = list_frame::series_and_name();
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 800;
    c.missing_row_modal = false;
    c.margins = list_frame::Margins{580, 580, 1450};
    return c;
}

}  // namespace

Frm_size_name_set::Frm_size_name_set(ShellApi& main, entry::Panel* panel, QWidget* parent,
                                     ResetTablewidth reset_tablewidth)
    : ListWindow(main, panel, structure_config(), parent), reset_tablewidth_(std::move(reset_tablewidth))
{
    setObjectName(QStringLiteral("Frm_size_name_set"));
    for (int i = 1; i <= 3; ++i) {
        // Button 2, for example, takes the caption of kPages[1] and the icon 302.png, and passes 2
        // to the click handler.
        QAction* a = add_toolbar_button(kPages[i - 1].name, QIcon(QStringLiteral(":/toolbar/%1.png").arg(300 + i)),
                                        [this, i] { Toolbar1_ButtonClick(i); });
        a->setObjectName(QStringLiteral("Button%1").arg(i));
        buttons_.push_back(a);
    }
    // Runs here because virtual calls made inside the ListWindow constructor would not reach this
    // class's overrides. For the same reason a class derived from this one does not see its own
    // page_rows used in this first load. The reset callback is already in place, as the load may
    // need it.
    Form_Load();
}

QAction* Frm_size_name_set::button(int index) const
{
    // Indexes count from 1; anything outside the created buttons gives nullptr.
    return index >= 1 && index <= int(buttons_.size()) ? buttons_[std::size_t(index) - 1] : nullptr;
}

void Frm_size_name_set::Form_Load()
{
    ShellState& shell = main().shell();
    shell.window_name = kWindow;
    // Set before newcombo, because Combo1_Click finds the page by this name and loads no list for
    // an unknown one.
    shell.sub_page = kPages[0].name;
    shell.current_operation = QStringLiteral("新增");
    shell.mode = EntryMode::Add;
    main().set_missing_items(0);
    main().refresh_status_bar();
    newcombo();
    list_helpers::listview_header_flat(ListView1());
    Form_Resize();
}

QStringList Frm_size_name_set::combo_entries() const
{
    // series_list tells when there is none.
    const db::RowSet names = fun_ml::series_list();
    QStringList out;
    for (int r = 0; r < names.recordCount(); ++r) out << names.text(0, r);
    return out;
}

void Frm_size_name_set::newcombo()
{
    Combo1()->clear();
    Combo1()->addItems(combo_entries());
    if (Combo1()->count() > 0) Combo1()->setCurrentIndex(0);
    // Called even when there is no series, so that the labels and the list follow the empty
    // choice; the default columns are then not written.
    Combo1_Click();
}

void Frm_size_name_set::Combo1_Click()
{
    ShellState& shell = main().shell();
    shell.current_series = Combo1()->currentText();
    refresh_series_labels(shell);
    main().refresh_status_bar();
    const int page = page_of(shell.sub_page);
    if (page >= 0) load_structure_list(page);
}

QString Frm_size_name_set::current_table() const
{
    return table_structure_steps::table_of(main().shell().sub_page);
}

void Frm_size_name_set::load_structure_list(int page)
{
    if (page < 0 || page > 2) return;
    lay_out();
    const QString series = Combo1()->currentText();
    db::RowSet rows = page_rows(page, series);
    // A series shown for the first time gets the default archive columns; a
    // read that failed writes nothing.
    if (page == 0 && !series.isEmpty() && !rows.failed() && rows.isEmpty() && reset_tablewidth_) {
        reset_tablewidth_(series);
        // Read again whatever the callback returned, so that the list shows what is stored now.
        rows = page_rows(page, series);
    }
    empty_cells();
    fill_list(rows);
    // Follows empty_cells, so that the values for a new row are not wiped again.
    if (selected_mode() == 0) prefill_new();
    lock_cells(selected_mode());
    hide_overlay();
    ListView1()->setFocus();
}

db::RowSet Frm_size_name_set::page_rows(int page, const QString& series) const
{
    // The index is not checked here; load_structure_list has already limited it to 0 to 2.
    return accessfield::select_rows(fun_ml::system_db_path(), accessfield::ReadKey::table(kPages[page].key), series,
                                    main().shell().read_context());
}

void Frm_size_name_set::Toolbar1_ButtonClick(int b)
{
    ShellState& shell = main().shell();
    // Back to mode 0 before the page changes, so that the load below prepares a new row instead of
    // keeping a modify or delete mode on another table.
    if (selected_mode() != 0) select_mode(0);
    shell.command_path = QStringLiteral("打开");
    main().refresh_status_bar();
    if (b >= 1 && b <= 3) {
        shell.sub_page = kPages[b - 1].name;
        main().refresh_status_bar();
        load_structure_list(b - 1);
    }
    if (Combo1()->count() == 0) dialogs::notice(kNoSeries, dialogs::None, 3000);
    shell.command_path.clear();
    main().refresh_status_bar();
    ListView1()->setFocus();
}

void Frm_size_name_set::Option1_Click(int index)
{
    // The remembered row belongs to the mode being left. Clearing it first keeps a later
    // modification from being compared with an old pick.
    main().shell().picked_structure_row.clear();
    ListWindow::Option1_Click(index);
}

std::optional<ListWindow::Picked> Frm_size_name_set::picked_row(const list_frame::Line& line) const
{
    std::optional<Picked> p = ListWindow::picked_row(line);
    // Without a picked row the text remembered from an earlier pick stays.
    if (!p) return p;
    // The stored row's 系列\名称\数据长, to tell later what a modification changes.
    const QStringList& c = p->cells;
    // Cells 1 to 3 holding A, B and 20 give "A\B\20". An empty cell 1 gives an empty text, so
    // nothing is remembered for such a row. The shell state is written although the method is
    // const.
    main().shell().picked_structure_row =
        c.value(1).isEmpty() ? QString() : c.value(1) + QLatin1Char('\\') + c.value(2) + QLatin1Char('\\') + c.value(3);
    return p;
}

list_frame::DeleteSteps Frm_size_name_set::delete_steps() const
{
    return table_structure_steps::delete_steps(main().shell().sub_page);
}

list_frame::MoveRefusal Frm_size_name_set::move_refusal() const
{
    return table_structure_steps::move_refusal(main().shell().sub_page, Combo1()->currentText());
}

list_frame::AfterStore Frm_size_name_set::after_order_store() const
{
    // Takes page and series at the time of the call, since the toolbar and the selector can change
    // either between two moves.
    return table_structure_steps::after_order_store(main().shell().sub_page, Combo1()->currentText());
}
