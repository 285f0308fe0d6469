/*
 * Tests the command that copies a Word template into the export folder and writes into each blank
 * table cell its own row and column. The fixture puts a template into a temporary program folder,
 * and run() calls the command with a callback that logs the busy label, while recorders stand in
 * for the dialogs and the document opener. Most tests compare the cell texts of template and copy,
 * so an unmarked blank and a wrongly marked cell both show up. The rest cover refusals, failures,
 * kept formatting and the exchange with LibreOffice, which needs the external programs.
 */
#include "recordsetup/blank_cells.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/document_opener.h"
#include "platform/word/word.h"
#include "support/box_probe.h"
#include "support/docx_fixture.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"
#include "support/report_fixture.h"
#include "support/user_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using blank_cells::Located;

const QString kName = QStringLiteral("检验报告.docx");

// The ASSERT ends only this helper, not the test that called it. The file is flushed and closed
// when f goes out of scope, so callers can read it at once.
void write_file(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every cell's text of a document: (table, row, column) → text.
using Texts = std::map<std::tuple<int, int, int>, QString>;
// Tables, rows and cells count from 1, and the column is the cell's place in its row rather than a
// grid column. Failure to open is an EXPECT with an early return, since ASSERT cannot be used in a
// function that returns a value.
Texts cell_texts(const QString& path)
{
    Texts texts;
    word::Result<word::Document> doc = word::Document::open(path);
    EXPECT_TRUE(doc.ok()) << doc.error.toStdString();
    if (!doc) return texts;
    int t = 0;
    for (const word::Table& table : doc->tables()) {
        ++t;
        for (int r = 1; r <= table.rows(); ++r)
            for (int c = 1; c <= table.cells_in_row(r); ++c)
                if (const auto cell = table.cell(r, c)) texts[{t, r, c}] = cell->text();
    }
    return texts;
}

// The cells that differ between two documents must be exactly the expected
// ones, each holding its own address.
void expect_marked(const Texts& before, const Texts& after, const std::set<std::tuple<int, int, int>>& expected)
{
    // Equal sizes come first because at() below throws for an address that the copy lacks.
    ASSERT_EQ(before.size(), after.size());
    std::set<std::tuple<int, int, int>> changed;
    for (const auto& [at, text] : before) {
        const auto& [t, r, c] = at;
        if (after.at(at) == text) continue;
        changed.insert(at);
        // The mark names row and column but not the table, so blanks at {1, 2, 2} and {2, 2, 2}
        // would read the same; the table number is therefore given in the failure text.
        EXPECT_EQ(after.at(at), QStringLiteral("行%1列%2\r\a").arg(r).arg(c)) << "table " << t;
    }
    EXPECT_EQ(changed, expected);
}

class BlankCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before the template is written into it; source already holds its
        // path, as member initializers run before SetUp.
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Template"))));
        docx::report_template(source);
    }

    Located run(const QString& name = kName)
    {
        // Each run starts with an empty log, so busy describes the latest run only.
        busy.clear();
        return blank_cells::locate_blank_cells(name, [this](bool shown) { busy.push_back(shown); });
    }

    // Declared first because source and copy below are built from it, and members are initialized
    // in order of declaration.
    ProgramFolder home;
    std::vector<bool> busy;
    // Notes at every box whether the busy label was up.
    BoxProbe dialogs{[this] { return !busy.empty() && busy.back(); }};
    // Collects the paths the command asks to open; its program and answers members let a test play
    // a desktop without a program for .docx or a failed opening.
    document_opener::Recorder opener;
    QString source = home.file(QStringLiteral("Template/") + kName);
    QString copy = home.file(QStringLiteral("export/检验报告_空格定位.docx"));
};

TEST_F(BlankCells, BlankTestOnTheCellTextWithItsEndMark)
{
    struct Case {
        const char* text;
        bool blank;
    };
    // The results fit one rule: strip plain spaces at both ends, then call the cell blank if at
    // most two characters are left, the length of the end mark. So "   \r\a" leaves two and is
    // blank, and even "  ab  " counts as blank, while "  abc  " leaves three. Tabs, full-width
    // spaces and a second paragraph are not stripped and keep a cell from being blank.
    for (const Case& k :
         {Case{"\r\a", true}, Case{"   \r\a", true}, Case{"x\r\a", false}, Case{"\u3000\r\a", false},
          Case{"\r\r\a", false}, Case{" \t \r\a", false}, Case{"", true}, Case{"  ab  ", true}, Case{"  abc  ", false}})
        EXPECT_EQ(blank_cells::is_blank(QString::fromUtf8(k.text)), k.blank) << k.text;
}

