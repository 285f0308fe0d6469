// The operator list 操作员管理: every account with its role, use and rights,
// the road to the operator and role editor, and the delete of an account.
#pragma once

#include "admin/operators.h"

#include <QDialog>

#include <optional>
#include <vector>

class ShellApi;
class QIcon;
class QLabel;
class QPushButton;
class QTreeWidget;

class frm_safe_CZY : public QDialog {
    Q_OBJECT
public:
    explicit frm_safe_CZY(ShellApi& main, QWidget* parent = nullptr);

    void ListView1_Click();
    void ListView1_DblClick();
    void Command1_Click();    // 角色
    void Cmd_new_Click();     // 新增
    void Cmd_xiugai_Click();  // 修改
    void Cmd_del_Click();     // 删除
    void Cmd_close_Click();   // 退出

    // What the editor is handed: the mode word (Label1) and the account of
    // the selected line.
    QString handed_mode() const;
    std::optional<operators::OperatorRow> selected_operator() const;
    // The editor's saved account: a new line at the end, or the selected line
    // rewritten in place.
    void add_operator(const operators::OperatorRow& row);
    void update_selected_operator(const operators::OperatorRow& row);

    QTreeWidget* ListView1() const { return list_; }
    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Cmd_new() const { return cmd_new_; }
    QPushButton* Cmd_xiugai() const { return cmd_xiugai_; }
    QPushButton* Cmd_del() const { return cmd_del_; }
    QPushButton* Cmd_close() const { return cmd_close_; }

    // The icons of an account in use (1) and of a disabled one (2).
    static QIcon account_icon(bool in_use);

private:
    void Form_Load();
    // The accounts as the lines show them: sub-items 1-6, ID_one as the item's data.
    std::vector<operators::OperatorRow> shown_rows() const;
    operators::OperatorRow row_of(int index) const;
    void set_line(int index, const operators::OperatorRow& row);
    int selected_index() const;
    bool command_allowed(const QString& word);
    void open_editor(const QString& mode);

    ShellApi& main_;
    QTreeWidget* list_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* cmd_new_ = nullptr;
    QPushButton* cmd_xiugai_ = nullptr;
    QPushButton* cmd_del_ = nullptr;
    QPushButton* cmd_close_ = nullptr;
};
