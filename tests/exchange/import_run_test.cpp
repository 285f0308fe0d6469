// 开始 of the import window: inspection records through the record saver with
// the import's own checks, the mail, process and item pages with the values
// the import sets itself, a failure that undoes the whole import, and a list
// exported to CSV that imports back as it was.
#include "exchange/import_run.h"

#include "data/record_tables.h"
#include "exchange/excel_input.h"
#include "exchange/list_export.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/sheet.h"
#include "saving/customer_savers.h"
#include "startup/login.h"
#include "support/csv_encodings.h"
#include "support/drawing_fixture.h"
#include "support/fake_list_tools.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/sent_outbox.h"
#include "support/shell_builder.h"
#include "support/sql_work.h"
#include "support/table_rows.h"
#include "support/xls_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using import_run::RowEnd;

// Every table of a database file with its rows, for a before-and-after comparison.
QStringList snapshot(const QString& path)
{
    // Tables are taken by name and rows by rowid, so an unchanged file gives an equal list each
    // time. The bracketed table name before each group keeps equal rows of different tables apart
    // in the comparison.
    QStringList out;
    for (const QString& table :
         table_rows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        out << QStringLiteral("[") + table + QStringLiteral("]");
        // Some tables are named after a drawing or a series, so the name is quoted as an
        // identifier, with any quote inside it doubled.
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out << table_rows(path, QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" ORDER BY rowid"));
    }
    return out;
}

// Builds a line of the import list from its cell texts. Colours go by the same index as the texts,
// and lines of pages that do not grade values leave them empty.
saving::ListRow line(const QStringList& texts, std::vector<int> colours = {})
{
    return saving::ListRow{texts, std::move(colours)};
}

// Common ground of the tests below: a program folder with its system and size databases, a
// recorder that collects messages, and the two inputs import_run::run needs besides the rows.
// shell says which window, sub-page and drawing are open, env carries the captions and counts of
// the list on screen. A test fills both, runs the import and compares the outcome of each row, the
// messages and the stored tables. A refused row is left out and the run still commits, while a
// failed one undoes the whole run.
class ImportRun : public ::testing::Test {
protected:
    // The time set in a SetUp lives outside the fixture object, so it is cleared here before
    // another test starts.
    void TearDown() override { wallclock::set_now(QDateTime()); }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    import_run::Environment env;
};

// ---- inspection records -----------------------------------------------------------

// Drawing D1 of series S1: header 炉号, 录入; items 直径 10 ±0.1 (inner ±0.05),
// 长度 20 ±0.2 (inner ±0.1), the text item 外观; footer 审核. Three records of
// 2024-03-01 are stored, and 李四 receives the series' out-of-tolerance mail.
class RecordImport : public ImportRun {
protected:
    void SetUp() override
    {
        // Today is four days after the stored records, so a record dated 2024-03-01 shows that the
        // day comes from its row and not from the clock.
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"));
        fixture::add_drawing(home, fixture::scratch_drawing());
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1', '');"));
        // The item cells of these three records stay NULL, which table_rows prints as ~.
        exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 炉号) VALUES (1, '2024-03-01', 'a'), "
                                                "(2, '2024-03-01', 'b'), (3, '2024-03-01', 'c');"));
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        // D1 has 2 header fields, 3 items and 1 footer field. Together with 序号 and 日期 that makes
        // the 8 columns set below, and a run whose column count differs from record_columns is
        // turned away before its first row.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("D1"), {2, 3, 1});
        env.view.column_count = 8;
        env.view.row_count = 3;
        // The captions start at the first header field, because 序号 and 日期 are not among them. The
        // caption for list column 4 is therefore entry 2, (3)直径.
        env.entry_captions = {"(1)炉号", "(2)录入", "(3)直径", "(4)长度", "(5)▲外观", "(6)审核"};
        env.record_columns = 8;
        env.progress = [this](int row, int rows) { progress.emplace_back(row, rows); };
    }
    // A record of 2024-03-01 with its item cells and their colours (0: inside).
    static saving::ListRow record(const QString& number, const QString& d, const QString& l, const QString& look,
                                  int d_colour = 0, int l_colour = 0, const QString& heat = QStringLiteral("L1"))
    {
        // Indexes 4 and 5 are 直径 and 长度, so the two colours sit there. The last cell, 审核, is left
        // without a text.
        return line({number, QStringLiteral("2024-03-01"), heat, QStringLiteral("Admin"), d, l, look, QString()},
                    {0, 0, 0, 0, d_colour, l_colour, 0, 0});
    }
    QStringList records()
    {
        // Ordered by day and then number, the records read in the order a day's list shows them,
        // whatever order they were written in. Tests that care about the writing order sort by
        // rowid instead.
        return table_rows(home.size_db(), QStringLiteral("SELECT 序号, 日期, 炉号, tab1, tab2, tab3 FROM D1 "
                                                         "ORDER BY 日期, 序号, rowid"));
    }
    QStringList outbox()
    {
        return table_rows(
            home.size_db(),
            QStringLiteral("SELECT 收件人, 主题, 内容, 发送状态, 邮件类型 FROM mail_data ORDER BY 自动编号"));
    }

    std::vector<std::pair<int, int>> progress;
};

TEST_F(RecordImport, DuplicateAndEmptyItemAreToldAndTheRestStored)
{
    const std::vector<saving::ListRow> rows = {
        record("4", "10.12", "20", "良", fixture::kAboveUpper),
        record("03", "10", "20", "良"),  // 序号 3 of that day is taken
        record("7", "", "20", ""),       // 直径 and 外观 empty: only 直径 is named
        record("5", "9.94", "20.3", "良", fixture::kBelowInnerLower, fixture::kAboveUpper),
        record("6", "10", "20", "良", 0, 0, QString()),  // an empty header cell is the saver's affair
    };
    const import_run::Result r = import_run::run(shell, rows, 8, env);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.committed);
    // A refused row does not stop the run: rows 2 and 3 are left out, and the run goes on to store
    // rows 4, 5 and 6 of the drawing's day as if they had not been there.
    EXPECT_EQ(r.rows,
              (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved}));
    EXPECT_EQ(r.saved_count, 3);
    EXPECT_EQ(r.refused_count, 2);
    // Rows are counted from 1 here, so 0 means that no row failed. Refused rows do not count as
    // failures.
    EXPECT_EQ(r.failed_row, 0);
    EXPECT_TRUE(r.failure.isEmpty());

    ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
    // The number is compared as a number, so 03 meets the stored 3, and the message prints it
    // without the zero. The line named is the row's place in the import, not its 序号.
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("日期2024-03-01，序号3已录入，第2行不能导入"));
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("【(3)直径】字段没有数据，第3行不能导入"));
    for (const auto& call : rec.calls) {
        EXPECT_EQ(call.kind, QStringLiteral("notice"));
        // Each refusal is a notice that closes after 1500 ms with no button, so a long import does
        // not wait for an answer at each row.
        EXPECT_EQ(call.timeout_ms, 1500);
        EXPECT_EQ(call.style, dialogs::None);
        EXPECT_EQ(call.caption, dialogs::program_caption());
    }

    // Numbered on within their day, values as listed.
    EXPECT_EQ(records(),
              (QStringList{"1|2024-03-01|a|~|~|~", "2|2024-03-01|b|~|~|~", "3|2024-03-01|c|~|~|~",
                           "4|2024-03-01|L1|10.12|20|良", "5|2024-03-01|L1|9.94|20.3|良", "6|2024-03-01||10|20|良"}));
    // The lines the record list adds, in their class colours.
    ASSERT_EQ(r.saved.size(), 3u);
    EXPECT_EQ(r.saved[0].row.text(0), QStringLiteral("4"));
    // The colours come back with the saved line, index for index, so a line added to the record
    // list shows the same grading as in the import list.
    EXPECT_EQ(r.saved[0].row.colours, (std::vector<int>{0, 0, 0, 0, fixture::kAboveUpper, 0, 0, 0}));
    EXPECT_EQ(r.saved[1].row.colours,
              (std::vector<int>{0, 0, 0, 0, fixture::kBelowInnerLower, fixture::kAboveUpper, 0, 0}));
    // One outbox row for the drawing and day, extended by the second out-of-tolerance record.
    const QStringList mail = outbox();
    ASSERT_EQ(mail.size(), 1);
    // Traced by the tolerances of the drawing: 10.12 is above 10 + 0.1, 9.94 is below the inner
    // limit 10 - 0.05 but still above 9.9, and 20.3 is above 20 + 0.2. Items of one record are
    // joined by ；and the next record is introduced by 下一件.
    EXPECT_EQ(mail[0],
              QStringLiteral("李四\\li@example.com|D1超差数据(03-01)|"
                             "要求值：(3)直径，实际值：10.12，超上偏差；下一件：要求值：(3)直径，实际值：9.94，"
                             "超下内控；要求值：(4)长度，实际值：20.3，超上偏差|False|超差数据"));

    // Progress is reported once for each row, refused ones included, as the row counted from 1 and
    // the total.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_TRUE(import_run::summary(r).endsWith(QStringLiteral("已导入3行，未导入2行")))
        << import_run::summary(r).toStdString();
}

