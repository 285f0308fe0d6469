// 开始 of the import window: inspection records through the record saver with
// the import's own checks, the mail, process and item pages with the values
// the import sets itself, a failure that undoes the whole import, and a list
// exported to CSV that imports back as it was.
#include "exchange/import_run.h"

#include "data/record_tables.h"
#include "exchange/excel_input.h"
#include "exchange/list_export.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/sheet.h"
#include "support/drawing_fixture.h"
#include "support/fake_list_tools.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/table_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

using import_run::RowEnd;

// Every table of a database file with its rows, for a before-and-after comparison.
QStringList snapshot(const QString& path)
{
    QStringList out;
    for (const QString& table :
         table_rows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        out << QStringLiteral("[") + table + QStringLiteral("]");
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out << table_rows(path, QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" ORDER BY rowid"));
    }
    return out;
}

// The work SQLite does (steps of its virtual machine) in the statements run on
// the connections opened while one is alive, by statement text.
class SqlWork {
public:
    SqlWork()
    {
        by_text().clear();
        db::Connection::close_idle();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open));
    }
    ~SqlWork()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&on_open));
        db::Connection::close_idle();
    }
    std::map<std::string, qint64> steps() const { return by_text(); }

private:
    static std::map<std::string, qint64>& by_text()
    {
        static std::map<std::string, qint64> steps;
        return steps;
    }
    static int on_statement(unsigned, void*, void* statement, void*)
    {
        auto* st = static_cast<sqlite3_stmt*>(statement);
        const char* sql = sqlite3_sql(st);
        by_text()[sql ? sql : ""] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    static int on_open(sqlite3* db, char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, on_statement, nullptr);
        return SQLITE_OK;
    }
};

saving::ListRow line(const QStringList& texts, std::vector<int> colours = {})
{
    return saving::ListRow{texts, std::move(colours)};
}

class ImportRun : public ::testing::Test {
protected:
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
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"));
        fixture::add_drawing(home, fixture::scratch_drawing());
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1', '');"));
        exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 炉号) VALUES (1, '2024-03-01', 'a'), "
                                                "(2, '2024-03-01', 'b'), (3, '2024-03-01', 'c');"));
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("D1"), {2, 3, 1});
        env.view.column_count = 8;
        env.view.row_count = 3;
        env.entry_captions = {"(1)炉号", "(2)录入", "(3)直径", "(4)长度", "(5)▲外观", "(6)审核"};
        env.record_columns = 8;
        env.progress = [this](int row, int rows) { progress.emplace_back(row, rows); };
    }
    // A record of 2024-03-01 with its item cells and their colours (0: inside).
    static saving::ListRow record(const QString& number, const QString& d, const QString& l, const QString& look,
                                  int d_colour = 0, int l_colour = 0, const QString& heat = QStringLiteral("L1"))
    {
        return line({number, QStringLiteral("2024-03-01"), heat, QStringLiteral("Admin"), d, l, look, QString()},
                    {0, 0, 0, 0, d_colour, l_colour, 0, 0});
    }
    QStringList records()
    {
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
    EXPECT_EQ(r.rows,
              (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved}));
    EXPECT_EQ(r.saved_count, 3);
    EXPECT_EQ(r.refused_count, 2);
    EXPECT_EQ(r.failed_row, 0);
    EXPECT_TRUE(r.failure.isEmpty());

    ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("日期2024-03-01，序号3已录入，第2行不能导入"));
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("【(3)直径】字段没有数据，第3行不能导入"));
    for (const auto& call : rec.calls) {
        EXPECT_EQ(call.kind, QStringLiteral("notice"));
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
    EXPECT_EQ(r.saved[0].row.colours, (std::vector<int>{0, 0, 0, 0, fixture::kAboveUpper, 0, 0, 0}));
    EXPECT_EQ(r.saved[1].row.colours,
              (std::vector<int>{0, 0, 0, 0, fixture::kBelowInnerLower, fixture::kAboveUpper, 0, 0}));
    // One outbox row for the drawing and day, extended by the second out-of-tolerance record.
    const QStringList mail = outbox();
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0],
              QStringLiteral("李四\\li@example.com|D1超差数据(03-01)|"
                             "要求值：(3)直径，实际值：10.12，超上偏差；下一件：要求值：(3)直径，实际值：9.94，"
                             "超下内控；要求值：(4)长度，实际值：20.3，超上偏差|False|超差数据"));

    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_TRUE(import_run::summary(r).endsWith(QStringLiteral("已导入3行，未导入2行")))
        << import_run::summary(r).toStdString();
}

