/*
 * Tests the command that turns the ticked records of an open drawing into a Word report, from a
 * cell map in the database and a .docx template. The fixture sets up both, opens the drawing and
 * takes a snapshot of the record list; a test may then change one input before it issues the
 * command. Recorders take the place of message boxes, the document opener and the busy panel, so
 * their order can be checked along with the file, which is read back through the word layer, as
 * raw XML or through LibreOffice. An existing report blocks a new one, so a test that wants a
 * second one deletes it first.
 */
#include "records/word_report.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/document_opener.h"
#include "platform/desktop/registry.h"
#include "platform/word/word.h"
#include "support/drawing_fixture.h"
#include "support/file_bytes.h"
#include "support/record_captions.h"
#include "support/report_fixture.h"
#include "support/shell_builder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// The cell map of the shared report: names and prefixes of the items down
// rows 3-5, the records' values across columns 3-5 under their ordinals, the
// inspector and the drawing's first picture on every page, and two rows for
// the date and the shift below the data.
const char* kCellMap = R"(
    INSERT INTO wordreport (序号, 系列, 名称, 图号, 报告模板, 备注) VALUES (1, 'S1', '轴', 'A1', 'rep.docx', '');
    INSERT INTO reportlist (序号, 报告模板, 行号, 列号, 类型, 数据字段, 图片) VALUES
      (1, 'rep.docx', '3-5', '1', '检验项目', '项目名称', ''),
      (2, 'rep.docx', '3-5', '2', '检验项目', '前缀', ''),
      (3, 'rep.docx', '2', '3', '检验数据', '序号', ''),
      (4, 'rep.docx', '3-5', '3-5', '检验数据', '数据', ''),
      (5, 'rep.docx', '1', '2', '检验表头', '检验员', ''),
      (6, 'rep.docx', '1', '6', '图片', '', NULL),
      (7, 'rep.docx', '/', '1', '检验表头', '日期', ''),
      (8, 'rep.docx', '/', '1', '检验表尾', '班次', ''),
      (9, 'rep.docx', '1', '4', '检验表尾', '不存在', '');
    UPDATE sizebase_data SET 前缀 = '\picture\A1\b.png' WHERE 图号 = 'A1' AND 序号 = 1;
)";

