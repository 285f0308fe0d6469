// The .xls reader on workbooks the test writes as the spreadsheet programs
// write them: long texts over CONTINUE records, small streams, days from
// their serial numbers, the older BIFF5, and sheets whose texts multiply.
#include "platform/sheets/xls_reader.h"

#include "support/docx_fixture.h"
#include "support/reader_seconds.h"
#include "support/serial_dates.h"
#include "support/sheet_reading.h"
#include "support/user_text.h"
#include "support/workbook_fixture.h"
#include "support/xls_encryption.h"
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
    return sheet_reading::first_sheet<xls_reader::Workbook>(path);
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

int cell_count(const Rows& rows)
{
    int n = 0;
    for (const QStringList& row : rows) n += int(row.size());
    return n;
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

// A text the workbook does not hold whole, a shared string it lacks, a text
// that is no UTF-16, a formula whose text result never comes and one whose
// result is of no known kind: the sheet is refused with the cell, never read
// with another value.
TEST(XlsReader, ACellThatCannotBeReadIsRefusedWithItsCell)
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
    // A third row whose formula's result is a text without its STRING
    // record, or of a kind 7 the format has not.
    auto formula_of = [&](quint8 kind) {
        Book book = book_with(QStringLiteral("甲"));
        book.sheet(0).rows = 3;
        book.integer(book.sheet(0), 2, 0, 2);
        book.formula_result(book.sheet(0), 2, 1, kind);
        book.integer(book.sheet(0), 2, 2, 3);
        return xls_fixture::compound(book.stream());
    };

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
        {"a formula's text never comes", formula_of(0),
         QStringLiteral("文件“坏.xls”，工作表“表”，单元格B3：公式没有保存的结果，请在能计算公式的电子表格程序中保存该"
                        "工作簿后再导入")},
        {"a formula's result of no kind", formula_of(7),
         QStringLiteral("文件“坏.xls”，工作表“表”，单元格B3：公式的结果无法识别，文件已损坏")},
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

// ---------------------------------------------------------------- formulas

// A shared formula's SHRFMLA record, as it lies between the first FORMULA of
// its range and that formula's STRING: the range, then the tokens (=1).
QByteArray shared_formula(quint16 first_row, quint16 last_row, quint8 column)
{
    QByteArray b;
    xls_fixture::put16(b, first_row);
    xls_fixture::put16(b, last_row);
    b += char(column);
    b += char(column);
    b += char(0);
    b += char(last_row - first_row + 1);
    xls_fixture::put16(b, 3);
    b += QByteArray("\x1E\x01\x00", 3);
    return xls_fixture::record(0x04BC, b);
}

// Every kind of result a FORMULA record keeps, of BIFF8 and of BIFF5, reads
// as the .xlsx reader reads a stored result: a number (in a date or a time
// format a day or a time), a text in the STRING record after it (going on
// in CONTINUE records; behind a shared formula's record), a truth value, an
// error code and an empty text. A formula in the first column keeps its row.
TEST(XlsReader, FormulasReadAsTheResultsTheirProgramComputed)
{
    QTemporaryDir dir;
    // FORMULA records as every writer writes them, and of the type of BIFF3
    // and BIFF4 (0x0406) as some writers put them into later sheets.
    for (const quint16 type : {quint16(0x0006), quint16(0x0406)}) {
        const QString long_result = long_text(kChinese, 9000);
        Book book;
        book.formula_type = type;
        const quint16 day = book.format(14), time = book.format(QStringLiteral("hh:mm:ss"));
        Sheet& s = book.add(QStringLiteral("公式"), 11, 2);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.formula(s, 0, 1, QStringLiteral("结果"));
        book.formula(s, 1, 0, 1);
        book.formula(s, 1, 1, 2.5);
        book.formula(s, 2, 0, QStringLiteral("客户3"));
        book.formula(s, 2, 1, QStringLiteral("客户3"), shared_formula(2, 3, 1));
        book.formula(s, 3, 0, 3);
        book.formula(s, 3, 1, long_result);
        book.formula(s, 4, 0, 4);
        book.formula_result(s, 4, 1, 1, 1);
        book.formula(s, 5, 0, 5);
        book.formula_result(s, 5, 1, 1, 0);
        book.formula(s, 6, 0, 6);
        book.formula_result(s, 6, 1, 2, 0x07);
        book.formula(s, 7, 0, 7);
        book.formula_result(s, 7, 1, 3);
        book.formula(s, 8, 0, 8);
        book.formula(s, 8, 1, 46086, day);
        book.formula(s, 9, 0, 9);
        book.formula(s, 9, 1, 0.375, time);
        book.formula_result(s, 10, 0, 2, 0x2A);
        book.formula(s, 10, 1, 1.0 / 3);
        const Rows expected{{"序号", "结果"},
                            {"1", "2.5"},
                            {"客户3", "客户3"},
                            {"3", long_result},
                            {"4", "TRUE"},
                            {"5", "FALSE"},
                            {"6", "#DIV/0!"},
                            {"7", ""},
                            {"8", "2026-03-05"},
                            {"9", "09:00:00"},
                            {"#N/A", "0.333333333333333"}};

        Book old(5, 936);
        old.formula_type = type;
        Sheet& t = old.add(QStringLiteral("旧"), 4, 2);
        old.text(t, 0, 0, QStringLiteral("名称"));
        old.text(t, 0, 1, QStringLiteral("值"));
        old.formula(t, 1, 0, QStringLiteral("苏州精密 法兰"));
        old.formula(t, 1, 1, 12.5);
        old.formula(t, 2, 0, QStringLiteral("轴套"));
        old.formula_result(t, 2, 1, 1, 1);
        old.formula(t, 3, 0, QStringLiteral("垫圈"));
        old.formula_result(t, 3, 1, 3);
        const Rows expected_old{{"名称", "值"}, {"苏州精密 法兰", "12.5"}, {"轴套", "TRUE"}, {"垫圈", ""}};
        xls_fixture::Tweaks book5;
        book5.name = QStringLiteral("Book");

        const sheet_grid::Grid g = read_first(write_book(dir, book));
        const sheet_grid::Grid g5 = read_first(write_book(dir, old, book5));
        const int wrong = wrong_cells(g, expected), wrong5 = wrong_cells(g5, expected_old);
        EXPECT_EQ(wrong, 0) << wrong << " of " << cell_count(expected) << " BIFF8 cells wrong of record type " << type
                            << " " << g.error.toStdString();
        EXPECT_EQ(wrong5, 0) << wrong5 << " of " << cell_count(expected_old) << " BIFF5 cells wrong of record type "
                             << type << " " << g5.error.toStdString();
        EXPECT_EQ(g.rows.size(), qsizetype(expected.size()) - 1);
        EXPECT_EQ(g5.rows.size(), qsizetype(expected_old.size()) - 1);
    }
}

// The same kinds of result as LibreOffice computes and writes them, shared
// formulas and an array formula among them, over rows whose first cell is a
// formula.
TEST(XlsReader, FormulasOfAWorkbookTheOfficeProgramWritesReadAsItsResults)
{
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("公式.xlsx"));
    lxw_workbook* wb = workbook_new(source.toUtf8().constData());
    ASSERT_TRUE(wb);
    lxw_format* day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm:ss");
    lxw_format* elapsed = workbook_add_format(wb);
    format_set_num_format(elapsed, "[h]:mm:ss");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "客户");
    const QStringList heads{"序号", "名称", "倍数", "真", "错", "空", "日", "时", "长", "累计"};
    for (int c = 0; c < heads.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads[c].toUtf8().constData(), nullptr);
    Rows expected{heads};
    for (int r = 1; r <= 4; ++r) {
        const QByteArray n = QByteArray::number(r + 1);
        const auto put = [&](int c, const QByteArray& f, lxw_format* format = nullptr) {
            worksheet_write_formula(ws, lxw_row_t(r), lxw_col_t(c), f.constData(), format);
        };
        put(0, "=ROW()-1");
        put(1, "=\"客户\"&ROW()");
        put(2, "=A" + n + "*2");
        put(3, "=A" + n + "<2");
        put(4, r % 2 ? "=1/0" : "=NA()");
        put(5, "=\"\"");
        put(6, "=DATE(2026,3,4)+A" + n, day);
        put(7, "=TIME(9,0,A" + n + ")", time);
        put(8, "=REPT(\"中\",9000)");
        put(9, "=A" + n + "*1.0625", elapsed);
        expected.push_back({QString::number(r), QStringLiteral("客户%1").arg(r + 1), QString::number(r * 2),
                            r < 2 ? "TRUE" : "FALSE", r % 2 ? "#DIV/0!" : "#N/A", "",
                            QStringLiteral("2026-03-%1").arg(4 + r, 2, 10, QChar(u'0')),
                            QStringLiteral("09:00:%1").arg(r, 2, 10, QChar(u'0')), QString(9000, QChar(u'中')),
                            QStringList{"25:30:00", "51:00:00", "76:30:00", "102:00:00"}[r - 1]});
    }
    worksheet_write_array_formula(ws, 5, 0, 5, 0, "{=SUM(A2:A5*2)}", nullptr);
    worksheet_write_string(ws, 5, 1, "合计", nullptr);
    expected.push_back({"20", "合计"});
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    // The office program computes each formula as it loads the workbook.
    ASSERT_EQ(workbook::drop_formula_results(source, "xl/worksheets/sheet1.xml"), 41);
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), dir.path());
    ASSERT_FALSE(xls.isEmpty());

    const sheet_grid::Grid g = read_first(xls);
    const int wrong = wrong_cells(g, expected);
    EXPECT_EQ(wrong, 0) << wrong << " of " << cell_count(expected) << " cells wrong " << g.error.toStdString();
    EXPECT_EQ(g.rows.size(), 5);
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

