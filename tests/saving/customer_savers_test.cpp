/*
 * Tests save_customer, which adds a customer, and customerchange, which modifies one, on a 顾客名称
 * table holding two series. The add and modify helpers fill the cells and the window view, call
 * the saver through a SaveContext and return its outcome, and series() reads the stored rows back.
 * Numbers and unique names count within a series, so most checks look at 甲 and 乙 separately. The
 * recorder is cleared before a test expects an exact set of notices.
 */
#include "saving/customer_savers.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// Series 甲 with the customers a and b, series 乙 with a.
class CustomerSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name a and the number 1 occur in both series on purpose: a saver that looked at the
        // name or the number without the series would refuse the wrong row or change it.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 顾客名称 VALUES (1, '甲', 'a', '', '');
            INSERT INTO 顾客名称 VALUES (2, '甲', 'b', '', '');
            INSERT INTO 顾客名称 VALUES (1, '乙', 'a', '', '');
        )"));
        shell = test_shell::admin(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));
        shell.mode = EntryMode::Add;
        shell.entry_cell_count = 5;
        cells.captions = {QStringLiteral("(1)序号"), QStringLiteral("(2)系列"), QStringLiteral("(3)名称"),
                          QStringLiteral("(4)要求"), QStringLiteral("(5)备注")};
    }
    // The series' rows in 序号 order, each as 序号 + 名称 + "/" + 要求.
    QStringList series(const QString& name)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        // Two rows with the same 序号 would otherwise come in no fixed order. Sorting by rowid as
        // well keeps the comparison stable.
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM 顾客名称 WHERE 系列 = ? ORDER BY 序号, rowid"), {name});
        QStringList out;
        // Field 3 is 要求, and 备注 is not part of the text. The row (2, '甲', 'b', '', '') becomes
        // "2b/".
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(2, r) + "/" + rs.text(3, r);
        return out;
    }
    saving::SaveOutcome add(QStringList row, const QString& shown, int lines)
    {
        view.selector_text = shown;
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        // Kept as a member so that the number which the saver writes into the row can be read
        // after the call.
        added_row = row;
        return saving::save_customer(ctx, added_row);
    }
    // Modifies the picked line (序号, series, kept name) into the cells' texts.
    saving::SaveOutcome modify(const QString& number, const QString& series_name, const QString& kept,
                               const QString& name, const QString& need)
    {
        // SetUp leaves the window adding, so mode and operation are both switched here, and they
        // stay switched for the rest of the test.
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        shell.picked_key = kept;
        view.selector_text = series_name;
        // The selected line carries the kept name while the cells carry the new one. A rename is
        // the difference between the two.
        view.selected = saving::ListRow{{number, series_name, kept, "", ""}, {}};
        cells.texts = {number, series_name, name, need, ""};
        saving::SaveContext ctx{shell, cells, view};
        return saving::customerchange(ctx);
    }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    dialogs::Recorder seen;
};

TEST_F(CustomerSavers, AddRefusals)
{
    // Each row breaks one rule. The customer c is new, so the empty series or the sixth text is
    // what stops it, while b is already customer 2 of 甲.
    struct Case {
        QStringList row;
        const char* text;
        int timeout_ms;
    } cases[] = {
        {{"", "", "c", "", ""}, "【(2)系列】没有录入数据", 1200},
        {{"", "甲", "", "", ""}, "【(3)名称】没有录入数据", 1200},
        {{"", "甲", "b", "", ""}, "b名称已录入，不能录入数据", 1500},
        {{"", "甲", "c", "", "", "多"}, "数据列数不对，不能录入数据", 1500},
    };
    for (const Case& c : cases) {
        const QString what = c.row.join(QLatin1Char('|'));
        // Cleared for each case, so that the count of one below means one notice per refusal.
        seen.clear();
        EXPECT_EQ(add(c.row, QStringLiteral("甲"), 2).result, SaveResult::Refused) << what.toStdString();
        ASSERT_EQ(seen.calls.size(), 1u) << what.toStdString();
        EXPECT_EQ(seen.last()->text, QString::fromUtf8(c.text)) << what.toStdString();
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what.toStdString();
    }
    EXPECT_EQ(series(QStringLiteral("甲")), (QStringList{"1a/", "2b/"}));
}

TEST_F(CustomerSavers, AddStoresAnotherSeriesAsGivenNumberedWithinIt)
{
    // A row of a series not shown is stored under its own series, after that series' customers.
    const auto outcome = add({"", "乙", "b", "要求", ""}, QStringLiteral("甲"), 2);
    EXPECT_EQ(outcome.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(outcome.list_change, ListChange::Append);
    EXPECT_EQ(outcome.row.texts, (QStringList{"2", "乙", "b", "要求", ""}));
    EXPECT_EQ(added_row.at(0), QStringLiteral("2"));
    EXPECT_EQ(series(QStringLiteral("乙")), (QStringList{"1a/", "2b/要求"}));
}

TEST_F(CustomerSavers, ModifyFindsTheRowByNumberAndSeries)
{
    // Renamed to a name another customer of the series holds: refused.
    seen.clear();
    // Row 2 of 甲 asks for the name a, which row 1 holds. The refusal leaves b stored, so the next
    // call can pick the same line again.
    EXPECT_EQ(modify("2", "甲", "b", "a", "").result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"a名称已录入，请保证名称是唯一的"});

    const auto outcome = modify("2", "甲", "b", "c", "新要求");
    EXPECT_EQ(outcome.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(outcome.row.texts, (QStringList{"2", "甲", "c", "新要求", ""}));
    EXPECT_EQ(series(QStringLiteral("甲")), (QStringList{"1a/", "2c/新要求"}));
    // 乙 has a customer a of its own, which must stay as it was after the change in 甲.
    EXPECT_EQ(series(QStringLiteral("乙")), QStringList{"1a/"});

    // No stored row with that 序号 in the series.
    seen.clear();
    // The name x is free, so what stops this save is that 甲 has no row numbered 7.
    EXPECT_EQ(modify("7", "甲", "x", "x", "").result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"修改保存出错：多次保存请先选中待修改行，修改后再保存"});
}

// A value longer than its column takes (typed past the entry panel, or from an
// older file) fails the save, told by the column and its limit.
TEST_F(CustomerSavers, AValueItsColumnDoesNotTakeIsToldByTheColumnAndItsLimit)
{
    // 300 characters go into 备注, which takes 255. The row passes the saver's own checks and is
    // turned down by the table's CHECK, so the result is Failed and not Refused.
    const auto outcome = add({"", "甲", "c", "", QString(300, QLatin1Char('x'))}, QStringLiteral("甲"), 2);
    EXPECT_EQ(outcome.result, SaveResult::Failed);
    ASSERT_EQ(seen.calls.size(), 1u) << seen.texts().join('|').toStdString();
    EXPECT_EQ(seen.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(seen.calls[0].style, dialogs::Error);
    // The whole text is compared, so the column name and its limit have to stand in front of the
    // database's own wording, and the error code after it.
    EXPECT_EQ(seen.calls[0].text.toStdString(),
              "顾客名称没有保存\r错误描述：备注最多255个字符，写入的值超过了这个长度（CHECK constraint failed: "
              "len(备注)<=255）\r错误代码：275");
    EXPECT_EQ(series(QStringLiteral("甲")), (QStringList{"1a/", "2b/"}));
}

}  // namespace
