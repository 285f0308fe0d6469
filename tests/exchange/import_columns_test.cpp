// The columns of the import list: the table behind each window and sub-page,
// the stored widths matched by position with their floor and defaults, the
// hidden columns, the record list's captions and limit, and a target whose
// fields cannot be read.
#include "exchange/import_columns.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using import_columns::Columns;

// Checks how the columns of the import list follow from the shell state. target_of turns window
// and sub-page into a table, its database, the key of its stored widths and a count of hidden
// trailing columns; import_columns_set then lists that table's fields and lays the widths over
// them by position. The tests write rows into 字段宽度 with store_widths() and compare captions and
// widths separately. A table that cannot be read clears structure_ok and shows a message, while a
// page with no import target yields no columns and stays silent.
class ImportColumns : public ::testing::Test {
protected:
    // Stores width rows for (window, key), one per width, numbered from 1.
    void store_widths(const QString& window, const QString& key, const QStringList& widths)
    {
        QString sql;
        // The number fills both places marked %1, so the field names become f1, f2 and so on.
        // These are not the names of the table's fields, and a width can reach its column by
        // position alone.
        for (int i = 0; i < widths.size(); ++i)
            sql += QStringLiteral(
                       "INSERT INTO 字段宽度 (序号, 操作, 表名, 字段名称, 列宽) VALUES (%1, '%2', '%3', 'f%1', '%4');")
                       .arg(i + 1)
                       .arg(window, key, widths.at(i));
        exec_sql(home.system_db(), sql);
    }
    QStringList fields(bool size_db, const QString& table) const
    {
        // A table that cannot be read gives an empty list here, which the callers catch by
        // asserting a minimum size before they index into it.
        const auto f = accessfield::table_field_list(size_db ? home.size_db() : home.system_db(), table);
        return f ? f->names : QStringList();
    }
    static std::vector<int> widths(const Columns& c)
    {
        std::vector<int> out;
        for (const auto& col : c.columns) out.push_back(col.width);
        return out;
    }
    static QStringList captions(const Columns& c)
    {
        QStringList out;
        for (const auto& col : c.columns) out << col.caption;
        return out;
    }
    ShellState record_shell(bool no_dates)
    {
        ShellState s = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        // The three counts are header fields, items and footer fields, here 1, 3 and 1. They
        // decide how many columns of the record table are listed.
        test_shell::open_drawing(s, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("R-1"), {1, 3, 1});
        s.no_date_flag = no_dates;
        return s;
    }

    ProgramFolder home;
    dialogs::Recorder rec;
};