// A BIFF5 workbook of a Macintosh code page reads its texts as that code
// page has them, where the system can read it; one it cannot read is refused
// with its number.
TEST(XlsReader, ABiff5WorkbookOfAMacCodePageReadsItsTexts)
{
    const struct Case {
        quint16 page;
        QByteArray bytes;  // a text of the workbook
        const char* text;  // what it reads; null: the page is refused
    } cases[] = {
        {10000, "\x80\x81\x82", "ÄÅÇ"}, {10001, "\x82\xA0", "あ"},      {10002, "\xA4\xA4\xA4\xE5", "中文"},
        {10003, "\xB0\xA1", "가"},      {10007, "\x80\x81", "АБ"},      {10008, "\xD6\xD0\xCE\xC4", "中文"},
        {10017, "\xB4\xA0", "і†"},      {10029, "\x80\x81\x82", "ÄĀā"}, {10006, "\x80", nullptr},
        {10079, "\xA0\xDC", nullptr},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        Book book(5, k.page);
        Sheet& s = book.add(QStringLiteral("Sheet1"), 2, 1);
        book.text(s, 0, 0, QStringLiteral("name"));
        book.text(s, 1, 0, QString::fromLatin1(k.bytes));
        xls_fixture::Tweaks t;
        t.name = QStringLiteral("Book");
        const sheet_grid::Grid g = read_first(write_book(dir, book, t));
        if (!k.text) {
            EXPECT_TRUE(g.error.endsWith(QStringLiteral("不支持工作簿的代码页（%1）").arg(k.page)))
                << g.error.toStdString();
            continue;
        }
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(g.rows.lists(), (Rows{{QString::fromUtf8(k.text)}}));
    }
}