// Gives every test its own folder, drawing, template and ticked record list. The members have to
// be public: the arrange functions of the refusal cases are plain functions outside the class and
// change them directly.
class WordReport : public ::testing::Test {
public:
    // The order matters: the database must exist before the cell map goes in, the pictures and the
    // template before a report is run, and the drawing must be open in the shell before listed()
    // can read its records.
    void SetUp() override
    {
        fixture::build(home);
        exec_sql(home.system_db(), QString::fromUtf8(kCellMap));
        picture(QStringLiteral("a.png"), 60, 40);
        picture(QStringLiteral("b.png"), 30, 30);
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Template")));
        // Seven rows by six columns match kCellMap: rows 1 and 2 for the header, 3 to 5 for the
        // data, 6 and 7 for the "/" entries. Only cell (1,1) has text, so anything found elsewhere
        // was put there by the command.
        docx::grid_template(template_path(), 7, 6, {{{1, 1}, QStringLiteral("检验员")}});
        shell = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"), {2, 3, 2});
        list = listed();
    }
    // The clock is shared by the whole process, so it is reset with a null time here; a day set
    // for one test would otherwise reach the next one.
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Saves a one-coloured image in the drawing's picture folder. The width and height are what
    // the extent checks are worked out from; the content does not matter.
    void picture(const QString& name, int w, int h)
    {
        // mkpath also succeeds when the folder is already there, so the second picture needs no
        // special case.
        QDir(home.path()).mkpath(QStringLiteral("picture/A1"));
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::green);
        ASSERT_TRUE(img.save(home.file(QStringLiteral("picture/A1/") + name)));
    }
    QString template_path() const { return home.file(QStringLiteral("Template/rep.docx")); }
    // The name is fixed: drawing number, underscore, month and day. It holds only while the
    // program's clock stands at 15 December.
    QString report() const { return home.file(QStringLiteral("export/A1_1215.docx")); }

    // Today's records as the record list shows them, every one ticked.
    word_report::ListSnapshot listed() const
    {
        word_report::ListSnapshot s;
        // Has to agree with the caption list, since the command turns down a list with another
        // number of columns; the "layout" refusal sets it to 8 to get there.
        s.column_count = int(record_captions::kList.size());
        s.captions = record_captions::kList;
        const auto value_lists = [](const QString& name) {
            db::Connection c = fun_ml::connect(fun_ml::system_db_path());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
        for (const saving::ListRow& row : size_input::inputdata(shell, record_captions::kCells, value_lists)) {
            s.rows.push_back(row);
            // The ticks run parallel to the rows, one flag for each row in the same order, so both
            // are pushed together.
            s.ticked.push_back(true);
        }
        return s;
    }

    // Issues the command with the fixture's current state and logs each change of the busy panel,
    // so busy reads {true, false} after a run that showed it once and hid it again, and stays
    // empty when the command stops earlier.
    word_report::Outcome run()
    {
        return word_report::dataoutputword(shell, list, record_captions::kCells, value_lists(), [this](bool shown) {
            busy.push_back(shown);
        });
    }
    static size_input::ValueListReader value_lists()
    {
        // The reader captures nothing and connects anew for each lookup, so it can outlive this
        // function and sees what a test has changed in the database by then.
        return [](const QString& name) {
            db::Connection c = fun_ml::connect(fun_ml::system_db_path());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
    }

    static word::Document open(const QString& path)
    {
        word::Result<word::Document> doc = word::Document::open(path);
        EXPECT_TRUE(doc.ok()) << doc.error.toStdString();
        // The function returns a document by value and has none to give here, and a gtest ASSERT
        // cannot be used where a value is returned, so the whole test process ends.
        if (!doc) std::abort();
        return std::move(*doc.value);
    }
    static QString text(const word::Table& t, int r, int c)
    {
        std::optional<word::Cell> cell = t.cell(r, c);
        return cell ? cell->text().chopped(2) : QStringLiteral("<none>");
    }
    // The cell must exist, because the optional is dereferenced without a check. Merged rows have
    // fewer cells: after a merge over the rest of the row only columns 1 and 2 remain.
    static pugi::xml_node tc(const word::Table& t, int r, int c) { return pugi::xml_node(t.cell(r, c)->element()); }
    static QString fill(const word::Table& t, int r, int c)
    {
        // pugixml answers a missing child or attribute with a null handle whose value is "", so a
        // cell without shading gives an empty string and not an error.
        return QString::fromUtf8(tc(t, r, c).child("w:tcPr").child("w:shd").attribute("w:fill").value());
    }
    // Returns width and height of the first picture in the cell in EMU, 12700 to the point, or
    // {-1, -1} when the cell holds none.
    static std::pair<long, long> extent(const word::Table& t, int r, int c)
    {
        const pugi::xml_node e = tc(t, r, c).find_node([](pugi::xml_node n) {
            // Matching the end of the name finds the element under whatever namespace prefix the
            // writer chose.
            return std::strcmp(n.name(), "wp:extent") == 0 || QByteArray(n.name()).endsWith(":extent");
        });
        return {e.attribute("cx").as_llong(-1), e.attribute("cy").as_llong(-1)};
    }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // shell and the recorders never outlive the folder.
    ProgramFolder home;
    ShellState shell;
    word_report::ListSnapshot list;
    // Has the same name as its namespace. A name before "::" is looked up only among namespaces
    // and types, so dialogs::Question still works inside the tests while dialogs.texts() means
    // this recorder.
    dialogs::Recorder dialogs;
    document_opener::Recorder opener;
    // The states passed to the busy callback, in order. Tests that run the command more than once
    // clear it in between, or the states of both runs would add up.
    std::vector<bool> busy;
};

TEST_F(WordReport, FillsPagesCellsShadingPicturesAndTheRowsBelowTheData)
{
    // Read before the run, so the comparison below shows that filling works on a copy.
    const QByteArray template_bytes = test_files::bytes(template_path());
    const word_report::Outcome out = run();
    ASSERT_EQ(out.result, word_report::Result::Written) << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(out.path, report());
    EXPECT_EQ(test_files::bytes(template_path()), template_bytes) << "the template is never written";
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(opener.opened, (std::vector<QString>{report()}));
    // The out-of-tolerance warning first, the undefined field while filling, the final notice last.
    EXPECT_EQ(dialogs.texts(), (QStringList{"部分导出检验数据超标", "不存在没有定义,无数据不录入", "数据已发送至报告模板"}));
    // The second text is built from the field name 不存在, which the last entry of the cell map asks
    // for and no data defines. It comes up once although two pages are filled.
    EXPECT_EQ(dialogs.calls.at(0).timeout_ms, 1500);
    EXPECT_EQ(dialogs.calls.at(1).timeout_ms, 1000);
    EXPECT_EQ(dialogs.calls.at(2).timeout_ms, 1800);

    word::Document doc = open(report());
    // Three items and two "/" rows with three data rows a page: two pages.
    ASSERT_EQ(doc.table_count(), 2);
    // Tables count from 1 and each page is one table, so table 2 is the copy made for the second
    // page.
    const word::Table p1 = *doc.table(1), p2 = *doc.table(2);
    for (const word::Table& t : {p1, p2}) {
        EXPECT_EQ(text(t, 1, 1), QStringLiteral("检验员"));
        EXPECT_EQ(text(t, 1, 2), QStringLiteral("张三")) << "the reference record: the first one out of tolerance";
        // The ordinals of the three records stand in row 2, columns 3 to 5, and are repeated on
        // the second page even though that page has no data of its own.
        EXPECT_EQ(text(t, 2, 3) + text(t, 2, 4) + text(t, 2, 5), QStringLiteral("123"));
        // The picture is 60 by 40 pixels and the cell 20 pt high: the height becomes 20 pt and the
        // width 20 * 60 / 40 = 30 pt, each times 12700 for EMU.
        EXPECT_EQ(extent(t, 1, 6), std::make_pair(30L * 12700, 20L * 12700)) << "cell height, picture's proportions";
    }
    EXPECT_EQ(text(p1, 3, 1) + text(p1, 4, 1) + text(p1, 5, 1), QStringLiteral("直径长度外观"));
    // A picture named in the prefix field is fitted to the cell and does not keep its proportions:
    // the 30 by 30 image becomes 55 * 4/5 = 44 pt wide and 20 * 2/3 = 13.3, cut to 13 pt, high.
    EXPECT_EQ(extent(p1, 3, 2), std::make_pair(44L * 12700, 13L * 12700)) << "4/5 of 55 pt by 2/3 of 20 pt";
    EXPECT_EQ(text(p1, 4, 2), QStringLiteral("L"));

    // One expected cell of page 1. An empty fill means that the cell must have no shading at all.
    struct Value {
        int r, c;
        const char* text;
        const char* fill;
    };
    // Rows are items and columns are records: {4, 3} is the second item of the first record, where
    // 20.25 is shaded FF0000, and {4, 4} the same item of the second record, where 19.85 is shaded
    // 8080FF.
    const Value values[] = {
        {3, 3, "10.02", ""},      {4, 3, "20.25", "FF0000"},  // above the upper limit
        {3, 4, "10.11", "FF0000"}, {4, 4, "19.85", "8080FF"},  // below the inner lower limit
        {5, 4, "划伤", "FF0000"},                              // not in its value list: colour field 1
        {3, 5, "/", ""},          {5, 5, "可", ""},
    };
    for (const Value& v : values) {
        EXPECT_EQ(text(p1, v.r, v.c), QString::fromUtf8(v.text)) << v.r << "," << v.c;
        EXPECT_EQ(fill(p1, v.r, v.c), QString::fromUtf8(v.fill)) << v.r << "," << v.c;
    }

    // The rows below the data go to the last page, the value merged to the row's end and justified.
    EXPECT_EQ(text(p2, 6, 1), QStringLiteral("日期"));
    EXPECT_EQ(text(p2, 6, 2), fixture::today_text());
    // Label and value are all that is left of six cells: the label keeps column 1 and the value
    // spans columns 2 to 6, hence the gridSpan of 5 below.
    EXPECT_EQ(p2.cells_in_row(6), 2);
    EXPECT_EQ(tc(p2, 6, 2).child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(), 5);
    EXPECT_STREQ(tc(p2, 6, 2).child("w:p").child("w:pPr").child("w:jc").attribute("w:val").value(), "both");
    EXPECT_EQ(text(p2, 7, 1) + text(p2, 7, 2), QStringLiteral("班次白"));
    EXPECT_EQ(p1.cells_in_row(6), 6) << "the first page keeps its rows";

    // The copy sits on a page of its own.
    const QByteArray xml = docx::part_of(report(), QStringLiteral("word/document.xml"));
    // One break for two pages. The two position checks that follow put it after the end of the
    // first table and before the start of the last, so neither a leading nor a trailing blank page
    // can pass.
    EXPECT_EQ(xml.count("w:type=\"page\""), 1);
    EXPECT_LT(xml.indexOf("</w:tbl>"), xml.indexOf("w:type=\"page\""));
    EXPECT_LT(xml.indexOf("w:type=\"page\""), xml.lastIndexOf("<w:tbl>"));
}

// A Word-made template keeps the font of its empty cells on their paragraph
// marks: every value written takes it, as it takes that of a run in the cell.
TEST_F(WordReport, ValuesTakeTheFormattingOfTheCellsRunElseOfItsParagraphMark)
{
    const QString rpr = QStringLiteral(
        R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/><w:b/><w:color w:val="C00000"/>)"
        R"(<w:sz w:val="16"/>)");
    // The same properties as rpr in the short form that docx::run_format gives back, so one string
    // compares font, weight, colour and size together.
    const QString expected = QStringLiteral("rFonts=Times New Roman b color=C00000 sz=16");
    for (const bool as_run : {false, true}) {
        SCOPED_TRACE(as_run ? "blank cells hold a formatted run" : "blank cells formatted on the mark only");
        // Without this the second pass would end as Kept, because the report of the first pass is
        // still there.
        QFile::remove(report());
        docx::grid_template(template_path(), 7, 6, {{{1, 1}, QStringLiteral("检验员")}}, 1100, 400, {rpr, as_run});
        ASSERT_EQ(run().result, word_report::Result::Written) << dialogs.texts().join(" | ").toStdString();
        word::Document doc = open(report());
        ASSERT_EQ(doc.table_count(), 2);
        const word::Table p1 = *doc.table(1), p2 = *doc.table(2);
        // The inspector, an ordinal, an item name, values, and the rows below the data.
        struct At {
            // A reference is enough, since p1 and p2 live longer than the list of cells.
            const word::Table& t;
            int r, c;
        };
        for (const At& a : {At{p1, 1, 2}, At{p1, 2, 3}, At{p1, 3, 1}, At{p1, 3, 3}, At{p1, 5, 4}, At{p2, 1, 2},
                            At{p2, 6, 1}, At{p2, 6, 2}, At{p2, 7, 2}}) {
            SCOPED_TRACE(testing::Message()
                         << "cell " << a.r << "," << a.c << " " << text(a.t, a.r, a.c).toStdString());
            EXPECT_FALSE(text(a.t, a.r, a.c).trimmed().isEmpty());
            EXPECT_EQ(docx::run_format(tc(a.t, a.r, a.c)), expected);
        }
        if (!as_run) {
            // The value's run gets a copy of the formatting and the mark must not lose its own.
            // This is checked only in the pass where the mark was the source.
            const pugi::xml_node mark = tc(p1, 3, 3).child("w:p").child("w:pPr").child("w:rPr");
            EXPECT_STREQ(mark.child("w:sz").attribute("w:val").value(), "16") << "the mark keeps its own";
        }
    }
}

