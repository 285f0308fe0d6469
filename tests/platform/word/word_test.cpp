/*
 * Exercises the Word document layer on small .docx packages that the tests build in a temporary
 * folder. A typical test writes a source package through the docx fixture, opens it, changes it
 * through table and cell handles, saves it under another name and opens that file again, so that
 * the checks read what reached the file and not what was in memory. Results are read through the
 * layer itself or straight from the parsed XML with pugixml, where order and attributes matter.
 * The picture tests build on the plain fixture and add a picture file and helpers for page copies
 * and package parts. Rows, columns and tables are numbered from 1 throughout.
 */
#include "platform/word/word.h"

#include "platform/package/package.h"

#include "support/docx_fixture.h"
#include "support/file_bytes.h"
#include "support/report_fixture.h"
#include "support/user_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

namespace {

using user_text::latin_words;

using docx::child_names;

// The blocks of a body: T table, B page-break paragraph, E empty paragraph,
// P paragraph with text, S section properties.
std::string body_blocks(pugi::xml_node body)
{
    // One letter is added for a child with one of three element names; a child with another name
    // leaves no trace in the result. "TBETES" thus reads as a table, a paragraph with a page
    // break, an empty paragraph, a table, an empty paragraph and the section properties.
    std::string blocks;
    for (pugi::xml_node c : body.children()) {
        const std::string name = c.name();
        if (name == "w:tbl") {
            blocks += 'T';
        } else if (name == "w:sectPr") {
            blocks += 'S';
        } else if (name == "w:p") {
            // The page break is asked for before the text, so a paragraph holding both counts as
            // B. A break without the type page does not make a B. E means that the paragraph has
            // no w:t at any depth, so one that holds only a drawing is an E as well.
            const bool page_break = c.select_node(".//w:br[@w:type='page']");
            blocks += page_break ? 'B' : c.select_node(".//w:t") ? 'P' : 'E';
        }
    }
    return blocks;
}

// Reaches the body as the parent of the document's first table. That needs a document with at
// least one table, and the table has to stand directly in the body: inside a content control the
// parent would be the control's content. The node returned points into the document's tree and is
// of use only while doc lives.
pugi::xml_node body_of(const word::Document& doc)
{
    return pugi::xml_node(doc.tables()[0].element()).parent();
}

// Gives a test a folder of its own and a freshly written template in it. GoogleTest constructs a
// new fixture object for each test, so a test may overwrite source without affecting the next one.
class WordDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test's body, so no test goes
        // on without a folder to write into.
        ASSERT_TRUE(dir.isValid());
        docx::report_template(source);
    }

    // Opens a document that the test needs in order to go on. ASSERT macros return without a value
    // and cannot stand in a function with a result, so the failure is recorded with its message
    // first and the process is then ended, because there would be no document to return.
    word::Document open(const QString& path)
    {
        word::Result<word::Document> doc = word::Document::open(path);
        EXPECT_TRUE(doc.ok()) << doc.error.toStdString();
        if (!doc) std::abort();
        // The document is moved out of the local result, so the caller holds the one instance that
        // was opened.
        return std::move(*doc.value);
    }

    // Has to be declared before source, whose initialiser asks it for a path; members are
    // initialised in the order of their declaration. The folder is removed with its files when the
    // fixture is destroyed.
    QTemporaryDir dir;
    // The file name is not ASCII, so the tests that open or save beside it also pass such a name
    // through the file functions.
    QString source = dir.filePath(QStringLiteral("模板.docx"));
};

// Cells are addressed by their place among the cells of a row, not by grid column. Row 2 of the
// first table shows the difference: its first cell covers grid columns 1 and 2, so cell 2 is the
// one in grid column 3 and there is no cell 3. A cell's text is its paragraphs, each closed by \r,
// followed by \a.
TEST_F(WordDocument, TablesCellsAndTheirTextsAsWordAddressesThem)
{
    word::Document doc = open(source);
    const std::vector<word::Table> tables = doc.tables();
    // Stops the test if the count differs, since both entries are indexed right after.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].columns(), 3);
    EXPECT_EQ(tables[1].rows(), 2);
    EXPECT_EQ(tables[1].columns(), 10);

    struct Case {
        int r, c;
        // Empty where no cell is to be found: past the row, past the table, at number 0, or where
        // a cell only continues a vertical merge.
        std::optional<QString> text;
    };
    const Case cases[] = {
        {1, 1, QStringLiteral("名称\r\a")},    // runs joined
        {1, 2, QStringLiteral("   \r\a")},     // spaces kept
        {1, 3, QStringLiteral("\r\a")},        // one empty paragraph
        {2, 1, QStringLiteral("合并\r\a")},    // spans two grid columns, counts as one cell
        {2, 2, QStringLiteral("\r\a")},        // the cell in grid column 3
        {2, 3, std::nullopt},                  // past the row's last cell
        {3, 1, QStringLiteral("A\r\a")},       // starts a vertical merge
        {3, 3, QStringLiteral("\u3000\r\a")},  // full-width blank
        {4, 1, std::nullopt},                  // continues the merge
        {4, 2, QStringLiteral("\r\r\a")},      // two empty paragraphs
        {4, 3, QStringLiteral(" \r\a")},
        {5, 1, std::nullopt},
        {0, 1, std::nullopt},
        {1, 0, std::nullopt},
    };
    for (const Case& k : cases) {
        const std::optional<word::Cell> cell = tables[0].cell(k.r, k.c);
        SCOPED_TRACE(testing::Message() << "cell " << k.r << "," << k.c);
        // Presence is compared first and fatally, so that the two optionals are either both filled
        // or both empty when the text is compared.
        ASSERT_EQ(cell.has_value(), k.text.has_value());
        if (cell) {
            EXPECT_EQ(cell->text(), *k.text);
        }
    }
    // A row read at once gives the cells cell() gives.
    for (int r = 0; r <= 5; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        const std::vector<std::optional<word::Cell>> row = tables[0].row_cells(r);
        // Rows 0 and 5 lie outside the four rows of the table and must give an empty row on both
        // sides. In row 4 the cell continuing the vertical merge still takes a place: the row has
        // three entries, the first of them empty, so the numbers of the cells after it do not
        // shift.
        ASSERT_EQ(int(row.size()), tables[0].cells_in_row(r));
        for (int c = 1; c <= int(row.size()); ++c) {
            const std::optional<word::Cell> one = tables[0].cell(r, c);
            ASSERT_EQ(row[size_t(c) - 1].has_value(), one.has_value());
            if (one) {
                // Compares the elements themselves and not their texts, as two different blank
                // cells would read alike.
                EXPECT_EQ(row[size_t(c) - 1]->element(), one->element());
            }
        }
    }
}

// The expected string shows the marks side by side: \t for a tab, \v for a line break within a
// paragraph, \r for the end of a paragraph and \r\a for the end of the cell. The cell has two
// paragraphs, "a\tb\vc1" and "d".
TEST_F(WordDocument, TextOfTabsBreaksFieldsAndHyperlinks)
{
    const QString body = docx::text_kinds_body();
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    word::Document doc = open(source);
    ASSERT_EQ(doc.tables().size(), 1u);
    EXPECT_EQ(doc.tables()[0].cell(1, 1)->text(), QStringLiteral("a\tb\vc1\rd\r\a"));
}

// The fixture pairs the XML of a cell with the text it should read as. The cells are laid side by
// side in one row, so entry i is found at column i + 1, and the fixture's text is expected with
// just the end of the cell added to it.
TEST_F(WordDocument, EquationsReadTheirCharactersAndObjectsTheirMark)
{
    const std::vector<docx::ContentCell> cells = docx::content_only_cells();
    QString row;
    for (const docx::ContentCell& k : cells) row += k.xml;
    docx::package(source, docx::parts_with(docx::document_xml(docx::table(int(cells.size()), {row}))));
    word::Document doc = open(source);
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(doc.tables()[0].cell(1, int(i) + 1)->text(), cells[i].text + QStringLiteral("\r\a")) << cells[i].what;
}

// Writes three kinds of cell in one document: one that held spaces, one with two empty paragraphs
// and one whose new text has characters that need special treatment. The formatting is then
// checked on the saved file for the first of them.
TEST_F(WordDocument, WritingKeepsParagraphAndRunPropertiesAndCellProperties)
{
    const QString copy = dir.filePath(QStringLiteral("copy.docx"));
    {
        // The inner scope ends the life of the edited document before the copy is opened, so
        // nothing read below can come from its memory.
        word::Document doc = open(source);
        std::optional<word::Cell> cell = doc.tables()[0].cell(1, 2);
        ASSERT_TRUE(cell);
        cell->set_text(QStringLiteral("行1列2"));
        doc.tables()[0].cell(4, 2)->set_text(QStringLiteral(" 两\t段\n"));
        // Characters beyond the BMP (a rare name in CJK Extension B), CR LF as one break.
        doc.tables()[0].cell(4, 3)->set_text(QStringLiteral("\U00020BB7田\r\n\U0001D11E\x01"));
        // The handle taken before the write shows the new text at once, without being fetched
        // again.
        EXPECT_EQ(cell->text(), QStringLiteral("行1列2\r\a"));
        ASSERT_TRUE(doc.save_as(copy));
    }
    word::Document doc = open(copy);
    const word::Table t = doc.tables()[0];
    EXPECT_EQ(t.cell(1, 2)->text(), QStringLiteral("行1列2\r\a"));
    EXPECT_EQ(t.cell(4, 2)->text(), QStringLiteral(" 两\t段\v\r\a"));  // one paragraph now
    // The written string ended in U+0001, a character XML 1.0 does not allow; it is dropped, as
    // keeping it would make the saved part unreadable. CR LF became a single \v, and the two
    // characters outside the BMP came back whole.
    EXPECT_EQ(t.cell(4, 3)->text(), QStringLiteral("\U00020BB7田\v\U0001D11E\r\a"));
    EXPECT_EQ(t.cell(1, 1)->text(), QStringLiteral("名称\r\a"));

    const pugi::xml_node tc(t.cell(1, 2)->element());
    EXPECT_STREQ(tc.child("w:tcPr").child("w:shd").attribute("w:fill").value(), "FFFF00");
    // Counts the direct paragraphs of the cell, as child() below would find the first one even if
    // more were left.
    ASSERT_EQ(std::distance(tc.children("w:p").begin(), tc.children("w:p").end()), 1);
    const pugi::xml_node p = tc.child("w:p");
    EXPECT_STREQ(p.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    // The new run has to be bold because the cell's old content was: the formatting is taken over
    // although the old run's text is gone.
    EXPECT_TRUE(p.child("w:r").child("w:rPr").child("w:b"));
    EXPECT_STREQ(p.child("w:r").child("w:t").text().get(), "行1列2");
}

// Whatever shape a cell had, writing leaves the same simple one: the cell's properties, then one
// paragraph with its properties and one run with its properties and text. Word expects properties
// before content, so cells stored in another order come out put right. Attributes of the old
// paragraph and run, a second paragraph and a content control inside the cell are gone afterwards.
TEST_F(WordDocument, WritingLeavesOneParagraphAfterTheCellPropertiesWithTheFirstOnesProperties)
{
    struct Case {
        const char* what;
        QString tc;
        const char* jc;    // of the paragraph left
        const char* bold;  // child of the run's properties: the first run's
    };
    const QString props = QStringLiteral("<w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr>");
    // The two sources of formatting are independent. In the second case the first paragraph gives
    // the alignment "right" but has no run, so the italics come from the run in the second
    // paragraph. In the fourth the run has two property elements, and the first one, with w:b,
    // counts.
    const Case cases[] = {
        {"attributes, a bookmark and a second paragraph",
         "<w:tc>" + props +
             "<w:p w:rsidR=\"00AB\"><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:pPr><w:jc w:val=\"center\"/>"
             "</w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r>"
             "<w:bookmarkEnd w:id=\"0\"/></w:p></w:tc>",
         "center", "b"},
        {"the cell's properties after the paragraph",
         QStringLiteral("<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:p>") + props +
             QStringLiteral("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>y</w:t></w:r></w:p></w:tc>"),
         "right", "i"},
        {"the paragraph in a content control",
         "<w:tc>" + props +
             "<w:sdt><w:sdtContent><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:rPr><w:u/></w:rPr>"
             "<w:t>x</w:t></w:r></w:p></w:sdtContent></w:sdt></w:tc>",
         "left", "u"},
        {"a run with attributes, two properties and a tab",
         "<w:tc>" + props +
             "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r w:rsidR=\"00AB\"><w:t>x</w:t><w:rPr><w:b/></w:rPr>"
             "<w:rPr><w:i/></w:rPr><w:tab/></w:r></w:p></w:tc>",
         "center", "b"},
        {"the run before the paragraph's properties",
         "<w:tc>" + props +
             "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:p></w:tc>",
         "right", "i"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case overwrites the same source file with a table of one cell, so a document has to
        // be opened anew inside the loop.
        docx::package(source, docx::parts_with(docx::document_xml(docx::table(1, {k.tc}) + "<w:p/>")));
        word::Document doc = open(source);
        std::optional<word::Cell> cell = doc.table(1)->cell(1, 1);
        ASSERT_TRUE(cell);
        cell->set_text(QStringLiteral("新"));
        EXPECT_EQ(cell->text(), QStringLiteral("新\r\a"));
        const pugi::xml_node tc(cell->element());
        // The exact list of children proves both the order and that nothing else was left, such as
        // the bookmark that opened and closed inside the cell.
        EXPECT_EQ(child_names(tc), "tcPr p");
        const pugi::xml_node p = tc.child("w:p");
        // The old paragraph carried revision-save attributes in the first case; the one left
        // carries none.
        EXPECT_FALSE(p.first_attribute());
        EXPECT_EQ(child_names(p), "pPr r");
        EXPECT_STREQ(p.child("w:pPr").child("w:jc").attribute("w:val").value(), k.jc);
        EXPECT_EQ(child_names(p.child("w:r").child("w:rPr")), k.bold);
        EXPECT_FALSE(p.child("w:r").first_attribute());
        EXPECT_EQ(child_names(p.child("w:r")), "rPr t");
    }
}

// An empty paragraph keeps its font on its mark (w:pPr/w:rPr): the text written
// into it takes that font, as a run typed into it in Word does.
TEST_F(WordDocument, WrittenTextTakesTheFirstRunsFormattingElseThatOfTheParagraphMark)
{
    // One paragraph as it stands in the cell, and the property names expected on the two places
    // that can carry its formatting after the write: the run and the paragraph mark.
    struct Case {
        const char* what;
        QString p;         // the cell's paragraph
        const char* run;   // children of the written run's properties
        const char* mark;  // children of the paragraph mark's properties afterwards
    };
    // Five properties, so the expected list "rFonts b color sz szCs" shows whether the whole set
    // was copied and in the same order.
    const QString font = QStringLiteral(
        "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"SimSun\"/><w:b/>"
        "<w:color w:val=\"C00000\"/><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/>");
    // The first run that holds text decides; spaces count as text, an empty run or an empty w:t
    // does not. So with an empty run ahead of an italic one the result is "i", and with nothing
    // but empty runs the mark's formatting is used. The mark itself is unchanged in each case, and
    // its revision records w:ins and w:rPrChange are not copied to the run.
    const Case cases[] = {
        {"an empty paragraph formatted on its mark",
         "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr>" + font + "</w:rPr></w:pPr></w:p>", "rFonts b color sz szCs",
         "rFonts b color sz szCs"},
        {"a mark with revision marks of its own: they stay on the mark",
         QStringLiteral("<w:p><w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"a\"/><w:b/><w:sz w:val=\"16\"/>"
                        "<w:rPrChange w:id=\"2\" w:author=\"a\"><w:rPr/></w:rPrChange></w:rPr></w:pPr></w:p>"),
         "b sz", "ins b sz rPrChange"},
        {"an empty run, as Word leaves one", "<w:p><w:pPr><w:rPr>" + font + "</w:rPr></w:pPr><w:r/></w:p>",
         "rFonts b color sz szCs", "rFonts b color sz szCs"},
        {"a run of an empty text, as python-docx writes one",
         "<w:p><w:pPr><w:rPr>" + font + "</w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t/></w:r></w:p>",
         "rFonts b color sz szCs", "rFonts b color sz szCs"},
        {"an empty run before a formatted one",
         "<w:p><w:pPr><w:rPr>" + font +
             "</w:rPr></w:pPr><w:r><w:t/></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>a</w:t></w:r></w:p>",
         "i", "rFonts b color sz szCs"},
        {"a run of spaces formatted otherwise than the mark",
         "<w:p><w:pPr><w:rPr>" + font +
             "</w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">  </w:t></w:r></w:p>",
         "i", "rFonts b color sz szCs"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString tc = "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr>" + k.p + "</w:tc>";
        docx::package(source, docx::parts_with(docx::document_xml(docx::table(1, {tc}) + "<w:p/>")));
        // The name is the same for each case, so from the second case on save_as() replaces an
        // existing file, which it does as long as the target is not the source.
        const QString saved = dir.filePath(QStringLiteral("marked.docx"));
        {
            word::Document doc = open(source);
            doc.table(1)->cell(1, 1)->set_text(QStringLiteral("行1列1"));
            ASSERT_TRUE(doc.save_as(saved));
        }
        word::Document doc = open(saved);
        const pugi::xml_node p = pugi::xml_node(doc.table(1)->cell(1, 1)->element()).child("w:p");
        EXPECT_EQ(child_names(p.child("w:r").child("w:rPr")), k.run);
        EXPECT_EQ(child_names(p.child("w:pPr").child("w:rPr")), k.mark);
        EXPECT_STREQ(p.child("w:r").child("w:t").text().get(), "行1列1");
        // Names alone would also match copies without their attributes, so the cases that take the
        // mark's font have three values checked too. Those that take the run's own "i" or "b sz"
        // have none of these to look at.
        if (std::string(k.run).find("rFonts") != std::string::npos) {
            const pugi::xml_node rpr = p.child("w:r").child("w:rPr");
            EXPECT_STREQ(rpr.child("w:rFonts").attribute("w:ascii").value(), "Times New Roman");
            EXPECT_STREQ(rpr.child("w:sz").attribute("w:val").value(), "16");
            EXPECT_STREQ(rpr.child("w:color").attribute("w:val").value(), "C00000");
        }
    }
}

// Edits one cell and then compares the copy part by part with the document it was saved from. Only
// the main document may differ; the list of parts has to be equal in its order as well.
TEST_F(WordDocument, SavedCopyChangesOnlyTheMainDocument)
{
    const QByteArray before = test_files::bytes(source);
    const QString copy = dir.filePath(QStringLiteral("copy.docx"));
    word::Document doc = open(source);
    doc.tables()[1].cell(1, 10)->set_text(QStringLiteral("行1列10"));
    ASSERT_TRUE(doc.save_as(copy));
    // The source file has to be untouched after the save, byte for byte.
    EXPECT_EQ(test_files::bytes(source), before);

    word::Document saved = open(copy);
    ASSERT_EQ(saved.part_names(), doc.part_names());
    EXPECT_EQ(saved.main_part_name(), QStringLiteral("word/document.xml"));
    for (const QString& name : doc.part_names()) {
        if (name == doc.main_part_name()) continue;
        // The bytes are compared after unpacking, so the check says nothing about how the parts
        // are compressed in the two files.
        EXPECT_EQ(*saved.part_bytes(name), *doc.part_bytes(name)) << name.toStdString();
    }
    EXPECT_EQ(saved.tables()[1].cell(1, 10)->text(), QStringLiteral("行1列10\r\a"));
    // No temporary file is left beside the copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The main document is compared here too. Since nothing was changed, it has to come back with the
// bytes it was read with; parsing it and writing it out again could alter spacing, quotes or the
// declaration.
TEST_F(WordDocument, UnchangedDocumentIsCopiedPartForPart)
{
    const QString copy = dir.filePath(QStringLiteral("same.docx"));
    word::Document doc = open(source);
    ASSERT_TRUE(doc.save_as(copy));
    word::Document saved = open(copy);
    for (const QString& name : doc.part_names()) EXPECT_EQ(*saved.part_bytes(name), *doc.part_bytes(name));
}

// Four ways of naming the source are tried: its own path, a path with "./" in it, a symbolic link
// and a hard link. Comparing path strings would catch the first alone, and even resolving links
// does not reveal the hard link, which is a second name of the same file.
TEST_F(WordDocument, SavingOntoTheSourceIsRefused)
{
    const QByteArray before = test_files::bytes(source);
    word::Document doc = open(source);
    doc.tables()[0].cell(1, 3)->set_text(QStringLiteral("x"));
    ASSERT_TRUE(QFile::link(source, dir.filePath(QStringLiteral("link.docx"))));
    ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("hard.docx"))).constData()),
              0);
    // Each refusal has to come with a message, and the cell edited above makes sure that there is
    // a change that would be written.
    for (const QString& target :
         {source, dir.filePath(QStringLiteral("./模板.docx")), dir.filePath(QStringLiteral("link.docx")),
          dir.filePath(QStringLiteral("hard.docx"))}) {
        const word::Status s = doc.save_as(target);
        EXPECT_FALSE(s) << target.toStdString();
        EXPECT_FALSE(s.error.isEmpty());
        // Messages are for users who read Chinese, so latin_words() must find nothing in them.
        // Format and part names such as "Word" or "word/document.xml" pass, as the messages in the
        // next test contain them.
        EXPECT_TRUE(latin_words(s.error).isEmpty()) << s.error.toStdString();
    }
    // Read once after all four attempts: a hard or symbolic link written through would show here
    // as changed bytes of the source.
    EXPECT_EQ(test_files::bytes(source), before);
    // An empty name and a folder that does not exist fail as well, with a message held to the same
    // language rule.
    for (const QString& nowhere : {QString(), dir.filePath(QStringLiteral("missing/x.docx"))}) {
        const word::Status s = doc.save_as(nowhere);
        EXPECT_FALSE(s) << nowhere.toStdString();
        EXPECT_TRUE(latin_words(s.error).isEmpty()) << s.error.toStdString();
    }
}

