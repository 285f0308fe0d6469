// The ranges a document marks (bookmarks, comments, moves, editing
// permissions, revisions of custom XML) through writing cells, merging them
// and copying tables onto pages: every range keeps both its ends, each once,
// and a page copy's ranges take ids of their own.
#include "platform/word/word.h"

#include "support/docx_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace word_ranges {

using docx::child_names;

// The values of attribute at the nodes xpath selects below node, sorted.
std::vector<std::string> sorted_values(const pugi::xml_node& node, const char* xpath, const char* attribute = "w:id")
{
    std::vector<std::string> values;
    for (const pugi::xpath_node& x : node.select_nodes(xpath)) values.push_back(x.node().attribute(attribute).value());
    std::sort(values.begin(), values.end());
    return values;
}

class WordRanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        docx::picture(png, 40, 20, "png");
    }

    word::Document open(const QString& path)
    {
        word::Result<word::Document> doc = word::Document::open(path);
        EXPECT_TRUE(doc.ok()) << doc.error.toStdString();
        if (!doc) std::abort();
        return std::move(*doc.value);
    }

    static pugi::xml_node body_of(const word::Document& doc)
    {
        return pugi::xml_node(doc.tables()[0].element()).parent();
    }

    // The document at path with the blank cells (r, c) written, as text or
    // as a picture, saved under name and opened again.
    word::Document written(const QString& path, const std::vector<std::pair<int, int>>& cells, bool picture,
                           const QString& name)
    {
        const QString saved = dir.filePath(name);
        {
            word::Document doc = open(path);
            for (const auto& [r, c] : cells) {
                word::Cell cell = *doc.table(1)->cell(r, c);
                if (picture) {
                    EXPECT_TRUE(cell.set_picture(png, 20, 10));
                } else {
                    cell.set_text(QStringLiteral("行%1列%2").arg(r).arg(c));
                }
            }
            EXPECT_TRUE(doc.save_as(saved));
        }
        return open(saved);
    }

    // The annotations of a document as LibreOffice reads it (converted to a
    // flat ODT): the text of each comment it shows.
    std::vector<std::string> annotations_in_office(const QString& file)
    {
        QTemporaryDir out;
        const QString fodt = docx::Office::convert(file, QStringLiteral("fodt"), out.path());
        EXPECT_FALSE(fodt.isEmpty()) << file.toStdString();
        pugi::xml_document xml;
        EXPECT_TRUE(xml.load_file(QFile::encodeName(fodt).constData()));
        std::vector<std::string> texts;
        for (const pugi::xpath_node& x : xml.select_nodes("//office:annotation"))
            texts.push_back(x.node().select_node(".//text:p").node().child_value());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("模板.docx"));
    QString png = dir.filePath(QStringLiteral("图.png"));
};

// A value or a picture written into a cell keeps the markers there that
// open or close a range reaching out of the cell (a comment's start alone in
// a blank cell, a bookmark's, the end of a comment with its reference): the
// range then runs from or up to what was written. A range wholly inside the
// cell goes with what the cell held.
TEST_F(WordRanges, RangesReachingOutOfAWrittenCellKeepTheirEndsInIt)
{
    docx::comment_ranges_template(source);
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture" : "a text");
        word::Document doc = written(source, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, picture,
                                     picture ? QStringLiteral("picture.docx") : QStringLiteral("text.docx"));
        const char* kept[] = {"commentRangeStart r", "bookmarkStart r", "r commentRangeEnd r bookmarkEnd", "r"};
        for (int c = 1; c <= 4; ++c) {
            const pugi::xml_node tc(doc.table(1)->cell(1, c)->element());
            EXPECT_EQ(child_names(tc.child("w:p")), kept[c - 1]) << "cell " << c;
            if (!picture) {
                EXPECT_EQ(doc.table(1)->cell(1, c)->text(), QStringLiteral("行1列%1\r\a").arg(c));
            }
        }
        const pugi::xml_node c3(doc.table(1)->cell(1, 3)->element());
        EXPECT_STREQ(c3.select_node(".//w:commentReference").node().attribute("w:id").value(), "2");
        EXPECT_STREQ(c3.select_node(".//w:r[w:commentReference]/w:rPr/w:rStyle").node().attribute("w:val").value(),
                     "CommentReference");
        // Every range of the document still has both its ends, each once.
        const pugi::xml_node body = body_of(doc);
        const auto ids = [&](const char* xpath) { return sorted_values(body, xpath); };
        EXPECT_EQ(ids(".//w:commentRangeStart"), (std::vector<std::string>{"0", "2"}));
        EXPECT_EQ(ids(".//w:commentRangeEnd"), (std::vector<std::string>{"0", "2"}));
        EXPECT_EQ(ids(".//w:commentReference"), (std::vector<std::string>{"0", "2"}));
        EXPECT_EQ(ids(".//w:bookmarkStart"), (std::vector<std::string>{"1", "3"}));
        EXPECT_EQ(ids(".//w:bookmarkEnd"), (std::vector<std::string>{"1", "3"}));
    }

    // Cells merged into the first of them: what the paragraphs that go (they
    // show nothing) held of ranges stays, in its order, every range whole.
    const QString saved = dir.filePath(QStringLiteral("merged.docx"));
    {
        word::Document doc = open(source);
        ASSERT_TRUE(doc.table(1)->merge_cells(1, 2, 4).ok());
        ASSERT_TRUE(doc.save_as(saved));
    }
    word::Document doc = open(saved);
    const pugi::xml_node merged(doc.table(1)->cell(1, 2)->element());
    struct Order : pugi::xml_tree_walker {
        std::string seen;
        bool for_each(pugi::xml_node& n) override
        {
            const std::string name = n.name();
            if (name.find("bookmark") != std::string::npos || name.find("comment") != std::string::npos)
                seen += name.substr(2) + ' ';
            return true;
        }
    } order;
    pugi::xml_node(merged).traverse(order);
    EXPECT_EQ(order.seen,
              "bookmarkStart commentRangeEnd commentReference bookmarkEnd bookmarkStart commentRangeStart "
              "commentRangeEnd commentReference bookmarkEnd ");
    EXPECT_EQ(merged.select_nodes("w:p").size(), 1u) << "a paragraph that shows nothing stays";
    EXPECT_EQ(doc.table(1)->cell(1, 2)->text(), QStringLiteral(" \r\a"));
}

