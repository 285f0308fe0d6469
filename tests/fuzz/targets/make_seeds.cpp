// Writes the first corpus of a fuzz target into the folder given, from what
// the program and its tests write:
//   docx  the documents the word tests build, each as a package and its main
//         document alone, the template with a password and in UTF-16;
//   csv   tables through the program's CSV export (GB18030), and the same
//         texts as UTF-16, UTF-32 in either byte order and UTF-8, with and
//         without the mark, and with lines ended in CR alone;
//   xlsx  the same tables through the program's workbook writer, the workbook
//         of the reader tests, and the first sheet of each alone, and the
//         reader tests' workbook encrypted in the agile and the standard form;
//   xls   workbooks of the .xls fixture: the same tables, long texts over
//         CONTINUE records, days, truth values, formulas of every kind of
//         result, a small one in the mini stream and one in Excel 95's format.
#include "platform/sheets/sheet.h"
#include "support/csv_encodings.h"
#include "support/docx_fixture.h"
#include "support/file_bytes.h"
#include "support/package_encryption.h"
#include "support/workbook_fixture.h"
#include "support/xls_encryption.h"
#include "support/xls_fixture.h"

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

// Truncating lets a second run replace the seeds of the first. A short write counts as failure
// just as a file that cannot be opened does; empty bytes succeed and leave an empty file.
bool write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Returns the exit status for main: 0 when the seeds are written, 1 on failure. The order matters,
// because the encrypted seed is made from the template.docx that the loop writes.
int docx_seeds(const QDir& dir)
{
    // Wraps the XML of a body into a whole main document and sets it among the parts of a package.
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
        {"content_only_cells", body([] {
             // Puts the cells side by side in one row, so the table gets as many columns as there
             // are kinds of cell.
             QString row;
             for (const docx::ContentCell& k : docx::content_only_cells()) row += k.xml;
             return docx::table(int(docx::content_only_cells().size()), {row});
         }())},
    };
    // Each seed is written twice. The .docx exercises the zip layer, while the .xml is the main
    // document alone, which the fuzz target packs itself, so that changes to the XML are not
    // stopped by a checksum.
    for (const auto& [name, parts] : seeds) {
        docx::package(dir.filePath(QString::fromUtf8(name) + ".docx"), parts);
        for (const auto& [part, bytes] : parts)
            if (part == QStringLiteral("word/document.xml") && !write(dir, QString::fromUtf8(name) + ".xml", bytes))
                return 1;
    }
    // Builds a fresh set of parts and recodes the main document alone; the other parts keep their
    // encoding.
    docx::Parts utf16 = body(docx::report_template_body());
    for (auto& [part, bytes] : utf16)
        if (part == QStringLiteral("word/document.xml")) bytes = docx::in_utf16(bytes);
    docx::package(dir.filePath(QStringLiteral("utf16.docx")), utf16);
    // Reads back the finished package from disk, since encryption covers the bytes of the whole
    // zip and not its single parts.
    QFile plain(dir.filePath(QStringLiteral("template.docx")));
    if (!plain.open(QIODevice::ReadOnly)) return 1;
    docx::encrypted_package(dir.filePath(QStringLiteral("password.docx")), plain.readAll());
    // The calls that build packages hand back no status that is checked here. A failure they
    // record with GoogleTest is picked up at this point and becomes exit status 1.
    return ::testing::Test::HasFailure() ? 1 : 0;
}

// Tables as the import meets them: a record list with its header, awkward
// texts, a single column, a line without a first value.
std::vector<std::pair<const char*, sheet::Table>> tables()
{
    // Each entry is a column count and a flat list of cells whose length is a multiple of it: 24
    // cells at 6 columns are a header and three records. The awkward texts aim at single steps of
    // writing and reading: comma, quotes and line break at CSV quoting, _x0041_ at the escapes of
    // workbook XML, =1+1 at formulas, 007 at numbers, and the emoji at characters that need two
    // UTF-16 units.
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
    // FF FE is the byte order mark of little-endian UTF-16, matching the low byte first order
    // below.
    QByteArray out = mark ? QByteArray("\xFF\xFE") : QByteArray();
    // Writes by hand so that the result does not depend on the byte order of the machine: 中
    // (U+4E2D) becomes 2D 4E. A character beyond U+FFFF is already two QChars and so comes out as
    // its surrogate pair.
    for (QChar ch : text) out += char(ch.unicode() & 0xFF), out += char(ch.unicode() >> 8);
    return out;
}

