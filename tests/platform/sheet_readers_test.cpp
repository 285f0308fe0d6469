/*
 * Writes CSV, .xlsx and .xls files, reads them back through the three readers and compares the
 * resulting grid or error. A sheet_grid::Grid carries a header, rows padded or cut to its width,
 * and an error text. The CSV reader yields its grid in one call; the workbook readers first open
 * the file and then read a sheet by its index, so a bad file can show at either step. The CSV
 * errors are Chinese and checked for stray Latin words, while the workbook errors expected here
 * are English.
 */
#include "platform/csv_reader.h"
#include "platform/xls_reader.h"
#include "platform/xlsx_reader.h"

#include "support/docx_fixture.h"
#include "support/user_text.h"
#include "support/workbook_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Rows = std::vector<QStringList>;

// The file is closed when f goes out of scope, so its bytes are written before the caller hands
// the path to a reader. EXPECT stands here because the ASSERT macros work only in functions that
// return void.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray gb18030(const QString& text)
{
    QStringEncoder enc("GB18030");
    EXPECT_TRUE(enc.isValid());
    return enc(text);
}

// Puts the low byte of each UTF-16 unit first, as the mark FF FE announces: 甲, U+7532, becomes 32
// 75. A character outside the basic plane is two units and comes out right as well.
QByteArray utf16_with_mark(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar ch : text) out += char(ch.unicode() & 0xFF), out += char(ch.unicode() >> 8);
    return out;
}

// ---------------------------------------------------------------- CSV

QByteArray utf8_with_mark(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Ten texts are read in four encodings and must give the same grid. Where a text holds CR LF, a
// lone LF stays inside its cell. Quotes have no meaning, so "1,5" splits at its comma. Lines are
// padded or cut to the width of the header. A line whose first field is empty or made of spaces is
// dropped, but a tab there keeps it. A text without a line break gives no header and no error.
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
        {"mixed: only CR LF breaks",
         QStringLiteral("a,b\r\n1,x\ny\r\n2\n3,z\r\n"),
         {"a", "b"},
         {{"1", "x\ny"}, {"2\n3", "z"}}},
        {"quotes stay, commas split", QStringLiteral("a,b\r\n\"1,5\",q\r\n"), {"a", "b"}, {{"\"1", "5\""}}},
        {"short and long lines",
         QStringLiteral("a,b,c\r\n1\r\n2,x,y,z\r\n"),
         {"a", "b", "c"},
         {{"1", "", ""}, {"2", "x", "y"}}},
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
    const struct {
        const char* name;
        QByteArray (*encode)(const QString&);
    } encodings[] = {
        {"GB18030", gb18030},
        {"UTF-16", utf16_with_mark},
        {"UTF-8 with its mark", utf8_with_mark},
        {"UTF-8", [](const QString& text) { return text.toUtf8(); }},
    };
    QTemporaryDir dir;
    for (const Case& k : cases)
        for (const auto& e : encodings) {
            SCOPED_TRACE(std::string(k.what) + " (" + e.name + ")");
            const sheet_grid::Grid g = csv_reader::read(write_file(dir, QStringLiteral("t.csv"), e.encode(k.text)));
            EXPECT_TRUE(g.ok()) << g.error.toStdString();
            EXPECT_EQ(g.header, k.header);
            EXPECT_EQ(g.rows, k.rows);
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
    // 路卢 is C2 B7 C2 AC in GB18030, which is valid UTF-8 for ·¬ and is read so. 炉号 begins with C2
    // AF, which fits too, but 号 is BA C5 and BA cannot begin a UTF-8 character, so the whole file
    // is taken as GB18030.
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
        // What is appended is ASCII and reads alike in both encodings, so the bytes of the case
        // alone decide.
        const sheet_grid::Grid g = csv_reader::read_bytes(k.bytes + ",b\r\n1,2\r\n", QStringLiteral("t.csv"));
        EXPECT_TRUE(g.ok()) << k.what << ": " << g.error.toStdString();
        EXPECT_EQ(g.header, (QStringList{k.first, "b"})) << k.what;
        EXPECT_EQ(g.rows, (Rows{{"1", "2"}})) << k.what;
    }
}