// Builds one file for each reason to refuse, then opens them in a single loop that compares a
// fragment of the message. The reasons range from a file that is no zip, over missing or foreign
// parts, to XML with characters that are not allowed.
TEST_F(WordDocument, FilesThatAreNoDocumentAreRefusedWithTheirReason)
{
    const QString broken = dir.filePath(QStringLiteral("broken.docx"));
    QByteArray zip = test_files::bytes(source);
    // A zip keeps its directory of entries at the end of the file. Half a file has lost it, which
    // is why the reason expected below is that this is no zip at all, and not that a part is
    // damaged.
    zip.truncate(zip.size() / 2);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
    f.close();

    const QString doc_file = dir.filePath(QStringLiteral("old.doc"));
    QFile d(doc_file);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    // Eight bytes of signature and 504 zero bytes make 512 bytes. Nothing behind the signature
    // describes a document, so the reason given below rests on the signature.
    d.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    d.close();

    const QString no_main = dir.filePath(QStringLiteral("nomain.docx"));
    docx::Parts parts = docx::parts_with(docx::document_xml(QString()));
    // Relies on the order in which parts_with() lists the parts: the main document is the third.
    // If that order changes, another part is removed and the expected reason, which names the
    // missing part, no longer matches.
    parts.erase(parts.begin() + 2);  // word/document.xml
    docx::package(no_main, parts);

    const QString not_word = dir.filePath(QStringLiteral("sheet.docx"));
    // Well-formed XML at the place of the main document whose root is not a w:document: refused as
    // having no main document, not as broken XML.
    docx::package(not_word, docx::parts_with("<?xml version=\"1.0\"?><x:workbook xmlns:x=\"urn:other\"/>"));

    const QString unparsed = dir.filePath(QStringLiteral("cut.docx"));
    // The elements are opened and not closed, so this one is refused by the parser.
    docx::package(unparsed, docx::parts_with("<?xml version=\"1.0\"?><w:document xmlns:w=\"x\"><w:body>"));

    const QString no_rels = dir.filePath(QStringLiteral("norels.docx"));
    docx::Parts without_rels = docx::parts_with(docx::document_xml(QString()));
    // Finds the package's relationships by name, so this case does not depend on the order of the
    // parts.
    without_rels.erase(std::remove_if(without_rels.begin(), without_rels.end(),
                                      [](const auto& p) { return p.first == QLatin1String("_rels/.rels"); }),
                       without_rels.end());
    docx::package(no_rels, without_rels);

    // A part named twice: saved again, the package could not hold both.
    const QString repeated = dir.filePath(QStringLiteral("repeated.docx"));
    // The duplicate is first written under the name "word/stylez.xml" and then renamed inside the
    // finished file. The two names have the same length, so the renamed entry takes up just as
    // many bytes as before.
    docx::Parts twice = docx::parts_with(docx::document_xml(docx::report_template_body()));
    twice.push_back({QStringLiteral("word/stylez.xml"), twice.back().second});
    docx::package(repeated, twice);
    docx::rename_part(repeated, "word/stylez.xml", "word/styles.xml");

    // Characters XML forbids, as they stand or as references, in the main
    // part or the package's relationships: never text.
    const QString nul_ref = dir.filePath(QStringLiteral("nulref.docx"));
    // The character reference is plain ASCII in the file and would turn into U+0000 only when
    // parsed, so looking for raw control bytes would not find it.
    docx::package(nul_ref,
                  docx::parts_with(docx::document_xml(docx::table(1, {docx::text_cell(QStringLiteral("外&#0;径"))}))));
    const QString raw_control = dir.filePath(QStringLiteral("control.docx"));
    docx::package(raw_control,
                  docx::parts_with(docx::document_xml(docx::table(1, {docx::text_cell(QStringLiteral("外\x01径"))}))));
    const QString wide_ref = dir.filePath(QStringLiteral("wideref.docx"));
    docx::Parts wide =
        docx::parts_with(docx::document_xml(docx::table(1, {docx::text_cell(QStringLiteral("外&#1;径"))})));
    // The same kind of reference in a part stored as UTF-16. Each ASCII character takes two bytes
    // there, so a search for the bytes of "&#1;" would miss it; the check has to work on decoded
    // text.
    for (auto& part : wide)
        if (part.first == QLatin1String("word/document.xml")) part.second = docx::in_utf16(part.second);
    docx::package(wide_ref, wide);
    const QString rels_ref = dir.filePath(QStringLiteral("relsref.docx"));
    docx::Parts bad_rels = docx::parts_with(docx::document_xml(docx::report_template_body()));
    // Puts the forbidden reference into an attribute of the package's relationships, the part that
    // leads to the main document, so it has to be found before that document is reached.
    for (auto& part : bad_rels)
        if (part.first == QLatin1String("_rels/.rels")) part.second.replace("Id=\"rId1", "Id=\"rId&#x1F;1");
    docx::package(rels_ref, bad_rels);

    struct Case {
        // The reason is a fragment of the message. The opening, which names the file, is the same
        // for all the cases and is checked apart from it.
        QString path;
        const char* reason;
    };
    for (const Case& k : {Case{nul_ref, "主文档部件“word/document.xml”不是有效的XML（有XML不允许的字符（0x00）"},
                          Case{raw_control, "不是有效的XML（有XML不允许的字符（0x01）"},
                          Case{wide_ref, "不是有效的XML（有XML不允许的字符（0x01）"},
                          Case{rels_ref, "部件“_rels/.rels”不是有效的XML（有XML不允许的字符（0x1F）"},
                          Case{broken, "不是zip压缩包"}, Case{doc_file, "是Word 97-2003文档（.doc）"},
                          Case{no_main, "没有主文档：缺少部件“word/document.xml”"}, Case{not_word, "没有主文档"},
                          Case{unparsed, "不是有效的XML（"}, Case{no_rels, "没有主文档：缺少部件“_rels/.rels”"},
                          Case{dir.filePath(QStringLiteral("missing.docx")), "无法读取（"},
                          Case{repeated, "zip压缩包中有两个同名的部件“word/styles.xml”"}}) {
        // Calls the layer directly, as the fixture's open() would end the process on these files.
        const word::Result<word::Document> doc = word::Document::open(k.path);
        EXPECT_FALSE(doc.ok()) << k.path.toStdString();
        EXPECT_TRUE(doc.error.contains(QString::fromUtf8(k.reason))) << doc.error.toStdString();
        // The message names the file without its folder, in quotes, before giving the reason.
        EXPECT_TRUE(doc.error.startsWith(QStringLiteral("文件“%1”：").arg(QFileInfo(k.path).fileName())))
            << doc.error.toStdString();
        EXPECT_TRUE(latin_words(doc.error).isEmpty()) << doc.error.toStdString();
    }
}

