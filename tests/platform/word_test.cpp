/*
 * Exercises word::Document against .docx packages written to disk: reading tables and cell text,
 * editing cells, saving copies, and refusing unsuitable files or targets. Before each test the
 * fixture writes a template package into a temporary directory. The tests open packages from
 * there, reach cells through tables() and cell() by row and column counted from 1, and after
 * saving open the copy again to compare it. Expected cell text ends each paragraph with \r and the
 * cell with \a, so an empty cell reads "\r\a".
 */
#include "platform/word.h"

#include "support/docx_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <cstdlib>

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WordDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        docx::report_template(source);
    }

    // ASSERT_ macros need a void function, so a failed open is recorded with EXPECT_TRUE and the
    // process then aborts, before the missing value could be dereferenced. Tests that expect open
    // to fail must call word::Document::open directly.
    word::Document open(const QString& path)
    {
        word::Result<word::Document> doc = word::Document::open(path);
        EXPECT_TRUE(doc.ok()) << doc.error.toStdString();
        if (!doc) std::abort();
        return std::move(*doc.value);
    }

    // Must stay declared before source, whose initialiser calls dir.filePath(). Its destructor
    // removes the directory with everything the test wrote.
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("模板.docx"));
};

TEST_F(WordDocument, TablesCellsAndTheirTextsAsWordAddressesThem)
{
    word::Document doc = open(source);
    const std::vector<word::Table> tables = doc.tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows(), 4);
    // Counts grid columns, not cells: row 2 holds only two cells, because its first spans two of
    // the three columns.
    EXPECT_EQ(tables[0].columns(), 3);
    EXPECT_EQ(tables[1].rows(), 2);
    EXPECT_EQ(tables[1].columns(), 10);

    struct Case {
        int r, c;
        // nullopt means cell() must return nothing, which differs from an existing but empty cell.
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
        // Stops the test on a mismatch, so *k.text below holds a value whenever the cell exists.
        ASSERT_EQ(cell.has_value(), k.text.has_value());
        if (cell) {
            EXPECT_EQ(cell->text(), *k.text);
        }
    }
}

TEST_F(WordDocument, TextOfTabsBreaksFieldsAndHyperlinks)
{
    // Each construct leaves its own mark in the expected text: w:tab gives \t, w:br gives \v, the
    // hyperlink's run gives c, and the field gives its result 1 but not its instruction PAGE. The
    // tab inside w:pPr only defines a tab stop and adds nothing. The paragraph inside w:sdt counts
    // as the cell's second, hence "\rd\r\a".
    const QString body = docx::table(
        1, {QStringLiteral("<w:tc><w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                           "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r>"
                           "<w:hyperlink r:id=\"x\"><w:r><w:t>c</w:t></w:r></w:hyperlink>"
                           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
                           "<w:sdt><w:sdtPr><w:alias w:val=\"q\"/></w:sdtPr><w:sdtContent>"
                           "<w:p><w:r><w:t>d</w:t></w:r></w:p></w:sdtContent></w:sdt></w:tc>")});
    // Replaces the template written by SetUp, so it has to come before open().
    docx::package(source, docx::parts_with(docx::document_xml(body)));
    word::Document doc = open(source);
    ASSERT_EQ(doc.tables().size(), 1u);
    EXPECT_EQ(doc.tables()[0].cell(1, 1)->text(), QStringLiteral("a\tb\vc1\rd\r\a"));
}