TEST(CsvReader, BadBytesAreRefusedWithTheFileAndTheirPlace)
{
    // Lines, columns and bytes count from one. In the first case the header line takes 7 bytes and
    // the digit, comma and 甲 take 4, so FF is byte 12. In the UTF-8 case the mark counts too: 3 +
    // 5 + 4 puts 80 at byte 13, in column 3 although the header has two columns.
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
        // A refused file leaves no partial table, not even the lines before the bad one.
        EXPECT_TRUE(g.header.isEmpty() && g.rows.empty()) << k.what;
    }
    // A cell of exactly the limit is read.
    const QString longest(sheet_grid::kMaxCellChars, QLatin1Char('x'));
    const sheet_grid::Grid g =
        csv_reader::read(write_file(dir, QStringLiteral("t.csv"), gb18030(QStringLiteral("a\r\n") + longest)));
    EXPECT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.rows, (Rows{{longest}}));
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
    // The row limit includes the header: kMaxRows lines below it are one too many, kMaxRows - 1
    // just fit, and the two blank lines added there do not count. Commas make one column more than
    // their number, so columns - 1 of them give the widest header. Fields past the header's width
    // are dropped, which is why millions of commas in a record pass. Cells count at the padded
    // width: kMaxCells / 5 lines of one field under five columns, with the header, exceed
    // kMaxCells.
    const struct Case {
        const char* what;
        QByteArray bytes;
        QString error;  // empty: read
    } cases[] = {
        {"a header one column too wide", QByteArray(columns, ',') + "\r\n1\r\n", sheet_grid::too_wide(columns + 1)},
        {"a record of commas", "a\r\n1" + QByteArray(4 << 20, ','), QString()},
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
    // Index 3 is the widest header, so the order of the table matters here. Its line holds one
    // field and is padded to the full width.
    const sheet_grid::Grid widest = csv_reader::read_bytes(cases[3].bytes, QString());
    EXPECT_EQ(widest.width(), columns);
    ASSERT_EQ(widest.rows.size(), 1u);
    EXPECT_EQ(widest.rows[0].size(), columns);
}