// A record keeps the 序号 its row gives where the day does not hold it yet
// ("03" is 3, taken); a row without one takes the day's largest 序号 + 1,
// counting the numbers the import itself gave, so that after a delete no
// number comes twice.
TEST_F(RecordImport, ARecordKeepsTheNumberItsRowGivesAndARowWithoutOneFollowsTheLargest)
{
    // Just number 3 is left for the day, with 李四 as its operator, so the gaps 1 and 2 are free for
    // rows that ask for them.
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1 WHERE 序号 < 3; UPDATE D1 SET 录入 = '李四'"));
    const import_run::Result r =
        import_run::run(shell,
                        {record("1", "10", "20", "良"), record("03", "10", "20", "良"), record("4", "10", "20", "良"),
                         record("", "10", "20", "良"), record(" ", "10", "20", "良"), record("2", "10", "20", "良")},
                        8, env);
    EXPECT_TRUE(r.committed);
    // Traced row by row: 1 is free and kept, 03 is the stored 3 and refused, 4 is kept. The empty
    // cell takes 4 + 1 = 5, the blank one 6, and 2 still fits the gap although larger numbers
    // exist by then.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved, RowEnd::Saved,
                                           RowEnd::Saved}));
    EXPECT_EQ(rec.texts(), QStringList{"日期2024-03-01，序号3已录入，第2行不能导入"});
    // In rowid order the table shows when each record was written. The imported ones carry the
    // operator of the session, and the record that was there before keeps its own.
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 序号, 炉号, 录入 FROM D1 ORDER BY rowid")),
              (QStringList{"3|c|李四", "1|L1|Admin", "4|L1|Admin", "5|L1|Admin", "6|L1|Admin", "2|L1|Admin"}));
    QStringList listed;
    for (const saving::SaveOutcome& o : r.saved) listed << o.row.text(0);
    EXPECT_EQ(listed, (QStringList{"1", "4", "5", "6", "2"}));
}

// A series without a recipient of its out-of-tolerance mail is told once in
// an import, when its first record out of tolerance is stored, and the run
// goes on: every record is stored as a typed save stores it, with no outbox
// row. The next import tells it once again.
TEST_F(RecordImport, AMissingRecipientIsToldOnceAnImportAndTheRunGoesOn)
{
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM mail_man_set"));
    const std::vector<saving::ListRow> rows = {
        record("4", "10", "20", "良"),
        record("5", "10.12", "20", "良", fixture::kAboveUpper),
        record("3", "10", "20", "良"),  // taken
        record("6", "10.2", "20", "良", fixture::kAboveUpper),
        record("7", "9.8", "20.3", "良", fixture::kBelowLower, fixture::kAboveUpper),
    };
    const QString missing = QStringLiteral("【分发邮件→人员管理】没有设置人员接收【S1】超差数据");
    // The same rows are imported twice, each time for another day. On 2024-03-01 number 3 is taken
    // and four rows are stored, while 2024-03-02 is empty and takes all five.
    for (const QString& day : {QStringLiteral("2024-03-01"), QStringLiteral("2024-03-02")}) {
        SCOPED_TRACE(day.toStdString());
        rec.clear();
        std::vector<saving::ListRow> on_day = rows;
        for (saving::ListRow& row : on_day) row.texts[1] = day;
        const import_run::Result r = import_run::run(shell, on_day, 8, env);
        ASSERT_TRUE(r.committed);
        ASSERT_EQ(r.saved_count, day.endsWith(QLatin1Char('1')) ? 4 : 5);
        const QStringList told = rec.texts();
        // Three of the rows are out of tolerance, yet the message comes once per run. That it
        // comes again on the second day shows that the memory of having told it ends with the run.
        ASSERT_EQ(told.count(missing), 1) << told.join('|').toStdString();
        const auto& call = rec.calls[std::size_t(told.indexOf(missing))];
        EXPECT_EQ(call.timeout_ms, 5000);
        // This message is given longer than a refusal, 5000 ms against 1500, and has its own
        // caption in place of the program's title.
        EXPECT_EQ(call.style, dialogs::Question);
        EXPECT_EQ(call.caption, QStringLiteral("保存超差数据提示"));
        // Told when the second row was stored, before the third row's refusal.
        EXPECT_EQ(told.indexOf(missing), 0);
    }
    // The three records of SetUp have rowids 1 to 3, so the condition leaves the imported ones, in
    // the order they were written.
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT 日期, tab1, tab2 FROM D1 WHERE rowid > 3 ORDER BY rowid")),
        (QStringList{"2024-03-01|10|20", "2024-03-01|10.12|20", "2024-03-01|10.2|20", "2024-03-01|9.8|20.3",
                     "2024-03-02|10|20", "2024-03-02|10.12|20", "2024-03-02|10|20", "2024-03-02|10.2|20",
                     "2024-03-02|9.8|20.3"}));
    EXPECT_TRUE(outbox().isEmpty());
}

// The rows of a drawing without dates are numbered 1..n on 1900-01-01 when listed,
// so the numbers already stored are refused and the rest go on.
TEST_F(RecordImport, DrawingWithoutDatesChecksTheListedNumbers)
{
    shell.no_date_flag = true;
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 炉号) VALUES (1, '1900-01-01', 'z')"));
    saving::ListRow first = record("1", "10", "20", "良"), second = record("2", "10", "20", "良");
    // The date cell holds the fixed day that stands for no date, as the import list gives it for
    // such a drawing.
    first.texts[1] = second.texts[1] = excel_input::kNoDateDay;
    const import_run::Result r = import_run::run(shell, {first, second}, 8, env);
    EXPECT_TRUE(r.committed);
    // Number 2 is accepted although a record of 2024-03-01 already has it, because just the
    // records of 1900-01-01 are compared. Number 1 meets the record inserted above.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Refused, RowEnd::Saved}));
    EXPECT_EQ(rec.texts(), QStringList{"日期1900-01-01，序号1已录入，第1行不能导入"});
    EXPECT_TRUE(table_rows(home.size_db(), QStringLiteral("SELECT 序号, 日期, 炉号 FROM D1 WHERE 日期 = '1900-01-01' "
                                                          "ORDER BY 序号"))
                    .contains(QStringLiteral("2|1900-01-01|L1")));
}

// Rows of several days in turn: each day is numbered on from its own stored
// records, a number written earlier in the import is taken for a later row,
// refused rows take no number, and each day's mail goes to its own open row.
TEST_F(RecordImport, InterleavedDaysAreNumberedAndMailedEachOnItsOwn)
{
    // A filled 审核 closes 2024-03-03 to new records. Of the two mail rows, the one for 03-01 has
    // been sent and must stay as it is, while the one for 03-02 is still open and may grow.
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '2024-03-03', '张三');
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型) VALUES
            (1, '甲\a@x.cn', '', 'D1超差数据(03-01)', '已发', '', 'True', '2024-03-01', '超差数据'),
            (2, '甲\a@x.cn', '', 'D1超差数据(03-02)', '旧', '', 'False', '2024-03-02', '超差数据');
    )"));
    auto on = [](const QString& day, saving::ListRow row) {
        row.texts[1] = QStringLiteral("2024-03-") + day;
        return row;
    };
    const std::vector<saving::ListRow> rows = {
        on("01", record("4", "10.12", "20", "良", fixture::kAboveUpper)),
        on("02", record("1", "10", "20", "良")),
        on("03", record("2", "10", "20", "良")),  // the day is audited
        on("01", record("5", "10", "20", "良")),
        on("02", record("2", "9.94", "20", "良", fixture::kBelowInnerLower)),
        on("02", record("2", "10", "20", "良")),  // stored by the row before
        on("02", record("3", "", "20", "良")),    // an empty item
        on("01", record("6", "10.2", "20", "良", fixture::kAboveUpper)),
        on("02", record("3", "10", "20", "良")),
    };
    const import_run::Result r = import_run::run(shell, rows, 8, env);
    ASSERT_TRUE(r.committed);
    // Refusals come from three causes here: row 3 falls on the audited day, row 6 repeats the
    // number row 5 has just stored, and row 7 lacks an item. Row 9 then still gets number 3 of
    // 2024-03-02, which row 7 asked for in vain.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Saved, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved,
                                           RowEnd::Refused, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved}));
    EXPECT_EQ(rec.texts(),
              (QStringList{"日期2024-03-03数据已审核，不能再录入数据，反审后才能再次录入",
                           "日期2024-03-02，序号2已录入，第6行不能导入", "【(3)直径】字段没有数据，第7行不能导入"}));
    QStringList numbers;
    for (const saving::SaveOutcome& o : r.saved) numbers << o.row.text(1) + QLatin1Char('#') + o.row.text(0);
    EXPECT_EQ(numbers, (QStringList{"2024-03-01#4", "2024-03-02#1", "2024-03-01#5", "2024-03-02#2", "2024-03-01#6",
                                    "2024-03-02#3"}));
    // Four records exist before the run, three from SetUp and the audited one, so the imported
    // ones start at rowid 5.
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT 日期, 序号, tab1 FROM D1 WHERE rowid > 4 ORDER BY rowid")),
        (QStringList{"2024-03-01|4|10.12", "2024-03-02|1|10", "2024-03-01|5|10", "2024-03-02|2|9.94",
                     "2024-03-01|6|10.2", "2024-03-02|3|10"}));
    // The sent row keeps its text, and rows 1 and 8 share a new mail row numbered 3 although
    // records of another day lie between them. Row 5 is added to the open row of its day, after
    // the text already there.
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT 序号, 主题, 内容, 发送状态 FROM mail_data ORDER BY rowid")),
        (QStringList{"1|D1超差数据(03-01)|已发|True",
                     "2|D1超差数据(03-02)|旧；下一件：要求值：(3)直径，实际值：9.94，超下内控|False",
                     "3|D1超差数据(03-01)|要求值：(3)直径，实际值：10.12，超上偏差；下一件："
                     "要求值：(3)直径，实际值：10.2，超上偏差|False"}));
}

