/*
 * Adds and changes product-requirement rows and compares the returned list line with what the
 * table holds. The helpers add() and modify() fill the shared shell, cells and view as the window
 * would, then call the saver through a SaveContext. A row is identified by its series and the 自动编号
 * it gets when stored, because customer, drawing and even 序号 can repeat. The modify test therefore
 * adds rows first, reads their numbers with stored() and passes one back in cell 8.
 */
#include "saving/product_require_savers.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// Series S2 holds a row for customer 甲 and drawing A1 at 序号 1 under a high
// 自动编号, so a read-back by customer, drawing and 序号 would find it.
class ProductRequireSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 产品要求 VALUES (1, 'S2', '甲', '轴', 'A1', '镀锌', '', '', 50);
        )"));
        shell = test_shell::admin(QStringLiteral("产品要求"), QString(), QStringLiteral("新增"));
        shell.mode = EntryMode::Add;
        shell.entry_cell_count = 9;
        // The number in each caption comes from the count so far, so 要求, the sixth, becomes
        // "(6)要求", the text that the refusal for an empty cell quotes.
        for (const char* c : {"序号", "系列", "顾客名称", "名称", "图号", "要求", "文件夹路径", "备注", "自动编号"})
            cells.captions << QStringLiteral("(%1)").arg(cells.captions.size() + 1) + QString::fromUtf8(c);
    }

    // The rows of a series in 自动编号 order, each as its columns joined by "|".
    QStringList stored(const QString& series)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM 产品要求 WHERE 系列 = ? ORDER BY 自动编号"), {series});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < rs.fieldCount(); ++f) row << rs.text(f, r);
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    // Saves row while the window shows the series `shown` with `lines` lines; the new 序号 is lines
    // + 1. A row of another series than `shown` is refused, so tests for S1 can leave the default.
    saving::SaveOutcome add(QStringList row, int lines, const QString& shown = QStringLiteral("S1"))
    {
        view.selector_text = shown;
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        return saving::save_product_require(ctx, row);
    }
    // Takes no row argument for the saver: the old line goes in through view.selected, the new
    // texts through cells. The shell stays in Modify mode afterwards, so a test does its adds
    // first.
    saving::SaveOutcome modify(const QStringList& picked, const QStringList& typed)
    {
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        view.selected = saving::ListRow{picked, {}};
        cells.texts = typed;
        saving::SaveContext ctx{shell, cells, view};
        return saving::product_require_change(ctx);
    }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    dialogs::Recorder seen;
};

TEST_F(ProductRequireSavers, TwoRowsForOneCustomerAndDrawingKeepTheirOwnAutonumber)
{
    const auto first = add({"", "S1", "甲", "轴", "A1", "镀锌", "", "", ""}, 0);
    ASSERT_TRUE(first.saved()) << seen.texts().join('|').toStdString();
    const auto second = add({"", "S1", "甲", "轴", "A1", "发黑", "/tmp", "急", ""}, 1);
    ASSERT_TRUE(second.saved()) << seen.texts().join('|').toStdString();

    const QStringList rows = stored(QStringLiteral("S1"));
    ASSERT_EQ(rows.size(), 2);
    // 自动编号 is the ninth column, so section 8 counted from zero runs from there to the end. This
    // works as long as no earlier cell contains "|".
    const QString n1 = rows[0].section('|', 8), n2 = rows[1].section('|', 8);
    EXPECT_NE(n1, QStringLiteral("50")) << "the other series' row is never read back";
    EXPECT_NE(n1, n2);
    EXPECT_EQ(first.list_change, ListChange::Append);
    EXPECT_EQ(first.row.texts, (QStringList{"1", "S1", "甲", "轴", "A1", "镀锌", "", "", n1}));
    EXPECT_EQ(second.row.texts, (QStringList{"2", "S1", "甲", "轴", "A1", "发黑", "/tmp", "急", n2}));
    EXPECT_EQ(rows[1], QStringLiteral("2|S1|甲|轴|A1|发黑|/tmp|急|") + n2);
    EXPECT_EQ(stored(QStringLiteral("S2")).size(), 1);
}

TEST_F(ProductRequireSavers, AddRefusalsWriteNothing)
{
    // The focus is a zero-based cell index, one less than the caption's number: (6)要求 gives 5. It
    // is -1 where the whole row is at fault, as with the wrong series or the tenth cell in the
    // last case.
    struct Case {
        QStringList row;
        const char* text;
        int timeout;
        int focus;
    } cases[] = {
        {{"", "S1", "甲", "轴", "A1", "", "", "", ""}, "【(6)要求】没有录入数据", 1200, 5},
        {{"", "", "甲", "轴", "A1", "镀锌", "", "", ""}, "【(2)系列】没有录入数据", 1200, 1},
        {{"", "S2", "甲", "轴", "A1", "镀锌", "", "", ""}, "导入系列“S2”与设定不同，不能导入本行数据", 2500, -1},
        {{"", "S1", "甲", "轴", "A1", "镀锌", "", "", "", "多"}, "数据列数不对，不能录入数据", 1500, -1},
    };
    for (const Case& c : cases) {
        const std::string what = c.row.join('|').toStdString();
        seen.clear();
        const auto outcome = add(c.row, 0);
        EXPECT_EQ(outcome.result, SaveResult::Refused) << what;
        EXPECT_EQ(outcome.focus_cell, c.focus) << what;
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.calls[0].text, QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(seen.calls[0].timeout_ms, c.timeout) << what;
    }
    EXPECT_TRUE(stored(QStringLiteral("S1")).isEmpty());
}

TEST_F(ProductRequireSavers, ModifyFindsTheRowBySeriesAndAutonumber)
{
    ASSERT_TRUE(add({"", "S1", "甲", "轴", "A1", "镀锌", "", "", ""}, 0).saved());
    ASSERT_TRUE(add({"", "S1", "甲", "轴", "A1", "发黑", "", "", ""}, 1).saved());
    const QStringList rows = stored(QStringLiteral("S1"));
    const QString n2 = rows[1].section('|', 8);

    // A typed 自动编号 in the list line is not written; the key is cell 8.
    const auto outcome = modify({"2", "S1", "甲", "轴", "A1", "发黑", "", "", n2},
                                {"2", "S1", "乙", "轴", "A1", "喷漆", "/d", "改", n2});
    ASSERT_TRUE(outcome.saved()) << seen.texts().join('|').toStdString();
    EXPECT_EQ(outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(outcome.row.texts, (QStringList{"2", "S1", "乙", "轴", "A1", "喷漆", "/d", "改", n2}));
    // The first row shares customer, name and drawing with the changed one, so its staying as it
    // was shows that the update is bound to the number.
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{rows[0], "2|S1|乙|轴|A1|喷漆|/d|改|" + n2}));

    // Without a number in cell 8, or with one of another series, nothing is written.
    for (const QString& key : {QString(), QStringLiteral("50")}) {
        seen.clear();
        // Number 50 does exist, but under S2, while the picked line says S1. Series and number
        // have to match together, or the save would change a row of a series that is not shown.
        const auto refused = modify({"1", "S1", "甲", "轴", "A1", "镀锌", "", "", key},
                                    {"1", "S1", "丙", "轴", "A1", "镀锌", "", "", key});
        EXPECT_EQ(refused.result, SaveResult::Refused) << key.toStdString();
        EXPECT_EQ(seen.texts(), QStringList{QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存")});
    }
    EXPECT_EQ(stored(QStringLiteral("S2")), QStringList{QStringLiteral("1|S2|甲|轴|A1|镀锌|||50")});
}

}  // namespace
