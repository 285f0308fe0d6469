#include "road_fixture.h"

#include "data/mail_senders.h"
#include "data/record_tables.h"
#include "saving/data_input.h"
#include "saving/record_saver.h"
#include "support/lock_probe.h"
#include "support/sent_outbox.h"
#include "support/sql_work.h"
#include "support/table_rows.h"

namespace {

using saving::ListChange;

class RecordSaver : public RoadFixture {};

TEST_F(RecordSaver, PiecesOfADayAreNumberedFromOneAndTheNextDayStartsAgain)
{
    for (int i = 1; i <= 3; ++i) {
        const auto r = press(piece(QStringLiteral("10.0%1").arg(i)));
        ASSERT_TRUE(r.saved) << i;
        EXPECT_EQ(r.outcome.list_change, ListChange::Append);
        EXPECT_EQ(r.outcome.row.texts.value(0), QString::number(i));
        EXPECT_EQ(r.outcome.row.texts.value(1), QStringLiteral("2026-12-15"));
        EXPECT_EQ(r.hold_button_ms, 500);
        EXPECT_TRUE(r.log_written);
        // A fresh panel: texts emptied, item cells made ready for the next piece.
        EXPECT_TRUE(std::all_of(r.texts.begin(), r.texts.end(), [](const QString& t) { return t.isEmpty(); }));
        EXPECT_TRUE(std::all_of(r.colours.begin(), r.colours.end(), [](int c) { return c == saving::kWhite; }));
    }
    // The next day: the list still shows three lines, the piece number counts the day.
    wallclock::set_now(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    const auto r = press(piece(QStringLiteral("10.01")));
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.outcome.row.texts.value(0), QStringLiteral("1"));

    const db::RowSet rows = records();
    ASSERT_EQ(rows.recordCount(), 4);
    const QStringList expected = {"1 2026-12-15", "2 2026-12-15", "3 2026-12-15", "1 2026-12-16"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rows.text(0, r) + QLatin1Char(' ') + rows.text(1, r), expected[r]);
    EXPECT_EQ(rows.text(4, 0), QStringLiteral("10.01"));
    EXPECT_EQ(log_rows(), 4);
    EXPECT_EQ(outbox().recordCount(), 0);
}

TEST_F(RecordSaver, DrawingWithoutDatesNumbersThroughAndIsNeverLockedByAnAudit)
{
    shell.no_date_flag = true;
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '1900-01-01', 'Admin')"));
    const auto r = press(piece(QStringLiteral("10")));
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.outcome.row.texts.value(0), QStringLiteral("2"));
    EXPECT_EQ(r.outcome.row.texts.value(1), QStringLiteral("1900-01-01"));
}

// A drawing that had dates before keeps records of other days and records
// without a date; the undated records alone number the next piece.
TEST_F(RecordSaver, DrawingWithoutDatesCountsOnlyItsUndatedRecords)
{
    shell.no_date_flag = true;
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期) VALUES (1, '1900-01-01'), (2, '1900-01-01'), "
                                            "(1, '2026-12-15'), (1, '1899-12-30'), (9, NULL)"));
    const auto r = press(piece(QStringLiteral("10")));
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.outcome.row.texts.value(0), QStringLiteral("3"));
    const auto next = press(piece(QStringLiteral("10")));
    ASSERT_TRUE(next.saved);
    EXPECT_EQ(next.outcome.row.texts.value(0), QStringLiteral("4"));
}

