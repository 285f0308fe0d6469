// Writes the first corpus of a fuzz target into the folder given, from what
// the program and its tests write:
//   docx  the documents the word tests build, each as a package and its main
//         document alone;
//   csv   tables through the program's CSV export (GB18030), and the same
//         texts as UTF-16 and UTF-8, with and without the mark;
//   xlsx  the same tables through the program's workbook writer, the workbook
//         of the reader tests, and the first sheet of each alone.
#include "platform/sheet.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int docx_seeds(const QDir& dir)
{
    const auto body = [](const QString& xml) { return docx::parts_with(docx::document_xml(xml)); };
    const std::pair<const char*, docx::Parts> seeds[] = {
        {"template", body(docx::report_template_body())},
        {"text_kinds", body(docx::text_kinds_body())},
        {"nested_tables",
         body(docx::table(1, {QStringLiteral("<w:tc>") + docx::nested_tables(4) + QStringLiteral("<w:p/></w:tc>")}))},
        {"content_controls",
         body(docx::nested_content_controls(
                  3, docx::table(2, {docx::text_cell(QStringLiteral("a")) + docx::text_cell(QStringLiteral("b"))})) +
              QStringLiteral("<w:customXml>") + docx::table(1, {docx::text_cell(QStringLiteral("c"))}) +
              QStringLiteral("</w:customXml>"))},
        {"empty_body", body(QString())},
    };
    for (const auto& [name, parts] : seeds) {
        docx::package(dir.filePath(QString::fromUtf8(name) + ".docx"), parts);
        for (const auto& [part, bytes] : parts)
            if (part == QStringLiteral("word/document.xml") && !write(dir, QString::fromUtf8(name) + ".xml", bytes))
                return 1;
    }
    return ::testing::Test::HasFailure() ? 1 : 0;
}

// Tables as the import meets them: a record list with its header, awkward
// texts, a single column, a line without a first value.
std::vector<std::pair<const char*, sheet::Table>> tables()
{
    return {
        {"records",
         {6, {"序号", "日期",       "炉号", "录入",  "tab1", "审核", "1", "2026-03-05", "L1", "Admin", "1.05", "",
              "2",    "2026-03-05", "L2",   "Admin", "0.98", "张三", "3", "2026-03-06", "L1", "李四",  "",     ""}}},
        {"awkward",
         {3, {"名称", "值", "备注", "a,b", "\"引号\"", "行\r\n断", "_x0041_", "=1+1", "007", "\t制表", "😀€", " "}}},
        {"one_column", {1, {"名", "甲", "乙"}}},
        {"blank_first", {2, {"a", "b", "", "x", "  ", "y", "1", "z"}}},
    };
}

QByteArray utf16(const QString& text, bool mark)
{
    QByteArray out = mark ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar ch : text) out += char(ch.unicode() & 0xFF), out += char(ch.unicode() >> 8);
    return out;
}

int csv_seeds(const QDir& dir)
{
    for (const auto& [name, table] : tables()) {
        const QByteArray gb = sheet::encode_csv(table);
        const QString text = QStringDecoder("GB18030")(gb);
        const QString base = QString::fromUtf8(name);
        if (!write(dir, base + ".gb18030.csv", gb) || !write(dir, base + ".utf16.csv", utf16(text, true)) ||
            !write(dir, base + ".utf8.csv", text.toUtf8()) ||
            !write(dir, base + ".utf8_mark.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8()))
            return 1;
    }
    return 0;
}

// The first sheet of the workbook at path.
QByteArray first_sheet(const QString& path)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) return QByteArray();
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(za, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(za, "xl/worksheets/sheet1.xml", 0)) {
            out.resize(qsizetype(st.size));
            if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    zip_discard(za);
    return out;
}

int xlsx_seeds(const QDir& dir)
{
    std::vector<QString> books;
    for (const auto& [name, table] : tables()) {
        const QString path = dir.filePath(QString::fromUtf8(name) + ".xlsx");
        sheet::XlsxOptions options;
        options.borders = std::strcmp(name, "records") == 0;
        if (options.borders) options.fills.assign(table.cells.size(), 0x00FF00);
        if (!sheet::write_xlsx(path, QString::fromUtf8(name), table, options).saved) return 1;
        books.push_back(path);
    }
    books.push_back(dir.filePath(QStringLiteral("reader_tests.xlsx")));
    if (!workbook::write(books.back())) return 1;
    for (const QString& path : books) {
        const QByteArray xml = first_sheet(path);
        if (xml.isEmpty() || !write(dir, QFileInfo(path).completeBaseName() + ".xml", xml)) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s docx|csv|xlsx FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(dir.path())) return 1;
    const std::string kind = argv[1];
    if (kind == "docx") return docx_seeds(dir);
    if (kind == "csv") return csv_seeds(dir);
    if (kind == "xlsx") return xlsx_seeds(dir);
    std::fprintf(stderr, "no seeds of the kind %s\n", argv[1]);
    return 2;
}
