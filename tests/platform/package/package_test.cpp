/*
 * Writes small zip packages into a temporary folder and checks how package::Reader opens them,
 * reads parts whole or as a stream, and refuses broken or ambiguous ones. The fixture builds a
 * well-formed package first and then changes a size or a name where a test needs it. Opening
 * yields a reader or an error text, so opened.reader is checked before use. A reader keeps a
 * running count of the bytes it unpacks, failed reads included, so the expected counts depend on
 * the order of the reads.
 */
#include "platform/package/package.h"

#include "support/docx_fixture.h"
#include "support/user_text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// One reader serves the whole table of steps, so its budget of 3000 bytes shrinks from step to
// step and the steps cannot be reordered.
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
    // The header now claims 10 bytes for a part of 5000. A reader that believed it would let the
    // part pass the limit of 1000.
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
    const QString too_big = QStringLiteral("部件“%1”解压后超过单个部件的上限1000字节");
    // full adds 1000; big is stopped at its limit and adds 1000 of its 1001 bytes, small header
    // 1000 of its 5000. That spends the 3000, so part a fails on the package limit although its
    // 900 bytes fit the limit of one part. A missing part adds nothing.
    const Step steps[] = {
        {"full", QString(), 1000},
        {"big", too_big.arg(QStringLiteral("big")), 2000},
        {"small header", too_big.arg(QStringLiteral("small header")), 3000},
        {"a", QStringLiteral("压缩包的各部件解压后共超过上限3000字节"), 3000},
        {"missing", QStringLiteral("缺少部件“missing”"), 3000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.part);
        const package::Part part = reader.read(s.part);
        EXPECT_EQ(part.error, s.error);
        // full is the one step without an error, hence the fixed bytes; a refused part hands out
        // nothing of what was unpacked.
        if (s.error.isEmpty())
            EXPECT_EQ(part.bytes, QByteArray(1000, 'f'));
        else
            EXPECT_TRUE(part.bytes.isEmpty());
        EXPECT_EQ(reader.unpacked(), s.unpacked);
    }

    // A fresh reader within the package limit reads parts whole.
    package::Reader::Opened again = package::Reader::open(path, {1000, 2700});
    ASSERT_TRUE(again.reader);
    // Three times 900 is exactly 2700, so a total equal to the limit passes. Each part is filled
    // with the letter of its name, which *name yields.
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(again.reader->read(name).bytes, QByteArray(900, *name));
}

// A part read piece by piece: its bytes as they come, within the limit of a
// streamed part and what the package has left, counted as a whole read counts.
TEST(PackageReader, AStreamedPartHandsOnItsBytesWithinItsOwnLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    QByteArray big;
    // The letters repeat every 26 bytes and 7000 is no multiple of 26, so a full piece lost or
    // repeated would shift them and show in the comparison.
    for (int i = 0; i < 300000; ++i) big += char('a' + i % 26);
    docx::package(path, {{QStringLiteral("big"), big}, {QStringLiteral("small"), QByteArray(100, 's')}});

    package::Reader::Opened opened = package::Reader::open(path, {1000, 1 << 20, 400000});
    ASSERT_TRUE(opened.reader) << opened.error.toStdString();
    package::Reader& reader = *opened.reader;
    // The whole read keeps to the limit of 1000, the stream below to 400000. This read fails but
    // still costs 1000 bytes, which the count after the stream includes.
    EXPECT_EQ(reader.read("big").error, QStringLiteral("部件“big”解压后超过单个部件的上限1000字节"));
    QString error;
    const auto s = reader.stream(*reader.find("big"), error);
    ASSERT_TRUE(s) << error.toStdString();
    QByteArray got;
    char piece[7000];
    // Zero ends the part and a negative value reports a failure; both leave the loop, so the error
    // is checked after it.
    for (qint64 n; (n = s->read(piece, sizeof piece)) > 0;) got.append(piece, qsizetype(n));
    EXPECT_TRUE(s->error().isEmpty()) << s->error().toStdString();
    EXPECT_EQ(got, big);
    EXPECT_EQ(reader.unpacked(), 1000 + big.size());

    // Past the streamed limit, and past what the package has left.
    for (const auto& [limits, expected] : {std::pair{package::Limits{1000, 1 << 20, 100000},
                                                     QStringLiteral("部件“big”解压后超过单个部件的上限100000字节")},
                                           std::pair{package::Limits{1000, 200000, 400000},
                                                     QStringLiteral("压缩包的各部件解压后共超过上限200000字节")}}) {
        package::Reader::Opened again = package::Reader::open(path, limits);
        ASSERT_TRUE(again.reader);
        const auto t = again.reader->stream(*again.reader->find("big"), error);
        ASSERT_TRUE(t);
        // n is declared outside the loop because its last value tells a failure, -1, from the end
        // of the part, 0.
        qint64 n = 0, total = 0;
        while ((n = t->read(piece, sizeof piece)) > 0) total += n;
        EXPECT_EQ(n, -1);
        EXPECT_EQ(t->error(), expected);
        EXPECT_EQ(t->read(piece, sizeof piece), -1) << "a failed stream stays failed";
        // The bytes handed on may fall short of the limit, while the count stands exactly at the
        // smaller one: 100000 in the first round, 200000 in the second.
        EXPECT_LE(total, std::min(limits.streamed_part, limits.package));
        EXPECT_EQ(again.reader->unpacked(), std::min(limits.streamed_part, limits.package));
    }
}

