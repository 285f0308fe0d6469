// The splash window: shows the start picture and drives the rest of the start
// with its timer: the login on the third tick, and the main window four ticks
// after a successful login.
#pragma once

#include "startup/login_result.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTimer;

class Frm_start : public QDialog {
    Q_OBJECT
public:
    // How the login went: logged in, given up or refused (the program ends), or
    // the login window could not be opened (error says why; the program ends).
    struct LoginRun {
        enum class Kind { LoggedIn, GaveUp, Failed } kind = Kind::GaveUp;
        LoginResult result;
        QString error;
    };
    using LoginRunner = std::function<LoginRun(QWidget* parent)>;

    // The runner shows the login modally; without one the login window frm_start_login is used.
    explicit Frm_start(LoginRunner runner = {}, QWidget* parent = nullptr);

    // The dialog ends accepted when the main window is to open, rejected when the program ends.
    const LoginResult& login_result() const { return login_result_; }
    int tick_counter() const { return counter_; }

    void Timer1_Timer();

    // The login window, shown modally.
    static LoginRun run_login(QWidget* parent);

protected:
    // Only the timer ends the splash window; Esc and close requests do not.
    void reject() override {}

private:
    QLabel* Picture1 = nullptr;
    QTimer* Timer1 = nullptr;
    LoginRunner runner_;
    LoginResult login_result_;
    int counter_ = 0;
};
