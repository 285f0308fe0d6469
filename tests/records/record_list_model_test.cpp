// The record list's model: the records read once into it, colours worked out
// when a cell is shown, and the edits the saver, the search and the delete make.
#include "records/record_list_model.h"
#include "inspection/colours.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "support/drawing_fixture.h"
#include "support/record_captions.h"
#include "support/shell_builder.h"

#include <QBrush>

#include <gtest/gtest.h>

namespace {

class RecordList : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"),
                                 {2, 3, 2});
        list.set_captions(record_captions::kList);
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    static size_input::ValueListReader lists()
    {
        return [](const QString& name) {
            db::Connection c = fun_ml::connect(fun_ml::system_db_path());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
    }
    int shown_colour(int line, int column) const
    {
        const QVariant v = list.data(list.index(line, column), Qt::ForegroundRole);
        return v.isValid() ? entry::number_of_colour(v.value<QBrush>().color()) : 0;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list.line_count(); ++r) out << list.text(r, c);
        return out;
    }

    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder dialogs;
    record_list::Model list;
};

TEST_F(RecordList, CellsTakeTheirClassColourWhenShownAndAThreePartValueIsToldOnce)
{
    // Yesterday's record carries a time, and the first one of today three readings.
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 日期 = 日期 || ' 08:30:00' WHERE 日期 <> '%1';"
                                            "UPDATE A1 SET tab2 = '1-2-3' WHERE 序号 = 1 AND 日期 = '%1';")
                                 .arg(fixture::today_text()));
    shell.no_date_flag = true;
    size_input::fill_records(list, shell, record_captions::kCells, lists());
    ASSERT_EQ(list.line_count(), 4);
    EXPECT_EQ(list.texts(1), (QStringList{"1", fixture::yesterday_text(), "李四", "夜", "9.94", "20", "良", "", ""}));
    EXPECT_EQ(dialogs.texts(), QStringList{"1-2-3最多只能两个数据"});

    using namespace fixture;
    EXPECT_EQ(shown_colour(2, 4), kAboveUpper);
    EXPECT_EQ(shown_colour(2, 5), kBelowInnerLower);
    EXPECT_EQ(shown_colour(2, 6), kAboveUpper) << "划伤 is not in the list 外观";
    EXPECT_EQ(shown_colour(1, 4), kBelowInnerLower);
    EXPECT_EQ(shown_colour(3, 4), 0) << "/";
    EXPECT_EQ(shown_colour(3, 5), 0) << "empty";
    EXPECT_EQ(shown_colour(2, 2), 0) << "a header field";
    EXPECT_EQ(shown_colour(0, 5), 0) << "three readings stay black";
    EXPECT_EQ(dialogs.calls.size(), 1u) << "drawing a cell tells nothing";
    EXPECT_EQ(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(list.data(list.index(0, 1), Qt::CheckStateRole).isValid()) << "the tick box is in column 0 only";

    // A refill starts again: no ticks, no colours of its own.
    list.set_ticked(0, true);
    list.set_colour(2, 4, 77);
    size_input::fill_records(list, shell, record_captions::kCells, lists());
    EXPECT_FALSE(list.ticked(0));
    EXPECT_EQ(shown_colour(2, 4), kAboveUpper);
}

