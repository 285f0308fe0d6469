/*
 * Checks package::Reader on zip packages written into a temporary folder: how many bytes it may
 * unpack, and with what message it refuses a path that holds no package. The limits are tested on
 * the bytes actually unpacked, with one part whose header understates its size. A reader adds up
 * the bytes of its reads, so the first test depends on the order of its steps.
 */
#include "platform/package.h"

#include "support/docx_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PackageReader, PartsAreCountedWhileTheyUnpackAgainstTheLimitsNotTheirHeaders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    docx::package(path, {{QStringLiteral("a"), QByteArray(900, 'a')},
                         {QStringLiteral("b"), QByteArray(900, 'b')},
                         {QStringLiteral("c"), QByteArray(900, 'c')},
                         {QStringLiteral("full"), QByteArray(1000, 'f')},
                         {QStringLiteral("big"), QByteArray(1001, 'x')},
                         {QStringLiteral("small header"), QByteArray(5000, 's')}});
    // 5000 bytes are declared as 10, so the limit of 1000 can take hold only by counting during
    // the unpacking.
    docx::declare_size(path, "small header", 10);

    package::Reader::Opened opened = package::Reader::open(path, {1000, 3000});
    ASSERT_TRUE(opened.reader) << opened.error.toStdString();
    package::Reader& reader = *opened.reader;
    EXPECT_EQ(reader.count(), 6);
    EXPECT_EQ(reader.name(4), QStringLiteral("big"));

    struct Step {
        std::string part;
        QString error;  // empty: read whole
        qint64 unpacked;
    };
    const QString too_big = QStringLiteral("part %1 unpacks to more than 1000 bytes, the limit of one part");
    // The two refused parts still cost 1000 bytes apiece, up to where they were stopped. Part a
    // then finds no budget left. In the last message, "missing" is the name of the part.
    const Step steps[] = {
        {"full", QString(), 1000},
        {"big", too_big.arg(QStringLiteral("big")), 2000},
        {"small header", too_big.arg(QStringLiteral("small header")), 3000},
        {"a", QStringLiteral("the parts of the package unpack to more than 3000 bytes, the limit of one package"),
         3000},
        {"missing", QStringLiteral("the package has no part missing"), 3000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.part);
        const package::Part part = reader.read(s.part);
        EXPECT_EQ(part.error, s.error);
        if (s.error.isEmpty())
            EXPECT_EQ(part.bytes, QByteArray(1000, 'f'));
        else
            EXPECT_TRUE(part.bytes.isEmpty());
        EXPECT_EQ(reader.unpacked(), s.unpacked);
    }

    // A fresh reader within the package limit reads parts whole.
    package::Reader::Opened again = package::Reader::open(path, {1000, 2700});
    ASSERT_TRUE(again.reader);
    // The three parts of 900 bytes just meet the limit of 2700.
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(again.reader->read(name).bytes, QByteArray(900, *name));
}

TEST(PackageReader, WhatIsNoPackageIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("t.docx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no zip");
    f.close();
    // Three ways to be no package: other content under a .docx name, a folder, and a path where
    // nothing exists.
    for (const auto& [path, reason] : {std::pair{text, "not a zip package"}, std::pair{dir.path(), "not a file"},
                                       std::pair{dir.filePath(QStringLiteral("missing")), "cannot be read"}}) {
        const package::Reader::Opened opened = package::Reader::open(path);
        EXPECT_FALSE(opened.reader);
        EXPECT_TRUE(opened.error.contains(QString::fromUtf8(reason))) << opened.error.toStdString();
    }
}

}  // namespace
