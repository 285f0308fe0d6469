// The reading of the import window: CSV files in each encoding and their
// line ends, workbooks with their sheet names and cell kinds, the reader the
// spreadsheet version chooses, the WPS roads, damaged files, and the colours
// of inspection records.
#include "exchange/excel_input.h"

#include "platform/desktop/dialogs.h"
#include "platform/sheets/workbook_crypto.h"
#include "support/csv_encodings.h"
#include "support/docx_fixture.h"
#include "support/drawing_fixture.h"
#include "support/package_encryption.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/workbook_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

using csv_encodings::gb18030;
using csv_encodings::utf16_with_mark;

// A workbook of one sheet named "数据", every cell a string.
bool write_sheet(const QString& path, const Rows& rows)
{
    // The workbook is only built in memory here; the caller gets false when it cannot be created.
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "数据");
    // Empty texts are skipped, so the file holds no cell there rather than an empty string. A
    // reader has to fill such gaps itself, also at the end of a row.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r].at(c).isEmpty())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r].at(c).toUtf8().constData(), nullptr);
    // Closing is what writes the file, and it also frees the workbook and its sheet, so neither
    // pointer may be used afterwards. A write failure shows up only in this result.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// GoogleTest builds a new fixture object for each test, so the folder, the recorded dialogs and