int csv_seeds(const QDir& dir)
{
    for (const auto& [name, table] : tables()) {
        const QByteArray gb = sheet::encode_csv(table);
        // Decoding the exported bytes, rather than joining the cells again, gives the other
        // encodings the same quoting and line ends as the GB18030 file.
        const QString text = QStringDecoder("GB18030")(gb);
        const QString base = QString::fromUtf8(name);
        // The first failed write ends the chain and the run. For the CR variant a copy is changed,
        // because replace() works in place. Working on raw GB18030 bytes is possible as neither CR
        // nor LF occurs inside a multi-byte character; line breaks within quoted cells are turned
        // as well.
        if (!write(dir, base + ".gb18030.csv", gb) || !write(dir, base + ".utf16.csv", utf16(text, true)) ||
            !write(dir, base + ".utf8.csv", text.toUtf8()) ||
            !write(dir, base + ".utf8_mark.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8()) ||
            !write(dir, base + ".utf32le.csv", csv_encodings::utf32_with_mark<false>(text)) ||
            !write(dir, base + ".utf32be.csv", csv_encodings::utf32_with_mark<true>(text)) ||
            !write(dir, base + ".cr.csv", QByteArray(gb).replace("\r\n", "\r")))
            return 1;
    }
    return 0;
}

// The first sheet of the workbook at path.
QByteArray first_sheet(const QString& path)
{
    // An empty result stands for each kind of failure here: no archive, no such part, or a short
    // read. The caller takes it as an error.
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) return QByteArray();
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(za, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(za, "xl/worksheets/sheet1.xml", 0)) {
            // The unpacked size from zip_stat sets the buffer before reading, and a read of any
            // other length is thrown away rather than passed on half filled.
            out.resize(qsizetype(st.size));
            if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    // Closes the archive without writing anything back, which is all a read-only use needs.
    zip_discard(za);
    return out;
}

int xlsx_seeds(const QDir& dir)
{
    std::vector<QString> books;
    for (const auto& [name, table] : tables()) {
        const QString path = dir.filePath(QString::fromUtf8(name) + ".xlsx");
        sheet::XlsxOptions options;
        // Just the "records" table gets borders and fills, so the corpus holds both styled and
        // plain workbooks. The fill list needs one entry per cell, and 0x00FF00 is green whether
        // red or blue is taken as the first byte.
        options.borders = std::strcmp(name, "records") == 0;
        if (options.borders) options.fills.assign(table.cells.size(), 0x00FF00);
        if (!sheet::write_xlsx(path, QString::fromUtf8(name), table, options).saved) return 1;
        books.push_back(path);
    }
    // Must stay the last entry, as books.back() is what gets written here and encrypted further
    // down.
    books.push_back(dir.filePath(QStringLiteral("reader_tests.xlsx")));
    if (!workbook::write(books.back())) return 1;
    // Sets the sheet XML beside its workbook under the same base name: records.xlsx gives
    // records.xml.
    for (const QString& path : books) {
        const QByteArray xml = first_sheet(path);
        if (xml.isEmpty() || !write(dir, QFileInfo(path).completeBaseName() + ".xml", xml)) return 1;
    }
    const QByteArray package = test_files::bytes(books.back());
    if (package.isEmpty()) return 1;
    using package_encryption::Scheme;
    // The password is the one Excel tries by itself, so a reader that knows it can open these
    // files without asking. One package goes through both schemes, which leaves the encryption as
    // the difference between the two seeds.
    for (const auto& [scheme, what] : {std::pair{Scheme::Agile, "agile"}, std::pair{Scheme::Standard, "standard"}})
        if (!write(dir, QStringLiteral("encrypted_%1.xlsx").arg(QString::fromUtf8(what)),
                   package_encryption::encrypted(package, scheme, QStringLiteral("VelvetSweatshop"))))
            return 1;
    return 0;
}

}  // namespace

