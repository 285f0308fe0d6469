// Commdel of the record window: ticked records go from the last line up, the
// later pieces of their day close up in the table and the list together, the
// audit lock stops a run (by day, or by record without dates), unreadable
// lines and failing statements keep their lines, and process rows go with the
// list numbered again. After every run no two records share (日期, 序号) and
// the list shows what the table holds.
#include "records/record_delete.h"

#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "support/drawing_fixture.h"
#include "support/lock_probe.h"
#include "support/shell_builder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

// Lists of texts print as their texts.
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

using record_delete::Outcome;

// Records kept without dates share this one 日期, so 序号 alone tells them apart and listed() reads
// them as if they were a single day.
const QString kNoDate = QStringLiteral("1900-01-01");

// Each test works on a fresh program folder holding drawing D1, whose table has the columns 序号,
// 日期, tab1 and 审核. The helpers build a list from that table, run the delete on it and compare the
// returned list with the table read anew.
class RecordDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before the drawing is added and opened, so that the program's day is
        // the day add_records and listed() use.
        wallclock::set_now(QDateTime(fixture::today(), QTime(9, 30)));
        fixture::Drawing d{QStringLiteral("S1"),
                           QStringLiteral("盘"),
                           QStringLiteral("D1"),
                           3,
                           {},
                           {{QStringLiteral("审核")}},
                           {{QStringLiteral("直径"), QString(), QStringLiteral("10"), QStringLiteral("0.1"),
                             QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")}}};
        fixture::add_drawing(home, d);
        shell = test_shell::admin(size_input::kWindow, size_input::kRecordsPage, QStringLiteral("删除"));
        // The drawing must already be in the databases, so this follows add_drawing; the tests
        // then change only single fields of the shell.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("D1"), {0, 1, 1});
    }
    // The clock is set through a free function and not held by the fixture, so without this the
    // fixed time would outlast the test.
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Records 1…n of a day; record k holds "r<k>" in tab1 so that it can be told apart.
    void add_records(const QString& day, int n, const QString& prefix = QStringLiteral("r"))
    {
        // With day today and prefix "y", k = 2 stores (2, today, 'y2', ''). The empty 审核 means not
        // audited. The tag never changes, so after a closing up it still tells which number the
        // record began with.
        for (int k = 1; k <= n; ++k)
            exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 VALUES (%1, '%2', '%3', '')")
                                         .arg(QString::number(k), day, prefix + QString::number(k)));
    }
    // Fills 审核 of the records with this tag, which is what the audit lock looks for. They must
    // have been inserted before, as an UPDATE that matches no row passes without a word.
    void audit(const QString& tag)
    {
        exec_sql(home.size_db(), QStringLiteral("UPDATE D1 SET 审核 = '王审' WHERE tab1 = '%1'").arg(tag));
    }

    // The list as the window shows it: 序号, 日期, tab1, 审核 of the listed day
    // (every record without dates), in 序号 order.
    std::vector<QStringList> listed()
    {
        db::Connection c = fun_ml::connect(home.size_db());
        const QString day = shell.no_date_flag ? kNoDate : fixture::today_text();
        // tab1 as second sort key gives two records of the same 序号 a fixed order, which the
        // comparison of list and table needs.
        const db::RowSet rows =
            c.query(QStringLiteral("SELECT 序号, 日期, tab1, 审核 FROM D1 WHERE 日期 = ? ORDER BY 序号, tab1"), {day});
        std::vector<QStringList> out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out.push_back({rows.text(0, r), rows.text(1, r), rows.text(2, r), rows.text(3, r)});
        return out;
    }
    // Builds the list from the table as it stands now. Ticks are given by 序号 and not by position,
    // so two records sharing a number are both ticked.
    record_delete::ListState state(const std::set<int>& ticked_serials)
    {
        record_delete::ListState s;
        s.delete_mode = true;
        s.audit_offered = true;
        s.lines = listed();
        // One tick is pushed per line, since lines and ticked are matched by index. A test that
        // spoils a line's text afterwards leaves its tick as it was.
        for (const QStringList& l : s.lines) s.ticked.push_back(ticked_serials.count(l.value(0).toInt()) > 0);
        return s;
    }
    // Shortens each line to "序号:tab1", such as "2:r3" for the record that began as 3 and now
    // stands second. Day and audit mark are left out, so a line may leave them empty.
    static QStringList tags(const std::vector<QStringList>& lines)
    {
        QStringList out;
        for (const QStringList& l : lines) out << l.value(0) + QLatin1Char(':') + l.value(2);
        return out;
    }
    int count(const QString& path, const QString& sql)
    {
        db::Connection c = fun_ml::connect(path);
        return int(c.query(sql).at(0, 0).toInt());
    }
    int log_rows() { return count(home.system_db(), QStringLiteral("SELECT count(*) FROM 使用日志")); }
    // What must hold after every run: no key twice, and the list is the table.
    void expect_consistent(const Outcome& out)
    {
        // The inner query gives one row per key that occurs more than once, so the count is the
        // number of doubled keys.
        EXPECT_EQ(
            count(home.size_db(),
                  QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM D1 GROUP BY 日期, 序号 HAVING count(*) > 1)")),
            0);
        // listed() reads only one day, so this holds for runs whose list showed that day alone;
        // the test over several days compares day by day instead.
        EXPECT_EQ(tags(out.lines), tags(listed()));
    }
    Outcome run(const record_delete::ListState& s, bool yes = true)
    {
        // The answer is queued first because the question is asked inside Commdel_Click, which
        // does not return until it has been answered.
        dialogs.yes_no.push_back(yes);
        return record_delete::Commdel_Click(shell, s);
    }

    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder dialogs;
};

