// The .xls reader on workbooks the test writes as the spreadsheet programs
// write them: long texts over CONTINUE records, small streams, days from
// their serial numbers, the older BIFF5, and sheets whose texts multiply.
#include "platform/xls_reader.h"

#include "support/docx_fixture.h"
#include "support/reader_seconds.h"
#include "support/serial_dates.h"
#include "support/user_text.h"
#include "support/xls_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Rows = std::vector<QStringList>;
using xls_fixture::Book;
using xls_fixture::Sheet;

// The first sheet of the workbook at path, or the error of opening it.
sheet_grid::Grid read_first(const QString& path)
{
    auto opened = xls_reader::Workbook::open(path);
    if (!opened.workbook) {
        sheet_grid::Grid g;
        g.error = opened.error;
        return g;
    }
    return opened.workbook->read_sheet(0);
}

QString write_book(const QTemporaryDir& dir, const Book& book, const xls_fixture::Tweaks& t = {})
{
    const QString path = dir.filePath(QStringLiteral("导入.xls"));
    EXPECT_TRUE(xls_fixture::write(path, xls_fixture::compound(book.stream(), t)));
    return path;
}

// The cells of g (its header as the first row) that differ from expected's,
// every cell of a sheet that was not read counted.
int wrong_cells(const sheet_grid::Grid& g, const Rows& expected)
{
    int wrong = 0;
    Rows got;
    if (g.ok()) got.push_back(g.header);
    for (const QStringList& row : g.rows) got.push_back(row);
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (qsizetype c = 0; c < expected[r].size(); ++c)
            wrong += r >= got.size() || got[r].value(c) != expected[r][c];
    return wrong;
}

// A text of n characters repeating pattern, so that a character out of place shows.
QString long_text(const QString& pattern, qsizetype n)
{
    QString s;
    s.reserve(n + pattern.size());
    while (s.size() < n) s += pattern;
    s.truncate(n);
    return s;
}

const QString kLatin = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ,.;é");
const QString kChinese = QStringLiteral("公差合格检验尺寸超差测量");

// ---------------------------------------------------------------- long texts

// Texts of up to the 32,767 characters a cell holds, shared (with formatting
// runs and a phonetic block or without) and a cell's own, Latin, Chinese and
// both in one text (whose parts switch between one and two bytes a
// character): every cell reads whole, and the strings after them too.
TEST(XlsReader, LongTextsReadWholeOverTheRecordsTheyContinueIn)
{
    QTemporaryDir dir;
    int wrong = 0, cells = 0;
    QStringList failed;
    for (qsizetype n : {8211, 8212, 9000, 16425, 32767}) {
        const std::pair<const char*, QString> texts[] = {
            {"Latin", long_text(kLatin, n)},
            {"Chinese", long_text(kChinese, n)},
            {"Latin, then Chinese", long_text(kLatin, n / 2) + long_text(kChinese, n - n / 2)},
        };
        for (const auto& [script, text] : texts) {
            for (const int extras : {0, 1}) {
                Book book;
                Sheet& s = book.add(QStringLiteral("长文本"), 4, 2);
                book.text(s, 0, 0, QStringLiteral("序号"));
                book.text(s, 0, 1, QStringLiteral("文本"));
                book.integer(s, 1, 0, 1);
                book.text(s, 1, 1, text, extras ? 3 : 0, extras ? 9000 : 0);
                book.integer(s, 2, 0, 2);
                book.text(s, 2, 1, QStringLiteral("后"), extras ? 2 : 0, extras ? 30 : 0);
                book.integer(s, 3, 0, 3);
                book.label(s, 3, 1, text);
                const Rows expected{{"序号", "文本"}, {"1", text}, {"2", "后"}, {"3", text}};
                const sheet_grid::Grid g = read_first(write_book(dir, book));
                const int w = wrong_cells(g, expected);
                cells += 8;
                wrong += w;
                if (w)
                    failed << QStringLiteral("%1 × %2%3: %4 wrong%5")
                                  .arg(n)
                                  .arg(QLatin1String(script), extras ? QStringLiteral(" with runs") : QString())
                                  .arg(w)
                                  .arg(g.ok() ? QString() : QStringLiteral(" (") + g.error + QStringLiteral(")"));
            }
        }
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << cells << " cells wrong:\n" << failed.join('\n').toStdString();
}

// The same texts as LibreOffice writes them.
TEST(XlsReader, LongTextsOfAWorkbookTheOfficeProgramWritesReadWhole)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("长.xlsx"));
    const QStringList texts{long_text(kChinese, 8212), long_text(kChinese, 9000), long_text(kLatin, 16425),
                            long_text(kChinese, 32767), QStringLiteral("后")};
    lxw_workbook* wb = workbook_new(source.toUtf8().constData());
    ASSERT_TRUE(wb);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "长文本");
    worksheet_write_string(ws, 0, 0, "文本", nullptr);
    for (int i = 0; i < texts.size(); ++i)
        worksheet_write_string(ws, lxw_row_t(i + 1), 0, texts[i].toUtf8().constData(), nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), dir.path());
    ASSERT_FALSE(xls.isEmpty());

    const sheet_grid::Grid g = read_first(xls);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, QStringList{"文本"});
    Rows expected;
    for (const QString& t : texts) expected.push_back({t});
    EXPECT_EQ(g.rows.lists(), expected);
}

