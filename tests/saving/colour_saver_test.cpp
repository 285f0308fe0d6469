// The save of 颜色设置 through the save command: row 1 of the settings grid
// rewritten from the cells' backgrounds, and the refusals that keep it.
#include "saving/colour_saver.h"

#include "data/db_files.h"
#include "entry/save_command.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the lowest byte and blue in the highest. The table stores these numbers in decimal:
// 255, 65535, 65280 and 16711680.
constexpr int kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00, kBlue = 0xFF0000;
// Row 1 as the program folder ships it.
const QStringList kShipped = {"1", "255", "8421631", "16744576", "16711680"};

// Goes through cmd_input_click and not straight to the saver, so the tests also see what the
// command does with the cells afterwards. save() sets the colours and empties the recorder, and
// row() and rows() read the table back.
class ColourSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell = test_shell::admin(QStringLiteral("颜色设置"), QString(), QStringLiteral("执行"));
        shell.mode = EntryMode::Add;
        shell.entry_cell_count = 5;
        cells.texts = {"1", "超上偏差颜色", "超上内控颜色", "超下内控颜色", "超下偏差颜色"};
        // The refusal notices quote these captions, so the expected texts further down depend on
        // them.
        cells.captions = {"(1)序号", "(2)超上偏差", "(3)超上内控", "(4)超下内控", "(5)超下偏差"};
        cells.enabled = {false, true, true, true, true};
        // Later checks take an unchanged row to mean a refused or rolled back save, which holds
        // only if the row starts out as kShipped.
        ASSERT_EQ(row(1), kShipped);
    }

    save_command::Result save(std::vector<int> colours)
    {
        // Cell 0 holds 序号 and gets white, so the four given colours land on cells 1 to 4. The
        // white of cell 0 doesn't block a save: the rule against white starts at cell 1.
        cells.colours = {saving::kWhite};
        cells.colours.insert(cells.colours.end(), colours.begin(), colours.end());
        rec.clear();
        return save_command::cmd_input_click(shell, cells, view);
    }
    // The grid row with that 序号, every field as text.
    QStringList row(int number)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM 颜色设置 WHERE 序号 = ?"), {number});
        // The fields of each match go into one flat list. A missing row gives an empty list, and a
        // second row with the same 序号 would make it twice as long, so comparing with five texts
        // also proves that there is exactly one.
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) out << rs.text(f, r);
        return out;
    }
    int rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT COUNT(*) FROM 颜色设置")).at(0, 0).toInt());
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
};

TEST_F(ColourSaver, StoresTheBackgroundsAsRowOneAndHandsBackTheColouredLine)
{
    // Read before the save, so that a delete or update reaching beyond row 1 would show up.
    const QStringList row2 = row(2);
    const auto r = save({kRed, kYellow, kGreen, kBlue});
    ASSERT_TRUE(r.saved) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(row(1), (QStringList{"1", "255", "65535", "65280", "16711680"}));
    // The table starts with nine rows. Eight would mean a delete without its insert, ten an insert
    // without its delete.
    EXPECT_EQ(rows(), 9) << "row 1 replaced, not added";
    EXPECT_EQ(row(2), row2);

    EXPECT_EQ(r.outcome.list_change, saving::ListChange::ReplaceAll);
    EXPECT_EQ(r.outcome.row.texts, cells.texts);
    // Starts at 1 because cell 0 is the number cell and carries no setting.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.outcome.row.colour(i), cells.colour(i)) << i;
    // The one saver of the window ends the command: the cells keep texts and colours, no log row.
    EXPECT_EQ(r.texts, cells.texts);
    EXPECT_EQ(r.colours, cells.colours);
    EXPECT_FALSE(r.log_written);

    // Saving the same colours again writes the same row.
    ASSERT_TRUE(save({kRed, kYellow, kGreen, kBlue}).saved);
    EXPECT_EQ(row(1), (QStringList{"1", "255", "65535", "65280", "16711680"}));
}

TEST_F(ColourSaver, EqualBlackAndWhiteColoursAreRefusedAndNothingChanges)
{
    // The first colour belongs to cell (2). In the second case (2) equals (5) and (3) equals (4),
    // and the pair starting at (2) is told. In the third, cells (3), (4) and (5) are all yellow,
    // and (3) with (4) is told before (3) with (5).
    struct Case {
        std::vector<int> colours;
        const char* notice;
    } cases[] = {
        {{kRed, kYellow, kGreen, kRed}, "【(2)超上偏差】和【(5)超下偏差】背景色相同不能保存"},
        // Several equal pairs: the lowest first cell, then the lowest second one.
        {{kRed, kGreen, kGreen, kRed}, "【(2)超上偏差】和【(5)超下偏差】背景色相同不能保存"},
        {{kRed, kYellow, kYellow, kYellow}, "【(3)超上内控】和【(4)超下内控】背景色相同不能保存"},
        {{kRed, saving::kWhite, kGreen, kBlue}, "【(3)超上内控】背景色为白色不能保存"},
        {{kRed, kYellow, kGreen, saving::kBlack}, "【(5)超下偏差】背景色为黑色不能保存"},
    };
    for (const Case& c : cases) {
        const auto r = save(c.colours);
        EXPECT_FALSE(r.saved) << c.notice;
        EXPECT_EQ(r.outcome.result, SaveResult::Refused) << c.notice;
        // save() empties the recorder first, so this counts the dialogs of one case: the first
        // broken rule ends the save.
        ASSERT_EQ(rec.calls.size(), 1u) << c.notice;
        EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(rec.calls[0].timeout_ms, 4000) << c.notice;
        EXPECT_EQ(row(1), kShipped) << c.notice;
    }
}

TEST_F(ColourSaver, AFailedWriteKeepsTheOldRow)
{
    // The trigger lets the delete of row 1 pass and stops the insert after it, the point where the
    // table would be left without its row 1.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_colours BEFORE INSERT ON 颜色设置 "
                                              "BEGIN SELECT RAISE(ABORT, 'no colours'); END;"));
    const auto r = save({kRed, kYellow, kGreen, kBlue});
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.outcome.result, SaveResult::Failed);
    // The window's list must not show colours that weren't stored.
    EXPECT_EQ(r.outcome.list_change, saving::ListChange::None);
    EXPECT_EQ(row(1), kShipped) << "the delete of row 1 was rolled back";
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("颜色设置没有保存\r错误描述：")))
        << rec.calls[0].text.toStdString();
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("no colours")));
}

TEST_F(ColourSaver, AMissingTableStopsBeforeAnything)
{
    // With the table gone there is no row to compare, so the single message is what shows that the
    // command stopped early.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 颜色设置;"));
    const auto r = save({kRed, kYellow, kGreen, kBlue});
    EXPECT_FALSE(r.saved);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("请不用自行修改程序"));
}

}  // namespace