// LibreOffice reads the ranges that reach out of the marked cells: the
// comment that begins in the blank cell 行1列1 and ends after the table is
// anchored in that cell with its end outside, and so is the comment that
// begins before the table and ends in 行1列3.
TEST_F(WordRanges, LibreOfficeKeepsTheRangesOfCommentsReachingOutOfWrittenCells)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    docx::comment_ranges_template(source);
    const QString marked = dir.filePath(QStringLiteral("marked.docx"));
    {
        word::Document doc = open(source);
        for (int c = 1; c <= 4; ++c) doc.table(1)->cell(1, c)->set_text(QStringLiteral("行1列%1").arg(c));
        ASSERT_TRUE(doc.save_as(marked));
    }
    QTemporaryDir out;
    const QString fodt = docx::Office::convert(marked, QStringLiteral("fodt"), out.path());
    ASSERT_FALSE(fodt.isEmpty());
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(QFile::encodeName(fodt).constData()));
    const auto annotation = [&](const char* text) {
        for (const pugi::xpath_node& x : xml.select_nodes("//office:annotation"))
            if (x.node().select_node((std::string(".//text:p[contains(., '") + text + "')]").c_str())) return x.node();
        return pugi::xml_node();
    };
    const auto in_cell = [](pugi::xml_node n) {
        for (pugi::xml_node a = n.parent(); a; a = a.parent())
            if (std::strcmp(a.name(), "table:table-cell") == 0) return true;
        return false;
    };
    // Where each comment begins, and whether its range ends in a cell.
    const struct {
        const char* text;
        bool starts_in_cell, ends_in_cell;
    } comments[] = {{"量具", true, false}, {"前文批注", false, true}};
    for (const auto& k : comments) {
        SCOPED_TRACE(k.text);
        const pugi::xml_node start = annotation(k.text);
        ASSERT_TRUE(start);
        EXPECT_EQ(in_cell(start), k.starts_in_cell);
        const std::string name = start.attribute("office:name").value();
        ASSERT_FALSE(name.empty()) << "the comment has no range";
        const pugi::xml_node end =
            xml.select_node(("//office:annotation-end[@office:name='" + name + "']").c_str()).node();
        ASSERT_TRUE(end) << "the comment's range has no end";
        EXPECT_EQ(in_cell(end), k.ends_in_cell);
    }
}

