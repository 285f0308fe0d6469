/*
 * Checks three start-up results without opening a window: the clock caption, the option flags and
 * the database version chosen from a registry entry and a fallback text. Each case passes plain
 * values, so it needs no registry or database.
 */
#include "mainwindow/mdimain_start.h"

#include <gtest/gtest.h>

namespace {

TEST(Start, ClockOptionFlagsAndDatabaseVersion)
{
    // Seconds are dropped, not rounded: 07:04:59 still shows minute 04. Month, day, hour and
    // minute are padded to two digits.
    EXPECT_EQ(mdimain_start::clock_text(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 59))),
              QStringLiteral("时间：2026年03月05日 07 时04 分"));
    EXPECT_EQ(mdimain_start::clock_text(QDateTime(QDate(2026, 12, 31), QTime(23, 59))),
              QStringLiteral("时间：2026年12月31日 23 时59 分"));
    // A default QDateTime is invalid and yields no caption.
    EXPECT_FALSE(mdimain_start::clock_text(QDateTime()));
    EXPECT_EQ(mdimain_start::clock_failure(), QStringLiteral("日期错误请检查后改正"));

    EXPECT_EQ(mdimain_start::option_flags(QString()), QStringLiteral("00000000"));
    // Short flags are filled with "0" on the right up to eight characters; longer ones are not
    // cut.
    EXPECT_EQ(mdimain_start::option_flags(QStringLiteral("1")), QStringLiteral("10000000"));
    EXPECT_EQ(mdimain_start::option_flags(QStringLiteral("0000000101")), QStringLiteral("0000000101"));

    using registry::Entry;
    using registry::Kind;
    auto entry = [](Kind kind, const char* t, quint32 n = 0) {
        Entry e;
        e.kind = kind;
        e.text = QString::fromLatin1(t);
        e.number = n;
        return std::optional<Entry>(e);
    };
    auto text = [&](const char* t) { return entry(Kind::String, t); };
    using V = start_check::Version;
    EXPECT_EQ(mdimain_start::database_version(std::nullopt, QStringLiteral("1")), (V{1, 0}));
    EXPECT_EQ(mdimain_start::database_version(std::nullopt, QString()), (V{0, 0}));
    // The later of the two versions wins, whichever side it comes from.
    EXPECT_EQ(mdimain_start::database_version(text("2.1"), QStringLiteral("1")), (V{2, 1}));
    EXPECT_EQ(mdimain_start::database_version(text("1"), QStringLiteral("1.5")), (V{1, 5}));
    // 1.10 is later than 1.9, not 1.1.
    EXPECT_EQ(mdimain_start::database_version(text("1.10"), QStringLiteral("1.9")), (V{1, 10}));
    EXPECT_EQ(mdimain_start::database_version(text("abc"), QStringLiteral("abc")), (V{0, 0}));
    EXPECT_EQ(mdimain_start::database_version(entry(Kind::DWord, "3", 3), QStringLiteral("2")), (V{3, 0}));
    // An entry of this kind is ignored although its text reads 3, so the fallback 2 is used.
    EXPECT_EQ(mdimain_start::database_version(entry(Kind::Other, "3"), QStringLiteral("2")), (V{2, 0}));
    EXPECT_EQ(mdimain_start::version_text(V{2, 1}), QStringLiteral("2.1"));
    EXPECT_EQ(mdimain_start::version_text(V{1, 10}), QStringLiteral("1.10"));
    EXPECT_EQ(mdimain_start::version_text(V{0, 0}), QStringLiteral("0"));
}

}  // namespace
