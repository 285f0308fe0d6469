// .xls workbooks written by the test itself: a Workbook stream (globals with
// BOF, CODEPAGE, DATEMODE, FORMAT, XF, SST, BOUNDSHEET and EOF; each sheet
// with BOF, DIMENSION, its cell records and EOF) in a compound file of
// 512-byte sectors (header, FAT, one directory sector, the stream, or the mini
// stream and its allocation table for a stream under 4096 bytes, and the DIFAT
// sectors naming the FAT sectors past the header's 109). BIFF8 by
// default, as every writer since Excel 97 writes it: the shared strings in SST
// and CONTINUE records of at most 8,224 bytes each, a string's characters
// going on in the next record behind a flags byte of their own, its
// formatting runs and phonetic block behind them; or BIFF5, its texts in the
// workbook's code page. Formulas keep the result their program computed in
// their FORMULA record, a text result in the STRING record after it. The
// tweaks make the damaged files a reader must
// refuse: a second DIMENSION, a directory entry's name size, a DIFAT sector
// naming itself, a sector chain that loops.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

namespace xls_fixture {

inline void put16(QByteArray& b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

inline void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline void set32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline QByteArray record(quint16 type, const QByteArray& body)
{
    QByteArray r;
    put16(r, type);
    put16(r, quint32(body.size()));
    return r + body;
}

// The most bytes a BIFF8 record holds.
inline constexpr int kMaxRecord = 8224;

// A record whose body runs on in CONTINUE records, split as the writers split
// it: no record over kMaxRecord bytes, a string's header never split, its
// characters split between two characters with a flags byte opening each
// record they go on in (compressed, one byte a character, where every
// character of that part is below U+0100), formatting runs split between two
// runs, other bytes anywhere.
class Continued {
public:
    explicit Continued(quint16 type) : type_(type), pieces_{QByteArray()} {}

    void raw(const QByteArray& bytes, int unit = 1)
    {
        for (int at = 0; at < bytes.size(); at += unit) {
            if (pieces_.back().size() + unit > kMaxRecord) pieces_.append(QByteArray());
            pieces_.back() += bytes.mid(at, unit);
        }
    }

    // A string with its length, flags, and so many formatting runs and bytes
    // of phonetic block (each field only when there are any).
    void string(const QString& s, int runs = 0, int phonetic = 0)
    {
        const int header = 3 + (runs ? 2 : 0) + (phonetic ? 4 : 0);
        if (pieces_.back().size() + header > kMaxRecord) pieces_.append(QByteArray());
        qsizetype at = 0;
        bool first = true;
        while (first || at < s.size()) {
            QByteArray& piece = pieces_.back();
            const int room = kMaxRecord - int(piece.size()) - (first ? header : 1);
            const QStringView rest = QStringView(s).mid(at);
            const QStringView narrow = rest.left(room);
            const bool compressed =
                std::all_of(narrow.begin(), narrow.end(), [](QChar c) { return c.unicode() < 0x100; });
            const QStringView part = compressed ? narrow : rest.left(room / 2);
            const char flags = char((compressed ? 0 : 0x01) | (runs ? 0x08 : 0) | (phonetic ? 0x04 : 0));
            if (first) {
                put16(piece, quint32(s.size()));
                piece += flags;
                if (runs) put16(piece, quint32(runs));
                if (phonetic) put32(piece, quint32(phonetic));
            } else {
                piece += char(compressed ? 0 : 0x01);
            }
            for (QChar c : part) compressed ? void(piece += char(c.unicode())) : put16(piece, c.unicode());
            at += part.size();
            first = false;
            if (at < s.size()) pieces_.append(QByteArray());
        }
        QByteArray r;
        for (int i = 0; i < runs; ++i) put16(r, quint32(i % qMax<qsizetype>(s.size(), 1))), put16(r, 5);
        raw(r, 4);
        QByteArray p;
        for (int i = 0; i < phonetic; ++i) p += char(0xA0 + i % 16);
        raw(p);
    }

    QByteArray records() const
    {
        QByteArray out;
        for (int i = 0; i < pieces_.size(); ++i) out += record(i == 0 ? type_ : 0x003C, pieces_[i]);
        return out;
    }

private:
    quint16 type_;
    QList<QByteArray> pieces_;
};

// DIMENSION: rows and columns in use, each the last one plus one.
inline QByteArray dimension(quint32 rows, quint16 columns, int biff = 8)
{
    QByteArray b;
    if (biff == 8) {
        put32(b, 0);
        put32(b, rows);
    } else {
        put16(b, 0);
        put16(b, rows);
    }
    put16(b, 0);
    put16(b, columns);
    put16(b, 0);
    return record(0x0200, b);
}

// The 30 bits an RK value keeps of v, with its flags (a whole number, a
// hundredth of one, or the high bits of the double); nullopt when none holds v.
inline std::optional<quint32> rk(double v)
{
    auto whole = [](double w) { return std::floor(w) == w && w >= -(1 << 29) && w < (1 << 29); };
    if (whole(v)) return (quint32(qint32(v)) << 2) | 0x02;
    if (whole(std::round(v * 100)) && std::round(v * 100) / 100 == v)
        return (quint32(qint32(std::round(v * 100))) << 2) | 0x03;
    quint64 bits = 0;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFULL) == 0) return quint32(bits >> 32);
    return std::nullopt;
}

