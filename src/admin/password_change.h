// The rules of the password change 更改密码: the logged-in operator replaces
// his own password. The row is the session's operator (its ID_one), whatever
// the status bar shows.
#pragma once

#include "shell/shell_state.h"

#include <QList>
#include <QString>

namespace password_change {

// The boxes of the dialog, by their index in Text1.
enum Box { kDepartment = 0, kName = 1, kOld = 2, kNew = 3, kConfirm = 4 };

// The stored hash of the session's operator; empty when his row is not found
// or cannot be read (every old password is then refused).
QString stored_password_hash(const ShellState& shell);

// What 确定 did, and what the dialog does with its boxes afterwards.
struct Outcome {
    enum Kind { Refused, Saved, Failed } kind = Refused;
    QList<int> cleared;  // the boxes to empty
    int focus = -1;      // the box to focus, -1 for none
};

// 确定: the four checks in their order, each refusal in an OK box titled
// "提示"; then the new password's hash (its blanks at both ends removed) is
// stored in the operator's row. "密码修改成功" (1500 ms) comes only once exactly
// that one row was updated and committed; a failure is named and the stored
// hash stays as it was.
Outcome cmdQDXG_Click(const ShellState& shell, const QString& stored_hash, const QString& old_password,
                      const QString& new_password, const QString& confirm);

}  // namespace password_change
