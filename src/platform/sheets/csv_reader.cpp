#include "platform/sheets/csv_reader.h"

#include "platform/sheets/formula_guard.h"

#include <QFile>
#include <QStringView>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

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
    bool big_endian = false;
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
    // FF FE 00 00 is also UTF-16 beginning with a NUL character, which no
    // text file holds: it is the UTF-32 mark.
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) return {"UTF-32LE", "UTF-32", 4, 4};
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) return {"UTF-32BE", "UTF-32", 4, 4, true};
    if (bytes.startsWith("\xFF\xFE")) return {"UTF-16LE", "UTF-16", 2, 2};
    if (bytes.startsWith("\xFE\xFF")) return {"UTF-16BE", "UTF-16", 2, 2, true};
    if (bytes.startsWith("\xEF\xBB\xBF")) return {"UTF-8", "UTF-8", 3, 1};
    if (utf8_with_multibyte(p, bytes.size())) return {"UTF-8", "UTF-8", 0, 1};
    return {"GB18030", "GB18030", 0, 1};
}

// The code units of the undecoded text. Line breaks, commas, double quotes
// and spaces are the same units in every encoding read here, and no unit of
// a character of several units is one of them, so the shape of the table is
// found before anything is decoded.
template <int Unit, bool BigEndian = false>
struct Units {
    const uchar* p;
    qsizetype n;  // units

    char32_t at(qsizetype i) const
    {
        if constexpr (Unit == 1) {
            return p[i];
        } else if constexpr (Unit == 2) {
            return BigEndian ? char32_t(p[2 * i] << 8 | p[2 * i + 1]) : char32_t(p[2 * i] | p[2 * i + 1] << 8);
        } else {
            const uchar* u = p + 4 * i;
            return BigEndian ? char32_t(u[0]) << 24 | char32_t(u[1]) << 16 | char32_t(u[2]) << 8 | u[3]
                             : char32_t(u[3]) << 24 | char32_t(u[2]) << 16 | char32_t(u[1]) << 8 | u[0];
        }
    }
    // The first c in [from, to), or -1.
    qsizetype find(char16_t c, qsizetype from, qsizetype to) const
    {
        if constexpr (Unit == 1) {
            const void* hit = std::memchr(p + from, c, std::size_t(to - from));
            return hit ? static_cast<const uchar*>(hit) - p : -1;
        } else {
            for (qsizetype i = from; i < to; ++i)
                if (at(i) == c) return i;
            return -1;
        }
    }
};

// The decoded text of a run, read as the units are.
struct Chars {
    QStringView s;
    qsizetype n;

    explicit Chars(QStringView text) : s(text), n(text.size()) {}
    char16_t at(qsizetype i) const { return s[i].unicode(); }
    qsizetype find(char16_t c, qsizetype from, qsizetype to) const
    {
        const qsizetype hit = s.mid(from, to - from).indexOf(QChar(c));
        return hit < 0 ? -1 : from + hit;
    }
};

// How a field ends.
enum class End {
    Comma,  // a "," follows: the record goes on
    Break,  // a line break (CR LF, CR or LF) follows: the record ends
    Text,   // the text ends
    Open,   // a quoted value is still open where the text ends
    Stray,  // a closing quote is followed by something else than those
};

struct Field {
    qsizetype begin = 0, end = 0;  // the value's units, inside the quotes of a quoted one
    qsizetype stop = 0;            // where what ends it begins; the end of the text for Text and Open
    qint64 line = 0;               // the line it begins on
    bool quoted = false;
    End how = End::Text;
};

// Walks the fields of a text from a record's start. CR LF, CR alone and LF
// alone each end a line; every line break is counted, those inside quoted
// values too.
template <class U>
class Scanner {
public:
    Scanner(const U& u, qsizetype at = 0, qint64 line = 1) : u_(u), at_(at), line_(line) {}

    bool done() const { return at_ >= u_.n; }
    qsizetype at() const { return at_; }
    qint64 line() const { return line_; }

    // The field at at(), which then moves past what ends it. After a Stray
    // it stays on the stray unit; lenient instead reads on from there, as an
    // unquoted value does, to the next "," or line break.
    Field next(bool lenient = false)
    {
        Field f;
        f.line = line_;
        if (at_ >= u_.n || u_.at(at_) != u'"') {
            f.begin = at_;
            return finish(f, at_);
        }
        f.quoted = true;
        f.begin = at_ + 1;
        for (qsizetype i = at_ + 1;;) {
            const qsizetype quote = u_.find(u'"', i, u_.n);
            line_ += breaks(i, quote < 0 ? u_.n : quote);
            if (quote < 0) {
                f.end = f.stop = at_ = u_.n;
                f.how = End::Open;
                return f;
            }
            if (quote + 1 < u_.n && u_.at(quote + 1) == u'"') {
                i = quote + 2;
                continue;
            }
            f.end = quote;
            break;
        }
        const qsizetype after = f.end + 1;
        if (after < u_.n && u_.at(after) != u',' && !break_at(after) && !lenient) {
            f.stop = at_ = after;
            f.how = End::Stray;
            return f;
        }
        return finish(f, after);
    }

private:
    bool break_at(qsizetype i) const { return u_.at(i) == u'\r' || u_.at(i) == u'\n'; }