TEST_F(BlankCells, MarksExactlyTheBlankCellsOfEachTableInACopy)
{
    const QByteArray template_bytes = test_files::bytes(source);
    // The answer to the confirming question. It is set again before each further run that should
    // go through, since a question without a prepared answer counts as No here.
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);

    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("确认对“检验报告.docx”空格定位吗？"));
    EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.calls[0].style, dialogs::Information);
    // The label goes up once and comes down again, also when the run fails, as later tests check.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(opener.opened, (std::vector<QString>{copy}));

    expect_marked(cell_texts(source), cell_texts(copy),
                  {{1, 1, 2}, {1, 1, 3}, {1, 2, 2}, {1, 4, 3}, {2, 1, 10}, {2, 2, 1}, {2, 2, 10}});

    // The template is untouched, and the copy differs from it in its main document only.
    EXPECT_EQ(test_files::bytes(source), template_bytes);
    // Comparing part by part shows that styles, relations and other parts went over byte for byte;
    // only the main document may differ, as it holds the marks.
    word::Result<word::Document> a = word::Document::open(source), b = word::Document::open(copy);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->part_names(), b->part_names());
    for (const QString& part : a->part_names()) {
        if (part == a->main_part_name()) continue;
        EXPECT_EQ(*a->part_bytes(part), *b->part_bytes(part)) << part.toStdString();
    }

    // A second run rewrites the copy from the template again.
    dialogs.yes_no = {true};
    EXPECT_EQ(run(), Located::Marked);
    EXPECT_EQ(cell_texts(copy).at({2, 2, 10}), QStringLiteral("行2列10\r\a"));
}

TEST_F(BlankCells, CellsHoldingOnlyAnEquationAPictureOrADrawingKeepTheirContent)
{
    const std::vector<docx::ContentCell> cells = docx::content_only_cells();
    QString row;
    // All content cells share one row, followed by one truly empty cell. With n content cells the
    // table has n + 1 columns, and only column n + 1 may be marked.
    for (const docx::ContentCell& k : cells) row += k.xml;
    row += docx::text_cell(QString());
    docx::package(source, docx::parts_with(docx::document_xml(docx::table(int(cells.size()) + 1, {row}))));
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);
    expect_marked(cell_texts(source), cell_texts(copy), {{1, 1, int(cells.size()) + 1}});

    const word::Result<word::Document> marked = word::Document::open(copy);
    ASSERT_TRUE(marked.ok());
    // Equal cell texts do not prove that a picture or an equation survived, so the raw XML is
    // searched for each kind of content.
    const QString xml = QString::fromUtf8(*marked->part_bytes(marked->main_part_name()));
    for (const char* kept : {"<m:oMathPara", "<m:oMath>", "<mml:oMath", "drawingml/2006/picture", "<c:chart",
                             "<mc:AlternateContent", "<v:oval"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(kept))) << kept;
}

