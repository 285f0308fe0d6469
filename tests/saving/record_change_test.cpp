#include "road_fixture.h"

#include "saving/sizechange.h"
#include "support/lock_probe.h"

namespace {

using saving::ListChange;

class RecordChange : public RoadFixture {
protected:
    // Saves one piece and picks its line, as the record window does.
    void save_and_pick(const QString& diameter = QStringLiteral("10"))
    {
        const auto r = press(piece(diameter));
        ASSERT_TRUE(r.saved);
        view.selected = r.outcome.row;
    }
    void mode(EntryMode code, const QString& caption)
    {
        shell.mode = code;
        shell.current_operation = caption;
    }
    QString stored(int field, int record = 0) { return records().text(field, record); }
};

TEST_F(RecordChange, ModifyAndAuditRoundTrip)
{
    save_and_pick();
    const int logged = log_rows();

    // 修改: every cell goes back into the record, the line is rewritten in place.
    mode(EntryMode::Modify, QStringLiteral("修改"));
    auto r = press(piece(QStringLiteral("10.12"), QStringLiteral("20"), QStringLiteral("/"), QStringLiteral("伪造")));
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(r.outcome.row.texts.value(0), QStringLiteral("1"));
    EXPECT_EQ(r.outcome.row.texts.value(4), QStringLiteral("10.12"));
    EXPECT_EQ(r.outcome.row.colours, (std::vector<int>{0, 0, 0, 0, kRed, 0, 0, 0}));
    EXPECT_EQ(stored(4), QStringLiteral("10.12"));
    EXPECT_EQ(stored(7), QString());  // the stamp is written by the audit alone
    EXPECT_EQ(log_rows(), logged + 1);
    EXPECT_TRUE(dialogs_seen.calls.empty());
    view.selected = r.outcome.row;

    // 审核: the stamp is the session's operator, whatever the cell shows.
    mode(EntryMode::Audit, QStringLiteral("审核"));
    r = press(piece(QStringLiteral("10.12"), QStringLiteral("20"), QStringLiteral("/"), QStringLiteral("张三")));
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(stored(7), QStringLiteral("Admin"));
    EXPECT_EQ(r.outcome.row.texts.value(7), QStringLiteral("Admin"));
    EXPECT_EQ(stored(4), QStringLiteral("10.12"));
    ASSERT_NE(dialogs_seen.last(), nullptr);
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("完成审核，不能修改数据"));
    EXPECT_EQ(dialogs_seen.last()->caption, dialogs::program_caption());
    EXPECT_EQ(dialogs_seen.last()->timeout_ms, 1500);
    view.selected = r.outcome.row;

    // An audited record is not modified; the typed cells stay, no log row.
    mode(EntryMode::Modify, QStringLiteral("修改"));
    const saving::EntryCells change = piece(QStringLiteral("10.05"));
    const int before = log_rows();
    r = press(change);
    EXPECT_EQ(r.outcome.result, SaveResult::Refused);
    EXPECT_EQ(r.texts, change.texts);
    EXPECT_EQ(log_rows(), before);
    EXPECT_EQ(stored(4), QStringLiteral("10.12"));
    // The lock holds this one record: the refusal names it and speaks of its modification.
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("日期2026-12-15序号1数据已审核，需反审后才能修改"));
    EXPECT_EQ(dialogs_seen.last()->caption, QStringLiteral("不能修改审核数据"));
    EXPECT_EQ(dialogs_seen.last()->style, dialogs::Information);
    EXPECT_EQ(dialogs_seen.last()->timeout_ms, 1500);

    // Un-audit with an empty cell, then the modification goes through.
    mode(EntryMode::Audit, QStringLiteral("审核"));
    ASSERT_TRUE(press(piece(QStringLiteral("10.12"))).saved);
    EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("完成反审，可以修改数据"));
    EXPECT_EQ(stored(7), QString());
    mode(EntryMode::Modify, QStringLiteral("修改"));
    ASSERT_TRUE(press(change).saved);
    EXPECT_EQ(stored(4), QStringLiteral("10.05"));
}

TEST_F(RecordChange, AuditLockCoversTheRecordOrTheWholeDrawingWithoutDates)
{
    save_and_pick();
    exec_sql(home.size_db(), QStringLiteral("INSERT INTO D1 (序号, 日期, 审核) VALUES (2, '2026-12-15', '张三')"));
    mode(EntryMode::Modify, QStringLiteral("修改"));
    // Another audited record of the same day does not block this one.
    EXPECT_TRUE(press(piece(QStringLiteral("10.01"))).saved);

    // Without dates every record shares one day, so one audited record blocks all.
    exec_sql(home.size_db(), QStringLiteral("UPDATE D1 SET 日期 = '1900-01-01'"));
    shell.no_date_flag = true;
    view.selected->texts[1] = QStringLiteral("1900-01-01");
    LockProbe probe(home.size_db());
    EXPECT_EQ(press(piece(QStringLiteral("10.02"))).outcome.result, SaveResult::Refused);
    ASSERT_NE(probe.last(), nullptr);
    EXPECT_EQ(probe.last()->text, QStringLiteral("序号1数据已审核，需反审后才能删除"));
    EXPECT_EQ(probe.free_at_box, std::vector<bool>{true}) << "told once the modify's transaction has ended";
}

