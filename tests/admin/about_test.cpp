/*
 * Checks the texts of the about box and which addresses its link accepts, without opening a
 * window.
 */
#include "admin/about.h"

#include <gtest/gtest.h>

namespace {

TEST(About, VersionTextAndTheAddressesTheLinkOpens)
{
    EXPECT_EQ(about::caption(), QStringLiteral("关于 "));
    EXPECT_EQ(about::version_label({2, 1}, 15), QStringLiteral("版本 2.1.15"));
    // The label keeps a zero minor number, where version_text would shorten 3.0 to "3".
    EXPECT_EQ(about::version_label({3, 0}, 0), QStringLiteral("版本 3.0.0"));
    EXPECT_EQ(about::version_label({3, 10}, 2), QStringLiteral("版本 3.10.2"));
    EXPECT_EQ(about::program_version_label(), QStringLiteral("版本 %1.%2.%3")
                                                  .arg(QUENVOR_VERSION_MAJOR)
                                                  .arg(QUENVOR_VERSION_MINOR)
                                                  .arg(QUENVOR_VERSION_PATCH));

    // The second address has blanks around it, which must not cause a refusal.
    for (const char* opens : {"https://example.com/quenvor", " http://example.com "})
        EXPECT_TRUE(about::link_address(QString::fromLatin1(opens))) << opens;
    for (const char* refused :
         {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.com", "http://"})
        EXPECT_FALSE(about::link_address(QString::fromLatin1(refused))) << refused;
}

}  // namespace
