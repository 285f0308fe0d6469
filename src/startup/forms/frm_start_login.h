// The login window 用户登录: department, operator and password, three attempts,
// and the side panel of the password reset by mail.
#pragma once

#include "startup/login_result.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

class frm_start_login : public QDialog {
    Q_OBJECT
public:
    explicit frm_start_login(QWidget* parent = nullptr);

    // Empty when the window could be loaded; otherwise why it cannot open.
    const QString& load_error() const { return load_error_; }
    // The logged-in operator, once the dialog was accepted.
    const LoginResult& login_result() const { return result_; }
    int failed_logins() const { return failed_logins_; }

    // Lists the operators of a department in cboUser and picks the first.
    void chaxun(const QString& department);

    // Handlers, public so that the window's behaviour can be driven directly.
    void Timer1_Timer();
    void PushButton_Login_Click();
    void PushButton_exit_Click();
    void Label4_Click();
    void Command1_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Comb_partment_Click();
    void cboUser_Click();
    void txtPassword_Change();
    void txtPassword_KeyPress();
    void Text1_LostFocus();
    void fit_width();

    QComboBox* Comb_partment = nullptr;
    QComboBox* cboUser = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* PushButton_Login = nullptr;
    QPushButton* PushButton_exit = nullptr;
    QLabel* Label4 = nullptr;
    QTimer* Timer1 = nullptr;
    QWidget* panel_ = nullptr;  // the reset panel
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QFrame* Line1 = nullptr;
    QWidget* main_area_ = nullptr;

    bool activated_ = false;
    int failed_logins_ = 0;
    QString load_error_;
    LoginResult result_;
};