// Yesterday's records carry the same numbers 1 to 6, so a delete or a closing up that went by 序号
// without 日期 would show at once.
TEST_F(RecordDelete, TickedRecordsGoAndTheirDayClosesUpInTableAndList)
{
    struct Case {
        const char* name;
        std::set<int> ticks;
        QStringList left;
    };
    // A record that stays loses as many numbers as ticked ones stood before it. With 2, 4 and 5
    // ticked, r3 has one before it and becomes 2, while r6 has three and becomes 3.
    const std::vector<Case> cases = {
        {"scattered", {2, 4, 5}, {"1:r1", "2:r3", "3:r6"}},
        {"last of the day", {6}, {"1:r1", "2:r2", "3:r3", "4:r4", "5:r5"}},
        {"first of the day", {1}, {"1:r2", "2:r3", "3:r4", "4:r5", "5:r6"}},
        {"neighbours", {3, 4}, {"1:r1", "2:r2", "3:r5", "4:r6"}},
        {"every record", {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1;"));
        // The log is emptied along with the records because the cases share one folder, and the
        // check below expects exactly one entry per run.
        exec_sql(home.system_db(), QStringLiteral("DELETE FROM 使用日志;"));
        add_records(fixture::today_text(), 6);
        add_records(fixture::yesterday_text(), 6, QStringLiteral("y"));
        dialogs.clear();

        const Outcome out = run(state(c.ticks));
        ASSERT_EQ(out.kind, Outcome::Ran);
        EXPECT_EQ(tags(out.lines), c.left);
        EXPECT_EQ(out.removed.size(), c.ticks.size());
        // removed holds line indexes counted from 0, and the reversed range being sorted means
        // they come highest first. Ticks 2, 4 and 5 give 4, 3, 1, so lines can be taken out in
        // that order without moving those still to go.
        EXPECT_TRUE(std::is_sorted(out.removed.rbegin(), out.removed.rend()));
        // With no line left there is nothing to select, as in the case "every record".
        EXPECT_EQ(out.select_first, !c.left.isEmpty());
        EXPECT_TRUE(out.focus_list);
        EXPECT_FALSE(out.stopped);
        expect_consistent(out);
        // Yesterday's pieces keep their numbers.
        EXPECT_EQ(
            count(home.size_db(), QStringLiteral("SELECT count(*) FROM D1 WHERE 日期 = '%1' AND tab1 = 'y' || 序号")
                                      .arg(fixture::yesterday_text())),
            6);
        EXPECT_EQ(log_rows(), 1);
        ASSERT_EQ(dialogs.calls.size(), 1u);  // the question only
        EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("question"));
        EXPECT_EQ(dialogs.calls[0].text.toStdString(),
                  QStringLiteral("删除不可撤销，确定要删除吗？（将删除%1条记录）").arg(c.ticks.size()).toStdString());
        EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(dialogs.calls[0].style, int(dialogs::Question));
    }
}

// The whole ticked set goes in a few statements; what comes out must be what
// the walk from the bottom up, record by record, leaves: over several days,
// with a stop part-way (an audited day or record, a day that runs out) and
// on a drawing kept without dates.
TEST_F(RecordDelete, SeveralDaysAndStopsPartWayEndAsTheWalkFromTheBottomLeavesThem)
{
    const QString today = fixture::today_text(), yday = fixture::yesterday_text();
    // table and list are separate expectations because a list may hold lines that the table lacks,
    // either unreadable ones or a record that is already gone.
    struct Case {
        const char* name;
        bool no_dates;
        int today_records, yday_records;  // r1… today (or without dates), y1… yesterday
        QStringList days;                 // the days the list shows, top first
        QStringList audited, ticks;       // by tag
        std::vector<QStringList> extra;   // lines added: at the top, then at the bottom (ticked, unread)
        QStringList table;                // the days afterwards, in the list's order: 序号:tag
        QStringList list;
        bool stopped;
        QStringList notices;  // after the question
    };
    // The lock notice names the day and not the record, so one audited record of yesterday is
    // enough to produce it for another one.
    const QString audit_day = QStringLiteral("日期") + yday + QStringLiteral("数据已审核，需反审后才能删除");
    const std::vector<Case> cases = {
        {"two days",
         false,
         6,
         6,
         {today, yday},
         {},
         {"y2", "y5", "r1", "r3", "r6"},
         {},
         {"1:r2", "2:r4", "3:r5", "1:y1", "2:y3", "3:y4", "4:y6"},
         {"1:r2", "2:r4", "3:r5", "1:y1", "2:y3", "3:y4", "4:y6"},
         false,
         {}},
        {"an audited day higher up stops the walk there",
         false,
         6,
         6,
         {yday, today},
         {"y4"},
         {"y2", "r2", "r5"},
         {{"?", yday, "u1", ""}, {"?", today, "u2", ""}},
         {"1:y1", "2:y2", "3:y3", "4:y4", "5:y5", "6:y6", "1:r1", "2:r3", "3:r4", "4:r6"},
         {"?:u1", "1:y1", "2:y2", "3:y3", "4:y4", "5:y5", "6:y6", "1:r1", "2:r3", "3:r4", "4:r6", "?:u2"},
         true,
         {QStringLiteral("第14行的序号或日期无法读取，未删除"), audit_day}},
        {"a day that has run out stops the walk",
         false,
         0,
         3,
         {yday},
         {},
         {"y1", "y2", "y3", "y4"},
         {{"4", yday, "y4", ""}},
         {},
         {"1:y4"},
         true,
         {}},
        {"without dates, an audited record part-way",
         true,
         8,
         0,
         {kNoDate},
         {"r6"},
         {"r2", "r3", "r6", "r7", "r8"},
         {},
         {"1:r1", "2:r2", "3:r3", "4:r4", "5:r5", "6:r6"},
         {"1:r1", "2:r2", "3:r3", "4:r4", "5:r5", "6:r6"},
         true,
         {QStringLiteral("序号6数据已审核，需反审后才能删除")}},
        {"without dates, scattered",
         true,
         8,
         0,
         {kNoDate},
         {},
         {"r1", "r4", "r5", "r8"},
         {},
         {"1:r2", "2:r3", "3:r6", "4:r7"},
         {"1:r2", "2:r3", "3:r6", "4:r7"},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1;"));
        // Set in each case, both ways, because the shell is shared and the flag of an earlier case
        // would otherwise stay.
        shell.no_date_flag = c.no_dates;
        add_records(c.no_dates ? kNoDate : today, c.today_records);
        add_records(yday, c.yday_records, QStringLiteral("y"));
        // The tags must exist before they are marked, so this comes after both inserts.
        for (const QString& tag : c.audited) audit(tag);

        record_delete::ListState s;
        s.delete_mode = true;
        s.audit_offered = true;
        // Pushes line and tick together so that the two vectors stay of equal length. A "?" in
        // place of the number ticks the line by itself, which is why u1 and u2 are not among the
        // ticks.
        const auto add = [&s, &c](const QStringList& line) {
            s.lines.push_back(line);
            s.ticked.push_back(c.ticks.contains(line.value(2)) || line.value(0) == QStringLiteral("?"));
        };
        // In the case of the day that runs out, y4 stands on top with number 4 but is not in the
        // table. As y3, y2 and y1 go below it, its number falls to 3, 2 and 1. The day then has no
        // record left, so the run stops and the list keeps "1:y4".
        if (!c.extra.empty()) add(c.extra[0]);
        db::Connection db = fun_ml::connect(home.size_db());
        // Reads the table anew at each call: before the run to build the list, and after it to see
        // what was left.
        const auto day_rows = [&db](const QString& day) {
            return db.query(QStringLiteral("SELECT 序号, 日期, tab1, 审核 FROM D1 WHERE 日期 = ? ORDER BY 序号"),
                            {day});
        };
        // The order of days comes from the case and not from the dates, so a case can put
        // yesterday above today and have the walk reach it last.
        for (const QString& day : c.days) {
            const db::RowSet rows = day_rows(day);
            for (int r = 0; r < rows.recordCount(); ++r)
                add({rows.text(0, r), rows.text(1, r), rows.text(2, r), rows.text(3, r)});
        }
        if (c.extra.size() > 1) add(c.extra[1]);
        dialogs.clear();

        const Outcome out = run(s);
        ASSERT_EQ(out.kind, Outcome::Ran);
        EXPECT_EQ(out.stopped, c.stopped);
        EXPECT_EQ(tags(out.lines), c.list);
        std::vector<QStringList> stored;
        for (const QString& day : c.days) {
            const db::RowSet rows = day_rows(day);
            // tags() looks at fields 0 and 2 only, so the day between them is left empty.
            for (int r = 0; r < rows.recordCount(); ++r) stored.push_back({rows.text(0, r), {}, rows.text(2, r)});
        }
        EXPECT_EQ(tags(stored), c.table);
        QStringList texts = dialogs.texts();
        ASSERT_FALSE(texts.isEmpty());
        // The first box is the question whether to delete; the notices of the run follow it in the
        // order they were shown.
        texts.removeFirst();
        EXPECT_EQ(texts, c.notices);
    }
}

// Each case spoils one condition of a state that could otherwise be deleted, so the outcome and
// the box can be put down to that guard alone.
TEST_F(RecordDelete, GuardsStopBeforeAnythingIsDeleted)
{
    add_records(fixture::today_text(), 3);
    struct Case {
        const char* name;
        // Changes the case's own copies of shell and list before the button is pressed.
        std::function<void(ShellState&, record_delete::ListState&)> set;
        Outcome::Kind kind;
        QString text;  // the one box shown, empty for none
        bool asked = false;
    };
    const std::vector<Case> cases = {
        {"not in 删除", [](ShellState&, record_delete::ListState& s) { s.delete_mode = false; }, Outcome::Nothing, {}},
        {"page 检验用图",
         [](ShellState& sh, record_delete::ListState&) { sh.sub_page = size_input::kPicturesPage; },
         Outcome::Nothing,
         {}},
        {"empty list",
         [](ShellState&, record_delete::ListState& s) {
             s.lines.clear();
             s.ticked.clear();
         },
         Outcome::Refused, QStringLiteral("没有记录可删除")},
        {"no right", [](ShellState& sh, record_delete::ListState&) { sh.authority = QString(125, QLatin1Char('0')); },
         Outcome::Refused, QStringLiteral("你没有操作权限")},
        {"not an administrator",
         [](ShellState& sh, record_delete::ListState&) { sh.role = QStringLiteral("普通用户"); }, Outcome::Refused,
         QStringLiteral("本命令需系统管理员才可操作")},
        {"nothing ticked", [](ShellState&, record_delete::ListState& s) { s.ticked.assign(s.ticked.size(), false); },
         Outcome::Refused, QStringLiteral("请勾选要删除的数据")},
        {"answered No", [](ShellState&, record_delete::ListState&) {}, Outcome::Cancelled,
         QStringLiteral("删除不可撤销，确定要删除吗？（将删除1条记录）"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so that a page, role or right changed by one case does not reach the next.
        ShellState sh = shell;
        record_delete::ListState s = state({2});
        c.set(sh, s);
        dialogs.clear();
        // No answer is queued here, unlike in run(). The last case rests on this: the unanswered
        // question counts as No and gives Cancelled.
        dialogs.yes_no.clear();
        const Outcome out = record_delete::Commdel_Click(sh, s);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_TRUE(out.removed.empty());
        // The cases without text are those where the button has no effect: outside 删除 mode and on
        // the picture page. They must stay silent too.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(dialogs.calls.empty());
        } else {
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].text, c.text);
            EXPECT_EQ(dialogs.calls[0].kind, c.asked ? QStringLiteral("question") : QStringLiteral("notice"));
        }
        if (c.text == QStringLiteral("没有记录可删除") || c.text == QStringLiteral("请勾选要删除的数据")) {
            EXPECT_EQ(dialogs.calls[0].timeout_ms, 1500);
            EXPECT_EQ(dialogs.calls[0].style, int(dialogs::None));
        }
        // A refused right or a No hands the focus to the list.
        const bool rights = c.text == QStringLiteral("你没有操作权限") || c.text.startsWith(QStringLiteral("本命令"));
        // An empty list and a missing tick are refused without moving the focus; only the two
        // refusals of rights and the No move it.
        EXPECT_EQ(out.focus_list, rights || c.asked);
        EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM D1")), 3);
        EXPECT_EQ(log_rows(), 0);
    }
}

// The audited record is r1 and the ticked one r3, so the stop can come only from the day they
// share.
TEST_F(RecordDelete, AnAuditedRecordLocksItsWholeDayOnADatedDrawing)
{
    add_records(fixture::today_text(), 4);
    audit(QStringLiteral("r1"));
    // Answers and boxes go through the probe in this test, not through the fixture's dialogs, so
    // Commdel_Click is called directly instead of by run().
    LockProbe probe(home.size_db());
    probe.yes_no.push_back(true);
    const Outcome out = record_delete::Commdel_Click(shell, state({3}));
    ASSERT_EQ(out.kind, Outcome::Ran);
    EXPECT_TRUE(out.stopped);
    EXPECT_TRUE(out.removed.empty());
    expect_consistent(out);
    ASSERT_EQ(probe.calls.size(), 2u);
    const auto& n = probe.calls[1];
    EXPECT_EQ(n.text, QStringLiteral("日期") + fixture::today_text() + QStringLiteral("数据已审核，需反审后才能删除"));
    EXPECT_EQ(n.caption, QStringLiteral("不能删除数据提示"));
    EXPECT_EQ(n.style, int(dialogs::Information));
    EXPECT_EQ(n.timeout_ms, 1500);
    EXPECT_EQ(probe.free_at_box, (std::vector<bool>{true}));  // shown once the run had ended
    // A run that was confirmed and then stopped is logged even though it removed nothing.
    EXPECT_EQ(log_rows(), 1);

    // Without the audit option the lock is not looked at.
    record_delete::ListState s = state({3});
    s.audit_offered = false;
    probe.yes_no.push_back(true);
    const Outcome free = record_delete::Commdel_Click(shell, s);
    // r1 is still audited and still on the same day; r3 goes all the same and r4 moves from 4 to
    // 3.
    EXPECT_EQ(tags(free.lines), (QStringList{"1:r1", "2:r2", "3:r4"}));
    expect_consistent(free);
}

TEST_F(RecordDelete, WithoutDatesTheLockIsPerRecordAndTheStopKeepsWhatWentBefore)
{
    shell.no_date_flag = true;
    add_records(kNoDate, 4);
    audit(QStringLiteral("r2"));
    const Outcome out = run(state({2, 4}));
    ASSERT_EQ(out.kind, Outcome::Ran);
    EXPECT_TRUE(out.stopped);
    // r4 at index 3 is taken first, then the walk meets the audited r2 and stops. What went before
    // the stop is not brought back.
    EXPECT_EQ(out.removed, (std::vector<int>{3}));
    EXPECT_EQ(tags(out.lines), (QStringList{"1:r1", "2:r2", "3:r3"}));
    EXPECT_TRUE(out.select_first);
    expect_consistent(out);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].text, QStringLiteral("序号2数据已审核，需反审后才能删除"));
    EXPECT_EQ(dialogs.calls[1].caption, QStringLiteral("不能删除数据提示"));
    EXPECT_EQ(log_rows(), 1);  // the stopped run is logged once

    // A record gone from the table ends the run as the audit read finds nothing.
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1 WHERE tab1 = 'r3'"));
    record_delete::ListState s = state({1});
    // Puts back the line of the record just deleted, as a list read earlier would still show it.
    // Being last it is reached first, so the ticked r1 above it is never reached and stays.
    s.lines.push_back({QStringLiteral("3"), kNoDate, QStringLiteral("r3"), QString()});
    s.ticked.push_back(true);
    dialogs.clear();
    const Outcome missing = run(s);
    EXPECT_TRUE(missing.stopped);
    EXPECT_TRUE(missing.removed.empty());
    // Only the question was shown: this stop comes without a notice, unlike the one for an audited
    // record.
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM D1")), 2);
}