// The rows of a drawing without dates are numbered 1..n on 1900-01-01 when listed,
// so the numbers already stored are refused and the rest go on.
TEST_F(RecordImport, DrawingWithoutDatesChecksTheListedNumbers)
{
    shell.no_date_flag = true;
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 炉号) VALUES (1, '1900-01-01', 'z')"));
    saving::ListRow first = record("1", "10", "20", "良"), second = record("2", "10", "20", "良");
    first.texts[1] = second.texts[1] = excel_input::kNoDateDay;
    const import_run::Result r = import_run::run(shell, {first, second}, 8, env);
    EXPECT_TRUE(r.committed);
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
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Saved, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved,
                                           RowEnd::Refused, RowEnd::Refused, RowEnd::Saved, RowEnd::Saved}));
    EXPECT_EQ(rec.texts(),
              (QStringList{"日期2024-03-03数据已审核，不能再录入数据，反审后才能再次录入",
                           "日期2024-03-02，序号2已录入，第6行不能导入", "【(3)直径】字段没有数据，第7行不能导入"}));
    QStringList numbers;
    for (const saving::SaveOutcome& o : r.saved) numbers << o.row.text(1) + QLatin1Char('#') + o.row.text(0);
    EXPECT_EQ(numbers, (QStringList{"2024-03-01#4", "2024-03-02#1", "2024-03-01#5", "2024-03-02#2", "2024-03-01#6",
                                    "2024-03-02#3"}));
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT 日期, 序号, tab1 FROM D1 WHERE rowid > 4 ORDER BY rowid")),
        (QStringList{"2024-03-01|4|10.12", "2024-03-02|1|10", "2024-03-01|5|10", "2024-03-02|2|9.94",
                     "2024-03-01|6|10.2", "2024-03-02|3|10"}));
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
    EXPECT_EQ(outbox(), QStringList{"李四\\li@example.com|D1超差数据(01-01)|要求值：(3)直径，实际值：10.12，超上偏差；"
                                    "下一件：要求值：(3)直径，实际值：10.2，超上偏差|False|超差数据"});
}

// The work of the database in an import grows with its rows, not with their
// square: a day's records are not counted again for every row.
TEST_F(RecordImport, WorkGrowsWithTheRowsOfADayNotWithTheirSquare)
{
    // The record table as the program keeps it once opened: with the index of its days.
    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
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
    const std::map<std::string, qint64> small = import_day(QStringLiteral("2024-04-01"), 40);
    const std::map<std::string, qint64> big = import_day(QStringLiteral("2024-04-02"), 160);
    qint64 small_total = 0, big_total = 0;
    for (const auto& [sql, steps] : small) small_total += steps;
    // Four times the rows, about four times the work; the statements that grew faster tell why not.
    std::string grown;
    for (const auto& [sql, steps] : big) {
        big_total += steps;
        const auto it = small.find(sql);
        if (steps > 5 * (it == small.end() ? 0 : it->second) + 100)
            grown += sql + ": " + std::to_string(it == small.end() ? 0 : it->second) + " -> " + std::to_string(steps) +
                     " steps\n";
    }
    ASSERT_GT(small_total, 0);
    EXPECT_LT(double(big_total) / double(small_total), 5.0) << grown;
}

TEST_F(RecordImport, EmptyListAndThePicturePageStoreNothing)
{
    const QStringList before = records();
    import_run::Result r = import_run::run(shell, {}, 8, env);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.saved_count + r.refused_count, 0);
    EXPECT_TRUE(progress.empty());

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
    env.missing_items = QStringLiteral("还差1项");
    env.view.missing_items = env.missing_items;
    const import_run::Result r =
        import_run::run(shell, {record("8", "10", "20", "良"), record("9", "10", "20", "良")}, 8, env);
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
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER fifth BEFORE INSERT ON D1 WHEN NEW.tab1 = '10.05' "
                                            "BEGIN SELECT RAISE(ABORT, 'row five refused'); END;"));
    std::vector<saving::ListRow> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back(record(QString::number(i + 3), QStringLiteral("10.0%1").arg(i % 10), "20", "良",
                              i == 5 ? fixture::kAboveInnerUpper : 0));
    rows[0] = record("4", "10.12", "20", "良", fixture::kAboveUpper);  // queues an outbox row before the failure
    const QStringList system_before = snapshot(home.system_db()), size_before = snapshot(home.size_db());

    const import_run::Result r = import_run::run(shell, rows, 8, env);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(r.failed_row, 5);
    EXPECT_TRUE(r.saved.empty());
    ASSERT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[4], RowEnd::Failed);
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
    EXPECT_EQ(r.failed_row, 0);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("outbox locked"))) << r.failure.toStdString();
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("导入的数据没有保存，本次导入已全部撤销")))
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(snapshot(home.size_db()), size_before);
}

// ---- mail pages ---------------------------------------------------------------------