// A workbook whose file ends inside its last sector (as some writers leave
// it) reads as if that sector were filled up with zeros; one whose file does
// not reach its last sector at all is refused as cut short.
TEST(XlsReader, AFileEndingInsideItsLastSectorReadsAndOneShortOfASectorIsRefused)
{
    QTemporaryDir dir;
    // A text as long as makes the stream end 247 bytes before its last
    // sector does, its sheet's last records in that sector.
    const auto book_of = [](int length) {
        Book book;
        Sheet& s = book.add(QStringLiteral("短"), 3, 2);
        book.label(s, 0, 0, QStringLiteral("序号"));
        book.label(s, 0, 1, QStringLiteral("文本"));
        book.integer(s, 1, 0, 1);
        book.label(s, 1, 1, long_text(kLatin, length));
        book.integer(s, 2, 0, 2);
        book.label(s, 2, 1, QStringLiteral("末"));
        return book.stream();
    };
    const int base = 4400;
    const int length = base + int((512 + 265 - book_of(base).size() % 512) % 512);
    const QByteArray stream = book_of(length);
    ASSERT_EQ(stream.size() % 512, 265);
    xls_fixture::Tweaks t;
    t.pad_to = 0;
    const QByteArray whole = xls_fixture::compound(stream, t);
    const Rows expected{{"序号", "文本"}, {"1", long_text(kLatin, length)}, {"2", "末"}};
    const QString path = dir.filePath(QStringLiteral("短.xls"));

    ASSERT_TRUE(xls_fixture::write(path, whole.left(whole.size() - 247)));
    const sheet_grid::Grid g = read_first(path);
    EXPECT_EQ(wrong_cells(g, expected), 0) << g.error.toStdString();

    ASSERT_TRUE(xls_fixture::write(path, whole.left(whole.size() - 247 - 512)));
    const sheet_grid::Grid cut = read_first(path);
    EXPECT_TRUE(cut.error.contains(QStringLiteral("工作簿不完整，文件可能被截断"))) << cut.error.toStdString();
}