// A delete leaves the numbers of the other records of the day as they are:
// the next piece, typed or imported, takes the day's largest number + 1, and
// no number of the day is given twice.
TEST_F(RecordSaver, AfterADeleteTheDayNumbersOnFromItsLargestNumber)
{
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(press(piece(QStringLiteral("10"))).saved) << i;
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1 WHERE 序号 = 1 AND 日期 = '2026-12-15'"));

    const auto typed = press(piece(QStringLiteral("10.01")));
    ASSERT_TRUE(typed.saved);
    EXPECT_EQ(typed.outcome.row.text(0), QStringLiteral("4"));

    // The import saves inside a run on the file, in mode "Insert".
    const auto record_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("D1"));
    const auto outbox_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("mail_data"));
    ASSERT_TRUE(record_fields && outbox_fields);
    saving::RecordInput imported;
    imported.values = {"2", "2026-12-15", "L2", "Admin", "10", "20", "/", ""};
    imported.colours.assign(8, 0);
    imported.captions = {"(1)炉号", "(2)录入", "(3)直径", "(4)长度", "(5)▲外观", "(6)审核"};
    saving::RunMemory memory;
    db::Run run = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(run.active()) << run.error().toStdString();
    const auto outcome = saving::save_size_data(shell, imported, record_fields->names, db::RowSet(),
                                                outbox_fields->names, settings, saving::kModeInsert, &memory);
    ASSERT_TRUE(outcome.saved());
    EXPECT_EQ(outcome.row.text(0), QStringLiteral("5"));
    ASSERT_TRUE(run.commit()) << run.error().toStdString();

    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 序号, tab1 FROM D1 ORDER BY rowid")),
              (QStringList{"2|10", "3|10", "4|10.01", "5|10"}));
}

TEST_F(RecordSaver, AnAuditedDayRefusesTheRecordAndKeepsTheTypedCells)
{
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '2026-12-15', ''), "
                                            "(2, '2026-12-15', '张三')"));
    const saving::EntryCells cells = piece(QStringLiteral("10.12"));
    const auto r = press(cells);
    EXPECT_TRUE(r.reached_saver);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.outcome.result, SaveResult::Refused);
    EXPECT_EQ(r.texts, cells.texts);
    EXPECT_EQ(r.colours, cells.colours);
    EXPECT_FALSE(r.log_written);
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(records().recordCount(), 2);
    EXPECT_EQ(outbox().recordCount(), 0);
    ASSERT_NE(dialogs_seen.last(), nullptr);
    EXPECT_EQ(dialogs_seen.last()->text,
              QStringLiteral("日期2026-12-15数据已审核，不能再录入数据，反审后才能再次录入"));
    EXPECT_EQ(dialogs_seen.last()->caption, QStringLiteral("录入数据提示"));
    EXPECT_EQ(dialogs_seen.last()->style, dialogs::Information);
    EXPECT_EQ(dialogs_seen.last()->timeout_ms, 2000);

    // Another day is not locked.
    wallclock::set_now(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    EXPECT_TRUE(press(cells).saved);
}

// Inside a run a record saves as a step without undo of its own: the audit
// lock refuses before anything is written, so the run still commits whole.
TEST_F(RecordSaver, InARunAnAuditedDayRefusesTheRecordAndTheRunKeepsTheOthers)
{
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '2026-12-15', '张三')"));
    db::Run run = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(run.active()) << run.error().toStdString();
    EXPECT_EQ(press(piece(QStringLiteral("10.01"))).outcome.result, SaveResult::Refused);
    wallclock::set_now(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    EXPECT_TRUE(press(piece(QStringLiteral("10.12"))).saved);
    ASSERT_TRUE(run.commit()) << run.error().toStdString();
    const db::RowSet rows = records();
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.text(1, 1), QStringLiteral("2026-12-16"));
    EXPECT_EQ(outbox().recordCount(), 1);
}