// A copy adds three blocks after the last table: a paragraph with a page break, an empty paragraph
// and the table. "TBETES" with one copy becomes "TBETBETES" with two. Empty paragraphs that
// followed the last table stay behind the copy, while a paragraph with text stays ahead of it. If
// nothing would follow the copied table, an empty paragraph is added, because Word needs one
// between a final table and the end of the body.
TEST_F(WordDocument, PageCopiesFollowPageBreaksAndTheBodyNeverEndsWithATable)
{
    struct Case {
        const char* what;
        QString body;
        // Both strings describe the whole body, so a second trailing paragraph or a misplaced
        // break would show as an extra or shifted letter.
        std::string one, two;  // the blocks after one and after two copies of table 1
    };
    const QString t = docx::table(1, {docx::text_cell(QStringLiteral("t"))});
    const Case cases[] = {
        {"template", docx::report_template_body(), "TPTBETES", "TPTBETBETES"},
        {"empty paragraphs after the last table",
         t + QStringLiteral("<w:p/><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>"), "TBETEES", "TBETBETEES"},
        {"text after the last table", t + QStringLiteral("<w:p><w:r><w:t>尾</w:t></w:r></w:p>"), "TPBETES",
         "TPBETBETES"},
        {"a table last", t, "TBETES", "TBETBETES"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        docx::package(source, docx::parts_with(docx::document_xml(k.body)));
        word::Document doc = open(source);
        // The template case has two tables and the others one, so the expected numbers below are
        // counted from here.
        const int before = doc.table_count();
        const word::Table copy = doc.append_page_copy(*doc.table(1));
        EXPECT_EQ(body_blocks(body_of(doc)), k.one);
        doc.append_page_copy(*doc.table(1));
        EXPECT_EQ(body_blocks(body_of(doc)), k.two);
        EXPECT_EQ(doc.table_count(), before + 2);
        ASSERT_TRUE(doc.table(before + 1));
        // The handle returned for the first copy still refers to that table after a second copy
        // was appended behind it. Appending therefore must not replace the nodes of earlier
        // tables.
        EXPECT_EQ(doc.table(before + 1)->element(), copy.element());
        // With two tables added, before + 3 is one past the last. Number 0 is no table either, as
        // counting starts at 1.
        EXPECT_FALSE(doc.table(before + 3));
        EXPECT_FALSE(doc.table(0));
    }

    // Deep and independent: the copy holds the whole table, and writing into
    // it leaves the source alone.
    docx::report_template(source);
    const QString saved = dir.filePath(QStringLiteral("pages.docx"));
    {
        word::Document doc = open(source);
        // The template has two tables, so this copy becomes table 3 of the document, which is the
        // number used after it is opened again.
        word::Table copy = doc.append_page_copy(*doc.table(1));
        EXPECT_EQ(copy.rows(), 4);
        EXPECT_EQ(copy.columns(), 3);
        EXPECT_EQ(copy.cell(3, 1)->text(), QStringLiteral("A\r\a"));
        EXPECT_FALSE(copy.cell(4, 1));  // the vertical merge came along
        copy.cell(1, 1)->set_text(QStringLiteral("副本"));
        // A copy that shared nodes with its source would show the new text here as well.
        EXPECT_EQ(doc.table(1)->cell(1, 1)->text(), QStringLiteral("名称\r\a"));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    ASSERT_EQ(doc.table_count(), 3);
    EXPECT_EQ(doc.table(1)->cell(1, 1)->text(), QStringLiteral("名称\r\a"));
    EXPECT_EQ(doc.table(3)->cell(1, 1)->text(), QStringLiteral("副本\r\a"));
    // The three spaces of the neighbouring cell came along in the copy and survived the save.
    EXPECT_EQ(doc.table(3)->cell(1, 2)->text(), QStringLiteral("   \r\a"));
}

// The colour number keeps red in its lowest byte, then green, then blue, while w:fill is written
// as red, green, blue in hex. 0x563412 therefore becomes "123456", and 255 becomes "FF0000". The
// shading element is also put at its schema position among the cell's properties, after the width,
// the span or the merge.
TEST_F(WordDocument, ShadingWritesTheFillOfTheColourNumberInItsPlace)
{
    word::Document doc = open(source);
    word::Table t = *doc.table(1);
    struct Case {
        int r, c, colour;
        const char* fill;
        const char* tcpr;  // the children of w:tcPr afterwards
    };
    // In the fourth case blue is 0xFF and green 0x01, which gives "0001FF". The fifth number is
    // negative as an int; its top byte is dropped and the 0x10 left is red, which gives "100000".
    const Case cases[] = {
        {1, 1, 255, "FF0000", "shd"},                                   // no w:tcPr before
        {1, 2, 0x563412, "123456", "shd"},                              // replaces the yellow fill
        {1, 3, 65280, "00FF00", "tcW shd"},                             // after the width
        {3, 1, 0xFF0000 + 0x0100, "0001FF", "tcW vMerge shd"},          // after the merge
        {2, 1, int(0xFF000000u | 0x10), "100000", "tcW gridSpan shd"},  // bits above blue ignored
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << k.r << "," << k.c);
        word::Cell cell = *t.cell(k.r, k.c);
        cell.set_shading(k.colour);
        const pugi::xml_node tcpr = pugi::xml_node(cell.element()).child("w:tcPr");
        // The properties have to be the first child of the cell, also in the first case, where
        // they are created beside a paragraph that is already there.
        EXPECT_EQ(pugi::xml_node(cell.element()).first_child(), tcpr);
        EXPECT_EQ(child_names(tcpr), k.tcpr);
        const pugi::xml_node shd = tcpr.child("w:shd");
        EXPECT_STREQ(shd.attribute("w:fill").value(), k.fill);
        // The pattern is "clear" with an automatic colour, so that what is seen in the cell is the
        // fill alone.
        EXPECT_STREQ(shd.attribute("w:val").value(), "clear");
        EXPECT_STREQ(shd.attribute("w:color").value(), "auto");
    }
}

// Adds to the plain fixture a picture of 40 by 20 pixels and two helpers: one that puts two more
// pages into the source document, one that parses a part of a saved package.
class WordPictures : public WordDocument {
protected:
    void SetUp() override
    {
        // The base makes the template first; the picture then goes into the same folder.
        WordDocument::SetUp();
        docx::picture(png, 40, 20, "png");
    }

    // The source with two page copies of its first table, saved and opened
    // again; `edit` runs on the copies before the save.
    word::Document three_pages(const std::function<void(word::Document&)>& edit = {})
    {
        // The two copies are of table 1, so the result has three tables if the source has one.
        // Tests that use table numbers 2 and 3 for the copies package such a source first. The
        // edit runs after both copies exist, which lets it write into a copied cell.
        const QString saved = dir.filePath(QStringLiteral("pages.docx"));
        {
            word::Document doc = open(source);
            doc.append_page_copy(*doc.table(1));
            doc.append_page_copy(*doc.table(1));
            if (edit) edit(doc);
            EXPECT_TRUE(doc.save_as(saved));
        }
        return open(saved);
    }

    // The parsed XML of a part of a saved document.
    static pugi::xml_document part_xml(const word::Document& doc, const QString& name)
    {
        // A part that cannot be read is recorded as a failure and an empty document is returned,
        // so the queries of the caller then find nothing. load_buffer() parses a copy of the
        // bytes, which may therefore go when the function ends.
        pugi::xml_document xml;
        const word::Result<QByteArray> bytes = doc.part_bytes(name);
        EXPECT_TRUE(bytes.ok()) << name.toStdString();
        if (bytes) {
            EXPECT_TRUE(xml.load_buffer(bytes->constData(), size_t(bytes->size())));
        }
        return xml;
    }

    // Uses the base's folder, which is constructed before the members of this class.
    QString png = dir.filePath(QStringLiteral("图.png"));
};

// One file placed twice, at two sizes, in two tables. The package gains a single media part with
// one relationship and one content type, while each placement has a drawing with its own size and
// id. Storing the file once for each placement would make a report grow with every repeated
// picture.
TEST_F(WordPictures, APictureBecomesOneMediaPartWithItsRelationshipAndContentType)
{
    const QString saved = dir.filePath(QStringLiteral("pictures.docx"));
    std::vector<QString> parts_before;
    {
        word::Document doc = open(source);
        // Taken before the pictures are placed, to be compared with the parts of the saved file.
        parts_before = doc.part_names();
        ASSERT_TRUE(doc.table(1)->cell(1, 3)->set_picture(png, 30, 15));
        ASSERT_TRUE(doc.table(2)->cell(1, 10)->set_picture(png, 60.5, 20));
        // A picture takes one character in a cell's text, \x01, ahead of the end of the cell.
        EXPECT_EQ(doc.table(1)->cell(1, 3)->text(), QStringLiteral("\x01\r\a"));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    // The new part comes last and the order of the old ones holds. The relationships and the
    // content types already had their parts, so changing them adds no name to the list.
    std::vector<QString> expected = parts_before;
    expected.push_back(QStringLiteral("word/media/image1.png"));
    EXPECT_EQ(doc.part_names(), expected);
    EXPECT_EQ(*doc.part_bytes(QStringLiteral("word/media/image1.png")), test_files::bytes(png));
    EXPECT_EQ(*doc.part_bytes(QStringLiteral("word/styles.xml")),
              *open(source).part_bytes(QStringLiteral("word/styles.xml")));

    const pugi::xml_document rels = part_xml(doc, QStringLiteral("word/_rels/document.xml.rels"));
    const pugi::xpath_node_set images = rels.select_nodes("/Relationships/Relationship[@Target='media/image1.png']");
    ASSERT_EQ(images.size(), 1u);
    const std::string id = images.first().node().attribute("Id").value();
    EXPECT_EQ(id, "rId2");  // rId1 was taken by the styles
    EXPECT_STREQ(images.first().node().attribute("Type").value(),
                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
    const pugi::xml_document types = part_xml(doc, QStringLiteral("[Content_Types].xml"));
    EXPECT_STREQ(types.select_node("/Types/Default[@Extension='png']").node().attribute("ContentType").value(),
                 "image/png");

    // Both placements refer to the one part, at their own size and with ids of their own.
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    const pugi::xpath_node_set drawings = main.select_nodes("//w:drawing");
    ASSERT_EQ(drawings.size(), 2u);
    // Sizes are given in points and stored in EMU, 12700 to a point: 30 by 15 gives 381000 by
    // 190500, and 60.5 by 20 gives 768350 by 254000.
    const std::pair<const char*, const char*> extents[] = {{"381000", "190500"}, {"768350", "254000"}};
    std::set<std::string> docpr_ids;
    for (size_t i = 0; i < 2; ++i) {
        const pugi::xml_node d = drawings[i].node();
        const pugi::xml_node extent = d.select_node(".//wp:extent").node();
        EXPECT_STREQ(extent.attribute("cx").value(), extents[i].first);
        EXPECT_STREQ(extent.attribute("cy").value(), extents[i].second);
        // Both drawings name the relationship found above, which ties them to the one media part.
        EXPECT_EQ(d.select_node(".//a:blip").node().attribute("r:embed").value(), id);
        docpr_ids.insert(d.select_node(".//wp:docPr").node().attribute("id").value());
        // The namespaces are declared where the template has none.
        EXPECT_STREQ(d.attribute("xmlns:wp").value(),
                     "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    }
    EXPECT_EQ(docpr_ids.size(), 2u);
}

// PNG is not the only format stored unchanged: JPEG and BMP bytes go into the package without
// being encoded again. The part's extension and its content type follow the format, here
// "image/jpeg" and "image/bmp".
TEST_F(WordPictures, JpegAndBmpFilesGoInAsTheyAre)
{
    for (const char* format : {"jpeg", "bmp"}) {
        SCOPED_TRACE(format);
        const QString file = dir.filePath(QStringLiteral("photo.") + QString::fromLatin1(format));
        docx::picture(file, 16, 12, format);
        const QString saved = dir.filePath(QStringLiteral("photo_") + QString::fromLatin1(format) + ".docx");
        {
            word::Document doc = open(source);
            ASSERT_TRUE(doc.table(1)->cell(1, 3)->set_picture(file, 30, 15));
            ASSERT_TRUE(doc.save_as(saved));
        }
        word::Document doc = open(saved);
        const QString media = QStringLiteral("word/media/image1.") + QString::fromLatin1(format);
        const word::Result<QByteArray> bytes = doc.part_bytes(media);
        ASSERT_TRUE(bytes.ok()) << bytes.error.toStdString();
        EXPECT_EQ(*bytes, test_files::bytes(file));
        const pugi::xml_document types = part_xml(doc, QStringLiteral("[Content_Types].xml"));
        // The content type is declared by extension, as a Default entry, and not for the single
        // part.
        EXPECT_EQ(std::string(types.select_node(("/Types/Default[@Extension='" + std::string(format) + "']").c_str())
                                  .node()
                                  .attribute("ContentType")
                                  .value()),
                  "image/" + std::string(format));
    }
}

// Two conditions in one package: a picture format that is not stored as it is, and a main document
// without a relationships part. The layer has to convert the picture and to create the part that
// will hold its relationship.
TEST_F(WordPictures, OtherFormatsAreStoredAsPngAndMissingRelationshipsAreCreated)
{
    const QString ppm = dir.filePath(QStringLiteral("scan.ppm"));
    docx::picture(ppm, 8, 8, "ppm");
    docx::Parts parts = docx::parts_with(docx::document_xml(docx::report_template_body()));
    // Counts on the place of this part in the list that parts_with() returns, the fourth. Without
    // it the document has no relationship to its styles.
    parts.erase(parts.begin() + 3);  // word/_rels/document.xml.rels
    docx::package(source, parts);

    const QString saved = dir.filePath(QStringLiteral("ppm.docx"));
    {
        word::Document doc = open(source);
        ASSERT_TRUE(doc.table(1)->cell(1, 1)->set_picture(ppm, 10, 10));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    const word::Result<QByteArray> media = doc.part_bytes(QStringLiteral("word/media/image1.png"));
    ASSERT_TRUE(media.ok()) << media.error.toStdString();
    // The signature at the start shows that the data was converted and not just given a new
    // extension.
    EXPECT_TRUE(media->startsWith("\x89PNG"));
    const pugi::xml_document rels = part_xml(doc, QStringLiteral("word/_rels/document.xml.rels"));
    // The first relationship of the part is the picture's, since the part was made for it and had
    // no entries to keep.
    EXPECT_STREQ(rels.select_node("/Relationships/Relationship").node().attribute("Target").value(),
                 "media/image1.png");
}

// The prefix "a", usual for DrawingML, here already means WordprocessingML. Binding it anew on the
// drawing would turn a:drawing itself into an element of another namespace, so DrawingML gets the
// free prefix "a1". The prefix "r" is not bound in the document and can be used as it is.
TEST_F(WordPictures, PictureNamespacesAreDeclaredWithoutHidingTheDocumentsOwn)
{
    // WordprocessingML bound to "a", no relationships prefix on the root.
    const QByteArray main =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<a:document xmlns:a=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><a:body>"
        "<a:tbl><a:tblGrid><a:gridCol a:w=\"1000\"/></a:tblGrid><a:tr><a:tc><a:p/></a:tc></a:tr></a:tbl><a:p/>"
        "<a:sectPr/></a:body></a:document>";
    // Replaces the template with this document; its table has one cell with an empty paragraph.
    docx::package(source, docx::parts_with(main));
    const QString saved = dir.filePath(QStringLiteral("prefixes.docx"));
    {
        word::Document doc = open(source);
        ASSERT_TRUE(doc.table(1)->cell(1, 1)->set_picture(png, 30, 15));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    const pugi::xml_document xml = part_xml(doc, doc.main_part_name());
    const pugi::xml_node drawing = xml.select_node("//a:drawing").node();
    // The query uses "a" as the document binds it, so it finds the drawing as a WordprocessingML
    // element. The checks below need the node.
    ASSERT_TRUE(drawing);
    EXPECT_STREQ(drawing.attribute("xmlns:a1").value(), "http://schemas.openxmlformats.org/drawingml/2006/main");
    EXPECT_STREQ(drawing.attribute("xmlns:r").value(),
                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    EXPECT_FALSE(drawing.attribute("xmlns:a"));
    // The picture's parts are written with the new prefix, and the reference to the relationship
    // with "r". Its id is "rId2", one past the entry already in the relationships.
    EXPECT_STREQ(drawing.select_node(".//a1:blip").node().attribute("r:embed").value(), "rId2");
    EXPECT_EQ(doc.table(1)->cell(1, 1)->text(), QStringLiteral("\x01\r\a"));
}

// Sizes are in points, 72 to the inch. 40 pixels at 192 dots per inch are 40 * 72 / 192 = 15
// points, and 20 pixels are 7.5. Where the file records no resolution, 96 is taken: 40 * 72 / 96 =
// 30 points.
TEST_F(WordPictures, PictureSizeFollowsTheRecordedResolution)
{
    const QString hi = dir.filePath(QStringLiteral("hi.png")), ppm = dir.filePath(QStringLiteral("none.ppm"));
    docx::picture(hi, 40, 20, "png", 192);
    docx::picture(ppm, 40, 20, "ppm");  // a format without a resolution
    EXPECT_EQ(word::picture_size(png), QSizeF(30, 15));
    EXPECT_EQ(word::picture_size(hi), QSizeF(15, 7.5));
    EXPECT_EQ(word::picture_size(ppm), QSizeF(30, 15));
    // A missing file and a file that is no picture, here the .docx template, both give no size
    // instead of an empty or made-up one.
    EXPECT_FALSE(word::picture_size(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(word::picture_size(source));
}

// Four calls have to fail: a text file named .png, a file that does not exist, a width of 0 and a
// negative height. A failed call must not leave traces, so after the save each part is compared
// with the template's, the content types and relationships included.
TEST_F(WordPictures, WhatCannotBePlacedIsRefusedAndChangesNothing)
{
    const QString text = dir.filePath(QStringLiteral("不是图.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    const QString saved = dir.filePath(QStringLiteral("refused.docx"));
    {
        word::Document doc = open(source);
        // A cell that holds text, so that clearing it ahead of checking the file would be noticed.
        word::Cell cell = *doc.table(1)->cell(3, 2);
        for (const auto& [file, w, h] :
             {std::tuple{text, 10.0, 10.0}, std::tuple{dir.filePath(QStringLiteral("none.png")), 10.0, 10.0},
              std::tuple{png, 0.0, 10.0}, std::tuple{png, 10.0, -1.0}}) {
            const word::Status s = cell.set_picture(file, w, h);
            EXPECT_FALSE(s) << file.toStdString();
            EXPECT_FALSE(s.error.isEmpty());
            EXPECT_TRUE(latin_words(s.error).isEmpty()) << s.error.toStdString();
        }
        // The old text is still there after four failures: the picture and its size have to be
        // accepted before the cell is emptied.
        EXPECT_EQ(cell.text(), QStringLiteral("x\r\a"));
        ASSERT_TRUE(doc.save_as(saved));
    }
    const word::Document doc = open(saved);
    const word::Document original = open(source);
    // A media part added by a call that failed later on would make the two lists differ.
    ASSERT_EQ(doc.part_names(), original.part_names());
    for (const QString& name : doc.part_names()) EXPECT_EQ(*doc.part_bytes(name), *original.part_bytes(name));
}

// Copies a table that already holds a picture. The three drawings refer to one relationship and so
// to one media part, but the id in wp:docPr has to differ between them, as it identifies a drawing
// within the document.
TEST_F(WordPictures, PageCopiesOfPlacedPicturesShareTheirPartAndGetTheirOwnIds)
{
    const QString saved = dir.filePath(QStringLiteral("copies.docx"));
    {
        word::Document doc = open(source);
        ASSERT_TRUE(doc.table(1)->cell(1, 3)->set_picture(png, 30, 15));
        doc.append_page_copy(*doc.table(1));
        doc.append_page_copy(*doc.table(1));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    const std::vector<QString> names = doc.part_names();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const QString& n) { return n.startsWith(QStringLiteral("word/media/")); }),
              1);
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    // Sets drop duplicates: three entries mean three different drawing ids, and a single entry
    // means one shared relationship.
    std::set<std::string> ids, embeds;
    for (const pugi::xpath_node& x : main.select_nodes("//wp:docPr")) ids.insert(x.node().attribute("id").value());
    for (const pugi::xpath_node& x : main.select_nodes("//a:blip"))
        embeds.insert(x.node().attribute("r:embed").value());
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(embeds, std::set<std::string>{"rId2"});
}

// Mixes the two ways a drawing id comes into being, placing a picture and copying a table, in
// changing order. Neither may give out an id that the template has or that the other has given
// out. The template uses 3 and 7, and the first picture placed takes 8.
TEST_F(WordPictures, DrawingIdsStayUniqueOverTheTemplatesDrawingsCopiesAndNewPictures)
{
    // Drawings of the template outside the tables (id 3) and in table 2 (id 7).
    const auto drawing = [](int id) {
        return QStringLiteral(
                   "<w:r><w:drawing><wp:inline "
                   "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
                   "<wp:extent cx=\"100\" cy=\"100\"/><wp:docPr id=\"%1\" name=\"logo\"/>"
                   "</wp:inline></w:drawing></w:r>")
            .arg(id);
    };
    const QString body =
        QStringLiteral("<w:p>") + drawing(3) + QStringLiteral("</w:p>") +
        docx::table(1, {docx::text_cell(QStringLiteral("t1"))}) + QStringLiteral("<w:p/>") +
        docx::table(1, {QStringLiteral("<w:tc><w:p>") + drawing(7) + QStringLiteral("</w:p></w:tc>")}) +
        QStringLiteral("<w:p/>");
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    const QString saved = dir.filePath(QStringLiteral("ids.docx"));
    {
        word::Document doc = open(source);
        // The handles are taken once and used through all the copies that follow, during which the
        // tables they refer to stay in place.
        const word::Table plain = *doc.table(1), with_logo = *doc.table(2);
        doc.append_page_copy(plain);
        doc.append_page_copy(plain);
        // A picture placed into a table copied before: its next copies carry a drawing.
        ASSERT_TRUE(plain.cell(1, 1)->set_picture(png, 30, 15));
        // From here on a copy of this table carries a drawing, which the two copies made above did
        // not. What was known of the table at its first copy no longer holds.
        doc.append_page_copy(plain);
        doc.append_page_copy(with_logo);
        // Table 3 is the first copy of the plain table, made while that table still had no
        // picture.
        ASSERT_TRUE(doc.table(3)->cell(1, 1)->set_picture(png, 30, 15));
        doc.append_page_copy(plain);
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    std::multiset<unsigned> ids;
    for (const pugi::xpath_node& x : main.select_nodes("//wp:docPr")) ids.insert(x.node().attribute("id").as_uint());
    // 3 and 7, the picture in table 1 and its two copies, the logo's copy, the picture in a copy.
    EXPECT_EQ(ids.size(), 7u);
    // The multiset counts repeated ids and the set does not, so equal sizes mean that no id occurs
    // twice.
    EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(ids.count(3), 1u);
    EXPECT_EQ(ids.count(7), 1u);
    // New ids are taken above the highest one in use, not from the gaps: 1 and 2 were free and
    // stay free.
    EXPECT_EQ(*ids.begin(), 3u);
    EXPECT_EQ(pugi::xml_node(doc.table(1)->element()).select_node(".//wp:docPr").node().attribute("id").as_uint(), 8u);
}

// Bookmarks, paragraph ids and notes are each the document's once: a page
// copy takes new ones, and a copied note reference a copy of its note.
TEST_F(WordPictures, PageCopiesGiveBookmarksParagraphIdsAndNotesTheirOwn)
{
    // The 2010 Word namespace, which holds the paragraph ids. It is added to the root elements of
    // both the main document and the notes.
    const QString w14 = QStringLiteral(R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")");
    const QString cells =
        QStringLiteral(R"(<w:tc><w:p w14:paraId="1A2B3C4D" w14:textId="77777777"><w:bookmarkStart w:id="0" )"
                       R"(w:name="图号"/><w:r><w:t>图号</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p></w:tc>)"
                       R"(<w:tc><w:p w14:paraId="00000005" w14:textId="77777778"><w:bookmarkStart w:id="3" )"
                       R"(w:name="跨页"/><w:r><w:t>值</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r>)"
                       R"(</w:p></w:tc>)");
    QByteArray document =
        docx::document_xml(docx::table(2, {cells}) + QStringLiteral(R"(<w:p><w:bookmarkEnd w:id="3"/></w:p>)"));
    // The table uses the prefix w14, so it has to be declared on the root before the document can
    // be parsed.
    document.replace("<w:document ", ("<w:document" + w14 + " ").toUtf8());
    docx::Parts parts = docx::parts_with(document);
    // The footnotes part needs a relationship from the main document and a content type of its
    // own; both are added to parts the fixture has already made.
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("word/_rels/document.xml.rels"))
            data.replace("</Relationships>",
                         R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/footnotes" Target="footnotes.xml"/></Relationships>)");
        if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>", R"(<Override PartName="/word/footnotes.xml" ContentType="application/)"
                                     R"(vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>)");
    }
    parts.push_back({QStringLiteral("word/footnotes.xml"),
                     (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                     R"(<w:footnotes xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/)"
                                     R"(2006/main")") +
                      w14 +
                      QStringLiteral(R"(><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r>)"
                                     R"(</w:p></w:footnote><w:footnote w:id="0"><w:p/></w:footnote>)"
                                     R"(<w:footnote w:id="1"><w:p w14:paraId="00000006"><w:r><w:footnoteRef/>)"
                                     R"(</w:r><w:r><w:t>注</w:t></w:r></w:p></w:footnote></w:footnotes>)"))
                         .toUtf8()});
    docx::package(source, parts);

    word::Document doc = three_pages();
    ASSERT_EQ(doc.table_count(), 3);
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    const pugi::xml_document notes = part_xml(doc, QStringLiteral("word/footnotes.xml"));

    std::multiset<std::string> start_ids, end_ids, names, paragraph_ids;
    // Multisets keep duplicates, so an id or a name that repeats shows in the comparison and does
    // not vanish.
    for (const pugi::xpath_node& x : main.select_nodes("//w:bookmarkStart")) {
        start_ids.insert(x.node().attribute("w:id").value());
        names.insert(x.node().attribute("w:name").value());
    }
    for (const pugi::xpath_node& x : main.select_nodes("//w:bookmarkEnd"))
        end_ids.insert(x.node().attribute("w:id").value());
    // Main document and notes are searched together, as a paragraph id must be unique over both
    // and not just within one part.
    for (const pugi::xml_document* part : {&main, &notes})
        for (const pugi::xpath_node& x : part->select_nodes("//@w14:paraId | //@w14:textId"))
            paragraph_ids.insert(x.attribute().value());
    // The bookmark that ends after the table stays the template's alone.
    EXPECT_EQ(names, (std::multiset<std::string>{"图号", "图号_2", "图号_3", "跨页"}));
    // Three bookmarks of the first cell, one on each page, and the one that reaches out of the
    // table, which the copies leave out: four in all.
    EXPECT_EQ(std::set<std::string>(start_ids.begin(), start_ids.end()).size(), 4u);
    // Each start has an end with the same id. An end without its start, or a copied id changed on
    // one half alone, would make the two collections differ.
    EXPECT_EQ(start_ids, end_ids);
    EXPECT_EQ(paragraph_ids.size(), 15u);  // four on each page, and the three notes' own
    EXPECT_EQ(std::set<std::string>(paragraph_ids.begin(), paragraph_ids.end()).size(), paragraph_ids.size());
    // Word takes paragraph ids as hex numbers below 0x80000000, so new ones must not go past that.
    for (const std::string& id : paragraph_ids) EXPECT_LT(std::stoul(id, nullptr, 16), 0x80000000ul) << id;

    std::vector<std::string> references;
    for (const pugi::xpath_node& x : main.select_nodes("//w:footnoteReference"))
        references.push_back(x.node().attribute("w:id").value());
    // One reference on each page. The first is the template's own and keeps its id 1.
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[0], "1");
    EXPECT_EQ(std::set<std::string>(references.begin(), references.end()).size(), 3u);
    for (const std::string& id : references) {
        // Exactly one note answers to each reference. None would leave the reference dangling, and
        // two would make it ambiguous.
        const pugi::xpath_node_set found = notes.select_nodes(("//w:footnote[@w:id='" + id + "']").c_str());
        ASSERT_EQ(found.size(), 1u) << id;
        EXPECT_STREQ(found.first().node().select_node(".//w:t").node().text().get(), "注");
    }
}

// A template whose one table anchors a comment and its answer, a footnote
// and a content control, with the comments' extended data beside them:
//   r1: "图号" under comment 0 and its answer 1, a footnote reference (note 1)
//   r2: a content control (id 12345) holding "值"
const QString kW14 = QStringLiteral(R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")");
// The 2012 namespace, in which the extended data of comments links an answer to its comment.
const QString kW15 = QStringLiteral(R"( xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml")");

// Wraps content in an XML part whose root is w: followed by the given name, with all three
// namespaces declared. The content is appended after the name is filled in, so a percent sign in
// it is not taken for a place marker.
QByteArray wml_part(const char* root, const QString& content)
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:%1 )"
                           R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")")
                .arg(QLatin1String(root)) +
            kW14 + kW15 + QLatin1Char('>') + content + QStringLiteral("</w:%1>").arg(QLatin1String(root)))
        .toUtf8();
}

// Writes the template described above to path. The tweak gets the finished list of parts just
// before it is packed, so a test can change the ids in any part or add a part.
void annotated_template(const QString& path, const std::function<void(docx::Parts&)>& tweak = {})
{
    // The first cell. Both ranges open before the same run and close after it, and the two
    // references follow, then that of the footnote. Overwriting this cell therefore removes every
    // anchor of the table at once.
    const QString r1 = QStringLiteral(
        R"(<w:tc><w:p w14:paraId="00000001"><w:commentRangeStart w:id="0"/><w:commentRangeStart w:id="1"/>)"
        R"(<w:r><w:t>图号</w:t></w:r><w:commentRangeEnd w:id="0"/><w:commentRangeEnd w:id="1"/>)"
        R"(<w:r><w:commentReference w:id="0"/></w:r><w:r><w:commentReference w:id="1"/></w:r>)"
        R"(<w:r><w:footnoteReference w:id="1"/></w:r></w:p></w:tc>)");
    const QString r2 =
        QStringLiteral(R"(<w:tc><w:p w14:paraId="00000002"><w:sdt><w:sdtPr><w:alias w:val="值"/><w:id w:val="12345"/>)"
                       R"(</w:sdtPr><w:sdtContent><w:r><w:t>值</w:t></w:r></w:sdtContent></w:sdt></w:p></w:tc>)");
    QByteArray document = docx::document_xml(docx::table(1, {r1, r2}) + QStringLiteral("<w:p/>"));
    document.replace("<w:document ", ("<w:document" + kW14 + " ").toUtf8());
    docx::Parts parts = docx::parts_with(document);
    // Builds one relationship entry; the target is relative to the folder of the main document.
    const auto relationship = [](const char* id, const char* type, const char* target) {
        return QStringLiteral(R"(<Relationship Id="%1" Type="%2" Target="%3"/>)")
            .arg(QLatin1String(id), QLatin1String(type), QLatin1String(target))
            .toUtf8();
    };
    // Builds the content type entry for a part in the word folder. The kind is the piece of the
    // type name that differs between the parts.
    const auto override_type = [](const char* part, const char* kind) {
        return QStringLiteral(R"(<Override PartName="/word/%1" ContentType="application/)"
                              R"(vnd.openxmlformats-officedocument.wordprocessingml.%2+xml"/>)")
            .arg(QLatin1String(part), QLatin1String(kind))
            .toUtf8();
    };
    // The three added parts are registered in both places, the relationships and the content
    // types.
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("word/_rels/document.xml.rels"))
            data.replace(
                "</Relationships>",
                relationship("rId7", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",
                             "comments.xml") +
                    relationship("rId8", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                                 "commentsExtended.xml") +
                    relationship("rId9",
                                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes",
                                 "footnotes.xml") +
                    "</Relationships>");
        if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>", override_type("comments.xml", "comments") +
                                         override_type("commentsExtended.xml", "commentsExtended") +
                                         override_type("footnotes.xml", "footnotes") + "</Types>");
    }
    parts.push_back(
        {QStringLiteral("word/comments.xml"),
         wml_part("comments", QStringLiteral(R"(<w:comment w:id="0" w:author="甲"><w:p w14:paraId="0000000A">)"
                                             R"(<w:r><w:t>量具</w:t></w:r></w:p></w:comment>)"
                                             R"(<w:comment w:id="1" w:author="乙"><w:p w14:paraId="0000000B">)"
                                             R"(<w:r><w:t>已校准</w:t></w:r></w:p></w:comment>)"))});
    // The second entry names the paragraph of the first as its parent. That is how the comment
    // "已校准" is known as an answer to "量具": by paragraph id and not by comment id.
    parts.push_back({QStringLiteral("word/commentsExtended.xml"),
                     wml_part("commentsEx", QStringLiteral(R"(<w15:commentEx w15:paraId="0000000A" w15:done="0"/>)"
                                                           R"(<w15:commentEx w15:paraId="0000000B" )"
                                                           R"(w15:paraIdParent="0000000A" w15:done="0"/>)"))});
    // wml_part() gives the root the prefix w, but this root belongs to the 2012 namespace, so both
    // of its tags are changed to w15.
    parts.back().second.replace("<w:commentsEx ", "<w15:commentsEx ").replace("</w:commentsEx>", "</w15:commentsEx>");
    parts.push_back({QStringLiteral("word/footnotes.xml"),
                     wml_part("footnotes", QStringLiteral(R"(<w:footnote w:id="1"><w:p w14:paraId="0000000C">)"
                                                          R"(<w:r><w:t>注</w:t></w:r></w:p></w:footnote>)"))});
    if (tweak) tweak(parts);
    docx::package(path, parts);
}