struct Sheet {
    QString name;
    quint32 rows = 0;
    quint16 columns = 0;
    QByteArray cells;  // cell records, then whatever else the sheet holds
};

class Book {
public:
    // A BIFF8 workbook, or a BIFF5 one whose texts are in the code page (936
    // for GBK, written as GB18030 writes those characters).
    explicit Book(int biff = 8, quint16 codepage = 1200) : biff_(biff), codepage_(codepage) {}

    bool base1904 = false;  // DATEMODE: days counted from 1904-01-01
    // The record type of its formulas: 0x0406, the FORMULA of BIFF3 and BIFF4,
    // as some writers put it into a BIFF8 sheet.
    quint16 formula_type = 0x0006;

    Sheet& add(const QString& name, quint32 rows, quint16 columns)
    {
        sheets_.push_back({name, rows, columns, {}});
        return sheets_.back();
    }

    Sheet& sheet(int index) { return sheets_[std::size_t(index)]; }

    // The cell format (XF) showing numbers in the built-in number format id,
    // or in a format of the workbook's own, as its code.
    quint16 format(int id)
    {
        xf_formats_ << quint16(id);
        return quint16(xf_formats_.size() - 1);
    }
    quint16 format(const QString& code) { return format(164 + int(formats_.size()), code); }
    // A cell format of the format id whose code the workbook names in a
    // FORMAT record of its own (as gnumeric numbers its formats from 50).
    quint16 format(int id, const QString& code)
    {
        formats_.append({quint16(id), code});
        return format(id);
    }

    // LABELSST: a string of the shared table (BIFF5: a LABEL), with so many
    // formatting runs and bytes of phonetic block.
    void text(Sheet& s, int row, int column, const QString& text, int runs = 0, int phonetic = 0)
    {
        if (biff_ != 8) return label(s, row, column, text);
        const QString key = text + QChar(0) + QString::number(runs) + QChar(',') + QString::number(phonetic);
        int index = int(strings_.size());
        if (const auto it = indexes_.constFind(key); it != indexes_.cend())
            index = *it;
        else
            indexes_.insert(key, index), strings_.push_back({text, runs, phonetic});
        QByteArray b = place(row, column);
        put32(b, quint32(index));
        s.cells += record(0x00FD, b);
    }
    // A string of a record's own: BIFF8's (which may go on in CONTINUE
    // records), or BIFF5's length and bytes in the code page.
    void own_string(Continued& r, const QString& text)
    {
        if (biff_ == 8) {
            r.string(text);
        } else {
            const QByteArray bytes = encode(text);
            QByteArray b;
            put16(b, quint32(bytes.size()));
            r.raw(b + bytes);
        }
    }
    // LABEL: a string of the cell's own.
    void label(Sheet& s, int row, int column, const QString& text)
    {
        Continued r(0x0204);
        r.raw(place(row, column));
        own_string(r, text);
        s.cells += r.records();
    }
    // NUMBER: a double.
    void number(Sheet& s, int row, int column, double v, quint16 xf = 0)
    {
        QByteArray b = place(row, column, xf);
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        b.append(bytes, 8);
        s.cells += record(0x0203, b);
    }
    // RK: a whole number of 30 bits.
    void integer(Sheet& s, int row, int column, qint32 v, quint16 xf = 0)
    {
        QByteArray b = place(row, column, xf);
        put32(b, *rk(v));
        s.cells += record(0x027E, b);
    }
    // MULRK: numbers side by side from column on, each one an RK value can hold.
    void numbers(Sheet& s, int row, int column, const QList<double>& values, quint16 xf = 0)
    {
        QByteArray b;
        put16(b, quint32(row));
        put16(b, quint32(column));
        for (double v : values) {
            put16(b, xf);
            put32(b, *rk(v));
        }
        put16(b, quint32(column + values.size() - 1));
        s.cells += record(0x00BD, b);
    }
    // BOOLERR: a truth value, or (fault) an error code such as 0x07 for #DIV/0!.
    void boolerr(Sheet& s, int row, int column, quint8 value, bool fault = false)
    {
        QByteArray b = place(row, column);
        b += char(value);
        b += char(fault ? 1 : 0);
        s.cells += record(0x0205, b);
    }