// The cell (r, c) of the first table of a main document replaced by tc.
void replace_cell(QByteArray& document, int r, int c, const QByteArray& tc)
{
    qsizetype at = -1;
    // Rows and columns count from 1. Starting at -1, each search goes on one character after the
    // last hit, so (1,2) is the first row tag and then the second cell tag after it. The search
    // runs over plain text and would go on into the next row, so c must lie within the row.
    for (int i = 0; i < r; ++i) at = document.indexOf("<w:tr>", at + 1);
    for (int i = 0; i < c; ++i) at = document.indexOf("<w:tc>", at + 1);
    ASSERT_GE(at, 0);
    // The cell ends at the first closing tag after its start, so it must not hold a nested table.
    const qsizetype end = document.indexOf("</w:tc>", at) + qsizetype(std::strlen("</w:tc>"));
    document.replace(at, end - at, tc);
}

// A Word-made template whose inspector's cell is a control bound to the
// document's author, whose inspector label carries a comment, and whose
// ordinals' cell holds an empty run under a formatted mark: on every page
// the values show, formatted by the mark, and the comment is the page's own.
TEST_F(WordReport, BoundCellsCommentsAndEmptyRunsShowTheValuesOnEveryPage)
{
    QByteArray document =
        docx::document_xml(QStringLiteral("<w:p><w:r><w:t>检验报告</w:t></w:r></w:p>") +
                           docx::grid_table(7, 6, {{{1, 1}, QStringLiteral("检验员")}}) + QStringLiteral("<w:p/>"));
    // The comment's range and its reference both use id 0. Each replacement holds exactly one
    // plain cell tag, so the cells replaced after it are still counted correctly.
    replace_cell(document, 1, 1,
                 R"(<w:tc><w:p><w:commentRangeStart w:id="0"/><w:r><w:t>检验员</w:t></w:r>)"
                 R"(<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r></w:p></w:tc>)");
    // The control wraps the whole cell, so the cell is no direct child of its row. Word refills a
    // bound control from the property it points to, so a value written inside would give way to
    // "Test User" if the binding stayed.
    replace_cell(document, 1, 2,
                 R"(<w:sdt><w:sdtPr><w:alias w:val="作者"/><w:id w:val="-1302524373"/>)"
                 R"(<w:dataBinding w:prefixMappings="xmlns:ns0='http://purl.org/dc/elements/1.1/' )"
                 R"(xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/core-properties'" )"
                 R"(w:xpath="/ns1:coreProperties[1]/ns0:creator[1]" )"
                 R"(w:storeItemID="{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"/><w:text/></w:sdtPr><w:sdtContent>)"
                 R"(<w:tc><w:tcPr><w:tcW w:w="1100" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>Test User</w:t></w:r>)"
                 R"(</w:p></w:tc></w:sdtContent></w:sdt>)");
    // The run is there but empty and without formatting of its own, while the mark is bold and
    // coloured; the value has to take the mark's formatting and not the run's lack of it.
    replace_cell(document, 2, 3,
                 R"(<w:tc><w:tcPr><w:tcW w:w="1100" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:rPr><w:b/>)"
                 R"(<w:color w:val="C00000"/></w:rPr></w:pPr><w:r><w:t/></w:r></w:p></w:tc>)");
    docx::Parts parts = docx::parts_with(document);
    // A part counts in the package only if a relationship points to it and its content type is
    // declared. The entries go in before the closing tags, so those already present stay, and the
    // reference binding changes parts in place.
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("_rels/.rels"))
            data.replace("</Relationships>",
                         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/)"
                         R"(relationships/metadata/core-properties" Target="docProps/core.xml"/></Relationships>)");
        if (name == QLatin1String("word/_rels/document.xml.rels"))
            data.replace("</Relationships>",
                         R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/comments" Target="comments.xml"/></Relationships>)");
        if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>",
                         R"(<Override PartName="/word/comments.xml" ContentType="application/)"
                         R"(vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>)"
                         R"(<Override PartName="/docProps/core.xml" )"
                         R"(ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>)");
    }
    parts.push_back({QStringLiteral("word/comments.xml"),
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments )"
                     R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:comment w:id="0" )"
                     R"(w:author="审核"><w:p><w:r><w:t>签字</w:t></w:r></w:p></w:comment></w:comments>)"});
    parts.push_back({QStringLiteral("docProps/core.xml"),
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><cp:coreProperties )"
                     R"(xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
                     R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Test User</dc:creator>)"
                     R"(<dc:title>Test Title</dc:title></cp:coreProperties>)"});
    docx::package(template_path(), parts);

    ASSERT_EQ(run().result, word_report::Result::Written) << dialogs.texts().join(" | ").toStdString();
    word::Document doc = open(report());
    ASSERT_EQ(doc.table_count(), 2);
    const QByteArray xml = docx::part_of(report(), QStringLiteral("word/document.xml"));
    // Only the binding goes; the alias count below shows that the control itself is still there
    // once a page.
    EXPECT_FALSE(xml.contains("dataBinding"));
    EXPECT_EQ(xml.count("<w:alias w:val=\"作者\"/>"), 2) << "the control stays on every page";
    // A set, so that two pages sharing one comment id would leave a single entry and fail the size
    // check below.
    std::set<std::string> comment_ids;
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE(testing::Message() << "page " << t);
        const word::Table page = *doc.table(t);
        EXPECT_EQ(text(page, 1, 2), QStringLiteral("张三"));
        EXPECT_EQ(text(page, 2, 3), QStringLiteral("1"));
        EXPECT_EQ(docx::run_format(tc(page, 2, 3)), QStringLiteral("b color=C00000"));
        const pugi::xml_node reference = tc(page, 1, 1).select_node(".//w:commentReference").node();
        // The start of the range and the reference must have been renumbered together, or the
        // copy's comment would be anchored to the other page's text.
        EXPECT_STREQ(tc(page, 1, 1).select_node(".//w:commentRangeStart").node().attribute("w:id").value(),
                     reference.attribute("w:id").value());
        comment_ids.insert(reference.attribute("w:id").value());
    }
    EXPECT_EQ(comment_ids.size(), 2u);
    pugi::xml_document comments;
    const QByteArray comments_xml = docx::part_of(report(), QStringLiteral("word/comments.xml"));
    ASSERT_TRUE(comments.load_buffer(comments_xml.constData(), size_t(comments_xml.size())));
    // Each id used in the document needs its own entry in comments.xml; a new number without a
    // copied comment would point nowhere.
    for (const std::string& id : comment_ids)
        EXPECT_TRUE(comments.select_node(("//w:comment[@w:id='" + id + "']").c_str())) << id;

    // The XML checks above have run by now, so without LibreOffice only the check of the text as
    // shown is left out.
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "LibreOffice missing";
    QTemporaryDir out;
    const QString txt = docx::Office::convert(report(), QStringLiteral("txt:Text"), out.path());
    ASSERT_FALSE(txt.isEmpty());
    const QString shown = QString::fromUtf8(test_files::bytes(txt));
    // Once for each page. The next check fails if the author property still showed through in
    // place of the written value.
    EXPECT_EQ(shown.count(QStringLiteral("张三")), 2) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Test User"))) << shown.toStdString();
}