// The values of attribute at the nodes xpath selects in xml.
std::vector<std::string> values_at(const pugi::xml_node& xml, const char* xpath, const char* attribute)
{
    // Duplicates are kept, and a node without the attribute gives an empty string. The values are
    // not sorted; a caller for whom order does not matter sorts them itself.
    std::vector<std::string> values;
    for (const pugi::xpath_node& x : xml.select_nodes(xpath)) values.push_back(x.node().attribute(attribute).value());
    return values;
}

// Each page copy anchors copies of its own of the comments, with their
// extended data, and holds content controls of its own ids.
TEST_F(WordPictures, PageCopiesGiveCommentsAndContentControlsTheirOwn)
{
    // Three pages of a table with two comments. Each page has to end up with its own pair, linked
    // to each other in the extended data and not to the pair of another page.
    annotated_template(source);
    word::Document doc = three_pages();
    ASSERT_EQ(doc.table_count(), 3);
    const pugi::xml_document comments = part_xml(doc, QStringLiteral("word/comments.xml"));
    const pugi::xml_document extended = part_xml(doc, QStringLiteral("word/commentsExtended.xml"));
    ASSERT_EQ(comments.select_nodes("//w:comment").size(), 6u);
    // Leads from a comment's id to the id of its paragraph, the key that the extended data uses. A
    // missing or repeated comment is recorded as a failure.
    const auto comment_paragraph = [&](const std::string& id) {
        const pugi::xpath_node_set found = comments.select_nodes(("//w:comment[@w:id='" + id + "']").c_str());
        EXPECT_EQ(found.size(), 1u) << "comment " << id;
        return found.empty() ? std::string()
                             : std::string(found.first().node().child("w:p").attribute("w14:paraId").value());
    };
    // The second half of the way: from the paragraph id to the entry of the extended data. There
    // has to be exactly one.
    const auto extension = [&](const std::string& paragraph) {
        const pugi::xpath_node_set found =
            extended.select_nodes(("//w15:commentEx[@w15:paraId='" + paragraph + "']").c_str());
        EXPECT_EQ(found.size(), 1u) << "extended data of " << paragraph;
        return found.empty() ? pugi::xml_node() : found.first().node();
    };

    std::set<std::string> comment_ids, control_ids;
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(testing::Message() << "table " << t);
        const pugi::xml_node tbl(doc.table(t)->element());
        const std::vector<std::string> starts = values_at(tbl, ".//w:commentRangeStart", "w:id");
        // The first value is the comment and the second its answer, as their ranges open in that
        // order on each page. The code below depends on it.
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(values_at(tbl, ".//w:commentRangeEnd", "w:id"), starts);
        EXPECT_EQ(values_at(tbl, ".//w:commentReference", "w:id"), starts);
        comment_ids.insert(starts.begin(), starts.end());
        if (t == 1) {
            EXPECT_EQ(starts, (std::vector<std::string>{"0", "1"}));
        }
        // The comment and its answer, the answer answering this page's comment.
        const std::string comment = comment_paragraph(starts[0]), answer = comment_paragraph(starts[1]);
        EXPECT_STREQ(comments.select_node(("//w:comment[@w:id='" + starts[1] + "']//w:t").c_str()).node().text().get(),
                     "已校准");
        // On a copied page the parent has to be that page's comment. A copy that kept "0000000A"
        // would make its answer hang on the template's comment.
        EXPECT_STREQ(extension(answer).attribute("w15:paraIdParent").value(), comment.c_str());
        EXPECT_FALSE(extension(comment).attribute("w15:paraIdParent"));
        for (const std::string& id : values_at(tbl, ".//w:sdtPr/w:id", "w:val")) control_ids.insert(id);
    }
    // Two for each of three pages, none shared between pages.
    EXPECT_EQ(comment_ids.size(), 6u);
    EXPECT_EQ(extended.select_nodes("//w15:commentEx").size(), 6u);
    EXPECT_EQ(control_ids.size(), 3u);
    EXPECT_TRUE(control_ids.count("12345"));
    // The id of a content control is a signed 32-bit number, so 2147483647 is the highest that a
    // copy may take.
    for (const std::string& id : control_ids) EXPECT_LE(std::stoll(id), 2147483647LL) << id;
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    // Paragraph ids are collected over the main document and the comments, since the copied
    // comments bring paragraphs of their own that need new ids too.
    std::multiset<std::string> paragraph_ids;
    for (const pugi::xml_document* part : {&main, &comments})
        for (const pugi::xpath_node& x : part->select_nodes("//@w14:paraId"))
            paragraph_ids.insert(x.attribute().value());
    EXPECT_EQ(std::set<std::string>(paragraph_ids.begin(), paragraph_ids.end()).size(), paragraph_ids.size());
}