    // FORMULA: a formula (=1: a reader reads its result, never its tokens)
    // whose result is the number v.
    void formula(Sheet& s, int row, int column, double v, quint16 xf = 0)
    {
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        s.cells += formula_record(row, column, xf, QByteArray(bytes, 8));
    }
    // A formula whose result is the text, in the STRING record after it (in
    // BIFF8 going on in CONTINUE records past kMaxRecord bytes); between are
    // the records that lie between them, as a shared formula's SHRFMLA.
    void formula(Sheet& s, int row, int column, const QString& text, const QByteArray& between = {})
    {
        formula_result(s, row, column, 0);
        s.cells += between;
        Continued r(0x0207);
        own_string(r, text);
        s.cells += r.records();
    }
    // A formula whose result is of the kind its record's first byte tells
    // where its last two are 0xFFFF: 0 a text (whose STRING record is left to
    // the caller), 1 a truth value, 2 an error code, 3 an empty text.
    void formula_result(Sheet& s, int row, int column, quint8 kind, quint8 value = 0)
    {
        QByteArray result(8, '\0');
        result[0] = char(kind);
        result[2] = char(value);
        result[6] = result[7] = char(0xFF);
        s.cells += formula_record(row, column, 0, result);
    }

    QByteArray stream() const
    {
        auto bof = [&](quint16 kind) {
            QByteArray b;
            put16(b, biff_ == 8 ? 0x0600 : 0x0500);
            put16(b, kind);
            put16(b, 0x0DBB);
            put16(b, 0x07CC);
            if (biff_ == 8) {
                put32(b, 0);
                put32(b, 0x06);
            }
            return record(0x0809, b);
        };
        QByteArray globals = bof(0x0005);
        QByteArray codepage;
        put16(codepage, codepage_);
        globals += record(0x0042, codepage);
        if (base1904) {
            QByteArray mode;
            put16(mode, 1);
            globals += record(0x0022, mode);
        }
        for (const auto& [number, code] : formats_) {
            Continued f(0x041E);
            QByteArray id;
            put16(id, number);
            f.raw(id);
            if (biff_ == 8) {
                f.string(code);
            } else {
                const QByteArray bytes = encode(code);
                f.raw(char(bytes.size()) + bytes);
            }
            globals += f.records();
        }
        for (quint16 id : xf_formats_) {
            QByteArray xf;
            put16(xf, 0);
            put16(xf, id);
            xf.append(QByteArray(biff_ == 8 ? 16 : 12, '\0'));
            globals += record(0x00E0, xf);
        }
        if (!strings_.isEmpty()) {
            Continued sst(0x00FC);
            QByteArray counts;
            put32(counts, quint32(strings_.size()));
            put32(counts, quint32(strings_.size()));
            sst.raw(counts);
            for (const Shared& s : strings_) sst.string(s.text, s.runs, s.phonetic);
            globals += sst.records();
        }
        // BOUNDSHEET records name each sheet's BOF by its place in the stream.
        QList<int> offsets_at;
        for (const Sheet& s : sheets_) {
            QByteArray b;
            offsets_at << int(globals.size()) + 4;
            put32(b, 0);
            b += char(0);
            b += char(0);
            if (biff_ == 8) {
                b += char(s.name.size());
                b += char(0x01);
                for (QChar ch : s.name) put16(b, ch.unicode());
            } else {
                const QByteArray bytes = encode(s.name);
                b += char(bytes.size()) + bytes;
            }
            globals += record(0x0085, b);
        }
        globals += record(0x000A, {});
        QByteArray out = globals;
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            set32(out, offsets_at[int(i)], quint32(out.size()));
            const Sheet& s = sheets_[i];
            out += bof(0x0010) + dimension(s.rows, s.columns, biff_) + s.cells + record(0x000A, {});
        }
        return out;
    }

