/*
 * Checks the picker's steps in product_name against a fixture folder: choosing a series writes its
 * labels to the shell, the column layout decides what is shown and searchable, and the product
 * query filters on the chosen field. The steps share ShellState, where purpose, window name and
 * drawing-number caption steer which widths are read and which field a caption stands for. Failed
 * reads must be told to the user and must not be taken for a series that has no columns yet.
 */
#include "archive/drawing_picker.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"

#include <QFile>

#include <climits>

#include <gtest/gtest.h>

namespace {

class Picker : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell.picker_purpose = QStringLiteral("数据记录");
        shell.current_series = QStringLiteral("S1");
        shell.drawing_number_caption = QStringLiteral("零件号");
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Stores one row per width, numbered from 1. Every row carries the same field name 'c', so the
    // tests show widths being matched by their order and not by name. The widths are quoted as
    // text, which lets a test store something that is no number.
    void store_widths(const QString& window, const QString& key, const QStringList& widths)
    {
        // The last arg call fills its three places in one pass, so a percent sign inside a window
        // name, key or width would not be taken for another place marker.
        QString sql;
        for (int i = 0; i < widths.size(); ++i)
            sql += QStringLiteral("INSERT INTO 字段宽度 VALUES (%1, '%2', '%3', 'c', '%4');")
                       .arg(i + 1)
                       .arg(window, key, widths[i]);
        exec_sql(home.system_db(), sql);
    }
    QStringList captions(const product_name::Columns& c)
    {
        QStringList out;
        for (const auto& col : c.columns) out << col.caption;
        return out;
    }
    std::vector<int> widths(const product_name::Columns& c)
    {
        std::vector<int> out;
        for (const auto& col : c.columns) out.push_back(col.width);
        return out;
    }
    // Index 3 is the drawing number, the fourth archive field.
    QStringList drawings(const db::RowSet& rows)
    {
        QStringList out;
        for (const auto& r : product_name::product_rows(rows)) out << r.value(3);
        return out;
    }

    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder dialogs;
};

TEST_F(Picker, ColumnsFollowTheArchiveLayoutWithHiddenColumnsOneTwipAndNotSearchable)
{
    const product_name::Columns c = product_name::listview_gengxi(QStringLiteral("S1"), shell);
    EXPECT_EQ(captions(c), (QStringList{"序号", "系列", "名称", "零件号", "图片", "图片路径", "备注", "审核"}));
    // The five hidden columns keep their place with a width of 1, so a column's index still equals
    // its field's index. The other three, 名称, 零件号 and 审核, take the default 2000 and are the ones
    // offered for searching.
    EXPECT_EQ(widths(c), (std::vector<int>{1, 1, 2000, 2000, 1, 1, 1, 2000}));
    EXPECT_EQ(c.search_fields, (QStringList{"名称", "零件号", "审核"}));
    EXPECT_FALSE(c.columns[0].centred);
    EXPECT_TRUE(c.columns[1].centred);
}

TEST_F(Picker, StoredWidthsComeByPurposeAndCountOnlyWithOneRowPerField)
{
    // 数据记录 takes the widths stored for 项目设置 and the series.
    store_widths(QStringLiteral("项目设置"), QStringLiteral("S1"),
                 {"10", "10", "300", "1500", "10", "10", "10", "abc"});
    // 300 is below the lower limit of 600 and is raised to it, and "abc" holds no number and ends
    // at 600 as well. The hidden columns stay at 1 although 10 is stored for them.
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell)),
              (std::vector<int>{1, 1, 600, 1500, 1, 1, 1, 600}));

    // 检验项目 takes those of the window in panel 2; none are stored for it.
    shell.picker_purpose = QStringLiteral("检验项目");
    shell.window_name = QStringLiteral("项目设置二");
    // The widths stored under 项目设置 are still there, so getting the defaults shows that this
    // purpose does not fall back to them.
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell)),
              (std::vector<int>{1, 1, 2000, 2000, 1, 1, 1, 2000}));
    store_widths(QStringLiteral("项目设置二"), QStringLiteral("S1"), {"1", "1", "700", "800", "1", "1", "1", "900"});
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell)),
              (std::vector<int>{1, 1, 700, 800, 1, 1, 1, 900}));

    // Another purpose reads none.
    shell.picker_purpose.clear();
    // Column 2 tells the sources apart: 600 would come from 项目设置, 700 from 项目设置二, and 2000 is the
    // default.
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell))[2], 2000);
}

// A stored width is its leading number, blanks of any kind skipped; one past
// every int is as wide as an int allows.
TEST_F(Picker, StoredWidthsPastAnIntStayWithinOne)
{
    store_widths(QStringLiteral("项目设置"), QStringLiteral("S1"),
                 {"10", "10", "3000000000", "\u30001500", "10", "10", "10", "99999999999"});
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell)),
              (std::vector<int>{1, 1, INT_MAX, 1500, 1, 1, 1, INT_MAX}));
}