// the shell start afresh. Within one test the recorder keeps adding up, which is why the loops
// below clear it before each case.
class ExcelInput : public ::testing::Test {
protected:
    // Truncation lets a test rewrite the same name and reuse the path it already holds. The file
    // is closed, and so flushed, as the QFile leaves scope, so the content is complete for the
    // caller. The check is an EXPECT because a fatal ASSERT cannot stand in a function that
    // returns a value.
    QString write_file(const QString& name, const QByteArray& bytes)
    {
        QFile f(home.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }
    // The defaults, version 16 without WPS, give a reader to both .xls and .xlsx, so a test names
    // a version only when the choice of reader matters. Captions and keys stay at their defaults
    // and are filled in by the tests that need them.
    excel_input::Setting setting(const QString& path, int columns, int version = 16, bool wps = false)
    {
        excel_input::Setting s;
        s.path = path;
        s.version = version;
        s.column_count = columns;
        s.wps = wps;
        return s;
    }
    // The first n texts of every listed row.
    static Rows texts(const excel_input::Reading& r, int n)
    {
        Rows out;
        for (const saving::ListRow& row : r.rows) {
            QStringList t;
            for (int i = 0; i < n; ++i) t << row.text(i);
            out.push_back(t);
        }
        return out;
    }
    // The file opened and, for a workbook that lists sheets, its first sheet loaded, as the window does.
    excel_input::Reading open_and_load(const ShellState& shell, const excel_input::Setting& s)
    {
        // Opening lists the rows of a CSV file at once, but only the sheet names of a workbook. A
        // failed opening leaves the sheet list empty, so its reading is returned as it is and no
        // second call can add another message.
        excel_input::Reading r = excel_input::import_file_open(shell, s);
        if (!r.csv && !r.sheets.isEmpty()) {
            excel_input::Reading loaded = excel_input::sheet_data_load(shell, s, 0);
            // The loaded reading replaces the opened one, so the names are carried over for tests
            // that check sheets and rows together.
            loaded.sheets = r.sheets;
            return loaded;
        }
        return r;
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    // A plain window without inspection columns. Tests that depend on the window either build
    // their own shell or, as RecordColours does, replace this one.
    ShellState shell = test_shell::admin(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));
};

TEST(ExcelInputChoice, ReaderByVersionAndExtension)
{
    using excel_input::Reader;
    // The version is weighed before the extension: the same "xlsx" gives None at 11, Xlsx at 12 to
    // 16 and None again at 17. An extension in capitals is tried only at 16.
    struct Case {
        int version;
        const char* extension;
        Reader reader;
    };
    const std::vector<Case> cases = {
        // Below 12 only binary workbooks are read.
        {0, "xls", Reader::Xls},
        {0, "xlsx", Reader::None},
        {11, "xls", Reader::Xls},
        {11, "xlsx", Reader::None},
        // 12 to 15 read both kinds.
        {12, "xls", Reader::Xls},
        {12, "xlsx", Reader::Xlsx},
        {15, "xls", Reader::Xls},
        {15, "xlsx", Reader::Xlsx},
        // 16 goes by the extension in lower case, and knows no other.
        {16, "xls", Reader::Xls},
        {16, "xlsx", Reader::Xlsx},
        {16, "XLSX", Reader::Xlsx},
        {16, "Xls", Reader::Xls},
        {16, "csv", Reader::None},
        {16, "ods", Reader::None},
        {16, "", Reader::None},
        // Above 16 nothing reads.
        {17, "xls", Reader::None},
        {17, "xlsx", Reader::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(excel_input::reader_for(c.version, QString::fromUtf8(c.extension)), c.reader)
            << c.version << " " << c.extension;

    // The test is on the last letters, in lower case and without the dot: "/d/acsv" counts as CSV
    // while "/d/a.CSV" does not. A name in capitals therefore goes to the workbook readers, which
    // FilesNoReaderTakesGetTheEnvironmentsNotice follows up.
    for (const auto& [path, csv] : std::vector<std::pair<const char*, bool>>{
             {"/d/a.csv", true}, {"/d/acsv", true}, {"/d/a.CSV", false}, {"/d/a.Csv", false}, {"/d/a.csv.xls", false}})
        EXPECT_EQ(excel_input::is_csv(QString::fromUtf8(path)), csv) << path;

    // Text that is no number gives 0, the same as "0". By the table above, such a version still
    // reads .xls but not .xlsx.
    for (const auto& [text, version] :
         std::vector<std::pair<const char*, int>>{{"16", 16}, {"0", 0}, {"12", 12}, {"", 0}, {"excel", 0}})
        EXPECT_EQ(excel_input::version_of(QString::fromUtf8(text)), version) << text;
}

TEST_F(ExcelInput, CsvLinesFieldsAndEncodings)
{
    // The first line of each text is the header and is never listed. In the mixed case "y" and "2"
    // have no comma, so their second column comes back empty. In the last case "  ,x" and ",y" are
    // dropped because a first field of spaces counts as blank, and the empty line at the end adds
    // no row.
    const struct Case {
        const char* what;
        QString text;
        Rows rows;  // the first two columns of each listed row
    } cases[] = {
        {"CR LF", QStringLiteral("序号,名称\r\n1,甲\r\n2,乙\r\n"), {{"1", "甲"}, {"2", "乙"}}},
        {"LF alone", QStringLiteral("序号,名称\n1,甲\n2,乙"), {{"1", "甲"}, {"2", "乙"}}},
        {"CR alone", QStringLiteral("序号,名称\r1,甲\r2,乙\r"), {{"1", "甲"}, {"2", "乙"}}},
        {"mixed: each kind of break ends a line",
         QStringLiteral("a,b\r\n1,x\ny\r\n2\r3,z\n"),
         {{"1", "x"}, {"y", ""}, {"2", ""}, {"3", "z"}}},
        {"quoted fields", QStringLiteral("a,b\r\n\"1,5\",q\r\n7,\"r\"\r\n"), {{"1,5", "q"}, {"7", "r"}}},
        {"blank first fields skipped",
         QStringLiteral("a,b\r\n  ,x\r\n,y\r\n3,z\r\n4,w\r\n\r\n"),
         {{"3", "z"}, {"4", "w"}}},
    };
    // Each text is written in every encoding of the list and must give the same rows, so the
    // encoding has to be found from the bytes alone; the setting says nothing about it.
    for (const Case& k : cases)
        for (const auto& e : csv_encodings::kAll) {
            SCOPED_TRACE(std::string(k.what) + " (" + e.name + ")");
            rec.clear();
            const QString path = write_file(QStringLiteral("导入.csv"), e.encode(k.text));
            // The list has four columns while these files have two. A file narrower than the list
            // is accepted; only a wider one is refused.
            const excel_input::Reading r = excel_input::import_file_open(shell, setting(path, 4));
            EXPECT_TRUE(r.csv);
            EXPECT_EQ(texts(r, 2), k.rows);
            EXPECT_TRUE(r.start_enabled);
            // Every case here lists at least two rows, which is the condition for hiding the box;
            // the next test has the file with a single row.
            EXPECT_TRUE(r.hide_sheet_box);
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
        }
}

TEST_F(ExcelInput, CsvShortAndLongLinesAndTheSheetBox)
{
    // A short line is padded; a long one widens the table, and its fields
    // beyond the header's fill the list's columns after them.
    const QString path = write_file(QStringLiteral("a.csv"), gb18030(QStringLiteral("a,b,c\r\n1\r\n2,x,y,z\r\n")));
    // The header has three fields and the list four columns. "1" is padded with three empty texts,
    // and "2,x,y,z" still fits because its four fields are measured against the list, not the
    // header.
    excel_input::Reading r = excel_input::import_file_open(shell, setting(path, 4));
    EXPECT_EQ(texts(r, 4), (Rows{{"1", "", "", ""}, {"2", "x", "y", "z"}}));

    // Lines before the first that holds a field are no header.
    write_file(QStringLiteral("a.csv"), gb18030(QStringLiteral("\r\n\r\n序号,名称\r\n1,甲,2.5\r\n2,乙\r\n")));
    // The path stays valid because the file is rewritten under the same name. In the row "1,甲,2.5"
    // the third field has no header above it and still lands in the third column.
    r = excel_input::import_file_open(shell, setting(path, 4));
    EXPECT_EQ(texts(r, 4), (Rows{{"1", "甲", "2.5", ""}, {"2", "乙", "", ""}}));

    // One row keeps the sheet box, two hide it.
    write_file(QStringLiteral("a.csv"), gb18030(QStringLiteral("a,b\r\n1,x\r\n")));
    r = excel_input::import_file_open(shell, setting(path, 4));
    EXPECT_EQ(texts(r, 2), (Rows{{"1", "x"}}));
    // Hiding the box and enabling the start are separate outcomes: a single row is enough to start
    // the import but leaves the box in view.
    EXPECT_FALSE(r.hide_sheet_box);
    EXPECT_TRUE(r.start_enabled);
    write_file(QStringLiteral("a.csv"), gb18030(QStringLiteral("a,b\r\n1,x\r\n2,y\r\n")));
    EXPECT_TRUE(excel_input::import_file_open(shell, setting(path, 4)).hide_sheet_box);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(ExcelInput, CsvWithoutRowsOrWiderThanTheListIsRefused)
{
    // Five columns against the list's four, one too many already in the header.
    const QString bulky = QStringLiteral("a,b,c,d,e\r\n1,2,3,4,5\r\n");
    const struct Case {
        const char* what;
        QByteArray bytes;
        const char* cause;  // a part of the message
    } cases[] = {
        {"header only", gb18030(QStringLiteral("a,b\r\n")), "可能你打开的是空表"},
        {"empty", QByteArray(), "可能你打开的是空表"},
        {"wider than the list", gb18030(bulky), "可能你打开的表列数不对"},
        {"wider than the list, UTF-16", utf16_with_mark(bulky), "可能你打开的表列数不对"},
        {"a line wider than the list", gb18030(QStringLiteral("a,b\r\n1,2\r\n3,4,5,6,7\r\n")),
         "有5列，导入列表只有4列"},
        {"bytes invalid in the code page", gb18030(QStringLiteral("a,b\r\n1,")) + "\xFF\r\n", "第2行第2列"},
    };
    // A file that gives no row is told with or without WPS Office.
    for (const Case& k : cases)
        for (const bool wps : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (wps ? " under WPS" : ""));
            rec.clear();
            const QString path = write_file(QStringLiteral("空.csv"), k.bytes);
            const excel_input::Reading r = excel_input::import_file_open(shell, setting(path, 4, 16, wps));
            // Nothing is listed even when earlier lines were good: "1,2" is a valid row in the
            // case of the over-long line, yet the whole file is refused.
            EXPECT_TRUE(r.rows.empty());
            EXPECT_FALSE(r.start_enabled);
            ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
            EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
            EXPECT_EQ(rec.calls[0].caption, excel_input::kErrorTitle);
            // The message has to name the file as well as the cause; the rest of its wording is
            // left open.
            EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("空.csv"))) << rec.calls[0].text.toStdString();
            EXPECT_TRUE(rec.calls[0].text.contains(QString::fromUtf8(k.cause))) << rec.calls[0].text.toStdString();
        }
}

TEST_F(ExcelInput, WorkbookSheetsWithoutTheirMarksAndTheirCells)
{
    const QString path = home.file(QStringLiteral("导入.xlsx"));
    ASSERT_TRUE(workbook::write(path));
    // Five columns is exactly the width of the first sheet, as the refusal with four columns
    // further down shows.
    const excel_input::Reading opened = excel_input::import_file_open(shell, setting(path, 5));
    EXPECT_FALSE(opened.csv);
    EXPECT_EQ(opened.sheets, (QStringList{"ab", "xy", "1"}));
    // For a workbook the box stays, since the sheet to load is still to be chosen from it.
    EXPECT_FALSE(opened.hide_sheet_box);

    // Strings as they stand, numbers in their shortest form, a date, a formula's
    // stored result; the record without a first value is not listed.
    excel_input::Reading r = excel_input::sheet_data_load(shell, setting(path, 5), 0);
    // The numbers 1 and 3 in the first column show the gap left by the record that is dropped. The
    // spaces around 乙 are kept, both in the cell and in the formula's result, and 0.0001 is
    // written out instead of taking an exponent.
    EXPECT_EQ(texts(r, 5), (Rows{{"1", "甲", "1.5", "2026-03-05", "3"}, {"3", "  乙 ", "0.0001", "", "  乙 x"}}));
    EXPECT_TRUE(r.start_enabled);
    // The sheet is chosen by its position in the list of names, so 1 means "xy".
    r = excel_input::sheet_data_load(shell, setting(path, 5), 1);
    EXPECT_EQ(texts(r, 1), (Rows{{"文本"}}));
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

    // A sheet with no record, and one wider than the list.
    const struct Case {
        // Index 2 is the sheet named "1", which has no record. Index 0 is the sheet that loaded
        // above, now refused only because the list has four columns for its five.
        int sheet, columns;
        const char* hint;
    } refused[] = {{2, 5, "可能你打开的是空表"}, {0, 4, "可能你打开的表列数不对"}};
    for (const Case& k : refused) {
        SCOPED_TRACE(k.hint);
        rec.clear();
        r = excel_input::sheet_data_load(shell, setting(path, k.columns), k.sheet);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_FALSE(r.start_enabled);
        ASSERT_EQ(rec.calls.size(), 1u);
        // A refusal while loading a sheet carries the hint title, whereas a refused CSV file
        // carries the error title.
        EXPECT_EQ(rec.calls[0].caption, excel_input::kHintTitle);
        EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("(") + QString::fromUtf8(k.hint) + ")"))
            << rec.calls[0].text.toStdString();
    }

    // The file gone by the time a sheet is chosen.
    rec.clear();
    // sheet_data_load is given only a path and an index, so it has to go back to the file each
    // time. A file that has vanished is told under the program's own caption, not under one of the
    // import titles.
    ASSERT_TRUE(QFile::remove(path));
    r = excel_input::sheet_data_load(shell, setting(path, 5), 0);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_FALSE(r.start_enabled);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("文件不存在，请建立并添加名称"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
}