// A template whose table holds VML shapes (a text box, a named one, an
// equation object), a picture anchored with its own anchor ids, a content
// control, and paragraph ids, beside a header holding ids of every such
// kind, some of them the next ones the template's table would suggest:
// every page copy takes new ones above all of them, and the ids inside a
// copy still point at each other.
TEST_F(WordPictures, PageCopiesRepeatNoIdOfAnyPartOfThePackage)
{
    const QString ns =
        QStringLiteral(R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")"
                       R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
                       R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
                       R"( xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing")");
    // The first cell. The text box has the same number in id and o:spid, its textbox holds a
    // paragraph with an id, and a second shape has a name for its id. Both shapes refer to the
    // shape type by "#_x0000_t202".
    const QString boxes = QStringLiteral(
        R"(<w:tc><w:p w14:paraId="00000001" w14:textId="00000002"><w:r><w:pict w14:anchorId="00000003">)"
        R"(<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe"/>)"
        R"(<v:shape id="_x0000_s1026" o:spid="_x0000_s1026" type="#_x0000_t202" style="position:absolute">)"
        R"(<v:textbox><w:txbxContent><w:p w14:paraId="00000004"><w:r><w:t>框</w:t></w:r></w:p></w:txbxContent>)"
        R"(</v:textbox></v:shape></w:pict></w:r><w:r><w:pict><v:shape id="文本框 2" o:spid="_x0000_s1027" )"
        R"(type="#_x0000_t202"/></w:pict></w:r></w:p></w:tc>)");
    // The second cell. The OLE object points to its shape through ShapeID, so the two values have
    // to change together in a copy.
    const QString objects = QStringLiteral(
        R"(<w:tc><w:p w14:paraId="00000005"><w:r><w:object><v:shape id="_x0000_i1025" type="#_x0000_t75" )"
        R"(style="width:20pt;height:10pt"/><o:OLEObject Type="Embed" ProgID="Equation.3" ShapeID="_x0000_i1025" )"
        R"(DrawAspect="Content" ObjectID="_1700000000"/></w:object></w:r><w:r><w:drawing>)"
        R"(<wp:anchor wp14:anchorId="00000006" wp14:editId="00000007"><wp:docPr id="1" name="图片 1"/></wp:anchor>)"
        R"(</w:drawing></w:r><w:sdt><w:sdtPr><w:id w:val="5"/></w:sdtPr><w:sdtContent><w:r><w:t>值</w:t></w:r>)"
        R"(</w:sdtContent></w:sdt></w:p></w:tc>)");
    QByteArray document = docx::document_xml(docx::table(2, {boxes + objects}) + QStringLiteral("<w:p/>"));
    document.replace("<w:document ", ("<w:document" + ns + " ").toUtf8());
    // The header is referred to from the section, as in a real document. Its relationship and
    // content type are added below.
    document.replace("<w:sectPr>", R"(<w:sectPr><w:headerReference w:type="default" r:id="rId5"/>)");
    docx::Parts parts = docx::parts_with(document);
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("word/_rels/document.xml.rels"))
            data.replace("</Relationships>",
                         R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/header" Target="header1.xml"/></Relationships>)");
        if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>", R"(<Override PartName="/word/header1.xml" ContentType="application/)"
                                     R"(vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>)");
    }
    // The header's ids continue those of the table: the table's paragraph and anchor ids go up to
    // 7 and the header's begin at 8, and the content control has 6 where the table has 5. Counting
    // on from the table alone would run into them.
    parts.push_back(
        {QStringLiteral("word/header1.xml"),
         (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr )"
                         R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")") +
          ns +
          QStringLiteral(R"(><w:p w14:paraId="00000008" w14:textId="00000009"><w:r><w:pict w14:anchorId="0000000A">)"
                         R"(<v:shape id="_x0000_s2049" o:spid="_x0000_s2049" type="#_x0000_t202"/></w:pict></w:r>)"
                         R"(<w:r><w:drawing><wp:inline wp14:anchorId="0000000B"><wp:docPr id="9" name="徽标"/>)"
                         R"(</wp:inline></w:drawing></w:r><w:sdt><w:sdtPr><w:id w:val="6"/></w:sdtPr><w:sdtContent>)"
                         R"(<w:r><w:t>页眉</w:t></w:r></w:sdtContent></w:sdt></w:p></w:hdr>)"))
             .toUtf8()});
    docx::package(source, parts);

    word::Document doc = three_pages();
    ASSERT_EQ(doc.table_count(), 3);
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    const pugi::xml_document header = part_xml(doc, QStringLiteral("word/header1.xml"));
    // An id as a number: a hex paragraph id whole, else its last digits.
    const auto number = [](const std::string& id, int base) {
        if (base == 16) return std::stoll(id, nullptr, 16);
        const size_t digits = id.find_last_not_of("0123456789") + 1;
        return digits < id.size() ? std::stoll(id.substr(digits)) : -1LL;
    };
    struct Kind {
        const char* what;
        const char* xpath;  // the ids of the kind
        int base;
        long long template_highest;  // over every part of the template
    };
    // The highest number of each kind stands in the header: 0xB, 2049, 9 and 6. Shape types are
    // left out of the shape ids because the copies are meant to repeat them.
    const Kind kinds[] = {
        {"paragraph and anchor ids",
         ".//@w14:paraId | .//@w14:textId | .//@w14:anchorId | .//@wp14:anchorId | .//@wp14:editId", 16, 0xB},
        {"VML shape ids", ".//v:*[not(self::v:shapetype)]/@id", 10, 2049},
        {"VML shape numbers", ".//@o:spid", 10, 2049},
        {"drawing ids", ".//wp:docPr/@id", 10, 9},
        {"content-control ids", ".//w:sdtPr/w:id/@w:val", 10, 6},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        std::multiset<std::string> all;
        // Main document and header are searched together, so a copy's id that equals one of the
        // header shows as a repeat.
        for (const pugi::xml_document* part : {&main, &header})
            for (const pugi::xpath_node& x : part->select_nodes(k.xpath)) all.insert(x.attribute().value());
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "an id repeats";
        // Starts at table 2, as table 1 is the template's own and keeps its low numbers.
        for (int t = 2; t <= 3; ++t)
            for (const pugi::xpath_node& x : pugi::xml_node(doc.table(t)->element()).select_nodes(k.xpath)) {
                const std::string id = x.attribute().value();
                // This shape's id is a name that happens to end in a digit, so it cannot be held
                // against a highest number.
                if (id.rfind("文本框 2", 0) == 0) continue;  // a name: told by the repeat above
                EXPECT_GT(number(id, k.base), k.template_highest) << "table " << t << ": " << id;
            }
    }
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(testing::Message() << "table " << t);
        const pugi::xml_node tbl(doc.table(t)->element());
        const pugi::xml_node box = tbl.select_node(".//v:shape[v:textbox]").node();
        // In the template both attributes hold "_x0000_s1026". They have to be equal in each copy
        // too, though with a new number.
        EXPECT_STREQ(box.attribute("id").value(), box.attribute("o:spid").value());
        EXPECT_STREQ(tbl.select_node(".//w:object/v:shape").node().attribute("id").value(),
                     tbl.select_node(".//o:OLEObject").node().attribute("ShapeID").value());
        // The copy's name begins with the old one, and each table has one such shape.
        EXPECT_EQ(tbl.select_nodes(".//v:shape[starts-with(@id, '文本框 2')]").size(), 1u);
        // The type keeps its id in the copies; the shapes name it in their type attribute, and
        // changing it on one side would break that link.
        EXPECT_STREQ(tbl.select_node(".//v:shapetype").node().attribute("id").value(), "_x0000_t202");
    }
}

