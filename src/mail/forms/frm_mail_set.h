// 邮件服务器设置: the one mail account (sender address, user name, SMTP host,
// password, display name, pause between mails), stored in the settings grid.
// Typing the address fills the user name and, for a known provider, the host.
// The password box shows stars and gives nothing to the clipboard.
#pragma once

#include <QDialog>

#include <vector>

class ShellApi;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class Frm_mail_set : public QDialog {
    Q_OBJECT
public:
    explicit Frm_mail_set(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_mail_set() override;

    void Command1_Click();  // 保存
    void Command2_Click();  // 关闭
    void Label2_Click();    // the help page of the provider

    // 0 sender address, 1 user name, 2 password, 3 display name, 4 pause.
    QLineEdit* Text1(int i) const;
    QFrame* Shape3(int i) const;
    QComboBox* Combo1() const { return combo1_; }
    QLabel* Label2() const { return label2_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change(int box);
    void Text1_LostFocus(int box);

    std::vector<QLineEdit*> boxes_;
    std::vector<QFrame*> shapes_;
    QComboBox* combo1_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
};
