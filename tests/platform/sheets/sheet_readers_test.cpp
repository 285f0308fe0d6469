#include "platform/sheets/csv_reader.h"
#include "platform/sheets/workbook_crypto.h"
#include "platform/sheets/xls_reader.h"
#include "platform/sheets/xlsx_reader.h"

#include "support/child_memory.h"
#include "support/csv_encodings.h"
#include "support/docx_fixture.h"
#include "support/file_bytes.h"
#include "support/office_fonts.h"
#include "support/package_encryption.h"
#include "support/reader_seconds.h"
#include "support/sheet_reading.h"
#include "support/user_text.h"
#include "support/workbook_fixture.h"
#include "support/xls_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Rows = std::vector<QStringList>;

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

using csv_encodings::gb18030;
using csv_encodings::utf16_with_mark;
using csv_encodings::utf8_with_mark;

// ---------------------------------------------------------------- the records

// Rows of every width up to the table's, over several blocks: each reads back
// as added, padded to the width, alike by cell, by row, whole and taken.
TEST(Records, RowsOverManyBlocksReadBackAsAdded)
{
    sheet_grid::Records records;
    records.set_width(4);
    Rows expected;
    for (int r = 0; r < 3000; ++r) {
        QStringList row;
        for (int c = 0; c < r % 5 && c < 4; ++c) row << (c == 1 ? QString() : QStringLiteral("格%1-%2").arg(r).arg(c));
        records.append(row);
        while (row.size() < 4) row << QString();
        expected.push_back(row);
    }
    ASSERT_EQ(records.size(), 3000);
    for (qsizetype r : {0, 1, 1023, 1024, 1025, 2047, 2048, 2999}) {
        EXPECT_EQ(records[r], expected[std::size_t(r)]) << r;
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(records.at(r, c).toString(), expected[std::size_t(r)].value(c)) << r << "," << c;
    }
    EXPECT_TRUE(records.at(3000, 0).isNull());
    EXPECT_TRUE(records[-1].isEmpty());
    Rows walked;
    for (const QStringList& row : records) walked.push_back(row);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(records.lists(), expected);
    EXPECT_EQ(records.take_lists(), expected);
    EXPECT_TRUE(records.empty());
    EXPECT_LT(records.bytes(), 64u);
}

// A long table's lists keep each text of a column once where the column's
// cells repeat it, and read as added whatever the column holds: a few texts,
// a text per row (a column past what is kept), more texts than a column
// keeps, each repeated, and the empty cells as empty as before.
TEST(Records, RepeatedTextsOfAColumnShareOneStringAndEveryCellReadsAsAdded)
{
    constexpr int kRows = 20000;
    const auto cell = [](int r, int c) -> QString {
        switch (c) {
        case 0: return QString::number(r + 1);                          // unique
        case 1: return r % 3 ? QStringLiteral("张三") : QStringLiteral("李四");  // two texts
        case 2: return QStringLiteral("值%1").arg(r % 3000);            // more texts than a column keeps
        case 3: return r % 2 ? QString() : QStringLiteral("10.01");     // empty every other row
        default: return QStringLiteral("%1.%2").arg(10 + r % 2).arg(r % 7);
        }
    };
    sheet_grid::Records records;
    records.set_width(6);  // the last column is never written
    Rows expected;
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        for (int c = 0; c < 5; ++c) row << cell(r, c);
        records.append(row);
        expected.push_back(row << QString());
    }
    const Rows lists = records.lists();
    const Rows taken = records.take_lists();
    for (const Rows* got : {&lists, &taken}) {
        ASSERT_EQ(*got, expected);
        std::set<const QChar*> names, values, figures;
        for (int r = 0; r < kRows; ++r) {
            const QStringList& row = (*got)[std::size_t(r)];
            names.insert(row[1].constData());
            if (r < 3000) values.insert(row[2].constData());
            figures.insert(row[4].constData());
            EXPECT_EQ(row[3].isEmpty(), r % 2 == 1);
        }
        EXPECT_EQ(names.size(), 2u);
        EXPECT_EQ(figures.size(), 14u);
        EXPECT_EQ(values.size(), 3000u);  // as many strings as texts, each right (above)
        EXPECT_NE((*got)[0][0].constData(), (*got)[1][0].constData());
    }
}

// ---------------------------------------------------------------- CSV

TEST(CsvReader, LinesFieldsAndTheHeaderAsTheTableTakesThem)
{
    const struct Case {
        const char* what;
        QString text;
        QStringList header;
        Rows rows;
    } cases[] = {
        {"CR LF", QStringLiteral("序号,名称\r\n1,甲\r\n2,乙\r\n"), {"序号", "名称"}, {{"1", "甲"}, {"2", "乙"}}},
        {"LF alone", QStringLiteral("序号,名称\n1,甲\n2,乙"), {"序号", "名称"}, {{"1", "甲"}, {"2", "乙"}}},
        {"CR alone", QStringLiteral("序号,名称\r1,甲\r2,乙\r"), {"序号", "名称"}, {{"1", "甲"}, {"2", "乙"}}},
        {"mixed: each kind of break ends a line",
         QStringLiteral("a,b\r\n1,x\ny\r\n2\r3,z\n\r4\r\r\n5,w"),
         {"a", "b"},
         {{"1", "x"}, {"y", ""}, {"2", ""}, {"3", "z"}, {"4", ""}, {"5", "w"}}},
        {"a header ended by CR alone", QStringLiteral("a,b\r"), {"a", "b"}, {}},
        {"a quoted comma", QStringLiteral("a,b\r\n\"1,5\",q\r\n"), {"a", "b"}, {{"1,5", "q"}}},
        {"short and long lines: the longest widens the table",
         QStringLiteral("a,b,c\r\n1\r\n2,x,y,z\r\n3,w\r\n"),
         {"a", "b", "c", ""},
         {{"1", "", "", ""}, {"2", "x", "y", "z"}, {"3", "w", "", ""}}},
        {"a skipped line widens nothing", QStringLiteral("a,b\r\n,x,y,z\r\n1,2\r\n"), {"a", "b"}, {{"1", "2"}}},
        {"lines without a field before the header",
         QStringLiteral("\r\n\r\n  \r\n序号,名称,数值\r\n1,甲,2.5\r\n\r\n2,乙\r\n"),
         {"序号", "名称", "数值"},
         {{"1", "甲", "2.5"}, {"2", "乙", ""}}},
        {"a header after blank lines", QStringLiteral("\n\na,b\n1,2,3\n"), {"a", "b", ""}, {{"1", "2", "3"}}},
        {"a header without a first field", QStringLiteral("\r\n,b\r\n1,2\r\n"), {"", "b"}, {{"1", "2"}}},
        {"a header of empty fields", QStringLiteral("\r\n,,\r\n1,2\r\n"), {"", "", ""}, {{"1", "2", ""}}},
        {"blank lines alone", QStringLiteral("\r\n\r\n \r\n"), {}, {}},
        {"a header after blank lines that ends the text", QStringLiteral("\r\na,b"), {}, {}},
        {"blank first fields",
         QStringLiteral("a,b\r\n  ,x\r\n,y\r\n\t,t\r\n3,z\r\n\r\n"),
         {"a", "b"},
         {{"\t", "t"}, {"3", "z"}}},
        {"equal cells one above the other",
         QStringLiteral("a,b\r\n甲,1\r\n甲,1\r\n甲,2\r\n"),
         {"a", "b"},
         {{"甲", "1"}, {"甲", "1"}, {"甲", "2"}}},
        {"header only", QStringLiteral("a,b\r\n"), {"a", "b"}, {}},
        {"no line break", QStringLiteral("a,b"), {}, {}},
        {"empty", QString(), {}, {}},
    };
    QTemporaryDir dir;
    for (const Case& k : cases)
        for (const auto& e : csv_encodings::kAll) {
            SCOPED_TRACE(std::string(k.what) + " (" + e.name + ")");
            const sheet_grid::Grid g = csv_reader::read(write_file(dir, QStringLiteral("t.csv"), e.encode(k.text)));
            EXPECT_TRUE(g.ok()) << g.error.toStdString();
            EXPECT_EQ(g.header, k.header);
            EXPECT_EQ(g.rows.lists(), k.rows);
        }
}

// A file without a mark is UTF-8 when every byte of it is and some character
// takes several bytes; else it is GB18030. GB18030 bytes that happen to be
// UTF-8 throughout are read as UTF-8: that takes a text made only of the few
// characters whose two bytes both fall in UTF-8's ranges (路 is C2 B7, "·" in
// UTF-8); the next ordinary character breaks the match.
TEST(CsvReader, AFileWithoutAMarkIsReadInTheEncodingItsBytesFit)
{
    // An overlong form (C0 AF for "/") makes no UTF-8 file: the bytes are GB18030.
    const QByteArray overlong = QByteArray("\xC0\xAF") + QStringLiteral("序号").toUtf8();
    const struct Case {
        const char* what;
        QByteArray bytes;
        QString first;  // the first column's name
    } cases[] = {
        {"UTF-8", QStringLiteral("序号").toUtf8(), QStringLiteral("序号")},
        {"UTF-8 of four bytes", QStringLiteral("😀").toUtf8(), QStringLiteral("😀")},
        {"GB18030", gb18030(QStringLiteral("序号")), QStringLiteral("序号")},
        {"GB18030 whose first character fits UTF-8", gb18030(QStringLiteral("炉号")), QStringLiteral("炉号")},
        {"GB18030 that is UTF-8 throughout", gb18030(QStringLiteral("路卢")), QStringLiteral("·¬")},
        {"ASCII", QByteArray("a"), QStringLiteral("a")},
        {"an overlong form", overlong, QStringDecoder("GB18030")(overlong)},
    };
    for (const Case& k : cases) {
        const sheet_grid::Grid g = csv_reader::read_bytes(k.bytes + ",b\r\n1,2\r\n", QStringLiteral("t.csv"));
        EXPECT_TRUE(g.ok()) << k.what << ": " << g.error.toStdString();
        EXPECT_EQ(g.header, (QStringList{k.first, "b"})) << k.what;
        EXPECT_EQ(g.rows.lists(), (Rows{{"1", "2"}})) << k.what;
    }
}

// A file that starts with a UTF-32 mark is UTF-32 in the mark's byte order,
// not UTF-16 with a NUL in every other character. Characters whose low 16
// bits are a comma, a quote or a line break separate nothing.
TEST(CsvReader, AFileWithAUtf32MarkIsReadAsUtf32)
{
    const QString odd = QString::fromUcs4(U"\U0001002C\U00010022\U0001000A\U0001000D");
    const QString text = QStringLiteral("序号,") + odd + QStringLiteral("\r\n1,😀") + odd + QStringLiteral("\r\n");
    for (const auto& bytes :
         {csv_encodings::utf32_with_mark<false>(text), csv_encodings::utf32_with_mark<true>(text)}) {
        const sheet_grid::Grid g = csv_reader::read_bytes(bytes, QStringLiteral("t.csv"));
        EXPECT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(g.header, (QStringList{"序号", odd}));
        EXPECT_EQ(g.rows.lists(), (Rows{{"1", QStringLiteral("😀") + odd}}));
    }
}

