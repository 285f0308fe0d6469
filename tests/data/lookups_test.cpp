/*
 * Checks the lookups that feed the main window's labels and guard what a user may enter: series
 * captions and layout counts, the drawing in a status panel, item columns still free, reserved
 * names and forbidden characters. Each database test makes its own program folder and inserts just
 * the rows it needs. A dialog recorder shows whether a notice appeared, which helps to keep an
 * empty result, a failed read and a refused entry apart.
 */
#include "data/lookups.h"
#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "schema_catalogue.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// An empty series list is a valid state, so the refresh returns true, replaces the old series and
// shows one notice. The failed read in a later test returns false and shows none.
TEST(Lookups, NoSeriesGivesTheNoticeAndTheEmptyState)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    fun_ml::SeriesLabels labels;
    labels.current_series = QStringLiteral("旧");
    EXPECT_TRUE(fun_ml::series_labels_refresh(labels));
    EXPECT_EQ(labels.current_series, QString());
    EXPECT_EQ(labels.drawing_number_caption, QStringLiteral("图号"));
    EXPECT_EQ(labels.record_layout, QStringLiteral("0/0/0/0"));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
}

TEST(Lookups, SeriesCaptionsAndLayoutCounts)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    // S2 is inserted before S1 but has the higher 序号, so taking the first inserted row would pick
    // the wrong series. S0 belongs to 工作部门 and must not count as a series.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 基础资料 VALUES (2, '系列', 'S2', ''), (1, '系列', 'S1', ''), (1, '工作部门', 'S0', '');
        INSERT INTO Tablewidth VALUES (4, 'S1', '图号', '50', '显示', '产品图号');
        INSERT INTO Tablewidth VALUES (4, 'S2', '图号', '50', '显示', NULL);
        INSERT INTO Tablewidth VALUES (4, 'S3', '图号', '50', '显示', '');
        INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, ''), (2, 'S1', '班次', 50, ''), (1, 'S2', '炉号', 50, '');
        INSERT INTO 检验表尾 VALUES (1, 'S2', '结论', 255, '');
        INSERT INTO 检验数量 (系列, 图号, 检验数量) VALUES ('S1', 'A1', 1), ('S1', 'A2', 1), ('S1', 'A3', 1), ('S2', 'B1', 1);
    )"));
    fun_ml::SeriesLabels labels;
    EXPECT_TRUE(fun_ml::series_labels_refresh(labels));
    EXPECT_EQ(labels.current_series, QStringLiteral("S1")) << "the first series in 序号 order";
    EXPECT_EQ(labels.drawing_number_caption, QStringLiteral("产品图号"));
    // The first number counts the 检验表头 rows of the series, the third its 检验表尾 rows and the fourth
    // its 检验数量 rows. S1 has 2, 0 and 3; S2 below has one of each and gives 1/0/1/1.
    EXPECT_EQ(labels.record_layout, QStringLiteral("2/0/0/3"));
    EXPECT_TRUE(rec.calls.empty());

    EXPECT_EQ(fun_ml::series_list().recordCount(), 2);
    EXPECT_EQ(fun_ml::inspection_series_lookup(QStringLiteral("S2")), QStringLiteral("1/0/1/1"));
    EXPECT_EQ(fun_ml::inspection_series_lookup(QStringLiteral("S9")), QStringLiteral("0/0/0/0"));
    EXPECT_EQ(fun_ml::inspection_series_lookup(QString()), QStringLiteral("0/0/0/0"));

    // S1 has its own caption and is found in either letter case. A NULL caption (S2), an empty one
    // (S3) and a missing row (S9) fall back to 图号, while an empty series gives an empty caption.
    struct Case {
        const char* series;
        const char* caption;
    } cases[] = {{"S1", "产品图号"}, {"s1", "产品图号"}, {"S2", "图号"}, {"S3", "图号"}, {"S9", "图号"}, {"", ""}};
    for (const Case& c : cases) {
        labels.current_series = QString::fromUtf8(c.series);
        // Starts as false, so the check below proves that the call sets it, also for a series
        // without a row.
        bool ok = false;
        EXPECT_EQ(fun_ml::drawing_number_caption(labels.current_series, &ok), QString::fromUtf8(c.caption)) << c.series;
        EXPECT_TRUE(ok);
    }
}

TEST(Lookups, FailedReadsAreToldApart)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 检验表尾; DROP TABLE 基础资料;"));
    bool ok = true;
    // A failed read gives an empty text and clears ok, whereas an unknown series gives "0/0/0/0"
    // with no error.
    EXPECT_EQ(fun_ml::inspection_series_lookup(QStringLiteral("S1"), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fun_ml::series_list().failed());
    fun_ml::SeriesLabels labels;
    labels.current_series = QStringLiteral("S1");
    labels.record_layout = QStringLiteral("1/0/1/1");
    // The refresh must not write part of its result: with the series table dropped, the series and
    // the layout keep their earlier values.
    EXPECT_FALSE(fun_ml::series_labels_refresh(labels));
    EXPECT_EQ(labels.current_series, QStringLiteral("S1")) << "left as it was";
    EXPECT_EQ(labels.record_layout, QStringLiteral("1/0/1/1"));
    EXPECT_TRUE(rec.calls.empty()) << "a failed read is no empty list";
}