// An encrypted workbook's key is derived once for the window: for its sheet
// list and for every sheet loaded after it.
TEST_F(ExcelInput, AnEncryptedWorkbooksKeyIsDerivedOnceForTheSheetListAndItsSheets)
{
    const QString plain = home.file(QStringLiteral("导入.xlsx"));
    ASSERT_TRUE(workbook::write(plain));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // This is the widely known default password that spreadsheet programs try by themselves, so
    // the workbook must open without a password being asked for or any message shown.
    const QString path = write_file(QStringLiteral("加密.xlsx"),
                                    package_encryption::encrypted(f.readAll(), package_encryption::Scheme::Agile,
                                                                  QStringLiteral("VelvetSweatshop")));
    excel_input::Setting s = setting(path, 5);
    // The three calls below get the same setting, and the shared pointer in it leads them all to
    // one Keys object. A setting built anew for each call would not carry the derived key over.
    s.keys = std::make_shared<workbook_crypto::Keys>();
    EXPECT_EQ(excel_input::import_file_open(shell, s).sheets, (QStringList{"ab", "xy", "1"}));
    EXPECT_EQ(texts(excel_input::sheet_data_load(shell, s, 0), 2), (Rows{{"1", "甲"}, {"3", "  乙 "}}));
    EXPECT_EQ(texts(excel_input::sheet_data_load(shell, s, 1), 1), (Rows{{"文本"}}));
    // One opening and two sheet loads took place; a count of 2 or 3 would mean that a later call
    // repeated the slow derivation.
    EXPECT_EQ(s.keys->derived(), 1);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(ExcelInput, BinaryWorkbookConvertedByTheOfficeProgram)
{
    // The skip returns from the test at once, so nothing below runs without the converter.
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const QString source = home.file(QStringLiteral("源.xlsx"));
    ASSERT_TRUE(workbook::write(source));
    // The office program computes the formulas as it loads the workbook.
    ASSERT_EQ(workbook::drop_formula_results(source, "xl/worksheets/sheet1.xml"), 2);
    // The part before the colon is the extension of the result and the part after it is the export
    // filter.
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), home.path());
    ASSERT_FALSE(xls.isEmpty());
    // Every version with a reader for binary workbooks, and 17 under WPS, which reads them whatever the version.
    for (const auto& [version, wps] :
         std::vector<std::pair<int, bool>>{{0, false}, {12, false}, {16, false}, {17, true}}) {
        // Version 17 has no reader of its own, as reader_for shows, so its success here rests on
        // the WPS flag alone.
        SCOPED_TRACE(testing::Message() << version << " " << wps);
        rec.clear();
        const excel_input::Reading r = open_and_load(shell, setting(xls, 5, version, wps));
        EXPECT_EQ(r.sheets, (QStringList{"ab", "xy", "1"}));
        // These are the same rows that the .xlsx test expects, so the two readers must agree on
        // dates, number forms, spaces and the dropped record.
        EXPECT_EQ(texts(r, 5), (Rows{{"1", "甲", "1.5", "2026-03-05", "3"}, {"3", "  乙 ", "0.0001", "", "  乙 x"}}));
        EXPECT_TRUE(r.start_enabled);
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    }
}