// Memory that runs out while a table is read is told, and the program goes on.
TEST(CsvReader, AReadTheMemoryCannotHoldIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the test leaves";
#endif
    // 1,000,000 lines of four different cells: some 300 MB of cells out of 30 MB.
    QByteArray bytes = "a,b,c,d\r\n";
    // No two cells are alike, so storing equal texts once would not make the table smaller.
    for (int i = 0; i < 1'000'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += n + ",b" + n + ",c" + n + ",d" + n + "\r\n";
    }
    // Empties the output buffers first, as the child would inherit their contents.
    std::fflush(nullptr);
    // The memory limit is set in a child process, because a lowered hard limit cannot be raised
    // again without privilege and would bind the tests that follow.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The address space in use, and 64 MB more.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) _exit(2);
        // The first field of statm is the size of the address space in pages. It includes the
        // input inherited through fork, so the further 64 MB are left for the reading itself.
        const rlim_t used = rlim_t(statm.readAll().split(' ').first().toLongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{used + (rlim_t(64) << 20), used + (rlim_t(64) << 20)};
        // The child reports through its exit code: 0 for the expected refusal, 1 for another
        // outcome, 2 when the limit could not be set up. _exit leaves without running the exit
        // handlers inherited from the parent.
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const sheet_grid::Grid g = csv_reader::read_bytes(bytes, QStringLiteral("大.csv"));
        if (g.error == QStringLiteral("文件“大.csv”：") + sheet_grid::no_memory()) _exit(0);
        std::fprintf(stderr, "%s\n", qPrintable(g.error));
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal, as an uncaught std::bad_alloc would end it through abort, fails
    // here; WTERMSIG is evaluated only then.
    ASSERT_TRUE(WIFEXITED(status)) << "the reading ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CsvReader, FilesThatCannotBeReadAreToldInChinese)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("大.csv"));
    QFile f(big);
    // resize gives the file its size, one byte past the limit, without writing the content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(csv_reader::kMaxFileBytes + 1));
    f.close();
    const QString folder = dir.filePath(QStringLiteral("目录.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Compared by their start, because a varying reason follows the open bracket. The whole
    // message must still be free of Latin words, that reason included.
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

// Gives each test its own workbook in its own temporary folder, so a test may replace parts of it
// freely. dir is declared before path because path's initializer uses it.
class XlsxReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(workbook::write(path)); }
    xlsx_reader::Workbook::Opened open(package::Limits limits = {})
    {
        return xlsx_reader::Workbook::open(path, limits);
    }
    // The error of opening the workbook, or else of reading its first sheet.
    QString error_of(package::Limits limits = {})
    {
        auto opened = open(limits);
        if (!opened.workbook) return opened.error;
        const sheet_grid::Grid g = opened.workbook->read_sheet(0);
        // Meant for workbooks that must be refused: a grid with content is a failure here, even if
        // it carries no error.
        EXPECT_TRUE(g.header.isEmpty() && g.rows.empty());
        return g.error;
    }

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
    EXPECT_EQ(a.rows, kFirstSheetRows);
    const sheet_grid::Grid x = wb.read_sheet(1);
    EXPECT_EQ(x.header, QStringList{"名"});
    EXPECT_EQ(x.rows, (Rows{{"文本"}}));
    const sheet_grid::Grid one = wb.read_sheet(2);
    EXPECT_TRUE(one.ok());
    EXPECT_TRUE(one.rows.empty());
    // The three sheets have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(wb.read_sheet(3).ok());
}

// Cells the writer above does not make: inline strings, truth values, escapes,
// rich text, cells without references, date formats of their own and the
// 1900 serials around the day that never was.
TEST_F(XlsxReader, CellKindsAndDateSerials)
{
    // The first row present becomes the header although it is row 2. Cells without a reference
    // take the next column, so the first four fill A to D and F2 leaves E empty. The phonetic text
    // in rPh is left out of the cell.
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
    // Without the date style, serial 59 stays a number. With it, 59, 60 and 61.75 give 28
    // February, the nonexistent 29 February and 1 March 1900; the fraction, a time of day, is
    // dropped. The row's five cells are padded to six.
    EXPECT_EQ(g.rows, (Rows{{"59", "1900-02-28", "1900-02-29", "1900-03-01", "#DIV/0!", ""}}));

    // Elements under a prefix of their namespace are the same elements.
    ASSERT_TRUE(workbook::replace_part(
        path, "xl/worksheets/sheet1.xml",
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c></x:row><x:row r=\"2\"><x:c r=\"A2\">"
        "<x:f>1+1</x:f><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>"));
    const sheet_grid::Grid prefixed = open().workbook->read_sheet(0);
    EXPECT_EQ(prefixed.header, QStringList{"序号"}) << prefixed.error.toStdString();
    EXPECT_EQ(prefixed.rows, (Rows{{"2"}}));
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
    // Restores the intact workbook, since an earlier case may have left the file damaged.
    auto fresh = [&] { rewrite(whole); };
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(504, '\0');
    // After 8 + 504 = 512 bytes the name follows in UTF-16, each letter with a zero byte behind
    // it.
    for (char ch : QByteArray("EncryptedPackage")) encrypted += ch, encrypted += '\0';

    // make prepares the file, expected is a fragment of the error, and limits keep their defaults
    // unless a case sets them. The last two cases use an intact workbook and fail on the limits
    // alone. Cutting a zip in half loses its directory, which lies at the end.
    const struct Case {
        const char* what;
        std::function<void()> make;
        QString expected;
        package::Limits limits = {};
    } cases[] = {
        {"not a zip", [&] { rewrite("序号,名称\r\n"); }, QStringLiteral("not a zip package")},
        {"cut short", [&] { rewrite(whole.left(whole.size() / 2)); }, QStringLiteral("cut short")},
        {"encrypted", [&] { rewrite(encrypted); }, QStringLiteral("encrypted")},
        {"a part missing", [&] { fresh(), workbook::replace_part(path, "xl/sharedStrings.xml", QByteArray()); },
         QStringLiteral("no part xl/sharedStrings.xml")},
        {"a sheet's part missing",
         [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", QByteArray()); },
         QStringLiteral("sheet \"a$b\": the workbook has no part xl/worksheets/sheet1.xml")},
        {"no XML", [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>"); },
         QStringLiteral("no well-formed XML")},
        {"a formula without its result",
         [&] {
             // C1 has a formula and no v element. The reader reports this as an error instead of
             // leaving the cell empty.
             fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                             workbook::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                                 "<c r=\"C1\"><f>A1*2</f></c></row>"));
         },
         QStringLiteral("sheet \"a$b\", cell C1: the formula has no stored result")},
        {"a cell over the limit",
         [&] {
             fresh(), workbook::replace_part(
                          path, "xl/worksheets/sheet1.xml",
                          workbook::sheet_xml(("<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>" +
                                               std::string(sheet_grid::kMaxCellChars + 1, 'x') + "</t></is></c></row>")
                                                  .c_str()));
         },
         QStringLiteral("sheet \"a$b\", cell B7: the cell holds 32768 characters")},
        {"a shared string that is not there",
         [&] {
             fresh(),
                 workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                        workbook::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"));
         },
         QStringLiteral("cell A1")},
        {"a part damaged",
         [&] {
             QByteArray bytes = whole;
             // The name is 24 characters long, so the 16 inverted bytes start 16 bytes past the
             // end of its first occurrence. The name itself stays intact, and the error can still
             // tell which part is damaged.
             const qsizetype at = bytes.indexOf("xl/worksheets/sheet1.xml") + 40;
             for (qsizetype i = at; i < at + 16; ++i) bytes[i] = char(~bytes[i]);
             rewrite(bytes);
         },
         QStringLiteral("part xl/worksheets/sheet1.xml")},
        {"a part past the limit", [&] { fresh(); }, QStringLiteral("the limit of one part"), {200, 1 << 20}},
        {"the parts past the package limit",
         [&] { fresh(); },
         QStringLiteral("the limit of one package"),
         {1 << 20, 3000}},
    };
    for (const Case& k : cases) {
        k.make();
        const QString error = error_of(k.limits);
        EXPECT_TRUE(error.startsWith(QStringLiteral("导入.xlsx"))) << k.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(k.expected)) << k.what << ": " << error.toStdString();
    }
}

// ---------------------------------------------------------------- .xls

TEST(XlsReader, AWorkbookConvertedByTheOfficeProgramReadsAsItsSource)
{
    // The .xls comes from a real conversion, so the test needs the office program and is skipped
    // without it.
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("导入.xlsx"));
    ASSERT_TRUE(workbook::write(source));
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), dir.path());
    ASSERT_FALSE(xls.isEmpty());

    auto opened = xls_reader::Workbook::open(xls);
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    xls_reader::Workbook& wb = *opened.workbook;
    EXPECT_EQ(wb.sheet_names(), (QStringList{"a$b", "x'y", "1"}));
    const sheet_grid::Grid a = wb.read_sheet(0);
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    EXPECT_EQ(a.header, (QStringList{"序号", "名称", "数值", "日期", "公式"}));
    // The formulas keep no result here.
    Rows expected = kFirstSheetRows;
    // Index 4 is the column 公式. The converted file must give empty cells there and match the .xlsx
    // source in the other columns.
    for (auto& row : expected) row[4].clear();
    EXPECT_EQ(a.rows, expected);
    EXPECT_EQ(wb.read_sheet(1).rows, (Rows{{"文本"}}));
    EXPECT_FALSE(wb.read_sheet(3).ok());

    // Cut short, and no workbook at all.
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    for (const auto& [bad, expected] : {std::pair{whole.left(whole.size() / 3), "cut short"},
                                        std::pair{QByteArray("序号,名称\r\n"), "no .xls workbook"}}) {
        const QString path = write_file(dir, QStringLiteral("坏.xls"), bad);
        auto broken = xls_reader::Workbook::open(path);
        QString error = broken.error;
        // A cut file may still open and fail only when its sheet is read, so the error is taken
        // from whichever step reports it.
        if (broken.workbook) error = broken.workbook->read_sheet(0).error;
        EXPECT_TRUE(error.startsWith(QStringLiteral("坏.xls: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(expected))) << error.toStdString();
    }
}

}  // namespace