private:
    struct Shared {
        QString text;
        int runs, phonetic;
    };
    QByteArray formula_record(int row, int column, quint16 xf, const QByteArray& result) const
    {
        QByteArray b = place(row, column, xf) + result;
        put16(b, 0);  // its options
        put32(b, 0);
        put16(b, 3);  // its tokens: the whole number 1
        b += QByteArray("\x1E\x01\x00", 3);
        return record(formula_type, b);
    }
    static QByteArray place(int row, int column, quint16 xf = 0)
    {
        QByteArray b;
        put16(b, quint32(row));
        put16(b, quint32(column));
        put16(b, xf);  // the cell's format: the first (general) unless given
        return b;
    }
    QByteArray encode(const QString& text) const
    {
        QStringEncoder enc(codepage_ == 936 ? "GB18030" : "ISO-8859-1");
        return enc(text);
    }
    int biff_;
    quint16 codepage_;
    QList<std::pair<quint16, QString>> formats_;  // FORMAT: its id and code
    QList<quint16> xf_formats_{0};                // XF 0 shows General
    QList<Shared> strings_;
    QHash<QString, int> indexes_;  // of strings_, by text, runs and phonetic bytes
    std::deque<Sheet> sheets_;
};

struct Tweaks {
    bool root_name_size_ffff = false;  // the Root Entry's name size reads 0xFFFF
    bool difat_names_itself = false;   // a DIFAT sector whose next DIFAT sector is itself (the
                                       // header claiming 2^31 - 1 of them)
    quint32 looping_sectors = 0;       // this many sectors of filler records after the stream, the
                                       // last leading back to the first; the stream claims 2 GB
    // The stream is padded with zero bytes to this size, as xlwt pads a small
    // one to 4096; one under the mini-stream cut-off (4096 bytes) lies in the
    // mini stream, any other in whole sectors.
    quint32 pad_to = 4097;
    QString name = QStringLiteral("Workbook");  // "Book" for BIFF5
    // Up to two further streams of the root storage, empty, after the stream
    // (an encrypted package's EncryptionInfo beside its EncryptedPackage).
    QStringList beside;
    // Their bytes (none where not given), in whole sectors: a stream of the
    // cut-off or more, as an encrypted package is.
    QList<QByteArray> beside_bytes;
};

