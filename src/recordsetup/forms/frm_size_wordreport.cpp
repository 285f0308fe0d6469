/*
 * Manages report templates and their cell settings as two pages of one list window. The sub-page
 * in the shell state decides which page applies; the list read, table name, row key, move and
 * delete steps all follow it. A page button sets it, lays out and locks the cells through
 * set_list_mode, then fills the selector with series or template names, and Combo1_Click loads the
 * rows of the first one. Another button passes the selected template's name to the locator, which
 * switches the busy panel on and off through a callback.
 */
#include "recordsetup/forms/frm_size_wordreport.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "entry/entry_cells.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "platform/desktop/dialogs.h"
#include "recordsetup/report_set_steps.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace {

using report_set_steps::kCellMap;
using report_set_steps::kTemplateList;

const QString kReportWindow = QStringLiteral("报告设置");
const QString kNoTemplates = QStringLiteral("无报告模板数据：在【检验报告设置→模板清单→报告模板】设置");

ListWindow::Config report_config()
{
    ListWindow::Config c;
    c.window_name = kReportWindow;
    c.table = QStringLiteral("wordreport");
    // The key of the starting page; the row_key() override replaces it with that of the open page.
    c.key = report_set_steps::row_key(kTemplateList);
    c.selector_caption = QStringLiteral("系列");
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 800;
    c.missing_row_modal = false;
    c.late_move_refusal = true;
    c.margins = list_frame::Margins{580, 480, 1480, 1530};
    return c;
}

}  // namespace

Frm_size_wordreport::Frm_size_wordreport(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, report_config(), parent)
{
    setObjectName(QStringLiteral("Frm_size_wordreport"));
    const QString captions[] = {kTemplateList, kCellMap, QStringLiteral("空格定位"), QStringLiteral("测试")};
    for (int i = 1; i <= 4; ++i) {
        const QIcon icon = i <= 3 ? QIcon(QStringLiteral(":/toolbar/%1.png").arg(200 + i)) : QIcon();
        QAction* a = add_toolbar_button(captions[i - 1], icon, [this, i] { Toolbar1_ButtonClick(i); });
        a->setObjectName(QStringLiteral("Button%1").arg(i));
        buttons_.push_back(a);
    }

    // The busy panel, shown while the locator works on a template.
    picture1_ = new QFrame(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFrameShape(QFrame::Box);
    picture1_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(picture1_);
    layout->setContentsMargins(24, 12, 24, 12);
    label1_ = new QLabel(QStringLiteral("程序运行中，请稍后……"), picture1_);
    label1_->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label1_);
    // A child widget would otherwise appear together with the window. The panel is in no layout of
    // the window, so show_busy places it by hand.
    picture1_->hide();

    // Comes last, when the base class is complete and calls to virtual methods reach the overrides
    // below.
    Form_Load();
}

QAction* Frm_size_wordreport::button(int index) const
{
    return index >= 1 && index <= int(buttons_.size()) ? buttons_[std::size_t(index) - 1] : nullptr;
}

QStringList Frm_size_wordreport::headers() const
{
    // Read from the tree on each call, because Combo1_Click changes the drawing column's caption
    // with the series.
    QStringList out;
    for (int c = 0; c < ListView1()->columnCount(); ++c) out << ListView1()->headerItem()->text(c);
    return out;
}

// ---- Load and pages ---------------------------------------------------------------------

void Frm_size_wordreport::Form_Load()
{
    ShellState& shell = main().shell();
    shell.window_name = kReportWindow;
    shell.sub_page = kTemplateList;
    shell.current_operation = QStringLiteral("新增");
    shell.mode = EntryMode::Add;
    main().set_missing_items(0);
    main().refresh_status_bar();
    // Must precede newcombo: Combo1_Click reads the sub-page set here, and its lock on cell 1 has
    // to come after the locks of the page.
    set_list_mode(1);
    newcombo();
    list_helpers::listview_header_flat(ListView1());
    Form_Resize();
}

void Frm_size_wordreport::set_list_mode(int mode)
{
    ShellState& shell = main().shell();
    if (mode == 1) shell.sub_page = kTemplateList;
    if (mode == 2) shell.sub_page = kCellMap;
    lay_out();
    // Limited by both counts, so that no cell is addressed that the panel lacks; without a panel
    // it is 0.
    const int n = panel() ? std::min(shell.entry_cell_count, panel()->count()) : 0;
    // With n = 8, cells 0 to 5 are locked and 6 and 7 are open; with fewer than 3 cells none is
    // locked.
    if (panel() && mode == 1) {
        // Only the last two cells take typing; the others are filled by the window and quick entry.
        for (int i = 0; i < n; ++i) panel()->set_locked(i, i <= n - 3);
        if (6 < n) main().set_cell_shown(6, false);
    }
    // Here locks are only added: a cell not named keeps the state it has after lay_out. Cell 1 is
    // locked later, by Combo1_Click.
    if (panel() && mode == 2) {
        for (int i : {0, 4, 5})
            if (i < n) panel()->set_locked(i, true);
        if (8 < n) main().set_cell_shown(8, false);
    }
    // Three lines give 4. When Combo1_Click runs afterwards, it empties the cells and in mode 0
    // prefills them again.
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
    hide_overlay();
}

