// 颜色设置: the four class colours of the settings grid in one list line, and
// in the entry cells' backgrounds, where the save command takes them from.
// Of the list base it keeps the list, its frame and the entry panel; it has
// no selector, no modes, no delete and no order, and its operation is 执行.
#pragma once

#include "lists/colour_rules.h"
#include "lists/forms/list_window.h"

#include <vector>

class Frm_system_colour : public ListWindow {
    Q_OBJECT
public:
    Frm_system_colour(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Resize() override;

    // ---- Save target ------------------------------------------------------------------
    // The list holds the saved line alone.
    void apply_saved(const saving::SaveOutcome& outcome) override;

protected:
    QStringList combo_entries() const override { return {}; }
    list_frame::DeleteSteps delete_steps() const override { return {}; }

private:
    void colour_list_fill();
    void show_line(const std::vector<colour_list::ColourCell>& cells);
};