// A text the workbook does not hold whole, a shared string it lacks and a
// text that is no UTF-16: the sheet is refused with the cell, never read
// with another text.
TEST(XlsReader, ATextThatCannotBeReadIsRefusedWithItsCell)
{
    QTemporaryDir dir;
    auto book_with = [](const QString& text) {
        Book book;
        Sheet& s = book.add(QStringLiteral("表"), 2, 2);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.text(s, 0, 1, QStringLiteral("文本"));
        book.integer(s, 1, 0, 1);
        book.text(s, 1, 1, text);
        return book;
    };
    // The last CONTINUE record of the shared strings made another record.
    QByteArray cut = book_with(long_text(kChinese, 9000)).stream();
    qsizetype last = -1;
    for (qsizetype at = 0; at + 4 <= cut.size();) {
        const auto type = quint8(cut[at]) | quint8(cut[at + 1]) << 8, size = quint8(cut[at + 2]) | quint8(cut[at + 3])
                                                                                                       << 8;
        if (type == 0x0085) break;
        if (type == 0x003C) last = at;
        at += 4 + size;
    }
    ASSERT_GT(last, 0);
    cut[last] = char(0xFF);
    // A second row whose cell shows the shared string after the last.
    Book missing = book_with(QStringLiteral("甲"));
    QByteArray beyond;
    for (quint32 v : {2u, 1u, 0u}) xls_fixture::put16(beyond, v);
    xls_fixture::put32(beyond, 3);
    missing.sheet(0).rows = 3;
    missing.integer(missing.sheet(0), 2, 0, 2);
    missing.sheet(0).cells += xls_fixture::record(0x00FD, beyond);

    const struct Case {
        const char* what;
        QByteArray file;
        QString error;
    } cases[] = {
        {"a text cut short", xls_fixture::compound(cut),
         QStringLiteral("文件“坏.xls”，工作表“表”，单元格B2：共享字符串表的第3个字符串不完整，文件已损坏")},
        {"a shared string beyond the table", xls_fixture::compound(missing.stream()),
         QStringLiteral("文件“坏.xls”，工作表“表”，单元格B3：共享字符串表没有第4个字符串，文件已损坏")},
        {"half a surrogate pair", xls_fixture::compound(book_with(QStringLiteral("甲") + QChar(0xD800)).stream()),
         QStringLiteral("文件“坏.xls”，工作表“表”，单元格B2：文本含有无效的UTF-16字符")},
    };
    for (const Case& k : cases) {
        const QString path = dir.filePath(QStringLiteral("坏.xls"));
        ASSERT_TRUE(xls_fixture::write(path, k.file));
        const sheet_grid::Grid g = read_first(path);
        EXPECT_EQ(g.error, k.error) << k.what;
        EXPECT_TRUE(g.header.isEmpty() && g.rows.empty()) << k.what;
        EXPECT_TRUE(user_text::latin_words(g.error).isEmpty()) << g.error.toStdString();
    }
}

// ---------------------------------------------------------------- small streams

// A stream under 4096 bytes lies in the mini stream, one of 4096 bytes or
// more (as every small file xlwt writes) in whole sectors: the truth values
// and error codes read alike in both.
TEST(XlsReader, TruthValuesReadAtEveryStreamSizeAroundTheMiniStreamCutOff)
{
    QTemporaryDir dir;
    Book book;
    Sheet& s = book.add(QStringLiteral("表"), 3, 3);
    for (int c = 0; c < 3; ++c) book.text(s, 0, c, QStringList{"序号", "合格", "值"}[c]);
    book.integer(s, 1, 0, 1);
    book.boolerr(s, 1, 1, 1);
    book.boolerr(s, 1, 2, 0x07, true);
    book.integer(s, 2, 0, 2);
    book.boolerr(s, 2, 1, 0);
    book.boolerr(s, 2, 2, 0x2A, true);
    ASSERT_LT(book.stream().size(), 4095);
    for (quint32 size : {4095u, 4096u, 4097u}) {
        xls_fixture::Tweaks t;
        t.pad_to = size;
        const sheet_grid::Grid g = read_first(write_book(dir, book, t));
        EXPECT_TRUE(g.ok()) << size << ": " << g.error.toStdString();
        EXPECT_EQ(g.header, (QStringList{"序号", "合格", "值"})) << size;
        EXPECT_EQ(g.rows.lists(), (Rows{{"1", "TRUE", "#DIV/0!"}, {"2", "FALSE", "#N/A"}})) << size;
    }
}

