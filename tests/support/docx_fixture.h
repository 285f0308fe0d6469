// Word documents (.docx) written part by part and zipped with libzip, and the
// headless LibreOffice that checks what the program writes.
//
// docx::package writes a package from its parts; docx::document_xml wraps
// body XML into a main document; docx::report_template is the template most
// tests share:
//
//   table 1, grid of 3 columns, 4 rows
//     r1: "名" "称" (two runs) | "   " (spaces; centred, bold) | one empty paragraph
//     r2: "合并" spanning 2 columns | empty                        (no cell 3)
//     r3: "A" starting a vertical merge | "x" | "　" (U+3000)
//     r4: continuation of the merge (no cell) | two empty paragraphs | " "
//   a paragraph between the tables
//   table 2, grid of 10 columns, 2 rows
//     r1: "v" in columns 1..9 | empty
//     r2: " " | "v" in columns 2..9 | empty
//
// Its blank cells: 行1列2 行1列3 行2列2 行4列3 of table 1, 行1列10 行2列1
// 行2列10 of table 2.
#pragma once

#include "support/office_fonts.h"
#include "support/xls_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace docx {

// The local names of an element's children, joined by " ".
inline std::string child_names(pugi::xml_node node)
{
    std::string names;
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element) continue;
        if (!names.empty()) names += ' ';
        const char* colon = std::strchr(c.name(), ':');
        names += colon ? colon + 1 : c.name();
    }
    return names;
}

using Parts = std::vector<std::pair<QString, QByteArray>>;

// Writes the parts, in order, as a zip package at path.
inline void package(const QString& path, const Parts& parts)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr) << "zip_open " << error;
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(za);
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