TEST_F(RecordDelete, WithoutDatesLinesNumberedAbove32767GoAndCloseUpWithTheTable)
{
    // A drawing kept without dates numbers its records far beyond what a
    // 16-bit number holds; those lines go and close up like the first ones,
    // on the road of all at once and on that of record by record (taken when
    // the delete of r1 is refused).
    shell.no_date_flag = true;
    for (const bool one_by_one : {false, true}) {
        SCOPED_TRACE(one_by_one ? "record by record" : "all at once");
        // The trigger has to go before the records do, since it would refuse the delete of r1. IF
        // EXISTS lets the statement pass when there is none.
        exec_sql(home.size_db(), QStringLiteral("DROP TRIGGER IF EXISTS keep_r1; DELETE FROM D1;"));
        dialogs.clear();
        add_records(kNoDate, 3);
        // %1 stands twice in the text, so one value fills both number and tag. 70000 is also
        // beyond an unsigned 16-bit number.
        for (const int n : {40000, 40001, 70000})
            exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 VALUES (%1, '%2', 'r%1', '')").arg(n).arg(kNoDate));
        // RAISE(ABORT) undoes the whole statement that fired the trigger, so one statement
        // deleting the ticked records together would lose its other deletes as well. Taken singly,
        // only the delete of r1 fails.
        if (one_by_one)
            exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER keep_r1 BEFORE DELETE ON D1 WHEN old.tab1 = 'r1' "
                                                    "BEGIN SELECT RAISE(ABORT, 'record locked'); END;"));
        const Outcome out = run(state({1, 2, 40000}));
        ASSERT_EQ(out.kind, Outcome::Ran);
        const QStringList kept_r1 = {"1:r1", "2:r3", "39999:r40001", "69998:r70000"};
        const QStringList gone_r1 = {"1:r3", "39998:r40001", "69997:r70000"};
        // With r1 kept, two records go: 3 becomes 2, 40001 becomes 39999 and 70000 becomes 69998.
        // When r1 goes as well, each of them ends one lower.
        EXPECT_EQ(tags(out.lines), one_by_one ? kept_r1 : gone_r1);
        expect_consistent(out);
        EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("无法读取")).isEmpty())
            << dialogs.texts().join('|').toStdString();
    }
}