// Blank cells inside content controls that show a blank placeholder, inline
// and around the cell: the marks are no placeholders, and take the mark's
// formatting rather than the placeholder's grey.
TEST_F(BlankCells, MarksOverPlaceholdersAreNoPlaceholders)
{
    // The showingPlcHdr flag tells Word that the control's content is placeholder text. Left in
    // place, it would make Word treat the written mark as a placeholder too.
    const QString showing = QStringLiteral(R"(<w:sdtPr><w:id w:val="3"/><w:showingPlcHdr/><w:text/></w:sdtPr>)");
    // Bold on the paragraph mark is the formatting that the written mark is expected to take over,
    // seen as "b" in the last check.
    const QString mark = QStringLiteral(R"(<w:pPr><w:rPr><w:b/></w:rPr></w:pPr>)");
    // The placeholder is a single space, so its cell counts as blank; xml:space="preserve" keeps
    // that space from being dropped on reading.
    const QString placeholder = QStringLiteral(R"(<w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr>)"
                                               R"(<w:t xml:space="preserve"> </w:t></w:r>)");
    const QString tc_pr = QStringLiteral(R"(<w:tcPr><w:tcW w:w="1000" w:type="dxa"/></w:tcPr>)");
    // Here the control sits inside the cell's paragraph, while in the next string it wraps the
    // whole cell, so the cell is no direct child of its row.
    const QString inline_control = "<w:tc>" + tc_pr + "<w:p>" + mark + "<w:sdt>" + showing + "<w:sdtContent>" +
                                   placeholder + "</w:sdtContent></w:sdt></w:p></w:tc>";
    const QString around = "<w:sdt>" + showing + "<w:sdtContent><w:tc>" + tc_pr + "<w:p>" + mark + placeholder +
                           "</w:p></w:tc></w:sdtContent></w:sdt>";
    docx::package(source, docx::parts_with(docx::document_xml(
                              docx::table(3, {docx::text_cell(QStringLiteral("尺寸")) + inline_control + around}) +
                              QStringLiteral("<w:p/>"))));
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);
    expect_marked(cell_texts(source), cell_texts(copy), {{1, 1, 2}, {1, 1, 3}});
    const QByteArray xml = docx::part_of(copy, QStringLiteral("word/document.xml"));
    EXPECT_FALSE(xml.contains("showingPlcHdr"));
    EXPECT_FALSE(xml.contains("PlaceholderText"));
    word::Result<word::Document> doc = word::Document::open(copy);
    ASSERT_TRUE(doc.ok());
    for (int c : {2, 3})
        EXPECT_EQ(docx::run_format(pugi::xml_node(doc->table(1)->cell(1, c)->element())).toStdString(), "b") << c;
}

// A row with more cells than the table's grid has columns: LibreOffice and
// Word show every cell, and every blank one gets its mark.
TEST_F(BlankCells, BlankCellsPastTheColumnGridAreMarked)
{
    const QString full = docx::text_cell(QStringLiteral("尺寸"));
    // The grid has two columns but the rows hold four and five cells. Going by the grid, the
    // blanks at cells 3 and 4 of the first row and cell 5 of the second would be missed.
    docx::package(source, docx::parts_with(docx::document_xml(docx::table(
                              2, {full + full + docx::text_cell(QString()) + docx::text_cell(QStringLiteral(" ")),
                                  docx::text_cell(QString()) + full + full + full + docx::text_cell(QString())}))));
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);
    expect_marked(cell_texts(source), cell_texts(copy), {{1, 1, 3}, {1, 1, 4}, {1, 2, 1}, {1, 2, 5}});
}

TEST_F(BlankCells, ChecksRefuseBeforeAnythingIsWritten)
{
    write_file(home.file(QStringLiteral("Template/旧模板.doc")), QByteArray::fromHex("d0cf11e0a1b11ae1"));
    // A readable document that lies outside Template, so that its refusal can only come from where
    // it lies.
    write_file(home.file(QStringLiteral("outside.docx")), test_files::bytes(source));
    // A folder whose name ends in .docx: a name that exists is not enough, it must be a file.
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Template/目录.docx"))));

    struct Case {
        QString name;
        QString kind;
        QString text;
        int timeout_ms;
    };
    const QString missing = QStringLiteral("需保存在Template文件夹中");
    // "sub/../检验报告.docx" would, once tidied, name the real template, yet it is refused like any
    // other name with a path in it.
    const Case cases[] = {
        {QStringLiteral("没有.docx"), QStringLiteral("message"), QStringLiteral("没有.docx") + missing, 0},
        {QStringLiteral("../outside.docx"), QStringLiteral("message"), QStringLiteral("../outside.docx") + missing, 0},
        {QStringLiteral("sub/../检验报告.docx"), QStringLiteral("message"),
         QStringLiteral("sub/../检验报告.docx") + missing, 0},
        {QStringLiteral("目录.docx"), QStringLiteral("message"), QStringLiteral("目录.docx") + missing, 0},
        {QStringLiteral("旧模板.doc"), QStringLiteral("notice"),
         QStringLiteral("旧模板.doc不是docx文件：请把模板另存为.docx格式后再执行命令"), 3000},
    };
    for (const Case& k : cases) {
        dialogs.clear();
        // A Yes stands ready, so a command that asked first would show the question as well; the
        // single recorded box proves that these checks come before it.
        dialogs.yes_no = {true};
        EXPECT_EQ(run(k.name), Located::Refused) << k.name.toStdString();
        ASSERT_EQ(dialogs.calls.size(), 1u) << k.name.toStdString();
        EXPECT_EQ(dialogs.calls[0].kind, k.kind);
        EXPECT_EQ(dialogs.calls[0].text, k.text);
        EXPECT_EQ(dialogs.calls[0].style, dialogs::None);
        EXPECT_EQ(dialogs.calls[0].timeout_ms, k.timeout_ms);
    }
    EXPECT_TRUE(busy.empty());
    // Looked at after the loop, so one export folder made for any of the names would be noticed.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("export"))));
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(BlankCells, TemplateOrCopyStillOpenIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("export"))));
    write_file(copy, test_files::bytes(source));
    const QByteArray copy_before = test_files::bytes(copy);
    // These are the lock files LibreOffice keeps beside an open document: ".~lock.", the file name
    // and "#". The template and the earlier copy are each locked in turn, and the message names
    // the template in both cases.
    for (const QString& lock : {home.file(QStringLiteral("Template/.~lock.") + kName + QLatin1Char('#')),
                                home.file(QStringLiteral("export/.~lock.检验报告_空格定位.docx#"))}) {
        write_file(lock, "x");
        dialogs.clear();
        EXPECT_EQ(run(), Located::Refused);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("notice"));
        EXPECT_EQ(dialogs.calls[0].text, kName + QStringLiteral("文件已打开，需退出再执行命令"));
        EXPECT_EQ(dialogs.calls[0].timeout_ms, 2000);
        // Removed before the next pass, so that the second refusal rests on the copy's lock alone.
        QFile::remove(lock);
    }
    EXPECT_EQ(test_files::bytes(copy), copy_before);
}