// ---------------------------------------------------------------- days

// Every serial of the table in a date format, as a double (NUMBER), as an RK
// value alone and among others (MULRK), in a built-in format, a format of the
// workbook's own and one with a time: each reads as its day, counted as
// sheet_grid::serial_date counts it. A time format shows the time of day, the
// same numbers in General stay numbers, and a workbook of the 1904 system
// counts from 1904-01-01.
TEST(XlsReader, DaysReadFromTheirSerialNumbers)
{
    QTemporaryDir dir;
    Book book;
    const quint16 builtin = book.format(14), own = book.format(QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")),
                  with_time = book.format(QStringLiteral("yyyy-mm-dd hh:mm")),
                  time = book.format(QStringLiteral("[$-804]h:mm:ss")), builtin_time = book.format(21);
    Sheet& s = book.add(QStringLiteral("日期"), quint32(serial_dates::kCases.size()) + 3, 5);
    for (int c = 0; c < 5; ++c) book.text(s, 0, c, QStringList{"数", "日", "自定", "日时", "多"}[c]);
    Rows expected{{"数", "日", "自定", "日时", "多"}};
    int row = 1;
    for (const serial_dates::Case& k : serial_dates::kCases) {
        const QString day = QString::fromLatin1(k.day);
        book.number(s, row, 0, k.serial);
        book.number(s, row, 1, k.serial, builtin);
        if (xls_fixture::rk(k.serial) && k.serial == std::floor(k.serial))
            book.integer(s, row, 2, qint32(k.serial), own);
        else
            book.number(s, row, 2, k.serial, own);
        if (xls_fixture::rk(k.serial))
            book.numbers(s, row, 3, {k.serial, k.serial}, with_time);
        else
            book.number(s, row, 3, k.serial, with_time), book.number(s, row, 4, k.serial, with_time);
        expected.push_back({QString::number(k.serial, 'g', 17), day, day, day, day});
        ++row;
    }
    book.number(s, row, 0, 1);
    book.number(s, row, 1, 0.75, time);
    book.number(s, row, 2, 45000.5, builtin_time);
    expected.push_back({"1", "18:00:00", "12:00:00", "", ""});

    Book b1904;
    b1904.base1904 = true;
    const quint16 date = b1904.format(14);
    Sheet& t = b1904.add(QStringLiteral("1904"), 5, 1);
    b1904.text(t, 0, 0, QStringLiteral("日"));
    const double serials[] = {0, 1, -1, 35000};
    for (int i = 0; i < 4; ++i) b1904.number(t, i + 1, 0, serials[i], date);

    int wrong = wrong_cells(read_first(write_book(dir, book)), expected);
    wrong += wrong_cells(read_first(write_book(dir, b1904)),
                         Rows{{"日"}, {"1904-01-01"}, {"1904-01-02"}, {"1903-12-31"}, {"1999-10-29"}});
    EXPECT_EQ(wrong, 0);
    const sheet_grid::Grid g = read_first(write_book(dir, book));
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.rows.lists(), Rows(expected.begin() + 1, expected.end()));
}

// ---------------------------------------------------------------- BIFF5