TEST_F(RecordDelete, AnUnreadableLineIsSkippedAndNoOtherLinesValuesAreUsed)
{
    add_records(fixture::today_text(), 6);
    // The ticks are set while the numbers can still be read; the lines spoiled next therefore stay
    // ticked and the run has to deal with them.
    record_delete::ListState s = state({2, 3, 4, 5});
    s.lines[2][0] = QStringLiteral("三");    // 序号 of r3
    s.lines[3][1] = QStringLiteral("昨天");  // 日期 of r4
    const Outcome out = run(s);
    ASSERT_EQ(out.kind, Outcome::Ran);
    EXPECT_EQ(out.removed, (std::vector<int>{4, 1}));
    // r5 and r2 went; r3 and r4 stay, closed up in the table.
    EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM D1 WHERE tab1 IN ('r1','r3','r4','r6')")), 4);
    // The table is checked apart from the list because the two rightly differ here. The line of r4
    // has no readable day, so it keeps its 4 while the record becomes 3; r6 can be read and drops
    // from 6 to 4 in both.
    EXPECT_EQ(tags(listed()), (QStringList{"1:r1", "2:r3", "3:r4", "4:r6"}));
    EXPECT_EQ(count(home.size_db(),
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM D1 GROUP BY 日期, 序号 HAVING count(*) > 1)")),
              0);
    // The list closes up only the lines it can read.
    EXPECT_EQ(tags(out.lines), (QStringList{"1:r1", "三:r3", "4:r4", "4:r6"}));
    const QStringList texts = dialogs.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("第4行的序号或日期无法读取，未删除")));
    EXPECT_TRUE(texts.contains(QStringLiteral("第3行的序号或日期无法读取，未删除")));
    EXPECT_EQ(log_rows(), 1);
}

