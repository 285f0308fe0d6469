#include "platform/csv_reader.h"

#include <QFile>
#include <QStringView>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace csv_reader {

namespace {

// The text is decoded in runs of whole lines of about this many code units,
// so that no second copy of the whole file is ever held.
constexpr qsizetype kRunUnits = qsizetype(1) << 20;

constexpr const char* kHostUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

struct Encoding {
    const char* code;  // iconv's name
    const char* told;  // as an error names it
    qsizetype skip;    // the bytes of the mark
    int unit;          // bytes per code unit
};

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates,
// nothing past U+10FFFF) and hold at least one character of several bytes.
bool utf8_with_multibyte(const uchar* p, qsizetype n)
{
    bool multibyte = false;
    for (qsizetype i = 0; i < n;) {
        if (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!(word & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        uchar lo = 0x80, hi = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        multibyte = true;
        i += len;
    }
    return multibyte;
}

Encoding encoding_of(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.startsWith("\xFF\xFE")) return {"UTF-16LE", "UTF-16", 2, 2};
    if (bytes.startsWith("\xEF\xBB\xBF")) return {"UTF-8", "UTF-8", 3, 1};
    if (utf8_with_multibyte(p, bytes.size())) return {"UTF-8", "UTF-8", 0, 1};
    return {"GB18030", "GB18030", 0, 1};
}

// The code units of the undecoded text. Line breaks, commas and spaces are
// the same units in every encoding read here, and no unit of a character of
// several units is one of them, so the shape of the table is found before
// anything is decoded.
template <int Unit>
struct Units {
    const uchar* p;
    qsizetype n;  // units

    char16_t at(qsizetype i) const
    {
        if constexpr (Unit == 1)
            return p[i];
        else
            return char16_t(p[2 * i] | p[2 * i + 1] << 8);
    }
    qsizetype find(char16_t c, qsizetype from) const
    {
        if constexpr (Unit == 1) {
            const void* hit = std::memchr(p + from, c, std::size_t(n - from));
            return hit ? static_cast<const uchar*>(hit) - p : -1;
        } else {
            for (qsizetype i = from; i < n; ++i)
                if (at(i) == c) return i;
            return -1;
        }
    }
    qsizetype count(char16_t c, qsizetype from, qsizetype to) const
    {
        if constexpr (Unit == 1)
            return std::count(p + from, p + to, uchar(c));
        else {
            qsizetype k = 0;
            for (qsizetype i = from; i < to; ++i) k += at(i) == c;
            return k;
        }
    }
};

// Where the next line break at or after from starts; -1 when there is none.
template <class U>
qsizetype next_break(const U& u, qsizetype from, bool crlf)
{
    for (qsizetype i = from; (i = u.find(u'\n', i)) >= 0; ++i) {
        if (!crlf) return i;
        if (i > from && u.at(i - 1) == u'\r') return i - 1;
    }
    return -1;
}

// The columns the first line gives, and the records that follow it.
struct Shape {
    qint64 width = 0;
    qint64 records = 0;
};

template <class U>
Shape shape_of(const U& u, bool crlf)
{
    const qsizetype eol = crlf ? 2 : 1;
    qsizetype at = next_break(u, 0, crlf);
    Shape s;
    s.width = 1 + u.count(u',', 0, at);
    if (s.width > sheet_grid::kMaxColumns) return s;
    for (qsizetype begin = at + eol; at >= 0; begin = at + eol) {
        at = next_break(u, begin, crlf);
        const qsizetype end = at < 0 ? u.n : at;
        qsizetype i = begin;
        while (i < end && u.at(i) == u' ') ++i;
        if (i < end && u.at(i) != u',') ++s.records;
    }
    return s;
}

bool blank(QStringView field)
{
    for (QChar ch : field)
        if (ch != QLatin1Char(' ')) return false;
    return true;
}

class Reading {
public:
    Reading(const QByteArray& bytes, const QString& path) : bytes_(bytes), path_(path) {}

    sheet_grid::Grid run()
    {
        enc_ = encoding_of(bytes_);
        const auto* p = reinterpret_cast<const uchar*>(bytes_.constData()) + enc_.skip;
        const qsizetype units = (bytes_.size() - enc_.skip) / enc_.unit;
        if (enc_.unit == 2)
            read_units(Units<2>{p, units});
        else
            read_units(Units<1>{p, units});
        return std::move(grid_);
    }

private:
    template <class U>
    void read_units(const U& u)
    {
        crlf_ = next_break(u, 0, true) >= 0;
        const bool table = crlf_ || next_break(u, 0, false) >= 0;
        if (table) {
            shape_ = shape_of(u, crlf_);
            const qint64 lines = shape_.records + 1;
            if (shape_.width > sheet_grid::kMaxColumns) return fail(QString(), sheet_grid::too_wide(shape_.width));
            if (lines > sheet_grid::kMaxRows) return fail(QString(), sheet_grid::too_long(lines));
            if (lines * shape_.width > sheet_grid::kMaxCells) return fail(QString(), sheet_grid::too_many_cells());
        }

        iconv_t cd = iconv_open(kHostUtf16, enc_.code);
        if (cd == iconv_t(-1))
            return fail(QString(), QStringLiteral("系统不能解读%1文字").arg(QLatin1String(enc_.told)));
        struct Closer {
            iconv_t cd;
            ~Closer() { iconv_close(cd); }
        } closer{cd};

        const qsizetype eol = crlf_ ? 2 : 1;
        for (qsizetype begin = 0;;) {
            // A run ends after a line break, the last one at the end of the file.
            qsizetype end = u.n;
            if (table && u.n - begin > kRunUnits) {
                const qsizetype at = next_break(u, begin + kRunUnits, crlf_);
                if (at >= 0) end = at + eol;
            }
            const bool last = end == u.n;
            const char* from = bytes_.constData() + enc_.skip + begin * enc_.unit;
            const char* to =
                last ? bytes_.constData() + bytes_.size() : bytes_.constData() + enc_.skip + end * enc_.unit;
            if (!decode(cd, from, to) || (table && !cut(last)) || last) return;
            begin = end;
        }
    }

    // Decodes the bytes into text_; a failure is told at the line and field
    // of the character that failed.
    bool decode(iconv_t cd, const char* from, const char* to)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // No code unit comes of less than one byte.
        text_.resize(to - from + 1);
        char* in = const_cast<char*>(from);
        std::size_t in_left = std::size_t(to - from);
        char* out = reinterpret_cast<char*>(text_.data());
        std::size_t out_left = std::size_t(text_.size()) * sizeof(QChar);
        const std::size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
        const int err = errno;
        text_.truncate((out - reinterpret_cast<char*>(text_.data())) / qsizetype(sizeof(QChar)));
        if (rc != std::size_t(-1)) return true;
        const QStringView done(text_);
        const QStringView eol = crlf_ ? QStringView(u"\r\n") : QStringView(u"\n");
        const qsizetype last_break = done.lastIndexOf(eol);
        const qsizetype field_start = last_break < 0 ? 0 : last_break + eol.size();
        const qint64 line = line_ + done.count(eol);
        const int field = 1 + int(done.mid(field_start).count(QLatin1Char(',')));
        const QString where = sheet_grid::line_place(line, field);
        if (err == EINVAL)
            fail(where, QStringLiteral("文件在一个%1字符的中间结束").arg(QLatin1String(enc_.told)));
        else
            fail(where, QStringLiteral("第%1个字节（0x%2）不是%3文字")
                            .arg(in - bytes_.constData() + 1)
                            .arg(QString::number(uchar(*in), 16).toUpper().rightJustified(2, QLatin1Char('0')),
                                 QLatin1String(enc_.told)));
        return false;
    }

    // Cuts the lines of text_ into the grid; the line after its last break
    // belongs to it only at the end of the file.
    bool cut(bool last)
    {
        const QStringView all(text_);
        const QStringView eol = crlf_ ? QStringView(u"\r\n") : QStringView(u"\n");
        for (qsizetype begin = 0;;) {
            const qsizetype at = all.indexOf(eol, begin);
            if (at < 0 && !last) return true;
            const QStringView line = at < 0 ? all.mid(begin) : all.mid(begin, at - begin);
            if (!take(line)) return false;
            ++line_;
            if (at < 0) return true;
            begin = at + eol.size();
        }
    }

    // One line: the header, a record, or a line without a first value.
    bool take(QStringView line)
    {
        const bool header = line_ == 1;
        if (!header) {
            const qsizetype first_end = line.indexOf(QLatin1Char(','));
            if (blank(line.left(first_end < 0 ? line.size() : first_end))) return true;
        }
        QStringList fields;
        if (header) fields.reserve(shape_.width);
        for (qsizetype from = 0, taken = 0; taken < shape_.width; ++taken) {
            const qsizetype comma = line.indexOf(QLatin1Char(','), from);
            const QStringView field = comma < 0 ? line.mid(from) : line.mid(from, comma - from);
            if (field.size() > sheet_grid::kMaxCellChars) {
                fail(sheet_grid::line_place(line_, int(taken) + 1), sheet_grid::overlong(field.toString()));
                return false;
            }
            if (header)
                fields.append(field.toString());
            else
                grid_.rows.add(field);
            if (comma < 0) break;
            from = comma + 1;
        }
        if (header) {
            while (fields.size() < shape_.width) fields.append(QString());
            grid_.header = std::move(fields);
            grid_.rows.set_width(int(shape_.width));
        } else {
            grid_.rows.end_row();
        }
        return true;
    }

    void fail(const QString& where, const QString& what)
    {
        grid_ = sheet_grid::Grid();
        grid_.error = sheet_grid::error_text(path_, QString(), where, what);
    }

    const QByteArray& bytes_;
    const QString& path_;
    Encoding enc_{};
    bool crlf_ = false;
    Shape shape_;
    qint64 line_ = 1;  // the line cut next, from 1
    QString text_;     // the run decoded last
    sheet_grid::Grid grid_;
};

sheet_grid::Grid refused(const QString& path, const QString& what)
{
    sheet_grid::Grid grid;
    grid.error = sheet_grid::error_text(path, QString(), QString(), what);
    return grid;
}

}  // namespace

sheet_grid::Grid read(const QString& path)
{
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return refused(path, QStringLiteral("无法读取（%1）").arg(f.errorString()));
        if (f.size() > kMaxFileBytes) return refused(path, QStringLiteral("大小超过%1 MB").arg(kMaxFileBytes >> 20));
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return refused(path, QStringLiteral("无法读取（%1）").arg(f.errorString()));
        return read_bytes(bytes, path);
    } catch (const std::bad_alloc&) {
        return refused(path, sheet_grid::no_memory());
    }
}

sheet_grid::Grid read_bytes(const QByteArray& bytes, const QString& path)
{
    try {
        return Reading(bytes, path).run();
    } catch (const std::bad_alloc&) {
        return refused(path, sheet_grid::no_memory());
    }
}

}  // namespace csv_reader