TEST(CsvReader, BadBytesAreRefusedWithTheFileAndTheirPlace)
{
    const struct Case {
        const char* what;
        QByteArray bytes;
        QString expected;  // the error after the file's name
    } cases[] = {
        {"invalid GB18030", gb18030(QStringLiteral("名,称\r\n1,甲")) + "\xFF\r\n",
         QStringLiteral("，第2行第2列：第12个字节（0xFF）不是GB18030文字")},
        {"GB18030 cut inside a character", gb18030(QStringLiteral("a\r\n甲")).chopped(1),
         QStringLiteral("，第2行第1列：文件在一个GB18030字符的中间结束")},
        {"UTF-16 cut inside a character", utf16_with_mark(QStringLiteral("a\r\n1")).chopped(1),
         QStringLiteral("，第2行第1列：文件在一个UTF-16字符的中间结束")},
        {"UTF-32 cut inside a character", csv_encodings::utf32_with_mark<true>(QStringLiteral("a\r1")).chopped(1),
         QStringLiteral("，第2行第1列：文件在一个UTF-32字符的中间结束")},
        {"UTF-32 past the last character",
         csv_encodings::utf32_with_mark<false>(QStringLiteral("a\r1,")) + QByteArray("\x00\x00\x11\x00", 4),
         QStringLiteral("，第2行第2列：第21个字节（0x00）不是UTF-32文字")},
        {"invalid UTF-8 after its mark", utf8_with_mark(QStringLiteral("a,b\r\n1,2,")) + "\x80\r\n",
         QStringLiteral("，第2行第3列：第13个字节（0x80）不是UTF-8文字")},
        {"a cell over the limit",
         gb18030(QStringLiteral("a,b\r\n1,") + QString(sheet_grid::kMaxCellChars + 1, QLatin1Char('x'))),
         QStringLiteral("，第2行第2列：") + sheet_grid::overlong(QString(sheet_grid::kMaxCellChars + 1, 'x'))},
        {"a header cell over the limit", gb18030(QString(sheet_grid::kMaxCellChars + 1, QLatin1Char('x')) + "\r\n"),
         QStringLiteral("，第1行第1列：") + sheet_grid::overlong(QString(sheet_grid::kMaxCellChars + 1, 'x'))},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        const sheet_grid::Grid g = csv_reader::read(write_file(dir, QStringLiteral("导入.csv"), k.bytes));
        EXPECT_FALSE(g.ok()) << k.what;
        EXPECT_EQ(g.error, QStringLiteral("文件“导入.csv”") + k.expected) << k.what;
        EXPECT_TRUE(user_text::latin_words(g.error).isEmpty()) << g.error.toStdString();
        EXPECT_TRUE(g.header.isEmpty() && g.rows.empty()) << k.what;
    }
    // A cell of exactly the limit is read.
    const QString longest(sheet_grid::kMaxCellChars, QLatin1Char('x'));
    const sheet_grid::Grid g =
        csv_reader::read(write_file(dir, QStringLiteral("t.csv"), gb18030(QStringLiteral("a\r\n") + longest)));
    EXPECT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.rows.lists(), (Rows{{longest}}));
}

// The columns, the lines and the cells are counted before a cell is made: a
// file of commas is refused as too wide whatever its size.
TEST(CsvReader, TablesPastTheLimitsAreRefusedAsTheOtherReadersRefuseThem)
{
    const auto lines = [](const QByteArray& header, const QByteArray& line, qint64 count) {
        QByteArray out = header;
        out.reserve(header.size() + line.size() * count);
        for (qint64 i = 0; i < count; ++i) out += line;
        return out;
    };
    const int columns = sheet_grid::kMaxColumns;
    const struct Case {
        const char* what;
        QByteArray bytes;
        QString error;  // empty: read
    } cases[] = {
        {"a header one column too wide", QByteArray(columns, ',') + "\r\n1\r\n", sheet_grid::too_wide(columns + 1)},
        {"a record one column too wide", "a\r\n1" + QByteArray(columns, ',') + "\r\n",
         sheet_grid::too_wide(columns + 1)},
        {"a record of commas", "a\r\n1" + QByteArray(4 << 20, ','), sheet_grid::too_wide((4 << 20) + 1)},
        {"a skipped record of commas", "a\r\n " + QByteArray(4 << 20, ',') + "\r\n1\r\n", QString()},
        {"a header of commas", QByteArray(4 << 20, ',') + "\n", sheet_grid::too_wide((4 << 20) + 1)},
        {"the widest header", QByteArray(columns - 1, ',') + "\r\n1\r\n", QString()},
        {"one line too many", lines("a\r\n", "1\r\n", sheet_grid::kMaxRows),
         sheet_grid::too_long(sheet_grid::kMaxRows + 1)},
        {"the most lines", lines("a\r\n", "1\r\n", sheet_grid::kMaxRows - 1) + "  \r\n,\r\n", QString()},
        {"one cell too many", lines("a,b,c,d,e\r\n", "1\r\n", sheet_grid::kMaxCells / 5), sheet_grid::too_many_cells()},
    };
    for (const Case& k : cases) {
        const sheet_grid::Grid g = csv_reader::read_bytes(k.bytes, QStringLiteral("大.csv"));
        if (k.error.isEmpty()) {
            EXPECT_TRUE(g.ok()) << k.what << ": " << g.error.toStdString();
            continue;
        }
        EXPECT_EQ(g.error, QStringLiteral("文件“大.csv”：") + k.error) << k.what;
        EXPECT_TRUE(user_text::latin_words(g.error).isEmpty()) << g.error.toStdString();
    }
    const sheet_grid::Grid widest = csv_reader::read_bytes(cases[5].bytes, QString());
    EXPECT_EQ(widest.width(), columns);
    ASSERT_EQ(widest.rows.size(), 1);
    EXPECT_EQ(widest.rows[0].size(), columns);
}

// Memory that runs out while a table is read is told, and the program goes on.
TEST(CsvReader, AReadTheMemoryCannotHoldIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the test leaves";
#endif
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Lines of four cells of twenty characters (some 176 bytes of cells a
        // line), enough for the cells to pass the heap the earlier tests left
        // free by 96 MB.
        const std::size_t spare = mallinfo2().fordblks;
        const qsizetype lines = qsizetype((spare + (std::size_t(96) << 20)) / 176);
        QByteArray bytes = "a,b,c,d\r\n";
        bytes.reserve(lines * 86);
        for (qsizetype i = 0; i < lines; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(19, '0');
            bytes += "a" + n + ",b" + n + ",c" + n + ",d" + n + "\r\n";
        }
        // The address space in use, and 32 MB more.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) _exit(2);
        const rlim_t used = rlim_t(statm.readAll().split(' ').first().toLongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{used + (rlim_t(32) << 20), used + (rlim_t(32) << 20)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const sheet_grid::Grid g = csv_reader::read_bytes(bytes, QStringLiteral("大.csv"));
        if (g.error == QStringLiteral("文件“大.csv”：") + sheet_grid::no_memory()) _exit(0);
        std::fprintf(stderr, "%s\n", g.ok() ? "the table was read whole" : qPrintable(g.error));
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the reading ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CsvReader, FilesThatCannotBeReadAreToldInChinese)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("大.csv"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(csv_reader::kMaxFileBytes + 1));
    f.close();
    const QString folder = dir.filePath(QStringLiteral("目录.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString path;
        QString error;  // how the error starts
    } cases[] = {
        {big, QStringLiteral("文件“大.csv”：大小超过64 MB")},
        {dir.filePath(QStringLiteral("无.csv")), QStringLiteral("文件“无.csv”：无法读取（")},
        {folder, QStringLiteral("文件“目录.csv”：无法读取（")},
    };
    for (const auto& k : cases) {
        const sheet_grid::Grid g = csv_reader::read(k.path);
        EXPECT_TRUE(g.error.startsWith(k.error)) << g.error.toStdString();
        EXPECT_TRUE(user_text::latin_words(g.error).isEmpty()) << g.error.toStdString();
    }
}

// ---------------------------------------------------------------- .xlsx

const Rows kFirstSheetRows = {{"1", "甲", "1.5", "2026-03-05", "3"}, {"3", "  乙 ", "0.0001", "", "  乙 x"}};

class XlsxReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(workbook::write(path)); }
    xlsx_reader::Workbook::Opened open(package::Limits limits = xlsx_reader::kLimits)
    {
        return xlsx_reader::Workbook::open(path, limits);
    }
    // The error of opening the workbook, or else of reading its first sheet.
    QString error_of(package::Limits limits = xlsx_reader::kLimits)
    {
        auto opened = open(limits);
        if (!opened.workbook) return opened.error;
        const sheet_grid::Grid g = opened.workbook->read_sheet(0);
        EXPECT_TRUE(g.header.isEmpty() && g.rows.empty());
        return g.error;
    }

    // The workbook's package, as an encrypted file holds it.
    QByteArray package() const { return test_files::bytes(path); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("导入.xlsx"));
};

TEST_F(XlsxReader, SheetsInOrderWithStringsNumbersDatesAndStoredFormulaResults)
{
    auto opened = open();
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    xlsx_reader::Workbook& wb = *opened.workbook;
    EXPECT_EQ(wb.sheet_names(), (QStringList{"a$b", "x'y", "1"}));
    const sheet_grid::Grid a = wb.read_sheet(0);
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    EXPECT_EQ(a.header, (QStringList{"序号", "名称", "数值", "日期", "公式"}));
    EXPECT_EQ(a.rows.lists(), kFirstSheetRows);
    const sheet_grid::Grid x = wb.read_sheet(1);
    EXPECT_EQ(x.header, QStringList{"名"});
    EXPECT_EQ(x.rows.lists(), (Rows{{"文本"}}));
    const sheet_grid::Grid one = wb.read_sheet(2);
    EXPECT_TRUE(one.ok());
    EXPECT_TRUE(one.rows.empty());
    EXPECT_FALSE(wb.read_sheet(3).ok());
}

// Cells the writer above does not make: inline strings, truth values, escapes,
// rich text, cells without references, date formats of their own and the
// 1900 serials around the day that never was.
TEST_F(XlsxReader, CellKindsAndDateSerials)
{
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        workbook::sheet_xml(
            "<row r=\"2\"><c t=\"inlineStr\"><is><t>名</t></is></c><c t=\"inlineStr\"><is><r><t>富</t></r>"
            "<r><t>文本</t></r><rPh><t>ふ</t></rPh></is></c><c t=\"b\"><v>1</v></c>"
            "<c t=\"str\"><v>a_x000D_b</v></c><c r=\"F2\"><v>1e-3</v></c></row>"
            "<row r=\"4\"><c r=\"A4\"><v>59</v></c><c r=\"B4\" s=\"1\"><v>59</v></c>"
            "<c s=\"1\"><v>60</v></c><c s=\"1\"><v>61.75</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>")));
    auto opened = open();
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    const sheet_grid::Grid g = opened.workbook->read_sheet(0);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, (QStringList{"名", "富文本", "TRUE", "a\rb", "", "0.001"}));
    EXPECT_EQ(g.rows.lists(), (Rows{{"59", "1900-02-28", "1900-02-29", "1900-03-01", "#DIV/0!", ""}}));

    // Elements under a prefix of their namespace are the same elements.
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c></x:row><x:row r=\"2\"><x:c r=\"A2\">"
        "<x:f>1+1</x:f><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>"));
    const sheet_grid::Grid prefixed = open().workbook->read_sheet(0);
    EXPECT_EQ(prefixed.header, QStringList{"序号"}) << prefixed.error.toStdString();
    EXPECT_EQ(prefixed.rows.lists(), (Rows{{"2"}}));
}