// The list reads a cell's text from its stored bytes for the classifier and
// keeps what a column's rule gave each text: whatever the bytes, however often
// a text comes again and however many texts a column holds, a cell takes the
// colour its text has as the list shows it, by the rules of the moment.
TEST_F(RecordList, EveryCellTakesTheColourOfItsTextAsTheListShowsIt)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 记录基础资料 VALUES (3, '外观', '𠀀好', ''), "
                                              "(4, '外观', 'a-良', ''), (5, '外观', '\uFEFF良', '')"));
    const auto rules_now = [&] {
        return size_input::item_rules(QStringLiteral("A1"), shell.column_counts, record_captions::kCells, lists(),
                                      int(record_captions::kList.size()));
    };
    std::vector<QByteArray> cells = {
        "10.02",
        "10.2",
        "9.8-10.05",
        "-10",
        "",
        "/",
        "abc",
        "1e1",
        "10.0200000000000001",  // measured and otherwise
        "良",
        "划伤",
        "\xF0\xA0\x80\x80\xE5\xA5\xBD",
        "a-良",
        "\xEF\xBB\xBF良",
        "良 ",  // listed, unlisted, 4 bytes, BOM
        "\xC0\xAF",
        "\xE5\xA5",
        "\xED\xA0\x80",
        "\xFF",
        "\xE8\x89\xAF\x80",  // no UTF-8
        "１０．０２",
        "10.0\xC2\xA0",
        "1-2-3",  // wide digits, three parts
    };
    for (int i = 0; i < 1000; ++i) cells.push_back(QByteArray::number(9.5 + i / 1000.0, 'f', 3));
    list.begin_fill();
    for (int pass = 0; pass < 2; ++pass)
        for (const QByteArray& cell : cells) {
            std::vector<QByteArrayView> line(9, QByteArrayView("10"));
            line[4] = line[5] = line[6] = cell;
            list.add_line(line.data(), int(line.size()));
        }
    list.end_fill();
    const auto expect_as_classified = [&](const char* when) {
        const auto rules = rules_now();
        ASSERT_EQ(rules.size(), 3u);
        list.set_rules(rules);
        for (int round = 0; round < 2; ++round)
            for (int r = 0; r < list.line_count(); ++r)
                for (const auto& [column, rule] : rules) {
                    const QString text = list.text(r, column);
                    std::optional<entry::Classified> c;
                    if (text.count(QLatin1Char('-')) < 2) c = entry::classify_value(text, rule);
                    ASSERT_EQ(list.colour(r, column), c ? c->colour : 0)
                        << when << ", line " << r << " column " << column << ": " << text.toStdString();
                }
    };
    expect_as_classified("the drawing's limits");
    // Other limits and another list: the colours follow the new rules.
    exec_sql(home.system_db(), QStringLiteral("UPDATE sizebase_data SET 上偏差 = '0.3', 下内控 = '0' WHERE 图号 = 'A1';"
                                              "DELETE FROM 记录基础资料 WHERE 系列 = '外观' AND 名称 = '良'"));
    expect_as_classified("new limits");
    EXPECT_EQ(list.colour(0, 2), 0);
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(RecordList, ThreePartValuesAreToldColumnByColumnTheLinesFromTheLastUp)
{
    exec_sql(home.size_db(),
             QStringLiteral("UPDATE A1 SET tab1 = '2-2-2', tab2 = '5-5-5' WHERE 序号 = 2 AND 日期 = '%1';"
                            "UPDATE A1 SET tab1 = '3-3-3', tab3 = '良-良-良' WHERE 序号 = 3 AND 日期 = '%1';")
                 .arg(fixture::today_text()));
    size_input::fill_records(list, shell, record_captions::kCells, lists());
    ASSERT_EQ(list.line_count(), 3);
    const QString tail = QStringLiteral("最多只能两个数据");
    EXPECT_EQ(dialogs.texts(), (QStringList{"3-3-3" + tail, "2-2-2" + tail, "5-5-5" + tail, "良-良-良" + tail}));
    EXPECT_EQ(shown_colour(1, 4), 0);
    EXPECT_EQ(shown_colour(2, 6), 0);
}