TEST_F(Picker, AStoredRowTooManyGivesTheDefaultWidths)
{
    // Nine rows for eight fields. The whole set is dropped, not just the surplus row, so even the
    // first eight widths are ignored.
    store_widths(QStringLiteral("项目设置"), QStringLiteral("S1"),
                 {"10", "10", "300", "1500", "10", "10", "10", "900", "900"});
    EXPECT_EQ(widths(product_name::listview_gengxi(QStringLiteral("S1"), shell)),
              (std::vector<int>{1, 1, 2000, 2000, 1, 1, 1, 2000}));
}

TEST_F(Picker, ChoosingASeriesWritesItsLabelsAndLaysOutASeriesWithoutColumns)
{
    QStringList reset;
    shell.current_series.clear();
    product_name::choose_series(QStringLiteral("S1"), shell, [&](const QString& s) { reset << s; });
    // S1 has archive columns, so the callback that lays out a series anew must not run.
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_EQ(shell.drawing_number_caption, QStringLiteral("零件号"));
    EXPECT_EQ(shell.record_layout, QStringLiteral("2/0/2/1"));

    // S2 has neither archive columns nor a table.
    product_name::choose_series(QStringLiteral("S2"), shell, [&](const QString& s) { reset << s; });
    // The callback runs once and is handed the chosen series. Here it merely records the name and
    // creates no columns, which is why the column list is still empty at the end.
    EXPECT_EQ(reset, QStringList{"S2"});
    EXPECT_EQ(shell.current_series, QStringLiteral("S2"));
    // Without archive columns the caption falls back to 图号 and the layout to zeros. Neither may
    // keep the values S1 left in the shell.
    EXPECT_EQ(shell.drawing_number_caption, QStringLiteral("图号"));
    EXPECT_EQ(shell.record_layout, QStringLiteral("0/0/0/0"));
    EXPECT_TRUE(product_name::listview_gengxi(QStringLiteral("S2"), shell).columns.empty());
}

TEST_F(Picker, AFailedReadIsToldAndNeverResetsTheLayout)
{
    QStringList reset;
    const auto choose = [&](const char* series) {
        return product_name::choose_series(QString::fromUtf8(series), shell, [&](const QString& s) { reset << s; });
    };
    // Expects exactly one dialog naming the read that failed, then clears the recorder for the
    // next call. The ASSERT leaves just this lambda, not the test, and skips the clearing when it
    // fails.
    const auto expect_refusal = [&](const char* cause) {
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_TRUE(dialogs.calls[0].text.contains(QString::fromUtf8(cause))) << dialogs.calls[0].text.toStdString();
        // The error text shown to the user must not carry the database password, in whatever
        // letter case a driver might repeat it.
        EXPECT_FALSE(dialogs.calls[0].text.contains(fun_ml::db_password(), Qt::CaseInsensitive));
        EXPECT_EQ(dialogs.calls[0].style, dialogs::Exclamation);
        dialogs.clear();
    };

    // The archive columns cannot be read (their table is gone): neither S1 with
    // its table nor S2 without one is laid out anew.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE Tablewidth RENAME TO Tablewidth_away"));
    // S2 is the telling case: it really has no columns, so a failed read could easily pass for
    // that and start a new layout.
    for (const char* series : {"S1", "S2"}) {
        SCOPED_TRACE(series);
        EXPECT_FALSE(choose(series));
        expect_refusal("档案表头");
        EXPECT_EQ(shell.current_series, QString::fromUtf8(series)) << "the series is still the chosen one";
    }
    // Checked after both series: a read error taken for "no columns" would have put a name in
    // here.
    EXPECT_TRUE(reset.isEmpty());

    // The file cannot be read at all: the series table's fields are the first read to fail.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE Tablewidth_away RENAME TO Tablewidth"));
    // Idle connections are closed before the file is overwritten, so that the next read has to
    // open the damaged file and cannot go on with a handle opened earlier.
    db::Connection::close_idle();
    QFile file(home.system_db());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 8192 bytes of 'x' are no database, so already the first read fails. The cause named below
    // therefore differs from the one for the missing table.
    file.write(QByteArray(8192, 'x'));
    file.close();
    EXPECT_FALSE(choose("S1"));
    expect_refusal("档案目录字段");
    EXPECT_TRUE(reset.isEmpty());
}

