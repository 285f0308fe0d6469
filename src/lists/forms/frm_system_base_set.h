// 系统基础数据: the named lists of 基础资料 and their values.
#pragma once

#include "lists/forms/list_window.h"

class Frm_system_base_set : public ListWindow {
    Q_OBJECT
public:
    Frm_system_base_set(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

protected:
    QStringList combo_entries() const override;
    list_frame::DeleteSteps delete_steps() const override;
    void after_delete(const list_frame::DeleteOutcome& outcome) override;
};