TEST_F(BlankCells, NoLeavesEverythingAsItWas)
{
    // No answer is prepared, and the question then counts as No. The busy label must not even
    // flash, so the command has to ask before it starts work.
    EXPECT_EQ(run(), Located::Cancelled);
    EXPECT_TRUE(busy.empty());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(opener.opened.empty());
}

// The marks are our own code's: a desktop without a program for .docx gets
// the marked copy all the same, and is told where it lies.
TEST_F(BlankCells, WithoutAProgramForDocxTheCopyIsWrittenAndToldWhere)
{
    opener.program = false;
    opener.answers = {false};
    dialogs.yes_no = {true};
    EXPECT_EQ(run(), Located::NotOpened);
    // The question and the message are the only boxes: a missing program does not stop the copy
    // from being made, it only changes the outcome to NotOpened.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("确认对“检验报告.docx”空格定位吗？"),
                                            QStringLiteral("已保存到“") + copy + QStringLiteral("”，但无法打开")}));
    EXPECT_EQ(dialogs.at_box, std::vector<bool>{false}) << "the busy label is down before the message";
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    expect_marked(cell_texts(source), cell_texts(copy),
                  {{1, 1, 2}, {1, 1, 3}, {1, 2, 2}, {1, 4, 3}, {2, 1, 10}, {2, 2, 1}, {2, 2, 10}});
}

TEST_F(BlankCells, ACopyThatCannotBeOpenedIsToldAsSavedAndWhere)
{
    dialogs.yes_no = {true};
    opener.answers = {false};
    EXPECT_EQ(run(), Located::NotOpened);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    const QString told = dialogs.calls[1].text;
    EXPECT_EQ(told, QStringLiteral("已保存到“") + copy + QStringLiteral("”，但无法打开"));
    EXPECT_EQ(dialogs.calls[1].kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs.calls[1].style, dialogs::Exclamation);
    EXPECT_TRUE(user_text::latin_words(told).isEmpty()) << told.toStdString();
    EXPECT_EQ(dialogs.at_box, std::vector<bool>{false});
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // The copy has to be complete although it could not be opened, as the message tells the user
    // that it was saved.
    EXPECT_EQ(cell_texts(copy).at({1, 1, 2}), QStringLiteral("行1列2\r\a"));
}