// Ids at the top of the range Word reads (a signed 32-bit number): a page
// copy's bookmarks, comments and notes take free ids within it, below the
// template's own, and a header that names ids as big as a 64-bit number holds
// changes nothing of that.
TEST_F(WordPictures, PageCopiesKeepTheirIdsWithinTheRangeWordReads)
{
    // Comment 0 becomes 2147483647, the footnote 2147483647, and the cell gets
    // a bookmark 2147483646; a header names 9223372036854775807. The content
    // control is 9223372036854775807 and the header's one past every 64-bit
    // number.
    annotated_template(source, [](docx::Parts& parts) {
        // Rewrites the ids in the finished parts. The replacement works on all occurrences in a
        // part, so a range's start, its end and its reference change together.
        for (auto& [name, b] : parts) {
            if (name == QLatin1String("word/document.xml")) {
                b.replace(R"(w:id="0")", R"(w:id="2147483647")");
                b.replace(R"(w:val="12345")", R"(w:val="9223372036854775807")");
                // The whole element is matched here because the answer's comment also has w:id="1"
                // in this part and has to keep it.
                b.replace(R"(<w:footnoteReference w:id="1"/>)", R"(<w:footnoteReference w:id="2147483647"/>)");
                b.replace(R"(<w:r><w:t>图号</w:t></w:r>)",
                          R"(<w:bookmarkStart w:id="2147483646" w:name="末"/><w:r><w:t>图号</w:t></w:r>)"
                          R"(<w:bookmarkEnd w:id="2147483646"/>)");
                b.replace("<w:sectPr>", R"(<w:sectPr><w:headerReference w:type="default" r:id="rId5"/>)");
            } else if (name == QLatin1String("word/comments.xml")) {
                b.replace(R"(w:id="0")", R"(w:id="2147483647")");
            } else if (name == QLatin1String("word/footnotes.xml")) {
                b.replace(R"(w:id="1")", R"(w:id="2147483647")");
            } else if (name == QLatin1String("word/_rels/document.xml.rels")) {
                b.replace("</Relationships>",
                          R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                          R"(relationships/header" Target="header1.xml"/></Relationships>)");
            }
        }
        // Added after the loop, as appending to the list inside it could move the elements it is
        // walking over. The two ids in this header are as big as a signed 64-bit number holds and
        // bigger.
        parts.push_back({QStringLiteral("word/header1.xml"),
                         wml_part("hdr", QStringLiteral(R"(<w:p><w:bookmarkStart w:id="9223372036854775807" )"
                                                        R"(w:name="页眉"/><w:r><w:t>页眉</w:t></w:r><w:bookmarkEnd )"
                                                        R"(w:id="9223372036854775807"/></w:p>)"
                                                        R"(<w:sdt><w:sdtPr><w:id w:val="99999999999999999999"/>)"
                                                        R"(</w:sdtPr><w:sdtContent><w:p/></w:sdtContent></w:sdt>)"))});
    });

    word::Document doc = three_pages();
    ASSERT_EQ(doc.table_count(), 3);
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    const pugi::xml_document comments = part_xml(doc, QStringLiteral("word/comments.xml"));
    const pugi::xml_document notes = part_xml(doc, QStringLiteral("word/footnotes.xml"));
    // Names a kind of id, the part that holds it and the query that finds it. Looking at
    // references and targets apart shows when just one side of a link was kept in range.
    struct Kind {
        const char* what;
        const pugi::xml_document* xml;
        const char* xpath;  // the ids, one for each page
    };
    const Kind kinds[] = {
        {"bookmarks", &main, "//w:bookmarkStart/@w:id"},
        {"bookmark ends", &main, "//w:bookmarkEnd/@w:id"},
        {"comment ranges", &main, "//w:commentRangeStart/@w:id"},
        {"comment references", &main, "//w:commentReference/@w:id"},
        {"comments", &comments, "//w:comment/@w:id"},
        {"note references", &main, "//w:footnoteReference/@w:id"},
        {"notes", &notes, "//w:footnote/@w:id"},
    };
    std::set<long long> annotations;  // bookmarks and comments share their ids
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        std::set<long long> ids;
        for (const pugi::xpath_node& x : k.xml->select_nodes(k.xpath)) {
            // An id that is absent would be read as -1 and fail the next check.
            const long long id = x.attribute().as_llong(-1);
            EXPECT_GE(id, 0);
            EXPECT_LE(id, 2147483647LL);
            ids.insert(id);
        }
        // Comment 1, its answer, is on every page too.
        const bool answered = std::string(k.what).rfind("comment", 0) == 0;
        // Three kinds have names that begin with "comment". For them a page has two ids, the
        // comment's and its answer's, so three pages make 6; the others make 3.
        EXPECT_EQ(ids.size(), answered ? 6u : 3u);
        // The template's own id at the top of the range, 2147483647 or 2147483646, has to remain;
        // the free numbers for the copies lie below it.
        EXPECT_TRUE(ids.count(2147483647LL) || ids.count(2147483646LL));
        if (std::string(k.what) == "bookmarks" || std::string(k.what) == "comment ranges")
            annotations.insert(ids.begin(), ids.end());
    }
    // Three bookmarks and six comment ranges, nine ids without overlap.
    EXPECT_EQ(annotations.size(), 9u) << "a bookmark and a comment share an id";
    // Looks at the copies alone: the template's control keeps its value of 9223372036854775807,
    // which lies outside the range checked here.
    std::set<long long> controls;
    for (int t = 2; t <= 3; ++t)
        for (const pugi::xpath_node& x : pugi::xml_node(doc.table(t)->element()).select_nodes(".//w:sdtPr/w:id/@w:val"))
            controls.insert(x.attribute().as_llong(-1));
    EXPECT_EQ(controls.size(), 2u);
    for (const long long id : controls) {
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 2147483647LL);
    }
}

// A header that nests its elements far past what a main document may: the
// walk for the ids in use goes down in it as far as in a main document and
// no further, and the ids within that depth hold.
TEST_F(WordPictures, IdsInUseAreLookedForInOtherPartsAsDeepAsInTheMainDocument)
{
    // Makes a header with a shape numbered 3000 near its top and another numbered 9000 below 20000
    // nested groups. The numbers of the copies then tell how deep the search went.
    const QString vml = QStringLiteral(R"( xmlns:v="urn:schemas-microsoft-com:vml")");
    QString deep;
    // The groups have names for ids, none of which has the form "_x0000_s" with a number, so they
    // cannot be confused with the two shapes.
    for (int i = 0; i < 20000; ++i) deep += QStringLiteral(R"(<v:group id="组%1">)").arg(i);
    deep += QStringLiteral(R"(<v:shape id="_x0000_s9000"/>)");
    for (int i = 0; i < 20000; ++i) deep += QStringLiteral("</v:group>");
    QByteArray document = docx::document_xml(
        docx::table(1, {QStringLiteral(R"(<w:tc><w:p><w:r><w:pict><v:shape id="_x0000_s1026"/></w:pict></w:r></w:p>)"
                                       R"(</w:tc>)")}) +
        QStringLiteral("<w:p/>"));
    document.replace("<w:document ", ("<w:document" + vml + " ").toUtf8());
    docx::Parts parts = docx::parts_with(document);
    parts.push_back({QStringLiteral("word/header1.xml"),
                     (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr )"
                                     R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")") +
                      vml + QStringLiteral(R"(><w:p><w:r><w:pict><v:shape id="_x0000_s3000"/>)") + deep +
                      QStringLiteral("</w:pict></w:r></w:p></w:hdr>"))
                         .toUtf8()});
    docx::package(source, parts);
    word::Document doc = three_pages();
    ASSERT_EQ(doc.table_count(), 3);
    for (int t = 2; t <= 3; ++t) {
        const std::string id =
            pugi::xml_node(doc.table(t)->element()).select_node(".//v:shape").node().attribute("id").value();
        ASSERT_EQ(id.rfind("_x0000_s", 0), 0u) << id;
        // "_x0000_s" is eight characters long, and the number follows it.
        const long long number = std::stoll(id.substr(8));
        // Above 3000 means that the header was searched, as the table's own shape has just 1026.
        // Below 9000 means that the shape under the groups was not reached.
        EXPECT_GT(number, 3000) << "table " << t;
        EXPECT_LT(number, 9000) << "table " << t << ": an id nested past the limit";
    }
}

// A note or comment copied for a page whose cell a value then overwrites
// leaves its part with the reference; the template's own stay.
TEST_F(WordPictures, NotesAndCommentsCopiedForAnOverwrittenCellGo)
{
    // The edit overwrites the first cell of the last page, which held two comment references and
    // one footnote reference. What was copied for them has to leave the parts again.
    annotated_template(source);
    word::Document doc = three_pages([](word::Document& d) { d.table(3)->cell(1, 1)->set_text(QStringLiteral("A1")); });
    const pugi::xml_document main = part_xml(doc, doc.main_part_name());
    const pugi::xml_document comments = part_xml(doc, QStringLiteral("word/comments.xml"));
    const pugi::xml_document notes = part_xml(doc, QStringLiteral("word/footnotes.xml"));
    const pugi::xml_document extended = part_xml(doc, QStringLiteral("word/commentsExtended.xml"));

    // Anchors and comments may stand in a different order in their two parts, so both lists are
    // sorted before they are compared.
    std::vector<std::string> anchored = values_at(main, "//w:commentReference", "w:id");
    std::vector<std::string> kept = values_at(comments, "//w:comment", "w:id");
    std::sort(anchored.begin(), anchored.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, anchored);
    // Six comments for three pages, less the two of the overwritten cell.
    EXPECT_EQ(kept.size(), 4u);
    std::vector<std::string> referenced = values_at(main, "//w:footnoteReference", "w:id");
    std::vector<std::string> noted = values_at(notes, "//w:footnote", "w:id");
    std::sort(referenced.begin(), referenced.end());
    std::sort(noted.begin(), noted.end());
    EXPECT_EQ(noted, referenced);
    // Three notes less one. The lists being equal also shows that no reference was left without
    // its note.
    EXPECT_EQ(noted.size(), 2u);
    EXPECT_EQ(extended.select_nodes("//w15:commentEx").size(), 4u);
    // The extended data goes along with the comments: each entry left has to lead to a paragraph
    // that is still in the comments part.
    for (const pugi::xpath_node& x : extended.select_nodes("//w15:commentEx"))
        EXPECT_TRUE(comments.select_node(
            ("//w:p[@w14:paraId='" + std::string(x.node().attribute("w15:paraId").value()) + "']").c_str()))
            << x.node().attribute("w15:paraId").value();
}

// A cell inside a content control bound to a document property, as Word's
// Quick Parts make one: what is written replaces the bound value, and the
// control and its look stay.
TEST_F(WordDocument, AWrittenCellInABoundContentControlKeepsTheControlButNotTheBinding)
{
    // The control wraps the whole cell, not its content, so writing the cell leaves the control
    // around it. Word refreshes a bound control from its stored property, which would replace the
    // written value if the binding stayed.
    const QString bound =
        QStringLiteral(
            R"(<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr><w:alias w:val="作者"/><w:id w:val="7"/>)"
            R"(<w:dataBinding w:prefixMappings="xmlns:ns0='http://purl.org/dc/elements/1.1/' )"
            R"(xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/core-properties'" )"
            R"(w:xpath="/ns1:coreProperties[1]/ns0:creator[1]" w:storeItemID="{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"/>)"
            R"(<w:text/></w:sdtPr><w:sdtContent>)") +
        docx::text_cell(QStringLiteral("Test User")) + QStringLiteral("</w:sdtContent></w:sdt>");
    docx::package(source, docx::parts_with(docx::document_xml(
                              docx::table(2, {docx::text_cell(QStringLiteral("检验员")) + bound}) + "<w:p/>")));
    const QString saved = dir.filePath(QStringLiteral("filled.docx"));
    {
        word::Document doc = open(source);
        doc.table(1)->cell(1, 2)->set_text(QStringLiteral("张三"));
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    EXPECT_EQ(doc.table(1)->cell(1, 2)->text(), QStringLiteral("张三\r\a"));
    // Goes up from the cell over the control's content element to the control itself.
    const pugi::xml_node sdt = pugi::xml_node(doc.table(1)->cell(1, 2)->element()).parent().parent();
    ASSERT_STREQ(sdt.name(), "w:sdt");
    // w:dataBinding is missing from the list, and the other four properties stand in their old
    // order.
    EXPECT_EQ(child_names(sdt.child("w:sdtPr")), "rPr alias id text");
}

// Content controls that show their placeholder, as Word makes them (the
// placeholder run styled "PlaceholderText", or in a Chinese Word by a style
// of another id named "Placeholder Text"), inline in a cell, around the cell
// or around its row: a written value is no placeholder. The control drops
// its flag, and the value takes the cell's formatting or its paragraph
// mark's, never the placeholder style.
TEST_F(WordDocument, AWrittenValueNeverKeepsThePlaceholdersLook)
{
    // The formatting of the paragraph mark, which a written value falls back on: "b sz=28" in the
    // cases below.
    const QString mark = QStringLiteral(R"(<w:pPr><w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:pPr>)");
    // A run as Word shows it in an empty control, with the prompt for its text; the style id is
    // the parameter.
    const auto placeholder = [](const char* style) {
        return QStringLiteral(R"(<w:r><w:rPr><w:rStyle w:val="%1"/></w:rPr><w:t>单击或点击此处输入文字。</w:t></w:r>)")
            .arg(QLatin1String(style));
    };
    // A control around content: flag its w:showingPlcHdr (none where empty),
    // rpr the run formatting of its own content.
    const auto control = [](const QString& content, const QString& flag = QStringLiteral("<w:showingPlcHdr/>"),
                            const QString& rpr = QString()) {
        // The form of arg() that takes three strings fills the places in one pass, so the content
        // that was put in is not searched for markers itself.
        return QStringLiteral(
                   R"(<w:sdt><w:sdtPr>%3<w:id w:val="-17"/><w:placeholder><w:docPart w:val="DefaultPlaceholder"/>)"
                   R"(</w:placeholder>%1<w:text/></w:sdtPr><w:sdtContent>%2</w:sdtContent></w:sdt>)")
            .arg(flag, content, rpr);
    };
    // A formatting set on the control itself. It applies where the control shows its placeholder
    // and not where it shows a value, as the last case checks.
    const QString own = QStringLiteral(R"(<w:rPr><w:rFonts w:ascii="Arial"/><w:color w:val="C00000"/></w:rPr>)");
    // A run with a real value and a character style of its own, to be told apart from the
    // placeholder's style.
    const QString value = QStringLiteral(R"(<w:r><w:rPr><w:rStyle w:val="a5"/></w:rPr><w:t>12.5</w:t></w:r>)");
    const auto tc = [](const QString& p) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr>" + p + "</w:tc>";
    };
    // The wording of what also takes part in the test: "around" in it marks a control that lies
    // outside the cell's content and has to survive the write.
    struct Case {
        const char* what;
        QString row;      // the table's row, w:tr or what wraps it
        const char* run;  // the written run's formatting (docx::run_format of the cell)
    };
    // The formatting comes from the first of these that applies: the run of a value shown, the
    // control's own formatting, another run of the cell, the paragraph mark without the
    // placeholder style. A placeholder before the unit "mm" thus gives "i", the unit's look. A
    // flag with the value false or 0 means that a value is shown.
    const Case cases[] = {
        {"an inline control",
         "<w:tr>" + tc("<w:p>" + mark + control(placeholder("PlaceholderText")) + "</w:p>") + "</w:tr>", "b sz=28"},
        {"an inline control of a Chinese Word",
         "<w:tr>" + tc("<w:p>" + mark + control(placeholder("a3")) + "</w:p>") + "</w:tr>", "b sz=28"},
        {"a control around the cell", "<w:tr>" + control(tc("<w:p>" + mark + placeholder("a3") + "</w:p>")) + "</w:tr>",
         "b sz=28"},
        {"a control around the row",
         control("<w:tr>" + tc("<w:p>" + mark + placeholder("PlaceholderText") + "</w:p>") + "</w:tr>"), "b sz=28"},
        {"a placeholder before a unit of the cell's own",
         "<w:tr>" +
             tc("<w:p>" + mark + control(placeholder("a3")) +
                R"(<w:r><w:rPr><w:i/></w:rPr><w:t>mm</w:t></w:r></w:p>)") +
             "</w:tr>",
         "i"},
        {"the look of a placeholder left without its control",
         "<w:tr>" + tc("<w:p>" + mark + placeholder("a3") + "</w:p>") + "</w:tr>", "b sz=28"},
        {"a mark styled as the placeholder",
         "<w:tr>" +
             tc(R"(<w:p><w:pPr><w:rPr><w:rStyle w:val="PlaceholderText"/><w:b/></w:rPr></w:pPr>)" +
                control(placeholder("PlaceholderText")) + "</w:p>") +
             "</w:tr>",
         "b"},
        {"a control that shows its value keeps the value's style",
         "<w:tr>" + tc("<w:p>" + mark + control(value, QString()) + "</w:p>") + "</w:tr>", "rStyle=a5"},
        {"a control whose flag is false shows its value",
         "<w:tr>" + tc("<w:p>" + mark + control(value, R"(<w:showingPlcHdr w:val="false"/>)") + "</w:p>") + "</w:tr>",
         "rStyle=a5"},
        {"a control whose flag is 0 shows its value",
         "<w:tr>" + tc("<w:p>" + mark + control(value, R"(<w:showingPlcHdr w:val="0"/>)") + "</w:p>") + "</w:tr>",
         "rStyle=a5"},
        {"an inline control with a formatting of its own",
         "<w:tr>" + tc("<w:p>" + mark + control(placeholder("a3"), "<w:showingPlcHdr/>", own) + "</w:p>") + "</w:tr>",
         "rFonts=Arial color=C00000"},
        {"a control around the cell with a formatting of its own",
         "<w:tr>" +
             control(tc("<w:p>" + mark + placeholder("PlaceholderText") + "</w:p>"),
                     R"(<w:showingPlcHdr w:val="true"/>)", own) +
             "</w:tr>",
         "rFonts=Arial color=C00000"},
        {"a formatting of its own is no value's",
         "<w:tr>" + tc("<w:p>" + mark + control(value, QString(), own) + "</w:p>") + "</w:tr>", "rStyle=a5"},
    };
    // The style id a3 is known for the placeholder only by its name "Placeholder Text". The id
    // PlaceholderText is not defined here at all, so runs that use it have to be recognised by the
    // id. a5 is an ordinary style that has to be kept.
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/></w:style>)"
        R"(<w:style w:type="character" w:styleId="a3"><w:name w:val="Placeholder Text"/>)"
        R"(<w:rPr><w:color w:val="808080"/></w:rPr></w:style>)"
        R"(<w:style w:type="character" w:styleId="a5"><w:name w:val="Strong"/></w:style>)"
        R"(</w:styles>)";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        docx::Parts parts = docx::parts_with(
            docx::document_xml(QStringLiteral(R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="1000"/></w:tblGrid>)") +
                               k.row + QStringLiteral("</w:tbl><w:p/>")));
        for (auto& [name, data] : parts)
            if (name == QLatin1String("word/styles.xml")) data = styles;
        docx::package(source, parts);
        const QString saved = dir.filePath(QStringLiteral("filled.docx"));
        {
            word::Document doc = open(source);
            doc.table(1)->cell(1, 1)->set_text(QStringLiteral("行1列1"));
            ASSERT_TRUE(doc.save_as(saved));
        }
        word::Document doc = open(saved);
        const pugi::xml_node cell(doc.table(1)->cell(1, 1)->element());
        EXPECT_EQ(doc.table(1)->cell(1, 1)->text(), QStringLiteral("行1列1\r\a"));
        EXPECT_EQ(docx::run_format(cell).toStdString(), k.run);
        // The search starts at the root because a control around the cell or row, with its flag,
        // lies outside the cell.
        const pugi::xml_node root = cell.root();
        // The flag counts as set without a value or with any but false and 0, so elements with
        // just those two values may remain.
        EXPECT_FALSE(root.select_node("//w:showingPlcHdr[not(@w:val='false' or @w:val='0')]"))
            << "the value passes for the placeholder";
        EXPECT_FALSE(cell.select_node(".//w:r/w:rPr/w:rStyle[@w:val='a3' or @w:val='PlaceholderText']"));
        // An inline control goes with the content that the value replaces, and a control around
        // the cell or the row stays.
        EXPECT_EQ(root.select_nodes("//w:sdt").size(),
                  std::string(k.what).find("around") != std::string::npos ? 1u : 0u);
    }
}