TEST_F(RecordList, SavedLinesKeepTheirColoursAndDeletesKeepTicksWithTheirLines)
{
    size_input::fill_records(list, shell, record_captions::kCells, lists());
    ASSERT_EQ(list.line_count(), 3);

    // The saver's line comes with its colours; a cell recoloured keeps the rest of its line.
    saving::ListRow saved;
    saved.texts = QStringList{"4", fixture::today_text(), "王五", "中", "10.07", "20.00", "良", "", ""};
    saved.colours = {0, 0, 0, 0, 123, 0, 0, 0, 0};
    list.append_line(saved);
    EXPECT_EQ(list.line(3).texts, saved.texts);
    EXPECT_EQ(list.colour(3, 4), 123);
    list.set_colour(1, 5, 456);
    EXPECT_EQ(list.colour(1, 5), 456);
    EXPECT_EQ(list.colour(1, 4), fixture::kAboveUpper);
    EXPECT_EQ(list.colour(1, 6), fixture::kAboveUpper);

    // The modified line: new texts and colours; missing columns keep theirs.
    saving::ListRow changed;
    changed.texts = QStringList{"2", fixture::today_text(), "张三", "夜"};
    changed.colours = {0, 0, 0, 5};
    list.replace_line(1, changed);
    EXPECT_EQ(list.texts(1),
              (QStringList{"2", fixture::today_text(), "张三", "夜", "10.11", "19.85", "划伤", "records/2", "李审"}));
    EXPECT_EQ(list.colour(1, 3), 5);
    EXPECT_EQ(list.colour(1, 5), 456);

    // Lines go in any order, each named by its place before the delete; the
    // ticks stay with their lines and renumbering changes only the first column.
    list.set_ticked(1, true);
    list.set_ticked(3, true);
    list.renumber_and_remove({}, {2, 0, 2});
    EXPECT_EQ(column(0), (QStringList{"2", "4"}));
    EXPECT_TRUE(list.ticked(0));
    EXPECT_TRUE(list.ticked(1));
    list.set_text(0, 0, QStringLiteral("1"));
    list.set_text(1, 0, QStringLiteral("2"));
    EXPECT_EQ(column(0), (QStringList{"1", "2"}));
    EXPECT_EQ(list.text(1, 4), QStringLiteral("10.07"));
    EXPECT_EQ(list.colour(1, 4), 123);
    list.renumber_and_remove({}, {5, -1});
    EXPECT_EQ(list.line_count(), 2);
}

TEST_F(RecordList, ManyLinesSpanMoreThanOneBlockAndADrawingWithoutTableListsNothing)
{
    // 30,000 lines of about 60 bytes: more than one block of the store.
    list.begin_fill();
    for (int r = 0; r < 30000; ++r) {
        const QByteArray n = QByteArray::number(r + 1), v = QByteArray("测量值") + QByteArray::number(r);
        const QByteArrayView cells[] = {n, "2026-12-15", "张三", v};
        list.add_line(cells, 4);
    }
    list.end_fill();
    ASSERT_EQ(list.line_count(), 30000);
    EXPECT_EQ(list.texts(29999), (QStringList{"30000", "2026-12-15", "张三", "测量值29999", "", "", "", "", ""}));
    EXPECT_EQ(list.text(0, 3), QStringLiteral("测量值0"));

    shell.drawing_number = QStringLiteral("没有");
    size_input::fill_records(list, shell, record_captions::kCells, lists());
    EXPECT_EQ(list.line_count(), 0);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RecordList, CellsAreFoundAfreshAfterALineIsStoredAgainOrTheListRefilled)
{
    const auto fill = [this](std::vector<QByteArrayView> cells) {
        list.begin_fill();
        list.add_line(cells.data(), int(cells.size()));
        list.end_fill();
    };
    fill({"1", "2026-12-15", "张三", "白", "10.02", "x", "良"});
    EXPECT_EQ(list.text(0, 4), QStringLiteral("10.02"));
    list.set_text(0, 2, QStringLiteral("很长的检验员名字"));
    EXPECT_EQ(list.text(0, 5), QStringLiteral("x"));
    EXPECT_EQ(list.text(0, 4), QStringLiteral("10.02"));
    // The same place of the store holds other texts after a refill.
    fill({"1", "2026-12-15", "张三", "白", "10.02", "x", "良"});
    EXPECT_EQ(list.text(0, 4), QStringLiteral("10.02"));
    fill({"1", "2026-12-15", "李四四四", "夜夜", "9.9", "y", "可"});
    EXPECT_EQ(list.text(0, 5), QStringLiteral("y"));
    EXPECT_EQ(list.text(0, 6), QStringLiteral("可"));

    // Text cells, measured cells and three-part cells one after another.
    const auto rules = [this] {
        list.set_rules(
            size_input::item_rules(QStringLiteral("A1"), shell.column_counts, record_captions::kCells, lists(), 9));
    };
    fill({"1", "2026-12-15", "张三", "白", "10.11", "1-2-3", "划伤-良-可"});
    rules();
    EXPECT_EQ(list.colour(0, 6), 0) << "three parts stay black";
    EXPECT_EQ(list.colour(0, 5), 0);
    EXPECT_EQ(list.colour(0, 4), fixture::kAboveUpper);
    fill({"1", "2026-12-15", "张三", "白", "9.94", "20", "划伤"});
    rules();
    EXPECT_EQ(list.colour(0, 6), fixture::kAboveUpper);
    EXPECT_EQ(list.colour(0, 4), fixture::kBelowInnerLower);
    EXPECT_EQ(list.colour(0, 6), fixture::kAboveUpper);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RecordList, ACellTakesATextOfAnyLengthAndTheOtherCellsOfTheListStay)
{
    list.begin_fill();
    for (const QByteArrayView n : {"9", "10", "11"}) {
        const QByteArrayView cells[] = {n, "2026-12-15", "张三", "白", "10.02"};
        list.add_line(cells, 5);
    }
    list.end_fill();
    list.set_text(1, 0, QStringLiteral("99"));      // as long as before
    list.set_text(2, 0, QStringLiteral("8"));       // shorter
    list.set_text(0, 4, QStringLiteral("10.125"));  // longer
    EXPECT_EQ(list.texts(0), (QStringList{"9", "2026-12-15", "张三", "白", "10.125", "", "", "", ""}));
    EXPECT_EQ(list.texts(1), (QStringList{"99", "2026-12-15", "张三", "白", "10.02", "", "", "", ""}));
    EXPECT_EQ(list.texts(2), (QStringList{"8", "2026-12-15", "张三", "白", "10.02", "", "", "", ""}));
}

