// The .xlsx reader on parts as other programs write them: phonetic runs,
// serial day numbers, and sheets whose cells repeat one long string.
#include "platform/sheets/xlsx_reader.h"

#include "support/child_memory.h"
#include "support/serial_dates.h"
#include "support/sheet_reading.h"
#include "support/user_text.h"
#include "support/workbook_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class XlsxParts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(workbook::write(path)); }
    // The first sheet of the workbook as it now lies.
    sheet_grid::Grid first_sheet()
    {
        return sheet_reading::first_sheet<xlsx_reader::Workbook>(path);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("导入.xlsx"));
};

// A phonetic run (<rPh>) and the phonetic properties are no part of a text,
// wherever they lie beside its runs, in a shared string and in an inline one;
// the first string holds one, so that nothing a string before it set decides.
TEST_F(XlsxParts, PhoneticRunsAreNoPartOfTheText)
{
    const QByteArray phonetic = "<rPh sb=\"0\" eb=\"2\"><t>カンジ</t></rPh>";
    const QByteArray properties = "<phoneticPr fontId=\"1\" type=\"noConversion\"/>";
    const struct Case {
        QByteArray item;  // what an <si> or <is> holds
        const char* text;
    } cases[] = {
        {"<t>漢字</t>" + phonetic + properties, "漢字"},
        {"<t>漢字</t>" + phonetic, "漢字"},
        {phonetic + "<r><t>富</t></r><r><rPr><b/></rPr><t>文本</t></r>", "富文本"},
        {"<r><t>富</t></r>" + phonetic + "<r><t>文本</t></r>", "富文本"},
        {"<r><t>富</t></r><r><t xml:space=\"preserve\">文 本</t></r>" + phonetic + phonetic + properties, "富文 本"},
        {"<t>無</t>", "無"},
    };
    QByteArray items, header, record;
    QStringList expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        items += "<si>" + cases[i].item + "</si>";
        const QByteArray column = sheet_grid::column_letters(i).toLatin1();
        header += "<c r=\"" + column + "1\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
        record += "<c r=\"" + column + "2\" t=\"inlineStr\"><is>" + cases[i].item + "</is></c>";
        expected << QString::fromUtf8(cases[i].text);
    }
    ASSERT_TRUE(workbook::replace_part(path, "xl/sharedStrings.xml", workbook::shared_strings_xml(items)));
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        workbook::sheet_xml("<row r=\"1\">" + header + "</row><row r=\"2\">" + record + "</row>")));
    const sheet_grid::Grid g = first_sheet();
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    ASSERT_EQ(g.width(), expected.size());
    ASSERT_EQ(g.rows.size(), 1);
    for (int i = 0; i < g.width(); ++i) {
        EXPECT_EQ(g.header[i].toStdString(), expected[i].toStdString()) << "shared string " << i;
        EXPECT_EQ(g.rows.at(0, i).toString().toStdString(), expected[i].toStdString()) << "inline string " << i;
    }
}

// The sheets of the workbook: their names, then each one's cells, or the error.
std::vector<QStringList> every_sheet(const QString& path)
{
    auto opened = xlsx_reader::Workbook::open(path);
    if (!opened.workbook) return {{opened.error}};
    std::vector<QStringList> out{opened.workbook->sheet_names()};
    for (int i = 0; i < opened.workbook->sheet_names().size(); ++i) {
        const sheet_grid::Grid g = opened.workbook->read_sheet(i);
        out.push_back(g.ok() ? g.header : QStringList{g.error});
        for (const QStringList& row : g.rows) out.push_back(row);
    }
    return out;
}

// A part as Python's ElementTree writes it: every element under the prefix
// ns0 of its namespace, the relationships' namespace under ns1.
QByteArray prefixed(QString xml)
{
    xml.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z_][\\w.-]*)(?=[\\s/>])")),
                QStringLiteral("<\\1ns0:\\2"));
    xml.replace(QStringLiteral("xmlns=\""), QStringLiteral("xmlns:ns0=\""));
    xml.replace(QStringLiteral("xmlns:r=\""), QStringLiteral("xmlns:ns1=\""));
    xml.replace(QStringLiteral(" r:id=\""), QStringLiteral(" ns1:id=\""));
    return xml.toUtf8();
}