TEST_F(RecordSaver, OutOfToleranceRecordsOfADayGrowOneOutboxRow)
{
    const QString first =
        QStringLiteral("要求值：(3)直径，实际值：10.12，超上偏差；检查项：(5)▲外观，实际值：划伤，与预设不同");
    auto r = press(piece(QStringLiteral("10.12"), QStringLiteral("20"), QStringLiteral("划伤")));
    ASSERT_TRUE(r.saved);
    // The list line draws the out-of-tolerance items in their colours, the rest black.
    EXPECT_EQ(r.outcome.row.colours, (std::vector<int>{0, 0, 0, 0, kRed, 0, kRed, 0}));

    db::RowSet mail = outbox();
    ASSERT_EQ(mail.recordCount(), 1);
    EXPECT_EQ(mail.text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(mail.text(1, 0), QStringLiteral("李四\\li@example.com"));  // S10 alone is another series
    EXPECT_EQ(mail.text(2, 0), QString());
    EXPECT_EQ(mail.text(3, 0), QStringLiteral("D1超差数据(12-15)"));
    EXPECT_EQ(mail.text(4, 0), first);
    EXPECT_EQ(mail.text(6, 0), QStringLiteral("False"));
    EXPECT_EQ(mail.text(7, 0), QStringLiteral("2026-12-15"));
    EXPECT_EQ(mail.text(8, 0), QStringLiteral("超差数据"));

    // The next piece out of tolerance extends the day's row; one inside queues nothing.
    ASSERT_TRUE(press(piece(QStringLiteral("9.94"), QStringLiteral("20.3"))).saved);
    ASSERT_TRUE(press(piece(QStringLiteral("10"))).saved);
    mail = outbox();
    ASSERT_EQ(mail.recordCount(), 1);
    EXPECT_EQ(mail.text(4, 0), first + QStringLiteral("；下一件：要求值：(3)直径，实际值：9.94，超下内控；"
                                                      "要求值：(4)长度，实际值：20.3，超上偏差"));
    EXPECT_EQ(records().recordCount(), 3);

    // Once sent, the next record starts a new row.
    exec_sql(home.size_db(), QStringLiteral("UPDATE mail_data SET 发送状态 = 'True'"));
    ASSERT_TRUE(press(piece(QStringLiteral("10.2"))).saved);
    mail = outbox();
    ASSERT_EQ(mail.recordCount(), 2);
    EXPECT_EQ(mail.text(4, 1), QStringLiteral("要求值：(3)直径，实际值：10.2，超上偏差"));
    EXPECT_EQ(mail.text(0, 1), QStringLiteral("1"));
    EXPECT_TRUE(dialogs_seen.calls.empty()) << dialogs_seen.texts().join(QLatin1Char('|')).toStdString();
}

// Sent rows stay in the outbox for good: the day's open row and the number of
// a new one are found in what the program's indexes give, so that a save
// queues its mail with the same work whatever the outbox holds; on a file
// from before the indexes, too, once the program has opened it.
TEST_F(RecordSaver, ASaveQueuesItsMailWithTheSameWorkWhateverTheOutboxHolds)
{
    {
        // A file from before: the outbox has no index of its own.
        db::Connection c = fun_ml::connect(home.size_db());
        const db::RowSet indexes =
            c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'mail_data' "
                                   "AND sql IS NOT NULL"));
        for (int r = 0; r < indexes.recordCount(); ++r)
            ASSERT_TRUE(c.exec(QStringLiteral("DROP INDEX ") + db::quote_ident(indexes.text(0, r))));
    }
    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));

    // Two pieces out of tolerance: the first queues the day's row, the second grows it.
    const auto two_pieces = [&] {
        SqlWork work;
        EXPECT_TRUE(press(piece(QStringLiteral("10.12"))).saved);
        EXPECT_TRUE(press(piece(QStringLiteral("9.94"))).saved);
        return work.steps();
    };
    const std::map<std::string, qint64> empty = two_pieces();
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 序号, 发送状态 FROM mail_data")),
              QStringList{"1|False"});
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1; DELETE FROM mail_data;"));
    view.row_count = 0;

    fill_outbox_with_sent_mail(home.size_db(), 20000, QDate(2026, 12, 15));
    const std::map<std::string, qint64> filled = two_pieces();
    qint64 empty_total = 0, filled_total = 0;
    for (const auto& [sql, steps] : empty) empty_total += steps;
    for (const auto& [sql, steps] : filled) filled_total += steps;
    ASSERT_GT(empty_total, 0);
    EXPECT_LT(double(filled_total) / double(empty_total), 1.2) << grown_statements(empty, filled, 20);

    // The rows are those the saver always wrote: the sent row of the day is
    // left alone, the new row is numbered after the unsent rows of its kind.
    EXPECT_EQ(
        table_rows(home.size_db(), QStringLiteral("SELECT 序号, 主题, 内容, 发送状态 FROM mail_data WHERE 日期 "
                                                  "= '2026-12-15' AND 主题 = 'D1超差数据(12-15)' ORDER BY rowid")),
        (QStringList{"1|D1超差数据(12-15)|已发|True",
                     "8|D1超差数据(12-15)|要求值：(3)直径，实际值：10.12，超上偏差；下一件：要求值：(3)直径，"
                     "实际值：9.94，超下内控|False"}));
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT COUNT(*) FROM mail_data")), QStringList{"20004"});
}