// A drawing without dates is one day to the saver: the listed numbers already
// stored are refused, the rest are numbered on after them.
TEST_F(RecordImport, DrawingWithoutDatesNumbersOnAcrossItsOneDay)
{
    shell.no_date_flag = true;
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 炉号) VALUES (1, '1900-01-01', 'y'), "
                                            "(2, '1900-01-01', 'z')"));
    std::vector<saving::ListRow> rows;
    for (int i = 1; i <= 5; ++i) {
        // Rows 1 to 5 ask for the numbers 1 to 5, of which two are stored. Row 5 is out of
        // tolerance, and row 3 is replaced below by another such record, so an ordinary record
        // lies between the two.
        rows.push_back(
            record(QString::number(i), i == 5 ? "10.2" : "10", "20", "良", i == 5 ? fixture::kAboveUpper : 0));
        rows.back().texts[1] = excel_input::kNoDateDay;
    }
    rows[2] = record("3", "10.12", "20", "良", fixture::kAboveUpper);
    rows[2].texts[1] = excel_input::kNoDateDay;
    const import_run::Result r = import_run::run(shell, rows, 8, env);
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(r.rows,
              (std::vector<RowEnd>{RowEnd::Refused, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved, RowEnd::Saved}));
    EXPECT_EQ(table_rows(home.size_db(),
                         QStringLiteral("SELECT 序号, tab1 FROM D1 WHERE 日期 = '1900-01-01' ORDER BY rowid")),
              (QStringList{"1|~", "2|~", "3|10.12", "4|10", "5|10.2"}));
    // The subject takes month and day from the stored date, so 1900-01-01 appears as 01-01. Both
    // records share one mail row, since the whole drawing counts as one day.
    EXPECT_EQ(outbox(), QStringList{"李四\\li@example.com|D1超差数据(01-01)|要求值：(3)直径，实际值：10.12，超上偏差；"
                                    "下一件：要求值：(3)直径，实际值：10.2，超上偏差|False|超差数据"});
}

// The work of the database in an import grows with its rows, not with their
// square: a day's records are not counted again for every row.
TEST_F(RecordImport, WorkGrowsWithTheRowsOfADayNotWithTheirSquare)
{
    // The record table as the program keeps it once opened: with the index of its days.
    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
    // Imports count good records for one day and returns the database steps of that run by
    // statement. The counter is made after the rows are ready and read right after the run, so
    // building the rows is not measured.
    auto import_day = [&](const QString& day, int count) {
        std::vector<saving::ListRow> rows;
        for (int i = 1; i <= count; ++i) {
            rows.push_back(record(QString::number(i), "10", "20", "良"));
            rows.back().texts[1] = day;
        }
        SqlWork work;
        const import_run::Result r = import_run::run(shell, rows, 8, env);
        EXPECT_TRUE(r.committed);
        EXPECT_EQ(r.saved_count, count);
        return work.steps();
    };
    // The two runs use different days, so the second finds a day as empty as the first did and the
    // comparison rests on the row count alone.
    const std::map<std::string, qint64> small = import_day(QStringLiteral("2024-04-01"), 40);
    const std::map<std::string, qint64> big = import_day(QStringLiteral("2024-04-02"), 160);
    qint64 small_total = 0, big_total = 0;
    for (const auto& [sql, steps] : small) small_total += steps;
    // Four times the rows, about four times the work; the statements that grew faster tell why not.
    std::string grown;
    for (const auto& [sql, steps] : big) {
        big_total += steps;
        const auto it = small.find(sql);
        // Names the statements that grew by more than five times plus an allowance of 100 steps.
        // One that goes from 40 to 160 passes, as 160 is below 300; one that goes from 1600 to
        // 25600, as a square would, is listed, being above 8100. The list is shown if the check
        // below fails and decides nothing itself.
        if (steps > 5 * (it == small.end() ? 0 : it->second) + 100)
            grown += sql + ": " + std::to_string(it == small.end() ? 0 : it->second) + " -> " + std::to_string(steps) +
                     " steps\n";
    }
    // Without this check a counter that saw no statement would lead to a division by zero below.
    ASSERT_GT(small_total, 0);
    // From 40 to 160 rows, linear work grows 4 times and quadratic work 16 times, so the limit of
    // 5 separates the two and leaves room for fixed costs.
    EXPECT_LT(double(big_total) / double(small_total), 5.0) << grown;
}

// An import over many days queues a mail row for each of them: with the same
// work whether the outbox is empty or holds years of sent mail, and with the
// rows it always wrote.
TEST_F(RecordImport, AnImportOverManyDaysQueuesItsMailWithTheSameWorkWhateverTheOutboxHolds)
{
    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
    std::vector<saving::ListRow> rows;
    // 30 days with two records each give 60 rows, dated from 2024-01-10 to 2024-02-08. Both
    // records of a day are out of tolerance, so each day opens a mail row and then extends it.
    for (int day = 0; day < 30; ++day)
        for (int i = 1; i <= 2; ++i) {
            rows.push_back(record(QString::number(i), "10.12", "20", "良", fixture::kAboveUpper));
            rows.back().texts[1] = QDate(2024, 1, 10).addDays(day).toString(Qt::ISODate);
        }
    const auto import_all = [&] {
        SqlWork work;
        const import_run::Result r = import_run::run(shell, rows, 8, env);
        EXPECT_TRUE(r.committed);
        EXPECT_EQ(r.saved_count, int(rows.size()));
        return work.steps();
    };
    const std::map<std::string, qint64> empty = import_all();
    // Reads the mail of the first imported day. After the first run it is one row, although the
    // day stored two records.
    const QString day_sql = QStringLiteral("SELECT 序号, 主题, 发送状态 FROM mail_data WHERE 日期 = '2024-01-10'");
    EXPECT_EQ(table_rows(home.size_db(), day_sql), QStringList{"1|D1超差数据(01-10)|False"});
    // Takes away what the first run wrote, both mail and records, and keeps the three records of
    // SetUp. The second run then starts from the same record table, and the outbox is the one
    // difference between the two.
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM mail_data; DELETE FROM D1 WHERE 日期 < '2024-03-01';"));

    fill_outbox_with_sent_mail(home.size_db(), 20000, QDate(2024, 3, 5));
    const std::map<std::string, qint64> filled = import_all();
    qint64 empty_total = 0, filled_total = 0;
    for (const auto& [sql, steps] : empty) empty_total += steps;
    for (const auto& [sql, steps] : filled) filled_total += steps;
    ASSERT_GT(empty_total, 0);
    // The second run may cost a fifth more than the first. Looking through 20000 mail rows for
    // each day would pass that limit many times over.
    EXPECT_LT(double(filled_total) / double(empty_total), 1.2) << grown_statements(empty, filled, 100);

    // One new row a day, numbered after the unsent 超差数据 rows (the last is 7); the sent rows stay as they were.
    EXPECT_EQ(table_rows(home.size_db(), day_sql + QStringLiteral(" AND 发送状态 = 'False' ORDER BY rowid")),
              (QStringList{"8|D1超差数据(01-10)|False"}));
    // The 30 new rows take 8 to 37, because numbering goes on from the unsent rows and does not
    // count the sent ones.
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT COUNT(*), MIN(序号), MAX(序号) FROM mail_data WHERE "
                                                  "发送状态 = 'False' AND 邮件类型 = '超差数据' AND 主题 LIKE 'D1%'")),
        QStringList{"30|8|37"});
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT COUNT(*) FROM mail_data WHERE 发送状态 = 'True'")),
              QStringList{"20001"});
}

TEST_F(RecordImport, EmptyListAndThePicturePageStoreNothing)
{
    const QStringList before = records();
    import_run::Result r = import_run::run(shell, {}, 8, env);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.saved_count + r.refused_count, 0);
    // With no rows the progress callback is not called at all, so a caller cannot rely on a
    // closing call.
    EXPECT_TRUE(progress.empty());

    // The picture page has no table to import into, so its rows are neither stored nor refused.
    // The check below accepts either of two outcomes, skipped or not run, and wants no message.
    shell.sub_page = QStringLiteral("检验用图");
    r = import_run::run(shell, {record("8", "10", "20", "良"), record("9", "10", "20", "良")}, 8, env);
    EXPECT_EQ(r.saved_count, 0);
    for (const RowEnd end : r.rows) EXPECT_TRUE(end == RowEnd::Skipped || end == RowEnd::NotRun);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(records(), before);
}

// A 日期 cell that is no date cannot be checked for a taken key: whatever
// becomes of the import, the user is told which value stopped that row.
TEST_F(RecordImport, RecordWithADateThatIsNoDateIsRefusedByItsValueAndTheImportGoesOn)
{
    saving::ListRow bad = record("8", "10", "20", "良");
    // The text has the shape of a date but names month 13 and day 45, so the form of the cell
    // alone is not enough to accept it.
    bad.texts[1] = QStringLiteral("2024-13-45");
    const import_run::Result r =
        import_run::run(shell, {record("4", "10", "20", "良"), bad, record("9", "10", "20", "良")}, 8, env);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1], RowEnd::Refused);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.saved_count, 2);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("日期2024-13-45不是有效日期，第2行不能导入")))
        << rec.texts().join('|').toStdString();
}

TEST_F(RecordImport, LayoutThatDoesNotMatchTheListImportsNothing)
{
    const QStringList before = records();
    // One column fewer and one more than the 8 passed to run(). Either way the import ends before
    // it starts, with a single message box and no outcome per row to read.
    for (const int columns : {7, 9}) {
        SCOPED_TRACE(columns);
        rec.clear();
        env.record_columns = columns;
        const import_run::Result r = import_run::run(shell, {record("1", "10", "20", "良")}, 8, env);
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.committed);
        EXPECT_EQ(r.saved_count, 0);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(rec.calls[0].text, import_run::kLayoutMismatch);
        EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    }
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(RecordImport, ItemCountWarningRefusesEveryRecordButTheImportGoesOn)
{
    // The same text is given to the import and to the view that the saver looks at.
    env.missing_items = QStringLiteral("还差1项");
    env.view.missing_items = env.missing_items;
    const import_run::Result r =
        import_run::run(shell, {record("8", "10", "20", "良"), record("9", "10", "20", "良")}, 8, env);
    // A run in which every row was refused still counts as committed. The caller has to look at
    // saved_count to learn whether anything was stored.
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Refused, RowEnd::Refused}));
    EXPECT_EQ(r.refused_count, 2);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("检验项目还差1项，请核对检验个数")))
        << rec.calls[0].text.toStdString();
    EXPECT_EQ(records().size(), 3);
}

// ---- a failure part-way ---------------------------------------------------------------

