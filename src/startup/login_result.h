// What a successful login hands to the main window.
#pragma once

#include <QString>

struct LoginResult {
    int operator_id = 0;
    QString department;
    QString user_name;
    QString authority;  // one "0"/"1" per right
    QString role;       // 系统管理员, 部门管理员 or 普通用户
};
