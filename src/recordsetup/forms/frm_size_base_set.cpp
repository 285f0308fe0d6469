#include "recordsetup/forms/frm_size_base_set.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "recordsetup/record_base_delete.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

const QString kDeclared = QStringLiteral("新增序列");

ListWindow::Config size_base_set_config()
{
    ListWindow::Config c;
    c.window_name = QStringLiteral("记录基础数据");
    c.table = QStringLiteral("记录基础资料");
    c.key = list_frame::series_and_name();
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 800;
    c.missing_row_modal = true;
    return c;
}

}  // namespace

Frm_size_base_set::Frm_size_base_set(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, size_base_set_config(), parent)
{
    setObjectName(QStringLiteral("Frm_size_base_set"));
    Form_Load();
}

QStringList Frm_size_base_set::combo_entries() const
{
    return list_frame::declared_lists(fun_ml::system_db_path(), config().table, main().shell().read_context());
}

void Frm_size_base_set::enter_add_mode()
{
    // Only the list is chosen again; its fill numbers the next row and locks cell 1.
    Combo1_Click();
}

void Frm_size_base_set::apply_saved(const saving::SaveOutcome& outcome)
{
    const bool declaring = Combo1()->currentText() == kDeclared;
    // The list's name as the picked line showed it, before the save rewrites the line.
    QString kept;
    if (declaring && outcome.list_change == saving::ListChange::ReplaceSelected) {
        const int selected = selected_line();
        if (selected >= 0) kept = ListView1()->topLevelItem(selected)->text(2);
    }
    ListWindow::apply_saved(outcome);
    if (!declaring) return;

    const QString list = outcome.row.text(2);
    if (list.isEmpty() || list == kDeclared) return;
    const bool offered = Combo1()->findText(list) >= 0;
    if (outcome.list_change == saving::ListChange::Append) {
        // In the order of the declaring lines, 新增序列 staying last.
        if (!offered) Combo1()->insertItem(Combo1()->count() - 1, list);
    } else if (outcome.list_change == saving::ListChange::ReplaceSelected && kept != list && kept != kDeclared) {
        const int old_entry = Combo1()->findText(kept);
        if (old_entry < 0) return;
        if (offered)
            Combo1()->removeItem(old_entry);
        else
            Combo1()->setItemText(old_entry, list);
    }
}

list_frame::DeleteSteps Frm_size_base_set::delete_steps() const
{
    return record_base_delete::steps(fun_ml::system_db_path());
}

void Frm_size_base_set::after_delete(const list_frame::DeleteOutcome& outcome)
{
    // A deleted declaring line takes its list's entry out of the combo.
    if (Combo1()->currentText() != kDeclared) return;
    for (const list_frame::Line& line : outcome.deleted) {
        const QString list = line.value(2);
        if (list == kDeclared) continue;
        const int index = Combo1()->findText(list);
        if (index >= 0) Combo1()->removeItem(index);
    }
}
