// The operator and role editor: a new operator, an edited operator or the
// default rights of a role, with the rights tree, and its 保存.
#pragma once

#include "admin/operator_editor.h"

#include <QDialog>

class ShellApi;
class frm_safe_CZY;
class CheckTreeWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class Frm_safe_czy_set : public QDialog {
    Q_OBJECT
public:
    // Reads its mode and the operator concerned from the list that opens it.
    Frm_safe_czy_set(ShellApi& main, frm_safe_CZY& list, QWidget* parent = nullptr);

    // Builds the rights tree and ticks it from the flags (padded in place).
    void treelistinput(QString& flags);
    // Ticks the existing tree from the flags (padded in place); nothing spreads.
    void treegx(QString& flags);

    void Combo2_Click();    // a role picked by the user
    void Command1_Click();  // 保存
    void Command2_Click();  // 退出
    void Check1_Click();    // 全选

    // The rights string the tree reads back.
    QString rights() const;

    QLabel* Label(int i) const;  // Label1 … Label8
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }
    QLineEdit* text3() const { return text3_; }
    QComboBox* Combo1() const { return combo1_; }
    QComboBox* Combo2() const { return combo2_; }
    QCheckBox* Check1() const { return check1_; }
    QCheckBox* Check2() const { return check2_; }
    QTreeWidget* TreeView1() const { return tree_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QFrame* Shape(int i) const;  // Shape1, Shape2, Shape4

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void place_shapes();

    ShellApi& main_;
    frm_safe_CZY& list_;
    operator_editor::Mode mode_ = operator_editor::Mode::New;
    int edited_operator_ = 0;
    // Why the rights cannot be saved (a broken catalogue, a role without its row).
    QString unusable_;

    QList<QLabel*> labels_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    CheckTreeWidget* rights_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QFrame* shape1_ = nullptr;
    QFrame* shape2_ = nullptr;
    QFrame* shape4_ = nullptr;
};