// A Word-made template whose inspector's cell lies in a content control that
// shows its placeholder, and whose first value cell holds such a control
// inline, the placeholder in the grey style a Chinese Word gives it: on every
// page the values are no placeholders and take the cell's formatting.
TEST_F(WordReport, ValuesWrittenOverPlaceholdersShowAsValuesOnEveryPage)
{
    QByteArray document =
        docx::document_xml(QStringLiteral("<w:p><w:r><w:t>检验报告</w:t></w:r></w:p>") +
                           docx::grid_table(7, 6, {{{1, 1}, QStringLiteral("检验员")}}) + QStringLiteral("<w:p/>"));
    // The flag w:showingPlcHdr marks the content as a prompt and not as a value, so it must go
    // wherever a value is written.
    const QByteArray showing = R"(<w:sdtPr><w:id w:val="-5"/><w:placeholder><w:docPart w:val="DefaultPlaceholder"/>)"
                               R"(</w:placeholder><w:showingPlcHdr/><w:text/></w:sdtPr>)";
    const QByteArray placeholder =
        R"(<w:r><w:rPr><w:rStyle w:val="a3"/></w:rPr><w:t>单击或点击此处输入文字。</w:t></w:r>)";
    // This formatting differs from the grey of the placeholder style, so the run checks below tell
    // which of the two a written value took.
    const QByteArray mark = R"(<w:pPr><w:rPr><w:b/><w:color w:val="C00000"/></w:rPr></w:pPr>)";
    // Here the control encloses the cell, while in the next replacement it sits inside the cell's
    // paragraph. The two checks for the flag further down match these two forms.
    replace_cell(document, 1, 2,
                 "<w:sdt>" + showing + R"(<w:sdtContent><w:tc><w:tcPr><w:tcW w:w="1100" w:type="dxa"/></w:tcPr><w:p>)" +
                     mark + placeholder + "</w:p></w:tc></w:sdtContent></w:sdt>");
    replace_cell(document, 3, 3,
                 R"(<w:tc><w:tcPr><w:tcW w:w="1100" w:type="dxa"/></w:tcPr><w:p>)" + mark + "<w:sdt>" + showing +
                     "<w:sdtContent>" + placeholder + "</w:sdtContent></w:sdt></w:p></w:tc>");
    docx::Parts parts = docx::parts_with(document);
    // Defines the style that the placeholder runs name, so that a3 really gives them grey text.
    for (auto& [name, data] : parts)
        if (name == QLatin1String("word/styles.xml"))
            data.replace("</w:styles>",
                         R"(<w:style w:type="character" w:styleId="a3"><w:name w:val="Placeholder Text"/>)"
                         R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style></w:styles>)");
    docx::package(template_path(), parts);

    ASSERT_EQ(run().result, word_report::Result::Written) << dialogs.texts().join(" | ").toStdString();
    word::Document doc = open(report());
    ASSERT_EQ(doc.table_count(), 2);
    // The value cell of page 2 gets no value (the drawing's items fill page
    // 1): it stays a placeholder.
    struct At {
        int t, r, c;
        bool written;
    };
    for (const At& a : {At{1, 1, 2, true}, At{2, 1, 2, true}, At{1, 3, 3, true}, At{2, 3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "page " << a.t << " cell " << a.r << "," << a.c);
        const pugi::xml_node cell = tc(*doc.table(a.t), a.r, a.c);
        // For an enclosed cell the grandparent is the control itself, through its content element.
        // For an ordinary cell it is the table, which the name check below rules out.
        const pugi::xml_node around = cell.parent().parent();
        const bool shows = cell.select_node(".//w:showingPlcHdr") ||
                           (std::strcmp(around.name(), "w:sdt") == 0 && around.select_node("w:sdtPr/w:showingPlcHdr"));
        // Works both ways: written cells must have lost the flag, and the unwritten cell on page 2
        // must still have it.
        EXPECT_EQ(shows, !a.written);
        if (a.written) {
            EXPECT_FALSE(text(*doc.table(a.t), a.r, a.c).isEmpty());
            EXPECT_EQ(docx::run_format(cell).toStdString(), "b color=C00000");
        }
    }
    EXPECT_EQ(text(*doc.table(1), 1, 2), QStringLiteral("张三"));
}

TEST_F(WordReport, AnExistingReportIsKeptAndNothingIsWritten)
{
    ASSERT_EQ(run().result, word_report::Result::Written);
    const QByteArray first = test_files::bytes(report());
    // The recorders still hold the first run's success notice, opened path and busy states; left
    // in place they would make the checks on the second run fail.
    dialogs.clear();
    busy.clear();
    opener.opened.clear();

    const word_report::Outcome again = run();
    EXPECT_EQ(again.result, word_report::Result::Kept);
    EXPECT_EQ(test_files::bytes(report()), first);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(busy.empty()) << "refused before the template is opened";
    // The notice names the kept file by its place in the program folder, long enough to be read.
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("文件已存在，重新生成报告需手工删除原文件：export/A1_1215.docx"));
    EXPECT_EQ(dialogs.calls.back().style, int(dialogs::Question));
    EXPECT_EQ(dialogs.calls.back().timeout_ms, 2500);
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据已发送至报告模板")));
    // Hidden files are counted too, so a temporary file with a leading dot would also show up.
    EXPECT_EQ(QDir(home.file(QStringLiteral("export"))).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file is left behind";
}

// One reason to turn the command down: arrange spoils the prepared fixture and message is the last
// box expected. The arrange lambdas capture nothing, so that they convert to plain function
// pointers.
struct Refusal {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* what;
    void (*arrange)(WordReport&);
    const char* message;
};

class WordReportRefusal : public WordReport, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WordReportRefusal, RefusesBeforeAnythingIsWritten)
{
    // Runs after SetUp, so whatever it changes in the list or the database is what the command
    // gets to see.
    GetParam().arrange(*this);
    const word_report::Outcome out = run();
    EXPECT_EQ(out.result, word_report::Result::Refused);
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_EQ(dialogs.texts().last(), QString::fromUtf8(GetParam().message));
    // The panel is never shown for a refusal, in contrast to a failure while reading the template,
    // which shows and hides it.
    EXPECT_TRUE(busy.empty());
    EXPECT_FALSE(QFileInfo::exists(report()));
}

