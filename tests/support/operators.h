// Operators added to the shipped operator table of a program folder, each
// with the salted hash of its password.
#pragma once

#include "data/db_files.h"
#include "data/password_hash.h"
#include "startup/login.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace test_operators {

// Adds an operator; its ID_one follows the shipped administrator.
inline void add(const ProgramFolder& home, const QString& name, const QString& department, const QString& password,
                bool enabled = true, const QString& role = QStringLiteral("普通用户"),
                const QString& authority = QStringLiteral("1010"))
{
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(
        c.exec(QStringLiteral("INSERT INTO MSysCaoZuo (UserName, Department, Passwod, PartName, IsUser, Authority) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {name, department, password::password_hash(password), role, enabled ? 1 : 0, authority}))
        << c.error().toStdString();
}

// Records, as an administrator's save of the recipient row does, that the
// reset may mail the operator's new password to the address.
inline void confirm_reset_address(const ProgramFolder& home, const QString& name, const QString& department,
                                  const QString& address)
{
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(
        c.exec(QStringLiteral("INSERT INTO mail_man_confirm (操作员, 收件人邮箱) SELECT ID_one, ? FROM MSysCaoZuo "
                              "WHERE UserName = ? AND Department = ?"),
               {address, name, department}) &&
        c.changes() == 1)
        << c.error().toStdString();
}

// The password hash stored for an operator.
inline QString stored_hash(const ProgramFolder& home, const QString& name)
{
    db::Connection c = fun_ml::connect(home.system_db());
    return c.query(QStringLiteral("SELECT Passwod FROM MSysCaoZuo WHERE UserName = ?"), {name}).text(0, 0);
}

// 忘了密码 with a mail account set, each new password caught instead of sent:
// mailed holds "user\address" for every mail the reset wrote.
struct ResetMails {
    explicit ResetMails(const ProgramFolder& home)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        EXPECT_TRUE(
            c.exec(QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                  "超下内控 = 'smtp.example.com', 超下偏差 = 'pw' WHERE 序号 = 6")))
            << c.error().toStdString();
    }
    login::ResetOutcome reset(const QString& department, const QString& name, const QString& address)
    {
        const login::Sender sender = [this](const db::RowSet&, const QString& to, const QString&, const QString&,
                                            const QString&, const QString&) {
            mailed << to;
            return true;
        };
        return login::reset_by_mail(department, name, address, sender, sender);
    }
    QStringList mailed;
};

}  // namespace test_operators