// Builds the workbooks in memory first and writes them together at the end, so a failed write
// returns 1 with the earlier files already in place.
int xls_seeds(const QDir& dir)
{
    using xls_fixture::Book;
    std::vector<std::pair<QString, QByteArray>> books;
    for (const auto& [name, table] : tables()) {
        Book book;
        const int rows = int(table.cells.size()) / table.columns;
        xls_fixture::Sheet& s = book.add(QString::fromUtf8(name), quint32(rows), quint16(table.columns));
        // Row and column follow from the flat index: in "records", with 6 columns, index 8 is row
        // 1, column 2, the first "L1". Numbers and dates go in as text here; the books below use
        // typed cells.
        for (int i = 0; i < int(table.cells.size()); ++i)
            book.text(s, i / table.columns, i % table.columns, QString::fromStdString(table.cells[std::size_t(i)]));
        books.emplace_back(QString::fromUtf8(name), xls_fixture::compound(book.stream()));
    }
    {
        Book book;
        xls_fixture::Sheet& s = book.add(QStringLiteral("长文本"), 3, 2);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.text(s, 0, 1, QStringLiteral("文本"));
        book.integer(s, 1, 0, 1);
        // 9000 characters take 18000 bytes as UTF-16, more than the 8224 a BIFF8 record can hold,
        // so the text has to run on into CONTINUE records.
        book.text(s, 1, 1, QString(9000, QChar(u'中')), 3, 40);
        book.integer(s, 2, 0, 2);
        // 8400 characters pass that limit even at one byte each, this time in a label cell.
        book.label(s, 2, 1, QStringLiteral("ab").repeated(4200));
        books.emplace_back(QStringLiteral("long_texts"), xls_fixture::compound(book.stream()));
    }
    {
        Book book;
        // Day numbers in this book count from 1904 instead of 1900, so a reader that overlooks the
        // flag gets dates about four years off.
        book.base1904 = true;
        xls_fixture::Sheet& s = book.add(QStringLiteral("日期"), 2, 4);
        // Takes two formats by their built-in number and one by its pattern, so both ways of
        // finding out that a number is a date are met.
        const quint16 day = book.format(14), own = book.format(QStringLiteral("yyyy\\-mm\\-dd hh:mm")),
                      time = book.format(21);
        for (int c = 0; c < 4; ++c) book.text(s, 0, c, QStringLiteral("列%1").arg(c));
        // The fraction is the time of day: .5 is noon, and 0.75 below is 18:00. The -1 in the next
        // cell lies before the first day of the calendar.
        book.number(s, 1, 0, 45000.5, day);
        book.integer(s, 1, 1, -1, own);
        book.number(s, 1, 2, 0.75, time);
        book.boolerr(s, 1, 3, 1);
        books.emplace_back(QStringLiteral("days"), xls_fixture::compound(book.stream()));
    }
    {
        Book book;
        // The brackets in [h] ask for elapsed hours that do not wrap at 24: the 1.0625 days below
        // are 25:30:00.
        const quint16 day = book.format(14), time = book.format(QStringLiteral("[h]:mm:ss"));
        xls_fixture::Sheet& s = book.add(QStringLiteral("公式"), 4, 4);
        for (int c = 0; c < 4; ++c) book.text(s, 0, c, QStringLiteral("列%1").arg(c));
        book.formula(s, 1, 0, 1);
        book.formula(s, 1, 1, QStringLiteral("客户2"));
        // In the 1900 calendar 46086 is 2026-03-05, a date that the "records" table carries as
        // text.
        book.formula(s, 1, 2, 46086, day);
        book.formula(s, 1, 3, 1.0625, time);
        // A text result of 10000 bytes, again too long for a single record.
        book.formula(s, 2, 0, QString(5000, QChar(u'中')));
        // The argument after the column picks the kind of stored result: 1 a truth value, 2 an
        // error, 3 an empty one, and 0 a text, which should follow in a record of its own.
        book.formula_result(s, 2, 1, 1, 1);
        book.formula_result(s, 2, 2, 2, 0x07);
        book.formula_result(s, 2, 3, 3);
        book.formula_result(s, 3, 0, 0);  // a text whose STRING record is missing
        books.emplace_back(QStringLiteral("formulas"), xls_fixture::compound(book.stream()));
        // The same, encrypted with Excel's built-in password by each scheme.
        for (const auto& [scheme, what] :
             {std::pair{xls_encryption::Scheme::Rc4, "rc4"}, std::pair{xls_encryption::Scheme::CryptoApi, "cryptoapi"},
              std::pair{xls_encryption::Scheme::Xor, "xor"}})
            books.emplace_back(QStringLiteral("formulas_") + QString::fromLatin1(what),
                               xls_fixture::compound(xls_encryption::encrypt(book.stream(), scheme)));
    }
    {
        // The older format stores texts as bytes in a code page, not as UTF-16. 936 is the Windows
        // code page for simplified Chinese, which the cell texts below need.
        Book book(5, 936);
        xls_fixture::Sheet& s = book.add(QStringLiteral("旧"), 3, 2);
        book.text(s, 0, 0, QStringLiteral("名称"));
        book.text(s, 0, 1, QStringLiteral("值"));
        book.text(s, 1, 0, QStringLiteral("轴套"));
        book.boolerr(s, 1, 1, 0x07, true);
        book.formula(s, 2, 0, QStringLiteral("垫圈"));
        book.formula(s, 2, 1, 2.5);
        books.emplace_back(QStringLiteral("biff5"), xls_fixture::compound(book.stream()));
    }
    for (const auto& [name, bytes] : books)
        if (!write(dir, name + QStringLiteral(".xls"), bytes)) return 1;
    return 0;
}

// Exit status 2 means a wrong call, 1 that the folder or a seed could not be written, and 0
// success, so a script can tell them apart.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s docx|csv|xlsx|xls FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    // Makes missing parent folders too and succeeds when the folder is already there, so the
    // command can be repeated.
    if (!QDir().mkpath(dir.path())) return 1;
    // A std::string makes the comparisons below look at the text; comparing argv[1] itself would
    // compare addresses.
    const std::string kind = argv[1];
    if (kind == "docx") return docx_seeds(dir);
    if (kind == "csv") return csv_seeds(dir);
    if (kind == "xlsx") return xlsx_seeds(dir);
    if (kind == "xls") return xls_seeds(dir);
    std::fprintf(stderr, "no seeds of the kind %s\n", argv[1]);
    return 2;
}