TEST_F(XlsxReader, BadWorkbooksAreRefusedWithTheFileSheetAndCell)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    auto rewrite = [&](const QByteArray& bytes) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
    };
    auto fresh = [&] { rewrite(whole); };
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(504, '\0');
    for (char ch : QByteArray("EncryptedPackage")) encrypted += ch, encrypted += '\0';

    const struct Case {
        const char* what;
        std::function<void()> make;
        QString expected;
        package::Limits limits = xlsx_reader::kLimits;
    } cases[] = {
        {"not a zip", [&] { rewrite("序号,名称\r\n"); }, QStringLiteral("不是zip压缩包")},
        {"cut short", [&] { rewrite(whole.left(whole.size() / 2)); }, QStringLiteral("文件不完整或已损坏")},
        {"encrypted, its compound file damaged", [&] { rewrite(encrypted); }, QStringLiteral("加密的工作簿已损坏")},
        {"the workbook part missing", [&] { fresh(), workbook::replace_part(path, "xl/workbook.xml", QByteArray()); },
         QStringLiteral("缺少部件“xl/workbook.xml”")},
        {"the workbook's relationships missing",
         [&] { fresh(), workbook::replace_part(path, "xl/_rels/workbook.xml.rels", QByteArray()); },
         QStringLiteral("缺少部件“xl/_rels/workbook.xml.rels”")},
        {"a sheet's part missing",
         [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", QByteArray()); },
         QStringLiteral("工作表“a$b”：缺少部件“xl/worksheets/sheet1.xml”")},
        {"no XML", [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>"); },
         QStringLiteral("部件“xl/worksheets/sheet1.xml”不是格式正确的XML")},
        {"ends that do not match",
         [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", "<worksheet><sheetData></row>"); },
         QStringLiteral("不是格式正确的XML")},
        {"shared strings no XML",
         [&] { fresh(), workbook::replace_part(path, "xl/sharedStrings.xml", "<sst><si><t>a</si></sst>"); },
         QStringLiteral("部件“xl/sharedStrings.xml”不是格式正确的XML")},
        {"a formula without its result",
         [&] {
             fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                             workbook::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                                 "<c r=\"C1\"><f>A1*2</f></c></row>"));
         },
         QStringLiteral("工作表“a$b”，单元格C1：公式没有保存的结果")},
        {"a cell over the limit",
         [&] {
             fresh(), workbook::replace_part(
                          path, "xl/worksheets/sheet1.xml",
                          workbook::sheet_xml(("<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>" +
                                               std::string(sheet_grid::kMaxCellChars + 1, 'x') + "</t></is></c></row>")
                                                  .c_str()));
         },
         QStringLiteral("工作表“a$b”，单元格B7：") + sheet_grid::overlong(QString(sheet_grid::kMaxCellChars + 1, 'x'))},
        {"a cell far over the limit, never held",
         [&] {
             fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                             workbook::sheet_xml(("<row r=\"7\"><c r=\"B7\" t=\"str\"><v>" +
                                                                  std::string(1 << 20, 'x') + "</v></c></row>")
                                                                     .c_str()));
         },
         QStringLiteral("单元格B7：") + sheet_grid::overlong(QString(1 << 20, 'x'))},
        {"a shared string that is not there",
         [&] {
             fresh(),
                 workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                        workbook::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"));
         },
         QStringLiteral("单元格A1：共享字符串索引“99”超出范围")},
        {"a part damaged",
         [&] {
             QByteArray bytes = whole;
             const qsizetype at = bytes.indexOf("xl/worksheets/sheet1.xml") + 40;
             for (qsizetype i = at; i < at + 16; ++i) bytes[i] = char(~bytes[i]);
             rewrite(bytes);
         },
         QStringLiteral("部件“xl/worksheets/sheet1.xml”")},
        {"a part past the limit", [&] { fresh(); }, QStringLiteral("超过单个部件的上限"), {200, 1 << 20, 1 << 20}},
        {"a sheet past its limit",
         [&] { fresh(); },
         QStringLiteral("超过单个部件的上限300字节"),
         {1 << 20, 1 << 20, 300}},
        {"the parts past the package limit",
         [&] { fresh(); },
         QStringLiteral("压缩包的各部件解压后共超过上限3000字节"),
         {1 << 20, 3000, 1 << 20}},
    };
    for (const Case& k : cases) {
        k.make();
        const QString error = error_of(k.limits);
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“导入.xlsx”"))) << k.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(k.expected)) << k.what << ": " << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << k.what << ": " << error.toStdString();
    }
}

// A styles, theme or shared strings part that the relationships name and
// the package lacks is read as absent, as the office programs read it: no
// formats (a day shows its serial), no shared strings (a cell that shows one
// is refused as it is when the table is too short).
TEST_F(XlsxReader, AMissingStylesThemeOrSharedStringsPartReadsAsAbsent)
{
    const Rows no_formats = {{"1", "甲", "1.5", "46086", "3"}, {"3", "  乙 ", "0.0001", "", "  乙 x"}};
    const QByteArray whole = package();
    const struct Case {
        const char* what;
        std::vector<const char*> parts;
        Rows rows;
        QString error;  // of the first sheet
    } cases[] = {
        {"styles", {"xl/styles.xml"}, no_formats, QString()},
        {"theme", {"xl/theme/theme1.xml"}, kFirstSheetRows, QString()},
        {"styles and theme", {"xl/styles.xml", "xl/theme/theme1.xml"}, no_formats, QString()},
        {"shared strings",
         {"xl/sharedStrings.xml"},
         {},
         QStringLiteral(
             "文件“导入.xlsx”，工作表“a$b”，单元格A1：共享字符串索引“0”超出范围（共有0个共享字符串），文件已损坏")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_file(dir, QStringLiteral("导入.xlsx"), whole);
        for (const char* part : k.parts) ASSERT_TRUE(workbook::replace_part(path, part, QByteArray()));
        auto opened = open();
        ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
        EXPECT_EQ(opened.workbook->sheet_names(), (QStringList{"a$b", "x'y", "1"}));
        const sheet_grid::Grid g = opened.workbook->read_sheet(0);
        EXPECT_EQ(g.error, k.error);
        EXPECT_EQ(g.rows.lists(), k.rows);
    }
}

// A workbook encrypted with the password Excel uses when the user gave none
// (agile encryption as Excel 2010 and later write it, the standard one of
// Excel 2007) reads as the package it holds; encrypted with another password
// it is refused as it always was. LibreOffice, which opens such a workbook
// unasked as Excel does, reads the same cells from the agile one.
TEST_F(XlsxReader, AWorkbookEncryptedWithTheDefaultPasswordReadsWhole)
{
    using package_encryption::Scheme;
    const QByteArray package = this->package();
    ASSERT_GE(package.size(), 4096) << "the encrypted package lies in whole sectors";
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    for (const auto& [what, scheme] : {std::pair{"agile", Scheme::Agile}, std::pair{"standard", Scheme::Standard}}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(xls_fixture::write(
            encrypted, package_encryption::encrypted(package, scheme, QStringLiteral("VelvetSweatshop"))));
        auto opened = xlsx_reader::Workbook::open(encrypted);
        ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
        EXPECT_EQ(opened.workbook->sheet_names(), (QStringList{"a$b", "x'y", "1"}));
        const sheet_grid::Grid a = opened.workbook->read_sheet(0);
        EXPECT_EQ(a.header, (QStringList{"序号", "名称", "数值", "日期", "公式"})) << a.error.toStdString();
        EXPECT_EQ(a.rows.lists(), kFirstSheetRows);
        EXPECT_EQ(opened.workbook->read_sheet(1).rows.lists(), (Rows{{"文本"}}));

        ASSERT_TRUE(
            xls_fixture::write(encrypted, package_encryption::encrypted(package, scheme, QStringLiteral("Quenvor"))));
        const auto refused = xlsx_reader::Workbook::open(encrypted);
        EXPECT_FALSE(refused.workbook);
        EXPECT_TRUE(refused.error.contains(QStringLiteral("工作簿已用密码加密，无法读取")))
            << refused.error.toStdString();
    }

    // A key hashed more often than the format allows (10,000,000 rounds) is
    // refused as damage before any hashing; the package is held to the
    // limits of a plain one as it unpacks.
    ASSERT_TRUE(xls_fixture::write(
        encrypted,
        package_encryption::encrypted(package, Scheme::Agile, QStringLiteral("VelvetSweatshop"), "4294967295")));
    EXPECT_EQ(
        xlsx_reader::Workbook::open(encrypted).error,
        QStringLiteral("文件“加密.xlsx”：加密的工作簿已损坏（加密信息所记的散列次数4294967295不在0到10000000之间）"));
    ASSERT_TRUE(xls_fixture::write(
        encrypted, package_encryption::encrypted(package, Scheme::Agile, QStringLiteral("VelvetSweatshop"))));
    const package::Limits small{1 << 20, 3000, 1 << 20};
    const auto limited = xlsx_reader::Workbook::open(encrypted, small);
    EXPECT_FALSE(limited.workbook);
    EXPECT_TRUE(limited.error.contains(QStringLiteral("压缩包的各部件解压后共超过上限3000字节")))
        << limited.error.toStdString();

    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const auto office = sheet_reading::xlsx_cells(encrypted);
    ASSERT_GE(office.size(), 2u);
    EXPECT_EQ(office[0], (QStringList{"序号", "名称", "数值", "日期", "公式"}));
    EXPECT_EQ(office[1].value(1), QStringLiteral("甲"));
}

// The compound file around an encrypted package may end inside its last
// sector, as some writers leave it: it reads as the whole file does. Damaged
// encryption data is told as a damaged file, not as a password: a package
// size past its stream, a cut EncryptionInfo, a version the format does not
// know, values the format forbids (more rounds than its cap, a key size AES
// has not, a verifier shorter than its hash). A file cut inside the package
// is told as the same cut of the plain package is, in Chinese alone.
TEST_F(XlsxReader, AnEncryptedWorkbookEndingInsideASectorReadsAndDamagedEncryptionIsToldAsDamage)
{
    using package_encryption::Scheme;
    const QByteArray package = this->package();
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    const QString password = QStringLiteral("VelvetSweatshop");
    for (const auto& [what, scheme] : {std::pair{"agile", Scheme::Agile}, std::pair{"standard", Scheme::Standard}}) {
        SCOPED_TRACE(what);
        QByteArray whole = package_encryption::encrypted(package, scheme, password);
        ASSERT_EQ(whole.back(), '\0');
        while (whole.back() == '\0' && whole.size() % 512 != 1) whole.chop(1);
        ASSERT_TRUE(xls_fixture::write(encrypted, whole));
        auto opened = xlsx_reader::Workbook::open(encrypted);
        EXPECT_TRUE(opened.workbook) << opened.error.toStdString();
        if (opened.workbook) {
            EXPECT_EQ(opened.workbook->read_sheet(0).rows.lists(), kFirstSheetRows);
        }
    }
    const package_encryption::Encrypted good = package_encryption::encrypt(package, Scheme::Agile, password);
    const struct Case {
        const char* what;
        std::function<void(package_encryption::Encrypted&)> damage;
    } cases[] = {
        {"a package size past the stream",
         [](package_encryption::Encrypted& e) {
             e.package.replace(0, 4, package_encryption::le32(quint32(e.package.size())));
         }},
        {"a size past the stream's 4 GB",
         [](package_encryption::Encrypted& e) { e.package.replace(4, 4, package_encryption::le32(1)); }},
        {"a cut EncryptionInfo", [](package_encryption::Encrypted& e) { e.info.truncate(e.info.size() / 2); }},
        {"EncryptionInfo of its version alone", [](package_encryption::Encrypted& e) { e.info.truncate(4); }},
        {"a version the format does not know",
         [](package_encryption::Encrypted& e) { e.info.replace(0, 4, QByteArray("\x05\x00\x05\x00", 4)); }},
        {"a cut standard header",
         [&](package_encryption::Encrypted& e) {
             e = package_encryption::encrypt(package, Scheme::Standard, password);
             e.info.truncate(40);
         }},
        {"one round more than the cap",
         [](package_encryption::Encrypted& e) { e.info.replace(R"(spinCount="100000")", R"(spinCount="10000001")"); }},
        {"no count of rounds", [](package_encryption::Encrypted& e) { e.info.replace(R"(spinCount="100000")", ""); }},
        {"a verifier hash of one block, its hash 64 bytes",
         [](package_encryption::Encrypted& e) {
             static const QRegularExpression value(QStringLiteral("encryptedVerifierHashValue=\"[^\"]*\""));
             QString info = QString::fromLatin1(e.info);
             info.replace(value, QStringLiteral("encryptedVerifierHashValue=\"") +
                                     QString::fromLatin1(QByteArray(16, 'x').toBase64()) + '"');
             e.info = info.toLatin1();
         }},
        {"a key value shorter than its key",
         [](package_encryption::Encrypted& e) {
             static const QRegularExpression value(QStringLiteral("encryptedKeyValue=\"[^\"]*\""));
             QString info = QString::fromLatin1(e.info);
             info.replace(value, QStringLiteral("encryptedKeyValue=\"") +
                                     QString::fromLatin1(QByteArray(16, 'x').toBase64()) + '"');
             e.info = info.toLatin1();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        package_encryption::Encrypted e = good;
        c.damage(e);
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        const auto refused = xlsx_reader::Workbook::open(encrypted);
        EXPECT_FALSE(refused.workbook);
        EXPECT_TRUE(refused.error.contains(QStringLiteral("加密的工作簿已损坏"))) << refused.error.toStdString();
        EXPECT_FALSE(refused.error.contains(QStringLiteral("密码"))) << refused.error.toStdString();
    }
    // Key sizes AES has not, in either form and in either element of the agile one.
    for (const char* bits : {"0", "7", "100", "135", "65536"}) {
        for (int at : {0, 1}) {
            SCOPED_TRACE(std::string("agile, element ") + char('0' + at) + ", keyBits " + bits);
            package_encryption::Encrypted e = good;
            const qsizetype first = e.info.indexOf(R"(keyBits="256")");
            e.info.replace(at ? e.info.indexOf(R"(keyBits="256")", first + 1) : first, 13,
                           QByteArray(R"(keyBits=")") + bits + '"');
            ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
            EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error,
                      QStringLiteral(
                          "文件“加密.xlsx”：加密的工作簿已损坏（加密信息所记的密钥长度%1位不是AES的128、192或256位）")
                          .arg(QLatin1String(bits)));
        }
        SCOPED_TRACE(std::string("standard, key size ") + bits);
        package_encryption::Encrypted e = package_encryption::encrypt(package, Scheme::Standard, password);
        e.info.replace(28, 4, package_encryption::le32(QByteArray(bits).toUInt()));
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        EXPECT_EQ(
            xlsx_reader::Workbook::open(encrypted).error,
            QStringLiteral("文件“加密.xlsx”：加密的工作簿已损坏（加密信息所记的密钥长度%1位不是AES的128、192或256位）")
                .arg(QLatin1String(bits)));
    }
    {
        // The standard form's verifier hash of 16 bytes where SHA-1 gives 20.
        package_encryption::Encrypted e = package_encryption::encrypt(package, Scheme::Standard, password);
        const qsizetype v = 12 + qsizetype(quint8(e.info[8]) | quint8(e.info[9]) << 8);
        e.info.replace(v + 36, 4, package_encryption::le32(16));
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error,
                  QStringLiteral(
                      "文件“加密.xlsx”：加密的工作簿已损坏（加密信息所记的校验值散列长度16字节与SHA-1的20字节不符）"));
    }
    {
        // A size that fits the stream but not in whole blocks: both sizes told.
        package_encryption::Encrypted e = good;
        const quint32 room = quint32(e.package.size() - 8) - 7;
        e.package.chop(7);
        e.package.replace(0, 4, package_encryption::le32(room - 2));
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error,
                  QStringLiteral(
                      "文件“加密.xlsx”：加密的工作簿已损坏（所记的包大小%1字节补足整块为%2字节，超出其数据流的%3字节）")
                      .arg(room - 2)
                      .arg(room + 7)
                      .arg(room));
    }
    // A cipher the program does not decrypt, and another password, are told as a password.
    for (const auto& [what, info] :
         {std::pair{"another cipher",
                    QByteArray(good.info).replace(R"(cipherAlgorithm="AES")", R"(cipherAlgorithm="RC2")")},
          std::pair{"another password",
                    package_encryption::encrypt(package, Scheme::Agile, QStringLiteral("Quenvor")).info}}) {
        SCOPED_TRACE(what);
        package_encryption::Encrypted e =
            package_encryption::encrypt(package, Scheme::Agile, QStringLiteral("Quenvor"));
        e.info = info;
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error,
                  QStringLiteral("文件“加密.xlsx”：工作簿已用密码加密，无法读取"));
    }
    // So are the ciphers of 8-byte blocks the format allows beside AES, their
    // package in whole blocks of 8 bytes and not of 16.
    for (const auto& [cipher, bits] : {std::pair{"DES", "64"}, std::pair{"3DES", "192"},
                                       std::pair{"3DES_112", "128"}, std::pair{"RC2", "128"}}) {
        SCOPED_TRACE(cipher);
        package_encryption::Encrypted e = good;
        e.info.replace(R"(cipherAlgorithm="AES")", QByteArray(R"(cipherAlgorithm=")") + cipher + '"')
            .replace(R"(blockSize="16")", R"(blockSize="8")")
            .replace(R"(keyBits="256")", QByteArray(R"(keyBits=")") + bits + '"');
        e.package.chop(8);
        e.package.replace(0, 4, package_encryption::le32(quint32(e.package.size() - 8) - 2));
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(e)));
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error,
                  QStringLiteral("文件“加密.xlsx”：工作簿已用密码加密，无法读取"));
    }
}