void Frm_size_wordreport::Toolbar1_ButtonClick(int b)
{
    ShellState& shell = main().shell();
    shell.command_path = QStringLiteral("打开");
    main().refresh_status_bar();
    if (b == 1 || b == 2) {
        Text1()->setText(b == 1 ? QStringLiteral("系列") : QStringLiteral("模板"));
        select_mode(0);
        // Changed before the status bar is refreshed and before the selector is filled, since
        // Combo1_Click decides by it whether a choice is a series or a template.
        shell.sub_page = b == 1 ? kTemplateList : kCellMap;
        main().refresh_status_bar();
        set_list_mode(b);
        if (b == 1)
            newcombo();
        else
            wordcombo();
        ListView1()->setFocus();
    } else if (b == 3) {
        shell.command_path = QStringLiteral("空格定位");
        main().refresh_status_bar();
        // May call this method again with button 1 when no template is selected. That inner call
        // already clears the command path, and the clearing below then only repeats it.
        locate_blank_cells();
    }
    shell.command_path.clear();
    main().refresh_status_bar();
}

QStringList Frm_size_wordreport::combo_entries() const
{
    // series_list tells when there is none.
    const db::RowSet names = fun_ml::series_list();
    QStringList out;
    for (int r = 0; r < names.recordCount(); ++r) out << names.text(0, r);
    return out;
}

void Frm_size_wordreport::newcombo()
{
    Combo1()->clear();
    Combo1()->addItems(combo_entries());
    // Without any series the method ends here instead of looking up captions and rows for an empty
    // name.
    if (Combo1()->count() == 0) return;
    Combo1()->setCurrentIndex(0);
    Combo1_Click();
}

void Frm_size_wordreport::wordcombo()
{
    Combo1()->clear();
    QString failure;
    const std::optional<QStringList> names = report_set_steps::template_names(fun_ml::system_db_path(), failure);
    // No value means the read failed, and the reason is shown; an empty list means that no
    // template is stored yet. Either way the selector has already been cleared, so no series name
    // remains in it.
    if (!names) {
        dialogs::notice(QStringLiteral("报告模板读取失败：") + failure, dialogs::Exclamation, 3000);
        return;
    }
    if (names->isEmpty()) {
        dialogs::notice(kNoTemplates, dialogs::None, 3000);
        return;
    }
    Combo1()->addItems(*names);
    Combo1()->setCurrentIndex(0);
    Combo1_Click();
}

void Frm_size_wordreport::Combo1_Click()
{
    ShellState& shell = main().shell();
    // Removes the lines but keeps the header, whose drawing caption is rewritten below.
    ListView1()->clear();
    const QString choice = Combo1()->currentText();
    db::RowSet rows;
    if (shell.sub_page == kTemplateList) {
        shell.current_series = choice;
        shell.drawing_number_caption = fun_ml::drawing_number_caption(choice);
        shell.record_layout = fun_ml::inspection_series_lookup(choice);
        rows = accessfield::select_rows(fun_ml::system_db_path(),
                                        accessfield::ReadKey::table(QStringLiteral("wordreport")), choice,
                                        shell.read_context());
        // The drawing column's caption depends on the series, so it is written to both the entry
        // label and the list header. Each has its own bounds test because their counts can differ.
        const int drawing = report_set_steps::kDrawingColumn;
        if (drawing < main().row_count())
            main().Label1(drawing)->setText(QStringLiteral("(4)") + shell.drawing_number_caption);
        if (drawing < ListView1()->columnCount())
            ListView1()->headerItem()->setText(drawing, shell.drawing_number_caption);
    } else if (shell.sub_page == kCellMap) {
        // The choice is a template name on this page, so the series of the other page must not
        // stay behind as the current one.
        shell.current_series.clear();
        rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kReportCells, choice,
                                        shell.read_context());
    }
    main().refresh_status_bar();
    fill_list(rows);
    if (panel()) {
        const int n = std::min(shell.entry_cell_count, panel()->count());
        for (int i = 0; i < n; ++i) panel()->set_text(i, QString());
    }
    // After the emptying loop, which would otherwise erase the prefilled values.
    if (selected_mode() == 0) prefill_new();
    // Repeated on each load and in every mode, since set_list_mode(2) does not lock this cell and
    // lock_cells does nothing.
    if (panel() && panel()->has(1)) panel()->set_locked(1, true);
    // The focus stays where it is.
}

