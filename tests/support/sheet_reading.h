// What a test reads back of a workbook the program wrote: its cells as the
// real office program sees them, and its parts.
#pragma once

#include "platform/package/package.h"
#include "platform/sheets/sheet_grid.h"
#include "support/docx_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sheet_reading {

// The first sheet of the workbook that a reader (xls_reader or xlsx_reader)
// opens at path, or the error of opening it.
template <class Workbook>
sheet_grid::Grid first_sheet(const QString& path)
{
    auto opened = Workbook::open(path);
    if (!opened.workbook) {
        sheet_grid::Grid g;
        g.error = opened.error;
        return g;
    }
    return opened.workbook->read_sheet(0);
}

// Splits CSV text (",", fields in double quotes with doubled quotes) into rows.
inline std::vector<QStringList> parse_csv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (ch == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (ch == QLatin1Char('\n')) {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (ch != QLatin1Char('\r')) {
            field += ch;
            any = true;
        }
    }
    if (any) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

// The workbook's first sheet as LibreOffice Calc saves it as CSV, in a
// private profile; options are the filter's (separator, quote and character
// set, as "44,34,76" for UTF-8). Empty when the conversion failed.
inline QByteArray office_csv(const QString& xlsx, const QString& options = QStringLiteral("44,34,76"))
{
    QTemporaryDir out;
    const QString csv =
        docx::Office::convert(xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):") + options, out.path());
    if (csv.isEmpty()) return {};
    QFile f(csv);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cells of the workbook's first sheet, as LibreOffice Calc reads them:
// converted to UTF-8 CSV.
inline std::vector<QStringList> xlsx_cells(const QString& xlsx)
{
    return parse_csv(QString::fromUtf8(office_csv(xlsx)));
}

// The cells of each workbook's first sheet, read in one start of LibreOffice
// (the workbooks' names differ); no rows where a conversion failed.
inline std::vector<std::vector<QStringList>> xlsx_cells_all(const QStringList& workbooks)
{
    QTemporaryDir out;
    std::vector<std::vector<QStringList>> sheets;
    for (const QString& csv :
         docx::Office::convert_all(workbooks, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out.path())) {
        QFile f(csv);
        sheets.push_back(!csv.isEmpty() && f.open(QIODevice::ReadOnly) ? parse_csv(QString::fromUtf8(f.readAll()))
                                                                       : std::vector<QStringList>{});
    }
    return sheets;
}

// One part of the package, as text.
inline QString part(const QString& path, const std::string& name)
{
    package::Reader::Opened o = package::Reader::open(path);
    if (!o.reader) return QString();
    const package::Part p = o.reader->read(name);
    return p ? QString::fromUtf8(p.bytes) : QString();
}

// The fill colours (RRGGBB) of the styles part, in order.
inline QStringList fill_colours(const QString& xlsx)
{
    QStringList out;
    const QString styles = part(xlsx, "xl/styles.xml");
    QRegularExpression re(
        QStringLiteral("<fill>\\s*<patternFill patternType=\"solid\">\\s*<fgColor rgb=\"FF([0-9A-F]{6})\""));
    for (auto it = re.globalMatch(styles); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace sheet_reading