TEST_F(RecordDelete, AFailingDeleteKeepsItsRecordAndAFailingClosingUpGivesUpTheRun)
{
    add_records(fixture::today_text(), 6);
    // The delete of r4 is refused.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER keep_r4 BEFORE DELETE ON D1 WHEN old.tab1 = 'r4' "
                                            "BEGIN SELECT RAISE(ABORT, 'record locked'); END;"));
    const Outcome out = run(state({2, 4, 5}));
    ASSERT_EQ(out.kind, Outcome::Ran);
    // r5 and r2 go while r4 stays. r3 and r4 each lose one number for r2, and r6 loses two, from 6
    // to 4.
    EXPECT_EQ(tags(out.lines), (QStringList{"1:r1", "2:r3", "3:r4", "4:r6"}));
    expect_consistent(out);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // The notice gives the number r4 had when its delete was tried. r2 stands above it and had not
    // gone yet, so that is still 4 and not the later 3.
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(QStringLiteral("序号4（") + fixture::today_text()));
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("record locked")));

    // The closing up of r6 is refused: the run gives up whole, nothing is deleted.
    exec_sql(home.size_db(), QStringLiteral("DROP TRIGGER keep_r4; CREATE TRIGGER keep_r6 BEFORE UPDATE ON D1 "
                                            "WHEN old.tab1 = 'r6' BEGIN SELECT RAISE(ABORT, 'number locked'); END;"));
    dialogs.clear();
    // Numbers 1 and 3 now belong to r1 and r4. Both could be deleted since keep_r4 was dropped, so
    // the failure comes from renumbering r6 alone.
    const record_delete::ListState s = state({1, 3});
    const Outcome again = run(s);
    EXPECT_EQ(again.kind, Outcome::Failed);
    EXPECT_TRUE(again.removed.empty());
    // After a failed run the list comes back exactly as it was handed in, with no line taken out
    // or renumbered.
    EXPECT_EQ(again.lines, s.lines);
    EXPECT_EQ(tags(listed()), (QStringList{"1:r1", "2:r3", "3:r4", "4:r6"}));
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(QStringLiteral("删除失败，数据未改变：")));
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("number locked")));
    // Still the entry of the first run; a run given up whole is not logged.
    EXPECT_EQ(log_rows(), 1);
}