// ---------------------------------------------------------------- encrypted workbooks

// A workbook encrypted with the password Excel uses when the user gave none,
// by each scheme of the format, reads whole (a long shared string and the
// sheets after the globals lying in many 1024-byte blocks of the key, a
// sheet's place in BOUNDSHEET kept plain); encrypted with another password it
// is refused as it always was. LibreOffice, which opens such a workbook
// unasked as Excel does, reads the same cells from the same files.
TEST(XlsReader, AWorkbookEncryptedWithTheDefaultPasswordReadsWhole)
{
    using xls_encryption::Scheme;
    QTemporaryDir dir;
    const QString long_name = long_text(kChinese, 3000);
    auto make = [&](int biff, Scheme scheme, const std::string& password, const QString& name) {
        Book book(biff, 936);
        Sheet& first = book.add(QStringLiteral("检验"), 4, 3);
        for (int c = 0; c < 3; ++c) book.text(first, 0, c, QStringList{"序号", "名称", "尺寸"}[c]);
        book.integer(first, 1, 0, 1);
        book.text(first, 1, 1, long_name);
        book.number(first, 1, 2, 10.05);
        book.integer(first, 2, 0, 2);
        book.text(first, 2, 1, QStringLiteral("法兰"));
        book.number(first, 2, 2, -0.125);
        book.integer(first, 3, 0, 3);
        book.label(first, 3, 1, QStringLiteral("轴套"));
        book.formula(first, 3, 2, 7.5);
        Sheet& second = book.add(QStringLiteral("其他"), 1, 1);
        book.text(second, 0, 0, QStringLiteral("备注"));
        xls_fixture::Tweaks t;
        if (biff == 5) t.name = QStringLiteral("Book");
        const QString path = dir.filePath(name + QStringLiteral(".xls"));
        EXPECT_TRUE(xls_fixture::write(
            path, xls_fixture::compound(xls_encryption::encrypt(book.stream(), scheme, password, biff), t)));
        return path;
    };
    const Rows expected{
        {"序号", "名称", "尺寸"}, {"1", long_name, "10.05"}, {"2", "法兰", "-0.125"}, {"3", "轴套", "7.5"}};
    const struct Case {
        const char* what;
        int biff;
        Scheme scheme;
    } cases[] = {
        {"rc4", 8, Scheme::Rc4},           {"cryptoapi", 8, Scheme::CryptoApi}, {"cryptoapi40", 8, Scheme::CryptoApi40},
        {"xor8", 8, Scheme::Xor},          {"xor5", 5, Scheme::Xor},
    };
    // LibreOffice reads CryptoAPI keys of 128 bits only.
    QStringList defaults;
    std::vector<const char*> office_cases;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = make(c.biff, c.scheme, std::string(biff_crypto::kDefaultPassword), QString::fromLatin1(c.what));
        if (c.scheme != Scheme::CryptoApi40) defaults << path, office_cases.push_back(c.what);
        auto opened = xls_reader::Workbook::open(path);
        ASSERT_TRUE(opened.workbook) << opened.error.toStdString();
        EXPECT_EQ(opened.workbook->sheet_names(), (QStringList{"检验", "其他"}));
        const sheet_grid::Grid g = opened.workbook->read_sheet(0);
        EXPECT_EQ(wrong_cells(g, expected), 0) << g.error.toStdString();
        EXPECT_EQ(opened.workbook->read_sheet(1).header, QStringList{"备注"});

        const QString other = make(c.biff, c.scheme, "Quenvor", QString::fromLatin1(c.what) + QStringLiteral("-other"));
        const auto refused = xls_reader::Workbook::open(other);
        const QString error = refused.workbook ? refused.workbook->read_sheet(0).error : refused.error;
        EXPECT_TRUE(error.contains(QStringLiteral("工作簿已加密（受密码保护）"))) << error.toStdString();
    }

    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const auto office = sheet_reading::xlsx_cells_all(defaults);
    for (int i = 0; i < defaults.size(); ++i) {
        SCOPED_TRACE(office_cases[std::size_t(i)]);
        const Rows& cells = office[std::size_t(i)];
        ASSERT_EQ(cells.size(), 4u);
        EXPECT_EQ(cells[0], expected[0]);
        EXPECT_EQ(cells[1].value(1), long_name);
        EXPECT_EQ(cells[2], expected[2]);
    }
}

