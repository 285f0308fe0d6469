// The bare handling of a .docx package that the word benchmarks compare
// against: every part unzipped into memory, in package order.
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

// Reads the file and unpacks every part; ends the program when it cannot.
inline PackageParts unzip_all(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bare: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    const QByteArray bytes = in.readAll();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_t* src =
        zip_open_from_source(zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &ze), ZIP_RDONLY, &ze);
    if (!src) {
        std::fprintf(stderr, "bare: %s is no zip package\n", qPrintable(path));
        std::exit(1);
    }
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