// Every part the reader reads, its elements under a prefix of their
// namespace, reads as the same part without one.
TEST_F(XlsxParts, PartsWhoseElementsBearAPrefixReadAsWithoutIt)
{
    const std::vector<QStringList> plain = every_sheet(path);
    ASSERT_EQ(plain.front(), (QStringList{"a$b", "x'y", "1"}));
    int parts = 0;
    for (const char* part :
         {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
          "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}) {
        const QString xml = sheet_reading::part(path, part);
        ASSERT_FALSE(xml.isEmpty()) << part;
        const QByteArray changed = prefixed(xml);
        ASSERT_TRUE(changed.contains("<ns0:")) << part;
        ASSERT_TRUE(workbook::replace_part(path, part, changed));
        ++parts;
    }
    EXPECT_TRUE(sheet_reading::part(path, "xl/workbook.xml").contains(QStringLiteral("<ns0:sheet name=\"a$b\"")));
    const std::vector<QStringList> read = every_sheet(path);
    int wrong = 0, cells = 0;
    for (std::size_t r = 0; r < plain.size(); ++r)
        for (qsizetype c = 0; c < plain[r].size(); ++c, ++cells)
            wrong += r >= read.size() || read[r].value(c) != plain[r][c];
    EXPECT_EQ(wrong, 0) << wrong << " of " << cells << " names and cells wrong in " << parts
                        << " prefixed parts: " << read.front().join(u',').toStdString();
}

// A sheet entry whose relationship id is empty (a macro sheet) names no part
// to read: it is passed over, the other sheets read.
TEST_F(XlsxParts, ASheetWithoutAPartIsPassedOver)
{
    const std::vector<QStringList> plain = every_sheet(path);
    QString book = sheet_reading::part(path, "xl/workbook.xml");
    ASSERT_TRUE(book.contains(QStringLiteral("<sheets>")));
    book.replace(QStringLiteral("<sheets>"), QStringLiteral("<sheets><sheet name=\"宏1\" sheetId=\"9\" r:id=\"\"/>"));
    ASSERT_TRUE(workbook::replace_part(path, "xl/workbook.xml", book.toUtf8()));
    EXPECT_EQ(every_sheet(path), plain);
}

// Inline strings as their programs wrote them: one without <is> holds no
// text and is no cell (so the blank row above the header stays no row), one
// whose text stands in <v> (as LibreOffice 4 wrote them) reads that text. A
// number and a truth value with XML blanks around them in <v> read as without.
TEST_F(XlsxParts, InlineStringsAndBlanksAroundValuesReadAsTheirProgramsWroteThem)
{
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        workbook::sheet_xml(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"/><c r=\"B1\" t=\"inlineStr\" s=\"0\"></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>序号</t></is></c>"
            "<c r=\"B2\" t=\"inlineStr\"><v>名称</v></c><c r=\"C2\" t=\"inlineStr\"><is><t>数值</t></is></c>"
            "<c r=\"D2\" t=\"inlineStr\"><is><t>合格</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>\n5</v></c><c r=\"B3\" t=\"inlineStr\"><v>法兰 盘</v></c>"
            "<c r=\"C3\" t=\"n\"><v> 2.5\r\n\t</v></c><c r=\"D3\" t=\"b\"><v>\n1\n</v></c></row>"
            "<row r=\"4\"><c r=\"A4\"><v>6</v></c><c r=\"B4\" t=\"inlineStr\"/></row>")));
    const sheet_grid::Grid g = first_sheet();
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, (QStringList{"序号", "名称", "数值", "合格"}));
    EXPECT_EQ(g.rows.lists(), (std::vector<QStringList>{{"5", "法兰 盘", "2.5", "TRUE"}, {"6", "", "", ""}}));
}