TEST_F(RecordImport, FailureAtRowFiveLeavesBothDatabasesAsTheyWere)
{
    // The trigger stands in for a database error at a chosen row. It fires for the value 10.05,
    // which the loop below gives to the fifth row alone.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER fifth BEFORE INSERT ON D1 WHEN NEW.tab1 = '10.05' "
                                            "BEGIN SELECT RAISE(ABORT, 'row five refused'); END;"));
    std::vector<saving::ListRow> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back(record(QString::number(i + 3), QStringLiteral("10.0%1").arg(i % 10), "20", "良",
                              i == 5 ? fixture::kAboveInnerUpper : 0));
    rows[0] = record("4", "10.12", "20", "良", fixture::kAboveUpper);  // queues an outbox row before the failure
    // Taken after the trigger exists and right before the run, so whatever differs afterwards was
    // left behind by the import.
    const QStringList system_before = snapshot(home.system_db()), size_before = snapshot(home.size_db());

    const import_run::Result r = import_run::run(shell, rows, 8, env);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(r.failed_row, 5);
    // Four rows had been written when the fifth failed. They are undone with it, so saved is
    // emptied and no line may be added to the record list.
    EXPECT_TRUE(r.saved.empty());
    ASSERT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[4], RowEnd::Failed);
    // Rows after the failed one are not tried, which NotRun tells apart from a refusal. The index
    // counts from 0, so index 5 is the sixth row.
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(r.rows[i], RowEnd::NotRun) << i;
    // The row is named, and the saver's own message gives the cause.
    EXPECT_TRUE(r.failure.contains(QStringLiteral("第5行"))) << r.failure.toStdString();
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("row five refused")))
        << rec.texts().join('|').toStdString();

    EXPECT_EQ(snapshot(home.system_db()), system_before);
    EXPECT_EQ(snapshot(home.size_db()), size_before);
    // The files are free again: a later save writes.
    EXPECT_TRUE(import_run::run(shell, {record("4", "10", "20", "良")}, 8, env).committed);
    EXPECT_EQ(records().size(), 4);
}

// A day's open outbox row grows once, as the run ends: a failure there undoes
// the run whole, its rows all saved until then.
TEST_F(RecordImport, OutboxRowThatCannotGrowAsTheRunEndsUndoesTheRun)
{
    // The trigger lets an INSERT into mail_data pass and stops an UPDATE. The first record can
    // thus open the day's mail row, and the trouble starts when the text of the other two is to be
    // added.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER grown BEFORE UPDATE ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    const std::vector<saving::ListRow> rows = {
        record("4", "10.12", "20", "良", fixture::kAboveUpper),  // opens the day's row
        record("5", "10.2", "20", "良", fixture::kAboveUpper),
        record("6", "10.3", "20", "良", fixture::kAboveUpper),
    };
    const QStringList size_before = snapshot(home.size_db());

    const import_run::Result r = import_run::run(shell, rows, 8, env);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.committed);
    // No row is to blame for a failure at the end of the run, so failed_row stays 0. A caller has
    // to test committed, since failed_row alone would look like success.
    EXPECT_EQ(r.failed_row, 0);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("outbox locked"))) << r.failure.toStdString();
    // The message says that nothing of the import was kept, as no single row can be named.
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("导入的数据没有保存，本次导入已全部撤销")))
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(snapshot(home.size_db()), size_before);
}

// A table the save must read, gone from its file: the import stores nothing
// and says so in the program's words for a changed database, with no
// English of SQLite's.
TEST_F(RecordImport, ATableTheSaveReadsGoneIsToldInChinese)
{
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE mail_man_set"));
    const QStringList size_before = snapshot(home.size_db());
    const import_run::Result r =
        import_run::run(shell, {record("4", "10.12", "20", "良", fixture::kAboveUpper)}, 8, env);
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(snapshot(home.size_db()), size_before);
    const QString shown = rec.texts().join('|');
    EXPECT_TRUE(shown.contains(QStringLiteral("邮件接收人无法读取：数据库中没有表“mail_man_set”，请不要更改数据库")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("no such"))) << shown.toStdString();
}

// ---- mail pages ---------------------------------------------------------------------

class MailImport : public ImportRun {
protected:
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // Two recipients and one unsent bulk mail are there before each test, so numbers that go
        // on from them start at 3 and 2.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zhang@x.cn', 'S1', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '李四', 'li@x.cn', '', '');
        )"));
        exec_sql(home.size_db(),
                 QStringLiteral("INSERT INTO mail_data VALUES (1, '甲\\a@x.cn', '', '旧', '正文', '', 'False', "
                                "'2024-03-01', '群发数据', 7);"));
    }
    // Puts shell and env on one of the two mail pages together, as the cell count, column count
    // and captions must agree: 6 for the recipients, 10 for the mails. lines is the number of
    // lines the list on screen shows.
    void at(const QString& page, int lines)
    {
        shell = test_shell::admin(QStringLiteral("分发邮件"), page, QStringLiteral("新增"));
        const bool people = page == QStringLiteral("人员管理");
        shell.entry_cell_count = people ? 6 : 10;
        env.view.row_count = lines;
        env.view.column_count = people ? 6 : 10;
        env.entry_captions =
            people ? QStringList{"(1)序号", "(2)工作部门", "(3)收件人姓名", "(4)收件人邮箱", "(5)接收数据", "(6)备注"}
                   : QStringList{"(1)序号", "(2)收件人",   "(3)抄送", "(4)主题",     "(5)内容",
                                 "(6)附件", "(7)发送状态", "(8)日期", "(9)邮件类型", "(10)自动编号"};
    }
    QStringList people()
    {
        return table_rows(home.system_db(), QStringLiteral("SELECT * FROM mail_man_set ORDER BY 序号, rowid"));
    }
    QStringList outbox()
    {
        // Ordered by the automatic number, the mails appear in the order they were stored. 抄送, 内容
        // and 附件 are left out of the comparison.
        return table_rows(home.size_db(), QStringLiteral("SELECT 序号, 收件人, 主题, 发送状态, 日期, 邮件类型 "
                                                         "FROM mail_data ORDER BY 自动编号"));
    }
};

TEST_F(MailImport, BulkMailRowsAreBulkMailWhateverTheFileSaid)
{
    at(QStringLiteral("群发数据"), 1);
    const auto mail = [](const char* to, const char* subject, const char* kind) {
        // The number 9, the status True, the date of 1999, the kind and the automatic number 55
        // are values the import has to replace, not take over.
        return line({"9", QString::fromUtf8(to), "", QString::fromUtf8(subject), "内容", "", "True", "1999-01-01",
                     QString::fromUtf8(kind), "55"});
    };
    const import_run::Result r = import_run::run(
        shell,
        {mail("乙\\b@x.cn", "通知一", "超差数据"), mail("", "无人", "群发数据"), mail("丙\\c@x.cn", "通知二", "")}, 10,
        env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
    EXPECT_EQ(r.saved_count, 2);
    EXPECT_EQ(r.refused_count, 1);
    ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("【(2)收件人】没有录入数据"));
    // 序号 goes on from the lines shown, counting the rows saved before.
    EXPECT_EQ(outbox(),
              (QStringList{"1|甲\\a@x.cn|旧|False|2024-03-01|群发数据", "2|乙\\b@x.cn|通知一|False|2024-03-05|群发数据",
                           "3|丙\\c@x.cn|通知二|False|2024-03-05|群发数据"}));
    ASSERT_EQ(r.saved.size(), 2u);
    EXPECT_EQ(r.saved[1].row.text(0), QStringLiteral("3"));
}

TEST_F(MailImport, RecipientsGoThroughTheMailSaver)
{
    at(QStringLiteral("人员管理"), 2);
    const import_run::Result r = import_run::run(
        shell,
        {line({"x", "质检", "王五", "wang@x.cn", "S1", ""}), line({"x", "质检", "赵六", "ZHANG@x.cn", "", ""}),
         line({"x", "生产", "钱七", "qian@x.cn", "S2", "夜班"})},
        6, env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
    ASSERT_EQ(rec.calls.size(), 1u);
    // The address decides, not the name: row 2 names a new person, but its address equals a stored
    // one apart from upper and lower case.
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("ZHANG@x.cn邮箱已录入，不能导入本行数据"));
    // The x in the number column is ignored. The refused row leaves no gap, so the third row
    // follows the first as 4.
    EXPECT_EQ(people(), (QStringList{"1|质检|张三|zhang@x.cn|S1|", "2|质检|李四|li@x.cn||", "3|质检|王五|wang@x.cn|S1|",
                                     "4|生产|钱七|qian@x.cn|S2|夜班"}));
}

// A department manager's import leaves out the rows that name an operator.
TEST_F(MailImport, OnlyTheAdministratorImportsTheRowOfAnOperator)
{
    at(QStringLiteral("人员管理"), 2);
    // admin() in the helper above starts an administrator's session, so department, name and role
    // are changed before the run to those of a department manager.
    shell.operator_department = QStringLiteral("质检");
    shell.operator_name = QStringLiteral("王经理");
    shell.role = QStringLiteral("部门管理员");
    const import_run::Result r = import_run::run(
        shell,
        {line({"x", "系统管理", "Admin", "evil@x.cn", "", ""}), line({"x", "质检", "王五", "wang@x.cn", "", ""})}, 6,
        env);
    EXPECT_TRUE(r.committed);
    // The refusal is per row: the second one names no operator and is stored with number 3.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Refused, RowEnd::Saved}));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("本命令需系统管理员才可操作")});
    EXPECT_EQ(people(),
              (QStringList{"1|质检|张三|zhang@x.cn|S1|", "2|质检|李四|li@x.cn||", "3|质检|王五|wang@x.cn||"}));
}