// A workbook cut inside its package is told as damage in Chinese, the same
// words whether the package was encrypted or not, with no text of the zip
// library.
TEST_F(XlsxReader, AWorkbookCutShortIsToldAsDamageWhetherEncryptedOrNot)
{
    using package_encryption::Scheme;
    const QByteArray plain = package();
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    for (const auto& [what, scheme] : {std::pair{"agile", Scheme::Agile}, std::pair{"standard", Scheme::Standard}}) {
        ASSERT_TRUE(xls_fixture::write(
            encrypted, package_encryption::encrypted(plain, scheme, QStringLiteral("VelvetSweatshop"))));
        const QByteArray whole = test_files::bytes(encrypted);
        // Cut inside the encrypted package, the compound file's directory
        // and allocation table kept, and cut through them.
        for (const qsizetype cut : {qsizetype(512), qsizetype(1536), whole.size() / 2, whole.size() - 1024}) {
            SCOPED_TRACE(std::string(what) + " less " + std::to_string(cut) + " bytes");
            write_file(dir, QStringLiteral("加密.xlsx"), whole.chopped(cut));
            const QString error = xlsx_reader::Workbook::open(encrypted).error;
            EXPECT_TRUE(error.startsWith(QStringLiteral("文件“加密.xlsx”：文件不完整或已损坏（")))
                << error.toStdString();
            EXPECT_FALSE(error.mid(error.indexOf(QStringLiteral("：")))
                             .remove(QStringLiteral("zip"))
                             .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                << error.toStdString();
        }
    }
    for (const double share : {0.5, 0.9}) {
        SCOPED_TRACE(std::string("plain cut at ") + std::to_string(share));
        write_file(dir, QStringLiteral("导入.xlsx"), plain.left(qsizetype(plain.size() * share)));
        const QString error = xlsx_reader::Workbook::open(path).error;
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“导入.xlsx”：文件不完整或已损坏（"))) << error.toStdString();
        EXPECT_FALSE(error.mid(error.indexOf(QStringLiteral("：")))
                         .remove(QStringLiteral("zip"))
                         .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << error.toStdString();
    }
}

// The words of a refusal after the file's name, with no Latin word but the
// names of formats: no library's English, in brackets or not.
QString foreign_words(const QString& error)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9_.+-]*"));
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    static const QRegularExpression hex(QStringLiteral("0x[0-9A-F]+"));
    static const QStringList kept{QStringLiteral("zip"), QStringLiteral("XML"), QStringLiteral("xlsx"),
                                  QStringLiteral("AES"), QStringLiteral("SHA-1")};
    QStringList out;
    const QString text = QString(error).remove(quoted).remove(hex);
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (const QString w = it.next().captured(); !kept.contains(w)) out << w;
    return out.join(' ');
}

// A part read whole that is no XML is told as damage in the program's own
// words, whatever the XML library found.
TEST_F(XlsxReader, APartThatIsNoXmlIsToldAsDamageInChinese)
{
    const QByteArray whole = package();
    const struct Case {
        const char* what;
        const char* part;
        QByteArray bytes;
        QString cause;
    } cases[] = {
        {"text", "xl/workbook.xml", "序号,名称\r\n1,2\r\n", QStringLiteral("没有文档元素")},
        {"blanks", "_rels/.rels", "   ", QStringLiteral("没有文档元素")},
        {"bytes", "xl/_rels/workbook.xml.rels", QByteArray("\x01\x02<\x03\x04", 5),
         QStringLiteral("有XML不允许的字符（0x01）")},
        {"bytes XML allows", "xl/_rels/workbook.xml.rels", "\x80\x81<\x82\x83", QStringLiteral("开始标记有误")},
        {"an element never ended", "xl/workbook.xml", "<workbook><sheets>",
         QStringLiteral("元素的开始标记与结束标记不成对")},
        {"ends that do not match", "xl/workbook.xml", "<workbook></sheets>",
         QStringLiteral("元素的开始标记与结束标记不成对")},
        {"an attribute unquoted", "xl/styles.xml", "<styleSheet a=1/>", QStringLiteral("属性有误")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir, QStringLiteral("导入.xlsx"), whole);
        ASSERT_TRUE(workbook::replace_part(path, c.part, c.bytes));
        const QString error = open().error;
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("文件“导入.xlsx”：部件“%1”不是格式正确的XML（%2，第").arg(QLatin1String(c.part), c.cause)))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("字节），文件已损坏"))) << error.toStdString();
        EXPECT_EQ(foreign_words(error).toStdString(), "") << error.toStdString();
    }
}