// A number in <v> as the schema's double writes it, a "+" before it allowed;
// <v> of XML blanks alone holds no value, as an empty <v>. Anything else is
// refused with its cell.
TEST_F(XlsxParts, NumbersWithAPlusSignReadAndBlankValuesAreEmptyCells)
{
    const struct Case {
        const char* v;       // what <v> of B2 holds
        const char* number;  // what B2 reads; null: refused
    } cases[] = {
        {"+5", "5"},  {" +2.5 ", "2.5"}, {"+1E3", "1000"}, {"+.5", "0.5"}, {"-5", "-5"},     {"  ", ""},
        {"\n\t", ""}, {"++5", nullptr},  {"+-5", nullptr}, {"+", nullptr}, {"+ 5", nullptr}, {"5+", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.v);
        ASSERT_TRUE(workbook::replace_part(
            path, "xl/worksheets/sheet1.xml",
            workbook::sheet_xml(QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                                           "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>") +
                                k.v + "</v></c></row>")));
        const sheet_grid::Grid g = first_sheet();
        if (!k.number) {
            EXPECT_EQ(g.error, QStringLiteral("文件“导入.xlsx”，工作表“a$b”，单元格B2：单元格的内容“%1”不是数字")
                                   .arg(QString::fromUtf8(k.v).trimmed()));
            continue;
        }
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(g.rows.lists(), (std::vector<QStringList>{{"3", QString::fromUtf8(k.number)}}));
    }
}

// Part names compare without letter case, as the package format has them: a
// package whose parts are named in other cases than its relationships name
// them reads as the one that names them alike.
TEST_F(XlsxParts, PartNamesCompareWithoutLetterCase)
{
    const std::vector<QStringList> plain = every_sheet(path);
    ASSERT_EQ(plain.front(), (QStringList{"a$b", "x'y", "1"}));
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"xl/workbook.xml", "xl/Workbook.xml"},
             {"xl/_rels/workbook.xml.rels", "xl/_rels/Workbook.xml.rels"},
             {"xl/sharedStrings.xml", "xl/SharedStrings.xml"},
             {"xl/styles.xml", "xl/Styles.xml"},
             {"xl/worksheets/sheet1.xml", "XL/Worksheets/Sheet1.xml"},
         })
        ASSERT_TRUE(workbook::rename_part(path, from, to)) << from;
    EXPECT_EQ(every_sheet(path), plain);

    // So two parts whose names differ in letter case alone are one part named
    // twice, and the workbook is refused as it opens.
    ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml", workbook::sheet_xml(QByteArray())));
    EXPECT_EQ(xlsx_reader::Workbook::open(path).error,
              QStringLiteral("文件“导入.xlsx”：文件不完整或已损坏（zip压缩包中的部件“XL/Worksheets/Sheet1.xml”与"
                             "“xl/worksheets/sheet1.xml”只有字母的大小写不同，按部件名称的规则是同一个部件，"
                             "不能确定该读哪一个）"));
}

// Some exports write every cell reference and the dimension in lower case:
// the sheet reads as the same sheet written in upper case.
TEST_F(XlsxParts, CellReferencesInLowerCaseReadAsInUpperCase)
{
    const std::vector<QStringList> plain = every_sheet(path);
    ASSERT_EQ(plain.front(), (QStringList{"a$b", "x'y", "1"}));
    static const QRegularExpression reference(QStringLiteral("( r| ref)=\"([A-Z]+[0-9]+(:[A-Z]+[0-9]+)?)\""));
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        QString xml = sheet_reading::part(path, part);
        QString lower;
        qsizetype from = 0, changed = 0;
        for (auto it = reference.globalMatch(xml); it.hasNext(); ++changed) {
            const QRegularExpressionMatch m = it.next();
            lower += xml.mid(from, m.capturedStart(2) - from) + m.captured(2).toLower();
            from = m.capturedEnd(2);
        }
        lower += xml.mid(from);
        ASSERT_GT(changed, 1) << part;
        ASSERT_TRUE(lower.contains(QStringLiteral("<dimension ref=\"a1:"))) << part;
        ASSERT_TRUE(workbook::replace_part(path, part, lower.toUtf8()));
    }
    EXPECT_EQ(every_sheet(path), plain);
}