TEST_F(RecordChange, NothingPickedOrAGoneRecordSavesNothing)
{
    mode(EntryMode::Modify, QStringLiteral("修改"));
    EXPECT_EQ(press(piece(QStringLiteral("10"))).outcome.result, SaveResult::Refused);
    mode(EntryMode::Add, QStringLiteral("新增"));
    save_and_pick();
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM D1"));
    mode(EntryMode::Modify, QStringLiteral("修改"));
    EXPECT_EQ(press(piece(QStringLiteral("10"))).outcome.result, SaveResult::Refused);
    mode(EntryMode::Audit, QStringLiteral("审核"));
    EXPECT_EQ(press(piece(QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("/"), QStringLiteral("x")))
                  .outcome.result,
              SaveResult::Refused);
    EXPECT_EQ(records().recordCount(), 0);
}

// A line whose 序号 reads past every whole number picks no record, not the
// one an out-of-range conversion would land on.
TEST_F(RecordChange, ALineNumberPastEveryWholeNumberPicksNoRecord)
{
    save_and_pick();
    exec_sql(home.size_db(), QStringLiteral("UPDATE D1 SET 序号 = -9223372036854775808"));
    view.selected->texts[0] = QStringLiteral("99999999999999999999");
    mode(EntryMode::Modify, QStringLiteral("修改"));
    EXPECT_EQ(press(piece(QStringLiteral("10.12"))).outcome.result, SaveResult::Refused);
    EXPECT_EQ(stored(4), QStringLiteral("10"));
}

TEST_F(RecordChange, AuditNeedsTheAuditRight)
{
    save_and_pick();
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO MSysCaoZuo (UserName, Department, PartName, IsUser) VALUES "
                            "('王工', '系统管理', '部门管理员', 1), ('赵工', '质检', '部门管理员', 1)"));
    struct Case {
        QString role, department, name;
        bool allowed;
    } cases[] = {
        {"普通用户", "系统管理", "钱工", false},
        {"部门管理员", "质检", "赵工", false},  // the record was entered by Admin of 系统管理
        {"部门管理员", "系统管理", "王工", true},
    };
    for (const Case& c : cases) {
        shell.role = c.role;
        shell.operator_department = c.department;
        shell.operator_name = c.name;
        dialogs_seen.clear();
        saving::EntryCells cells =
            piece(QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("/"), QStringLiteral("x"));
        mode(EntryMode::Audit, QStringLiteral("审核"));
        saving::SaveContext ctx{shell, cells, view};
        const auto outcome = saving::sizecheck(ctx);
        EXPECT_EQ(outcome.saved(), c.allowed) << c.name.toStdString();
        if (!c.allowed) {
            ASSERT_NE(dialogs_seen.last(), nullptr);
            EXPECT_EQ(dialogs_seen.last()->text, QStringLiteral("你没有操作权限"));
            EXPECT_EQ(stored(7), QString());
        } else {
            EXPECT_EQ(stored(7), c.name);
            EXPECT_EQ(cells.text(5), c.name);
        }
    }
}

// Who entered the record is read from the stored record: a 录入 cell stamped
// anew on screen with a colleague's name grants nothing.
TEST_F(RecordChange, AuditGoesByTheStoredEnteredBy)
{
    save_and_pick();  // entered by Admin of 系统管理
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO MSysCaoZuo (UserName, Department, PartName, IsUser) VALUES "
                                              "('赵工', '质检', '部门管理员', 1), ('孙工', '质检', '普通用户', 1)"));
    shell.role = QStringLiteral("部门管理员");
    shell.operator_department = QStringLiteral("质检");
    shell.operator_name = QStringLiteral("赵工");
    saving::EntryCells cells =
        piece(QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("/"), QStringLiteral("x"));
    cells.texts[1] = QStringLiteral("孙工");
    mode(EntryMode::Audit, QStringLiteral("审核"));
    saving::SaveContext ctx{shell, cells, view};
    EXPECT_FALSE(saving::sizecheck(ctx).saved());
    EXPECT_EQ(stored(7), QString());
}

}  // namespace
