// Cost of 空格定位 on a large template: 40 tables of 50 rows × 10 columns,
// every other cell blank, marked into its copy in the export folder, beside
// the bare work that gives the same copy with libzip and pugixml directly
// (unzip the main document and parse it in place, write each blank cell's
// address into its text, serialise the document, deflate it at the program's
// level, copy the other parts over as they are stored, write the file). The
// two copies are compared before anything is timed: their main documents
// must be the same bytes.
//
// The target holds for the work on the document, timed while the wait panel
// is shown (from the answered question to the copy handed to the document
// program). The whole command is printed beside it: its checks before the
// question add the test whether the template or the copy is held open, which
// reads the kernel's lock table; the kernel lets that read wait for a grace
// period of its own (several milliseconds, whatever the document), and the
// operator meets it before the question appears.
//
// Beside it, how marking and filling grow with the rows of one tall table
// (5 columns, every other cell blank): marked by 空格定位, and filled by the
// report's placing of a text into every cell, row by row. Both visit the rows
// in order and should cost in proportion to the rows.
//
//   word_bench [runs]          the comparison, then the tall tables
//   word_bench once ours|bare  one marking (for callgrind)
//   word_bench rows N...       the tall tables of N rows only
#include "bench_support.h"
#include "package_support.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/document_opener.h"
#include "records/report_plan.h"
#include "records/word_report.h"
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
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTables = 40;
constexpr int kRows = 50;
constexpr int kColumns = 10;

[[noreturn]] void die(const char* what)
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

// Whether a text holds nothing but spaces.
bool only_spaces(const char* text)
{
    while (*text == ' ') ++text;
    return !*text;
}

// The bare marking: each cell of each table of the body whose texts are all
// spaces gets its address as the text of its first w:t (every cell of the
// template has one run with one text).
void mark(pugi::xml_node body)
{
    for (pugi::xml_node tbl = body.child("w:tbl"); tbl; tbl = tbl.next_sibling("w:tbl")) {
        int r = 0;
        for (pugi::xml_node tr = tbl.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
            ++r;
            int c = 0;
            for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
                ++c;
                pugi::xml_node t = tc.child("w:p").child("w:r").child("w:t");
                if (!only_spaces(t.text().get())) continue;
                const std::string address = "行" + std::to_string(r) + "列" + std::to_string(c);
                t.text().set(address.c_str());
            }
        }
    }
}

// The bare work: the main document unzipped, parsed in place, marked,
// serialised and deflated at the level the program uses (the fastest), every
// other part copied over as it is stored, as the program does.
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
    std::string data;
    pugi::xml_document doc;
    const zip_int64_t n = zip_get_num_entries(src, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(src, zip_uint64_t(i), 0);
        if (std::strcmp(name, "word/document.xml") != 0) {
            zip_file_add(za, name, zip_source_zip(za, src, zip_uint64_t(i), 0, 0, -1), 0);
            continue;
        }
        zip_stat_t st;
        zip_stat_index(src, zip_uint64_t(i), 0, &st);
        data.resize(st.size);
        zip_file_t* f = zip_fopen_index(src, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, data.data(), st.size) != zip_int64_t(st.size)) die("bare: read");
        zip_fclose(f);
        doc.load_buffer_inplace(data.data(), data.size(),
                                pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
        mark(doc.document_element().child("w:body"));
        doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
        const zip_int64_t added = zip_file_add(za, name, zip_source_buffer(za, w.text.data(), w.text.size(), 0), 0);
        zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(za) != 0) die("bare: close");
    zip_discard(src);
}

// The main document of a package, unpacked.
std::string main_document(const QString& path)
{
    for (const auto& [name, data] : bench::unzip_all(path))
        if (name == "word/document.xml") return data;
    die("no main document in a copy");
}

// One table of rows × kTallColumns, every other cell blank.
constexpr int kTallColumns = 5;
std::string tall_document_xml(int rows)
{
    std::string body = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < kTallColumns; ++c) body += "<w:gridCol w:w=\"1800\"/>";
    body += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < kTallColumns; ++c)
            body += "<w:tc><w:tcPr><w:tcW w:w=\"1800\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>" +
                    std::string((r + c) % 2 ? "尺寸" : "") + "</w:t></w:r></w:p></w:tc>";
        body += "</w:tr>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:tbl><w:p/><w:sectPr/></w:body></w:document>";
}