// A writer that gives every cell a <row> of its own repeats a row's number.
// The cells of every element of one number belong to that row, in whatever
// order the elements come, as LibreOffice shows them: where two elements give
// one cell, the later value holds, and a cell without a value changes
// nothing; a cell without a reference follows the one before it in its own
// element, the first from column A.
TEST_F(XlsxParts, RowsWhoseNumbersRepeatReadAsTheOfficeProgramShowsThem)
{
    const auto c = [](const char* ref, int v) {
        return "<c r=\"" + QByteArray(ref) + "\"><v>" + QByteArray::number(v) + "</v></c>";
    };
    const auto row = [](const char* r, const QByteArray& cells) {
        return "<row r=\"" + QByteArray(r) + "\">" + cells + "</row>";
    };
    const struct Case {
        const char* what;
        QByteArray rows;
        std::vector<QStringList> shown;  // every row, as the office program shows it
    } cases[] = {
        {"an element for each cell",
         row("1", c("A1", 1)) + row("1", c("B1", 2)) + row("1", c("C1", 3)) + row("2", c("A2", 4)) +
             row("2", c("C2", 6)) + row("3", c("A3", 7)) + row("3", c("B3", 8)),
         {{"1", "2", "3"}, {"4", "", "6"}, {"7", "8", ""}}},
        {"numbers out of order",
         row("1", c("A1", 1)) + row("2", c("A2", 4)) + row("1", c("B1", 2)) + row("3", c("A3", 7)) +
             row("2", c("B2", 5)),
         {{"1", "2"}, {"4", "5"}, {"7", ""}}},
        {"the header last, a first value after the rest of its row",
         row("3", c("B3", 8)) + row("2", c("A2", 4)) + row("3", c("A3", 7)) + row("1", c("A1", 1) + c("B1", 2)),
         {{"1", "2"}, {"4", ""}, {"7", "8"}}},
        {"one cell twice",
         row("1", c("A1", 1) + c("B1", 2)) + row("2", c("A2", 4)) + row("1", c("B1", 99)) + row("2", c("A2", 5)),
         {{"1", "99"}, {"5", ""}}},
        {"a cell without a value later",
         row("1", c("A1", 1) + c("B1", 2)) + row("1", "<c r=\"A1\" s=\"0\"></c><c r=\"B1\"/>") + row("2", c("A2", 4)),
         {{"1", "2"}, {"4", ""}}},
        {"cells without references",
         row("1", "<c><v>1</v></c><c><v>2</v></c>") + row("1", "<c><v>3</v></c>") + row("2", "<c><v>4</v></c>") +
             "<row><c><v>5</v></c></row>" + row("3", "<c r=\"B3\"><v>6</v></c>"),
         {{"3", "2"}, {"4", ""}, {"5", "6"}}},
    };
    QStringList files;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString file = dir.filePath(QString::number(files.size()) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(QFile::copy(path, file));
        ASSERT_TRUE(workbook::replace_part(file, "xl/worksheets/sheet1.xml", workbook::sheet_xml(k.rows)));
        files << file;
        const sheet_grid::Grid g = sheet_reading::first_sheet<xlsx_reader::Workbook>(file);
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(g.header, k.shown.front());
        EXPECT_EQ(g.rows.lists(), std::vector<QStringList>(k.shown.begin() + 1, k.shown.end()));
    }
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const std::vector<std::vector<QStringList>> shown = sheet_reading::xlsx_cells_all(files);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].what;
}

