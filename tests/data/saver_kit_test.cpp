/*
 * Checks how saver_kit::run joins a database write to the message boxes that go with it. A work
 * gets an open connection and a notice queue, and the SaveResult it returns decides whether its
 * writes stay. The fixture's probe records the boxes and whether the database file was free when
 * they came up. The last test nests several works in one db::Run, where a step ends before the run
 * commits.
 */
#include "data/saver_kit.h"

#include "data/db_files.h"
#include "support/lock_probe.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

class SaverKit : public ::testing::Test {
protected:
    void SetUp() override { exec_sql(home.size_db(), QStringLiteral("CREATE TABLE t (v TEXT)")); }

    int rows()
    {
        // Counting goes through a connection of its own, so an insert that was never committed
        // cannot be counted.
        db::Connection c = fun_ml::connect(home.size_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM t")).at(0, 0).toInt());
    }
    // A write, a notice queued, and the end the work chooses.
    saver_kit::Outcome write_and_end(SaveResult end)
    {
        return saver_kit::run(home.size_db(), [&](db::Connection& c, saver_kit::Notices& notices) {
            // When the insert fails, the work leaves before queuing its notice, which is why the
            // trigger test expects no box.
            if (!c.exec(QStringLiteral("INSERT INTO t VALUES ('x')"))) return SaveResult::Failed;
            notices.notice(QStringLiteral("写入结束"), dialogs::Information, 1000, QStringLiteral("提示"));
            EXPECT_TRUE(probe.calls.empty()) << "no box while the transaction is open";
            return end;
        });
    }

    ProgramFolder home;
    LockProbe probe{home.size_db()};
};

TEST_F(SaverKit, OnlySavedKeepsTheWritesAndEveryEndShowsItsNoticesOnceTheFileIsFree)
{
    struct Case {
        SaveResult end;
        // A running total, as the cases share one table: the first Saved gives 1, Refused and
        // Failed leave it at 1, the second Saved makes it 2.
        int rows;
    } cases[] = {{SaveResult::Saved, 1}, {SaveResult::Refused, 1}, {SaveResult::Failed, 1}, {SaveResult::Saved, 2}};
    for (const Case& k : cases) {
        // The probe lives through all four passes. Its records are emptied here because the checks
        // below expect exactly one box per pass.
        probe.free_at_box.clear();
        probe.clear();
        const saver_kit::Outcome out = write_and_end(k.end);
        EXPECT_EQ(out.result, k.end);
        EXPECT_EQ(rows(), k.rows);
        ASSERT_EQ(probe.calls.size(), 1u);
        EXPECT_EQ(probe.last()->text, QStringLiteral("写入结束"));
        EXPECT_EQ(probe.last()->caption, QStringLiteral("提示"));
        EXPECT_EQ(probe.last()->timeout_ms, 1000);
        EXPECT_EQ(probe.free_at_box, std::vector<bool>{true});
    }
}

TEST_F(SaverKit, AFailedStatementHandsBackItsOwnText)
{
    // The trigger aborts each insert into t, so the work returns Failed although write_and_end was
    // asked for Saved.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_rows BEFORE INSERT ON t "
                                            "BEGIN SELECT RAISE(ABORT, 't is closed'); END;"));
    const saver_kit::Outcome out = write_and_end(SaveResult::Saved);
    EXPECT_EQ(out.result, SaveResult::Failed);
    EXPECT_TRUE(out.failure.description.contains(QStringLiteral("t is closed")))
        << out.failure.description.toStdString();
    EXPECT_NE(out.failure.code, 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(SaverKit, AFileThatDoesNotOpenRunsNoWork)
{
    bool ran = false;
    const saver_kit::Outcome out =
        saver_kit::run(home.file(QStringLiteral("missing.mdb")), [&](db::Connection&, saver_kit::Notices&) {
            ran = true;
            return SaveResult::Saved;
        });
    EXPECT_EQ(out.result, SaveResult::Failed);
    EXPECT_FALSE(out.failure.description.isEmpty());
    EXPECT_FALSE(ran);
}

// Inside a run each work's notices come as soon as its step has ended: the
// refused row is gone by then, the saved ones stay for the run's commit.
TEST(SaverKitInARun, NoticesComeAtTheEndOfEachStep)
{
    ProgramFolder home;
    exec_sql(home.size_db(), QStringLiteral("CREATE TABLE t (v TEXT)"));
    auto rows = [&] {
        return fun_ml::connect(home.size_db()).query(QStringLiteral("SELECT group_concat(v) FROM t")).text(0, 0);
    };
    struct AtBox : dialogs::Recorder {
        std::function<QString()> rows;
        QStringList seen;
        void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
        {
            // Passing the call on keeps the base recorder's list filled as well.
            dialogs::Recorder::notice(text, style, timeout_ms, caption);
            seen << text + QLatin1Char(':') + rows();
        }
    } boxes;
    boxes.rows = rows;

    db::Run run = fun_ml::open_run(home.size_db(), QStringLiteral("导入数据"));
    ASSERT_TRUE(run.active()) << run.error().toStdString();
    // Traced: a is saved, so its box sees "a"; b is inserted but undone before its box, which
    // still sees "a"; c is saved and its box sees "a,c". The rows are visible to the box before
    // the run has committed.
    for (const auto& [value, end] :
         {std::pair{"a", SaveResult::Saved}, std::pair{"b", SaveResult::Refused}, std::pair{"c", SaveResult::Saved}}) {
        const saver_kit::Outcome out =
            saver_kit::run(home.size_db(), [&](db::Connection& c, saver_kit::Notices& notices) {
                EXPECT_TRUE(c.in_run());
                if (!c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {value})) return SaveResult::Failed;
                notices.notice(QString::fromLatin1(value), dialogs::Information, 1000);
                return end;
            });
        EXPECT_EQ(out.result, end);
    }
    EXPECT_EQ(boxes.seen, (QStringList{"a:a", "b:a", "c:a,c"}));
    ASSERT_TRUE(run.commit()) << run.error().toStdString();
    EXPECT_EQ(rows(), QStringLiteral("a,c"));
}

}  // namespace