// ---- Modes ------------------------------------------------------------------------------

bool Frm_size_wordreport::keeps_cells() const
{
    // Only a leading '0' gives false; an empty flag text therefore gives true.
    return !main().shell().option_flags.startsWith(QLatin1Char('0'));
}

void Frm_size_wordreport::enter_add_mode()
{
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
    // With an empty selector only the row number above is written; otherwise the reload empties
    // the cells and prepares them again.
    if (Combo1()->count() > 0) Combo1_Click();
}

void Frm_size_wordreport::lock_cells(int)
{
    // A mode change locks nothing here; a fill locks cell 1.
}

// ---- Pick -------------------------------------------------------------------------------

void Frm_size_wordreport::ListView1_Click()
{
    if (selected_mode() != 2) return;
    ShellState& shell = main().shell();
    const report_set_steps::Pick pick =
        report_set_steps::pick_row(fun_ml::system_db_path(), shell.sub_page, lines(), selected_line());
    using Kind = report_set_steps::Pick::Kind;
    // These three results leave the cells, the remembered key and the focus as they were.
    if (pick.kind == Kind::Empty || pick.kind == Kind::Blocked || pick.kind == Kind::Duplicate) return;
    if (pick.kind == Kind::Row) {
        // Remembered even when pick.found is false; in that case the loop below writes no cell.
        shell.picked_key = pick.key;
        // Each shown cell takes the focus before it is written, so that the
        // entry panel's focus and leave handlers run on it.
        const int n = panel() ? std::min(int(pick.cells.size()), panel()->count()) : 0;
        for (int k = 0; pick.found && k < n; ++k) {
            // A hidden cell is still written, but without taking the focus.
            if (k < main().row_count() && !main().Text1(k)->isHidden()) panel()->take_focus(k);
            panel()->set_text(k, pick.cells.at(k));
        }
    }
    ListView1()->setFocus();
}

// ---- Moves and deletes ------------------------------------------------------------------

QString Frm_size_wordreport::current_table() const
{
    return report_set_steps::table_of(main().shell().sub_page);
}

list_frame::RowKey Frm_size_wordreport::row_key() const
{
    // Follows the open page, like the table name and the move and delete steps, so that a row is
    // not looked up by the other page's key.
    return report_set_steps::row_key(main().shell().sub_page);
}

list_frame::MoveRefusal Frm_size_wordreport::move_refusal() const
{
    return report_set_steps::move_refusal(main().shell().sub_page);
}

list_frame::DeleteSteps Frm_size_wordreport::delete_steps() const
{
    return report_set_steps::delete_steps(main().shell().sub_page);
}

// ---- 空格定位 ------------------------------------------------------------------------------

void Frm_size_wordreport::locate_blank_cells()
{
    // Tests the lines of the list, not the selector: a series without rows ends here as well.
    if (ListView1()->topLevelItemCount() == 0) {
        dialogs::notice(kNoTemplates, dialogs::None, 3000);
        return;
    }
    const QString name = report_set_steps::selected_template(headers(), lines(), selected_line());
    if (name.isEmpty()) {
        dialogs::message(QStringLiteral("请先选择待定位报告模板再执行命令"), QString(), dialogs::None);
        // Back to the template list whole: its caption box and its series, so
        // that no template name is left where a series is expected.
        Toolbar1_ButtonClick(1);
        return;
    }
    // Nothing happens while no locator is set. The callback holds this window, so the locator must
    // not call it once the window is gone.
    if (locator_) locator_(name, [this](bool shown) { show_busy(shown); });
}

void Frm_size_wordreport::show_busy(bool shown)
{
    if (!shown) {
        picture1_->hide();
        return;
    }
    // Sized first, because the centring below uses the panel's width.
    picture1_->adjustSize();
    QTreeWidget* list = ListView1();
    // A list at x = 10 and 600 wide with a panel 200 wide gives x = 210. A panel wider than the
    // list starts at the list's left edge, as max() stops a negative offset.
    picture1_->move(list->x() + std::max(0, (list->width() - picture1_->width()) / 2), list->height() / 2);
    picture1_->show();
    picture1_->raise();
    // Lets the panel be painted before the caller goes on with work that blocks the event loop.
    // Other waiting events are handled here too, so a click can run its handler inside this call.
    QCoreApplication::processEvents();
}