// A FILEPASS record whose values the format forbids (a scheme or version it
// does not know, a key size RC4 has not, an algorithm other than RC4 and
// SHA-1, a salt or verifier hash of another size, a record cut short) is
// damage, not a password: told as a damaged encrypted workbook.
TEST(XlsReader, ADamagedFilepassRecordIsToldAsDamage)
{
    using xls_encryption::Scheme;
    QTemporaryDir dir;
    const std::string password(biff_crypto::kDefaultPassword);
    const QByteArray rc4 = xls_encryption::Encrypter(Scheme::Rc4, password, 8).filepass();
    const QByteArray cryptoapi = xls_encryption::Encrypter(Scheme::CryptoApi, password, 8).filepass();
    const QByteArray xor8 = xls_encryption::Encrypter(Scheme::Xor, password, 8).filepass();
    // The CryptoAPI body: its type, version and flags, the header's size, the
    // header (its key size 16 bytes in), then the salt's size and the salt,
    // the verifier and its hash's size.
    const qsizetype header = 14, verifier = header + qsizetype(quint8(cryptoapi[10]) | quint8(cryptoapi[11]) << 8);
    const auto with = [](QByteArray b, qsizetype at, quint32 v) {
        xls_fixture::set32(b, int(at), v);
        return b;
    };
    QByteArray unknown_type = rc4, unknown_version = rc4;
    unknown_type[0] = 2;
    unknown_version[2] = 5;
    const struct Case {
        const char* what;
        int biff;
        QByteArray filepass;
    } cases[] = {
        {"an empty record", 8, QByteArray()},
        {"a scheme the format does not know", 8, unknown_type},
        {"an RC4 version the format does not know", 8, unknown_version},
        {"an RC4 record cut short", 8, rc4.left(30)},
        {"a CryptoAPI record cut short", 8, cryptoapi.left(verifier + 30)},
        {"a CryptoAPI key of 7 bits", 8, with(cryptoapi, header + 16, 7)},
        {"a CryptoAPI key of 256 bits", 8, with(cryptoapi, header + 16, 256)},
        {"AES in place of RC4", 8, with(cryptoapi, header + 8, 0x660E)},
        {"MD5 in place of SHA-1", 8, with(cryptoapi, header + 12, 0x8003)},
        {"a salt of 8 bytes", 8, with(cryptoapi, verifier, 8)},
        {"a verifier hash of 16 bytes", 8, with(cryptoapi, verifier + 36, 16)},
        {"an XOR record cut short", 8, xor8.left(3)},
        {"a BIFF5 XOR record cut short", 5, xor8.mid(2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book book(c.biff, 936);
        Sheet& s = book.add(QStringLiteral("表"), 2, 1);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.integer(s, 1, 0, 1);
        const QByteArray plain = book.stream();
        const qsizetype bof_end = 4 + qsizetype(quint8(plain[2]) | quint8(plain[3]) << 8);
        xls_fixture::Tweaks t;
        if (c.biff == 5) t.name = QStringLiteral("Book");
        const QString path = dir.filePath(QStringLiteral("加密.xls"));
        ASSERT_TRUE(xls_fixture::write(
            path, xls_fixture::compound(
                      plain.left(bof_end) + xls_fixture::record(0x002F, c.filepass) + plain.mid(bof_end), t)));
        const auto opened = xls_reader::Workbook::open(path);
        const QString error = opened.workbook ? opened.workbook->read_sheet(0).error : opened.error;
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件“加密.xls”"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("加密的工作簿已损坏（"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("密码"))) << error.toStdString();
        EXPECT_TRUE(user_text::latin_words(error).isEmpty()) << error.toStdString();
    }
}

// A compound file's names compare without letter case: the stream of a
// BIFF8 workbook and that of a BIFF5 one are found however their names are
// written.
TEST(XlsReader, TheWorkbookStreamIsFoundInAnyLetterCase)
{
    QTemporaryDir dir;
    for (const auto& [biff, name] : {std::pair{8, "Workbook"}, std::pair{8, "WORKBOOK"}, std::pair{8, "workbook"},
                                     std::pair{5, "Book"}, std::pair{5, "BOOK"}, std::pair{5, "book"}}) {
        Book book(biff, 936);
        Sheet& s = book.add(QStringLiteral("表"), 2, 2);
        book.text(s, 0, 0, QStringLiteral("序号"));
        book.text(s, 0, 1, QStringLiteral("名称"));
        book.integer(s, 1, 0, 1);
        book.text(s, 1, 1, QStringLiteral("甲"));
        xls_fixture::Tweaks t;
        t.name = QString::fromLatin1(name);
        const sheet_grid::Grid g = read_first(write_book(dir, book, t));
        EXPECT_EQ(wrong_cells(g, Rows{{"序号", "名称"}, {"1", "甲"}}), 0) << name << ": " << g.error.toStdString();
    }
}

// A workbook of Excel 2.x, 3.0 or 4.0 is a bare stream of records, no
// compound file: it is told as what it is, and a file of neither kind as no
// compound file.
TEST(XlsReader, AWorkbookOfExcel4OrEarlierIsToldAsSuch)
{
    QTemporaryDir dir;
    // The BOF record of its version (its version number, the kind of sheet:
    // a worksheet or a workbook, and from BIFF3 on its build), then EOF.
    const auto biff = [](quint16 bof, quint16 kind) {
        QByteArray b;
        xls_fixture::put16(b, bof == 0x0009 ? 0x0002 : 0);
        xls_fixture::put16(b, kind);
        if (bof != 0x0009) xls_fixture::put16(b, 0x0DBB);
        return xls_fixture::record(bof, b) + xls_fixture::record(0x000A, {});
    };
    const QString older = QStringLiteral("是Excel 4.0或更早版本的工作簿，不能读取，请先另存为.xls或.xlsx");
    const struct Case {
        const char* what;
        QByteArray file;
        QString error;
    } cases[] = {
        {"Excel 2.1", biff(0x0009, 0x0010), older},
        {"Excel 3.0", biff(0x0209, 0x0010), older},
        {"Excel 4.0", biff(0x0409, 0x0010), older},
        {"an Excel 4.0 workbook", biff(0x0409, 0x0100), older},
        {"a text", QByteArray("序号,名称\r\n1,甲\r\n"), QStringLiteral("不是.xls工作簿（不是复合文档）")},
    };
    for (const Case& k : cases) {
        const QString path = dir.filePath(QStringLiteral("旧.xls"));
        ASSERT_TRUE(xls_fixture::write(path, k.file));
        EXPECT_EQ(read_first(path).error, QStringLiteral("文件“旧.xls”：") + k.error) << k.what;
    }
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