// Names holding the list's separators would cut the next recipient's address off.
TEST_F(RecordSaver, RecipientNamesCannotBreakTheOutboxList)
{
    exec_sql(home.system_db(), QStringLiteral(R"(
        UPDATE mail_man_set SET 收件人姓名 = '李;四' WHERE 序号 = 1;
        UPDATE mail_man_set SET 收件人姓名 = '王\五', 接收数据 = 'S1' WHERE 序号 = 2;
        INSERT INTO mail_man_set VALUES (3, '质检', '赵\;六', 'zhao@example.com', 'S1', '');
    )"));
    ASSERT_TRUE(press(piece(QStringLiteral("10.12"))).saved);
    const QString to = outbox().text(1, 0);
    EXPECT_EQ(to, QStringLiteral("李_四\\li@example.com;王_五\\wang@example.com;赵__六\\zhao@example.com"));
    EXPECT_EQ(mail_tool::recipient_addresses(to),
              (QStringList{"li@example.com", "wang@example.com", "zhao@example.com"}));
}

TEST_F(RecordSaver, RecordWithoutRecipientsIsStoredAndTellsOnlyWhenTheOptionAsks)
{
    shell.current_series = QStringLiteral("S9");
    struct Case {
        QString flags;
        bool notice;
    } cases[] = {{"00000000", true}, {"", true}, {"0000001", false}, {"00000010", false}};
    int stored = 0;
    for (const Case& c : cases) {
        exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超下偏差 = '%1' WHERE 序号 = 5").arg(c.flags));
        dialogs_seen.clear();
        ASSERT_TRUE(press(piece(QStringLiteral("10.12"))).saved) << c.flags.toStdString();
        ++stored;
        EXPECT_EQ(dialogs_seen.calls.size(), c.notice ? 1u : 0u) << c.flags.toStdString();
        if (c.notice) {
            EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("【分发邮件→人员管理】没有设置人员接收【S9】超差数据"));
            EXPECT_EQ(dialogs_seen.last()->caption, QStringLiteral("保存超差数据提示"));
            EXPECT_EQ(dialogs_seen.last()->style, dialogs::Question);
            EXPECT_EQ(dialogs_seen.last()->timeout_ms, 5000);
        }
    }
    EXPECT_EQ(records().recordCount(), stored);
    EXPECT_EQ(outbox().recordCount(), 0);
}

// A recipients' table rebuilt outside the program without a column the
// mail is addressed by: told as a changed database, the record is not stored
// (as when the table is gone) and its typed cells stay; no "没有设置人员接收".
TEST_F(RecordSaver, ARecipientsColumnGoneIsToldAsAChangedDatabase)
{
    const QStringList columns = {"序号", "工作部门", "收件人姓名", "收件人邮箱", "接收数据", "备注"};
    for (const QString& gone :
         {QStringLiteral("接收数据"), QStringLiteral("收件人邮箱"), QStringLiteral("收件人姓名")}) {
        SCOPED_TRACE(gone.toStdString());
        QStringList kept = columns;
        kept.removeAll(gone);
        exec_sql(home.system_db(), QStringLiteral("ALTER TABLE mail_man_set RENAME TO old_set;"
                                                  "CREATE TABLE mail_man_set AS SELECT %1 FROM old_set;"
                                                  "DROP TABLE old_set;")
                                       .arg(kept.join(',')));
        for (const QString& item : {QStringLiteral("10.12"), QStringLiteral("10")}) {
            dialogs_seen.clear();
            const saving::EntryCells cells = piece(item);
            const auto r = press(cells);
            EXPECT_EQ(r.outcome.result, SaveResult::Failed) << item.toStdString();
            EXPECT_EQ(r.texts, cells.texts);
            ASSERT_EQ(dialogs_seen.calls.size(), 1u) << dialogs_seen.texts().join('|').toStdString();
            EXPECT_EQ(dialogs_seen.calls[0].caption, QStringLiteral("保存数据错误"));
            EXPECT_TRUE(dialogs_seen.calls[0].text.contains(QStringLiteral("邮件接收人无法读取：数据库中没有列“") +
                                                            gone + QStringLiteral("”，请不要更改数据库")))
                << dialogs_seen.calls[0].text.toStdString();
        }
        EXPECT_EQ(records().recordCount(), 0);
        EXPECT_EQ(outbox().recordCount(), 0);
        EXPECT_EQ(log_rows(), 0);
        exec_sql(home.system_db(), QStringLiteral("ALTER TABLE mail_man_set RENAME TO old_set;"
                                                  "CREATE TABLE mail_man_set AS SELECT *, '' AS %1 FROM old_set;"
                                                  "DROP TABLE old_set;")
                                       .arg(gone));
    }
}