TEST_F(WordDocument, WritingKeepsParagraphAndRunPropertiesAndCellProperties)
{
    const QString copy = dir.filePath(QStringLiteral("copy.docx"));
    {
        word::Document doc = open(source);
        // The vector returned by tables() is gone after this statement, yet the cell is still
        // written and read below, so a cell must not depend on that vector.
        std::optional<word::Cell> cell = doc.tables()[0].cell(1, 2);
        ASSERT_TRUE(cell);
        cell->set_text(QStringLiteral("行1列2"));
        // This cell starts with two empty paragraphs. Writing leaves one, and the \n becomes a
        // line break that reads back as \v.
        doc.tables()[0].cell(4, 2)->set_text(QStringLiteral(" 两\t段\n"));
        EXPECT_EQ(cell->text(), QStringLiteral("行1列2\r\a"));
        ASSERT_TRUE(doc.save_as(copy));
    }
    word::Document doc = open(copy);
    const word::Table t = doc.tables()[0];
    EXPECT_EQ(t.cell(1, 2)->text(), QStringLiteral("行1列2\r\a"));
    EXPECT_EQ(t.cell(4, 2)->text(), QStringLiteral(" 两\t段\v\r\a"));  // one paragraph now
    EXPECT_EQ(t.cell(1, 1)->text(), QStringLiteral("名称\r\a"));

    // A pugixml node is a handle that does not own its element, so doc must outlive tc. Looking up
    // a missing child yields an empty node, so a lost property fails the comparison instead of
    // crashing.
    const pugi::xml_node tc(t.cell(1, 2)->element());
    EXPECT_STREQ(tc.child("w:tcPr").child("w:shd").attribute("w:fill").value(), "FFFF00");
    ASSERT_EQ(std::distance(tc.children("w:p").begin(), tc.children("w:p").end()), 1);
    const pugi::xml_node p = tc.child("w:p");
    EXPECT_STREQ(p.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    EXPECT_TRUE(p.child("w:r").child("w:rPr").child("w:b"));
    EXPECT_STREQ(p.child("w:r").child("w:t").text().get(), "行1列2");
}

TEST_F(WordDocument, SavedCopyChangesOnlyTheMainDocument)
{
    const QByteArray before = read_all(source);
    const QString copy = dir.filePath(QStringLiteral("copy.docx"));
    word::Document doc = open(source);
    doc.tables()[1].cell(1, 10)->set_text(QStringLiteral("行1列10"));
    ASSERT_TRUE(doc.save_as(copy));
    EXPECT_EQ(read_all(source), before);

    word::Document saved = open(copy);
    // Has to hold before the loop, which dereferences part_bytes() of both documents for the same
    // names.
    ASSERT_EQ(saved.part_names(), doc.part_names());
    EXPECT_EQ(saved.main_part_name(), QStringLiteral("word/document.xml"));
    for (const QString& name : doc.part_names()) {
        if (name == doc.main_part_name()) continue;
        EXPECT_EQ(*saved.part_bytes(name), *doc.part_bytes(name)) << name.toStdString();
    }
    EXPECT_EQ(saved.tables()[1].cell(1, 10)->text(), QStringLiteral("行1列10\r\a"));
    // No temporary file is left beside the copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(WordDocument, UnchangedDocumentIsCopiedPartForPart)
{
    const QString copy = dir.filePath(QStringLiteral("same.docx"));
    word::Document doc = open(source);
    ASSERT_TRUE(doc.save_as(copy));
    word::Document saved = open(copy);
    // Nothing was edited, so here the main document part must match too.
    for (const QString& name : doc.part_names()) EXPECT_EQ(*saved.part_bytes(name), *doc.part_bytes(name));
}

TEST_F(WordDocument, SavingOntoTheSourceIsRefused)
{
    const QByteArray before = read_all(source);
    word::Document doc = open(source);
    // With an edit pending, a save that got through would alter the source and show up in the
    // final byte comparison.
    doc.tables()[0].cell(1, 3)->set_text(QStringLiteral("x"));
    ASSERT_TRUE(QFile::link(source, dir.filePath(QStringLiteral("link.docx"))));
    // A hard link is a second name for the same file with no path leading back to the first, so
    // comparing resolved paths cannot detect it; the file's identity has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("hard.docx"))).constData()),
              0);
    for (const QString& target :
         {source, dir.filePath(QStringLiteral("./模板.docx")), dir.filePath(QStringLiteral("link.docx")),
          dir.filePath(QStringLiteral("hard.docx"))}) {
        const word::Status s = doc.save_as(target);
        EXPECT_FALSE(s) << target.toStdString();
        EXPECT_FALSE(s.error.isEmpty());
    }
    EXPECT_EQ(read_all(source), before);
}

TEST_F(WordDocument, FilesThatAreNoDocumentAreRefusedWithTheirReason)
{
    const QString broken = dir.filePath(QStringLiteral("broken.docx"));
    QByteArray zip = read_all(source);
    // A zip archive keeps its directory at the end, so the first half alone cannot be read as one.
    zip.truncate(zip.size() / 2);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
    // Closing flushes the buffered bytes, which must be on disk before the file is opened by path
    // below.
    f.close();

    const QString doc_file = dir.filePath(QStringLiteral("old.doc"));
    QFile d(doc_file);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    d.close();

    const QString no_main = dir.filePath(QStringLiteral("nomain.docx"));
    docx::Parts parts = docx::parts_with(docx::document_xml(QString()));
    // Relies on the order in which parts_with() lists the parts; if that changes, the index must
    // follow.
    parts.erase(parts.begin() + 2);  // word/document.xml
    docx::package(no_main, parts);

    const QString not_word = dir.filePath(QStringLiteral("sheet.docx"));
    // The package is a proper zip, but the root element of its main part is not Word's, which must
    // give the same reason as having no main part.
    docx::package(not_word, docx::parts_with("<?xml version=\"1.0\"?><x:workbook xmlns:x=\"urn:other\"/>"));

    struct Case {
        QString path;
        // Only a fragment of the error. The message must also contain the path, which is checked
        // separately.
        const char* reason;
    };
    for (const Case& k :
         {Case{broken, "not a zip"}, Case{doc_file, "not a zip"}, Case{no_main, "no main document"},
          Case{not_word, "no main document"}, Case{dir.filePath(QStringLiteral("missing.docx")), "cannot be read"}}) {
        const word::Result<word::Document> doc = word::Document::open(k.path);
        EXPECT_FALSE(doc.ok()) << k.path.toStdString();
        EXPECT_TRUE(doc.error.contains(QString::fromUtf8(k.reason))) << doc.error.toStdString();
        EXPECT_TRUE(doc.error.contains(k.path));
    }
}

}  // namespace
