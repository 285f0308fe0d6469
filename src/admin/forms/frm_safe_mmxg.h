// The dialog 更改密码: the logged-in operator replaces his own password.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class ShellApi;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class frm_safe_MMXG : public QDialog {
    Q_OBJECT
public:
    explicit frm_safe_MMXG(ShellApi& main, QWidget* parent = nullptr);

    void cmdQDXG_Click();   // 确定
    void Command1_Click();  // 取消

    // 部门, 用户员, 旧密码, 新密码, 确定密码 (0 … 4).
    QLineEdit* Text1(int i) const;
    QLabel* Label1(int i) const;
    QFrame* Shape1(int i) const;
    QPushButton* cmdQDXG() const { return ok_; }
    QPushButton* Command1() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    ShellApi& main_;
    std::vector<QLineEdit*> boxes_;
    std::vector<QLabel*> captions_;
    std::vector<QFrame*> shapes_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString stored_password_hash_;  // read once at loading
};
