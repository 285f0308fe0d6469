// CSV text in the encodings the programs of users write it in: GB18030 (the
// code page of a Chinese desktop), UTF-16 and UTF-32 with their marks in
// either byte order, and UTF-8 with its mark and without (LibreOffice's
// default).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace csv_encodings {

inline QByteArray gb18030(const QString& text)
{
    QStringEncoder enc("GB18030");
    EXPECT_TRUE(enc.isValid());
    return enc(text);
}

inline QByteArray utf16_with_mark(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar ch : text) out += char(ch.unicode() & 0xFF), out += char(ch.unicode() >> 8);
    return out;
}

inline QByteArray utf16be_with_mark(const QString& text)
{
    QByteArray out("\xFE\xFF");
    for (QChar ch : text) out += char(ch.unicode() >> 8), out += char(ch.unicode() & 0xFF);
    return out;
}

// UTF-32 with its mark, little-endian or big-endian.
template <bool BigEndian>
QByteArray utf32_with_mark(const QString& text)
{
    QByteArray out;
    const auto put = [&out](char32_t c) {
        for (int k = 0; k < 4; ++k) out += char(c >> 8 * (BigEndian ? 3 - k : k) & 0xFF);
    };
    put(0xFEFF);
    for (char32_t c : text.toUcs4()) put(c);
    return out;
}

inline QByteArray utf8_with_mark(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

inline QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

struct Encoding {
    const char* name;
    QByteArray (*encode)(const QString&);
};

inline const Encoding kAll[] = {
    {"GB18030", gb18030},
    {"UTF-16", utf16_with_mark},
    {"UTF-16BE", utf16be_with_mark},
    {"UTF-32LE", utf32_with_mark<false>},
    {"UTF-32BE", utf32_with_mark<true>},
    {"UTF-8 with its mark", utf8_with_mark},
    {"UTF-8", utf8},
};

}  // namespace csv_encodings