// A character XML does not allow (a control character other than tab, line
// feed and carriage return, written as it is or as a character reference)
// makes a part no well-formed XML: the part is told as damage, as the office
// program tells it, wherever it lies, and no such character reaches a value
// or the message. Tab, line feed and carriage return written as references read.
TEST_F(XlsxParts, CharactersXmlForbidsTellThePartAsDamage)
{
    const QByteArray sheet = sheet_reading::part(path, "xl/worksheets/sheet1.xml").toUtf8();
    const QByteArray strings = sheet_reading::part(path, "xl/sharedStrings.xml").toUtf8();
    const QByteArray book = sheet_reading::part(path, "xl/workbook.xml").toUtf8();
    const QByteArray styles = sheet_reading::part(path, "xl/styles.xml").toUtf8();
    ASSERT_TRUE(strings.contains("<t>甲</t>") && sheet.contains("<v>1.5</v>") && sheet.contains("r=\"C2\"") &&
                book.contains("name=\"x'y\"") && styles.contains("<cellXfs"));
    const auto with = [](QByteArray xml, const char* from, const QByteArray& to) { return xml.replace(from, to); };
    const struct Case {
        const char* what;
        const char* part;
        QByteArray bytes;
        QByteArray bad;  // as the part holds it
        const char* code;
    } cases[] = {
        {"a NUL in a shared string", "xl/sharedStrings.xml",
         with(strings, "<t>甲</t>", QByteArray("<t>外\0径</t>", 14)), QByteArray("\0", 1), "00"},
        {"a reference to NUL", "xl/sharedStrings.xml", with(strings, "<t>甲</t>", "<t>外&#0;径</t>"), "&#0;", "00"},
        {"a reference to U+0001", "xl/sharedStrings.xml", with(strings, "<t>甲</t>", "<t>外&#1;径</t>"), "&#1;", "01"},
        {"a reference in hex", "xl/sharedStrings.xml", with(strings, "<t>甲</t>", "<t>&#x1F;</t>"), "&#x1F;", "1F"},
        {"a reference to U+FFFE", "xl/sharedStrings.xml", with(strings, "<t>甲</t>", "<t>&#xFFFE;</t>"), "&#xFFFE;",
         "FFFE"},
        {"a vertical tab in a value", "xl/worksheets/sheet1.xml", with(sheet, "<v>1.5</v>", "<v>1.5\v</v>"), "\v",
         "0B"},
        {"a reference in a cell reference", "xl/worksheets/sheet1.xml", with(sheet, "r=\"C2\"", "r=\"C&#2;2\""), "&#2;",
         "02"},
        {"a form feed in a sheet name", "xl/workbook.xml", with(book, "name=\"x'y\"", "name=\"x'\fy\""), "\f", "0C"},
        {"a reference in a sheet name", "xl/workbook.xml", with(book, "name=\"x'y\"", "name=\"x'&#27;y\""), "&#27;",
         "1B"},
        {"a reference to NUL in the styles", "xl/styles.xml", with(styles, "<cellXfs", "<cellXfs a=\"&#x0;\""), "&#x0;",
         "00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(workbook::write(path));
        ASSERT_TRUE(workbook::replace_part(path, k.part, k.bytes));
        auto opened = xlsx_reader::Workbook::open(path);
        const QString error = opened.workbook ? opened.workbook->read_sheet(0).error : opened.error;
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“导入.xlsx”"))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("：部件“%1”不是格式正确的XML（有XML不允许的字符（0x%2），第%3字节），"
                                                  "文件已损坏")
                                       .arg(QLatin1String(k.part), QLatin1String(k.code))
                                       .arg(k.bytes.indexOf(k.bad) + 1)))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1F]")))) << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }

    ASSERT_TRUE(workbook::write(path));
    ASSERT_TRUE(workbook::replace_part(path, "xl/sharedStrings.xml",
                                       with(strings, "<t>甲</t>", "<t>甲&#9;&#10;&#13;&#x9;乙</t>")));
    const sheet_grid::Grid g = first_sheet();
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.rows.at(0, 1).toString(), QStringLiteral("甲\t\n\r\t乙"));
}

// Every serial of the table shared with the .xls reader, as a number cell in
// a date format; and one of them in a workbook that counts from 1904.
TEST_F(XlsxParts, SerialsInADateFormatReadAsTheirDays)
{
    QByteArray header, record;
    QStringList expected;
    for (int i = 0; i < int(serial_dates::kCases.size()); ++i) {
        const serial_dates::Case& k = serial_dates::kCases[std::size_t(i)];
        const QByteArray column = sheet_grid::column_letters(i).toLatin1();
        header += "<c r=\"" + column + "1\" t=\"inlineStr\"><is><t>" + QByteArray::number(k.serial, 'g', 17) +
                  "</t></is></c>";
        // s="1": the format yyyy-mm-dd of the fixture's workbook.
        record += "<c r=\"" + column + "2\" s=\"1\"><v>" + QByteArray::number(k.serial, 'g', 17) + "</v></c>";
        expected << QString::fromLatin1(k.day);
    }
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        workbook::sheet_xml("<row r=\"1\">" + header + "</row><row r=\"2\">" + record + "</row>")));
    const sheet_grid::Grid g = first_sheet();
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    ASSERT_EQ(g.rows.size(), 1);
    for (int i = 0; i < g.width(); ++i)
        EXPECT_EQ(g.rows.at(0, i).toString().toStdString(), expected[i].toStdString())
            << "serial " << g.header[i].toStdString();

    // The 1904 system counts 1,462 days fewer to the same day.
    QByteArray book = sheet_reading::part(path, "xl/workbook.xml").toUtf8();
    ASSERT_TRUE(book.contains("<workbookPr"));
    book.replace("<workbookPr", "<workbookPr date1904=\"1\"");
    ASSERT_TRUE(workbook::replace_part(path, "xl/workbook.xml", book));
    ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                       workbook::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                           "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>71648</v></c>"
                                                           "<c r=\"B2\" s=\"1\"><v>-1</v></c></row>")));
    const sheet_grid::Grid late = first_sheet();
    ASSERT_TRUE(late.ok()) << late.error.toStdString();
    ASSERT_EQ(late.rows.size(), 1);
    EXPECT_EQ(late.rows[0].join(u' ').toStdString(), "2100-03-01 1903-12-31");
}