// An encrypted workbook cut inside the compound file's header, or inside
// its directory where the directory names the streams, is told as a cut
// file, never as an .xls workbook; a count of rounds that is no whole
// number, and encryption data without its keys, as damage, never as a
// password.
TEST_F(XlsxReader, AnEncryptedWorkbookCutInItsHeaderOrDirectoryOrWithoutItsKeysIsToldAsDamage)
{
    using package_encryption::Scheme;
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    const QString password = QStringLiteral("VelvetSweatshop");
    const package_encryption::Encrypted good = package_encryption::encrypt(package(), Scheme::Agile, password);
    const QByteArray whole = package_encryption::compound(good);
    // The header, the allocation table's sector, then the directory's: the
    // root entry, EncryptionInfo, EncryptedPackage and a free entry.
    ASSERT_EQ(whole.mid(1024, 20), QByteArray("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
    ASSERT_EQ(whole.mid(1280, 4), QByteArray("E\0n\0", 4));
    for (const qsizetype kept : {1, 7, 8, 100, 511, 512, 1025, 1100, 1200, 1290, 1346, 1350, 1379}) {
        SCOPED_TRACE("the first " + std::to_string(kept) + " bytes");
        write_file(dir, QStringLiteral("加密.xlsx"), whole.left(kept));
        const QString error = xlsx_reader::Workbook::open(encrypted).error;
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“加密.xlsx”：文件不完整或已损坏（"))) << error.toStdString();
        EXPECT_EQ(foreign_words(error).toStdString(), "") << error.toStdString();
    }

    const auto with_info = [&](const QByteArray& info) {
        package_encryption::Encrypted e = good;
        e.info = info;
        return e;
    };
    const auto without = [&](const char* from, const char* to) {
        QByteArray info = good.info;
        const qsizetype at = info.indexOf(from), end = info.indexOf(to, at) + qsizetype(std::strlen(to));
        return info.remove(at, end - at);
    };
    const auto spins = [&](const char* count) {
        return QByteArray(good.info).replace(R"(spinCount="100000")", QByteArray(R"(spinCount=")") + count + '"');
    };
    const struct Case {
        const char* what;
        QByteArray info;
        QString cause;
    } cases[] = {
        {"rounds in letters", spins("abc"), QStringLiteral("加密信息所记的散列次数“abc”不是整数")},
        {"rounds in exponent form", spins("1e9"), QStringLiteral("加密信息所记的散列次数“1e9”不是整数")},
        {"rounds empty", spins(""), QStringLiteral("加密信息所记的散列次数“”不是整数")},
        {"rounds with a tail", spins("100000x"), QStringLiteral("加密信息所记的散列次数“100000x”不是整数")},
        {"rounds past any integer", spins("99999999999999999999999"),
         QStringLiteral("加密信息所记的散列次数99999999999999999999999不在0到10000000之间")},
        {"no key encryptors", without("<keyEncryptors>", "</keyEncryptors>"),
         QStringLiteral("加密信息中没有用密码加密的密钥")},
        {"a password encryptor without its key", without("<p:encryptedKey", "/>"),
         QStringLiteral("加密信息中没有用密码加密的密钥")},
        {"no key data", without("<keyData", "/>"), QStringLiteral("加密信息中没有包的密钥参数")},
        {"another root",
         QByteArray(good.info).replace("<encryption ", "<encrypted ").replace("</encryption>", "</encrypted>"),
         QStringLiteral("加密信息中没有加密说明")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xls_fixture::write(encrypted, package_encryption::compound(with_info(c.info))));
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error.toStdString(),
                  QStringLiteral("文件“加密.xlsx”：加密的工作簿已损坏（%1）").arg(c.cause).toStdString());
    }

    // A directory that names no EncryptedPackage beside EncryptionInfo, or
    // cannot be read, is a damaged compound file, never an .xls workbook;
    // one that names an .xls workbook's stream is told as one.
    const auto at = [&](qsizetype where, quint32 value, QByteArray file) {
        return file.replace(where, 4, package_encryption::le32(value));
    };
    const QByteArray package_name("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    const QByteArray renamed = QByteArray(whole).replace(package_name, QByteArray(package_name).replace(30, 1, "f"));
    xls_fixture::Tweaks xls_with_info;
    xls_with_info.beside = QStringList{QStringLiteral("EncryptionInfo")};
    const QString unreadable = QStringLiteral("文件“加密.xlsx”：加密的工作簿已损坏（复合文档中的加密数据无法读取）");
    const QString xls = QStringLiteral("文件“加密.xlsx”：不是.xlsx工作簿，而是按.xls工作簿的格式保存的文件");
    const struct Directory {
        const char* what;
        QByteArray file;
        QString error;
    } directories[] = {
        {"the directory at sector 0", at(48, 0, whole), unreadable},
        {"the directory at a chain's end", at(48, 0xFFFFFFFE, whole), unreadable},
        {"the package's entry misnamed", renamed,
         QStringLiteral("文件“加密.xlsx”：加密的工作簿已损坏（复合文档中没有加密的包）")},
        {"the directory at sector 0, no package named", at(48, 0, renamed),
         QStringLiteral("文件“加密.xlsx”：文件已损坏（复合文档的目录已损坏）")},
        {"an .xls workbook", xls_fixture::compound(QByteArray("x")), xls},
        {"an .xls workbook beside encryption data", xls_fixture::compound(QByteArray("x"), xls_with_info), xls},
    };
    ASSERT_TRUE(whole.contains(package_name));
    for (const Directory& d : directories) {
        SCOPED_TRACE(d.what);
        write_file(dir, QStringLiteral("加密.xlsx"), d.file);
        EXPECT_EQ(xlsx_reader::Workbook::open(encrypted).error.toStdString(), d.error.toStdString());
    }
}

// An encrypted workbook opened again with the keys of its first opening (an
// import lists its sheets, then loads them) derives its key once; another
// file's key is derived for it, and a key kept for one file opens no other.
TEST_F(XlsxReader, AKeptKeyOpensItsWorkbookAgainWithoutDerivingIt)
{
    using package_encryption::Scheme;
    const QByteArray package = this->package();
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    workbook_crypto::Keys keys;
    for (const auto scheme : {Scheme::Agile, Scheme::Standard}) {
        ASSERT_TRUE(xls_fixture::write(
            encrypted, package_encryption::encrypted(package, scheme, QStringLiteral("VelvetSweatshop"))));
        for (int sheet = 0; sheet < 3; ++sheet) {
            auto opened = xlsx_reader::Workbook::open(encrypted, xlsx_reader::kLimits, &keys);
            ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
            EXPECT_TRUE(opened.workbook->read_sheet(sheet).ok());
        }
    }
    EXPECT_EQ(keys.derived(), 2);
    ASSERT_TRUE(xls_fixture::write(encrypted,
                                   package_encryption::encrypted(package, Scheme::Agile, QStringLiteral("Quenvor"))));
    EXPECT_TRUE(xlsx_reader::Workbook::open(encrypted, xlsx_reader::kLimits, &keys)
                    .error.contains(QStringLiteral("工作簿已用密码加密，无法读取")));
}

// An encrypted workbook is decrypted as it is read, straight from the
// sectors of its file: a picture of 48 MiB beside its sheets costs it no
// memory, as it costs the plain workbook none, where a decrypted copy of the
// package beside the encrypted one would take twice that.
TEST_F(XlsxReader, AnEncryptedWorkbookIsReadWithoutACopyOfItsPackage)
{
    QByteArray picture(48 << 20, Qt::Uninitialized);
    quint32 x = 7;
    for (char& c : picture) c = char((x = x * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(workbook::replace_part(path, "xl/media/image1.png", picture));
    picture = QByteArray();
    const QString encrypted = dir.filePath(QStringLiteral("加密.xlsx"));
    ASSERT_TRUE(
        xls_fixture::write(encrypted, package_encryption::encrypted(package(), package_encryption::Scheme::Agile,
                                                                    QStringLiteral("VelvetSweatshop"))));
    const child_memory::Result read = child_memory::run(
        [&] {
            auto opened = xlsx_reader::Workbook::open(encrypted);
            if (!opened.workbook) return opened.error.toUtf8();
            const sheet_grid::Grid g = opened.workbook->read_sheet(0);
            return (g.ok() ? QString::number(g.rows.size()) : g.error).toUtf8();
        },
        qint64(2) << 30);
    ASSERT_TRUE(read.ok()) << read.failure.toStdString();
    EXPECT_EQ(read.output.toStdString(), std::to_string(kFirstSheetRows.size()));
    std::printf("an encrypted package of %lld bytes: peak %ld KiB\n", qlonglong(QFileInfo(encrypted).size()),
                read.peak_kib);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(read.peak_kib, 16 << 10);
#endif
}

// A cell of that number format, holding 12.5, reads as a day only when the
// format writes a year, a month or a day, and as a time when it writes only
// hours, minutes or seconds.
TEST_F(XlsxReader, NumbersReadAsDaysOnlyInADateFormat)
{
    const struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"General", "12.5"},
        {"yyyy-mm-dd", "1900-01-12"},
        {"[$-804]yyyy\"年\"m\"月\"d\"日\"", "1900-01-12"},
        {"0.00E+00", "12.5"},
        {"\"day\"0", "12.5"},
        {"@", "12.5"},
        {"#,##0", "12.5"},
        {"0.00", "12.5"},
        {"[Red]0.00;[Blue]-0.00", "12.5"},
        {"0.0\\d", "12.5"},
        {"mmm", "1900-01-12"},
        {"m/d/yy h:mm AM/PM", "1900-01-12"},
        {"dddd", "1900-01-12"},
        // Times alone read as times: a day would lose them.
        {"h:mm", "12:00:00"},
        {"[h]:mm:ss", "300:00:00"},
        {"mm:ss", "12:00:00"},
        {"hh:mm AM/PM", "12:00:00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        ASSERT_TRUE(workbook::write(path));
        QByteArray code(k.code);
        code.replace("&", "&amp;").replace("\"", "&quot;");
        ASSERT_TRUE(workbook::replace_part(
            path, "xl/styles.xml",
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
            "<numFmt numFmtId=\"164\" formatCode=\"" +
                code +
                "\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>"
                "</styleSheet>"));
        ASSERT_TRUE(workbook::replace_part(
            path, "xl/worksheets/sheet1.xml",
            workbook::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>12.5</v></c><c r=\"B2\"><v>12.5</v></c></row>")));
        const sheet_grid::Grid g = open().workbook->read_sheet(0);
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(g.rows.lists(), (Rows{{k.expected, "12.5"}}));
    }
}

// LibreOffice stores number formats of its own, General among them: a CSV it
// converts reads back with its numbers as numbers.
TEST(XlsxReaderOffice, AWorkbookTheOfficeProgramConvertsFromCsvKeepsItsNumbers)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    // Latin texts only: the office program takes a CSV for Latin-1 unless told.
    const Rows values = {{"no", "value", "name"}, {"1", "12.5", "a"},    {"2", "1000", "b"},  {"3", "37.5", "c"},
                         {"4", "-0.25", "d"},     {"5", "2958465", "e"}, {"6", "0.0001", "f"}};
    QByteArray csv;
    for (const QStringList& row : values) csv += row.join(',').toUtf8() + "\n";
    const QString source = write_file(dir, QStringLiteral("数值.csv"), csv);
    const QString xlsx = docx::Office::convert(source, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), dir.path());
    ASSERT_FALSE(xlsx.isEmpty());
    auto opened = xlsx_reader::Workbook::open(xlsx);
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    const sheet_grid::Grid g = opened.workbook->read_sheet(0);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, values[0]);
    int wrong = 0;
    for (std::size_t r = 1; r < values.size(); ++r)
        for (int c = 0; c < 3; ++c)
            if (qsizetype(r) - 1 >= g.rows.size() || g.rows[qsizetype(r) - 1].value(c) != values[r][c]) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(g.rows.lists(), Rows(values.begin() + 1, values.end()));
}