TEST_F(RecordSaver, AFailureInTheMiddleLeavesNeitherRecordNorOutboxChange)
{
    // The outbox refuses a new row: the record written before it is rolled back.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_new_mail BEFORE INSERT ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    const saving::EntryCells cells = piece(QStringLiteral("10.12"));
    auto r = press(cells);
    EXPECT_EQ(r.outcome.result, SaveResult::Failed);
    EXPECT_EQ(r.texts, cells.texts);
    EXPECT_EQ(records().recordCount(), 0);
    EXPECT_EQ(outbox().recordCount(), 0);
    EXPECT_EQ(log_rows(), 0);
    ASSERT_NE(dialogs_seen.last(), nullptr);
    EXPECT_EQ(dialogs_seen.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs_seen.last()->caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(dialogs_seen.last()->text.contains(QStringLiteral("outbox locked")));

    // The same when the day's row cannot be extended.
    exec_sql(home.size_db(), QStringLiteral("DROP TRIGGER no_new_mail"));
    ASSERT_TRUE(press(cells).saved);
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_longer_mail BEFORE UPDATE ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    const QString body = outbox().text(4, 0);
    EXPECT_EQ(press(cells).outcome.result, SaveResult::Failed);
    EXPECT_EQ(records().recordCount(), 1);
    EXPECT_EQ(outbox().text(4, 0), body);
    EXPECT_EQ(log_rows(), 1);
}

// No box of the saver waits while sizedata.mdb is locked by its transaction.
TEST_F(RecordSaver, RefusalAndFailureAreToldOnceTheFileIsFree)
{
    LockProbe probe(home.size_db());
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '2026-12-15', '张三')"));
    EXPECT_EQ(press(piece(QStringLiteral("10"))).outcome.result, SaveResult::Refused);
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1; CREATE TRIGGER no_new_mail BEFORE INSERT ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    EXPECT_EQ(press(piece(QStringLiteral("10.12"))).outcome.result, SaveResult::Failed);
    ASSERT_EQ(probe.calls.size(), 2u);
    EXPECT_EQ(probe.calls[0].caption, QStringLiteral("录入数据提示"));
    EXPECT_EQ(probe.calls[1].caption, QStringLiteral("保存数据错误"));
    EXPECT_EQ(probe.free_at_box, (std::vector<bool>{true, true}));
}

TEST_F(RecordSaver, AFailedCountStopsTheSave)
{
    // The drawing's table is missing: the piece number cannot be counted, nothing is numbered 1.
    shell.drawing_number = QStringLiteral("D2");
    saving::EntryCells cells = piece(QStringLiteral("10"));
    const saving::RecordInput record = saving::pack_record(shell, cells, view);
    const QStringList fields = {"序号", "日期", "炉号", "录入", "tab1", "tab2", "tab3", "审核"};
    const auto outbox_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("mail_data"));
    ASSERT_TRUE(outbox_fields);
    const auto outcome =
        saving::save_size_data(shell, record, fields, db::RowSet(), outbox_fields->names, settings, saving::kModeInput);
    EXPECT_EQ(outcome.result, SaveResult::Failed);
    ASSERT_NE(dialogs_seen.last(), nullptr);
    EXPECT_EQ(dialogs_seen.last()->caption, QStringLiteral("打开数据库错误"));
    EXPECT_TRUE(dialogs_seen.last()->text.startsWith(QStringLiteral("错误描述：")));
    EXPECT_TRUE(dialogs_seen.last()->text.contains(QStringLiteral("\r错误代码：")));
}