class MailImport : public ImportRun {
protected:
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zhang@x.cn', 'S1', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '李四', 'li@x.cn', '', '');
        )"));
        exec_sql(home.size_db(),
                 QStringLiteral("INSERT INTO mail_data VALUES (1, '甲\\a@x.cn', '', '旧', '正文', '', 'False', "
                                "'2024-03-01', '群发数据', 7);"));
    }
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
        return table_rows(home.size_db(), QStringLiteral("SELECT 序号, 收件人, 主题, 发送状态, 日期, 邮件类型 "
                                                         "FROM mail_data ORDER BY 自动编号"));
    }
};

TEST_F(MailImport, BulkMailRowsAreBulkMailWhateverTheFileSaid)
{
    at(QStringLiteral("群发数据"), 1);
    const auto mail = [](const char* to, const char* subject, const char* kind) {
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
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("ZHANG@x.cn邮箱已录入，不能导入本行数据"));
    EXPECT_EQ(people(), (QStringList{"1|质检|张三|zhang@x.cn|S1|", "2|质检|李四|li@x.cn||", "3|质检|王五|wang@x.cn|S1|",
                                     "4|生产|钱七|qian@x.cn|S2|夜班"}));
}

TEST_F(MailImport, FailureAtRowFiveOfTheRecipientsUndoesTheImport)
{
    at(QStringLiteral("人员管理"), 2);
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
    EXPECT_EQ(snapshot(home.system_db()), system_before);
    EXPECT_EQ(snapshot(home.size_db()), size_before);
}

// A recipients list exported to CSV by the export's writer imports back into an empty table.
TEST_F(MailImport, ExportedRecipientsImportBackAsTheyWere)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO mail_man_set VALUES "
                                              "(3, '生产', '王五', 'wang@x.cn', 'S1;S2', '备 注');"));
    at(QStringLiteral("人员管理"), 0);
    const QStringList stored = people();
    const std::optional<list_export::Member> member = list_export::member_of(shell);
    ASSERT_TRUE(member);
    FakeListTools tools;
    FakeList& list = tools.list(member->list);
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM mail_man_set ORDER BY 序号"));
    list.captions = rs.fieldNames();
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList texts;
        for (int f = 0; f < rs.fieldCount(); ++f) texts << rs.text(f, r);
        list.rows.push_back(texts);
    }
    const QString path = home.file(QStringLiteral("人员管理.csv"));
    ASSERT_EQ(sheet::write_file(path, sheet::encode_csv(list_export::list_table(tools, member->list,
                                                                                member->dropped_columns, false))),
              QString());
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM mail_man_set"));

    excel_input::Setting setting;
    setting.path = path;
    setting.version = 16;
    setting.column_count = 6;
    const excel_input::Reading reading = excel_input::import_file_open(shell, setting);
    ASSERT_EQ(reading.rows.size(), 3u) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(reading.start_enabled);
    const import_run::Result r = import_run::run(shell, reading.rows, 6, env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.saved_count, 3);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(people(), stored);
}

// ---- process and item pages -----------------------------------------------------------

TEST_F(ImportRun, ProcessRowsTakeTheWindowTheDrawingAndTheNextNumbers)
{
    fixture::build(home);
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
    EXPECT_EQ(r.rows, (std::vector<RowEnd>{RowEnd::Saved, RowEnd::Refused, RowEnd::Saved}));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("设置的工序编号必须为数字且大于0"));
    EXPECT_EQ(table_rows(home.system_db(), QStringLiteral("SELECT * FROM 过程参数 ORDER BY 序号")),
              (QStringList{"4|数据记录|A1|1|1|1|", "5|数据记录|A1|2|1|3|", "6|数据记录|A1|2|2|2|"}));
}

TEST_F(ImportRun, ItemRowsTakeTheOpenDrawingAndSeries)
{
    using db::JetType;
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"));
    fixture::add_drawing(home, {QStringLiteral("S1"), QStringLiteral("盘"), QStringLiteral("D2"), 1, {}, {}, {}});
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
    const auto item = [](const char* name) {
        return line({"", QString::fromUtf8(name), "Φ", "10", "0.1", "0.05", "-0.05", "-0.1", "", "卡尺", "", "",
                     "Admin", "王审", "X9", "S9", "77"});
    };
    const import_run::Result r = import_run::run(shell, {item("直径"), item("长度")}, 17, env);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.saved_count, 2) << rec.texts().join('|').toStdString();
    EXPECT_EQ(table_rows(home.system_db(),
                         QStringLiteral("SELECT 项目名称, 审核, 图号, 系列 FROM sizebase_data ORDER BY 自动编号")),
              (QStringList{"直径|~|D2|S1", "长度|~|D2|S1"}));
}

}  // namespace