// Rows and cells as written, and what a damaged one is refused with.
TEST_F(XlsxReader, RowNumbersReferencesAndIndexesAreWholeNumbersWithinTheLimits)
{
    const struct Case {
        const char* what;
        std::string cells;  // after A2 holding 2
        QString expected;   // empty: read, B2 holding "名称"
    } cases[] = {
        {"formula, empty <v></v>", "<c r=\"B2\"><f>A2*2</f><v></v></c>",
         QStringLiteral("单元格B2：公式没有保存的结果")},
        {"formula, empty <v/>", "<c r=\"B2\"><f>A2*2</f><v/></c>", QStringLiteral("单元格B2：公式没有保存的结果")},
        {"truth formula, empty <v/>", "<c r=\"B2\" t=\"b\"><f>A2</f><v/></c>",
         QStringLiteral("单元格B2：公式没有保存的结果")},
        {"text formula of an empty result", "<c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c><c t=\"s\"><v>1</v></c>",
         QString()},
        {"index 1", "<c r=\"C2\" t=\"s\"><v> 1 </v></c>", QString()},
        {"index abc", "<c r=\"B2\" t=\"s\"><v>abc</v></c>", QStringLiteral("单元格B2：共享字符串索引“abc”无效")},
        {"index 1.9", "<c r=\"B2\" t=\"s\"><v>1.9</v></c>", QStringLiteral("共享字符串索引“1.9”无效")},
        {"index 0x1", "<c r=\"B2\" t=\"s\"><v>0x1</v></c>", QStringLiteral("共享字符串索引“0x1”无效")},
        {"index empty, as no value", "<c r=\"B2\" t=\"s\"><v></v></c><c t=\"s\"><v>1</v></c>", QString()},
        {"index <v/>, as no value", "<c r=\"B2\" t=\"s\"><v/></c><c t=\"s\"><v>1</v></c>", QString()},
        {"index -1", "<c r=\"B2\" t=\"s\"><v>-1</v></c>", QStringLiteral("共享字符串索引“-1”无效")},
        {"index huge", "<c r=\"B2\" t=\"s\"><v>18446744073709551617</v></c>",
         QStringLiteral("共享字符串索引“18446744073709551617”无效")},
        {"reference A0", "<c r=\"A0\"><v>1</v></c>", QStringLiteral("第2行：单元格引用“A0”无效")},
        {"reference in lower case", "<c r=\"c2\" t=\"s\"><v>1</v></c>", QString()},
        {"reference of another row", "<c r=\"B3\"><v>1</v></c>", QStringLiteral("单元格引用“B3”不在这一行")},
        {"reference of a huge row", "<c r=\"B99999999999999999999\"><v>1</v></c>",
         QStringLiteral("单元格引用“B99999999999999999999”无效")},
        {"reference before the cell before", "<c r=\"B2\"><v>1</v></c><c r=\"A2\"><v>1</v></c>",
         QStringLiteral("单元格引用“A2”不在前一个单元格之后")},
        {"reference past the widest column", "<c r=\"XFE2\"><v>1</v></c>",
         QStringLiteral("第2行：") + sheet_grid::too_wide(16385)},
        {"reference of many letters", "<c r=\"ZZZZZZZZZZZZZZZZ2\"><v>1</v></c>",
         QStringLiteral("单元格引用“ZZZZZZZZZZZZZZZZ2”无效")},
        {"a cell after the widest column", "<c r=\"XFD2\"><v>1</v></c><c><v>1</v></c>",
         QStringLiteral("第2行：") + sheet_grid::too_wide(16385)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(workbook::write(path));
        ASSERT_TRUE(workbook::replace_part(
            path, "xl/worksheets/sheet1.xml",
            workbook::sheet_xml(("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c>" +
                                 k.cells + "</row>")
                                    .c_str())));
        auto opened = open();
        ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
        const sheet_grid::Grid g = opened.workbook->read_sheet(0);
        if (k.expected.isEmpty()) {
            EXPECT_TRUE(g.ok()) << g.error.toStdString();
            ASSERT_EQ(g.rows.size(), 1);
            EXPECT_EQ(g.rows[0].value(0), QStringLiteral("2"));
            EXPECT_EQ(g.rows[0].value(2), QStringLiteral("名称"));
            continue;
        }
        EXPECT_TRUE(g.error.contains(k.expected)) << g.error.toStdString();
        EXPECT_TRUE(user_text::latin_words(g.error).isEmpty()) << g.error.toStdString();
    }

    const struct RowCase {
        const char* r;
        QString expected;
    } row_cases[] = {
        {"-2147483648", QStringLiteral("行号“-2147483648”无效")},
        {"0", QStringLiteral("行号“0”无效")},
        {"1.9", QStringLiteral("行号“1.9”无效")},
        {"abc", QStringLiteral("行号“abc”无效")},
        {"99999999999", sheet_grid::too_long(99999999999)},
        {"1048577", sheet_grid::too_long(1048577)},
    };
    for (const RowCase& k : row_cases) {
        SCOPED_TRACE(k.r);
        ASSERT_TRUE(workbook::write(path));
        ASSERT_TRUE(workbook::replace_part(
            path, "xl/worksheets/sheet1.xml",
            workbook::sheet_xml(
                (std::string("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"") + k.r + "\"><c><v>2</v></c></row>")
                    .c_str())));
        const QString error = error_of();
        EXPECT_TRUE(error.contains(k.expected)) << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }
    // The widest sheet and the longest are read.
    for (const char* rows : {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
                             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                             "<row r=\"1048576\"><c r=\"A1048576\"><v>2</v></c></row>"}) {
        ASSERT_TRUE(workbook::write(path));
        ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml", workbook::sheet_xml(rows)));
        const sheet_grid::Grid g = open().workbook->read_sheet(0);
        EXPECT_TRUE(g.ok()) << g.error.toStdString();
        ASSERT_EQ(g.rows.size(), 1) << rows;
        EXPECT_EQ(g.rows[0].value(0), QStringLiteral("2"));
    }
}

// A sheet is read as it unpacks: one past the limit of a part held whole
// reads, its texts decoded wherever the pieces of the part fall.
TEST_F(XlsxReader, ASheetPastTheLimitOfAWholePartReadsAsItUnpacks)
{
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&#x4E2D;&#20013;\r\nc</t></is></c></row>";
    rows += QByteArray(package::kMaxPartBytes + 1, ' ');
    rows += "<!-- a note --><row r=\"2\"><c r=\"A2\" t=\"str\"><v><![CDATA[<x>]]>&lt;y&gt;</v></c></row>";
    ASSERT_TRUE(workbook::replace_part(path, "xl/worksheets/sheet1.xml", workbook::sheet_xml(rows.constData())));
    rows = QByteArray();
    auto opened = open();
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    const sheet_grid::Grid g = opened.workbook->read_sheet(0);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, QStringList{QStringLiteral("a&b中中\nc")});
    EXPECT_EQ(g.rows.lists(), (Rows{{"<x><y>"}}));
}

// ---------------------------------------------------------------- .xls

// The error of opening an .xls workbook and reading its first sheet; empty when both went.
QString xls_error(const QString& path)
{
    auto opened = xls_reader::Workbook::open(path);
    if (!opened.workbook) return opened.error;
    return opened.workbook->read_sheet(0).error;
}

TEST(XlsReader, AWorkbookConvertedByTheOfficeProgramReadsAsItsSource)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("导入.xlsx"));
    ASSERT_TRUE(workbook::write(source));
    // The office program computes the formulas as it loads the workbook.
    ASSERT_EQ(workbook::drop_formula_results(source, "xl/worksheets/sheet1.xml"), 2);
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), dir.path());
    ASSERT_FALSE(xls.isEmpty());

    auto opened = xls_reader::Workbook::open(xls);
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    xls_reader::Workbook& wb = *opened.workbook;
    EXPECT_EQ(wb.sheet_names(), (QStringList{"a$b", "x'y", "1"}));
    const sheet_grid::Grid a = wb.read_sheet(0);
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    EXPECT_EQ(a.header, (QStringList{"序号", "名称", "数值", "日期", "公式"}));
    EXPECT_EQ(a.rows.lists(), kFirstSheetRows);
    EXPECT_EQ(wb.read_sheet(1).rows.lists(), (Rows{{"文本"}}));
    EXPECT_FALSE(wb.read_sheet(3).ok());

    // Cut short, and no workbook at all.
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    for (const auto& [bad, expected] :
         {std::pair{whole.left(whole.size() / 3), "截断"}, std::pair{QByteArray("序号,名称\r\n"), "不是.xls工作簿"}}) {
        const QString path = write_file(dir, QStringLiteral("坏.xls"), bad);
        const QString error = xls_error(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“坏.xls”："))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(expected))) << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }
}

// A workbook the test writes: texts of the shared table, numbers, whole
// numbers, truth values and an error code, in two sheets.
TEST(XlsReader, CellsOfAWrittenWorkbookReadAsThoseOfAnXlsxWorkbook)
{
    QTemporaryDir dir;
    xls_fixture::Book book;
    xls_fixture::Sheet& a = book.add(QStringLiteral("数据"), 5, 4);
    const QStringList heads{"序号", "名称", "合格", "值"};
    for (int c = 0; c < 4; ++c) book.text(a, 0, c, heads[c]);
    book.integer(a, 1, 0, 1);
    book.text(a, 1, 1, QStringLiteral("甲"));
    book.boolerr(a, 1, 2, 1);
    book.number(a, 1, 3, 12.5);
    book.text(a, 2, 1, QStringLiteral("不列出"));  // no first value: no record
    book.integer(a, 3, 0, 0);
    book.boolerr(a, 3, 2, 0);
    book.boolerr(a, 3, 3, 0x07, true);
    book.integer(a, 4, 0, 1);
    book.integer(a, 4, 2, 1);  // a whole number stays one
    xls_fixture::Sheet& b = book.add(QStringLiteral("x'y"), 1, 1);
    book.text(b, 0, 0, QStringLiteral("名"));
    const QString path = dir.filePath(QStringLiteral("写.xls"));
    ASSERT_TRUE(xls_fixture::write(path, xls_fixture::compound(book.stream())));

    auto opened = xls_reader::Workbook::open(path);
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    EXPECT_EQ(opened.workbook->sheet_names(), (QStringList{"数据", "x'y"}));
    const sheet_grid::Grid grid = opened.workbook->read_sheet(0);
    ASSERT_TRUE(grid.ok()) << grid.error.toStdString();
    EXPECT_EQ(grid.header, heads);
    EXPECT_EQ(grid.rows.lists(),
              (Rows{{"1", "甲", "TRUE", "12.5"}, {"0", "", "FALSE", "#DIV/0!"}, {"1", "", "1", ""}}));
    EXPECT_EQ(opened.workbook->read_sheet(1).header, QStringList{"名"});
    const QString none = opened.workbook->read_sheet(2).error;
    EXPECT_TRUE(none.contains(QStringLiteral("没有第3个工作表"))) << none.toStdString();
}

// Sheets over the limits are refused from their dimensions, before a cell is
// read; a sheet of no columns counts by its rows.
TEST(XlsReader, SheetsOverTheLimitsAreRefusedAsEveryReaderRefusesThem)
{
    QTemporaryDir dir;
    struct Case {
        quint32 rows;
        quint16 columns;
        QString expected;
    };
    for (const Case& k :
         {Case{1, 65534, sheet_grid::too_wide(65534)}, Case{0xFFFFFFFFu, 0, sheet_grid::too_long(4294967295LL)},
          Case{2'000'000, 3, sheet_grid::too_long(2'000'000)}, Case{1'000'000, 6, sheet_grid::too_many_cells()}}) {
        xls_fixture::Book book;
        xls_fixture::Sheet& s = book.add(QStringLiteral("大"), k.rows, k.columns);
        if (k.columns) book.text(s, 0, 0, QStringLiteral("序号"));
        const QString path = dir.filePath(QStringLiteral("大.xls"));
        ASSERT_TRUE(xls_fixture::write(path, xls_fixture::compound(book.stream())));
        const QString error = xls_error(path);
        EXPECT_EQ(error, sheet_grid::error_text(path, QStringLiteral("大"), QString(), k.expected)) << k.rows;
    }
}

// Files whose structure is broken, that would take memory without bound or
// loop: each is refused with its cause, and this process goes on.
TEST(XlsReader, DamagedWorkbooksAreRefusedWithTheirCause)
{
    QTemporaryDir dir;
    auto small = [] {
        xls_fixture::Book book;
        xls_fixture::Sheet& s = book.add(QStringLiteral("表"), 2, 2);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.text(s, 0, 1, QStringLiteral("名称"));
        book.integer(s, 1, 0, 1);
        book.text(s, 1, 1, QStringLiteral("甲"));
        return book;
    };
    struct Case {
        const char* what;
        QByteArray file;
        QString expected;
    };
    xls_fixture::Book second = small();
    xls_fixture::Book ten;
    for (int i = 0; i < 10; ++i) {
        xls_fixture::Sheet& s = ten.add(QStringLiteral("表%1").arg(i), 65536, 256);
        ten.integer(s, 0, 0, 1);
    }
    xls_fixture::Tweaks name, difat, loop;
    name.root_name_size_ffff = true;
    difat.difat_names_itself = true;
    loop.looping_sectors = 4;
    const std::vector<Case> cases = {
        {"a second DIMENSION of 16.7 M x 256",
         [&] {
             second.sheet(0).cells += xls_fixture::dimension(0x1000000, 256);
             return xls_fixture::compound(second.stream());
         }(),
         QStringLiteral("两个尺寸记录")},
        {"a directory name of 0xFFFF bytes", xls_fixture::compound(small().stream(), name),
         QStringLiteral("目录项名称超出其长度")},
        {"a DIFAT sector naming itself", xls_fixture::compound(small().stream(), difat),
         QStringLiteral("主扇区分配表链接成环")},
        {"a looping sector chain", xls_fixture::compound(small().stream(), loop), QStringLiteral("扇区链接成环")},
        {"ten sheets of 65,536 x 256", xls_fixture::compound(ten.stream()), sheet_grid::too_many_cells()},
    };
    for (const Case& k : cases) {
        const QString path = dir.filePath(QStringLiteral("坏.xls"));
        ASSERT_TRUE(xls_fixture::write(path, k.file));
        const QString error = xls_error(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“坏.xls”"))) << k.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(k.expected)) << k.what << ": " << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }
}

// The reading program itself failing: a crash, a time-out, frames out of
// form or beyond what was asked, and no program at all.
TEST(XlsReader, AReadingProgramThatFailsIsRefusedAndEnded)
{
    QTemporaryDir dir;
    xls_fixture::Book book;
    xls_fixture::Sheet& s = book.add(QStringLiteral("表"), 1, 1);
    book.text(s, 0, 0, QStringLiteral("序号"));
    const QString path = dir.filePath(QStringLiteral("表.xls"));
    ASSERT_TRUE(xls_fixture::write(path, xls_fixture::compound(book.stream())));
    const QByteArray kept = qgetenv("QUENVOR_XLS_READER");
    struct Case {
        const char* script;
        QString expected;
        int seconds = 0;  // the reading program's seconds where not its own
    };
    // One sheet, then for it: one row of one cell, and a cell more than that.
    // A program that is to stay sleeps as itself (exec), so that ending it
    // leaves no sleep behind that holds the test's output open.
    const char* extra_cell =
        "printf 'N\\1\\0\\0\\0aO\\0\\0\\0\\0' >&3; head -c 4 <&3 >/dev/null; "
        "printf 'D\\10\\0\\0\\0\\1\\0\\0\\0\\1\\0\\0\\0' >&3; "
        "printf 'C\\1\\0\\0\\0\\0C\\1\\0\\0\\0\\0W\\0\\0\\0\\0' >&3; exec sleep 5";
    // The time-out is waited for with answers of 2 seconds; the others come
    // at once and keep the program's own 30.
    for (const Case& k : {Case{"kill -SEGV $$", QStringLiteral("读取程序异常结束（信号11）")},
                          Case{"exit 3", QStringLiteral("读取程序异常结束（退出码3）")},
                          Case{"printf 'N\\377\\377\\377\\377' >&3; exec sleep 5", QStringLiteral("交回的数据有误")},
                          Case{extra_cell, QStringLiteral("交回的数据有误")},
                          Case{"exec sleep 100", QStringLiteral("读取超时（2秒）"), 2}}) {
        std::optional<ReaderSeconds> answers;
        if (k.seconds > 0) answers.emplace(k.seconds);
        const QString program = dir.filePath(QStringLiteral("reader.sh"));
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("#!/bin/sh\n") + k.script + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("QUENVOR_XLS_READER", QFile::encodeName(program));
        const QString error = xls_error(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“表.xls”"))) << k.script << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(k.expected)) << k.script << ": " << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }
    qputenv("QUENVOR_XLS_READER", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    EXPECT_TRUE(xls_error(path).contains(QStringLiteral("找不到读取程序")));
    qputenv("QUENVOR_XLS_READER", kept);
}

// ---------------------------------------------------------------- both workbook readers

// A number in a cell format: a built-in format by its id (code null), a
// format of the workbook's own (id 0: numbered from 164), or a code the
// workbook names for the id.
struct Formatted {
    int id;
    const char* code;
    double serial;
    const char* text;  // what the cell reads
};

// One record of cases, as the .xlsx reader reads it (the header 1, 2, ...).
sheet_grid::Grid xlsx_of(const QTemporaryDir& dir, const std::vector<Formatted>& cases)
{
    const QString xlsx = dir.filePath(QStringLiteral("格式.xlsx"));
    EXPECT_TRUE(workbook::write(xlsx));
    QByteArray formats, xfs = "<xf numFmtId=\"0\"/>", header, record;
    for (int i = 0; i < int(cases.size()); ++i) {
        const QByteArray id = QByteArray::number(cases[i].id ? cases[i].id : 164 + i);
        if (cases[i].code) {
            QByteArray code(cases[i].code);
            code.replace("&", "&amp;").replace("\"", "&quot;");
            formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + code + "\"/>";
        }
        xfs += "<xf numFmtId=\"" + id + "\"/>";
        const QByteArray column = sheet_grid::column_letters(i).toLatin1();
        header += "<c r=\"" + column + "1\"><v>" + QByteArray::number(i + 1) + "</v></c>";
        record += "<c r=\"" + column + "2\" s=\"" + QByteArray::number(i + 1) + "\"><v>" +
                  QByteArray::number(cases[i].serial, 'g', 17) + "</v></c>";
    }
    EXPECT_TRUE(workbook::replace_part(
        xlsx, "xl/styles.xml",
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>" + formats +
            "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>"));
    EXPECT_TRUE(workbook::replace_part(
        xlsx, "xl/worksheets/sheet1.xml",
        workbook::sheet_xml("<row r=\"1\">" + header + "</row><row r=\"2\">" + record + "</row>")));
    return sheet_reading::first_sheet<xlsx_reader::Workbook>(xlsx);
}

// The same cells as doubles in an .xls workbook of the code page.
sheet_grid::Grid xls_of(const QTemporaryDir& dir, const std::vector<Formatted>& cases, quint16 codepage = 1200)
{
    xls_fixture::Book book(8, codepage);
    const int n = int(cases.size());
    xls_fixture::Sheet& s = book.add(QStringLiteral("格式"), 2, quint16(n));
    for (int i = 0; i < n; ++i) {
        book.integer(s, 0, i, i + 1);
        const Formatted& c = cases[i];
        const quint16 xf = !c.code ? book.format(c.id)
                           : c.id  ? book.format(c.id, QString::fromUtf8(c.code))
                                   : book.format(QString::fromUtf8(c.code));
        book.number(s, 1, i, c.serial, xf);
    }
    const QString xls = dir.filePath(QStringLiteral("格式.xls"));
    EXPECT_TRUE(xls_fixture::write(xls, xls_fixture::compound(book.stream())));
    return sheet_reading::first_sheet<xls_reader::Workbook>(xls);
}

// The cases whose cell in the record of g does not read as text_of tells,
// each told on a line of failed.
template <typename TextOf>
int wrong_formatted(const sheet_grid::Grid& g, const std::vector<Formatted>& cases, TextOf text_of, QStringList& failed)
{
    int wrong = 0;
    for (int i = 0; i < int(cases.size()); ++i) {
        const QString got = g.rows.size() == 1 ? g.rows.at(0, i).toString() : QString();
        const QString want = QString::fromUtf8(text_of(cases[i]));
        if (got == want) continue;
        ++wrong;
        failed << QStringLiteral("%1 in %2: “%3”, not “%4”")
                      .arg(cases[i].serial, 0, 'g', 17)
                      .arg(QString::number(cases[i].id) +
                               (cases[i].code ? QStringLiteral(" ") + QString::fromUtf8(cases[i].code) : QString()),
                           got, want);
    }
    if (!g.ok()) failed << g.error;
    return wrong;
}

// Numbers in time, elapsed-time and date formats, built-in and of the
// workbook's own, read alike by the .xlsx and the .xls reader: a time of day
// as hh:mm:ss, an elapsed time as its whole hours, a day as the day; a code
// the workbook names for a number decides over the built-in meaning of that
// number; a weekday format shows the day; in a code that shows a day or a
// time a section that shows no number shows its own text, while a code
// that shows neither shows every number as its number; and a number reads as
// its 15 significant digits show it.
TEST(WorkbookReaders, NumbersReadAsTheirFormatsShowThemInBothReaders)
{
    const std::vector<Formatted> cases = {
        {21, nullptr, 0.375, "09:00:00"},
        {20, nullptr, 0.5555671296296296, "13:20:01"},
        {18, nullptr, 0.75, "18:00:00"},
        {45, nullptr, 1.0625, "01:30:00"},
        {46, nullptr, 1.0625, "25:30:00"},
        {0, "hh:mm:ss", 45000.375, "09:00:00"},
        {0, "hh:mm:ss", -0.25, "18:00:00"},
        {0, "h:mm AM/PM", 0.9375, "22:30:00"},
        {0, "[$-804]hh\"时\"mm\"分\"", 0.5, "12:00:00"},
        {0, "[h]:mm:ss", 0, "00:00:00"},
        {0, "[h]:mm:ss", 1.0625, "25:30:00"},
        {0, "[mm]:ss", 1.0625, "25:30:00"},
        {0, "[ss]", 0.5, "12:00:00"},
        {0, "[h]:mm", -0.25, "-06:00:00"},
        {0, "[hh]:mm:ss", 2958465.5, "71003172:00:00"},
        {0, "[h]:mm:ss", 3e6, "3000000"},
        {14, nullptr, 45000.75, "2023-03-15"},
        {22, nullptr, 0.375, "1899-12-31"},
        {0, "yyyy-mm-dd hh:mm", 45000.75, "2023-03-15"},
        {0, "General", 0.375, "0.375"},
        {0, "0.00", 1.0625, "1.0625"},
        // The workbook's own codes over numbers 50-58 (gnumeric numbers its
        // formats from 50) and over the other built-in ones.
        {50, "hh:mm:ss", 0.5625, "13:30:00"},
        {52, "hh\":\"mm AM/PM", 0.5625, "13:30:00"},
        {57, "0.00", 45000.5, "45000.5"},
        {15, "General", 45000.5, "45000.5"},
        {47, "yyyy-mm-dd", 45000.5, "2023-03-15"},
        // The day of the week of a day: a day.
        {0, "aaaa", 45000, "2023-03-15"},
        {0, "aaa", 45000.5, "2023-03-15"},
        {0, "[$-804]aaaa;@", 45000, "2023-03-15"},
        {0, "ddd", 45000, "2023-03-15"},
        {0, "dddd", 45000, "2023-03-15"},
        // In a code that shows a day or a time, a section without a day, a
        // time or a digit shows its own text: a zero of a date format whose
        // zero section shows nothing, a negative under a code of two sections.
        {0, "dd/mm/yyyy;dd/mm/yyyy;_-* \"\"??_-", 0, ""},
        {0, "dd/mm/yyyy;dd/mm/yyyy;_-* \"\"??_-", 45000, "2023-03-15"},
        {0, "yyyy-mm-dd;\"负数\"", -3, "负数"},
        {0, "0;yyyy-mm-dd;\"零\"", 0, "零"},
        // A code that shows no day and no time shows every number as its
        // number: its sections of text alone are how it looks, not its value.
        {0, "_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", 0, "0"},
        {0, "_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", -2.5, "-2.5"},
        {0, "_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", 0, "0"},
        {0, "_ ¥* #,##0.00_ ;_ ¥* -#,##0.00_ ;_ ¥* \"-\"??_ ;_ @_ ", 0, "0"},
        {0, "0.0;\\-\\-", -3, "-3"},
        {0, "0.0;\\-\\-", 3, "3"},
        {0, "0;-0;\"零\"", 0, "0"},
        {0, "[=5]\" Excellent\"", 5, "5"},
        {0, "\"#rec\"", 3000, "3000"},
        {0, ";;;", 5, "5"},
        {0, ";;;", 0, "0"},
        // Numbers as their 15 significant digits show them, in their
        // shortest form without an exponent; a typed value as typed.
        {0, nullptr, 0.1 + 0.2, "0.3"},
        {0, nullptr, 1.23456789e22, "12345678900000000000000"},
        {0, nullptr, 0.1, "0.1"},
        {0, nullptr, 123456789012345.0, "123456789012345"},
        {0, nullptr, -1234.5678, "-1234.5678"},
        {0, nullptr, 1e-7, "0.0000001"},
        {0, nullptr, 2.0 / 3.0, "0.666666666666667"},
        {0, nullptr, 1234567.1234567891, "1234567.12345679"},
        {0, nullptr, -0.0, "0"},
        {0, "0.00", 1.1 * 1.1, "1.21"},
    };
    QTemporaryDir dir;
    const auto text = [](const Formatted& c) { return c.text; };
    QStringList failed_xlsx, failed_xls;
    const int wrong_xlsx = wrong_formatted(xlsx_of(dir, cases), cases, text, failed_xlsx);
    const int wrong_xls = wrong_formatted(xls_of(dir, cases), cases, text, failed_xls);
    EXPECT_EQ(wrong_xlsx, 0) << wrong_xlsx << " of " << cases.size() << " .xlsx cells wrong\n"
                             << failed_xlsx.join('\n').toStdString();
    EXPECT_EQ(wrong_xls, 0) << wrong_xls << " of " << cases.size() << " .xls cells wrong\n"
                            << failed_xls.join('\n').toStdString();
}

// The accounting formats 41-44, which an .xlsx names by their numbers alone
// and an .xls with the codes Excel writes for them (its English and its
// Chinese codes), show a zero as "-" or a currency sign and a dash: every
// number reads as its number in both readers.
TEST(WorkbookReaders, AccountingFormatsReadAsTheirNumbersInBothReaders)
{
    const char* const english[] = {
        "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",
        "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",
        "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)",
        "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",
    };
    const char* const chinese[] = {
        "_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ",
        "_ ¥* #,##0_ ;_ ¥* -#,##0_ ;_ ¥* \"-\"_ ;_ @_ ",
        "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ",
        "_ ¥* #,##0.00_ ;_ ¥* -#,##0.00_ ;_ ¥* \"-\"??_ ;_ @_ ",
    };
    const struct {
        double value;
        const char* text;
    } values[] = {{0, "0"}, {1234.5, "1234.5"}, {-1234.5, "-1234.5"}, {0.004, "0.004"}};
    std::vector<Formatted> built_in, as_english, as_chinese;
    for (int id = 41; id <= 44; ++id)
        for (const auto& v : values) {
            built_in.push_back({id, nullptr, v.value, v.text});
            as_english.push_back({id, english[id - 41], v.value, v.text});
            as_chinese.push_back({id, chinese[id - 41], v.value, v.text});
        }
    const auto text = [](const Formatted& c) { return c.text; };
    QTemporaryDir dir;
    const struct Reading {
        const char* what;
        sheet_grid::Grid grid;
        const std::vector<Formatted>& cases;
    } readings[] = {
        {".xlsx of the built-in numbers", xlsx_of(dir, built_in), built_in},
        {".xlsx of the English codes", xlsx_of(dir, as_english), as_english},
        {".xls of the English codes", xls_of(dir, as_english), as_english},
        {".xls of the Chinese codes", xls_of(dir, as_chinese, 936), as_chinese},
    };
    for (const Reading& r : readings) {
        QStringList failed;
        const int wrong = wrong_formatted(r.grid, r.cases, text, failed);
        EXPECT_EQ(wrong, 0) << r.what << ": " << wrong << " of " << r.cases.size() << " cells wrong\n"
                            << failed.join('\n').toStdString();
    }
}

// The built-in formats of the East Asian workbooks as their locale shows
// them: 32 and 33 times everywhere; 34, 35, 55 and 56 times in a Chinese
// workbook (every .xlsx, an .xls of any code page but the Japanese and the
// Korean one) and days in a Japanese or Korean .xls; the other numbers of
// 27-36 and 50-58 days in all.
TEST(WorkbookReaders, BuiltInEastAsianFormatsReadAsTheWorkbooksLocaleShowsThem)
{
    struct Case {
        Formatted cell;   // its text as a Chinese workbook reads it
        const char* day;  // as a Japanese or Korean one reads it
    };
    const std::vector<Case> cases = {
        {{32, nullptr, 45000.5625, "13:30:00"}, "13:30:00"},
        {{33, nullptr, 0.5625, "13:30:00"}, "13:30:00"},
        {{34, nullptr, 45000.5625, "13:30:00"}, "2023-03-15"},
        {{35, nullptr, 45000.5625, "13:30:00"}, "2023-03-15"},
        {{55, nullptr, 45000.5625, "13:30:00"}, "2023-03-15"},
        {{56, nullptr, 45000.5625, "13:30:00"}, "2023-03-15"},
        {{27, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
        {{31, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
        {{36, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
        {{50, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
        {{57, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
        {{58, nullptr, 45000.5625, "2023-03-15"}, "2023-03-15"},
    };
    std::vector<Formatted> cells;
    for (const Case& c : cases) cells.push_back(c.cell);
    std::vector<Formatted> japanese = cells;
    for (std::size_t i = 0; i < cases.size(); ++i) japanese[i].text = cases[i].day;
    const auto text = [](const Formatted& c) { return c.text; };
    QTemporaryDir dir;
    const struct Reading {
        const char* what;
        sheet_grid::Grid grid;
        const std::vector<Formatted>& expected;
    } readings[] = {
        {".xlsx", xlsx_of(dir, cells), cells},
        {".xls of code page 936", xls_of(dir, cells, 936), cells},
        {".xls of code page 950", xls_of(dir, cells, 950), cells},
        {".xls of code page 1200", xls_of(dir, cells, 1200), cells},
        {".xls of code page 932", xls_of(dir, cells, 932), japanese},
        {".xls of code page 949", xls_of(dir, cells, 949), japanese},
        {".xls of Mac Japanese (10001)", xls_of(dir, cells, 10001), japanese},
        {".xls of Mac Korean (10003)", xls_of(dir, cells, 10003), japanese},
    };
    for (const Reading& r : readings) {
        QStringList failed;
        const int wrong = wrong_formatted(r.grid, r.expected, text, failed);
        EXPECT_EQ(wrong, 0) << r.what << ": " << wrong << " of " << cells.size() << " cells wrong\n"
                            << failed.join('\n').toStdString();
    }
}

// gnumeric numbers the formats of its own from 50 in an .xls (hh:mm:ss,
// yyyy-mm-dd, 0.0 as they come) and names its codes in an .xlsx: the times,
// days and numbers of a workbook it converts read as it shows them, in both
// readers.
TEST(WorkbookReaders, AWorkbookGnumericWritesReadsAsItShowsIt)
{
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty()) GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("源.xlsx"));
    lxw_workbook* wb = workbook_new(source.toUtf8().constData());
    ASSERT_TRUE(wb);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "时间");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm:ss");
    lxw_format* day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* tenth = workbook_add_format(wb);
    format_set_num_format(tenth, "0.0");
    const char* heads[] = {"序号", "时间", "日期", "数值"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), heads[c], nullptr);
    const struct {
        double time, day, value;
    } rows[] = {{0.5625, 45000, 2.5}, {0.3369097222222222, 45351, 0.1}, {0.9999884259259259, 36525, -7}};
    for (int r = 0; r < 3; ++r) {
        worksheet_write_number(ws, lxw_row_t(r + 1), 0, r + 1, nullptr);
        worksheet_write_number(ws, lxw_row_t(r + 1), 1, rows[r].time, time);
        worksheet_write_number(ws, lxw_row_t(r + 1), 2, rows[r].day, day);
        worksheet_write_number(ws, lxw_row_t(r + 1), 3, rows[r].value, tenth);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const Rows expected = {{"1", "13:30:00", "2023-03-15", "2.5"},
                           {"2", "08:05:09", "2024-02-29", "0.1"},
                           {"3", "23:59:59", "1999-12-31", "-7"}};
    for (const char* kind : {"xls", "xlsx"}) {
        const QString target = dir.filePath(QStringLiteral("时间.") + QLatin1String(kind));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setProcessEnvironment(office_fonts::environment());
        p.start(ssconvert, {source, target});
        ASSERT_TRUE(p.waitForFinished(180000)) << "ssconvert did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        sheet_grid::Grid g;
        if (QLatin1String(kind) == QLatin1String("xls")) {
            auto opened = xls_reader::Workbook::open(target);
            ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
            g = opened.workbook->read_sheet(0);
        } else {
            auto opened = xlsx_reader::Workbook::open(target);
            ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
            g = opened.workbook->read_sheet(0);
        }
        ASSERT_TRUE(g.ok()) << kind << ": " << g.error.toStdString();
        EXPECT_EQ(g.header, (QStringList{"序号", "时间", "日期", "数值"})) << kind;
        EXPECT_EQ(g.rows.lists(), expected) << kind;
    }
}

}  // namespace
