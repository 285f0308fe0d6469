// The main window: the shell of every other window.
#pragma once

#include "mainwindow/shell_state.h"
#include "startup/login_result.h"

#include <QMainWindow>

class MDImain : public QMainWindow {
    Q_OBJECT
public:
    explicit MDImain(const LoginResult& login, QWidget* parent = nullptr);

    ShellState& shell() { return shell_; }

private:
    ShellState shell_;
};
