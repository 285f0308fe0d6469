// 使用日志: the usage log of the current month, looked at row by row in 修改,
// searched in 查询 and pruned by ticked rows in 删除. Nothing is saved here:
// the save button reads "禁用" and stays off in every mode.
#pragma once

#include "lists/forms/list_window.h"

class Frm_safe_use_Record : public ListWindow {
    Q_OBJECT
public:
    Frm_safe_use_Record(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void Form_Load() override;
    void Option1_Click(int index) override;
    // Fills the list with this month's rows up to today.
    void list_use_log();

protected:
    QStringList combo_entries() const override { return {}; }
    void combo_add_data() override { list_use_log(); }
    // 新增 shows what the list holds; it reads nothing afresh.
    void enter_add_mode() override {}
    void lock_cells(int mode) override;
    list_frame::DeleteSteps delete_steps() const override;
};
