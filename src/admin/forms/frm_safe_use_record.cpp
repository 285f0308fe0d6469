/*
 * Shows the current month's usage log in the shared list window and lets ticked rows be deleted.
 * The constructor hides the unused boxes and loads the form, ending in mode 0. Each mode change
 * locks the entry cells again, renews the next number and keeps saving off.
 */
#include "admin/forms/frm_safe_use_record.h"

#include "admin/use_log_delete.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "entry/entry_cells.h"
#include "platform/desktop/clock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

ListWindow::Config use_log_config()
{
    ListWindow::Config c;
    c.window_name = QStringLiteral("使用日志");
    c.table = QStringLiteral("使用日志");
    c.key = use_log_delete::key();
    return c;
}

}  // namespace

Frm_safe_use_Record::Frm_safe_use_Record(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, use_log_config(), parent)
{
    setObjectName(QStringLiteral("Frm_safe_use_Record"));
    // The log has no categories: no selector beside the modes.
    Combo1()->hide();
    Text1()->hide();
    Form_Load();
}

void Frm_safe_use_Record::Form_Load()
{
    ListWindow::Form_Load();
    select_mode(0);
}

void Frm_safe_use_Record::list_use_log()
{
    // Any non-empty value asks for the current month.
    const db::RowSet rows =
        accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kUseLog,
                                 wallclock::today().toString(Qt::ISODate), main().shell().read_context());
    fill_list(rows);
    // With 12 rows listed the cell shows 13, with an empty list 1.
    set_cell(0, QString::number(ListView1()->topLevelItemCount() + 1));
}

void Frm_safe_use_Record::Option1_Click(int index)
{
    // The next number is that of the rows shown when the mode was chosen.
    const int shown = ListView1()->topLevelItemCount();
    // The count is taken before this call because the base class may change the list.
    ListWindow::Option1_Click(index);
    lock_cells(index);
    set_cell(0, QString::number(shown + 1));
    if (panel()) panel()->set_save_enabled(false);
}

void Frm_safe_use_Record::lock_cells(int)
{
    if (!panel()) return;
    // The smaller count bounds the loop: 8 configured cells on a panel of 6 lock 5 down to 0, and
    // a count of 0 locks nothing.
    for (int i = std::min(main().shell().entry_cell_count, panel()->count()) - 1; i >= 0; --i)
        panel()->set_locked(i, true);
}

list_frame::DeleteSteps Frm_safe_use_Record::delete_steps() const
{
    return use_log_delete::steps(fun_ml::system_db_path());
}