    // The line breaks in [from, to): an LF right after a CR ends no other line.
    qint64 breaks(qsizetype from, qsizetype to) const
    {
        qint64 k = 0;
        for (qsizetype i = from; i < to; ++i) {
            const char32_t c = u_.at(i);
            if (c == u'\r' || (c == u'\n' && !(i > from && u_.at(i - 1) == u'\r'))) ++k;
        }
        return k;
    }

    // Ends the field at the first "," or line break from i on.
    Field finish(Field f, qsizetype i)
    {
        for (; i < u_.n; ++i) {
            const char32_t c = u_.at(i);
            if (c == u',') {
                f.how = End::Comma;
                at_ = i + 1;
                break;
            }
            if (c == u'\n' || c == u'\r') {
                f.how = End::Break;
                at_ = i + (c == u'\r' && i + 1 < u_.n && u_.at(i + 1) == u'\n' ? 2 : 1);
                ++line_;
                break;
            }
        }
        if (i == u_.n) {
            f.how = End::Text;
            at_ = i;
        }
        f.stop = i;
        if (!f.quoted) f.end = i;
        return f;
    }

    const U& u_;
    qsizetype at_;
    qint64 line_;
};

template <class U>
bool blank(const U& u, const Field& f)
{
    for (qsizetype i = f.begin; i < f.end; ++i)
        if (u.at(i) != u' ') return false;
    return true;
}

// Where a run of records to decode and cut at once begins, and its line.
struct Run {
    qsizetype at = 0;
    qint64 line = 1;
};

// A field that holds no value: an open or stray quote, as found.
struct Fault {
    qint64 line = 0;
    qint64 field = 0;
    End how = End::Text;
};

// The columns of the table, and the records that follow its header.
struct Shape {
    qint64 width = 0;              // the fields of the header or of the longest record
    qint64 records = 0;            // with a first value
    bool table = false;            // whether a line break ends the header
    std::vector<Run> runs{Run{}};  // the records cut in turn, from the header on
    std::optional<Fault> fault;
};

// The header is the first line that holds a field: a line that is empty or
// holds nothing but spaces holds none and is passed over. A record with a
// first value and more fields than the header widens the table.
template <class U>
Shape shape_of(const U& u)
{
    Shape s;
    Scanner<U> scan(u);
    bool header = true;
    do {
        const Run line{scan.at(), scan.line()};
        if (line.at - s.runs.back().at >= kRunUnits) s.runs.push_back(line);
        qint64 fields = 0;
        bool first_blank = false;
        Field f;
        do {
            f = scan.next();
            ++fields;
            if (f.how == End::Open || f.how == End::Stray) {
                s.fault = Fault{f.line, fields, f.how};
                return s;
            }
            if (fields == 1) first_blank = blank(u, f);
        } while (f.how == End::Comma);
        if (header) {
            if (fields == 1 && first_blank) continue;
            header = false;
            s.runs = {line};
            s.width = fields;
            s.table = f.how == End::Break;
            if (!s.table || s.width > sheet_grid::kMaxColumns) return s;
        } else if (!first_blank) {
            ++s.records;
            s.width = std::max(s.width, fields);
            if (s.width > sheet_grid::kMaxColumns) return s;
        }
    } while (!scan.done());
    return s;
}

// The line and field from 1 of the unit at i, where the run begins at a record.
template <class U>
QString place_of(const U& u, const Run& run, qsizetype i)
{
    Scanner<U> scan(u, run.at, run.line);
    for (int field = 1;;) {
        const Field f = scan.next(true);
        if (i < f.stop || f.how == End::Text || f.how == End::Open) return sheet_grid::line_place(f.line, field);
        field = f.how == End::Comma ? field + 1 : 1;
    }
}