TEST_F(RecordDelete, ADatabaseThatCannotBeOpenedChangesNothing)
{
    add_records(fixture::today_text(), 3);
    // Taken before the file is moved away, because state() reads the table itself.
    const record_delete::ListState s = state({1, 2});
    ASSERT_TRUE(QFile::rename(home.size_db(), home.size_db() + QStringLiteral(".away")));
    const Outcome out = run(s);
    EXPECT_EQ(out.kind, Outcome::Failed);
    EXPECT_TRUE(out.removed.empty());
    EXPECT_EQ(out.lines, s.lines);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(QStringLiteral("删除失败，数据未改变：")));
    // The log is in the system database, which was not moved, so it can still be counted.
    EXPECT_EQ(log_rows(), 0);
}

TEST_F(RecordDelete, ADuplicatedKeyLeavesNeitherLineNorGap)
{
    add_records(fixture::today_text(), 3);
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 VALUES (2, '%1', 'r2b', '')").arg(fixture::today_text()));
    // state() ticks both lines numbered 2, r2 and r2b, because it goes by number.
    const Outcome out = run(state({2}));
    ASSERT_EQ(out.kind, Outcome::Ran);
    // Both rows of the key went; the later piece keeps its number, list and table alike.
    EXPECT_EQ(tags(out.lines), (QStringList{"1:r1", "3:r3"}));
    expect_consistent(out);
}

