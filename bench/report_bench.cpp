// Cost of filling a report: a template of one table (items across its
// columns, ten per page, the records down its rows); 500 items and ten ticked
// records give 50 pages, 2,000 items 200 pages, with a picture on every page
// and two rows below the data. Our work opens the template, copies its table
// onto the further pages, builds the plan from the cell map, applies it and
// saves the report. The bare work gives the same document with libzip and
// pugixml directly: it unpacks only the parts it changes, parses the main
// document in place, copies the table, writes the same cells by direct DOM
// edits (the picture parsed once and copied onto each page), deflates the
// changed parts at the level the project uses, stores the picture, and copies
// every other part as it is compressed, as the project does.
//
// Both fills print beside their bares with the target, and how each grows
// from 50 to 200 pages (four times the pages).
//
//   report_bench [runs]                         the comparison
//   report_bench once ours|bare 50|200 [copy]   one fill (for callgrind), kept as copy
#include "bench_support.h"
#include "package_support.h"

#include "platform/word/word.h"
#include "records/report_plan.h"
#include "records/word_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <zip.h>
#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kPerPage = 10;
constexpr int kRecords = 10;
constexpr int kRows = 2 + kRecords + 2;  // header, item names, records, two rows below the data
constexpr int kColumns = 2 + kPerPage;   // 序号, a label column, the items

