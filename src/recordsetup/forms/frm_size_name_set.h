// 表结构设置: the archive columns, record header fields and record footer
// fields of a series, one page each.
#pragma once

#include "lists/forms/list_window.h"

#include <functional>
#include <vector>

class Frm_size_name_set : public ListWindow {
    Q_OBJECT
public:
    // reset_tablewidth writes the seven default archive columns of a series and rebuilds its table.
    using ResetTablewidth = std::function<bool(const QString& series)>;
    Frm_size_name_set(ShellApi& main, entry::Panel* panel, QWidget* parent, ResetTablewidth reset_tablewidth);

    void Form_Load();
    void newcombo();
    void Combo1_Click() override;
    void Option1_Click(int index) override;
    // Buttons 1 档案表头, 2 检验表头, 3 检验表尾.
    void Toolbar1_ButtonClick(int button);
    QAction* button(int index) const;
    // Reloads the list and the entry panel for page 0, 1 or 2.
    void load_structure_list(int page);

protected:
    QStringList combo_entries() const override;
    QString current_table() const override;
    std::optional<Picked> picked_row(const list_frame::Line& line) const override;
    list_frame::DeleteSteps delete_steps() const override;
    list_frame::MoveRefusal move_refusal() const override;
    list_frame::AfterStore after_order_store() const override;
    // The rows of a series on page 0, 1 or 2.
    virtual db::RowSet page_rows(int page, const QString& series) const;

private:
    std::vector<QAction*> buttons_;
    std::function<bool(const QString&)> reset_tablewidth_;
};
