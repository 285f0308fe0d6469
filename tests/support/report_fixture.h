// Report templates and the reads of a filled report: a template of one table
// laid out on a grid of equal cells, written by the test itself, and what a
// test looks for in the report the program wrote.
#pragma once

#include "support/docx_fixture.h"

#include <pugixml.hpp>
#include <zip.h>

#include <map>
#include <utility>

namespace docx {

using CellTexts = std::map<std::pair<int, int>, QString>;  // (row, column) from 1 → text

// How the cells of a grid table are formatted: the run properties (w:rPr
// children) of every text, and of every empty cell either on its paragraph
// mark only or on a run of one space in it.
struct CellFormat {
    QString rpr;
    bool blank_as_run = false;
};

// One table of rows × columns cells, each width twips wide, every row height
// twips high (0: the row stores no height), with the given texts.
inline QString grid_table(int rows, int columns, const CellTexts& texts, int width = 1100, int height = 400,
                          const CellFormat& format = {})
{
    const QString rpr = format.rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + format.rpr + "</w:rPr>";
    const QString blank = rpr.isEmpty()         ? QStringLiteral("<w:p/>")
                          : format.blank_as_run ? "<w:p><w:r>" + rpr + "<w:t xml:space=\"preserve\"> </w:t></w:r></w:p>"
                                                : "<w:p><w:pPr>" + rpr + "</w:pPr></w:p>";
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                                 "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
                                 "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
                                 "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
                                 "</w:tblBorders></w:tblPr><w:tblGrid>");
    for (int c = 0; c < columns; ++c) xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(width);
    xml += QStringLiteral("</w:tblGrid>");
    for (int r = 1; r <= rows; ++r) {
        xml += height > 0 ? QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"%1\"/></w:trPr>").arg(height)
                          : QStringLiteral("<w:tr>");
        for (int c = 1; c <= columns; ++c) {
            const auto found = texts.find({r, c});
            const QString text = found == texts.end() ? QString() : found->second;
            xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(width);
            xml += text.isEmpty()
                       ? blank
                       : QStringLiteral("<w:p><w:r>") + rpr + QStringLiteral("<w:t xml:space=\"preserve\">") + text +
                             QStringLiteral("</w:t></w:r></w:p>");
            xml += QStringLiteral("</w:tc>");
        }
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// A template whose body is a title paragraph, the table and an empty paragraph.
inline void grid_template(const QString& path, int rows, int columns, const CellTexts& texts, int width = 1100,
                          int height = 400, const CellFormat& format = {})
{
    package(path, parts_with(document_xml(QStringLiteral("<w:p><w:r><w:t>检验报告</w:t></w:r></w:p>") +
                                          grid_table(rows, columns, texts, width, height, format) +
                                          QStringLiteral("<w:p/>"))));
}

// The formatting of the first run of a cell (w:tc): its properties' local
// names, each with its w:val or w:ascii where it has one ("rFonts=Times New
// Roman b sz=16"); "-" for a cell without a run.
inline QString run_format(pugi::xml_node tc)
{
    const pugi::xml_node run = tc.find_node([](pugi::xml_node n) { return std::strcmp(n.name(), "w:r") == 0; });
    if (!run) return QStringLiteral("-");
    QStringList out;
    for (pugi::xml_node c : run.child("w:rPr").children()) {
        QString item = QString::fromUtf8(c.name()).section(QLatin1Char(':'), 1);
        for (const char* a : {"w:val", "w:ascii"})
            if (c.attribute(a)) item += QLatin1Char('=') + QString::fromUtf8(c.attribute(a).value());
        out << item;
    }
    return out.join(QLatin1Char(' '));
}

// One part of a package, or an empty array when it is missing.
inline QByteArray part_of(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) return QByteArray();
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0);
        if (f) {
            if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_fclose(f);
        } else {
            out.clear();
        }
    }
    zip_discard(za);
    return out;
}

// The text of a program's output, or an empty text when it did not run.
inline QString run_tool(const QString& program, const QStringList& arguments)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return QString();
    QProcess p;
    p.start(exe, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdf_text(const QString& pdf)
{
    return run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Where a test keeps what it converted: reports/ below the test's folder.
inline QString kept_output(const QString& file)
{
    QDir().mkpath(QStringLiteral("reports"));
    const QString kept = QDir(QStringLiteral("reports")).absoluteFilePath(QFileInfo(file).fileName());
    QFile::remove(kept);
    QFile::copy(file, kept);
    return kept;
}

}  // namespace docx