// A small file whose cells all show one shared string of the most characters
// a cell holds: the sheet is refused at the cell whose characters pass the
// table's bound, its memory held within about that bound.
TEST_F(XlsxParts, CellsRepeatingOneLongStringAreRefusedPastTheTablesCharacters)
{
    constexpr int kColumns = 10, kRows = 10'000;
    const qint64 chars = sheet_grid::kMaxCellChars;
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/sharedStrings.xml",
        workbook::shared_strings_xml("<si><t>" + QString(int(chars), QChar(u'中')).toUtf8() + "</t></si>")));
    QByteArray rows;
    for (int r = 1; r <= kRows; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < kColumns; ++c)
            rows += "<c r=\"" + sheet_grid::column_letters(c).toLatin1() + QByteArray::number(r) +
                    "\" t=\"s\"><v>0</v></c>";
        rows += "</row>";
    }
    ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml", workbook::sheet_xml(rows)));
    rows = QByteArray();

    // The cell (from 0, header first) whose characters pass the bound.
    const qint64 passing = sheet_grid::kMaxTableChars / chars;
    const QString expected = QStringLiteral("文件“导入.xlsx”，工作表“a$b”，") +
                             sheet_grid::cell_place(int(passing % kColumns), passing / kColumns + 1) +
                             QStringLiteral("：") + sheet_grid::too_much_text();
    // Within 2 GiB, so that a reader without the bound fails for want of memory.
    const child_memory::Result read = child_memory::run(
        [&] {
            auto opened = xlsx_reader::Workbook::open(path);
            return (opened.workbook ? opened.workbook->read_sheet(0).error : opened.error).toUtf8();
        },
        qint64(2) << 30);
    ASSERT_TRUE(read.ok()) << read.failure.toStdString();
    std::printf("%d cells of %lld characters in a file of %lld bytes: peak %ld KiB\n", kColumns * kRows,
                qlonglong(chars), qlonglong(QFileInfo(path).size()), read.peak_kib);
    EXPECT_EQ(read.output.toStdString(), expected.toStdString());
#if !defined(__SANITIZE_ADDRESS__)
    // The records' characters in UTF-16 and a fifth more.
    EXPECT_LT(read.peak_kib, sheet_grid::kMaxTableChars * 2 * 6 / 5 / 1024);
#endif
}

// A table of shared strings whose characters pass the bound is refused as
// it is read, however few cells show its strings, its memory held within
// about that bound.
TEST_F(XlsxParts, SharedStringsPastTheTablesCharactersAreRefused)
{
    const QByteArray item = "<si><t>" + QByteArray(sheet_grid::kMaxCellChars, 'x') + "</t></si>";
    const qint64 items = sheet_grid::kMaxTableChars / sheet_grid::kMaxCellChars + 1;
    QByteArray all;
    all.reserve(qsizetype(items) * item.size());
    for (qint64 i = 0; i < items; ++i) all += item;
    ASSERT_TRUE(workbook::replace_part(path, "xl/sharedStrings.xml", workbook::shared_strings_xml(all)));
    all = QByteArray();
    const child_memory::Result read = child_memory::run(
        [&] {
            auto opened = xlsx_reader::Workbook::open(path);
            return (opened.workbook ? QStringLiteral("opened") : opened.error).toUtf8();
        },
        qint64(2) << 30);
    ASSERT_TRUE(read.ok()) << read.failure.toStdString();
    std::printf("%lld shared strings of %d characters in a file of %lld bytes: peak %ld KiB\n", qlonglong(items),
                sheet_grid::kMaxCellChars, qlonglong(QFileInfo(path).size()), read.peak_kib);
    EXPECT_EQ(read.output.toStdString(),
              (QStringLiteral("文件“导入.xlsx”：") + sheet_grid::too_much_shared_text()).toStdString());
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(read.peak_kib, sheet_grid::kMaxTableChars * 2 * 6 / 5 / 1024);
#endif
}