TEST(PackageReader, WhatIsNoPackageIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("t.docx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no zip");
    f.close();
    // A directory entry marking its size as a 64-bit value it does not hold.
    const QString marked = dir.filePath(QStringLiteral("marked.zip"));
    docx::package(marked,
                  {{QStringLiteral("a.xml"), QByteArray("<a/>")}, {QStringLiteral("b.xml"), QByteArray("<b/>")}});
    docx::declare_size(marked, "b.xml", 0xFFFFFFFFu);
    // Two parts of one name: which of them a reader takes is anyone's guess,
    // and a package written from it cannot hold them both.
    const QString repeated = dir.filePath(QStringLiteral("repeated.zip"));
    docx::package(repeated, {{QStringLiteral("a.xml"), QByteArray("<a/>")},
                             {QStringLiteral("b.xml"), QByteArray("<b/>")},
                             {QStringLiteral("c.xml"), QByteArray("<c/>")}});
    // Three distinct names are written and the third is changed afterwards, which leaves b.xml in
    // the package twice.
    docx::rename_part(repeated, "c.xml", "b.xml");
    // Part names compare without regard to ASCII letter case: two names that
    // differ in case alone name one part twice, whichever is found first.
    const QString cased = dir.filePath(QStringLiteral("cased.zip"));
    docx::package(cased, {{QStringLiteral("customXml/item7.xml"), QByteArray("<a/>")},
                          {QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray("<b/>")},
                          {QStringLiteral("xl/worksheets/Sheet1.xml"), QByteArray("<c/>")}});
    // Letters outside ASCII keep their case: these are two names.
    const QString wide = dir.filePath(QStringLiteral("wide.zip"));
    docx::package(wide, {{QStringLiteral("Ä.xml"), QByteArray("<a/>")}, {QStringLiteral("ä.xml"), QByteArray("<b/>")}});
    // The reasons are fragments of the messages; one that ends in an open bracket leaves out the
    // detail that follows it.
    for (const auto& [path, reason] :
         {std::pair{text, "不是zip压缩包（"}, std::pair{dir.path(), "不是普通文件"},
          std::pair{dir.filePath(QStringLiteral("missing")), "无法读取（"},
          std::pair{marked, "zip压缩包的目录已损坏：部件“b.xml”的大小或位置记为64位数值的标记"},
          std::pair{repeated, "zip压缩包中有两个同名的部件“b.xml”，不能确定该读哪一个"},
          std::pair{cased,
                    "zip压缩包中的部件“xl/worksheets/sheet1.xml”与“xl/worksheets/Sheet1.xml”只有字母的大小写不同，"
                    "按部件名称的规则是同一个部件，不能确定该读哪一个"}}) {
        const package::Reader::Opened opened = package::Reader::open(path);
        EXPECT_FALSE(opened.reader);
        EXPECT_TRUE(opened.error.contains(QString::fromUtf8(reason))) << opened.error.toStdString();
        EXPECT_TRUE(user_text::latin_words(opened.error).isEmpty()) << opened.error.toStdString();
    }

    // The same package from bytes that lie in no file of their own.
    struct Bytes : package::Source {
        QByteArray bytes;
        qint64 size() const override { return bytes.size(); }
        // Needs at + n to stay within size(). Copying from memory has no failure to report, so the
        // result is true.
        bool read(qint64 at, char* to, qint64 n) override
        {
            std::memcpy(to, bytes.constData() + at, size_t(n));
            return true;
        }
    };
    for (const auto& [path, reason] :
         {std::pair{repeated, QStringLiteral("zip压缩包中有两个同名的部件“b.xml”")},
          std::pair{cased, QStringLiteral("“xl/worksheets/Sheet1.xml”只有字母的大小写不同")}}) {
        // The bytes are filled in before the move, because open_source takes over the source.
        auto bytes = std::make_unique<Bytes>();
        QFile r(path);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        bytes->bytes = r.readAll();
        const package::Reader::Opened opened = package::Reader::open_source(std::move(bytes));
        EXPECT_FALSE(opened.reader);
        EXPECT_TRUE(opened.error.contains(reason)) << opened.error.toStdString();
    }

    const package::Reader::Opened two = package::Reader::open(wide);
    ASSERT_TRUE(two.reader) << two.error.toStdString();
    EXPECT_EQ(two.reader->count(), 2);
}

}  // namespace