TEST_F(RecordSaver, ImportedRecordsTakeBlackAsNoClassAndKeepTheirOwnDay)
{
    // The import hands the colours classify_value gave: 0 for a value inside its limits.
    const auto record_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("D1"));
    const auto outbox_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("mail_data"));
    ASSERT_TRUE(record_fields && outbox_fields);
    const db::RowSet recipients = accessfield::select_rows(home.system_db(), accessfield::keys::kRecipients,
                                                           QStringLiteral("S1"), accessfield::ReadContext());
    saving::RecordInput record;
    record.values = {"9", "2026-12-01", "L2", "Admin", "10.2", "20", "/", "x"};
    record.colours = {0, 0, 0, 0, kRed, 0, 0, 0};
    record.captions = {"(1)炉号", "(2)录入", "(3)直径", "(4)长度", "(5)▲外观", "(6)审核"};
    for (int i = 0; i < 2; ++i) {
        const auto outcome = saving::save_size_data(shell, record, record_fields->names, recipients,
                                                    outbox_fields->names, settings, saving::kModeInsert);
        ASSERT_TRUE(outcome.saved());
        EXPECT_EQ(outcome.row.texts.value(0), QString::number(i + 1));
        EXPECT_EQ(outcome.row.texts.value(7), QString());  // the audit stamp is never imported
        EXPECT_EQ(outcome.row.colours, (std::vector<int>{0, 0, 0, 0, kRed, 0, 0, 0}));
    }
    // Both records of 12-01 share one row dated with their own day.
    const db::RowSet mail = outbox();
    ASSERT_EQ(mail.recordCount(), 1);
    EXPECT_EQ(mail.text(3, 0), QStringLiteral("D1超差数据(12-01)"));
    EXPECT_EQ(mail.text(7, 0), QStringLiteral("2026-12-01"));
    EXPECT_EQ(
        mail.text(4, 0),
        QStringLiteral("要求值：(3)直径，实际值：10.2，超上偏差；下一件：要求值：(3)直径，实际值：10.2，超上偏差"));
    EXPECT_EQ(records().text(7, 0), QString());
}

// Inside a run the saves carry their days from record to record: a refused
// record takes no number, a failed one whose record could not be undone has
// taken its number in the file, and the next save numbers after it; a day
// with an open outbox row before the run grows that row, where the rows of
// another day stay apart.
TEST_F(RecordSaver, InARunTheCarriedDaysFollowTheFileThroughRefusalAndFailure)
{
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO D1 (序号, 日期, 审核) VALUES (1, '2026-12-16', '张三');
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型)
            VALUES (1, '李四\li@example.com', '', 'D1超差数据(12-15)', '旧', '', 'False', '2026-12-15', '超差数据');
    )"));
    const auto record_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("D1"));
    const auto outbox_fields = accessfield::table_field_list(home.size_db(), QStringLiteral("mail_data"));
    ASSERT_TRUE(record_fields && outbox_fields);
    const db::RowSet recipients = accessfield::select_rows(home.system_db(), accessfield::keys::kRecipients,
                                                           QStringLiteral("S1"), accessfield::ReadContext());
    saving::RunMemory memory;
    // One piece of the day, its number as the save gave it ("" unless saved).
    auto save = [&](const QDate& day, const QString& diameter, SaveResult expected) {
        wallclock::set_now(QDateTime(day, QTime(9, 30)));
        const saving::SaveOutcome outcome =
            saving::save_size_data(shell, saving::pack_record(shell, piece(diameter), view), record_fields->names,
                                   recipients, outbox_fields->names, settings, saving::kModeInput, &memory);
        EXPECT_EQ(outcome.result, expected) << day.toString().toStdString() << " " << diameter.toStdString();
        return outcome.saved() ? outcome.row.text(0) : QString();
    };
    const QDate monday(2026, 12, 14), tuesday(2026, 12, 15), audited(2026, 12, 16);

    db::Run run = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(run.active()) << run.error().toStdString();
    EXPECT_EQ(save(tuesday, "10.12", SaveResult::Saved), "1");
    EXPECT_EQ(save(audited, "10", SaveResult::Refused), "");
    EXPECT_EQ(save(monday, "10.2", SaveResult::Saved), "1");
    EXPECT_EQ(save(tuesday, "10", SaveResult::Saved), "2");
    EXPECT_EQ(save(audited, "10", SaveResult::Refused), "");
    EXPECT_EQ(save(tuesday, "9.8", SaveResult::Saved), "3");
    EXPECT_EQ(save(monday, "10", SaveResult::Saved), "2");
    // The outbox rows grow once, as the run ends.
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 内容 FROM mail_data WHERE rowid = 1")),
              QStringList{"旧"});
    ASSERT_EQ(memory.write_outbox(), QString());
    ASSERT_TRUE(run.commit()) << run.error().toStdString();

    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 日期, 序号, tab1 FROM D1 WHERE 审核 IS NOT '张三' "
                                                        "ORDER BY rowid")),
              (QStringList{"2026-12-15|1|10.12", "2026-12-14|1|10.2", "2026-12-15|2|10", "2026-12-15|3|9.8",
                           "2026-12-14|2|10"}));
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT 主题, 内容 FROM mail_data ORDER BY rowid")),
              (QStringList{"D1超差数据(12-15)|旧；下一件：要求值：(3)直径，实际值：10.12，超上偏差；下一件："
                           "要求值：(3)直径，实际值：9.8，超下偏差",
                           "D1超差数据(12-14)|要求值：(3)直径，实际值：10.2，超上偏差"}));

    // A record that is written before its new outbox row fails cannot be
    // undone alone: the run is spoiled, and the saves after it number on from
    // the file.
    memory = saving::RunMemory();
    const QDate thursday(2026, 12, 17);
    db::Run spoiled = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(spoiled.active()) << spoiled.error().toStdString();
    EXPECT_EQ(save(tuesday, "10", SaveResult::Saved), "4");
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_more_mail BEFORE INSERT ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    EXPECT_EQ(save(thursday, "10.12", SaveResult::Failed), "");
    EXPECT_EQ(save(thursday, "10", SaveResult::Saved), "2");
    EXPECT_EQ(save(monday, "10", SaveResult::Saved), "3");
    EXPECT_FALSE(spoiled.commit());
    EXPECT_EQ(records().recordCount(), 6);

    // An outbox row that cannot grow as the run ends is told, and the run is
    // to be undone whole.
    memory = saving::RunMemory();
    db::Run ending = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(ending.active()) << ending.error().toStdString();
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_longer_mail BEFORE UPDATE ON mail_data "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox locked'); END;"));
    EXPECT_EQ(save(tuesday, "10.12", SaveResult::Saved), "4");
    EXPECT_TRUE(memory.write_outbox().contains(QStringLiteral("outbox locked")));
    ending.rollback();
    EXPECT_EQ(records().recordCount(), 6);
}