TEST_F(RecordList, ARefillWritesIntoTheMemoryBeforeShowsOnlyItsOwnLinesAndGivesBackWhatItLeavesIdle)
{
    // Line r of a fill tagged t: its number, a text naming the fill and the
    // line, and a padding that makes 80,000 lines take several blocks.
    const auto fill = [this](int lines, const QByteArray& tag, int long_line = -1) {
        list.begin_fill();
        const QByteArray pad(40, 'x'), very_long(1536 * 1024, 'y');
        for (int r = 0; r < lines; ++r) {
            const QByteArray n = QByteArray::number(r + 1), v = tag + '-' + QByteArray::number(r);
            const QByteArrayView cells[] = {n, "2026-12-15", v, r == long_line ? very_long : pad};
            list.add_line(cells, 4);
        }
        list.end_fill();
    };
    const auto wrong_lines = [this](int lines, const QString& tag) {
        int wrong = list.line_count() == lines ? 0 : -1;
        for (int r = 0; r < list.line_count() && wrong >= 0; ++r)
            if (list.text(r, 2) != tag + '-' + QString::number(r) || list.text(r, 0) != QString::number(r + 1) ||
                list.ticked(r))
                ++wrong;
        return wrong;
    };

    fill(80000, "甲");
    const std::size_t held = list.held_bytes(), made = list.blocks_made();
    ASSERT_GE(made, 4u);
    list.set_ticked(7, true);
    fill(80000, "乙");
    EXPECT_EQ(list.blocks_made(), made) << "the same size again allocates nothing";
    EXPECT_EQ(list.held_bytes(), held);
    EXPECT_EQ(wrong_lines(80000, "乙"), 0);

    // A much shorter list gives the rest back, and shows none of the lines before.
    fill(100, "丙");
    EXPECT_LT(list.held_bytes(), held / 2);
    EXPECT_EQ(wrong_lines(100, "丙"), 0);
    EXPECT_EQ(list.text(99, 3), QStringLiteral("x").repeated(40));

    // Longer again, with a line bigger than the kept block it would go into.
    fill(80000, "丁", 5000);
    EXPECT_EQ(wrong_lines(80000, "丁"), 0);
    EXPECT_EQ(list.utf8(5000, 3).size(), 1536 * 1024);
    EXPECT_EQ(list.text(5001, 3), QStringLiteral("x").repeated(40));
    fill(80000, "戊");
    EXPECT_EQ(wrong_lines(80000, "戊"), 0);

    // New columns give everything back.
    list.set_captions(record_captions::kList);
    EXPECT_EQ(list.held_bytes(), 0u);
}

}  // namespace