// A list as long as the cell limit allows, of the cells an inspection list
// holds (numbers, days, names, a remark now and then), reads whole.
TEST_F(XlsxParts, ASheetAtTheCellLimitReads)
{
    constexpr int kColumns = 40;
    constexpr int kRows = int(sheet_grid::kMaxCells / kColumns);  // the header included
    const QString remark = QStringLiteral("外径Φ25(+0.02,-0.01)，按图纸第3版检验，复检合格后入库；表面无划伤、无毛刺");
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/sharedStrings.xml",
        workbook::shared_strings_xml("<si><t>序号</t></si><si><t>日期</t></si><si><t>尺寸</t></si><si><t>张三</t>"
                                     "</si><si><t>L-2026-017</t></si><si><t>" +
                                     remark.toUtf8() + "</t></si>")));
    // The part is joined in place from pieces made once (the measures of a
    // row repeat every 200 rows, its day every 700), so that making the five
    // million cells costs little beside reading them.
    QList<QByteArray> measures(200), days(700);
    for (int k = 0; k < 200; ++k)
        for (int c = 3; c < kColumns - 2; ++c)
            measures[k] += "<c><v>" + QByteArray::number(10 + (k + c) % 200 / 1000.0) + "</v></c>";
    for (int k = 0; k < 700; ++k) days[k] = "<c s=\"1\"><v>" + QByteArray::number(46000 + k) + "</v></c>";
    const QByteArray frame = workbook::sheet_xml(QByteArray());
    const qsizetype rows_end = frame.indexOf("</sheetData>");
    QByteArray sheet;
    sheet.reserve(frame.size() + qsizetype(kRows) * (150 + measures[0].size()));
    sheet += frame.left(rows_end);
    sheet += "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>";
    for (int c = 2; c < kColumns; ++c) sheet += "<c t=\"s\"><v>2</v></c>";
    sheet += "</row>";
    for (int r = 2; r <= kRows; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"";
        sheet += n;
        sheet += "\"><c><v>";
        sheet += n;
        sheet += "</v></c>";
        sheet += days[r % 700];
        sheet += "<c t=\"s\"><v>4</v></c>";
        sheet += measures[r % 200];
        sheet += r % 10 == 0 ? "<c t=\"s\"><v>3</v></c><c t=\"s\"><v>5</v></c></row>"
                             : "<c t=\"s\"><v>3</v></c><c t=\"s\"><v>4</v></c></row>";
    }
    sheet += frame.mid(rows_end);
    ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml", sheet));
    sheet = QByteArray();

    const sheet_grid::Grid g = first_sheet();
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    ASSERT_EQ(g.width(), kColumns);
    ASSERT_EQ(g.rows.size(), kRows - 1);
    for (const qsizetype r : {qsizetype(0), qsizetype(8), qsizetype(kRows - 2)}) {
        const int row = int(r) + 2;
        EXPECT_EQ(g.rows.at(r, 0).toString(), QString::number(row));
        EXPECT_EQ(g.rows.at(r, 2).toString(), QStringLiteral("L-2026-017"));
        EXPECT_EQ(g.rows.at(r, 5).toString(), QString::number(10 + (row + 5) % 200 / 1000.0));
        EXPECT_EQ(g.rows.at(r, kColumns - 1).toString(), row % 10 == 0 ? remark : QStringLiteral("L-2026-017"));
    }
    std::printf("%lld cells holding %lld characters read\n", qlonglong(g.rows.size() + 1) * kColumns,
                qlonglong(g.rows.chars()));
}

}  // namespace