// A workbook of Excel 95: its names and texts in the code page (GBK here),
// its numbers, days and truth values as in BIFF8.
TEST(XlsReader, ABiff5WorkbookReadsInItsCodePage)
{
    QTemporaryDir dir;
    Book book(5, 936);
    const quint16 date = book.format(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
    Sheet& s = book.add(QStringLiteral("数据表"), 3, 4);
    for (int c = 0; c < 4; ++c) book.text(s, 0, c, QStringList{"序号", "名称", "日期", "合格"}[c]);
    book.integer(s, 1, 0, 1);
    book.text(s, 1, 1, QStringLiteral("苏州精密 法兰"));
    book.number(s, 1, 2, 73110, date);
    book.boolerr(s, 1, 3, 1);
    book.number(s, 2, 0, 2.5);
    book.text(s, 2, 1, QStringLiteral("Φ10±0.1"));
    xls_fixture::Tweaks t;
    t.name = QStringLiteral("Book");
    auto opened = xls_reader::Workbook::open(write_book(dir, book, t));
    ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
    EXPECT_EQ(opened.workbook->sheet_names(), QStringList{"数据表"});
    const sheet_grid::Grid g = opened.workbook->read_sheet(0);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(g.header, (QStringList{"序号", "名称", "日期", "合格"}));
    EXPECT_EQ(g.rows.lists(), (Rows{{"1", "苏州精密 法兰", "2100-03-01", "TRUE"}, {"2.5", "Φ10±0.1", "", ""}}));
}

// ---------------------------------------------------------------- memory

// The peak of this process's resident memory, in MB.
long peak_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// 130,000 cells that all show one 15,000-character shared string (a file of
// some 2 MB) would take 3.9 GB as cells: the sheet is refused once its texts
// pass sheet_grid::kMaxTableChars, with no more memory than that bound and
// no exception out of the reader; the workbook's next sheet reads after it.
// Read in a process of its own, whose peak memory is told.
TEST(XlsReader, ASheetRepeatingOneLongStringIsRefusedAtTheBoundOfItsTexts)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the test leaves";
#endif
    QTemporaryDir dir;
    Book book;
    Sheet& s = book.add(QStringLiteral("表"), 1301, 100);
    for (int c = 0; c < 100; ++c) book.text(s, 0, c, QStringLiteral("列%1").arg(c + 1));
    const QString text = long_text(kLatin, 15000);
    for (int r = 1; r <= 1300; ++r)
        for (int c = 0; c < 100; ++c) book.text(s, r, c, text);
    Sheet& small = book.add(QStringLiteral("小"), 1, 1);
    book.text(small, 0, 0, QStringLiteral("名"));
    const QString path = write_book(dir, book);
    std::printf("the workbook: %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));

    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The address space in use and 3 GB more: the 3.9 GB the cells would take do not fit.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) _exit(2);
        const rlim_t used = rlim_t(statm.readAll().split(' ').first().toLongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{used + (rlim_t(3) << 30), used + (rlim_t(3) << 30)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const long before = peak_mb();
        auto opened = xls_reader::Workbook::open(path);
        if (!opened.workbook) _exit(2);
        sheet_grid::Grid g, next;
        try {
            g = opened.workbook->read_sheet(0);
        } catch (...) {
            std::fprintf(stderr, "an exception left the reader at a peak of %ld MB\n", peak_mb());
            _exit(4);
        }
        std::fprintf(stderr, "peak memory: %ld MB before the reading, %ld MB after\n", before, peak_mb());
        const QString expected =
            sheet_grid::error_text(path, QStringLiteral("表"), QString(), sheet_grid::too_much_text());
        if (g.error != expected) {
            std::fprintf(stderr, "%s\n", g.ok() ? "the sheet was read whole" : qPrintable(g.error));
            _exit(1);
        }
        // The next sheet reads all the same.
        next = opened.workbook->read_sheet(1);
        if (next.header != QStringList{QStringLiteral("名")}) {
            std::fprintf(stderr, "the next sheet: %s\n", qPrintable(next.error));
            _exit(5);
        }
        _exit(peak_mb() - before < 1536 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the reading ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: not refused as too much text; 3: more than 1.5 GB taken; 4: an exception; 5: the next sheet not read";
}

// A sheet of as many cells as a table may hold, as a real one holds them
// (texts of the shared table and numbers), reads whole. The sheet is one
// answer of the reading program, which takes the sanitizers' build some
// twenty seconds to take in, and minutes with every core of the machine busy:
// it is given time enough that only a reading that hangs runs out of it.
TEST(XlsReader, ASheetAtTheCellLimitReads)
{
    const ReaderSeconds wide(300);
    QTemporaryDir dir;
    constexpr int kRows = 50'000, kColumns = 100;
    static_assert(qint64(kRows) * kColumns == sheet_grid::kMaxCells);
    Book book;
    Sheet& s = book.add(QStringLiteral("大表"), kRows, kColumns);
    for (int c = 0; c < kColumns; ++c) book.text(s, 0, c, QStringLiteral("列%1").arg(c + 1));
    QList<double> numbers;
    for (int c = 10; c < kColumns; ++c) numbers << c * 0.25;
    for (int r = 1; r < kRows; ++r) {
        book.integer(s, r, 0, r);
        for (int c = 1; c < 10; ++c) book.text(s, r, c, QStringLiteral("苏州精密零件%1").arg((r * 7 + c) % 500));
        book.numbers(s, r, 10, numbers);
    }
    const sheet_grid::Grid g = read_first(write_book(dir, book));
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    ASSERT_EQ(g.rows.size(), kRows - 1);
    EXPECT_EQ(g.header.value(99), QStringLiteral("列100"));
    for (qsizetype r : {0, 24'999, kRows - 2}) {
        const QStringList row = g.rows[r];
        EXPECT_EQ(row.value(0), QString::number(r + 1));
        EXPECT_EQ(row.value(9), QStringLiteral("苏州精密零件%1").arg(((r + 1) * 7 + 9) % 500));
        EXPECT_EQ(row.value(99), QStringLiteral("24.75"));
    }
}

}  // namespace
