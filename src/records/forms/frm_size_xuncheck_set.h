// The process settings dialog 过程设置 of the record window: the current
// process step, whose items the entry panel then offers for entry (the others
// marked "/"), and the definition of a step from the items selected in the list.
#pragma once

#include <QDialog>

#include <vector>

class ShellApi;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class Frm_size_xuncheck_set : public QDialog {
    Q_OBJECT
public:
    explicit Frm_size_xuncheck_set(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_size_xuncheck_set() override;

    void Command1_Click();  // 保存
    void Command2_Click();  // 关闭
    void Command3_Click();  // 反选

    QListWidget* List1() const { return list1_; }
    // 当前工序 (0) and 工序编号 (1).
    QLineEdit* Text1(int i) const;
    // 备注 (Text1 index 2).
    QPlainTextEdit* Text1_note() const { return note_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }
    QFrame* Shape1(int i) const;

    // Closing in any way (Form_QueryUnload) empties status panel 9.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change(int box);

    ShellApi& main_;
    QListWidget* list1_ = nullptr;
    std::vector<QLineEdit*> boxes_;
    QPlainTextEdit* note_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    std::vector<QFrame*> shapes_;
};