// A list a 部门管理员 prepared, imported by the administrator: the rows are
// stored, but no address in it receives an operator's new password; what was
// confirmed before stays confirmed.
TEST_F(MailImport, AnAdministratorsImportConfirmsNoAddressForTheReset)
{
    // Two operators exist under the names and departments that the rows below use. For one of them
    // an address has been confirmed beforehand, the other has none.
    test_operators::add(home, QStringLiteral("新人A"), QStringLiteral("三车间"), QStringLiteral("old-pw"));
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("old-pw"));
    test_operators::confirm_reset_address(home, QStringLiteral("张三"), QStringLiteral("质检"),
                                          QStringLiteral("zhang@x.cn"));
    at(QStringLiteral("人员管理"), 2);
    const import_run::Result r = import_run::run(
        shell,
        {line({"x", "三车间", "新人A", "planted@x.cn", "", ""}), line({"x", "质检", "张三", "zhang2@x.cn", "", ""}),
         line({"x", "质检", "张三", "zhang@x.cn", "", "又一行"})},
        6, env);
    EXPECT_TRUE(r.committed);
    // Two new addresses are stored, one of them a second address for the same person. The third
    // row repeats an address that is already in the table and is refused like any duplicate.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Saved, RowEnd::Refused}));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("zhang@x.cn邮箱已录入，不能导入本行数据")}) << "nothing asked";

    test_operators::ResetMails mails(home);
    const auto reset = [&](const char* department, const char* name, const char* address) {
        return mails.reset(QString::fromUtf8(department), QString::fromUtf8(name), QString::fromUtf8(address));
    };
    // An address being listed for an operator is not enough to send a new password there. Both
    // imported ones are turned down, including the second address of the operator who has a
    // confirmed one.
    EXPECT_EQ(reset("三车间", "新人A", "planted@x.cn"), login::ResetOutcome::NotSent);
    EXPECT_EQ(reset("质检", "张三", "zhang2@x.cn"), login::ResetOutcome::NotSent);
    // The address confirmed before the import still works, so storing further rows for that person
    // did not withdraw it.
    EXPECT_EQ(reset("质检", "张三", "zhang@x.cn"), login::ResetOutcome::Sent);
    EXPECT_EQ(mails.mailed, QStringList{QStringLiteral("张三\\zhang@x.cn")});
}

// The recipients' table gone: told as a changed database, in Chinese alone.
TEST_F(MailImport, TheRecipientsTableGoneIsToldInChinese)
{
    at(QStringLiteral("人员管理"), 2);
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE mail_man_set"));
    // The result is not looked at: what counts here is the wording shown to the user.
    import_run::run(shell, {line({"3", "质检", "王五", "w@x.cn", "S1", ""})}, 6, env);
    const QString shown = rec.texts().join('|');
    EXPECT_TRUE(shown.contains(QStringLiteral("数据库中没有表“mail_man_set”，请不要更改数据库")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("no such"))) << shown.toStdString();
}

TEST_F(MailImport, FailureAtRowFiveOfTheRecipientsUndoesTheImport)
{
    at(QStringLiteral("人员管理"), 2);
    // Stops the insert of the fifth name. Names and addresses below are numbered from 1 to 10 and
    // are all new, so no row is refused before the trigger fires.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER fifth BEFORE INSERT ON mail_man_set "
                                              "WHEN NEW.收件人姓名 = '人5' BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    std::vector<saving::ListRow> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back(line({"", "质检", QStringLiteral("人%1").arg(i), QStringLiteral("p%1@x.cn").arg(i), "", ""}));
    const QStringList system_before = snapshot(home.system_db()), size_before = snapshot(home.size_db());
    const import_run::Result r = import_run::run(shell, rows, 6, env);
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(r.failed_row, 5);
    EXPECT_TRUE(r.saved.empty());
    // Both files are compared although this page writes to the system database, so a stray change
    // in the other one would show as well.
    EXPECT_EQ(snapshot(home.system_db()), system_before);
    EXPECT_EQ(snapshot(home.size_db()), size_before);
}

// A recipients list exported to CSV by the export's writer imports back into an empty table.
TEST_F(MailImport, ExportedRecipientsImportBackAsTheyWere)
{
    // The third recipient brings a semicolon and a blank inside a value, which have to survive the
    // way through the file.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO mail_man_set VALUES "
                                              "(3, '生产', '王五', 'wang@x.cn', 'S1;S2', '备 注');"));
    // The line count is 0 because the table will be empty when the import runs. Its numbers then
    // start at 1 again.
    at(QStringLiteral("人员管理"), 0);
    const QStringList stored = people();
    const std::optional<list_export::Member> member = list_export::member_of(shell);
    ASSERT_TRUE(member);
    FakeListTools tools;
    FakeList& list = tools.list(member->list);
    // The list on screen is replaced by the table itself: field names as captions and rows in 序号
    // order, so the file's header carries the names of the table's fields.
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM mail_man_set ORDER BY 序号"));
    list.captions = rs.fieldNames();
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList texts;
        for (int f = 0; f < rs.fieldCount(); ++f) texts << rs.text(f, r);
        list.rows.push_back(texts);
    }
    const QString path = home.file(QStringLiteral("人员管理.csv"));
    // The list and the columns to drop come from member_of, so the file is laid out as the export
    // lays it out for this page. write_file returns an empty text when it succeeds.
    ASSERT_EQ(sheet::write_file(path, sheet::encode_csv(list_export::list_table(tools, member->list,
                                                                                member->dropped_columns, false))),
              QString());
    // Emptied after the file is written. Left in place, the addresses would be refused as already
    // entered.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM mail_man_set"));

    excel_input::Setting setting;
    setting.path = path;
    setting.version = 16;
    setting.column_count = 6;
    const excel_input::Reading reading = excel_input::import_file_open(shell, setting);
    ASSERT_EQ(reading.rows.size(), 3u) << rec.texts().join('|').toStdString();
    // The reading must allow the start, as the import window offers the command from this flag.
    ASSERT_TRUE(reading.start_enabled);
    const import_run::Result r = import_run::run(shell, reading.rows, 6, env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.saved_count, 3);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    // The rows come back in the file's order and are numbered from 1, so even the 序号 column equals
    // what was stored.
    EXPECT_EQ(people(), stored);
}

// ---- process and item pages -----------------------------------------------------------

TEST_F(ImportRun, ProcessRowsTakeTheWindowTheDrawingAndTheNextNumbers)
{
    fixture::build(home);
    // One step numbered 4 is stored for the open drawing. The imported steps have to go on from
    // there.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 过程参数 VALUES (4, '数据记录', 'A1', 1, 1, '1', '')"));
    shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("过程参数"), QStringLiteral("新增"));
    test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"), {2, 3, 2});
    env.process_rows = 4;
    // The file's 序号, window, drawing and note are not taken.
    const import_run::Result r =
        import_run::run(shell,
                        {line({"99", "项目设置", "B-2", "2", "1", "3", "备注"}),
                         line({"99", "项目设置", "B-2", "0", "1", "3", ""}), line({"", "", "", "2", "2", "2", ""})},
                        7, env);
    EXPECT_TRUE(r.committed);
    // The second row gives step number 0 and is refused, since the number must be above 0. It uses
    // up no 序号, so the third row becomes 6.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("设置的工序编号必须为数字且大于0"));
    // 序号, window and drawing are set by the import, here to 数据记录 and A1 in place of the file's
    // values, and the note is stored empty. Just the three step values come from the row.
    EXPECT_EQ(table_rows(home.system_db(), QStringLiteral("SELECT * FROM 过程参数 ORDER BY 序号")),
              (QStringList{"4|数据记录|A1|1|1|1|", "5|数据记录|A1|2|1|3|", "6|数据记录|A1|2|2|2|"}));
}

TEST_F(ImportRun, ItemRowsTakeTheOpenDrawingAndSeries)
{
    using db::JetType;
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"));
    fixture::add_drawing(home, {QStringLiteral("S1"), QStringLiteral("盘"), QStringLiteral("D2"), 1, {}, {}, {}});
    // The record table is made anew with tab1 and tab2, so the drawing has room for exactly two
    // items. The refused row must not use one of them up, or the last item would find no place.
    exec_sql(home.size_db(), QStringLiteral("DROP TABLE D2"));
    fixture::create_table(home.size_db(), QStringLiteral("D2"),
                          {{QStringLiteral("序号"), JetType::Integer, 0},
                           {QStringLiteral("日期"), JetType::DateTime, 0},
                           {QStringLiteral("tab1"), JetType::Text, 50},
                           {QStringLiteral("tab2"), JetType::Text, 50}});
    shell = test_shell::admin(QStringLiteral("项目设置"), QStringLiteral("检验项目"), QStringLiteral("新增"));
    shell.current_series = QStringLiteral("S1");
    shell.drawing_number = QStringLiteral("D2");
    shell.drawing_number_caption = QStringLiteral("零件号");
    shell.drawing_caption_shown = QStringLiteral("零件号");
    shell.entry_cell_count = 17;
    // One row of all 17 cells. The reviewer, drawing X9, series S9 and the automatic number 77
    // near the end are values the import must not keep.
    const auto item = [](const char* name, const char* upper = "0.1") {
        return line({"", QString::fromUtf8(name), "Φ", "10", QString::fromUtf8(upper), "0.05", "-0.05", "-0.1", "",
                     "卡尺", "", "", "Admin", "王审", "X9", "S9", "77"});
    };
    env.entry_captions = {"(1)序号",   "(2)项目名称", "(3)前缀",    "(4)基准值",    "(5)上偏差",    "(6)上内控",
                          "(7)下内控", "(8)下偏差",   "(9)自定义",  "(10)检测工具", "(11)检验方法", "(12)备注",
                          "(13)录入",  "(14)审核",    "(15)零件号", "(16)系列",     "(17)自动编号"};
    const import_run::Result r = import_run::run(shell, {item("直径"), item("宽度", "0.1mm"), item("长度")}, 17, env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.saved_count, 2) << rec.texts().join('|').toStdString();
    // A value of an item is a number, as its cell takes one.
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
    EXPECT_EQ(rec.texts(), QStringList{"第2行：上偏差只能录入数字，这里是“0.1mm”"});
    // 审核 is NULL, so an imported item starts out unreviewed whatever the file said, and drawing
    // and series are those that are open.
    EXPECT_EQ(table_rows(home.system_db(),
                         QStringLiteral("SELECT 项目名称, 审核, 图号, 系列 FROM sizebase_data ORDER BY 自动编号")),
              (QStringList{"直径|~|D2|S1", "长度|~|D2|S1"}));
}

