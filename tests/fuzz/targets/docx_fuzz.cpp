// Feeds each input to the docx layer as a .docx file: open, walk the tables
// and the texts of their cells, write into cells (a picture too), copy a
// table onto a page, read every part, save, and open the saved copy again. A
// saved copy that cannot be opened counts as a finding.
//
// An input that starts as a zip does ("PK"), or as a compound file does (a
// document with a password, a Word 97-2003 one), is the file itself; any other is
// the main document, put into a package with the parts a template has, so
// that the XML is mutated where a checksum would refuse the changes.
#include "platform/word/word.h"
#include "scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Rows, cells and tables looked at per input: enough to reach every kind of
// content, few enough to keep the runs fast.
constexpr int kTables = 8;
constexpr int kRows = 16;
constexpr int kCells = 16;
constexpr int kParts = 64;

QString folder;
QString picture;  // a small PNG placed into a cell of each document

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
constexpr const char* kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Writes data as the main document of a package at path.
bool write_package(const QString& path, const uint8_t* data, size_t size)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    const std::pair<const char*, std::pair<const void*, size_t>> parts[] = {
        {"[Content_Types].xml", {kContentTypes, std::strlen(kContentTypes)}},
        {"_rels/.rels", {kPackageRelationships, std::strlen(kPackageRelationships)}},
        {"word/document.xml", {data, size}},
    };
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(za, bytes.first, bytes.second, 0);
        if (!src || zip_file_add(za, name, src, 0) < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0 || (zip_discard(za), false);
}

void walk(const word::Document& doc)
{
    int tables = 0;
    for (const word::Table& table : doc.tables()) {
        if (++tables > kTables) break;
        (void)table.columns();
        int listed = 0;
        for (const word::Row& row : table.all_rows()) {
            if (++listed > kRows) break;
            (void)row.cells();
        }
        const int rows = std::min(table.rows(), kRows);
        for (int r = 1; r <= rows; ++r) {
            const int cells = std::min(table.cells_in_row(r), kCells);
            for (int c = 1; c <= cells + 1; ++c) {
                const std::optional<word::Cell> cell = table.cell(r, c);
                if (!cell) continue;
                (void)cell->text();
                (void)cell->width();
                (void)cell->height();
            }
        }
    }
}

void write(word::Document& doc)
{
    std::optional<word::Table> first = doc.table(1);
    if (!first) return;
    if (std::optional<word::Cell> cell = first->cell(1, 2)) (void)cell->set_picture(picture, 12, 8);
    if (std::optional<word::Cell> cell = first->cell(1, 1)) {
        cell->set_text(QStringLiteral("值\t1\n2"));
        cell->set_shading(0x123456);
        cell->set_alignment(word::Alignment::Center);
        cell->set_space_before_lines(1.5);
    }
    if (first->cells_in_row(1) >= 3) (void)first->merge_cells(1, 2, 3);
    word::Table copy = doc.append_page_copy(*first);
    if (std::optional<word::Cell> cell = copy.cell(first->rows(), 1)) cell->set_text(QStringLiteral("副本"));
}

}  // namespace

// The files of each run go into DOCX_FUZZ_DIR, else a folder of its own in
// /dev/shm (or the temporary folder).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = fuzz::scratch_folder("DOCX_FUZZ_DIR", "docx_fuzz");
    picture = QDir(folder).filePath(QStringLiteral("picture.png"));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    if (!image.save(picture, "png")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = QDir(folder).filePath(QStringLiteral("in.docx"));
    const QString out = QDir(folder).filePath(QStringLiteral("out.docx"));
    if (size >= 2 && ((data[0] == 'P' && data[1] == 'K') || (data[0] == 0xD0 && data[1] == 0xCF))) {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    } else if (!write_package(in, data, size)) {
        std::abort();
    }
    (void)word::is_word97_file(in);
    word::Result<word::Document> doc = word::Document::open(in);
    if (!doc) return 0;
    walk(*doc);
    int parts = 0;
    for (const QString& name : doc->part_names()) {
        if (++parts > kParts) break;
        (void)doc->part_bytes(name);
    }
    write(*doc);
    walk(*doc);
    QFile::remove(out);
    const word::Status saved = doc->save_as(out);
    if (saved) {
        word::Result<word::Document> again = word::Document::open(out);
        if (!again) {
            std::fprintf(stderr, "the saved copy cannot be opened: %s\n", qPrintable(again.error));
            std::abort();
        }
        walk(*again);
    }
    QFile::remove(out);
    return 0;
}