void die(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

std::string cell_xml(const std::string& text)
{
    std::string xml =
        "<w:tc><w:tcPr><w:tcW w:w=\"800\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/>"
        "</w:pPr>";
    if (!text.empty()) xml += "<w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>" + text + "</w:t></w:r>";
    return xml + "</w:p></w:tc>";
}

std::string document_xml()
{
    std::string body =
        "<w:p><w:r><w:t>检验报告</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>"
        "</w:tblPr><w:tblGrid>";
    for (int c = 0; c < kColumns; ++c) body += "<w:gridCol w:w=\"800\"/>";
    body += "</w:tblGrid>";
    for (int r = 1; r <= kRows; ++r) {
        body += "<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr>";
        for (int c = 1; c <= kColumns; ++c) body += cell_xml(r == 1 && c == 1 ? "检验员" : "");
        body += "</w:tr>";
    }
    body += "</w:tbl><w:p/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

// The cell map: item names across row 2, the records down rows 3-12 with
// their ordinals in column 1, the inspector on every page, the drawing's
// picture in the top right cell, the date and the shift below the data.
std::vector<report_plan::Rule> rules()
{
    const QString across = QStringLiteral("3-%1").arg(2 + kPerPage);
    return {
        {QStringLiteral("2"), across, QStringLiteral("检验项目"), QStringLiteral("项目名称"), QString()},
        {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("检验数据"), QStringLiteral("序号"), QString()},
        {QStringLiteral("3"), across, QStringLiteral("检验数据"), QStringLiteral("数据"), QString()},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("检验表头"), QStringLiteral("检验员"), QString()},
        {QStringLiteral("1"), QString::number(kColumns), QStringLiteral("图片"), QString(), QString()},
        {QStringLiteral("/"), QStringLiteral("1"), QStringLiteral("检验表头"), QStringLiteral("日期"), QString()},
        {QStringLiteral("/"), QStringLiteral("1"), QStringLiteral("检验表尾"), QStringLiteral("班次"), QString()},
    };
}

struct Fill {
    int items = 0;
    report_plan::Input input;
};

// The ticked records of a drawing with `items` items: every fifth value out of tolerance.
Fill make_fill(int items)
{
    Fill f;
    f.items = items;
    report_plan::Input& in = f.input;
    in.orientation = report_plan::Orientation::ItemsAcross;
    in.header = 2, in.items = items, in.footer = 1;
    in.captions =
        QStringList{QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("检验员"), QStringLiteral("批号")};
    for (int i = 1; i <= items; ++i) in.captions << QString::number(i);
    in.captions << QStringLiteral("班次");
    for (int k = 1; k <= kRecords; ++k) {
        report_plan::ReportRecord r;
        r.push_back({QString::number(k), 0});
        r.push_back({QStringLiteral("2026-12-15"), 0});
        r.push_back({QStringLiteral("张三"), 0});
        r.push_back({QStringLiteral("B%1").arg(k), 0});
        for (int i = 0; i < items; ++i)
            r.push_back({QStringLiteral("10.%1").arg((i + k) % 100, 2, 10, QLatin1Char('0')), (i + k) % 5 ? 0 : 255});
        r.push_back({QStringLiteral("白"), 0});
        in.ticked.push_back(r);
    }
    in.rules = rules();
    int counted = items;
    in.pages = report_plan::page_count(in.rules, in.orientation, counted);
    in.item_columns = QStringList{QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("前缀"),
                                  QStringLiteral("图号"), QStringLiteral("系列")};
    QStringList names;
    for (int i = 1; i <= items; ++i) names << QStringLiteral("尺寸%1").arg(i);
    in.item_values = [names](const QString&) { return names; };
    in.archive_picture = [] { return QStringLiteral("\\picture\\p.png"); };
    in.field_defined = [](const QString&) { return true; };
    return f;
}

void ours(const QString& source, const Fill& fill, const QString& home, const QString& out)
{
    word::Result<word::Document> doc = word::Document::open(source);
    if (!doc) die("ours: open");
    const std::optional<word::Table> first = doc->table(1);
    for (int p = 2; p <= fill.input.pages; ++p) doc->append_page_copy(*first);
    const report_plan::Plan plan = report_plan::build(fill.input);
    word_report::apply(*doc, plan, home);
    QFile::remove(out);
    if (!doc->save_as_new(out)) die("ours: save");
}

// ---- The bare work ----------------------------------------------------------

namespace bare_work {

pugi::xml_node cell(pugi::xml_node tbl, int r, int c)
{
    pugi::xml_node tr = tbl.child("w:tr");
    for (int i = 1; tr && i < r; ++i) tr = tr.next_sibling("w:tr");
    pugi::xml_node tc = tr ? tr.child("w:tc") : pugi::xml_node();
    for (int i = 1; tc && i < c; ++i) tc = tc.next_sibling("w:tc");
    return tc;
}

// Replaces the content by one paragraph (the first, with its properties)
// holding text.
void set_text(pugi::xml_node tc, const char* text)
{
    pugi::xml_node p = tc.child("w:p");
    pugi::xml_node ppr = p.child("w:pPr");
    while (pugi::xml_node next = p.next_sibling("w:p")) tc.remove_child(next);
    for (pugi::xml_node c = p.first_child(); c;) {
        pugi::xml_node n = c.next_sibling();
        if (c != ppr) p.remove_child(c);
        c = n;
    }
    if (!*text) return;
    pugi::xml_node t = p.append_child("w:r").append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text);
}

void shade(pugi::xml_node tc)
{
    pugi::xml_node shd = tc.child("w:tcPr").append_child("w:shd");
    shd.append_attribute("w:val") = "clear";
    shd.append_attribute("w:color") = "auto";
    shd.append_attribute("w:fill") = "FF0000";
}

// The drawing the project writes for the 90 × 60 point picture at the cell's
// height of 20 points.
constexpr const char* kPicture =
    "<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:drawing "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline distT=\"0\" distB=\"0\" "
    "distL=\"0\" distR=\"0\"><wp:extent cx=\"381000\" cy=\"254000\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" "
    "b=\"0\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks "
    "noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic><a:graphicData "
    "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" "
    "name=\"Picture 1\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId1\"/><a:stretch>"
    "<a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"381000\" "
    "cy=\"254000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
    "</a:graphicData></a:graphic></wp:inline></w:drawing></root>";

std::string entry(zip_t* za, const char* name)
{
    zip_stat_t st;
    zip_file_t* f = zip_stat(za, name, 0, &st) == 0 ? zip_fopen(za, name, 0) : nullptr;
    if (!f) die("bare: a part is missing");
    std::string data(st.size, '\0');
    if (zip_fread(f, data.data(), st.size) != zip_int64_t(st.size)) die("bare: cannot read a part");
    zip_fclose(f);
    return data;
}

struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* d, size_t n) override { text.append(static_cast<const char*>(d), n); }
};