// Runs the same button on the process page, where the rows lie in the system database and not in
// the drawing's own table. Ticks are given here by line position.
class ProcessDelete : public RecordDelete {
protected:
    void SetUp() override
    {
        // Must come first: it builds the shell whose page the next line changes, and adds the
        // drawing the rows belong to.
        RecordDelete::SetUp();
        shell.sub_page = size_input::kProcessPage;
        // The row of D2 has the same step 1.5 and the same item as row b of D1, so a delete that
        // left out the drawing would take it too.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'D1', 1, 1, '(1)', 'a'), (2, '数据记录', 'D1', 1.5, 2, '(2)', 'b'),
                                        (3, '数据记录', 'D1', 2, 1, '(1)', 'c'), (1, '数据记录', 'D2', 1.5, 2, '(2)', 'x');
        )"));
    }
    record_delete::ListState process_state(const std::set<int>& ticked_lines)
    {
        record_delete::ListState s;
        s.delete_mode = true;
        for (const saving::ListRow& r : size_input::xuncheck_records(shell)) {
            // The tick is pushed before its line, so size() + 1 is the position of the line about
            // to be added, counted from 1.
            s.ticked.push_back(ticked_lines.count(int(s.lines.size()) + 1) > 0);
            s.lines.push_back(r.texts);
        }
        return s;
    }
    // Reads the steps of both drawings, each as drawing and note, so that a row lost from the
    // other drawing shows as well.
    QStringList stored()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rows = c.query(QStringLiteral("SELECT 图号, 备注 FROM 过程参数 ORDER BY 图号, 工序编号"));
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r) out << rows.text(0, r) + rows.text(1, r);
        return out;
    }
    // Joins the line number with the note in field 6; the note tells which row it is after the
    // numbers have changed.
    static QStringList shown(const std::vector<QStringList>& lines)
    {
        QStringList out;
        for (const QStringList& l : lines) out << l.value(0) + l.value(6);
        return out;
    }
};

