// Cost of 空格定位 on a large template: 40 tables of 50 rows × 10 columns,
// every other cell blank, marked into its copy in the export folder, beside
// the bare work on the same document done with libzip and pugixml directly
// (unzip and parse the main document, serialise it unchanged, deflate it at the
// program's level, copy the other parts over as they are stored, write the
// file).
//
//   word_bench [runs]
#include "package_support.h"
#include "platform/dialogs.h"
#include "platform/document_opener.h"
#include "recordsetup/blank_cells.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTables = 40;
constexpr int kRows = 50;
constexpr int kColumns = 10;

double time_us(const std::function<void()>& work)
{
    const auto a = std::chrono::steady_clock::now();
    work();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Pair {
    double ours = 0, bare = 0;
};

// Medians of our work and of the bare work, run by turns.
Pair paired_medians(int runs, const std::function<void()>& ours, const std::function<void()>& bare)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(time_us(ours));
        b.push_back(time_us(bare));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

void report(const char* what, const Pair& t, double target)
{
    std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f   target <= %.1f  %s\n", what, t.ours, t.bare,
                t.ours / t.bare, target, t.ours / t.bare <= target ? "ok" : "MISSED");
}

void die(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

std::string document_xml()
{
    std::string body;
    for (int t = 0; t < kTables; ++t) {
        body += "<w:p><w:r><w:t>表" + std::to_string(t + 1) + "</w:t></w:r></w:p>";
        body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < kColumns; ++c) body += "<w:gridCol w:w=\"900\"/>";
        body += "</w:tblGrid>";
        for (int r = 0; r < kRows; ++r) {
            body += "<w:tr>";
            for (int c = 0; c < kColumns; ++c) {
                body +=
                    "<w:tc><w:tcPr><w:tcW w:w=\"900\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/>"
                    "</w:pPr><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr>";
                body +=
                    (r + c) % 2 ? "<w:t>尺寸" + std::to_string(c) + "</w:t>" : "<w:t xml:space=\"preserve\"> </w:t>";
                body += "</w:r></w:p></w:tc>";
            }
            body += "</w:tr>";
        }
        body += "</w:tbl>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

// The bare work: the main document unzipped, parsed, serialised and deflated
// at the level the program uses (the fastest), every other part copied over
// as it is stored, as the program does.
void bare_copy(const QString& from, const QString& to)
{
    int code = 0;
    zip_t* src = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, &code);
    if (!src) die("bare: open");
    zip_t* za = zip_open(QFile::encodeName(to).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) die("bare: create");
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void* d, size_t n) override { text.append(static_cast<const char*>(d), n); }
    } w;
    const zip_int64_t n = zip_get_num_entries(src, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(src, zip_uint64_t(i), 0);
        if (std::string(name) != "word/document.xml") {
            zip_file_add(za, name, zip_source_zip(za, src, zip_uint64_t(i), 0, 0, -1), 0);
            continue;
        }
        zip_stat_t st;
        zip_stat_index(src, zip_uint64_t(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(src, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        pugi::xml_document doc;
        doc.load_buffer(data.data(), data.size(),
                        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
        doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
        const zip_int64_t added = zip_file_add(za, name, zip_source_buffer(za, w.text.data(), w.text.size(), 0), 0);
        zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(za) != 0) die("bare: close");
    zip_discard(src);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 15;

    QTemporaryDir home;
    qputenv("QUENVOR_HOME", home.path().toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("Template"));
    const QString name = QStringLiteral("大模板.docx");
    const QString source = home.filePath(QStringLiteral("Template/") + name);
    bench::write_package(source, bench::package_parts(document_xml()));

    dialogs::Recorder dialogs;
    document_opener::Recorder opener;
    const auto ours = [&] {
        dialogs.clear();
        dialogs.yes_no = {true};
        if (blank_cells::locate_blank_cells(name, {}) != blank_cells::Located::Marked) die("marking failed");
    };
    const auto bare = [&] { bare_copy(source, home.filePath(QStringLiteral("bare.docx"))); };

    std::printf("template: %d tables x %d rows x %d columns, %lld bytes, %d runs\n", kTables, kRows, kColumns,
                static_cast<long long>(QFileInfo(source).size()), runs);
    report("空格定位 of the template into its export copy", paired_medians(runs, ours, bare), 2.0);
    return 0;
}