TEST_F(BlankCells, ReadAndWriteFailuresAreToldAndNothingIsOpened)
{
    // A template that is no zip package.
    QByteArray broken = test_files::bytes(source);
    // A zip package keeps its directory at the end of the file, so the first 100 bytes alone
    // cannot be read as one.
    broken.truncate(100);
    write_file(source, broken);
    dialogs.yes_no = {true};
    EXPECT_EQ(run(), Located::Failed);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(kName + QStringLiteral("读取失败：")));
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("不是zip压缩包")));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Two boxes were shown but only one entry was noted: the question adds none to at_box, the
    // failure message does.
    EXPECT_EQ(dialogs.at_box, std::vector<bool>{false});

    // The copy cannot be written: its name is taken by a folder.
    docx::report_template(source);
    // The template is restored first, so reading succeeds this time and the run fails only at
    // writing. mkpath also creates the export folder above it.
    ASSERT_TRUE(QDir().mkpath(copy));
    dialogs.clear();
    dialogs.yes_no = {true};
    EXPECT_EQ(run(), Located::Failed);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(QStringLiteral("空格定位文件保存失败：")));
    EXPECT_TRUE(QFileInfo(copy).isDir());
    // dialogs.clear() empties the calls but not at_box, so the entries add up over the runs: one,
    // two, then three.
    EXPECT_EQ(dialogs.at_box, (std::vector<bool>{false, false}));

    // The export folder cannot be made.
    QDir(copy).removeRecursively();
    // The folder has to go before a plain file can take its name, and that file then keeps the
    // command from creating the folder.
    QDir(home.file(QStringLiteral("export"))).removeRecursively();
    write_file(home.file(QStringLiteral("export")), "file");
    dialogs.clear();
    dialogs.yes_no = {true};
    EXPECT_EQ(run(), Located::Failed);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(QStringLiteral("不能建立export文件夹")));
    EXPECT_EQ(dialogs.at_box, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(opener.opened.empty());
}

// Where a word of a PDF lies: the top of its first occurrence, in points
// from the top of its page; -1 when it is not there.
double word_top(const QString& pdf, const QString& word)
{
    // With -bbox pdftotext lists each word with its box, and "-" sends the list to standard
    // output. For a word element with yMin="120.5" the result is 120.5; [^>]* keeps the match
    // inside a single tag.
    const QString html =
        docx::run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*>") +
                                                         QRegularExpression::escape(word) + QStringLiteral("</word>"))
                                          .match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// A table set at 8 pt Times New Roman in a document whose text is 12 pt, the
// font on the empty cells' paragraph marks only, as Word keeps it: the marks
// take it, fit their cells and leave the rows as high as they were.
TEST_F(BlankCells, MarksTakeTheFormattingOfTheCellsParagraphMarkAndKeepTheRowHeights)
{
    // Sizes in w:sz are half points: 16 is 8 pt, and the 24 set as the document's default further
    // down is 12 pt.
    const QString rpr = QStringLiteral(
        R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/><w:b/><w:color w:val="C00000"/>)"
        R"(<w:sz w:val="16"/><w:szCs w:val="16"/>)");
    // The paragraph 表尾 below the table serves as a gauge: if any row above it grows, its top moves
    // down.
    docx::Parts parts = docx::parts_with(
        docx::document_xml(docx::grid_table(6, 5, {{{1, 1}, QStringLiteral("图号")}}, 900, 240, {rpr, false}) +
                           QStringLiteral("<w:p><w:r><w:t>表尾</w:t></w:r></w:p>")));
    // The search text ends in a space, so it does not match the root element <w:styles; the
    // defaults land in front of a style definition.
    for (auto& [name, data] : parts)
        if (name == QLatin1String("word/styles.xml"))
            data.replace("<w:style ", R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault>)"
                                      R"(</w:docDefaults><w:style )");
    docx::package(source, parts);
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);

    word::Result<word::Document> doc = word::Document::open(copy);
    ASSERT_TRUE(doc.ok()) << doc.error.toStdString();
    const word::Table t = *doc->table(1);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 5; ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
            const pugi::xml_node tc(t.cell(r, c)->element());
            EXPECT_EQ(docx::run_format(tc), QStringLiteral("rFonts=Times New Roman b color=C00000 sz=16 szCs=16"));
            // Cell 1,1 holds 图号 and is not blank, so it must keep its text; the other 29 are
            // marked.
            if (r > 1 || c > 1) {
                EXPECT_EQ(t.cell(r, c)->text(), QStringLiteral("行%1列%2\r\a").arg(r).arg(c));
                // The run gets a copy of the formatting, and the paragraph mark still has its own.
                EXPECT_STREQ(tc.child("w:p").child("w:pPr").child("w:rPr").child("w:sz").attribute("w:val").value(),
                             "16");
            }
        }

    // Skipping only here lets the checks on the XML run on machines without these programs as
    // well.
    if (docx::Office::program().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    QTemporaryDir out;
    const QStringList pdfs = docx::Office::convert_all({source, copy}, QStringLiteral("pdf"), out.path());
    ASSERT_FALSE(pdfs.contains(QString()));
    // A mark that fell back to the 12 pt default would make its row higher and push 表尾 down by
    // more than the half point allowed. A word not found gives -1, which fails here too.
    const double before = word_top(pdfs[0], QStringLiteral("表尾")), after = word_top(pdfs[1], QStringLiteral("表尾"));
    ASSERT_GT(before, 0);
    EXPECT_NEAR(after, before, 0.5) << "the rows below the marks are as high as in the template";
}