// ---- list windows: the number of a row within its group ------------------------------

// A list window numbers its rows within a group (a series, a list, a template,
// a drawing, a mail type; 人员管理 the whole table). Every case stores rows of
// the group shown and of another group, and imports rows of the group shown,
// of the other group and of a group nothing is stored under yet, while the
// list on screen holds none of them: each stored row takes the next number of
// its own group, and each group stays numbered 1..n.
class ListImport : public ImportRun {
protected:
    // A group with the rows expected in it after the import. An empty list says that nothing may
    // have been stored under that value.
    struct Group {
        const char* value;     // ignored for a case numbered over the whole table
        QStringList numbered;  // 序号 + name, in 序号 order
    };
    // Everything one list window needs: the rows stored beforehand, the state of the window, the
    // lines to import with the outcome of each, and where to read the result. arrange is null
    // where the SQL is enough.
    struct Case {
        const char* window;
        const char* page;
        const char* system_sql;
        const char* size_sql;
        std::function<void(const ProgramFolder&, ShellState&)> arrange;  // beyond the rows, where a case needs it
        const char* shown;
        const char* selector_caption;
        QStringList captions;
        std::vector<QStringList> rows;
        std::vector<RowEnd> ends;
        const char* table;
        const char* group_column;  // empty: the whole table is one group
        const char* name_column;
        std::vector<Group> groups;
        bool in_size_db = false;
    };

    // The stored rows come first, then the shell, then arrange, which may change the shell and
    // would be overwritten if it ran earlier. An empty SQL text is skipped.
    import_run::Result import(const Case& c, const ProgramFolder& folder)
    {
        if (*c.system_sql) exec_sql(folder.system_db(), QString::fromUtf8(c.system_sql));
        if (*c.size_sql) exec_sql(folder.size_db(), QString::fromUtf8(c.size_sql));
        shell = test_shell::admin(QString::fromUtf8(c.window), QString::fromUtf8(c.page), QStringLiteral("新增"));
        shell.mode = EntryMode::Add;
        shell.entry_cell_count = int(c.captions.size());
        if (c.arrange) c.arrange(folder, shell);
        env.view.selector_text = QString::fromUtf8(c.shown);
        env.view.selector_caption = QString::fromUtf8(c.selector_caption);
        env.view.selector_count = 2;
        // The list on screen is reported as empty although rows are stored. A number counted from
        // the visible lines would start at 1 and collide with them, so the correct one has to come
        // from the table.
        env.view.row_count = 0;
        env.view.column_count = int(c.captions.size());
        env.entry_captions = c.captions;
        std::vector<saving::ListRow> rows;
        for (const QStringList& r : c.rows) rows.push_back(line(r));
        return import_run::run(shell, rows, int(c.captions.size()), env);
    }
    // Reads one group back as number and name run together, such as 3f. Two rows with the same
    // number both appear, with the rowid deciding their order, so a number given twice is visible.
    static QStringList numbered(const Case& c, const Group& g, const ProgramFolder& folder)
    {
        const QString path = c.in_size_db ? folder.size_db() : folder.system_db();
        const QString table = QString::fromUtf8(c.table), column = QString::fromUtf8(c.group_column);
        QString sql = QStringLiteral("SELECT 序号, \"%1\" FROM \"%2\"").arg(QString::fromUtf8(c.name_column), table);
        std::vector<db::Value> params;
        if (!column.isEmpty()) {
            // The group's value is bound as a parameter. Table and column names cannot be bound
            // and are put into the text as quoted identifiers.
            sql += QStringLiteral(" WHERE \"%1\" = ?").arg(column);
            params.push_back(QString::fromUtf8(g.value));
        }
        db::Connection con = fun_ml::connect(path);
        const db::RowSet rs = con.query(sql + QStringLiteral(" ORDER BY 序号, rowid"), params);
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
        return out;
    }
};