QString fault_text(End how)
{
    return how == End::Open ? QStringLiteral("以双引号开始的值缺少结束的双引号")
                            : QStringLiteral("双引号括起的值之后、下一个逗号之前还有字符");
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
        if (enc_.unit == 4 && enc_.big_endian)
            read_units(Units<4, true>{p, units});
        else if (enc_.unit == 4)
            read_units(Units<4>{p, units});
        else if (enc_.unit == 2 && enc_.big_endian)
            read_units(Units<2, true>{p, units});
        else if (enc_.unit == 2)
            read_units(Units<2>{p, units});
        else
            read_units(Units<1>{p, units});
        return std::move(grid_);
    }

private:
    template <class U>
    void read_units(const U& u)
    {
        shape_ = shape_of(u);
        if (const auto& f = shape_.fault)
            return fail(sheet_grid::line_place(f->line, int(f->field)), fault_text(f->how));
        if (shape_.table) {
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

        // Each run but the last ends where the next record begins; the last
        // takes the bytes to the end of the file.
        const char* base = bytes_.constData() + enc_.skip;
        for (std::size_t k = 0; k < shape_.runs.size(); ++k) {
            const Run& run = shape_.runs[k];
            const bool last = k + 1 == shape_.runs.size();
            const char* from = base + run.at * enc_.unit;
            const char* to = last ? bytes_.constData() + bytes_.size() : base + shape_.runs[k + 1].at * enc_.unit;
            if (!decode(u, run, cd, from, to) || (shape_.table && !cut(run))) return;
        }
    }

    // Decodes the bytes into text_; a failure is told at the line and field
    // of the character that failed.
    template <class U>
    bool decode(const U& u, const Run& run, iconv_t cd, const char* from, const char* to)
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
        const char* base = bytes_.constData() + enc_.skip;
        const QString where = place_of(u, run, (in - base) / enc_.unit);
        if (err == EINVAL)
            fail(where, QStringLiteral("文件在一个%1字符的中间结束").arg(QLatin1String(enc_.told)));
        else
            fail(where, QStringLiteral("第%1个字节（0x%2）不是%3文字")
                            .arg(in - bytes_.constData() + 1)
                            .arg(QString::number(uchar(*in), 16).toUpper().rightJustified(2, QLatin1Char('0')),
                                 QLatin1String(enc_.told)));
        return false;
    }

    // Cuts the records of text_, a run of whole records, into the grid.
    bool cut(const Run& run)
    {
        const Chars chars{QStringView(text_)};
        for (Scanner<Chars> scan(chars, 0, run.line); !scan.done();)
            if (!take(chars, scan)) return false;
        return true;
    }

    // The value of a field: inside its quotes, each doubled quote as one,
    // and without the "'" that kept a formula text (formula_guard).
    QStringView value(const Chars& chars, const Field& f)
    {
        const QStringView inside = chars.s.mid(f.begin, f.end - f.begin);
        if (!f.quoted || !inside.contains(QLatin1Char('"'))) return formula_guard::unquoted(inside);
        unquoted_.clear();
        for (qsizetype i = 0; i < inside.size(); ++i) {
            unquoted_.append(inside[i]);
            if (inside[i] == QLatin1Char('"')) ++i;
        }
        return formula_guard::unquoted(unquoted_);
    }

    // One record: the header, a record, or one without a first value. The
    // shape of the text has been read: no quoted value is open or followed
    // by strays.
    bool take(const Chars& chars, Scanner<Chars>& scan)
    {
        const bool header = !header_taken_;
        Field f = scan.next(true);
        if (!header && blank(value(chars, f))) {
            while (f.how == End::Comma) f = scan.next(true);
            return true;
        }
        QStringList fields;
        if (header) fields.reserve(shape_.width);
        for (qint64 taken = 0;; ++taken) {
            if (taken < shape_.width) {
                const QStringView cell = value(chars, f);
                if (cell.size() > sheet_grid::kMaxCellChars) {
                    fail(sheet_grid::line_place(f.line, int(taken) + 1), sheet_grid::overlong(cell.toString()));
                    return false;
                }
                if (header_chars_ + grid_.rows.chars() + cell.size() > sheet_grid::kMaxTableChars) {
                    fail(QString(), sheet_grid::too_much_text());
                    return false;
                }
                if (header) {
                    fields.append(cell.toString());
                    header_chars_ += cell.size();
                } else {
                    grid_.rows.add(cell);
                }
            }
            if (f.how != End::Comma) break;
            f = scan.next(true);
        }
        if (header) {
            while (fields.size() < shape_.width) fields.append(QString());
            grid_.header = std::move(fields);
            grid_.rows.set_width(int(shape_.width));
            header_taken_ = true;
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
    Shape shape_;
    bool header_taken_ = false;
    qint64 header_chars_ = 0;
    QString text_;      // the run decoded last
    QString unquoted_;  // the value of a quoted field that held quotes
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