// LibreOffice reads what the layer writes, and the layer reads what LibreOffice writes.
TEST_F(BlankCells, LibreOfficeOpensTheMarkedCopyAndItsOwnTemplatesAreMarked)
{
    // Unlike the test before, this one fails without LibreOffice instead of being skipped.
    ASSERT_FALSE(docx::Office::program().isEmpty()) << "soffice is not installed (scripts/setup installs it)";
    QTemporaryDir out;
    dialogs.yes_no = {true};
    ASSERT_EQ(run(), Located::Marked);

    EXPECT_FALSE(docx::Office::convert(copy, QStringLiteral("pdf"), out.path()).isEmpty());
    const QString txt = docx::Office::convert(copy, QStringLiteral("txt:Text"), out.path());
    ASSERT_FALSE(txt.isEmpty());
    const QString text = QString::fromUtf8(test_files::bytes(txt));
    // The marks come from both tables: 行4列3 belongs to the first, 行1列10 and 行2列10 to the second.
    // 名称 shows that the template's own text is still there.
    for (const char* mark : {"行1列2", "行1列3", "行2列2", "行4列3", "行1列10", "行2列1", "行2列10"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(mark))) << mark;
    EXPECT_TRUE(text.contains(QStringLiteral("名称")));

    // A template that LibreOffice wrote from a flat ODT source.
    const QString fodt = QString::fromUtf8(QUENVOR_TEST_SOURCE_DIR "/recordsetup/data/report_template.fodt");
    // Converted straight into Template, where the command looks for it; the file keeps the
    // source's base name, hence report_template.docx below.
    const QString lo_template =
        docx::Office::convert(fodt, QStringLiteral("docx:MS Word 2007 XML"), home.file(QStringLiteral("Template")));
    ASSERT_FALSE(lo_template.isEmpty());
    dialogs.yes_no = {true};
    ASSERT_EQ(run(QStringLiteral("report_template.docx")), Located::Marked);
    const QString lo_copy = home.file(QStringLiteral("export/report_template_空格定位.docx"));
    expect_marked(cell_texts(lo_template), cell_texts(lo_copy), {{1, 1, 2}, {1, 2, 2}, {1, 3, 2}});
    const QString lo_txt = docx::Office::convert(lo_copy, QStringLiteral("txt:Text"), out.path());
    ASSERT_FALSE(lo_txt.isEmpty());
    const QString lo_text = QString::fromUtf8(test_files::bytes(lo_txt));
    for (const char* mark : {"行1列2", "行2列2", "行3列2", "图号", "尺寸", "结论"})
        EXPECT_TRUE(lo_text.contains(QString::fromUtf8(mark))) << mark;

    // A template whose main document is stored in UTF-16.
    docx::Parts parts = docx::parts_with(docx::document_xml(docx::report_template_body()));
    // Only the main document changes its encoding. The copy is judged by what LibreOffice reads
    // from it, so the encoding written must also fit what the XML declares.
    for (auto& [name, data] : parts)
        if (name == QLatin1String("word/document.xml")) data = docx::in_utf16(data);
    docx::package(home.file(QStringLiteral("Template/utf16.docx")), parts);
    dialogs.yes_no = {true};
    ASSERT_EQ(run(QStringLiteral("utf16.docx")), Located::Marked);
    const QString utf16_txt = docx::Office::convert(home.file(QStringLiteral("export/utf16_空格定位.docx")),
                                                    QStringLiteral("txt:Text"), out.path());
    ASSERT_FALSE(utf16_txt.isEmpty());
    const QString utf16_text = QString::fromUtf8(test_files::bytes(utf16_txt));
    for (const char* mark : {"名称", "行1列2", "行4列3", "行2列10"})
        EXPECT_TRUE(utf16_text.contains(QString::fromUtf8(mark))) << mark;
}

}  // namespace