TEST_F(ExcelInput, FilesNoReaderTakesGetTheEnvironmentsNotice)
{
    const QString good = home.file(QStringLiteral("好.xlsx"));
    ASSERT_TRUE(workbook::write(good));
    // The content is a proper CSV file with two rows, so only the spelling of its extension can
    // keep it from being read.
    const QString upper = write_file(QStringLiteral("大.CSV"), gb18030(QStringLiteral("a,b\r\n1,2\r\n2,3\r\n")));
    const struct Case {
        const char* what;
        QString path;
        int version;
        bool wps;
        // The two notices differ by environment: without WPS only .csv is offered, under WPS .xls
        // as well.
        const char* text;  // nullptr: nothing is said
    } cases[] = {
        {"capital CSV takes the workbook road", upper, 16, false, "64位office只能导入扩展名为.csv中数据"},
        {"capital CSV under WPS", upper, 16, true, nullptr},
        {"version above 16", good, 17, false, "64位office只能导入扩展名为.csv中数据"},
        {"xlsx under WPS with no reader", good, 17, true, "64位office只能导入扩展名为.xls，.csv数据"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        rec.clear();
        // The sheet list comes back empty in each of these cases, so open_and_load stops after
        // opening and the single notice stems from import_file_open.
        const excel_input::Reading r = open_and_load(shell, setting(k.path, 5, k.version, k.wps));
        // False even for 大.CSV, because the check for CSV takes lower case only.
        EXPECT_FALSE(r.csv);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_TRUE(r.sheets.isEmpty());
        EXPECT_FALSE(r.start_enabled);
        if (!k.text) {
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
            continue;
        }
        ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].caption, excel_input::kErrorTitle);
        EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(k.text));
    }

    // Under WPS a .xlsx workbook lists its sheets but loads none, silently.
    rec.clear();
    // At version 16 the opening still lists the names, unlike version 17 in the table above. The
    // two steps are called separately because open_and_load would copy these names into the loaded
    // reading and return only that one.
    const excel_input::Reading listed = excel_input::import_file_open(shell, setting(good, 5, 16, true));
    EXPECT_EQ(listed.sheets, (QStringList{"ab", "xy", "1"}));
    const excel_input::Reading loaded = excel_input::sheet_data_load(shell, setting(good, 5, 16, true), 0);
    EXPECT_TRUE(loaded.rows.empty());
    // With no message shown, the disabled start is the sign that nothing was loaded.
    EXPECT_FALSE(loaded.start_enabled);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(ExcelInput, DamagedWorkbooksAreToldWithTheirCause)
{
    const QString path = home.file(QStringLiteral("坏.xlsx"));
    ASSERT_TRUE(workbook::write(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The intact bytes are kept in memory, since each case below damages the file on disk.
    const QByteArray whole = f.readAll();
    f.close();
    // Cases that swap a single part need a whole workbook to begin with, because the case before
    // them has left the file damaged. The comma in those lambdas makes sure that the rewrite is
    // finished before the part is replaced.
    const auto fresh = [&] { write_file(QStringLiteral("坏.xlsx"), whole); };
    const struct Case {
        const char* what;
        // The functions hold path, whole and fresh by reference and run only in the loop below,
        // while all three are still alive.
        std::function<void()> make;
    } cases[] = {
        {"not a workbook", [&] { write_file(QStringLiteral("坏.xlsx"), "序号,名称\r\n1,2\r\n"); }},
        {"cut short", [&] { write_file(QStringLiteral("坏.xlsx"), whole.left(whole.size() / 2)); }},
        {"shared strings missing",
         [&] { fresh(), workbook::replace_part(path, "xl/sharedStrings.xml", QByteArray()); }},
        {"the sheet's part missing",
         [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", QByteArray()); }},
        {"the sheet's part no XML",
         [&] { fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>"); }},
        {"a formula without its result",
         [&] {
             // The formula A1*2 in C2 has no stored value. The reader does not compute it, which
             // would give 2, but refuses the sheet, so a missing result cannot slip into the list
             // as an empty cell.
             fresh(), workbook::replace_part(path, "xl/worksheets/sheet1.xml",
                                             workbook::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c>"
                                                                 "<c r=\"C2\"><f>A1*2</f></c></row>"));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.make();
        rec.clear();
        const excel_input::Reading r = open_and_load(shell, setting(path, 5));
        EXPECT_TRUE(r.rows.empty());
        EXPECT_FALSE(r.start_enabled);
        // Exactly one message, whichever of the two steps meets the damage; the same fault must
        // not be told at opening and again at loading.
        ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        // Some damage shows when the sheet names are read and some only when the sheet is loaded,
        // so either title is accepted here.
        EXPECT_TRUE(rec.calls[0].caption == excel_input::kErrorTitle || rec.calls[0].caption == excel_input::kHintTitle)
            << rec.calls[0].caption.toStdString();
        EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("坏.xlsx"))) << rec.calls[0].text.toStdString();
    }
}

// An encrypted workbook cut in its directory, or with a count of rounds that
// is no number, is told in the import's box as damage, never as an .xls
// workbook or a password.
TEST_F(ExcelInput, AnEncryptedWorkbookCutOrDamagedIsToldAsDamage)
{
    const QString plain = home.file(QStringLiteral("明.xlsx"));
    ASSERT_TRUE(workbook::write(plain));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const package_encryption::Encrypted e =
        package_encryption::encrypt(f.readAll(), package_encryption::Scheme::Agile, QStringLiteral("VelvetSweatshop"));
    // A copy, so that the two cut cases are still made from the undamaged encryption.
    package_encryption::Encrypted spun = e;
    // "1e9" reads as a number in floating-point notation but is no integer. If the replacement
    // matched nothing, the workbook would stay intact and the third case would fail for want of a
    // message.
    spun.info.replace(R"(spinCount="100000")", R"(spinCount="1e9")");
    const struct Case {
        const char* what;
        // The header of a compound file takes 512 bytes. A cut at 300 falls inside it, while 1290
        // leaves it whole and breaks the directory instead, so the two cuts must be told with
        // different causes.
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"cut in its directory", package_encryption::compound(e).left(1290),
         QStringLiteral("文件“坏.xlsx”：文件不完整或已损坏（复合文档的目录不完整）")},
        {"cut in its header", package_encryption::compound(e).left(300),
         QStringLiteral("文件“坏.xlsx”：文件不完整或已损坏（复合文档的文件头不完整）")},
        {"rounds that are no number", package_encryption::compound(spun),
         QStringLiteral("文件“坏.xlsx”：加密的工作簿已损坏（加密信息所记的散列次数“1e9”不是整数）")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = write_file(QStringLiteral("坏.xlsx"), k.bytes);
        rec.clear();
        const excel_input::Reading r = open_and_load(shell, setting(path, 5));
        EXPECT_TRUE(r.sheets.isEmpty());
        EXPECT_FALSE(r.start_enabled);
        ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].caption, excel_input::kErrorTitle);
        // The whole text is compared here, not a part, so wording that blamed the file format or a
        // password would fail. The conversion to std::string makes a mismatch readable in the test
        // output.
        EXPECT_EQ(rec.calls[0].text.toStdString(), k.text.toStdString());
    }
}

TEST_F(ExcelInput, TemplateSettingsSheetIsListedWithItsAdvice)
{
    const QString path = home.file(QStringLiteral("模板.xlsx"));
    ASSERT_TRUE(workbook::write(path));
    // The advice depends on window and sub-page, so this test passes its own shell instead of the
    // fixture's.
    const ShellState report = test_shell::admin(QStringLiteral("报告设置"), QStringLiteral("模板设置"), "新增");
    const excel_input::Reading r = excel_input::sheet_data_load(report, setting(path, 5), 0);
    EXPECT_EQ(r.rows.size(), 2u);
    // The advice is no refusal: the rows are listed and the import can start all the same.
    EXPECT_TRUE(r.start_enabled);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("建议只导入本窗口导出的数据"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());

    // The template list says nothing.
    rec.clear();
    // Same window, same file and same sheet; only the sub-page differs, so it alone decides
    // whether the advice appears.
    const ShellState list = test_shell::admin(QStringLiteral("报告设置"), QStringLiteral("模板清单"), "新增");
    EXPECT_EQ(excel_input::sheet_data_load(list, setting(path, 5), 0).rows.size(), 2u);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

// The shared drawing A1: two header fields, 直径 10 ±0.1 (inner ±0.05),
// 长度 20 ±0.2 (inner ±0.1), the text item 外观 with the list 良/可, two footer fields.
class RecordColours : public ExcelInput {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        // The three counts are header fields, items and footer fields. Their sum, 7, matches the
        // captions below, and the number and date columns in front make the nine columns of the
        // list.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"),
                                 {2, 3, 2});
    }
    // The clock is set through a free function and so is not part of the fixture object; without
    // this reset, a time set during one test would carry over into the next.
    void TearDown() override { wallclock::set_now(QDateTime()); }
    // The path may be left out by tests that hand their records straight to listed_rows.
    excel_input::Setting record_setting(const QString& path = QString())
    {
        excel_input::Setting s = setting(path, 9);
        s.captions = kCaptions;
        return s;
    }
    // Covers all nine columns, so a colour that strays into a header or footer cell is caught too.
    static std::vector<int> colours(const saving::ListRow& row)
    {
        std::vector<int> out;
        for (int i = 0; i < 9; ++i) out.push_back(row.colour(i));
        return out;
    }
    // Caption (k) stands over list column k + 1, counted from 0: (1) is over column 2, and the
    // items (3) to (5) are over columns 4 to 6.
    const QStringList kCaptions = {"(1)检验员", "(2)班次",       "(3)Φ直径", "(4)L长度",
                                   "(5)▲外观",  "(6)文件夹路径", "(7)审核"};
};

TEST_F(RecordColours, ItemCellsTakeTheirClassColours)
{
    // By the limits of the drawing, 10.12 is over 10.1 and 20.15 lies between 20.1 and 20.2.
    // Further, 9.94 lies between 9.9 and 9.95, and 19.7 is under 19.8. 划伤 is not in the list 良/可
    // and gets 255. A "/" or an empty cell is not measured and stays at 0, which stands for no
    // colour.
    const struct Case {
        QStringList items;  // 直径, 长度, 外观
        std::vector<int> colours;
    } cases[] = {
        {{"10", "20", "良"}, {0, 0, 0}},
        {{"10.12", "20.15", "可"}, {fixture::kAboveUpper, fixture::kAboveInnerUpper, 0}},
        {{"9.94", "19.7", "划伤"}, {fixture::kBelowInnerLower, fixture::kBelowLower, 255}},
        {{"/", "", "良"}, {0, 0, 0}},
    };
    std::vector<QStringList> records;
    for (const Case& k : cases)
        records.push_back(QStringList{"7", "2026-12-01", "张三", "白"} + k.items + QStringList{"路径", "王审"});
    const std::vector<saving::ListRow> rows = excel_input::listed_rows(shell, record_setting(), records);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The texts must come through unchanged; colouring only adds to a row.
        EXPECT_EQ(rows[i].texts.mid(0, 9), records[i]);
        const std::vector<int> c = cases[i].colours;
        // Only columns 4 to 6 may be coloured; the number, date, header and footer cells stay at
        // 0.
        EXPECT_EQ(colours(rows[i]), (std::vector<int>{0, 0, 0, 0, c[0], c[1], c[2], 0, 0}));
    }

    // A drawing without dates numbers the rows 1..n on 1900-01-01, whatever the file held.
    shell.no_date_flag = true;
    // Each record holds "7" and 2026-12-01, so the numbers 1 to 4 and the fixed day can only have
    // been put in by listed_rows. The other seven columns must be left as they were.
    const std::vector<saving::ListRow> undated = excel_input::listed_rows(shell, record_setting(), records);
    ASSERT_EQ(undated.size(), std::size(cases));
    for (std::size_t i = 0; i < undated.size(); ++i) {
        EXPECT_EQ(undated[i].text(0), QString::number(i + 1));
        EXPECT_EQ(undated[i].text(1), excel_input::kNoDateDay);
        EXPECT_EQ(undated[i].texts.mid(2, 7), records[i].mid(2, 7));
    }
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

// The columns' values repeat down a long file: each cell keeps its own
// column's colour for a text another column holds too, and a cell of two
// "-" is told of every time it stands.
TEST_F(RecordColours, ATextRepeatedDownTheFileTakesEachColumnsOwnColour)
{
    std::vector<QStringList> records;
    for (int r = 0; r < 600; ++r) {
        // 300 different values, each used twice: rows 0 and 300 both hold 10.0005. The extra
        // 0.0005 keeps every value clear of the limits 10.05 and 10.1, so rounding cannot tip a
        // comparison.
        const QString value = QString::number(10.0005 + (r % 300) / 1000.0, 'f', 4);  // 10.0005 ... 10.2995
        // The same text goes into the diameter and the length column. At 10.0005 the diameter gets
        // no colour while the length is far below its lower limit of 19.8, so a colour remembered
        // by text alone would be wrong in one of them.
        records.push_back(QStringList{"7", "2026-12-01", "张三", "白", value, value, r % 2 ? "良" : "划伤", "", ""});
    }
    // The same faulty text stands in two records, which is what the two messages at the end depend
    // on.
    records.push_back(QStringList{"8", "2026-12-01", "张三", "白", "1-2-3", "20", "良", "", ""});
    records.push_back(QStringList{"9", "2026-12-01", "张三", "白", "1-2-3", "20", "良", "", ""});
    const std::vector<saving::ListRow> rows = excel_input::listed_rows(shell, record_setting(), records);
    ASSERT_EQ(rows.size(), records.size());
    for (int r = 0; r < 600; ++r) {
        SCOPED_TRACE(r);
        const double v = 10.0005 + (r % 300) / 1000.0;
        // The outer limit is tested first, because a value over 10.1 is over 10.05 as well. Row 49
        // (10.0495) has no colour, rows 50 to 99 (10.0505 to 10.0995) have the inner one, and row
        // 100 (10.1005) has the outer one.
        const int diameter = v > 10.1 ? fixture::kAboveUpper : v > 10.05 ? fixture::kAboveInnerUpper : 0;
        EXPECT_EQ(colours(rows[std::size_t(r)]),
                  (std::vector<int>{0, 0, 0, 0, diameter, fixture::kBelowLower, r % 2 ? 0 : 255, 0, 0}));
    }
    // One message per cell, although the text is the same, and none from the 600 rows before. A
    // result remembered for a repeated text must not swallow its message.
    EXPECT_EQ(rec.texts(), (QStringList{"1-2-3最多只能两个数据", "1-2-3最多只能两个数据"}));
}

TEST_F(RecordColours, BothRoadsColourTheRecordsTheyList)
{
    // The item headings tab1 to tab3 differ from the captions in the setting, and both roads still
    // list the records without a message. The columns are matched by position.
    const Rows sheet = {{"序号", "日期", "检验员", "班次", "tab1", "tab2", "tab3", "文件夹路径", "审核"},
                        {"1", "2026-12-01", "张三", "白", "10.12", "20", "划伤", "", ""},
                        {"2", "2026-12-01", "张三", "白", "10", "19.7", "良", "", ""}};
    // 10.12 is over the diameter's 10.1, and 划伤 is not in the list of allowed texts.
    const std::vector<int> first = {0, 0, 0, 0, fixture::kAboveUpper, 0, 255, 0, 0};
    // Only the length is off: 19.7 is below 19.8.
    const std::vector<int> second = {0, 0, 0, 0, 0, fixture::kBelowLower, 0, 0, 0};

    QString csv;
    // Plain joining is enough because none of these fields holds a comma or a quote.
    for (const QStringList& line : sheet) csv += line.join(',') + "\r\n";
    const QString csv_path = write_file(QStringLiteral("记录.csv"), gb18030(csv));
    // The CSV road gives its coloured rows on opening, whereas the workbook road below needs a
    // sheet to be loaded first.
    excel_input::Reading r = excel_input::import_file_open(shell, record_setting(csv_path));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(colours(r.rows[0]), first);
    EXPECT_EQ(colours(r.rows[1]), second);

    const QString xlsx_path = home.file(QStringLiteral("记录.xlsx"));
    ASSERT_TRUE(write_sheet(xlsx_path, sheet));
    EXPECT_EQ(excel_input::import_file_open(shell, record_setting(xlsx_path)).sheets, QStringList{"数据"});
    r = excel_input::sheet_data_load(shell, record_setting(xlsx_path), 0);
    ASSERT_EQ(r.rows.size(), 2u);
    // The last two fields are empty and write_sheet stores no cell for them, so this also checks
    // that missing cells at the end of a row come back as empty texts.
    EXPECT_EQ(r.rows[0].texts.mid(0, 9), sheet[1]);
    EXPECT_EQ(colours(r.rows[0]), first);
    EXPECT_EQ(colours(r.rows[1]), second);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

}  // namespace