TEST_F(ListImport, EachRowTakesTheNextNumberOfItsOwnGroup)
{
    const QStringList base_captions{"(1)序号", "(2)系列", "(3)名称", "(4)备注"};
    const auto item = [](const char* name) {
        return QStringList{"",      QString::fromUtf8(name),
                           "Φ",     "10",
                           "0.1",   "0.05",
                           "-0.05", "-0.1",
                           "",      "卡尺",
                           "",      "",
                           "Admin", "",
                           "X9",    "S9",
                           "77"};
    };
    // As in the mail page test, number, status, date, kind and automatic number are given values
    // that the import has to replace.
    const auto mail = [](const char* subject) {
        return QStringList{"9",          "丙\\c@x.cn", "",  QString::fromUtf8(subject), "内容", "", "True",
                           "1999-01-01", "超差数据",   "55"};
    };
    // Traced for 顾客名称, where 轴套 holds 2 rows and 法兰 3: f becomes 3 in 轴套, g becomes 4 in 法兰, c is
    // refused as a name its series already has, h opens 新系 with 1, i becomes 5 and j becomes 2.
    // The interleaved order matters, as one running counter shared by the groups would give other
    // numbers.
    const std::vector<Case> cases = {
        {"顾客名称",
         "",
         "INSERT INTO 顾客名称 VALUES (1, '轴套', 'a', '', ''), (2, '轴套', 'b', '', ''), (1, '法兰', 'c', '', ''),"
         " (2, '法兰', 'd', '', ''), (3, '法兰', 'e', '', '');",
         "",
         nullptr,
         "轴套",
         "系列",
         {"(1)序号", "(2)系列", "(3)名称", "(4)要求", "(5)备注"},
         {{"", "轴套", "f", "", ""},
          {"", "法兰", "g", "", ""},
          {"", "法兰", "c", "", ""},  // the name is taken in its series
          {"", "新系", "h", "", ""},
          {"", "法兰", "i", "", ""},
          {"", "新系", "j", "", ""}},
         {RowEnd::Saved, RowEnd::Saved, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved, RowEnd::Saved},
         "顾客名称",
         "系列",
         "名称",
         {{"轴套", {"1a", "2b", "3f"}}, {"法兰", {"1c", "2d", "3e", "4g", "5i"}}, {"新系", {"1h", "2j"}}}},
        {"表结构设置",
         "档案表头",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', ''), (3, '系列', 'S3', '');"
         "INSERT INTO Tablewidth VALUES (1, 'S1', '序号', 50, '隐藏', ''), (2, 'S1', '系列', 50, '隐藏', ''),"
         " (1, 'S2', '序号', 50, '隐藏', ''), (2, 'S2', '系列', 50, '隐藏', ''), (3, 'S2', '名称', 50, '显示', '');",
         "",
         nullptr,
         "S1",
         "系列",
         {"(1)序号", "(2)系列", "(3)名称", "(4)数据长", "(5)显示", "(6)备注"},
         {{"", "S1", "材质", "50", "显示", ""},
          {"", "S2", "颜色", "50", "显示", ""},
          {"", "S3", "重量", "50", "显示", ""},
          {"", "S2", "硬度", "50", "显示", ""}},
         {RowEnd::Saved, RowEnd::Saved, RowEnd::Saved, RowEnd::Saved},
         "Tablewidth",
         "系列",
         "名称",
         {{"S1", {"1序号", "2系列", "3材质"}},
          {"S2", {"1序号", "2系列", "3名称", "4颜色", "5硬度"}},
          {"S3", {"1重量"}}}},
        {"表结构设置",
         "检验表头",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');"
         "INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, ''), (2, 'S1', '班次', 50, ''), (1, 'S2', '批号', 50, '');",
         "",
         nullptr,
         "S1",
         "系列",
         {"(1)序号", "(2)系列", "(3)名称", "(4)数据长", "(5)备注"},
         {{"", "S1", "操作员", "50", ""},
          {"", "S2", "温度", "50", ""},
          {"", "S9", "湿度", "50", ""},
          {"", "S1", "机台", "50", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "检验表头",
         "系列",
         "名称",
         {{"S1", {"1炉号", "2班次", "3操作员", "4机台"}}, {"S2", {"1批号"}}, {"S9", {}}}},
        {"系统基础数据",
         "",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');",
         "",
         nullptr,
         "系列",
         "系列",
         base_captions,
         {{"", "系列", "S3", ""}, {"", "工作部门", "质检", ""}, {"", "颜色", "红", ""}, {"", "系列", "S4", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "基础资料",
         "系列",
         "名称",
         {{"系列", {"1S1", "2S2", "3S3", "4S4"}}, {"工作部门", {"1系统管理"}}, {"颜色", {}}}},
        {"记录基础数据",
         "",
         "INSERT INTO 记录基础资料 VALUES (2, '新增序列', '材质', ''), (1, '材质', '钢', ''), (2, '材质', '铁', '');",
         "",
         nullptr,
         "材质",
         "系列",
         base_captions,
         {{"", "材质", "铜", ""}, {"", "前缀", "●", ""}, {"", "颜色", "红", ""}, {"", "材质", "铝", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "记录基础资料",
         "系列",
         "名称",
         {{"材质", {"1钢", "2铁", "3铜", "4铝"}}, {"前缀", {"1▲"}}, {"颜色", {}}}},
        {"产品要求",
         "",
         "INSERT INTO 产品要求 (序号, 系列, 顾客名称, 名称, 图号, 要求, 文件夹路径, 备注) VALUES"
         " (1, 'S1', '甲', '轴', 'A1', 'r', '', ''), (2, 'S1', '甲', '轴', 'A2', 'r', '', ''),"
         " (1, 'S2', '乙', '盘', 'B1', 'r', '', '');",
         "",
         nullptr,
         "S1",
         "系列",
         {"(1)序号", "(2)系列", "(3)顾客名称", "(4)名称", "(5)图号", "(6)要求", "(7)文件夹路径", "(8)备注",
          "(9)自动编号"},
         {{"", "S1", "甲", "轴", "A3", "r", "", "", ""},
          {"", "S2", "乙", "盘", "B2", "r", "", "", ""},
          {"", "S9", "丙", "套", "C1", "r", "", "", ""},
          {"", "S1", "甲", "轴", "A4", "r", "", "", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "产品要求",
         "系列",
         "图号",
         {{"S1", {"1A1", "2A2", "3A3", "4A4"}}, {"S2", {"1B1"}}, {"S9", {}}}},
        {"报告设置",
         "模板清单",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');"
         "INSERT INTO wordreport (序号, 系列, 名称, 图号, 报告模板, 备注) VALUES (1, 'S1', '轴', 'A1', 't1.docx', ''),"
         " (2, 'S1', '轴', 'A2', 't2.docx', ''), (1, 'S2', '盘', 'B1', 't3.docx', '');",
         "",
         nullptr,
         "S1",
         "系列",
         {"(1)序号", "(2)系列", "(3)名称", "(4)图号", "(5)报告模板", "(6)备注", "(7)自动编号"},
         {{"9", "S1", "轴", "A3", "t4.docx", "", ""},
          {"9", "S2", "盘", "B2", "t5.docx", "", ""},
          {"9", "S9", "套", "C1", "t6.docx", "", ""},
          {"9", "S1", "轴", "A4", "t7.docx", "", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "wordreport",
         "系列",
         "图号",
         {{"S1", {"1A1", "2A2", "3A3", "4A4"}}, {"S2", {"1B1"}}, {"S9", {}}}},
        {"报告设置",
         "模板设置",
         "INSERT INTO reportlist (序号, 报告模板, 行号, 列号, 类型, 数据字段, 图片, 备注) VALUES"
         " (1, 't1.docx', '1', '1', '检验表头', '炉号', '', ''), (2, 't1.docx', '1', '2', '检验表头', '班次', '', ''),"
         " (1, 't2.docx', '1', '1', '检验表头', '炉号', '', '');",
         "",
         nullptr,
         "t1.docx",
         "模板",
         {"(1)序号", "(2)报告模板", "(3)行号", "(4)列号", "(5)类型", "(6)数据字段", "(7)图片", "(8)备注",
          "(9)自动编号"},
         {{"9", "t1.docx", "2", "1", "检验数据", "tab1", "", "", ""},
          {"9", "t2.docx", "2", "1", "检验数据", "tab1", "", "", ""},
          {"9", "t9.docx", "2", "1", "检验数据", "tab1", "", "", ""},
          {"9", "t1.docx", "2", "2", "检验数据", "tab2", "", "", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "reportlist",
         "报告模板",
         "数据字段",
         {{"t1.docx", {"1炉号", "2班次", "3tab1", "4tab2"}}, {"t2.docx", {"1炉号"}}, {"t9.docx", {}}}},
        {"项目设置",
         "档案目录",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');",
         "",
         [](const ProgramFolder& home, ShellState& s) {
             // The archive keeps a series in a table of its own, so S1 has to exist as a table
             // before rows can go into it.
             fixture::create_table(home.system_db(), QStringLiteral("S1"), fixture::archive_columns());
             // The two drawings are entered in the table of the series and in 档案目录 as well, so
             // both agree before the import adds to them.
             exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 名称, 图号) VALUES (1, 'S1', '轴', "
                                                       "'A1'), (2, 'S1', '轴', 'A2');"
                                                       "INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', "
                                                       "'A1'), ('S1', '轴', 'A2');"));
             s.drawing_number_caption = QStringLiteral("图号");
         },
         "S1",
         "系列",
         {"(1)序号", "(2)系列", "(3)名称", "(4)图号", "(5)图片", "(6)图片路径", "(7)备注", "(8)审核"},
         {{"", "S1", "轴", "A3", "", "", "", ""},
          {"", "S2", "盘", "B1", "", "", "", ""},
          {"", "S9", "套", "C1", "", "", "", ""},
          {"", "S1", "套", "A4", "", "", "", ""}},
         {RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved},
         "S1",
         "系列",
         "图号",
         {{"S1", {"1A1", "2A2", "3A3", "4A4"}}}},
        // The items of the open drawing: every imported item goes to it.
        {"项目设置",
         "检验项目",
         "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');",
         "",
         [](const ProgramFolder& home, ShellState& s) {
             const auto items = [](const QStringList& names) {
                 // Each item gets the same base value and limits, since just the names and numbers
                 // matter in this case.
                 std::vector<fixture::Item> out;
                 for (const QString& n : names) out.push_back({n, QString(), "1", "0.1", "0.05", "-0.05", "-0.1"});
                 return out;
             };
             fixture::add_drawing(home, {"S1", "盘", "D2", 1, {}, {}, items({"a", "b", "c", "d"})});
             // A second drawing with one item of its own shows that the numbering of D2 neither
             // counts nor changes the items of another drawing.
             fixture::add_drawing(home, {"S1", "轴", "D3", 1, {}, {}, items({"x"})});
             // Two of D2's four item columns are still free.
             exec_sql(home.system_db(), QStringLiteral("DELETE FROM sizebase_data WHERE 项目名称 IN ('c', 'd')"));
             // The open drawing is set in the shell, because the cells for drawing and series in
             // the imported rows are not used.
             s.current_series = QStringLiteral("S1");
             s.drawing_number = QStringLiteral("D2");
             s.drawing_number_caption = QStringLiteral("零件号");
             s.drawing_caption_shown = QStringLiteral("零件号");
         },
         "S1",
         "系列",
         {"(1)序号", "(2)项目名称", "(3)前缀", "(4)基准值", "(5)上偏差", "(6)上内控", "(7)下内控", "(8)下偏差",
          "(9)自定义", "(10)检测工具", "(11)检验方法", "(12)备注", "(13)录入", "(14)审核", "(15)零件号", "(16)系列",
          "(17)自动编号"},
         {item("直径"), item("长度")},
         {RowEnd::Saved, RowEnd::Saved},
         "sizebase_data",
         "图号",
         "项目名称",
         {{"D2", {"1a", "2b", "3直径", "4长度"}}, {"D3", {"1x"}}}},
        // Every imported mail is a bulk mail, numbered among the unsent ones.
        {"分发邮件",
         "群发数据",
         "",
         "INSERT INTO mail_data VALUES (1, '甲\\a@x.cn', '', '旧一', '正文', '', 'False', '2024-03-01', '群发数据', 7),"
         " (2, '甲\\a@x.cn', '', '旧二', '正文', '', 'False', '2024-03-01', '群发数据', 8),"
         " (1, '乙\\b@x.cn', '', '超差', '正文', '', 'False', '2024-03-01', '超差数据', 9);",
         nullptr,
         "",
         "",
         {"(1)序号", "(2)收件人", "(3)抄送", "(4)主题", "(5)内容", "(6)附件", "(7)发送状态", "(8)日期", "(9)邮件类型",
          "(10)自动编号"},
         {mail("新一"), mail("新二")},
         {RowEnd::Saved, RowEnd::Saved},
         "mail_data",
         "邮件类型",
         "主题",
         {{"群发数据", {"1旧一", "2旧二", "3新一", "4新二"}}, {"超差数据", {"1超差"}}},
         true},
        // The recipients are one list.
        {"分发邮件",
         "人员管理",
         "INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zhang@x.cn', 'S1', ''), (2, '质检', '李四', "
         "'li@x.cn', '', '');",
         "",
         nullptr,
         "",
         "",
         {"(1)序号", "(2)工作部门", "(3)收件人姓名", "(4)收件人邮箱", "(5)接收数据", "(6)备注"},
         {{"x", "质检", "王五", "wang@x.cn", "S1", ""}, {"x", "生产", "钱七", "qian@x.cn", "", ""}},
         {RowEnd::Saved, RowEnd::Saved},
         "mail_man_set",
         "",
         "收件人姓名",
         {{"", {"1张三", "2李四", "3王五", "4钱七"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.page);
        // Each case gets databases of its own. Several cases write the same tables, such as 基础资料,
        // and rows left by one would shift the numbers of the next.
        const ProgramFolder folder;
        rec.clear();
        const import_run::Result r = import(c, folder);
        ASSERT_TRUE(r.committed) << rec.texts().join('|').toStdString();
        // The windows differ in what they take: 顾客名称 and 档案表头 store rows of groups that are not
        // shown, while 检验表头, 产品要求 and others refuse all but the group in the selector. Refused
        // groups keep the numbers they had.
        EXPECT_EQ(r.rows, c.ends) << rec.texts().join('|').toStdString();
        for (const Group& g : c.groups)
            EXPECT_EQ(numbered(c, g, folder).join(' ').toStdString(), g.numbered.join(' ').toStdString()) << g.value;
    }
}

// 修改 finds a customer by 序号 and series: an imported customer numbered
// after the list shown would share its 序号 with one of its own series, and
// the modification would rewrite both.
TEST_F(ListImport, AnImportedCustomerIsModifiedAlone)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 顾客名称 VALUES (1, '轴套', 'a', '', ''), (2, '轴套', 'b', "
                                              "'', ''), (1, '法兰', 'c', '', ''), (2, '法兰', 'd', '', ''), (3, "
                                              "'法兰', 'e', '', '');"));
    shell = test_shell::admin(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));
    shell.entry_cell_count = 5;
    env.entry_captions = {"(1)序号", "(2)系列", "(3)名称", "(4)要求", "(5)备注"};
    env.view.selector_text = QStringLiteral("轴套");
    // The two lines shown would suggest number 3 for the new row, but 3 is already e in 法兰.
    // Counted in its own series it becomes 4.
    env.view.row_count = 2;  // the list shows 轴套's two customers
    env.view.column_count = 5;
    const import_run::Result r = import_run::run(shell, {line({"", "法兰", "g", "", ""})}, 5, env);
    ASSERT_TRUE(r.committed) << rec.texts().join('|').toStdString();
    ASSERT_EQ(r.saved.size(), 1u);
    const QStringList before = table_rows(home.system_db(), QStringLiteral("SELECT * FROM 顾客名称 ORDER BY rowid"));

    // The session now turns from adding to modifying, with the imported customer picked by name
    // and its saved line given as the selected one. The number therefore comes from the import's
    // result, as it would after a click on that line.
    shell.mode = EntryMode::Modify;
    shell.current_operation = QStringLiteral("修改");
    shell.picked_key = QStringLiteral("g");
    saving::WindowView view;
    view.selector_text = QStringLiteral("法兰");
    view.selected = r.saved[0].row;
    saving::EntryCells cells;
    // Just 要求 gets a new value. 序号, series and name repeat the saved line, so any other difference
    // in the table is a side effect.
    cells.texts = {r.saved[0].row.text(0), QStringLiteral("法兰"), QStringLiteral("g"), QStringLiteral("新要求"), ""};
    cells.captions = env.entry_captions;
    saving::SaveContext ctx{shell, cells, view};
    ASSERT_TRUE(saving::customerchange(ctx).saved()) << rec.texts().join('|').toStdString();

    const QStringList after = table_rows(home.system_db(), QStringLiteral("SELECT * FROM 顾客名称 ORDER BY rowid"));
    // The sizes must agree before the rows are compared by index. Both readings are in rowid
    // order, so a modified row keeps its place.
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed << after[i];
    // One changed row is expected. Had another customer shared number and series, it would be
    // listed here too.
    EXPECT_EQ(changed.join(' ').toStdString(), "4|法兰|g|新要求|");
}

// ---- values the entry panel refuses ---------------------------------------------------

// A table (its header first) as a user hands it over, a CSV file or an .xls
// workbook of one sheet, read into the import list as the import window reads it.
std::vector<saving::ListRow> read_as_import(const ShellState& shell, const ProgramFolder& home,
                                            const std::vector<QStringList>& table, bool xls,
                                            const QStringList& captions)
{
    excel_input::Setting s;
    s.version = 16;
    // The width is taken from the header row, so the other rows must not be longer than it.
    s.column_count = int(table.front().size());
    s.captions = captions;
    if (!xls) {
        QString text;
        // Cells are joined as they are, without quoting, so the tables passed in must not contain
        // commas, quotes or line breaks.
        for (const QStringList& row : table) text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        s.path = home.file(QStringLiteral("导入.csv"));
        // The text is written as UTF-16 with its byte order mark, by the same plain writer that
        // stores the workbook below.
        EXPECT_TRUE(xls_fixture::write(s.path, csv_encodings::utf16_with_mark(text)));
        return excel_input::import_file_open(shell, s).rows;
    }
    xls_fixture::Book book;
    xls_fixture::Sheet& sheet = book.add(QStringLiteral("导入"), quint32(table.size()), quint16(s.column_count));
    // Empty cells are not written to the sheet at all, so the reader has to fill the gaps itself
    // for both kinds of file to give the same lines.
    for (std::size_t r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c)
            if (!table[r].at(c).isEmpty()) book.text(sheet, int(r), c, table[r].at(c));
    s.path = home.file(QStringLiteral("导入.xls"));
    EXPECT_TRUE(xls_fixture::write(s.path, xls_fixture::compound(book.stream())));
    // A workbook is read in two steps: opening it lists its sheets, then the sheet is loaded by
    // its index. The CSV file above gives its rows on opening.
    EXPECT_EQ(excel_input::import_file_open(shell, s).sheets, QStringList{QStringLiteral("导入")});
    return excel_input::sheet_data_load(shell, s, 0).rows;
}

// A value longer than its cell takes is refused with its row, as the name
// that is taken is: the notice names the line, the column and the rule, and
// the rows around it are stored. 序号 is the saver's to number, as the
// entry panel leaves it, whatever the file held there.
TEST_F(ImportRun, CustomerValueLongerThanItsCellRefusesItsRowAndTheImportGoesOn)
{
    shell = test_shell::admin(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));
    shell.entry_cell_count = 5;
    env.entry_captions = {"(1)序号", "(2)系列", "(3)名称", "(4)要求", "(5)备注"};
    env.view.selector_text = QStringLiteral("轴套");
    env.view.column_count = 5;
    // The 9000 characters of 备注 and the 51 of 名称 are over the limits of 255 and 50, and the 255 of
    // 要求 are exactly at one and must pass. The fourth row has a 序号 that is not a number, which
    // does no harm because the column is numbered anew.
    const std::vector<QStringList> table = {
        {"序号", "系列", "名称", "要求", "备注"},
        {"1", "轴套", "甲", "r", QString(9000, QChar(u'备'))},
        {"2", "轴套", "乙", "", ""},
        {"3", "轴套", QString(51, QChar(u'名')), "", ""},
        {"四", "轴套", "丙", QString(255, QChar(u'要')), "x"},  // 要求 at its limit
    };
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "csv");
        // The second round imports the same names, which would be refused as taken if the first
        // round's customers were still there.
        exec_sql(home.system_db(), QStringLiteral("DELETE FROM 顾客名称"));
        const std::vector<saving::ListRow> rows = read_as_import(shell, home, table, xls, env.entry_captions);
        ASSERT_EQ(rows.size(), 4u) << rec.texts().join('|').toStdString();
        // The reader hands the long text on uncut. Shortened here, it would pass the check and be
        // stored incomplete without a word.
        ASSERT_EQ(rows[0].text(4).size(), 9000);
        // Clears whatever the reading may have said, so the two texts compared below come from the
        // run.
        rec.clear();
        const import_run::Result r = import_run::run(shell, rows, 5, env);
        ASSERT_TRUE(r.committed) << rec.texts().join('|').toStdString();
        EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Refused, RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
        EXPECT_EQ(r.saved_count, 2);
        EXPECT_EQ(r.refused_count, 2);
        EXPECT_EQ(rec.texts(),
                  (QStringList{"第1行：备注最多255个字符，这里有9000个", "第3行：名称最多50个字符，这里有51个"}));
        for (const auto& call : rec.calls) {
            EXPECT_EQ(call.kind, QStringLiteral("notice"));
            EXPECT_EQ(call.timeout_ms, 1500);
        }
        // The two stored rows are numbered 1 and 2, not 2 and 四 as in the file. length() shows
        // that the text at the limit was stored whole.
        EXPECT_EQ(table_rows(home.system_db(),
                             QStringLiteral("SELECT 序号, 系列, 名称, length(要求), 备注 FROM 顾客名称 ORDER BY 序号")),
                  (QStringList{"1|轴套|乙|0|", "2|轴套|丙|255|x"}));
    }
}

// An inspection record is held against the cells of the record window: a
// header or footer field takes its 数据长, a measured value the placeholder
// "/" or one or two numbers, a text item any text.
TEST_F(RecordImport, RecordValuesTheEntryPanelRefusesRefuseTheirRowsAndTheImportGoesOn)
{
    exec_sql(home.system_db(), QStringLiteral("UPDATE 检验表头 SET 数据长 = 8 WHERE 名称 = '炉号'"));
    const auto row = [](const char* number, const QString& heat, const QString& d, const QString& l,
                        const QString& look) {
        // The operator is fixed and 审核 stays empty, so a row differs just in its number, heat, two
        // measured values and the text item.
        return QStringList{QString::fromUtf8(number), "2024-03-01", heat, "Admin", d, l, look, ""};
    };
    const std::vector<QStringList> table = {
        {"序号", "日期", "炉号", "录入", "直径", "长度", "▲外观", "审核"},
        row("4", "L1", "10", "20", "良"),
        row("5", "L-2024-001", "10", "20", "良"),  // 10 characters for 8
        row("6", "L1", "1O", "20", "良"),          // a letter O for a zero
        row("7", "L1", "10", "20-20.1-20.2", "良"),
        row("8", "L2", "/", "19.9-20.1", "有划痕"),
        row("9", "L1", "10", "20", QString(60, QChar(u'划'))),  // longer than the record table's column
        row("10", "L3", "10.02", "+20", "良"),
    };
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "csv");
        // Removes the records of the round before, whose numbers would otherwise be refused as
        // taken. The three records of SetUp stay.
        exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1 WHERE rowid > 3"));
        const std::vector<saving::ListRow> rows = read_as_import(shell, home, table, xls, env.entry_captions);
        ASSERT_EQ(rows.size(), 7u) << rec.texts().join('|').toStdString();
        rec.clear();
        const import_run::Result r = import_run::run(shell, rows, 8, env);
        ASSERT_TRUE(r.committed) << rec.texts().join('|').toStdString();
        // Four rows are refused, each for its own reason: 10 characters where 8 fit, a letter in a
        // number, three values where two are allowed, and 60 characters for a column of 50. The
        // three rows between and after them are stored.
        EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Refused,
                                               RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
        EXPECT_EQ(rec.texts(),
                  (QStringList{"第2行：炉号最多8个字符，这里有10个", "第3行：直径只能录入数字，这里是“1O”",
                               "第4行：长度最多两个数据，这里有3个", "第6行：▲外观最多50个字符，这里有60个"}));
        // Measured values are stored as they were typed: the placeholder, the pair with its hyphen
        // and the plus sign all come back unchanged, for the CSV file and the workbook alike.
        EXPECT_EQ(table_rows(home.size_db(),
                             QStringLiteral("SELECT 序号, 炉号, tab1, tab2, tab3, 审核 FROM D1 WHERE rowid > 3 "
                                            "ORDER BY rowid")),
                  (QStringList{"4|L1|10|20|良|", "8|L2|/|19.9-20.1|有划痕|", "10|L3|10.02|+20|良|"}));
    }
}

}  // namespace