// Word's comment on a whole row: its range begins in the row's first cell or
// before the table and ends among the row's cells, and its reference stands
// in the last cell, blank but for it. Written over, that cell keeps the
// reference in its run's formatting, so that the comment is still shown; a
// comment without a range, marking the written cell alone, goes with it.
TEST_F(WordRanges, AReferenceWhoseRangeReachesOutOfAWrittenCellStaysThere)
{
    docx::row_comments_template(source);
    const std::vector<std::pair<int, int>> blank = {{1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture" : "a text");
        word::Document doc =
            written(source, blank, picture, picture ? QStringLiteral("picture.docx") : QStringLiteral("text.docx"));
        const char* references[] = {"0", "2", nullptr};
        for (int r = 1; r <= 3; ++r) {
            SCOPED_TRACE(r);
            const pugi::xml_node tc(doc.table(1)->cell(r, 3)->element());
            const pugi::xml_node reference = tc.select_node(".//w:commentReference").node();
            if (!references[r - 1]) {
                EXPECT_FALSE(reference);
                continue;
            }
            ASSERT_TRUE(reference);
            EXPECT_STREQ(reference.attribute("w:id").value(), references[r - 1]);
            EXPECT_EQ(child_names(reference.parent().child("w:rPr")), "rStyle sz");
            if (!picture) {
                EXPECT_EQ(doc.table(1)->cell(r, 3)->text(), QStringLiteral("行%1列3\r\a").arg(r));
            }
        }
        const pugi::xml_node body = body_of(doc);
        for (const char* xpath : {".//w:commentRangeStart", ".//w:commentRangeEnd", ".//w:commentReference"})
            EXPECT_EQ(sorted_values(body, xpath), (std::vector<std::string>{"0", "2"})) << xpath;
    }
}

// LibreOffice shows the comments of whole rows after the blank cells of
// their rows are written: of the template's three comments, the two whose
// ranges reach out of the written cells.
TEST_F(WordRanges, LibreOfficeShowsTheCommentsOfWholeRowsAfterTheirCellsAreWritten)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    docx::row_comments_template(source);
    written(source, {{1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}, false, QStringLiteral("marked.docx"));
    EXPECT_EQ(annotations_in_office(source), (std::vector<std::string>{"内批注", "前文批注", "量具"}));
    EXPECT_EQ(annotations_in_office(dir.filePath(QStringLiteral("marked.docx"))),
              (std::vector<std::string>{"前文批注", "量具"}));
}

// A range marker that stands in a cell's properties, or in the cell itself
// beside its paragraphs: writing the cell keeps it once, where it stood, and
// merging the cell into the one before it keeps it in the merged cell.
TEST_F(WordRanges, MarkersInACellsPropertiesOrBesideItsParagraphsStayOnce)
{
    const QString end_after =
        QStringLiteral(R"(<w:p><w:bookmarkEnd w:id="1"/><w:bookmarkEnd w:id="2"/><w:permEnd w:id="3"/></w:p>)");
    docx::package(source,
                  docx::parts_with(docx::document_xml(
                      docx::table(3, {docx::text_cell(QStringLiteral("日期")) +
                                      QStringLiteral(R"(<w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/>)"
                                                     R"(<w:bookmarkStart w:id="1" w:name="格"/></w:tcPr><w:p/></w:tc>)"
                                                     R"(<w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/></w:tcPr>)"
                                                     R"(<w:bookmarkStart w:id="2" w:name="直"/><w:p/>)"
                                                     R"(<w:permStart w:id="3" w:edGrp="everyone"/></w:tc>)")}) +
                      end_after)));
    const auto whole = [&](const word::Document& doc) {
        const pugi::xml_node body = body_of(doc);
        EXPECT_EQ(sorted_values(body, ".//w:bookmarkStart"), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(sorted_values(body, ".//w:bookmarkEnd"), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(sorted_values(body, ".//w:permStart"), (std::vector<std::string>{"3"}));
        EXPECT_EQ(sorted_values(body, ".//w:permEnd"), (std::vector<std::string>{"3"}));
    };
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture" : "a text");
        const word::Document doc = written(source, {{1, 2}, {1, 3}}, picture, QStringLiteral("written.docx"));
        whole(doc);
        EXPECT_TRUE(pugi::xml_node(doc.table(1)->cell(1, 2)->element()).select_node("w:tcPr/w:bookmarkStart"));
    }
    // A "/" row: the value goes into column 2, merged up to the row's last cell.
    const QString merged = dir.filePath(QStringLiteral("merged.docx"));
    {
        word::Document doc = open(source);
        doc.table(1)->cell(1, 2)->set_text(QStringLiteral("2026-12-15"));
        ASSERT_TRUE(doc.table(1)->merge_cells(1, 2, 3).ok());
        ASSERT_TRUE(doc.save_as(merged));
    }
    const word::Document doc = open(merged);
    whole(doc);
    EXPECT_EQ(doc.table(1)->cells_in_row(1), 2);
    EXPECT_EQ(doc.table(1)->cell(1, 2)->text(), QStringLiteral("2026-12-15\r\a"));
}

// Page copies of a table holding editing permissions, a move and a revision
// of custom XML: each copy's ranges take ids of their own, above the
// package's, its move a name of its own shared by both its halves, and a
// range that reaches out of the table stays the template's alone. A copy's
// cell written afterwards keeps the ends of its copy's ranges that reach out
// of it, as the template's cells keep theirs.
TEST_F(WordRanges, PageCopiesGiveEveryKindOfRangeItsOwnIdAndLeaveOutHalfRanges)
{
    const QString c1 = QStringLiteral(
        R"(<w:tc><w:p><w:bookmarkStart w:id="12" w:name="跨格"/><w:permStart w:id="5" w:edGrp="everyone"/>)"
        R"(<w:r><w:t>值</w:t></w:r><w:permEnd w:id="5"/>)"
        R"(<w:customXmlInsRangeStart w:id="8" w:author="甲"/><w:customXmlInsRangeEnd w:id="8"/></w:p></w:tc>)");
    const QString c2 = QStringLiteral(
        R"(<w:tc><w:p><w:moveFromRangeStart w:id="6" w:name="move1" w:author="甲"/>)"
        R"(<w:moveFrom w:id="10" w:author="甲"><w:r><w:t>旧</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id="6"/>)"
        R"(<w:moveToRangeStart w:id="7" w:name="move1" w:author="甲"/>)"
        R"(<w:moveTo w:id="11" w:author="甲"><w:r><w:t>新</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id="7"/>)"
        R"(<w:bookmarkEnd w:id="12"/><w:permStart w:id="9" w:edGrp="everyone"/></w:p></w:tc>)");
    docx::package(source, docx::parts_with(docx::document_xml(docx::table(2, {c1 + c2}) +
                                                              QStringLiteral(R"(<w:p><w:permEnd w:id="9"/></w:p>)"))));
    const QString saved = dir.filePath(QStringLiteral("pages.docx"));
    {
        word::Document doc = open(source);
        doc.append_page_copy(*doc.table(1));
        doc.append_page_copy(*doc.table(1));
        ASSERT_TRUE(doc.save_as(saved));
    }
    const word::Document doc = open(saved);
    ASSERT_EQ(doc.table_count(), 3);
    std::set<long long> every;  // the ids of every range start of the document
    for (const char* kind : {"bookmark", "perm", "moveFromRange", "moveToRange", "customXmlInsRange"}) {
        SCOPED_TRACE(kind);
        const std::string start = std::string(".//w:") + kind + "Start", end = std::string(".//w:") + kind + "End";
        const std::vector<std::string> starts = sorted_values(body_of(doc), start.c_str());
        EXPECT_EQ(sorted_values(body_of(doc), end.c_str()), starts);
        EXPECT_EQ(std::set<std::string>(starts.begin(), starts.end()).size(), starts.size()) << "an id repeated";
        EXPECT_EQ(starts.size(), std::strcmp(kind, "perm") == 0 ? 4u : 3u);
        for (int t = 1; t <= 3; ++t) {
            const std::vector<std::string> own = sorted_values(pugi::xml_node(doc.table(t)->element()), start.c_str());
            EXPECT_EQ(own.size(), t == 1 && std::strcmp(kind, "perm") == 0 ? 2u : 1u) << "table " << t;
            if (t == 1) continue;
            for (const std::string& id : own) EXPECT_GT(std::stoll(id), 12) << "table " << t;
        }
        for (const std::string& id : starts) every.insert(std::stoll(id));
    }
    EXPECT_EQ(every.size(), 16u) << "ranges of two kinds share an id";
    std::set<std::string> moves;
    for (int t = 1; t <= 3; ++t) {
        const pugi::xml_node tbl(doc.table(t)->element());
        const std::string from = tbl.select_node(".//w:moveFromRangeStart").node().attribute("w:name").value();
        EXPECT_EQ(from, tbl.select_node(".//w:moveToRangeStart").node().attribute("w:name").value());
        moves.insert(from);
    }
    EXPECT_EQ(moves.size(), 3u);
    EXPECT_TRUE(moves.count("move1"));

    const QString written = dir.filePath(QStringLiteral("written.docx"));
    {
        word::Document doc = open(source);
        doc.append_page_copy(*doc.table(1));
        word::Table copy = doc.append_page_copy(*doc.table(1));
        copy.cell(1, 1)->set_text(QStringLiteral("行1列1"));
        copy.cell(1, 2)->set_text(QStringLiteral("行1列2"));
        ASSERT_TRUE(doc.save_as(written));
    }
    const word::Document filled = open(written);
    const pugi::xml_node start =
        pugi::xml_node(filled.table(3)->cell(1, 1)->element()).select_node(".//w:bookmarkStart").node();
    const pugi::xml_node end =
        pugi::xml_node(filled.table(3)->cell(1, 2)->element()).select_node(".//w:bookmarkEnd").node();
    ASSERT_TRUE(start);
    ASSERT_TRUE(end);
    EXPECT_STREQ(start.attribute("w:id").value(), end.attribute("w:id").value());
    EXPECT_STRNE(start.attribute("w:id").value(), "12");
}

}  // namespace word_ranges
