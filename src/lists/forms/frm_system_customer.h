// 顾客名称: the customers of each series, their order, requirements and
// remarks. A series is made by typing it for its first customer, so the
// selector offers the series the table holds and cell 1 stays open in mode 新增.
#pragma once

#include "lists/forms/list_window.h"

class Frm_system_customer : public ListWindow {
    Q_OBJECT
public:
    Frm_system_customer(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void combo_add_data() override;
    void Combo1_Click() override;
    // A customer saved under a series the selector does not offer yet, the
    // first of a new series, makes the selector offer that series.
    void apply_saved(const saving::SaveOutcome& outcome) override;
    // A customer typed and saved under a series the selector does not show,
    // the first of a new series, makes the selector show that series.
    void follow_save(const saving::SaveOutcome& outcome) override;

protected:
    QStringList combo_entries() const override;
    void enter_add_mode() override;
    void lock_cells(int mode) override;
    list_frame::DeleteSteps delete_steps() const override;
};