TEST(RecordMailText, PartsFollowTheItemKindAndAnUnknownColourNamesNoClass)
{
    db::RowSet settings;  // no colour row: no class name can be found
    saving::RecordInput record;
    record.values = {"1", "2026-12-15", "L1", "5", "x-y"};
    record.colours = {saving::kWhite, saving::kWhite, saving::kWhite, 123, 255};
    record.captions = {"(1)炉号", "(2)孔径", "(3)▲外观"};
    EXPECT_EQ(saving::record_mail_text(record, 1, 2, settings, saving::kModeInput),
              QStringLiteral("要求值：(2)孔径，实际值：5，；检查项：(3)▲外观，实际值：x-y，与预设不同"));
    EXPECT_EQ(saving::record_mail_text(record, 1, 2, settings, saving::kModeInsert).count(QStringLiteral("；")), 1);
}

TEST_F(RecordSaver, PackedRecordFollowsTheNoDateFlag)
{
    view.row_count = 7;
    saving::EntryCells cells = piece(QStringLiteral("10.12"));
    struct Case {
        bool flag;
        QString number, date;
    } cases[] = {{false, "8", "2026-12-15"}, {true, "1", "1900-01-01"}};
    for (const Case& c : cases) {
        shell.no_date_flag = c.flag;
        const saving::RecordInput r = saving::pack_record(shell, cells, view);
        ASSERT_EQ(r.values.size(), 8);
        EXPECT_EQ(r.values[0], c.number) << c.flag;
        EXPECT_EQ(r.values[1], c.date) << c.flag;
        EXPECT_EQ(r.values[4], QStringLiteral("10.12"));
        EXPECT_EQ(r.colours, (std::vector<int>{saving::kWhite, saving::kWhite, saving::kWhite, saving::kWhite, kRed,
                                               saving::kWhite, saving::kWhite, saving::kWhite}));
        EXPECT_EQ(r.captions, cells.captions);
    }
}

}  // namespace
