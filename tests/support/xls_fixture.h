// .xls workbooks written by the test itself: a BIFF8 Workbook stream (globals
// with BOF, CODEPAGE, SST, BOUNDSHEET and EOF; each sheet with BOF, DIMENSION,
// its cell records and EOF) in a compound file of 512-byte sectors (header,
// FAT, one directory sector, the stream). The tweaks make the damaged files a
// reader must refuse: a second DIMENSION, a directory entry's name size, a
// DIFAT sector naming itself, a sector chain that loops.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <deque>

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

// DIMENSION: rows and columns in use, each the last one plus one.
inline QByteArray dimension(quint32 rows, quint16 columns)
{
    QByteArray b;
    put32(b, 0);
    put32(b, rows);
    put16(b, 0);
    put16(b, columns);
    put16(b, 0);
    return record(0x0200, b);
}

struct Sheet {
    QString name;
    quint32 rows = 0;
    quint16 columns = 0;
    QByteArray cells;  // cell records, then whatever else the sheet holds
};

class Book {
public:
    Sheet& add(const QString& name, quint32 rows, quint16 columns)
    {
        sheets_.push_back({name, rows, columns, {}});
        return sheets_.back();
    }

    Sheet& sheet(int index) { return sheets_[std::size_t(index)]; }

    // LABELSST: a string of the shared table.
    void text(Sheet& s, int row, int column, const QString& text)
    {
        int index = strings_.indexOf(text);
        if (index < 0) index = int(strings_.size()), strings_ << text;
        QByteArray b = place(row, column);
        put32(b, quint32(index));
        s.cells += record(0x00FD, b);
    }
    // NUMBER: a double.
    void number(Sheet& s, int row, int column, double v)
    {
        QByteArray b = place(row, column);
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        b.append(bytes, 8);
        s.cells += record(0x0203, b);
    }
    // RK: a whole number of 30 bits.
    void integer(Sheet& s, int row, int column, qint32 v)
    {
        QByteArray b = place(row, column);
        put32(b, (quint32(v) << 2) | 0x02);
        s.cells += record(0x027E, b);
    }
    // BOOLERR: a truth value, or (fault) an error code such as 0x07 for #DIV/0!.
    void boolerr(Sheet& s, int row, int column, quint8 value, bool fault = false)
    {
        QByteArray b = place(row, column);
        b += char(value);
        b += char(fault ? 1 : 0);
        s.cells += record(0x0205, b);
    }

    QByteArray stream() const
    {
        auto bof = [](quint16 kind) {
            QByteArray b;
            put16(b, 0x0600);
            put16(b, kind);
            put16(b, 0x0DBB);
            put16(b, 0x07CC);
            put32(b, 0);
            put32(b, 0x06);
            return record(0x0809, b);
        };
        QByteArray globals = bof(0x0005);
        QByteArray codepage;
        put16(codepage, 1200);
        globals += record(0x0042, codepage);
        if (!strings_.isEmpty()) {
            QByteArray sst;
            put32(sst, quint32(strings_.size()));
            put32(sst, quint32(strings_.size()));
            for (const QString& s : strings_) {
                put16(sst, quint32(s.size()));
                sst += char(0x01);
                for (QChar ch : s) put16(sst, ch.unicode());
            }
            globals += record(0x00FC, sst);
        }
        // BOUNDSHEET records name each sheet's BOF by its place in the stream.
        QList<int> offsets_at;
        for (const Sheet& s : sheets_) {
            QByteArray b;
            offsets_at << int(globals.size()) + 4;
            put32(b, 0);
            b += char(0);
            b += char(0);
            b += char(s.name.size());
            b += char(0x01);
            for (QChar ch : s.name) put16(b, ch.unicode());
            globals += record(0x0085, b);
        }
        globals += record(0x000A, {});
        QByteArray out = globals;
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            set32(out, offsets_at[int(i)], quint32(out.size()));
            const Sheet& s = sheets_[i];
            out += bof(0x0010) + dimension(s.rows, s.columns) + s.cells + record(0x000A, {});
        }
        return out;
    }

private:
    static QByteArray place(int row, int column)
    {
        QByteArray b;
        put16(b, quint32(row));
        put16(b, quint32(column));
        put16(b, 0);  // the cell's format: the first (general)
        return b;
    }
    QStringList strings_;
    std::deque<Sheet> sheets_;
};

struct Tweaks {
    bool root_name_size_ffff = false;  // the Root Entry's name size reads 0xFFFF
    bool difat_names_itself = false;   // a DIFAT sector whose next DIFAT sector is itself (the
                                       // header claiming 2^31 - 1 of them)
    quint32 looping_sectors = 0;       // this many sectors of filler records after the stream, the
                                       // last leading back to the first; the stream claims 2 GB
};

// The compound file holding stream as its "Workbook". The stream is padded
// past the mini-stream cut-off (4096 bytes) so that it lies in whole sectors.
inline QByteArray compound(QByteArray stream, const Tweaks& t = {})
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    const quint32 stream_size = quint32(qMax<qsizetype>(stream.size(), 4097));
    stream.append(QByteArray(int((stream_size + 511) / 512 * 512 - stream.size()), '\0'));
    const quint32 stream_sectors = quint32(stream.size() / 512);
    for (quint32 i = 0; i < t.looping_sectors; ++i) {
        // A CONTINUE record that fills the sector: read and passed over.
        QByteArray filler;
        put16(filler, 0x003C);
        put16(filler, 508);
        stream += filler + QByteArray(508, '\x01');
    }
    const quint32 data_sectors = quint32(stream.size() / 512) + 1 + (t.difat_names_itself ? 1 : 0);
    quint32 fat_sectors = 1;
    while (fat_sectors * 128 < fat_sectors + data_sectors) ++fat_sectors;
    // Sectors: the FAT, the directory, the stream, then the DIFAT sector.
    const quint32 dir = fat_sectors, first = dir + 1, difat = first + quint32(stream.size() / 512);
    QList<quint32> fat(int(fat_sectors * 128), kFree);
    for (quint32 i = 0; i < fat_sectors; ++i) fat[int(i)] = kFat;
    fat[int(dir)] = kEnd;
    const quint32 all = quint32(stream.size() / 512);
    for (quint32 i = 0; i < all; ++i) fat[int(first + i)] = i + 1 < all ? first + i + 1 : kEnd;
    if (t.looping_sectors) fat[int(first + all - 1)] = first + stream_sectors;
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
    put32(header, kEnd);
    put32(header, 0);
    put32(header, t.difat_names_itself ? difat : kEnd);
    put32(header, t.difat_names_itself ? 0x7FFFFFFF : 0);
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
    QByteArray directory =
        entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0) +
        entry(QStringLiteral("Workbook"), 2, kFree, first, t.looping_sectors ? 0x7FFFFFFF : stream_size) +
        entry(QString(), 0, kFree, 0, 0) + entry(QString(), 0, kFree, 0, 0);
    if (t.root_name_size_ffff) directory[64] = directory[65] = char(0xFF);
    out += directory + stream;
    if (t.difat_names_itself) {
        QByteArray d;
        for (int i = 0; i < 127; ++i) put32(d, kFree);
        put32(d, difat);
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