// The compound file holding stream under t.name.
inline QByteArray compound(QByteArray stream, const Tweaks& t = {})
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    if (stream.size() < qsizetype(t.pad_to)) stream.append(QByteArray(int(t.pad_to - stream.size()), '\0'));
    const quint32 stream_size = quint32(stream.size());
    const bool mini = stream_size < 4096;
    auto padded = [](QByteArray b, int unit) {
        b.append(QByteArray(int((unit - b.size() % unit) % unit), '\0'));
        return b;
    };

    // The sectors after the directory, chain by chain: (first, count), counted
    // from the first sector after the directory.
    QByteArray data;
    auto add_chain = [&](const QByteArray& bytes) {
        const quint32 first = quint32(data.size() / 512);
        data += padded(bytes, 512);
        return std::pair{first, quint32(data.size() / 512) - first};
    };
    std::pair<quint32, quint32> main{0, 0}, minifat{0, 0}, container{0, 0};
    quint32 stream_sectors = 0, mini_size = 0;
    if (mini) {
        const QByteArray in_mini = padded(stream, 64);
        mini_size = quint32(in_mini.size());
        QByteArray table;
        const quint32 count = quint32(in_mini.size() / 64);
        for (quint32 i = 0; i < count; ++i) put32(table, i + 1 < count ? i + 1 : kEnd);
        while (table.size() % 512) put32(table, kFree);
        minifat = add_chain(table);
        container = add_chain(in_mini);
    } else {
        QByteArray all = padded(stream, 512);
        stream_sectors = quint32(all.size() / 512);
        for (quint32 i = 0; i < t.looping_sectors; ++i) {
            // A CONTINUE record that fills the sector: read and passed over.
            QByteArray filler;
            put16(filler, 0x003C);
            put16(filler, 508);
            all += filler + QByteArray(508, '\x01');
        }
        main = add_chain(all);
    }
    QList<std::pair<quint32, quint32>> beside_chains;
    for (const QByteArray& b : t.beside_bytes.mid(0, 2)) beside_chains << add_chain(b);
    const quint32 data_sectors = quint32(data.size() / 512) + 1 + (t.difat_names_itself ? 1 : 0);
    // The header names 109 FAT sectors; DIFAT sectors of 127 each name the rest.
    quint32 fat_sectors = 1, difat_sectors = 0;
    while (true) {
        difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + 126) / 127 : 0;
        if (fat_sectors * 128 >= fat_sectors + difat_sectors + data_sectors) break;
        ++fat_sectors;
    }
    // Sectors: the FAT, the directory, the chains, the looping DIFAT sector,
    // then the DIFAT sectors naming the FAT sectors past the header's 109.
    const quint32 dir = fat_sectors, base = dir + 1, difat = base + quint32(data.size() / 512);
    const quint32 difat_first = difat + (t.difat_names_itself ? 1 : 0);
    QList<quint32> fat(int(fat_sectors * 128), kFree);
    for (quint32 i = 0; i < fat_sectors; ++i) fat[int(i)] = kFat;
    for (quint32 i = 0; i < difat_sectors; ++i) fat[int(difat_first + i)] = kDifat;
    fat[int(dir)] = kEnd;
    QList<std::pair<quint32, quint32>> chains{main, minifat, container};
    chains += beside_chains;
    for (const auto& [first, count] : chains)
        for (quint32 i = 0; i < count; ++i) fat[int(base + first + i)] = i + 1 < count ? base + first + i + 1 : kEnd;
    if (t.looping_sectors) fat[int(base + main.second - 1)] = base + stream_sectors;
    if (t.difat_names_itself) fat[int(difat)] = kDifat;

    QByteArray header;
    header += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
    put16(header, 0x003E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header += QByteArray(6, '\0');
    put32(header, 0);
    put32(header, fat_sectors);
    put32(header, dir);
    put32(header, 0);
    put32(header, 4096);
    put32(header, mini ? base + minifat.first : kEnd);
    put32(header, minifat.second);
    put32(header, t.difat_names_itself ? difat : difat_sectors ? difat_first : kEnd);
    put32(header, t.difat_names_itself ? 0x7FFFFFFF : difat_sectors);
    for (quint32 i = 0; i < 109; ++i) put32(header, i < fat_sectors ? i : kFree);

    QByteArray out = header;
    for (quint32 v : fat) put32(out, v);

    auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar ch : name) put16(e, ch.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, name.isEmpty() ? 0 : quint32(name.size() + 1) * 2);
        e += char(type);
        e += char(1);
        put32(e, kFree);
        put32(e, kFree);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    const quint32 start = mini ? 0 : base + main.first;
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, mini ? base + container.first : kEnd, mini_size) +
                           entry(t.name, 2, kFree, start, t.looping_sectors ? 0x7FFFFFFF : stream_size);
    for (int i = 0; i < t.beside.mid(0, 2).size(); ++i) {
        set32(directory, int(directory.size()) - 128 + 72, quint32(directory.size() / 128));  // its right sibling
        const bool held = i < beside_chains.size();
        directory += entry(t.beside[i], 2, kFree, held ? base + beside_chains[i].first : kEnd,
                           held ? quint32(t.beside_bytes[i].size()) : 0);
    }
    while (directory.size() < 512) directory += entry(QString(), 0, kFree, 0, 0);
    if (t.root_name_size_ffff) directory[64] = directory[65] = char(0xFF);
    out += directory + data;
    if (t.difat_names_itself) {
        QByteArray d;
        for (int i = 0; i < 127; ++i) put32(d, kFree);
        put32(d, difat);
        out += d;
    }
    for (quint32 k = 0; k < difat_sectors; ++k) {
        QByteArray d;
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 s = 109 + k * 127 + i;
            put32(d, s < fat_sectors ? s : kFree);
        }
        put32(d, k + 1 < difat_sectors ? difat_first + k + 1 : kEnd);
        out += d;
    }
    return out;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace xls_fixture
