// The sessions the window tests log in with: operator 1 with every right.
#pragma once

#include "startup/login_result.h"

#include <QString>

inline LoginResult login_as(const QString& department, const QString& user,
                            const QString& role = QStringLiteral("系统管理员"))
{
    LoginResult login;
    login.operator_id = 1;
    login.department = department;
    login.user_name = user;
    login.role = role;
    login.authority = QString(125, QLatin1Char('1'));
    return login;
}

// The built-in administrator.
inline LoginResult administrator_login()
{
    return login_as(QStringLiteral("系统管理"), QStringLiteral("Admin"));
}