TEST_F(Picker, ProductsOfTheSeriesInOrderTrimmedAndFilteredOnTheChosenColumn)
{
    const QString s1 = QStringLiteral("S1");
    // The first argument names the series whose table is read, the second the series its rows must
    // belong to. An empty search text means no filter, whatever the field.
    const db::RowSet all = product_name::product_input(s1, s1, QStringLiteral("名称"), QString(), shell);
    EXPECT_EQ(drawings(all), (QStringList{"A1", "B-2", "C3"}));
    const auto rows = product_name::product_rows(all);
    EXPECT_EQ(rows[1].value(6), QStringLiteral("备"));  // trimmed
    // QString() compares equal to any empty string, so this accepts a Null shown as empty text.
    EXPECT_EQ(rows[1].value(7), QString());             // Null

    // The text may stand anywhere in the field, so b- finds B-2. The cases with % and _ would give
    // every row if these still worked as LIKE wildcards.
    struct Case {
        QString field, text;
        QStringList expected;
    } cases[] = {
        {"名称", "轴", {"A1", "C3"}},
        {"零件号", "b-", {"B-2"}},  // the drawing-number caption stands for 图号; letter
                                    // case ignored
        {"零件号", "%", {}},        // "%" and "_" are matched as themselves
        {"零件号", "_", {}},
        {"名称", "轴%", {}},
        {"审核", "王", {"A1", "C3"}},
        {"备注", "备", {"B-2"}},  // a hidden column still filters when asked for
        {"没有的列", "A", {}},    // no such column: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawings(product_name::product_input(s1, s1, c.field, c.text, shell)), c.expected)
            << c.field.toStdString() << " " << c.text.toStdString();

    // Another series in the list box: the table's rows of that series only.
    EXPECT_TRUE(product_name::product_input(s1, QStringLiteral("S2"), QString(), QString(), shell).isEmpty());
    // A table that does not exist: no rows.
    EXPECT_TRUE(product_name::product_input(QStringLiteral("S9"), s1, QString(), QString(), shell).isEmpty());
}

TEST_F(Picker, TheSearchTextIsAValueNotStatementText)
{
    const QString s1 = QStringLiteral("S1");
    // Pasted into the statement, the quote would end the literal and the OR part would let every
    // row through. Passed as a value it is looked for in the names and found in none.
    const QString hostile = QStringLiteral("' OR '1'='1");
    EXPECT_TRUE(product_name::product_input(s1, s1, QStringLiteral("名称"), hostile, shell).isEmpty());
    EXPECT_EQ(drawings(product_name::product_input(s1, s1, QStringLiteral("名称"), QString(), shell)).size(), 3);
}

TEST_F(Picker, ASearchTextWithANulMatchesOnlyWhatWasTyped)
{
    const QString s1 = QStringLiteral("S1");
    db::Connection c = fun_ml::connect(home.system_db());
    // The NUL goes in as a bound value, since statement text may be cut at a NUL.
    ASSERT_TRUE(c.exec(QStringLiteral("UPDATE S1 SET 备注 = ? WHERE 图号 = 'C3'"),
                       {QStringLiteral("甲") + QChar(0) + QStringLiteral("乙")}));
    const QChar nul(0);
    // Each text tells a cut at the NUL from a full match: the first would become empty and list
    // all three drawings, the second would find A1 and C3, and the last would find C3.
    struct {
        QString field, text;
        QStringList expected;
    } cases[] = {
        {"名称", QString(nul), {}},                      // not every row
        {"名称", QStringLiteral("轴") + nul + "x", {}},  // not the rows holding the text before the NUL
        {"备注", QStringLiteral("甲") + nul + "乙", {"C3"}},
        {"备注", QStringLiteral("甲") + nul + "丙", {}},
    };
    for (const auto& cs : cases)
        EXPECT_EQ(drawings(product_name::product_input(s1, s1, cs.field, cs.text, shell)), cs.expected)
            << cs.field.toStdString() << " " << cs.text.toStdString();
}

TEST_F(Picker, DashAndPointBecomeFullWidthOnlyInTheDrawingNumberField)
{
    const QString drawing = QStringLiteral("零件号"), name = QStringLiteral("名称");
    // U+FF0D and U+FF0E are the full-width forms of the two characters.
    EXPECT_EQ(product_name::search_key(QLatin1Char('-'), drawing, shell), QChar(0xFF0D));
    EXPECT_EQ(product_name::search_key(QLatin1Char('.'), drawing, shell), QChar(0xFF0E));
    EXPECT_EQ(product_name::search_key(QLatin1Char('a'), drawing, shell), QLatin1Char('a'));
    EXPECT_EQ(product_name::search_key(QLatin1Char('-'), name, shell), QLatin1Char('-'));
    // With no caption set, an empty field name equals it. That must not count as the
    // drawing-number field, so the dash stays as typed.
    shell.drawing_number_caption.clear();
    EXPECT_EQ(product_name::search_key(QLatin1Char('-'), QString(), shell), QLatin1Char('-'));
}

}  // namespace
