#include "mainwindow/forms/mdimain.h"

MDImain::MDImain(const LoginResult& login, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDImain"));
    shell_.operator_id = login.operator_id;
    shell_.operator_department = login.department;
    shell_.operator_name = login.user_name;
    shell_.authority = login.authority;
    shell_.role = login.role;
}
