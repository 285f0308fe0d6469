// 记录基础数据: the value lists of 记录基础资料 and their values.
#pragma once

#include "lists/forms/list_window.h"

class Frm_size_base_set : public ListWindow {
    Q_OBJECT
public:
    Frm_size_base_set(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    // A committed line of 新增序列 declares or renames a list: the selector
    // offers it at once, as the next opening of the window would.
    void apply_saved(const saving::SaveOutcome& outcome) override;

protected:
    QStringList combo_entries() const override;
    void enter_add_mode() override;
    list_frame::DeleteSteps delete_steps() const override;
    void after_delete(const list_frame::DeleteOutcome& outcome) override;
};
