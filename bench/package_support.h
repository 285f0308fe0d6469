// The .docx packages of the word benchmarks: the parts of a minimal package
// around a main document, written as a zip, and the bare handling they are
// compared against: every part unzipped into memory, in package order.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using PackageParts = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] inline void fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(path));
    std::exit(1);
}

// Content types, the package relationships, the main document, its (empty)
// relationships and a padded styles part.
inline PackageParts package_parts(std::string document_xml)
{
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", std::move(document_xml)},
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>"},
        {"word/styles.xml", std::string(20000, ' ') + "<w:styles/>"},
    };
}

// Zips the parts, in order, into a file at path; ends the program when it cannot.
inline void write_package(const QString& path, const PackageParts& parts)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) fail("cannot create", path);
    for (const auto& [name, data] : parts)
        if (zip_file_add(za, name.c_str(), zip_source_buffer(za, data.data(), data.size(), 0), 0) < 0)
            fail("cannot add a part to", path);
    if (zip_close(za) != 0) fail("cannot write", path);
}

// Reads the file and unpacks every part; ends the program when it cannot.
inline PackageParts unzip_all(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) fail("bare: cannot read", path);
    const QByteArray bytes = in.readAll();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_t* src =
        zip_open_from_source(zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &ze), ZIP_RDONLY, &ze);
    if (!src) fail("bare: no zip package:", path);
    PackageParts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(src, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(src, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(src, i, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        parts.emplace_back(st.name, std::move(data));
    }
    zip_discard(src);
    return parts;
}

}  // namespace bench
