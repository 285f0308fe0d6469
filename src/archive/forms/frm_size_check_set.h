// 项目设置: per series the archive catalogue (page 档案目录, the drawings) and
// per drawing its inspection items (page 检验项目). Rows are typed in the main
// window's entry panel; a drawing without its record table is laid out once
// through the dialog 初始设置 before its items are shown.
#pragma once

#include "archive/check_set_steps.h"
#include "lists/forms/list_window.h"

#include <functional>
#include <vector>

class Frm_size_check_set : public ListWindow {
    Q_OBJECT
public:
    // reset_tablewidth writes the seven default archive columns of a series and rebuilds its table.
    using ResetTablewidth = std::function<bool(const QString& series)>;
    Frm_size_check_set(ShellApi& main, entry::Panel* panel, ResetTablewidth reset_tablewidth,
                       QWidget* parent = nullptr);

    void Form_Load() override;
    void Combo1_Click() override;
    void Option1_Click(int index) override;
    void ListView1_Click() override;
    void ListView1_DblClick() override;
    // Buttons 1 档案目录, 2 检验项目.
    void Toolbar1_ButtonClick(int button);
    QAction* button(int index) const;

    // Shows page 1 (档案目录) or 2 (检验项目) and fills it.
    void newtiltle(int page);
    // The drawing of the selected archive line becomes the open drawing when it may be opened.
    void quick_check();

    saving::WindowView save_view() const override;

protected:
    QStringList combo_entries() const override;
    QString current_table() const override;
    list_frame::DeleteSteps delete_steps() const override;
    list_frame::MoveRefusal move_refusal() const override;
    list_frame::RowKey row_key() const override;
    void after_delete(const list_frame::DeleteOutcome& outcome) override;

private:
    check_set_steps::Page page() const;
    bool on_items_page() const;
    QStringList headers() const;
    void show_archive_page();
    void show_items_page();
    // The mode 新增 selected without running the mode switch; 审核 offered or not.
    void select_add_quietly(bool audit_offered);
    // The closing steps of a page fill.
    void fill_page(const db::RowSet& rows);
    // 新增 on page 检验项目: the items of the open drawing read again.
    void reread_items();
    void show_missing_items(const QString& drawing);
    // Tells a read that failed and goes back to page 档案目录.
    void read_failed(const QString& what);

    std::vector<QAction*> buttons_;
    ResetTablewidth reset_tablewidth_;
    int mode_shown_ = 0;
};
