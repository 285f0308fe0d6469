#include "platform/csv_reader.h"

#include <QFile>

#include <iconv.h>

#include <cerrno>

namespace csv_reader {

namespace {

struct Decoded {
    QString text;
    QString where;  // the line and field of what failed
    QString error;  // what failed
};

// Where in the text decoded so far the next character would lie.
QString place_after(const QByteArray& utf8_before)
{
    const QString before = QString::fromUtf8(utf8_before);
    const qsizetype line_start = before.lastIndexOf(QLatin1Char('\n')) + 1;
    const int line = int(before.count(QLatin1Char('\n'))) + 1;
    const int field = int(QStringView(before).mid(line_start).count(QLatin1Char(','))) + 1;
    return QStringLiteral("line %1, field %2").arg(line).arg(field);
}

Decoded decode(const QByteArray& bytes, qsizetype skip, const char* code, const char* told)
{
    iconv_t cd = iconv_open("UTF-8", code);
    if (cd == iconv_t(-1))
        return {QString(), QString(), QStringLiteral("the system cannot decode %1").arg(QLatin1String(told))};
    QByteArray out;
    // No character grows by more than half its bytes on its way to UTF-8.
    out.resize((bytes.size() - skip) * 2 + 16);
    char* in = const_cast<char*>(bytes.constData()) + skip;
    size_t in_left = size_t(bytes.size() - skip);
    char* o = out.data();
    size_t out_left = size_t(out.size());
    const size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
    const int err = errno;
    iconv_close(cd);
    out.resize(o - out.constData());
    if (rc == size_t(-1)) {
        const qsizetype offset = in - bytes.constData();
        const QString where = place_after(out);
        if (err == EINVAL)
            return {QString(), where,
                    QStringLiteral("the file ends inside a character (%1 text cut short)").arg(QLatin1String(told))};
        return {QString(), where,
                QStringLiteral("byte %1 (0x%2) is no %3 text")
                    .arg(offset)
                    .arg(QString::number(uchar(bytes[offset]), 16).toUpper(), QLatin1String(told))};
    }
    return {QString::fromUtf8(out), QString(), QString()};
}

bool blank(QStringView field)
{
    for (QChar ch : field)
        if (ch != QLatin1Char(' ')) return false;
    return true;
}

}  // namespace

sheet_grid::Grid read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {{},
                {},
                sheet_grid::error_text(path, QString(), QString(),
                                       QStringLiteral("cannot be read (%1)").arg(f.errorString()))};
    if (f.size() > kMaxFileBytes)
        return {{},
                {},
                sheet_grid::error_text(path, QString(), QString(),
                                       QStringLiteral("the file is larger than %1 MB").arg(kMaxFileBytes >> 20))};
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return {{},
                {},
                sheet_grid::error_text(path, QString(), QString(),
                                       QStringLiteral("cannot be read (%1)").arg(f.errorString()))};
    return read_bytes(bytes, path);
}

sheet_grid::Grid read_bytes(const QByteArray& bytes, const QString& path)
{
    sheet_grid::Grid grid;
    auto fail = [&](const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path, QString(), where, what);
        return grid;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return fail(QString(), QStringLiteral("the file is UTF-8 text with a byte-order mark; save it as GB18030 "
                                              "(ANSI) or as UTF-16 text"));
    const bool utf16 = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    const Decoded d = utf16 ? decode(bytes, 2, "UTF-16LE", "UTF-16") : decode(bytes, 0, "GB18030", "GB18030");
    if (!d.error.isEmpty()) return fail(d.where, d.error);

    const QString& text = d.text;
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    if (!crlf && !text.contains(QLatin1Char('\n'))) return grid;
    const QStringView all(text);
    const QStringView end_of_line = crlf ? QStringView(u"\r\n") : QStringView(u"\n");
    // The fields of one line, as wide as it is: views into the text are cut
    // into cells only once, without a copy of every line first.
    const auto fields_of = [](QStringView line) {
        QStringList fields;
        qsizetype from = 0;
        for (qsizetype comma; (comma = line.indexOf(QLatin1Char(','), from)) >= 0; from = comma + 1)
            fields.append(line.mid(from, comma - from).toString());
        fields.append(line.mid(from).toString());
        return fields;
    };

    qsizetype at = all.indexOf(end_of_line);
    grid.header = fields_of(all.left(at));
    const qsizetype width = grid.header.size();
    for (qsizetype c = 0; c < width; ++c) {
        const QString why = sheet_grid::overlong(grid.header[c]);
        if (!why.isEmpty()) return fail(QStringLiteral("line 1, field %1").arg(c + 1), why);
    }
    for (qsizetype i = 1; at >= 0; ++i) {
        const qsizetype begin = at + end_of_line.size();
        at = all.indexOf(end_of_line, begin);
        const QStringView line = at < 0 ? all.mid(begin) : all.mid(begin, at - begin);
        const qsizetype first_end = line.indexOf(QLatin1Char(','));
        if (blank(line.left(first_end < 0 ? line.size() : first_end))) continue;
        QStringList fields = fields_of(line);
        if (qint64(grid.rows.size() + 2) * width > sheet_grid::kMaxCells)
            return fail(QStringLiteral("line %1").arg(i + 1),
                        QStringLiteral("the table holds more than %1 cells").arg(sheet_grid::kMaxCells));
        if (fields.size() > width) fields.erase(fields.begin() + width, fields.end());
        while (fields.size() < width) fields.append(QString());
        for (qsizetype c = 0; c < width; ++c) {
            const QString why = sheet_grid::overlong(fields[c]);
            if (!why.isEmpty()) return fail(QStringLiteral("line %1, field %2").arg(i + 1).arg(c + 1), why);
        }
        grid.rows.push_back(std::move(fields));
    }
    return grid;
}

}  // namespace csv_reader