// The value is what follows the one full-width colon. With no colon, or with two as in 图号：A：1, the
// result is empty.
TEST(Lookups, OpenDrawingOfStatusPanelFour)
{
    struct Case {
        const char* panel;
        const char* value;
    } cases[] = {{"图号：A-1", "A-1"}, {"产品图号：B2", "B2"}, {"", ""},
                 {"图号：", ""},       {"图号：A：1", ""},     {"A-1", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(fun_ml::status_panel_value(QString::fromUtf8(c.panel)), QString::fromUtf8(c.value)) << c.panel;
}

TEST(Lookups, MissingItemsOfADrawing)
{
    ProgramFolder home;
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 检验表头 VALUES (1, 'S1', 'h1', 50, ''), (2, 'S1', 'h2', 50, ''), (3, 'S1', 'h3', 50, '');
        INSERT INTO 检验表尾 VALUES (1, 'S1', 'f1', 50, '');
        INSERT INTO 检验表头 VALUES (1, 'S2', 'x', 50, '');
        INSERT INTO sizebase_data (图号, 序号) VALUES ('A1', 1), ('A1', 2), ('A1', 3), ('A1', 4), ('B1', 1);
    )"));
    // The record table gets 2 leading columns, 3 for the head items, 10 numbered ones and 1 for
    // the foot item, 16 in all.
    QStringList cols = {QStringLiteral("序号 INTEGER"), QStringLiteral("日期 DATETIME")};
    for (const char* h : {"h1", "h2", "h3"}) cols << QString::fromUtf8(h) + " TEXT(50)";
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("tab%1 TEXT(50)").arg(i);
    cols << QStringLiteral("f1 TEXT(50)");
    exec_sql(home.size_db(), QStringLiteral("CREATE TABLE A1 (%1)").arg(cols.join(", ")));

    const QString series = QStringLiteral("S1");
    // Of the 16 columns, 2 + 3 + 1 are not for items, which leaves 10; A1 has 4 items, so the
    // difference is 6. The head row of S2 must stay out of the sum.
    EXPECT_EQ(fun_ml::item_column_difference(QStringLiteral("A1"), series), std::optional<int>(6));
    EXPECT_EQ(fun_ml::item_column_difference(QStringLiteral("B1"), series), std::nullopt) << "no record table";
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO sizebase_data (图号, 序号) VALUES ('A1', 5)"));
    // A fifth item without a new column brings the difference down to 10 - 5 = 5.
    EXPECT_EQ(fun_ml::item_column_difference(QStringLiteral("A1"), series), std::optional<int>(5));
}

TEST(Lookups, ReservedEntriesAndFixedTableNames)
{
    ProgramFolder home;
    const QString sys = home.system_db();
    // The 程序保留 pair asks about table names, in any letter case and including SQLite's own sqlite_
    // names. Other pairs ask about entries of that list, so mail_data is reserved under the first
    // and free under 新增序列.
    struct Case {
        const char *table, *command, *data;
        bool reserved;
    } cases[] = {
        {"基础资料", "新增序列", "系列", true},         {"基础资料", "新增序列", "新增序列", true},
        {"Tablewidth", "档案表头", "图号", true},       {"tablewidth", "档案表头", "图片路径", true},
        {"Tablewidth", "档案表头", "材质", false},      {"基础资料", "新增序列", "S1", false},
        {"程序保留", "程序保留", "MAIL_DATA", true},    {"程序保留", "程序保留", "msyscaozuo", true},
        {"程序保留", "程序保留", "Sqlite_Stat1", true}, {"程序保留", "程序保留", "档案目录", true},
        {"程序保留", "程序保留", "S1", false},          {"基础资料", "新增序列", "mail_data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fun_ml::retain_data_exists(sys, QString::fromUtf8(c.table), QString::fromUtf8(c.command),
                                             QString::fromUtf8(c.data)),
                  c.reserved)
            << c.table << " " << c.data;
    EXPECT_FALSE(fun_ml::retain_data_exists(home.file("missing.mdb"), "基础资料", "新增序列", "系列"));
    // Fixed table names are still recognised when the database is missing, while the entry above
    // is not.
    EXPECT_TRUE(fun_ml::retain_data_exists(home.file("missing.mdb"), "程序保留", "程序保留", "T_system"));

    // The reserved names are exactly the fixed tables the generator makes.
    QStringList shipped;
    for (const auto& t : schema::fixed_tables()) shipped << QString::fromUtf8(t.name);
    QStringList fixed = fun_ml::fixed_table_names();
    shipped.sort();
    fixed.sort();
    // Sorting removes the order, so a fixed table added on one side alone fails here.
    EXPECT_EQ(fixed, shipped);
}

TEST(Lookups, SpecialCharacters)
{
    dialogs::Recorder rec;
    // The blank is among the forbidden characters, but the notice leaves it out of the bracketed
    // list and names it in words.
    const QString forbidden = QStringLiteral(". /*:!@#&-?");
    for (QChar ch : forbidden) {
        rec.clear();
        EXPECT_FALSE(fun_ml::special_char_check(QStringLiteral("A") + ch + QStringLiteral("1"), QStringLiteral("名称")))
            << QString(ch).toStdString();
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("【名称】含特殊字符【./*:!@#&-?】或空格，不能录入数据"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
        EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    }
    rec.clear();
    EXPECT_FALSE(fun_ml::special_char_check(QStringLiteral("a b-c.d"), QStringLiteral("图号")));
    EXPECT_EQ(rec.calls.size(), 1u) << "one notice, however many characters";
    rec.clear();
    // Full-width brackets and the full-width hyphen are other characters than their ASCII forms
    // and pass, as do the underscore, the comma and an empty text.
    for (const char* ok : {"A_1", "（A）", "", "系列一", "Ａ－１", "a,b"})
        EXPECT_TRUE(fun_ml::special_char_check(QString::fromUtf8(ok), QStringLiteral("名称"))) << ok;
    EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