void fill(const QString& source, const Fill& fill, const QByteArray& png, const QString& out)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) die("bare: cannot read the template");
    const QByteArray bytes = in.readAll();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_t* src =
        zip_open_from_source(zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &ze), ZIP_RDONLY, &ze);
    if (!src) die("bare: no zip package");

    std::string rels = entry(src, "word/_rels/document.xml.rels");
    rels.insert(rels.rfind("</Relationships>"),
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"media/image1.png\"/>");
    std::string types = entry(src, "[Content_Types].xml");
    types.insert(types.find("<Override"), "<Default Extension=\"png\" ContentType=\"image/png\"/>");

    std::string main = entry(src, "word/document.xml");
    pugi::xml_document doc;
    doc.load_buffer_inplace(main.data(), main.size(),
                            pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
    pugi::xml_node body = doc.document_element().child("w:body");
    pugi::xml_node first = body.child("w:tbl");
    pugi::xml_node end = first.next_sibling();  // the body's last paragraph stays last
    std::vector<pugi::xml_node> tables{first};
    const int pages = fill.input.pages;
    for (int p = 2; p <= pages; ++p) {
        body.insert_child_before("w:p", end).append_child("w:r").append_child("w:br").append_attribute("w:type") =
            "page";
        body.insert_child_before("w:p", end);
        tables.push_back(body.insert_copy_before(first, end));
    }

    const report_plan::Input& input = fill.input;
    for (int i = 0; i < fill.items; ++i) {
        pugi::xml_node t = tables[std::size_t(i / kPerPage)];
        const std::string name_text = "尺寸" + std::to_string(i + 1);
        set_text(cell(t, 2, 3 + i % kPerPage), name_text.c_str());
        for (int k = 0; k < kRecords; ++k) {
            const report_plan::ReportCell& v = input.ticked[std::size_t(k)][std::size_t(4 + i)];
            pugi::xml_node tc = cell(t, 3 + k, 3 + i % kPerPage);
            set_text(tc, v.text.toUtf8().constData());
            if (v.shading) shade(tc);
        }
    }
    for (pugi::xml_node t : tables)
        for (int k = 1; k <= kRecords; ++k) set_text(cell(t, 2 + k, 1), std::to_string(k).c_str());
    pugi::xml_document picture;
    picture.load_string(kPicture);
    unsigned id = 1;
    for (pugi::xml_node t : tables) {
        set_text(cell(t, 1, 2), "张三");
        pugi::xml_node tc = cell(t, 1, kColumns);
        set_text(tc, "");
        pugi::xml_node drawing = tc.child("w:p").append_child("w:r").append_copy(picture.first_child().first_child());
        // Each picture its own id: the copy of the fragment gets the page's.
        pugi::xml_node inline_ = drawing.child("wp:inline");
        const std::string name = "Picture " + std::to_string(id);
        pugi::xml_node docpr = inline_.child("wp:docPr");
        docpr.attribute("id") = id++;
        docpr.attribute("name") = name.c_str();
        inline_.child("a:graphic")
            .child("a:graphicData")
            .child("pic:pic")
            .child("pic:nvPicPr")
            .child("pic:cNvPr")
            .attribute("name") = name.c_str();
    }
    pugi::xml_node last = tables.back();
    for (int row = kRows - 1; row <= kRows; ++row) {
        set_text(cell(last, row, 1), row == kRows - 1 ? "日期" : "班次");
        pugi::xml_node value = cell(last, row, 2);
        set_text(value, row == kRows - 1 ? "2026-12-15" : "白");
        while (pugi::xml_node next = value.next_sibling("w:tc")) value.parent().remove_child(next);
        pugi::xml_node tcpr = value.child("w:tcPr");
        tcpr.child("w:tcW").attribute("w:w") = 800 * (kColumns - 1);
        tcpr.append_child("w:gridSpan").append_attribute("w:val") = kColumns - 1;
        value.child("w:p").child("w:pPr").child("w:jc").attribute("w:val") = "both";
    }
    Writer w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);

    QFile::remove(out);
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(out).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) die("bare: cannot create the report");
    const auto add = [&](const char* name, const std::string& data) {
        const zip_int64_t i = zip_file_add(za, name, zip_source_buffer(za, data.data(), data.size(), 0), 0);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    };
    for (zip_int64_t i = 0; i < zip_get_num_entries(src, 0); ++i) {
        const char* name = zip_get_name(src, zip_uint64_t(i), 0);
        if (std::strcmp(name, "word/document.xml") == 0)
            add(name, w.text);
        else if (std::strcmp(name, "word/_rels/document.xml.rels") == 0)
            add(name, rels);
        else if (std::strcmp(name, "[Content_Types].xml") == 0)
            add(name, types);
        else
            zip_file_add(za, name, zip_source_zip(za, src, zip_uint64_t(i), 0, 0, -1), 0);
    }
    const zip_int64_t media = zip_file_add(za, "word/media/image1.png",
                                           zip_source_buffer(za, png.constData(), zip_uint64_t(png.size()), 0), 0);
    zip_set_file_compression(za, zip_uint64_t(media), ZIP_CM_STORE, 0);
    if (zip_close(za) != 0) die("bare: cannot write the report");
    zip_discard(src);
}

}  // namespace bare_work

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool once = argc > 1 && std::strcmp(argv[1], "once") == 0;
    const int runs = !once && argc > 1 ? std::max(5, atoi(argv[1])) : 21;

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("picture"));
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString picture = home.filePath(QStringLiteral("picture/p.png"));
    if (!img.save(picture)) die("cannot write the picture");
    QFile pf(picture);
    pf.open(QIODevice::ReadOnly);
    const QByteArray png = pf.readAll();
    const QString source = home.filePath(QStringLiteral("模板.docx"));
    bench::write_package(source, bench::package_parts(document_xml()));
    const QString a = home.filePath(QStringLiteral("ours.docx")), b = home.filePath(QStringLiteral("bare.docx"));

    if (once) {
        const bool bare = argc > 2 && std::strcmp(argv[2], "bare") == 0;
        const Fill f = make_fill(argc > 3 && atoi(argv[3]) == 200 ? 2000 : 500);
        if (bare)
            bare_work::fill(source, f, png, b);
        else
            ours(source, f, home.path(), a);
        if (argc > 4) {
            QFile::remove(QString::fromLocal8Bit(argv[4]));
            QFile::copy(bare ? b : a, QString::fromLocal8Bit(argv[4]));
        }
        return 0;
    }

    const Fill fifty = make_fill(500), two_hundred = make_fill(2000);
    std::printf("template: one table of %d rows x %d columns; %d ticked records; %d and %d pages; %d runs\n", kRows,
                kColumns, kRecords, fifty.input.pages, two_hundred.input.pages, runs);
    if (fifty.input.pages != 50 || two_hundred.input.pages != 200) die("unexpected page counts");

    const bench::Pair t50 = bench::paired_medians(
        runs, [&] { ours(source, fifty, home.path(), a); }, [&] { bare_work::fill(source, fifty, png, b); });
    bench::report("report of 50 pages vs bare DOM edits", t50, 1.5);
    const qint64 ours50 = QFileInfo(a).size(), bare50 = QFileInfo(b).size();
    const bench::Pair t200 = bench::paired_medians(
        runs, [&] { ours(source, two_hundred, home.path(), a); },
        [&] { bare_work::fill(source, two_hundred, png, b); });
    bench::report("report of 200 pages vs bare DOM edits", t200, 1.5);
    // Four times the pages: our work grows with them as the bare work does
    // (a big document costs a little more than its pages in memory traffic,
    // the bare's as much), so its growth is held to the bare's, within 10 %.
    const double ours_growth = t200.ours / t50.ours, bare_growth = t200.bare / t50.bare;
    std::printf("%-52s %10.2fx      bare %10.2fx      ratio %5.2f   target <= 1.1  %s\n",
                "growth from 50 to 200 pages (4x the pages)", ours_growth, bare_growth, ours_growth / bare_growth,
                ours_growth / bare_growth <= 1.1 ? "ok" : "MISSED");
    std::printf("report size: 50 pages ours %lld bytes, bare %lld; 200 pages ours %lld, bare %lld\n",
                static_cast<long long>(ours50), static_cast<long long>(bare50),
                static_cast<long long>(QFileInfo(a).size()), static_cast<long long>(QFileInfo(b).size()));
    return 0;
}
