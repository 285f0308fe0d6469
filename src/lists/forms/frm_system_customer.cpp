#include "lists/forms/frm_system_customer.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "entry/entry_cells.h"
#include "lists/customer_delete.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

const QString kCustomerTable = QStringLiteral("顾客名称");

ListWindow::Config customer_config()
{
    ListWindow::Config c;
    c.window_name = QStringLiteral("顾客名称");
    c.table = kCustomerTable;
    c.key = list_frame::series_and_name();
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 800;
    c.missing_row_modal = false;
    c.column_sort = true;
    return c;
}

}  // namespace

Frm_system_customer::Frm_system_customer(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, customer_config(), parent)
{
    setObjectName(QStringLiteral("Frm_system_customer"));
    Form_Load();
}

QStringList Frm_system_customer::combo_entries() const
{
    const db::RowSet rows = statement::read(
        fun_ml::system_db_path(), QStringLiteral("SELECT DISTINCT \"系列\" FROM \"顾客名称\" ORDER BY \"系列\""));
    QStringList entries;
    for (int r = 0; !rows.failed() && r < rows.recordCount(); ++r)
        if (!rows.at(0, r).isNull()) entries << rows.text(0, r);
    return entries;
}

void Frm_system_customer::combo_add_data()
{
    ListWindow::combo_add_data();
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
}

// A series without rows (its last customer deleted since the window opened)
// empties the list and leaves the cells, the pre-fill and the focus alone.
void Frm_system_customer::Combo1_Click()
{
    const db::RowSet rows = category_rows(Combo1()->currentText());
    if (rows.failed() || rows.isEmpty()) {
        ListView1()->clear();
        return;
    }
    fill_list(rows);
    after_fill();
}

// Without the series among its entries, a series typed again for the next
// customer would be taken for a new one: its list emptied and its customers
// numbered from 1 anew. An empty selector shows the new series at once.
void Frm_system_customer::apply_saved(const saving::SaveOutcome& outcome)
{
    ListWindow::apply_saved(outcome);
    const QString series = outcome.row.texts.value(1);
    if (outcome.list_change != saving::ListChange::Append || series.isEmpty() || Combo1()->findText(series) >= 0)
        return;
    const bool was_empty = Combo1()->count() == 0;
    const QString shown = Combo1()->currentText();
    Combo1()->clear();
    Combo1()->addItems(combo_entries());
    Combo1()->setCurrentIndex(Combo1()->findText(was_empty ? series : shown));
    if (was_empty) set_cell(1, Combo1()->currentText());
}

// The selector shows the series with its customers and the pre-fill of mode
// 新增 follows it, so that the next customer goes into the series the list
// shows; the other cells stay as the save left them.
void Frm_system_customer::follow_save(const saving::SaveOutcome& outcome)
{
    if (outcome.list_change != saving::ListChange::Append) return;
    const int index = Combo1()->findText(outcome.row.texts.value(1));
    if (index < 0 || index == Combo1()->currentIndex()) return;
    Combo1()->setCurrentIndex(index);
    const db::RowSet rows = category_rows(Combo1()->currentText());
    if (!rows.failed() && !rows.isEmpty()) fill_list(rows);
    if (selected_mode() == 0) prefill_new();
}

void Frm_system_customer::enter_add_mode()
{
    if (Combo1()->count() == 0) return;
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
    Combo1_Click();
    lock_cells(0);
}

// The series of a new customer is typed in mode 新增.
void Frm_system_customer::lock_cells(int mode)
{
    if (panel() && panel()->has(1)) panel()->set_locked(1, mode != 0);
}

list_frame::DeleteSteps Frm_system_customer::delete_steps() const
{
    return customer_delete::steps(fun_ml::system_db_path());
}
