/*
 * Checks that equal passwords hash to different Argon2id texts that both verify, that wrong or
 * malformed input fails to verify, and that empty input keeps a fixed text.
 */
#include "data/password_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, SaltedArgon2WithTheEmptyTextKept)
{
    using namespace password;
    // An empty password gives this constant text instead of a salted hash, and kNoInput verifies
    // against the empty password but not against "x".
    EXPECT_EQ(password_hash(QString()), QStringLiteral("没有输入。。。。。。"));
    EXPECT_TRUE(password_verify(QString(), kNoInput));
    const QString h1 = password_hash(QStringLiteral("密码abc")), h2 = password_hash(QStringLiteral("密码abc"));
    EXPECT_TRUE(h1.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_NE(h1, h2) << "every hash has its own salt";
    EXPECT_TRUE(password_verify(QStringLiteral("密码abc"), h1));
    EXPECT_TRUE(password_verify(QStringLiteral("密码abc"), h2));
    EXPECT_FALSE(password_verify(QStringLiteral("密码ABC"), h1)) << "letter case counts";
    EXPECT_FALSE(password_verify(QString(), h1));
    EXPECT_FALSE(password_verify(QStringLiteral("x"), kNoInput));
    EXPECT_FALSE(password_verify(QStringLiteral("x"), QStringLiteral("garbage")));
    const QString r = random_password(12);
    EXPECT_EQ(r.size(), 12);
    EXPECT_NE(r, random_password(12));
}

}  // namespace