// In the order the command checks: each case passes the checks before it.
INSTANTIATE_TEST_SUITE_P(
    InOrder, WordReportRefusal,
    ::testing::Values(
        Refusal{"layout", [](WordReport& t) { t.list.column_count = 8; }, "表头错误"},
        Refusal{"ticks", [](WordReport& t) { t.list.ticked.assign(t.list.ticked.size(), false); },
                "需先选中导出的数据，再导出生成报告"},
        Refusal{"template",
                [](WordReport& t) { exec_sql(t.home.system_db(), QStringLiteral("DELETE FROM wordreport")); },
                "没有定义报告模板，需先在【报告设置→模板清单】中定义"},
        Refusal{"outside",
                [](WordReport& t) {
                    // The name leads out of the Template folder, and the message quotes it just as
                    // it stands in the database.
                    exec_sql(t.home.system_db(),
                             QStringLiteral("UPDATE wordreport SET 报告模板 = '../systemdata.mdb'"));
                },
                "../systemdata.mdb需保存在Template文件夹中"},
        Refusal{"doc",
                [](WordReport& t) {
                    // The .doc file really exists, so it is turned down for its format and not for
                    // being missing.
                    QFile::copy(t.template_path(), t.home.file(QStringLiteral("Template/rep.doc")));
                    exec_sql(t.home.system_db(), QStringLiteral("UPDATE wordreport SET 报告模板 = 'rep.doc'"));
                },
                "rep.doc不是docx文件：请把模板另存为.docx格式后再执行命令"},
        Refusal{"open",
                [](WordReport& t) {
                    // LibreOffice puts a file of this name beside a document it has open. The
                    // handle closes at the end of the lambda, but the empty file stays, and its
                    // presence is what counts.
                    QFile lock(t.home.file(QStringLiteral("Template/.~lock.rep.docx#")));
                    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
                },
                "rep.docx文件已打开，需退出再执行命令"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST_F(WordReport, ALayerFailureHidesTheBusyPanelAndSaysWhatFailed)
{
    // Each case replaces the template with something that cannot be read. The text in says is
    // compared as a beginning only, since the reader's own explanation may follow.
    struct Case {
        const char* what;
        // Empty means that the template is to be wrapped as an encrypted package and not
        // overwritten with fixed bytes.
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        // The template as it is, in a compound file with the names of an encrypted package.
        {"a .docx with a password", QByteArray(),
         "rep.docx读取失败：文件“rep.docx”：是设有密码的Word文档，不能打开；请先去掉它的密码"},
        {"a Word 97 file under a .docx name", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'),
         "rep.docx不是docx文件：请把模板另存为.docx格式后再执行命令"},
        {"a broken archive", QByteArray("PK\x03\x04 not really"), "rep.docx读取失败："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes.isEmpty()) {
            // Needs the intact template as its content, so this case has to come first; the later
            // ones overwrite the file for good.
            docx::encrypted_package(template_path(), test_files::bytes(template_path()));
        } else {
            // Its scope ends before the run, which closes the file and brings the bytes to disk.
            QFile f(template_path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        dialogs.clear();
        busy.clear();
        const word_report::Outcome out = run();
        EXPECT_EQ(out.result, word_report::Result::Failed);
        // The panel was already up when reading failed, so it has to be hidden on this path too,
        // or it would stay over the error box.
        EXPECT_EQ(busy, (std::vector<bool>{true, false}));
        EXPECT_TRUE(dialogs.texts().last().startsWith(QString::fromUtf8(c.says))) << dialogs.texts().last().toStdString();
        EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据已发送至报告模板")));
        EXPECT_FALSE(QFileInfo::exists(report()));
    }
}

TEST_F(WordReport, AReportThatCannotBeOpenedIsToldAsSavedAndWhere)
{
    // Makes the one attempt to open the report fail. The file has been written by then, and the
    // test expects it to stay.
    opener.answers = {false};
    ASSERT_EQ(run().result, word_report::Result::NotOpened);
    // Only the last two boxes are compared, because the notices about the data come before them.
    EXPECT_EQ(dialogs.texts().mid(dialogs.texts().size() - 2),
              (QStringList{QStringLiteral("数据已发送至报告模板"),
                           QStringLiteral("已保存到“") + report() + QStringLiteral("”，但无法打开")}));
    EXPECT_EQ(dialogs.calls.back().kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs.calls.back().style, dialogs::Exclamation);
    EXPECT_TRUE(QFileInfo::exists(report()));
}

// The report is the program's own writing: with no program for .docx (WPS
// Office installed or not) it is written all the same and told where it lies,
// the busy panel gone before the box.
TEST_F(WordReport, WithoutAProgramForDocxTheReportIsWrittenAndToldWhereItLies)
{
    QTemporaryDir config;
    // The environment belongs to the whole process, so the variable is unset again at the end of
    // the test.
    qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit());
    opener.program = false;
    // The pass without the registry value has to come first, since nothing removes the value once
    // it is written.
    for (const bool with_wps : {false, true}) {
        SCOPED_TRACE(with_wps);
        if (with_wps)
            registry::write_string(
                QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version"),
                QStringLiteral("11.1"));
        QFile::remove(report());
        dialogs.clear();
        busy.clear();
        opener.opened.clear();
        opener.answers = {false};
        // Holds the number of boxes already recorded when the panel is hidden. The command is
        // called directly here, since run() has no place for this count.
        std::size_t boxes_while_busy = 0;
        const word_report::Outcome out =
            word_report::dataoutputword(shell, list, record_captions::kCells, value_lists(), [&](bool shown) {
                busy.push_back(shown);
                if (!shown) boxes_while_busy = dialogs.calls.size();
            });
        EXPECT_EQ(out.result, word_report::Result::NotOpened);
        EXPECT_EQ(out.path, report());
        ASSERT_TRUE(QFileInfo::exists(report()));
        EXPECT_EQ(text(*open(report()).table(1), 3, 3), QStringLiteral("10.02"));
        EXPECT_EQ(opener.opened, std::vector<QString>{report()});
        // Keeps the start index of mid below from going under zero.
        ASSERT_GE(dialogs.texts().size(), 2);
        EXPECT_EQ(dialogs.texts().mid(dialogs.texts().size() - 2),
                  (QStringList{QStringLiteral("数据已发送至报告模板"),
                               QStringLiteral("已保存到“") + report() + QStringLiteral("”，但无法打开")}));
        EXPECT_EQ(dialogs.calls.back().style, dialogs::Exclamation);
        EXPECT_EQ(busy, (std::vector<bool>{true, false}));
        // The success notice and the box with the path are the last two, so at the moment of
        // hiding at least two must still have been to come: with four boxes in all, the count may
        // be 2 at most.
        EXPECT_LE(boxes_while_busy, dialogs.calls.size() - 2) << "the busy panel is hidden before the boxes";
    }
    qunsetenv("QUENVOR_CONFIG_DIR");
}

TEST_F(WordReport, PicturesOutsideTheProgramFolderOrMissingAreSkipped)
{
    // One path climbs out of the program folder and the other names a file that is not there.
    // Neither may stop the report, so the run still ends as Written.
    exec_sql(home.system_db(), QStringLiteral(R"(
        UPDATE reportlist SET 图片 = '\..\..\etc\hostname' WHERE 类型 = '图片';
        UPDATE sizebase_data SET 前缀 = '\picture\A1\missing.png' WHERE 图号 = 'A1' AND 序号 = 1;
    )"));
    ASSERT_EQ(run().result, word_report::Result::Written);
    word::Document doc = open(report());
    EXPECT_EQ(text(*doc.table(1), 1, 6), QString());
    EXPECT_EQ(text(*doc.table(1), 3, 2), QString());
    // No image part at all shows that the pictures were left out of the package and not just out
    // of the cells.
    EXPECT_TRUE(docx::part_of(report(), QStringLiteral("word/media/image1.png")).isEmpty());
}

TEST(ReportPath, TheDrawingNumberBecomesAPlainFileNameInsideTheExportFolder)
{
    // report_path is given no folder, so it takes the program folder from shared state, which this
    // object must have set up before the first call.
    ProgramFolder home;
    const QDate day(2026, 3, 15);
    const QString folder = home.file(QStringLiteral("export/"));
    // The date is added as month and day with leading zeros and without the year: 15 March gives
    // 0315.
    EXPECT_EQ(word_report::report_path(QStringLiteral("D-870"), day), folder + QStringLiteral("D-870_0315.docx"));
    // Only the separator is replaced. The two dots stay and are harmless as part of a file name,
    // since no folder step is left.
    EXPECT_EQ(word_report::report_path(QStringLiteral("../x"), day), folder + QStringLiteral(".._x_0315.docx"));
    // Each forbidden character becomes one underscore: six for those after c, and one more that
    // stands before the date, make the seven in a row.
    EXPECT_EQ(word_report::report_path(QStringLiteral("a\\b:c*?\"<>|"), day).toStdString(),
              (folder + QStringLiteral("a_b_c_______0315.docx")).toStdString());
    // A number of blanks alone gives no path at all, where a name made of the date only would be
    // shared by every such drawing.
    EXPECT_EQ(word_report::report_path(QStringLiteral("  "), day), QString());
}

TEST_F(WordReport, TheReportOpensInLibreOfficeWithItsPagesAndValues)
{
    // Needs LibreOffice for the conversion and pdfinfo, which comes with poppler-utils, for the
    // page count; where either is missing the test is skipped and not failed.
    if (docx::Office::program().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    ASSERT_EQ(run().result, word_report::Result::Written);
    QTemporaryDir out;
    const QString pdf = docx::Office::convert(report(), QStringLiteral("pdf"), out.path());
    ASSERT_FALSE(pdf.isEmpty());
    docx::kept_output(pdf);
    // Two tables must also come out as two printed pages: a table running over its page or a stray
    // break would change the count.
    EXPECT_EQ(docx::Office::pdf_pages(pdf), 2);
    // Hides the fixture's text() helper for the rest of this test. The values looked for come from
    // both pages: measurements from the first, date and shift from the last.
    const QString text = docx::pdf_text(pdf);
    for (const QString& v : {QStringLiteral("直径"), QStringLiteral("10.11"), QStringLiteral("19.85"),
                             QStringLiteral("张三"), fixture::today_text(), QStringLiteral("班次")})
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << " in\n" << text.toStdString();
}

}  // namespace
