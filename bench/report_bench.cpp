// Cost of filling a report: a template of one table (items across its
// columns, ten per page, the records down its rows), 500 items and ten ticked
// records give 50 pages, with a picture on every page and two rows below the
// data. Our work opens the template, copies its table onto 49 further pages,
// builds the plan from the cell map, applies it and saves the report. The bare
// work does the same edits on the same template with libzip and pugixml
// directly: unzip it, parse the main document, copy the table 49 times, write
// the same cells by direct DOM edits and zip the result.
//
// The same fill with 1,000 items (100 pages) shows how the work grows.
//
//   report_bench [runs]
#include "bench_support.h"
#include "package_support.h"

#include "platform/word.h"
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
    std::string xml = "<w:tc><w:tcPr><w:tcW w:w=\"800\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/>"
                      "</w:pPr>";
    if (!text.empty()) xml += "<w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>" + text + "</w:t></w:r>";
    return xml + "</w:p></w:tc>";
}

std::string document_xml()
{
    std::string body = "<w:p><w:r><w:t>检验报告</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>"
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
    in.captions = QStringList{QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("检验员"),
                              QStringLiteral("批号")};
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

struct Bare {
    pugi::xml_document doc;
    std::vector<pugi::xml_node> tables;

    static pugi::xml_node cell(pugi::xml_node tbl, int r, int c)
    {
        pugi::xml_node tr = tbl.child("w:tr");
        for (int i = 1; tr && i < r; ++i) tr = tr.next_sibling("w:tr");
        pugi::xml_node tc = tr ? tr.child("w:tc") : pugi::xml_node();
        for (int i = 1; tc && i < c; ++i) tc = tc.next_sibling("w:tc");
        return tc;
    }
    // Replaces the content by one paragraph holding text.
    static void set_text(pugi::xml_node tc, const char* text)
    {
        pugi::xml_node p = tc.child("w:p");
        pugi::xml_node ppr = p.child("w:pPr");
        while (pugi::xml_node next = p.next_sibling("w:p")) tc.remove_child(next);
        for (pugi::xml_node c = p.first_child(); c;) {
            pugi::xml_node n = c.next_sibling();
            if (c != ppr) p.remove_child(c);
            c = n;
        }
        pugi::xml_node t = p.append_child("w:r").append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(text);
    }
    static void shade(pugi::xml_node tc)
    {
        pugi::xml_node shd = tc.child("w:tcPr").append_child("w:shd");
        shd.append_attribute("w:val") = "clear";
        shd.append_attribute("w:color") = "auto";
        shd.append_attribute("w:fill") = "FF0000";
    }
};

std::string picture_xml(int id)
{
    return "<w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline><wp:extent "
           "cx=\"381000\" cy=\"254000\"/><wp:docPr id=\"" +
           std::to_string(id) +
           "\" name=\"p\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
           "<a:blip r:embed=\"rIdP\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off "
           "x=\"0\" y=\"0\"/><a:ext cx=\"381000\" cy=\"254000\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

void bare(const QString& source, const Fill& fill, const QByteArray& png, const QString& out)
{
    bench::PackageParts parts = bench::unzip_all(source);

    const int pages = fill.input.pages;
    for (auto& [name, data] : parts) {
        if (name == "word/_rels/document.xml.rels") {
            data.insert(data.rfind("</Relationships>"),
                        "<Relationship Id=\"rIdP\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                        "Target=\"media/image1.png\"/>");
            continue;
        }
        if (name == "[Content_Types].xml") {
            data.insert(data.rfind("</Types>"), "<Default Extension=\"png\" ContentType=\"image/png\"/>");
            continue;
        }
        if (name != "word/document.xml") continue;
        Bare b;
        b.doc.load_buffer(data.data(), data.size(),
                          pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
        pugi::xml_node body = b.doc.document_element().child("w:body");
        pugi::xml_node first = body.child("w:tbl");
        pugi::xml_node sect = body.child("w:sectPr");
        b.tables.push_back(first);
        for (int p = 2; p <= pages; ++p) {
            body.insert_child_before("w:p", sect).append_child("w:r").append_child("w:br").append_attribute(
                "w:type") = "page";
            body.insert_child_before("w:p", sect);
            b.tables.push_back(body.insert_copy_before(first, sect));
        }
        const report_plan::Input& in = fill.input;
        for (int i = 0; i < fill.items; ++i) {
            pugi::xml_node t = b.tables[std::size_t(i / kPerPage)];
            const std::string name_text = ("尺寸" + std::to_string(i + 1));
            Bare::set_text(Bare::cell(t, 2, 3 + i % kPerPage), name_text.c_str());
            for (int k = 0; k < kRecords; ++k) {
                const report_plan::ReportCell& v = in.ticked[std::size_t(k)][std::size_t(4 + i)];
                pugi::xml_node tc = Bare::cell(t, 3 + k, 3 + i % kPerPage);
                Bare::set_text(tc, v.text.toUtf8().constData());
                if (v.shading) Bare::shade(tc);
            }
        }
        int id = 1;
        for (pugi::xml_node t : b.tables) {
            for (int k = 1; k <= kRecords; ++k) Bare::set_text(Bare::cell(t, 2 + k, 1), std::to_string(k).c_str());
            Bare::set_text(Bare::cell(t, 1, 2), "张三");
            pugi::xml_node tc = Bare::cell(t, 1, kColumns);
            Bare::set_text(tc, "");
            pugi::xml_document fragment;
            const std::string xml = picture_xml(id++);
            fragment.load_buffer(xml.data(), xml.size());
            tc.child("w:p").child("w:r").append_copy(fragment.first_child());
        }
        pugi::xml_node last = b.tables.back();
        for (int row = kRows - 1; row <= kRows; ++row) {
            Bare::set_text(Bare::cell(last, row, 1), row == kRows - 1 ? "日期" : "班次");
            pugi::xml_node value = Bare::cell(last, row, 2);
            Bare::set_text(value, row == kRows - 1 ? "2026-12-15" : "白");
            while (pugi::xml_node next = value.next_sibling("w:tc")) value.parent().remove_child(next);
            value.child("w:tcPr").append_child("w:gridSpan").append_attribute("w:val") = kColumns - 1;
        }
        struct Writer : pugi::xml_writer {
            std::string text;
            void write(const void* d, size_t n) override { text.append(static_cast<const char*>(d), n); }
        } w;
        b.doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
        data = std::move(w.text);
    }
    parts.emplace_back("word/media/image1.png", std::string(png.constData(), std::size_t(png.size())));

    QFile::remove(out);
    bench::write_package(out, parts);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 11;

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

    const Fill fifty = make_fill(500), hundred = make_fill(1000);
    std::printf("template: one table of %d rows x %d columns; %d ticked records; %d and %d pages; %d runs\n", kRows,
                kColumns, kRecords, fifty.input.pages, hundred.input.pages, runs);
    if (fifty.input.pages != 50 || hundred.input.pages != 100) die("unexpected page counts");

    const QString a = home.filePath(QStringLiteral("ours.docx")), b = home.filePath(QStringLiteral("bare.docx"));
    const bench::Pair t50 = bench::paired_medians(
        runs, [&] { ours(source, fifty, home.path(), a); }, [&] { bare(source, fifty, png, b); });
    bench::report("report of 50 pages vs bare DOM edits", t50, 2.0);
    const bench::Pair t100 = bench::paired_medians(
        runs, [&] { ours(source, hundred, home.path(), a); }, [&] { ours(source, fifty, home.path(), a); });
    bench::report("report of 100 pages vs 50 pages", t100, 2.3);
    std::printf("report size: ours %lld bytes, bare %lld bytes\n", static_cast<long long>(QFileInfo(a).size()),
                static_cast<long long>(QFileInfo(b).size()));
    return 0;
}