TEST_F(ImportColumns, EachWindowImportsIntoTheTableItsListShows)
{
    // One window and sub-page with the target expected for it. hidden counts fields from the end
    // of the table.
    struct Case {
        const char* window;
        const char* sub_page;
        const char* table;  // nullptr: nothing is imported there
        bool size_db;
        const char* width_key;
        int hidden;
    };
    const std::vector<Case> cases = {
        {"系统基础数据", "", "基础资料", false, "系统基础数据", 0},
        {"顾客名称", "", "顾客名称", false, "顾客名称", 0},
        {"分发邮件", "人员管理", "mail_man_set", false, "人员管理", 0},
        {"分发邮件", "群发数据", "mail_data", true, "群发数据", 2},
        {"数据记录", "检验记录", "R-1", true, "R-1", 0},
        {"数据记录", "过程参数", "过程参数", false, "过程参数", 0},
        {"数据记录", "检验用图", nullptr, false, nullptr, 0},
        {"项目设置", "档案目录", "S2", false, "S2", 0},  // the series the window shows
        {"项目设置", "检验项目", "sizebase_data", false, "检验项目", 4},
        {"表结构设置", "档案表头", "Tablewidth", false, "档案表头", 0},
        {"表结构设置", "检验表尾", "检验表尾", false, "检验表尾", 0},
        {"报告设置", "模板清单", "wordreport", false, "模板清单", 1},
        {"报告设置", "模板设置", "reportlist", false, "模板设置", 1},
        {"记录基础数据", "", "记录基础资料", false, "记录基础数据", 0},
        {"工作台", "", nullptr, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.sub_page);
        ShellState s = test_shell::at(QString::fromUtf8(c.window), QString::fromUtf8(c.sub_page));
        // A drawing is open in each case, but just the 检验记录 page takes its table R-1 from it. The
        // series passed below is S2 while the drawing belongs to S1, so the 档案目录 case shows that
        // the argument names the table.
        test_shell::open_drawing(s, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("R-1"), {1, 1, 1});
        const auto t = import_columns::target_of(s, QStringLiteral("S2"));
        ASSERT_EQ(t.has_value(), c.table != nullptr);
        // A page without a target has nothing more to compare, and reading the empty optional
        // would be undefined.
        if (!t) continue;
        EXPECT_EQ(t->table, QString::fromUtf8(c.table));
        EXPECT_EQ(t->size_database, c.size_db);
        EXPECT_EQ(t->width_key, QString::fromUtf8(c.width_key));
        EXPECT_EQ(t->hidden_trailing, c.hidden);
    }
    // Without an open drawing the record page has no table to import into.
    EXPECT_FALSE(import_columns::target_of(test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录")), {}));
}

TEST_F(ImportColumns, StoredWidthsGoByPositionWithTheirFloor)
{
    const QStringList f = fields(false, QStringLiteral("基础资料"));
    // Three widths are stored further down, so a fourth field is needed to see the default come
    // after the last row.
    ASSERT_GE(f.size(), 4);
    const ShellState s = test_shell::at(QStringLiteral("系统基础数据"));

    // No rows: every column at the default.
    Columns c = import_columns::import_columns_set(s, {});
    EXPECT_EQ(captions(c), f);
    EXPECT_EQ(widths(c), std::vector<int>(std::size_t(f.size()), 2000));

    // Rows of another window or key change nothing.
    store_widths(QStringLiteral("顾客名称"), QStringLiteral("系统基础数据"), {"700", "700"});
    store_widths(QStringLiteral("系统基础数据"), QStringLiteral("其他"), {"700", "700"});
    EXPECT_EQ(widths(import_columns::import_columns_set(s, {})), std::vector<int>(std::size_t(f.size()), 2000));

    // 0 and a text give 600; 1500 stays; past the last row the default.
    store_widths(QStringLiteral("系统基础数据"), QStringLiteral("系统基础数据"), {"0", "宽", "1500"});
    // The floor turns 0 and the text into 600, the third value stands as stored, and fields from
    // the fourth on have no row and keep 2000.
    std::vector<int> expected(std::size_t(f.size()), 2000);
    expected[0] = expected[1] = 600;
    expected[2] = 1500;
    c = import_columns::import_columns_set(s, {});
    EXPECT_EQ(widths(c), expected);
    EXPECT_TRUE(c.structure_ok);
    EXPECT_TRUE(rec.calls.empty());

    // 599 and 600 lie on either side of the floor's edge. Surrounding blanks are ignored, and a
    // value that is negative, empty or not a number falls to 600 instead of the default 2000.
    for (const auto& [text, width] : std::vector<std::pair<QString, int>>{
             {"300", 600}, {"599", 600}, {"600", 600}, {" 1500 ", 1500}, {"-5", 600}, {"", 600}, {"nan", 600}})
        EXPECT_EQ(import_columns::stored_width(text), width) << text.toStdString();
}

TEST_F(ImportColumns, TrailingColumnsAreHiddenWhereTheListHidesThem)
{
    for (const char* page : {"群发数据", "检验项目"}) {
        SCOPED_TRACE(page);
        const bool mail = QString::fromUtf8(page) == QStringLiteral("群发数据");
        const ShellState s =
            test_shell::at(mail ? QStringLiteral("分发邮件") : QStringLiteral("项目设置"), QString::fromUtf8(page));
        const QStringList f = fields(mail, mail ? QStringLiteral("mail_data") : QStringLiteral("sizebase_data"));
        const int hidden = mail ? 2 : 4;
        // At least one field must stay visible. The check also keeps the index arithmetic below
        // from running past the front of the vector.
        ASSERT_GT(f.size(), hidden);
        const Columns c = import_columns::import_columns_set(s, {});
        EXPECT_EQ(captions(c), f);
        std::vector<int> expected(std::size_t(f.size()), 2000);
        // A hidden column is 1 wide and still listed with its caption, so the positions keep
        // matching the table's fields. With two hidden columns in a table of ten, indexes 9 and 8
        // are set.
        for (int i = 0; i < hidden; ++i) expected[expected.size() - 1 - std::size_t(i)] = 1;
        EXPECT_EQ(widths(c), expected);
    }
}

TEST_F(ImportColumns, ProcessPageTakesItsWidthsOnlyWhenOnePerField)
{
    const QStringList f = fields(false, QStringLiteral("过程参数"));
    ASSERT_GE(f.size(), 2);
    const ShellState s = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("过程参数"));
    // One row too few, one too many, then exactly one per field. In the first two rounds every
    // column falls back to 2000, even those that have a stored row.
    for (int extra : {-1, 1, 0}) {
        SCOPED_TRACE(extra);
        // The rows of the round before must go, or the counts would add up and the exact match in
        // the last round would never occur.
        exec_sql(home.system_db(), QStringLiteral("DELETE FROM 字段宽度"));
        store_widths(QStringLiteral("数据记录"), QStringLiteral("过程参数"),
                     QStringList(f.size() + extra, QStringLiteral("1500")));
        EXPECT_EQ(widths(import_columns::import_columns_set(s, {})),
                  std::vector<int>(std::size_t(f.size()), extra == 0 ? 1500 : 2000));
    }
}

TEST_F(ImportColumns, RecordListCaptionsLimitAndDateColumn)
{
    // One header field, three items and one footer field: ten columns are
    // listed (序号, 日期, header, items, footer and three more), not the eleventh.
    exec_sql(home.size_db(),
             QStringLiteral("CREATE TABLE \"R-1\" (序号 TEXT, 日期 TEXT, 头tab TEXT, tab1 TEXT, tab2 TEXT, "
                            "tab12 TEXT, 尾tab注 TEXT, e1 TEXT, e2 TEXT, tabe3 TEXT, e4 TEXT)"));
    // The letters tab are taken out wherever they stand in a field name: 头tab becomes 头, tab12
    // becomes 12, 尾tab注 becomes 尾注 and tabe3 becomes e3. The limit is 2 + 1 + 3 + 1 + 3 = 10, so
    // e4 is left off.
    const QStringList expected = {"序号", "日期", "头", "1", "2", "12", "尾注", "e1", "e2", "e3"};

    Columns c = import_columns::import_columns_set(record_shell(false), {});
    EXPECT_EQ(captions(c), expected);
    // The record list falls back to 1000 where the other lists fall back to 2000.
    EXPECT_EQ(widths(c), std::vector<int>(10, 1000));

    c = import_columns::import_columns_set(record_shell(true), {});
    std::vector<int> no_dates(10, 1000);
    // Without dates the 日期 column stays in the list at width 1, so the columns after it keep their
    // positions.
    no_dates[1] = 1;
    EXPECT_EQ(widths(c), no_dates);

    // Stored widths of the drawing; 日期 keeps its stored width while dates are recorded.
    store_widths(QStringLiteral("数据记录"), QStringLiteral("R-1"), {"800", "900", "100"});
    c = import_columns::import_columns_set(record_shell(false), {});
    // The stored 100 is lifted to the floor of 600, and columns from the fourth on have no row and
    // take 1000.
    EXPECT_EQ(widths(c), (std::vector<int>{800, 900, 600, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));
    // The flag for a drawing without dates wins over the 900 stored for that column.
    EXPECT_EQ(import_columns::import_columns_set(record_shell(true), {}).columns[1].width, 1);
}

TEST_F(ImportColumns, UnreadableTableIsToldAndListsNoColumns)
{
    const ShellState s = test_shell::at(QStringLiteral("项目设置"), QStringLiteral("档案目录"));
    // The series names the table on this page, so a series without a table leads to a target whose
    // fields cannot be read.
    const Columns c = import_columns::import_columns_set(s, QStringLiteral("没有这个系列"));
    EXPECT_FALSE(c.structure_ok);
    EXPECT_TRUE(c.columns.empty());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("请不要更改数据库结构"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("Quenvor管理系统"));  // the program's title

    // The picture page has no target and says nothing.
    rec.clear();
    const Columns none =
        import_columns::import_columns_set(test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验用图")), {});
    // structure_ok remains true here: having no target is not a broken database, and a caller can
    // tell the two empty results apart by this flag.
    EXPECT_TRUE(none.structure_ok);
    EXPECT_TRUE(none.columns.empty());
    EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