// The cells after the first are folded into it: their paragraphs are appended, their spans and
// widths are added up. Three cells of 1000 twips give a width of 3000, read as 150 points at 20
// twips to a point, and the row of ten has eight cells left.
TEST_F(WordDocument, MergingCellsOfARowSpansTheirColumnsAndKeepsTheirText)
{
    word::Document doc = open(source);
    word::Table t2 = *doc.table(2);

    const word::Result<word::Cell> merged = t2.merge_cells(1, 3, 5);
    ASSERT_TRUE(merged.ok()) << merged.error.toStdString();
    // The texts are not joined in one line; each stays a paragraph of its own in the order of the
    // cells.
    EXPECT_EQ(merged->text(), QStringLiteral("v\rv\rv\r\a"));
    const pugi::xml_node tcpr = pugi::xml_node(merged->element()).child("w:tcPr");
    EXPECT_EQ(child_names(tcpr), "tcW gridSpan");
    EXPECT_STREQ(tcpr.child("w:gridSpan").attribute("w:val").value(), "3");
    EXPECT_STREQ(tcpr.child("w:tcW").attribute("w:w").value(), "3000");
    EXPECT_STREQ(tcpr.child("w:tcW").attribute("w:type").value(), "dxa");
    EXPECT_EQ(merged->width(), 150);
    EXPECT_EQ(t2.cells_in_row(1), 8);

    // Empty cells add no paragraph; a merge up to the row's last cell.
    const word::Result<word::Cell> tail = t2.merge_cells(2, 9, 10);
    ASSERT_TRUE(tail.ok());
    EXPECT_EQ(tail->text(), QStringLiteral("v\r\a"));
    EXPECT_EQ(t2.cells_in_row(2), 9);
    EXPECT_FALSE(t2.cell(2, 10));

    // A cell that spans already adds its span; a width from the grid counts too.
    word::Table t1 = *doc.table(1);
    const word::Result<word::Cell> wide = t1.merge_cells(2, 1, 2);
    ASSERT_TRUE(wide.ok());
    // The first cell covered two grid columns already and the second one, so the span is 3 and the
    // cell is the only one in its row.
    EXPECT_STREQ(pugi::xml_node(wide->element()).child("w:tcPr").child("w:gridSpan").attribute("w:val").value(), "3");
    EXPECT_EQ(wide->width(), 100);
    EXPECT_EQ(t1.cells_in_row(2), 1);

    // A single cell comes back as it is.
    const word::Result<word::Cell> one = t1.merge_cells(1, 2, 2);
    // A merge from a cell to itself succeeds and hands back the same element, so a caller need not
    // treat that range apart.
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->element(), t1.cell(1, 2)->element());
    EXPECT_EQ(t1.cells_in_row(1), 3);
}