// Marks and fills tall tables of each count of rows, once each (a run of the
// old way took seconds), and prints each time beside the time per row.
void tall_tables(const QString& home, const std::vector<int>& counts, dialogs::Recorder& dialogs)
{
    std::printf("tall tables: %d columns, every other cell blank\n", kTallColumns);
    double first_mark = 0, first_fill = 0;
    int first_rows = 0;
    for (const int rows : counts) {
        const QString name = QStringLiteral("高表%1.docx").arg(rows);
        const QString source = home + QStringLiteral("/Template/") + name;
        bench::write_package(source, bench::package_parts(tall_document_xml(rows)));

        dialogs.clear();
        dialogs.yes_no = {true};
        const double mark = bench::time_us([&] {
            if (blank_cells::locate_blank_cells(name, nullptr) != blank_cells::Located::Marked) die("marking failed");
        });

        word::Result<word::Document> doc = word::Document::open(source);
        if (!doc) die("the tall template does not open");
        report_plan::Plan plan;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kTallColumns; ++c) {
                report_plan::Placement p;
                p.table = 1, p.row = r, p.column = c;
                p.text = QStringLiteral("值");
                plan.placements.push_back(p);
            }
        const double fill = bench::time_us([&] { word_report::apply(*doc, plan, home); });
        if (doc->table(1)->cell(rows, kTallColumns)->text() != QStringLiteral("值\r\a")) die("the fill missed a cell");

        if (!first_rows) first_rows = rows, first_mark = mark, first_fill = fill;
        const double grown = double(rows) / first_rows;
        std::printf("%6d rows: marked %9.1f ms (%5.1f us a row, x%.1f for x%.1f rows)", rows, mark / 1000, mark / rows,
                    mark / first_mark, grown);
        std::printf("   filled %9.1f ms (%5.1f us a row, x%.1f)\n", fill / 1000, fill / rows, fill / first_fill);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool once = argc > 1 && std::strcmp(argv[1], "once") == 0;
    const bool rows_only = argc > 1 && std::strcmp(argv[1], "rows") == 0;
    const int runs = !once && !rows_only && argc > 1 ? std::max(5, atoi(argv[1])) : 15;

    QTemporaryDir home;
    qputenv("QUENVOR_HOME", home.path().toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("Template"));
    dialogs::Recorder dialogs;
    document_opener::Recorder opener;
    if (rows_only) {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, atoi(argv[i])));
        if (counts.empty()) counts = {10000, 20000};
        tall_tables(home.path(), counts, dialogs);
        return 0;
    }
    const QString name = QStringLiteral("大模板.docx");
    const QString source = home.filePath(QStringLiteral("Template/") + name);
    bench::write_package(source, bench::package_parts(document_xml()));
    const QString copy = blank_cells::marked_copy_path(name);
    const QString bare = home.filePath(QStringLiteral("bare.docx"));

    std::vector<double> windows;  // the time the wait panel was shown, per run
    std::chrono::steady_clock::time_point shown;
    const auto busy = [&](bool on) {
        const auto now = std::chrono::steady_clock::now();
        if (on)
            shown = now;
        else
            windows.push_back(std::chrono::duration<double, std::micro>(now - shown).count());
    };
    const auto ours = [&] {
        dialogs.clear();
        dialogs.yes_no = {true};
        if (blank_cells::locate_blank_cells(name, busy) != blank_cells::Located::Marked) die("marking failed");
    };
    const auto bare_work = [&] { bare_copy(source, bare); };

    if (once) {
        if (argc > 2 && std::strcmp(argv[2], "bare") == 0)
            bare_work();
        else
            ours();
        return 0;
    }
    ours();
    bare_work();
    if (main_document(copy) != main_document(bare)) die("the bare copy differs from the program's");
    windows.clear();

    std::printf("template: %d tables x %d rows x %d columns, %lld bytes, %d runs\n", kTables, kRows, kColumns,
                static_cast<long long>(QFileInfo(source).size()), runs);
    const bench::Pair whole = bench::paired_medians(runs, ours, bare_work);
    bench::report("空格定位: the copy marked (wait panel shown)", {median(windows), whole.bare}, 2.0);
    std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f   (before the panel: %.1f us)\n",
                "the whole command, checks before the question", whole.ours, whole.bare, whole.ours / whole.bare,
                whole.ours - median(windows));
    tall_tables(home.path(), {10000, 20000}, dialogs);
    return 0;
}