TEST_F(ProcessDelete, TickedRowsOfTheDrawingGoAndTheListIsNumberedAgain)
{
    const record_delete::ListState s = process_state({2});
    ASSERT_EQ(shown(s.lines), (QStringList{"1a", "2b", "3c"}));
    const Outcome out = run(s);
    ASSERT_EQ(out.kind, Outcome::Ran);
    EXPECT_EQ(out.removed, (std::vector<int>{1}));
    EXPECT_EQ(shown(out.lines), (QStringList{"1a", "2c"}));
    EXPECT_EQ(stored(), (QStringList{"D1a", "D1c", "D2x"}));  // another drawing's step stays
    EXPECT_TRUE(out.select_first);
    EXPECT_EQ(log_rows(), 1);
    // The records are not touched by a process delete.
    EXPECT_EQ(dialogs.calls.size(), 1u);

    // A refused delete keeps its row and says so; the others go.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER keep_c BEFORE DELETE ON 过程参数 WHEN old.备注 = 'c' "
                                              "BEGIN SELECT RAISE(ABORT, 'step locked'); END;"));
    dialogs.clear();
    const Outcome both = run(process_state({1, 2}));
    EXPECT_EQ(shown(both.lines), (QStringList{"1c"}));
    EXPECT_EQ(stored(), (QStringList{"D1c", "D2x"}));
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("step locked")));
    // A run in which one delete was refused still adds its own log entry.
    EXPECT_EQ(log_rows(), 2);
}

}  // namespace