inline QByteArray document_xml(const QString& body)
{
    return (QStringLiteral(
                R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                "\n"
                R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)") +
            body + QStringLiteral(R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)"))
        .toUtf8();
}

// The parts of a package around a main document.
inline Parts parts_with(const QByteArray& document)
{
    return {
        {QStringLiteral("[Content_Types].xml"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(<Override PartName="/word/styles.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
         R"(</Types>)"},
        {QStringLiteral("_rels/.rels"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" )"
         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="word/document.xml"/></Relationships>)"},
        {QStringLiteral("word/document.xml"), document},
        {QStringLiteral("word/_rels/document.xml.rels"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" )"
         R"(Target="styles.xml"/></Relationships>)"},
        {QStringLiteral("word/styles.xml"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
         R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
         R"(</w:styles>)"},
    };
}

// A document with a password as Word saves it: no zip package but a
// compound file holding the encrypted package (its EncryptedPackage stream,
// here with the package's own bytes in place of the encrypted ones) and the
// EncryptionInfo stream beside it, under the names given.
inline void encrypted_package(const QString& path, const QByteArray& package,
                              const QString& package_stream = QStringLiteral("EncryptedPackage"),
                              const QString& info_stream = QStringLiteral("EncryptionInfo"))
{
    xls_fixture::Tweaks t;
    t.name = package_stream;
    t.beside = QStringList{info_stream};
    ASSERT_TRUE(xls_fixture::write(path, xls_fixture::compound(package, t))) << path.toStdString();
}

// A part's XML in UTF-16 (little-endian, after a byte order mark) under a
// declaration that says so, as some writers store the main document.
inline QByteArray in_utf16(QByteArray xml)
{
    xml.replace(R"(encoding="UTF-8")", R"(encoding="UTF-16")");
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(xml));
}

// A cell holding one paragraph per text (an empty text: an empty paragraph).
inline QString cell(const QStringList& paragraphs, const QString& tc_pr = QString())
{
    QString xml =
        QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/>") + tc_pr + QStringLiteral("</w:tcPr>");
    for (const QString& p : paragraphs)
        xml += p.isEmpty() ? QStringLiteral("<w:p/>")
                           : QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + p +
                                 QStringLiteral("</w:t></w:r></w:p>");
    return xml + QStringLiteral("</w:tc>");
}

inline QString text_cell(const QString& text)
{
    return cell({text});
}

inline QString table(int grid_columns, const QStringList& rows)
{
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>");
    for (int i = 0; i < grid_columns; ++i) xml += QStringLiteral("<w:gridCol w:w=\"1000\"/>");
    xml += QStringLiteral("</w:tblGrid>");
    for (const QString& r : rows) xml += QStringLiteral("<w:tr>") + r + QStringLiteral("</w:tr>");
    return xml + QStringLiteral("</w:tbl>");
}

inline QString report_template_body()
{
    const QString names =
        QStringLiteral("<w:tc><w:p><w:r><w:t>名</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>称</w:t></w:r></w:p></w:tc>");
    const QString spaces = QStringLiteral(
        "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/></w:tcPr>"
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
        "<w:t xml:space=\"preserve\">   </w:t></w:r></w:p></w:tc>");
    const QString t1 =
        table(3, {
                     names + spaces + text_cell(QString()),
                     cell({QStringLiteral("合并")}, QStringLiteral("<w:gridSpan w:val=\"2\"/>")) + text_cell(QString()),
                     cell({QStringLiteral("A")}, QStringLiteral("<w:vMerge w:val=\"restart\"/>")) +
                         text_cell(QStringLiteral("x")) + text_cell(QStringLiteral("\u3000")),
                     cell({QString()}, QStringLiteral("<w:vMerge/>")) + cell({QString(), QString()}) +
                         text_cell(QStringLiteral(" ")),
                 });
    QString r1, r2 = text_cell(QStringLiteral(" "));
    for (int c = 1; c <= 9; ++c) r1 += text_cell(QStringLiteral("v"));
    for (int c = 2; c <= 9; ++c) r2 += text_cell(QStringLiteral("v"));
    r1 += text_cell(QString());
    r2 += text_cell(QString());
    const QString t2 = table(10, {r1, r2});
    return t1 + QStringLiteral("<w:p><w:r><w:t>第二个表</w:t></w:r></w:p>") + t2;
}

inline void report_template(const QString& path)
{
    package(path, parts_with(document_xml(report_template_body())));
}

// A template whose blank cells hold the ends of ranges reaching out of them,
// beside ranges wholly inside a cell, with the comments they mark:
//   a paragraph "前文" where comment 2 and bookmark 3 ("止") begin
//   table 1, grid of 4 columns, 1 row, every cell blank:
//     c1: the start of comment 0 alone          c2: the start of bookmark 1 ("起") and a space
//     c3: the ends of comment 2 (its reference) and bookmark 3
//     c4: bookmark 4 ("内") and comment 5 wholly inside
//   a paragraph "后文" where comment 0 (its reference) and bookmark 1 end
// Comment 0 says "量具", 2 "前文批注", 5 "内批注".
inline QString comment_ranges_body()
{
    const auto tc = [](const QString& p) {
        return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr><w:p>") + p +
               QStringLiteral("</w:p></w:tc>");
    };
    const QString reference = QStringLiteral(
        R"(<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="%1"/></w:r>)");
    return QStringLiteral(R"(<w:p><w:commentRangeStart w:id="2"/><w:bookmarkStart w:id="3" w:name="止"/>)"
                          R"(<w:r><w:t>前文</w:t></w:r></w:p>)") +
           table(4, {tc(QStringLiteral(R"(<w:commentRangeStart w:id="0"/>)")) +
                     tc(QStringLiteral(R"(<w:bookmarkStart w:id="1" w:name="起"/>)"
                                       R"(<w:r><w:t xml:space="preserve"> </w:t></w:r>)")) +
                     tc(QStringLiteral(R"(<w:commentRangeEnd w:id="2"/>)") + reference.arg(2) +
                        QStringLiteral(R"(<w:bookmarkEnd w:id="3"/>)")) +
                     tc(QStringLiteral(R"(<w:bookmarkStart w:id="4" w:name="内"/><w:commentRangeStart w:id="5"/>)"
                                       R"(<w:commentRangeEnd w:id="5"/>)") +
                        reference.arg(5) + QStringLiteral(R"(<w:bookmarkEnd w:id="4"/>)"))}) +
           QStringLiteral(R"(<w:p><w:r><w:t>后文</w:t></w:r><w:commentRangeEnd w:id="0"/>)") + reference.arg(0) +
           QStringLiteral(R"(<w:bookmarkEnd w:id="1"/></w:p>)");
}

// The parts of a package around a main document with the comments part of
// comment_ranges_body.
inline Parts parts_with_comments(const QByteArray& document)
{
    Parts parts = parts_with(document);
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("word/_rels/document.xml.rels"))
            data.replace("</Relationships>",
                         R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/comments" Target="comments.xml"/></Relationships>)");
        if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>", R"(<Override PartName="/word/comments.xml" ContentType="application/)"
                                     R"(vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/></Types>)");
    }
    QString comments = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                      R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/)"
                                      R"(2006/main">)");
    for (const auto& [id, text] : {std::pair{0, "量具"}, std::pair{2, "前文批注"}, std::pair{5, "内批注"}})
        comments += QStringLiteral(R"(<w:comment w:id="%1" w:author="检验员" w:date="2026-01-05T08:00:00Z">)"
                                   R"(<w:p><w:r><w:t>%2</w:t></w:r></w:p></w:comment>)")
                        .arg(id)
                        .arg(QString::fromUtf8(text));
    parts.push_back({QStringLiteral("word/comments.xml"), (comments + QStringLiteral("</w:comments>")).toUtf8()});
    return parts;
}

inline void comment_ranges_template(const QString& path)
{
    package(path, parts_with_comments(document_xml(comment_ranges_body())));
}

// A template whose rows carry comments as Word writes a comment on a whole
// row: the range begins in the row's first cell (or before the table), ends
// among the row's cells, outside every cell, and the reference stands in the
// row's last cell, which shows nothing else:
//   a paragraph "前文" where comment 2 begins
//   table 1, grid of 3 columns, 3 rows; column 2 blank, column 3 holding a
//   reference alone:
//     r1: "图号" where comment 0 begins | blank | the reference of 0; the end of 0 after the last cell
//     r2: "值" | blank; the end of 2 | the reference of 2
//     r3: "注" | blank | the reference of 5, a comment without a range
// Comment 0 says "量具", 2 "前文批注", 5 "内批注". Its blank cells: 行r列2
// and 行r列3 of every row.
inline QString row_comments_body()
{
    const auto tc = [](const QString& p) {
        return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr><w:p>") + p +
               QStringLiteral("</w:p></w:tc>");
    };
    const auto reference = [&](int id) {
        return tc(QStringLiteral(R"(<w:r><w:rPr><w:rStyle w:val="CommentReference"/><w:sz w:val="16"/></w:rPr>)"
                                 R"(<w:commentReference w:id="%1"/></w:r>)")
                      .arg(id));
    };
    const auto end = [](int id) { return QStringLiteral(R"(<w:commentRangeEnd w:id="%1"/>)").arg(id); };
    return QStringLiteral(R"(<w:p><w:commentRangeStart w:id="2"/><w:r><w:t>前文</w:t></w:r></w:p>)") +
           table(3, {tc(QStringLiteral(R"(<w:commentRangeStart w:id="0"/><w:r><w:t>图号</w:t></w:r>)")) + tc({}) +
                         reference(0) + end(0),
                     tc(QStringLiteral("<w:r><w:t>值</w:t></w:r>")) + tc({}) + end(2) + reference(2),
                     tc(QStringLiteral("<w:r><w:t>注</w:t></w:r>")) + tc({}) + reference(5)}) +
           QStringLiteral("<w:p/>");
}

inline void row_comments_template(const QString& path)
{
    package(path, parts_with_comments(document_xml(row_comments_body())));
}

// A table of one cell whose text has a tab, a line break, a hyperlink, a
// field and a content control: "a\tb\vc1\rd\r\a" as Word reads it.
inline QString text_kinds_body()
{
    return table(
        1, {QStringLiteral("<w:tc><w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                           "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r>"
                           "<w:hyperlink r:id=\"x\"><w:r><w:t>c</w:t></w:r></w:hyperlink>"
                           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
                           "<w:sdt><w:sdtPr><w:alias w:val=\"q\"/></w:sdtPr><w:sdtContent>"
                           "<w:p><w:r><w:t>d</w:t></w:r></w:p></w:sdtContent></w:sdt></w:tc>")});
}

// Cells that hold no text but an equation, a picture, a chart or a drawing,
// each with what Word's Range.Text reads of it (before the end-of-cell
// mark): an equation its characters, an object the mark "\x01".
struct ContentCell {
    const char* what;
    QString xml;  // the w:tc
    QString text;
};
inline std::vector<ContentCell> content_only_cells()
{
    const QString math = QStringLiteral(R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")");
    const QString vml = QStringLiteral(R"( xmlns:v="urn:schemas-microsoft-com:vml")");
    int id = 0;
    // An inline DrawingML object of the kind uri names.
    const auto drawing = [&](const QString& uri, const QString& data) {
        return QStringLiteral(
                   R"(<w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/)"
                   R"(wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
                   R"(<wp:extent cx="914400" cy="457200"/><wp:docPr id="%1" name="对象%1"/><a:graphic>)"
                   R"(<a:graphicData uri="%2">%3</a:graphicData></a:graphic></wp:inline></w:drawing>)")
            .arg(++id)
            .arg(uri, data);
    };
    const auto in_cell = [](const QString& paragraph_content) {
        return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr><w:p>") + paragraph_content +
               QStringLiteral("</w:p></w:tc>");
    };
    const auto run = [](const QString& content) {
        return QStringLiteral("<w:r>") + content + QStringLiteral("</w:r>");
    };
    const QString object = QStringLiteral("\x01");
    return {
        {"a display equation",
         in_cell(QStringLiteral("<m:oMathPara%1><m:oMath><m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\"/></w:rPr>"
                                "<m:t>x=1</m:t></m:r></m:oMath></m:oMathPara>")
                     .arg(math)),
         QStringLiteral("x=1")},
        {"an equation of one character in its structures",
         in_cell(QStringLiteral("<m:oMath%1><m:f><m:fPr><m:ctrlPr><w:rPr><w:i/></w:rPr></m:ctrlPr></m:fPr>"
                                "<m:num><m:r><m:t>a</m:t></m:r></m:num><m:den/></m:f></m:oMath>")
                     .arg(math)),
         QStringLiteral("a")},
        {"an equation under another prefix",
         in_cell(QStringLiteral(R"(<mml:oMath xmlns:mml="http://schemas.openxmlformats.org/officeDocument/2006/math">)"
                                "<mml:r><mml:t>πr²</mml:t></mml:r></mml:oMath>")),
         QStringLiteral("πr²")},
        {"a picture",
         in_cell(run(drawing(QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture"),
                             QStringLiteral(R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/)"
                                            R"(picture"><pic:blipFill><a:blip/></pic:blipFill></pic:pic>)")))),
         object},
        {"a chart",
         in_cell(run(drawing(QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/chart"),
                             QStringLiteral(R"(<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/)"
                                            R"(chart" r:id="rId90"/>)")))),
         object},
        {"a drawing with its older form beside it",
         in_cell(run(
             QStringLiteral(R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/)"
                            R"(2006"><mc:Choice Requires="wps">)") +
             drawing(QStringLiteral("http://schemas.microsoft.com/office/word/2010/wordprocessingShape"), QString()) +
             QStringLiteral("</mc:Choice><mc:Fallback><w:pict><v:rect%1 style=\"width:72pt;height:36pt\"/></w:pict>"
                            "</mc:Fallback></mc:AlternateContent>")
                 .arg(vml))),
         object},
        {"a drawing of the older form",
         in_cell(run(QStringLiteral("<w:pict><v:oval%1 style=\"width:36pt;height:36pt\"/></w:pict>").arg(vml))),
         object},
    };
}

// Tables nested depth deep, each the only cell of the one row of the table
// around it; the innermost cell holds "深".
inline QString nested_tables(int depth)
{
    QString xml;
    xml.reserve(depth * 48);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr><w:tc>");
    xml += QStringLiteral("<w:p><w:r><w:t>深</w:t></w:r></w:p>");
    for (int i = 0; i < depth; ++i) xml += QStringLiteral("</w:tc></w:tr></w:tbl>");
    return xml;
}

// content wrapped in count content controls, each inside the one before.
inline QString nested_content_controls(int count, const QString& content)
{
    QString xml;
    xml.reserve(count * 60 + content.size());
    for (int i = 0; i < count; ++i) xml += QStringLiteral("<w:sdt><w:sdtPr/><w:sdtContent>");
    xml += content;
    for (int i = 0; i < count; ++i) xml += QStringLiteral("</w:sdtContent></w:sdt>");
    return xml;
}

// Makes the headers of part name in the package at path declare size bytes
// unpacked, whatever the part holds.
inline void declare_size(const QString& path, const QByteArray& name, quint32 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) zip[at + i] = char(v >> (8 * i));
    };
    bool found = false;
    for (qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        if (zip.mid(at + 46, u16(at + 28)) != name) continue;
        put32(at + 24, size);                       // central directory
        put32(qsizetype(u32(at + 42)) + 22, size);  // local header
        found = true;
    }
    ASSERT_TRUE(found) << name.toStdString();
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(zip), zip.size());
}

// Renames part from to a name of the same length in the package at path,
// in its local header and its directory entry, whatever the package holds
// already: a zip writer refuses to write two parts of one name, a crafted
// file does not.
inline void rename_part(const QString& path, const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(from.size(), to.size());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    bool found = false;
    for (qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        if (zip.mid(at + 46, u16(at + 28)) != from) continue;
        zip.replace(at + 46, to.size(), to);                       // directory entry
        zip.replace(qsizetype(u32(at + 42)) + 30, to.size(), to);  // local header
        found = true;
    }
    ASSERT_TRUE(found) << from.toStdString();
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(zip), zip.size());
}

// The package of parts_with(document) whose main document is head, then
// count spaces, then tail, deflated as it is written so that the test never
// holds it whole.
inline void package_with_spaces(const QString& path, const QByteArray& head, qint64 count, const QByteArray& tail)
{
    struct Spaces {
        QByteArray head, tail;
        qint64 count, at = 0;
        static zip_int64_t call(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
        {
            Spaces& s = *static_cast<Spaces*>(user);
            const qint64 total = s.head.size() + s.count + s.tail.size();
            switch (cmd) {
                case ZIP_SOURCE_OPEN:
                    s.at = 0;
                    return 0;
                case ZIP_SOURCE_READ: {
                    char* out = static_cast<char*>(data);
                    zip_uint64_t n = 0;
                    while (n < len && s.at < total) {
                        const qint64 in_tail = s.at - s.head.size() - s.count;
                        if (s.at < s.head.size()) {
                            out[n++] = s.head[s.at++];
                        } else if (in_tail < 0) {
                            const qint64 run = std::min<qint64>(-in_tail, qint64(len - n));
                            std::memset(out + n, ' ', size_t(run));
                            n += zip_uint64_t(run);
                            s.at += run;
                        } else {
                            out[n++] = s.tail[in_tail];
                            ++s.at;
                        }
                    }
                    return zip_int64_t(n);
                }
                case ZIP_SOURCE_CLOSE:
                    return 0;
                case ZIP_SOURCE_STAT: {
                    zip_stat_t* st = static_cast<zip_stat_t*>(data);
                    zip_stat_init(st);
                    st->size = zip_uint64_t(total);
                    st->valid |= ZIP_STAT_SIZE;
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR:
                    return 2 * sizeof(int);
                case ZIP_SOURCE_FREE:
                    return 0;
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                          ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                default:
                    return -1;
            }
        }
    } spaces{head, tail, count};
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr) << "zip_open " << error;
    const Parts parts = parts_with(QByteArray());
    for (const auto& [name, data] : parts) {
        zip_source_t* src = name == QStringLiteral("word/document.xml")
                                ? zip_source_function(za, &Spaces::call, &spaces)
                                : zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t added = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(added, 0) << zip_strerror(za);
        zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// A picture file of width × height pixels in a format QImageWriter knows
// ("png", "bmp", "ppm", …), recording dpi where the format records one.
inline void picture(const QString& path, int width, int height, const char* format, int dpi = 96)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// A headless LibreOffice with a private profile, shared by the tests of one
// program, drawing with the suite's fonts (support/office_fonts.h).
class Office {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

    // Converts file into outdir with the filter ("pdf", "txt:Text", "docx:MS Word 2007 XML");
    // the path of the result, or an empty text when the conversion failed.
    static QString convert(const QString& file, const QString& filter, const QString& outdir)
    {
        return convert_all({file}, filter, outdir).value(0);
    }

    // Converts the files in one start of the program (each start costs
    // seconds); their names differ, as their results share outdir. The path
    // of each result in order, an empty text where one failed.
    static QStringList convert_all(const QStringList& files, const QString& filter, const QString& outdir)
    {
        static QTemporaryDir profile;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setProcessEnvironment(office_fonts::environment());
        p.start(program(),
                QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                            filter, QStringLiteral("--outdir"), outdir} +
                    files);
        // A conversion takes a loaded machine half a minute and more (the
        // first, which makes the profile, longest): the bound is reached only
        // by one that hangs.
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "soffice did not finish within 300 s";
            return QStringList(files.size(), QString());
        }
        const QString output = QString::fromLocal8Bit(p.readAll());
        const QString ext = filter.section(QLatin1Char(':'), 0, 0);
        QStringList results;
        for (const QString& file : files) {
            const QString result = QDir(outdir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + ext);
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(result).isFile() ||
                QFileInfo(result).size() == 0) {
                ADD_FAILURE() << "soffice " << filter.toStdString() << " of " << file.toStdString()
                              << " failed: " << output.toStdString();
                results << QString();
            } else {
                results << result;
            }
        }
        return results;
    }

    // The number of pages of a PDF: pdfinfo's count where it is installed,
    // else the page objects of the file (LibreOffice writes them unpacked).
    static int pdf_pages(const QString& pdf)
    {
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (!pdfinfo.isEmpty()) {
            QProcess p;
            p.start(pdfinfo, {pdf});
            p.waitForFinished(60000);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                    .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        }
        QFile f(pdf);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QString text = QString::fromLatin1(f.readAll());
        return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"))));
    }
};

}  // namespace docx
