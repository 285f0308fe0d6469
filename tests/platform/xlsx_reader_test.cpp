// The .xlsx reader on parts as other programs write them: phonetic runs and
// serial day numbers.
#include "platform/xlsx_reader.h"

#include "support/serial_dates.h"
#include "support/sheet_reading.h"
#include "support/workbook_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

class XlsxParts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(workbook::write(path)); }
    // The first sheet of the workbook as it now lies.
    sheet_grid::Grid first_sheet()
    {
        auto opened = xlsx_reader::Workbook::open(path);
        if (!opened.workbook) {
            sheet_grid::Grid g;
            g.error = opened.error;
            return g;
        }
        return opened.workbook->read_sheet(0);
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

}  // namespace