// Seven ranges that cannot be merged: two that touch a vertical merge, at its start in row 3 and
// its continuation in row 4, two past the last cell of a row of three, one in a row that does not
// exist, one from cell 0 and one that runs backwards.
TEST_F(WordDocument, MergesOverVerticalMergesOrMissingCellsAreRefusedUnchanged)
{
    word::Document doc = open(source);
    word::Table t = *doc.table(1);
    struct Case {
        int r, c_from, c_to;
    };
    for (const Case& k :
         {Case{3, 1, 2}, Case{4, 1, 3}, Case{3, 2, 4}, Case{1, 2, 4}, Case{5, 1, 2}, Case{1, 0, 2}, Case{1, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "row " << k.r << " cells " << k.c_from << ".." << k.c_to);
        const word::Result<word::Cell> merged = t.merge_cells(k.r, k.c_from, k.c_to);
        EXPECT_FALSE(merged.ok());
        EXPECT_FALSE(merged.error.isEmpty());
        EXPECT_TRUE(latin_words(merged.error).isEmpty()) << merged.error.toStdString();
    }
    const QString saved = dir.filePath(QStringLiteral("unmerged.docx"));
    ASSERT_TRUE(doc.save_as(saved));
    // Byte for byte the template's part, so a refused merge must not begin to change the row and
    // undo it by writing it out differently.
    EXPECT_EQ(*open(saved).part_bytes(QStringLiteral("word/document.xml")),
              *open(source).part_bytes(QStringLiteral("word/document.xml")));
    EXPECT_EQ(t.cells_in_row(3), 3);
    EXPECT_EQ(t.cells_in_row(4), 3);
    // A row that does not exist has no cells; asking for it is no error.
    EXPECT_EQ(t.cells_in_row(5), 0);
}

// Sizes are stored in twips and returned in points, 20 to a point. The height is the row's, with
// one constant for rows that store none or 0; the width is the cell's own if it is given in twips,
// otherwise the sum of the grid columns that it covers.
TEST_F(WordDocument, HeightsAndWidthsInPoints)
{
    // Four columns of different widths, 20, 30, 40 and 50 points, so that a wrong column or a
    // wrong count of columns gives a different sum.
    const QString grid = QStringLiteral(
        "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"400\"/><w:gridCol w:w=\"600\"/><w:gridCol w:w=\"800\"/>"
        "<w:gridCol w:w=\"1000\"/></w:tblGrid>");
    const QString body =
        grid +
        QStringLiteral(
            "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"
            "<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>"
            "<w:tc><w:tcPr><w:tcW w:w=\"1000\"/></w:tcPr><w:p/></w:tc>"
            "<w:tc><w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/><w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc></w:tr>"
            "<w:tr><w:trPr><w:trHeight w:val=\"0\"/></w:trPr><w:tc><w:p/></w:tc>"
            "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p/></w:tc></w:tr>"
            "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:trHeight w:val=\"317\" w:hRule=\"atLeast\"/></w:trPr>"
            "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>"
            "<w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    word::Document doc = open(source);
    const word::Table t = *doc.table(1);
    struct Case {
        int r, c;
        double height, width;
    };
    // Cell 3 of row 1 covers the last two columns: 800 + 1000 = 1800 twips, 90 points. In row 3
    // one column is skipped ahead of the first cell, which covers 600 + 800 = 1400 twips, 70
    // points. Its row height of 317 twips is 15.85 points, and whether a height is exact or a
    // minimum makes no difference.
    for (const Case& k : {
             Case{1, 1, 20, 75},                        // tcW in twips
             Case{1, 2, 20, 50},                        // tcW without a type
             Case{1, 3, 20, 90},                        // a percentage: grid columns 3 and 4
             Case{2, 1, word::kUnstoredRowHeight, 20},  // height 0; no tcW: grid column 1
             Case{2, 2, word::kUnstoredRowHeight, 30},  // auto: grid column 2
             Case{3, 1, 15.85, 70},                     // after gridBefore: columns 2 and 3
             Case{3, 2, 15.85, 50},                     // column 4
             Case{4, 1, word::kUnstoredRowHeight, 20},  // no row properties
         }) {
        SCOPED_TRACE(testing::Message() << "cell " << k.r << "," << k.c);
        const word::Cell cell = *t.cell(k.r, k.c);
        EXPECT_DOUBLE_EQ(cell.height(), k.height);
        EXPECT_DOUBLE_EQ(cell.width(), k.width);
    }
}

// Three paragraphs with more and less in their properties, the last with none. The settings reach
// all three, and the elements are put where the schema wants them: spacing before indentation,
// alignment after both, the mark's formatting last.
TEST_F(WordDocument, AlignmentAndSpacingGoIntoEveryParagraphInSchemaOrder)
{
    const QString body =
        docx::table(1, {QStringLiteral("<w:tc><w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:after=\"120\" "
                                       "w:beforeAutospacing=\"1\"/><w:ind w:left=\"10\"/><w:jc w:val=\"center\"/>"
                                       "<w:rPr><w:b/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
                                       "<w:p><w:pPr><w:keepNext/><w:rPr><w:i/></w:rPr></w:pPr></w:p><w:p/></w:tc>")});
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    word::Document doc = open(source);
    word::Cell cell = *doc.table(1)->cell(1, 1);
    // The alignment is set twice with the spacing between. The second call has to replace the
    // first one's element, as the lists below have a single jc.
    cell.set_alignment(word::Alignment::Justify);
    cell.set_space_before_lines(0.5);
    cell.set_alignment(word::Alignment::Right);

    const char* expected[] = {"pStyle spacing ind jc rPr", "keepNext spacing jc rPr", "spacing jc"};
    int i = 0;
    for (pugi::xml_node p : pugi::xml_node(cell.element()).children("w:p")) {
        SCOPED_TRACE(i);
        const pugi::xml_node ppr = p.first_child();
        ASSERT_STREQ(ppr.name(), "w:pPr");
        EXPECT_EQ(child_names(ppr), expected[i++]);
        EXPECT_STREQ(ppr.child("w:jc").attribute("w:val").value(), "right");
        const pugi::xml_node spacing = ppr.child("w:spacing");
        // Half a line is stored as 50 hundredths of a line, and beside it as 120 twips, half of
        // the 240 that make a line. Automatic spacing is taken off, because Word would otherwise
        // ignore both numbers.
        EXPECT_STREQ(spacing.attribute("w:beforeLines").value(), "50");
        EXPECT_STREQ(spacing.attribute("w:before").value(), "120");
        EXPECT_FALSE(spacing.attribute("w:beforeAutospacing"));
    }
    // Makes sure that the loop met all three paragraphs.
    EXPECT_EQ(i, 3);
    // The spacing after the paragraph was there before and is not touched by setting the spacing
    // ahead of it.
    EXPECT_STREQ(
        pugi::xml_node(cell.element()).child("w:p").child("w:pPr").child("w:spacing").attribute("w:after").value(),
        "120");
    cell.set_alignment(word::Alignment::Center);
    EXPECT_STREQ(pugi::xml_node(cell.element()).child("w:p").child("w:pPr").child("w:jc").attribute("w:val").value(),
                 "center");
    cell.set_alignment(word::Alignment::Left);
    EXPECT_STREQ(pugi::xml_node(cell.element()).child("w:p").child("w:pPr").child("w:jc").attribute("w:val").value(),
                 "left");
}

// The counterpart of save_as() for files that must not be replaced. A status tells by its exists
// flag whether the name was taken, so that a caller can try another name, or whether the save
// failed for a different reason.
TEST_F(WordDocument, SaveAsNewNeverReplacesAFile)
{
    // The name ends in .doc while the content is a .docx package; opening it again works, as the
    // kind of file is told by its content.
    const QString report = dir.filePath(QStringLiteral("D-870_0315.doc"));
    word::Document doc = open(source);
    doc.table(1)->cell(1, 3)->set_text(QStringLiteral("第一次"));
    const word::Status first = doc.save_as_new(report);
    ASSERT_TRUE(first) << first.error.toStdString();
    EXPECT_FALSE(first.exists);
    EXPECT_EQ(open(report).table(1)->cell(1, 3)->text(), QStringLiteral("第一次\r\a"));

    const QByteArray kept = test_files::bytes(report);
    const QByteArray source_bytes = test_files::bytes(source);
    // Changed again, so a file that was replaced after all would differ from the bytes kept above.
    doc.table(1)->cell(1, 3)->set_text(QStringLiteral("第二次"));
    // The source is refused with the same flag as any other existing file.
    for (const QString& existing : {report, source}) {
        const word::Status again = doc.save_as_new(existing);
        EXPECT_FALSE(again) << existing.toStdString();
        EXPECT_TRUE(again.exists);
        EXPECT_FALSE(again.error.isEmpty());
        EXPECT_TRUE(latin_words(again.error).isEmpty()) << again.error.toStdString();
    }
    EXPECT_EQ(test_files::bytes(report), kept);
    EXPECT_EQ(test_files::bytes(source), source_bytes);

    const word::Status nowhere = doc.save_as_new(dir.filePath(QStringLiteral("missing/x.docx")));
    EXPECT_FALSE(nowhere);
    // A missing folder is an error as well, but not one that another file name would cure.
    EXPECT_FALSE(nowhere.exists);
    EXPECT_TRUE(latin_words(nowhere.error).isEmpty()) << nowhere.error.toStdString();
    // Nothing but the two documents is left in the folder, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The suffix is of no account: a file named .docx with the old signature is recognised, a real
// package is not, and a file that does not exist is not either. The message for it names the way
// out, saving it as .docx.
TEST_F(WordDocument, Word97FilesAreRecognisedByTheirSignature)
{
    const QString doc_file = dir.filePath(QStringLiteral("old.docx"));
    QFile d(doc_file);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    d.close();
    EXPECT_TRUE(word::is_word97_file(doc_file));
    EXPECT_FALSE(word::is_word97_file(source));
    EXPECT_FALSE(word::is_word97_file(dir.filePath(QStringLiteral("missing.doc"))));
    const word::Result<word::Document> opened = word::Document::open(doc_file);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error.contains(QStringLiteral("Word 97-2003")));
    EXPECT_TRUE(opened.error.contains(QStringLiteral("（.docx）")));
}

// Word stores a document with a password in the same kind of container as a Word 97-2003 document,
// so both begin with the same signature. They are told apart by the streams inside, whose names
// are compared without regard to letter case.
TEST_F(WordDocument, ADocumentWithAPasswordIsToldApartFromAWord97Document)
{
    const QByteArray package = test_files::bytes(source);
    const QString password = QStringLiteral("是设有密码的Word文档，不能打开；请先去掉它的密码");
    const QString word97 = QStringLiteral("是Word 97-2003文档（.doc），不能打开；请先把它另存为Word文档（.docx）");
    // The two streams that the container gets and the sentence the user should then read.
    struct Case {
        const char* what;
        QString stream, beside;
        QString says;
    };
    const Case cases[] = {
        {"as Word saves it", QStringLiteral("EncryptedPackage"), QStringLiteral("EncryptionInfo"), password},
        {"its names in other letter case", QStringLiteral("encryptedPACKAGE"), QStringLiteral("ENCRYPTIONINFO"),
         password},
        {"a Word 97-2003 document", QStringLiteral("WordDocument"), QStringLiteral("1Table"), word97},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = dir.filePath(QStringLiteral("%1.docx").arg(++n));
        docx::encrypted_package(path, package, k.stream, k.beside);
        const word::Result<word::Document> opened = word::Document::open(path);
        ASSERT_FALSE(opened.ok());
        // The whole message is compared, as the two kinds need different advice: taking off the
        // password or saving in the newer format.
        EXPECT_EQ(opened.error, QStringLiteral("文件“%1.docx”：").arg(n) + k.says);
        // Only the third case counts as a Word 97-2003 file, although all three have its
        // signature.
        EXPECT_EQ(word::is_word97_file(path), k.says == word97);
    }
}

// The parts the layer writes from memory are UTF-8, whatever their source was
// stored in: so says their declaration, and so read LibreOffice and python-docx.
TEST_F(WordPictures, PartsStoredInAnotherEncodingAreWrittenUnderTheDeclarationOfTheirBytes)
{
    // The encoder is a plain function pointer, which takes both a function of the fixture and a
    // lambda without captures.
    struct Case {
        const char* what;
        QString text;
        QByteArray (*encode)(QByteArray);
    };
    const Case cases[] = {
        {"UTF-16", QStringLiteral("名称"), docx::in_utf16},
        {"ISO-8859-1", QStringLiteral("Maße"),
         [](QByteArray xml) {
             // The declaration is changed along with the bytes, so the source is a valid file in
             // that encoding. Its text is German because ISO-8859-1 has no Chinese characters.
             xml.replace(R"(encoding="UTF-8")", R"(encoding="ISO-8859-1")");
             return QString::fromUtf8(xml).toLatin1();
         }},
    };
    // The three parts that the edits below make the layer write anew: text changes the main
    // document, and a picture changes the relationships and the content types as well.
    const QStringList rewritten = {QStringLiteral("word/document.xml"), QStringLiteral("word/_rels/document.xml.rels"),
                                   QStringLiteral("[Content_Types].xml")};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        docx::Parts parts = docx::parts_with(docx::document_xml(
            docx::table(3, {docx::text_cell(k.text) + docx::text_cell(QString()) + docx::text_cell(QString())})));
        for (auto& [name, data] : parts)
            if (rewritten.contains(name)) data = k.encode(data);
        docx::package(source, parts);
        word::Document doc = open(source);
        ASSERT_EQ(doc.tables()[0].cell(1, 1)->text(), k.text + QStringLiteral("\r\a"));
        // Chinese text written into a document that was stored as ISO-8859-1 cannot be kept in
        // that encoding, so the part has to change its encoding and its declaration.
        doc.tables()[0].cell(1, 2)->set_text(QStringLiteral("行1列2"));
        ASSERT_TRUE(doc.tables()[0].cell(1, 3)->set_picture(png, 30, 15));
        const QString copy = dir.filePath(QStringLiteral("copy-%1.docx").arg(QString::fromUtf8(k.what)));
        ASSERT_TRUE(doc.save_as(copy));

        word::Document saved = open(copy);
        for (const QString& name : rewritten) {
            const QByteArray bytes = *saved.part_bytes(name);
            // The group for the encoding is optional. A declaration without one is accepted,
            // because XML without a declared encoding is read as UTF-8.
            const QRegularExpressionMatch declaration =
                QRegularExpression(QStringLiteral(R"re(^<\?xml(?:[^>]*?encoding="([^"]*)")?[^>]*\?>)re"))
                    .match(QString::fromLatin1(bytes.left(200)));
            ASSERT_TRUE(declaration.hasMatch()) << name.toStdString() << ": " << bytes.left(60).toHex().toStdString();
            EXPECT_TRUE(declaration.captured(1).isEmpty() ||
                        declaration.captured(1).compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
                << name.toStdString() << " declares " << declaration.captured(0).toStdString();
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString decoded = utf8.decode(bytes);
            // Checks the bytes themselves and not just what they declare: they must decode as
            // UTF-8 without an error and not be empty.
            EXPECT_FALSE(utf8.hasError() || decoded.isEmpty()) << name.toStdString();
        }
        // The old text came through the change of encoding unharmed.
        EXPECT_EQ(saved.tables()[0].cell(1, 1)->text(), k.text + QStringLiteral("\r\a"));
        EXPECT_EQ(saved.tables()[0].cell(1, 2)->text(), QStringLiteral("行1列2\r\a"));
        EXPECT_EQ(saved.tables()[0].cell(1, 3)->text(), QStringLiteral("\x01\r\a"));
    }
}

// Lets another program read the result of several operations at once: a picture, shading, two page
// copies, and a merge in the last copy. It is skipped where LibreOffice is not installed.
TEST_F(WordPictures, LibreOfficeLaysOutCopiesPicturesShadingAndMergedRows)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const QString report = dir.filePath(QStringLiteral("report.docx"));
    {
        word::Document doc = open(source);
        word::Table t = *doc.table(1);
        ASSERT_TRUE(t.cell(1, 3)->set_picture(png, 40, 20));
        t.cell(1, 1)->set_shading(255);
        doc.append_page_copy(t);
        doc.append_page_copy(t);
        // The second copy, as copies are put after the last table. The merge there must not affect
        // the template's table or the first copy.
        word::Table last = *doc.table(doc.table_count());
        word::Result<word::Cell> merged = last.merge_cells(1, 2, 3);
        ASSERT_TRUE(merged.ok());
        merged->set_text(QStringLiteral("合并值"));
        merged->set_alignment(word::Alignment::Justify);
        ASSERT_TRUE(doc.save_as_new(report));
    }
    QTemporaryDir out;
    const QString pdf = docx::Office::convert(report, QStringLiteral("pdf"), out.path());
    ASSERT_FALSE(pdf.isEmpty());
    // The template fills one page and each copy begins a new one.
    EXPECT_EQ(docx::Office::pdf_pages(pdf), 3);
    // One image object is enough: the three tables show the same picture, and a PDF may store it
    // once.
    EXPECT_GE(
        QString::fromLatin1(test_files::bytes(pdf)).count(QRegularExpression(QStringLiteral("/Subtype\\s*/Image"))), 1)
        << "the picture is not in the PDF";
    // The merged value is looked for in a text export, as text inside a PDF is usually compressed.
    const QString txt = docx::Office::convert(report, QStringLiteral("txt:Text"), out.path());
    ASSERT_FALSE(txt.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(test_files::bytes(txt)).contains(QStringLiteral("合并值")));
}

// Peak resident memory since the last reset_peak_memory(), in bytes; -1 where
// the system does not tell.
qint64 peak_memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak back to the present size, so that a later
// reading tells of the time since. The result says whether a measurement makes sense; callers
// leave the memory check out if it does not.
bool reset_peak_memory()
{
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory aside and pads every allocation: the
    // resident size no longer tells what the reader itself holds.
    return false;
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST_F(WordDocument, DeepNestingIsRefusedAndWhatRealDocumentsNestIsWalked)
{
    // Two documents nested far deeper than real ones, 20000 tables in one cell and 100000 content
    // controls around a table. Walking them by recursion could exhaust the stack, so they have to
    // be refused on opening.
    const QString deep_cell = docx::table(1, {docx::text_cell(QStringLiteral("外")) + QStringLiteral("<w:tc>") +
                                              docx::nested_tables(20000) + QStringLiteral("<w:p/></w:tc>")});
    const QString deep_controls = docx::nested_content_controls(100000, docx::table(1, {docx::text_cell("深")}));
    // Either refused with the reason, or walked to the end.
    for (const QString& body : {deep_cell, deep_controls}) {
        docx::package(source, docx::parts_with(docx::document_xml(body)));
        const word::Result<word::Document> doc = word::Document::open(source);
        if (!doc.ok()) {
            // The refusal names the main document and says that its elements are nested past the
            // limit.
            EXPECT_TRUE(doc.error.contains(QStringLiteral("主文档部件“word/document.xml”的元素嵌套超过")))
                << doc.error.toStdString();
            continue;
        }
        // Opening counts as a failure here; the cells are then still read, so that the run also
        // shows whether the walk gets to the end.
        ADD_FAILURE() << "opened";
        for (const word::Table& t : doc->tables())
            for (int c = 1; c <= t.cells_in_row(1); ++c) EXPECT_FALSE(t.cell(1, c)->text().isEmpty());
    }

    // Tables in tables and content controls around them, as deep as a real
    // document goes and deeper, are walked.
    const QString nested =
        docx::table(1, {QStringLiteral("<w:tc>") + docx::nested_tables(60) + QStringLiteral("<w:p/></w:tc>")});
    docx::package(source, docx::parts_with(docx::document_xml(
                              docx::nested_content_controls(100, nested) + QStringLiteral("<w:customXml>") +
                              docx::nested_content_controls(100, docx::table(1, {docx::text_cell("二")})) +
                              QStringLiteral("</w:customXml>"))));
    word::Document doc = open(source);
    // Tables inside content controls and inside w:customXml count as tables of the document, and
    // the 60 nested in the first one's cell do not.
    ASSERT_EQ(doc.table_count(), 2);
    // Each table adds the end of its cell and of its row.
    EXPECT_EQ(doc.table(1)->cell(1, 1)->text(), QStringLiteral("深") + QStringLiteral("\r\a").repeated(121));
    EXPECT_EQ(doc.table(2)->cell(1, 1)->text(), QStringLiteral("二\r\a"));
    // Writing replaces the nested tables along with the rest of the cell's content.
    doc.table(1)->cell(1, 1)->set_text(QStringLiteral("新"));
    ASSERT_TRUE(doc.save_as(dir.filePath(QStringLiteral("nested.docx"))));
    EXPECT_EQ(open(dir.filePath(QStringLiteral("nested.docx"))).table(1)->cell(1, 1)->text(), QStringLiteral("新\r\a"));
}

// Numbers at the limits of their types, whose plain sum would overflow: two widths of 64 bits and
// three spans of an int. Each is capped before it is added up.
TEST_F(WordDocument, OutlandishSpansAndWidthsStayWithinTheirNumbers)
{
    // Grid columns as wide as a 64-bit number holds, and cells spanning as
    // many columns as an int holds.
    const QString huge = QStringLiteral("<w:gridCol w:w=\"9223372036854775807\"/>");
    const QString wide = QStringLiteral("<w:tc><w:tcPr><w:gridSpan w:val=\"2147483647\"/></w:tcPr><w:p/></w:tc>");
    const QString body = QStringLiteral("<w:tbl><w:tblGrid>") + huge + huge +
                         QStringLiteral("</w:tblGrid><w:tr><w:tc><w:tcPr>") +
                         QStringLiteral("<w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:tbl><w:tr>") +
                         wide + wide + wide + QStringLiteral("</w:tr></w:tbl>");
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    word::Document doc = open(source);
    // The bound allows a million twips for each of the two columns: 2 * 1000000 / 20 = 100000
    // points.
    const double width = doc.table(1)->cell(1, 1)->width();
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 2 * 1e6 / 20);
    // Three cells with a huge span each give 3000 columns, which is 1000 for a cell.
    EXPECT_EQ(doc.table(2)->columns(), 3000);
    word::Result<word::Cell> merged = doc.table(2)->merge_cells(1, 1, 3);
    ASSERT_TRUE(merged.ok()) << merged.error.toStdString();
    // The merged span is the sum of the capped values, 3000, and not of those stored.
    EXPECT_EQ(pugi::xml_node(merged->element()).child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(), 3000);
}

// Sizes declared in a zip cannot be taken at their word. One part really unpacks to more than the
// limit, the others declare more than they hold. Refusing them must neither throw nor take memory
// in proportion to the declared size.
TEST_F(WordDocument, PartsUnpackWithinTheirLimitAndCutShortPartsAreNamed)
{
    // A main document that unpacks to four times the limit of one part.
    const QString bomb = dir.filePath(QStringLiteral("bomb.docx"));
    docx::package_with_spaces(bomb,
                              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                              "<w:body>",
                              4 * package::kMaxPartBytes, "</w:body></w:document>");
    // A main document whose headers declare 4 GB, and one declaring 100 bytes
    // more than it holds.
    const QString four_gb = dir.filePath(QStringLiteral("4gb.docx"));
    docx::report_template(four_gb);
    // Just below the highest 32-bit value, which in a zip stands for a size stored elsewhere in
    // ZIP64 form; so this is read as a size of about 4 GB.
    docx::declare_size(four_gb, "word/document.xml", 0xFFFFFFFEu);
    const QString longer = dir.filePath(QStringLiteral("longer.docx"));
    docx::report_template(longer);
    // The true size is read from the package before its header is changed, as the message expected
    // below gives both numbers.
    const qint64 real = open(longer).part_bytes(QStringLiteral("word/document.xml"))->size();
    docx::declare_size(longer, "word/document.xml", quint32(real + 100));

    struct Case {
        QString path;
        QString reason;
    };
    for (const Case& k :
         {Case{bomb, QStringLiteral("部件“word/document.xml”解压后超过单个部件的上限%1")
                         .arg(package::size_text(package::kMaxPartBytes))},
          Case{four_gb, QStringLiteral("部件“word/document.xml”不完整（")},
          Case{longer,
               QStringLiteral("部件“word/document.xml”不完整（只有%1字节，应有%2字节）").arg(real).arg(real + 100)}}) {
        SCOPED_TRACE(k.path.toStdString());
        // The peak is set back for each case, so that one case does not hide in the peak of the
        // one before.
        const bool measured = reset_peak_memory();
        const qint64 before = peak_memory();
        // An exception, such as a failed allocation of the declared size, is recorded as a failure
        // of this case and the loop goes on with the next.
        try {
            const word::Result<word::Document> doc = word::Document::open(k.path);
            EXPECT_FALSE(doc.ok());
            EXPECT_TRUE(doc.error.contains(k.reason)) << doc.error.toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "open threw " << e.what();
        }
        if (measured && before > 0) {
            // Three times the limit of one part is allowed for buffers and copies. The first part
            // alone unpacks to more than four times that limit, so unpacking it whole would go
            // over.
            EXPECT_LT(peak_memory() - before, 3 * package::kMaxPartBytes) << "bytes taken while refusing";
        }
    }

    // A part other than the main document cut short: the document opens, and
    // reading that part names it.
    docx::declare_size(source, "word/styles.xml", 100000);
    // Opening does not depend on the styles, so damage there comes to light when that part is
    // read. The message then names the part.
    word::Document doc = open(source);
    const word::Result<QByteArray> styles = doc.part_bytes(QStringLiteral("word/styles.xml"));
    ASSERT_FALSE(styles.ok());
    EXPECT_TRUE(styles.error.contains(QStringLiteral("部件“word/styles.xml”不完整"))) << styles.error.toStdString();
}

}  // namespace
