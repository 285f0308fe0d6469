// 报告设置: the report templates of each drawing of a series (模板清单, table
// wordreport) and the cell map of one template (模板设置, table reportlist).
// The toolbar switches the two pages and runs 空格定位 on the template of the
// selected line.
#pragma once

#include "lists/forms/list_window.h"

#include <functional>
#include <vector>

class QFrame;
class QLabel;

class Frm_size_wordreport : public ListWindow {
    Q_OBJECT
public:
    // The blank-cell locator: it marks the template's blank cells and calls
    // busy(true) before its long work and busy(false) after it.
    using Locator = std::function<void(const QString& template_name, std::function<void(bool)> busy)>;

    Frm_size_wordreport(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void set_locator(Locator locator) { locator_ = std::move(locator); }

    void Form_Load() override;
    void Combo1_Click() override;
    void ListView1_Click() override;
    // Buttons 1 模板清单, 2 模板设置, 3 空格定位, 4 测试.
    void Toolbar1_ButtonClick(int button);
    QAction* button(int index) const;

    // The series, or the template names of both tables, as the choice box's entries.
    void newcombo();
    void wordcombo();

    // The busy panel and its text.
    QFrame* Picture1() const { return picture1_; }
    QLabel* Label1() const { return label1_; }

protected:
    QStringList combo_entries() const override;
    QString current_table() const override;
    list_frame::RowKey row_key() const override;
    list_frame::MoveRefusal move_refusal() const override;
    list_frame::DeleteSteps delete_steps() const override;
    bool keeps_cells() const override;
    void enter_add_mode() override;
    void lock_cells(int mode) override;

private:
    // Lays out the list and the entry panel for 1 模板清单 or 2 模板设置.
    void set_list_mode(int mode);
    void locate_blank_cells();
    void show_busy(bool shown);
    QStringList headers() const;

    std::vector<QAction*> buttons_;
    QFrame* picture1_ = nullptr;
    QLabel* label1_ = nullptr;
    Locator locator_;
};
