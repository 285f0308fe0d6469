/*
 * Checks the steps that system_base_delete::steps() supplies for deleting lines of 基础资料, by
 * calling them directly instead of running the whole chain. The fixture fills a fresh database,
 * shown() turns a category's stored rows into the ListState a step receives, and line_of() finds
 * the index to pass along. delete_line() gives the delete step a transaction and commits it on
 * success. The query helpers open connections of their own, so the expectations read committed
 * rows.
 */
#include "lists/system_base_delete.h"

#include "data/db_files.h"
#include "data/series_tables.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::ListState;

// Series S1 with its archive table, catalogue and layout rows; series S2 with
// rows but no archive table; the user list 颜色 with two values, one of them
// named like the department list.
class SystemBaseDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO 基础资料 VALUES (3, '新增序列', '颜色', '');
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 基础资料 VALUES (2, '颜色', '工作部门', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '图号', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (1, 'S2', '序号', '50', '隐藏', '');
        )"));
        // %1 stands for the series throughout, so S1 and S2 get one row each in four tables. With
        // the Tablewidth rows above, series_rows() starts at 1, 1, 3, 1, 1 for S1 and at five ones
        // for S2, the numbers the later tests count from.
        for (const char* s : {"S1", "S2"})
            exec_sql(home.system_db(), QStringLiteral(R"(
                INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('%1', '轴', 'A%1');
                INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用)
                    VALUES ('%1', 'A%1', 3, 0, 0, 0, 0);
                INSERT INTO 检验表头 VALUES (1, '%1', '炉号', '50', '');
                INSERT INTO 检验表尾 VALUES (1, '%1', '审核', '50', '');
            )")
                                           .arg(QString::fromUtf8(s)));
        ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), series_table::SeriesTable::Rebuilt);
    }

    db::RowSet query(const QString& sql)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(sql);
    }
    int count(const QString& sql) { return int(query(sql).at(0, 0).toInt()); }
    // The list as the window shows it for the category: every stored row, none ticked.
    ListState shown(const QString& category)
    {
        ListState list;
        list.combo_text = category;
        list.delete_mode = true;
        list.headers = {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("备注")};
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM 基础资料 WHERE 系列 = ? ORDER BY 序号"), {category});
        for (int r = 0; r < rs.recordCount(); ++r)
            list.lines.push_back({rs.text(0, r), rs.text(1, r), rs.text(2, r), rs.text(3, r)});
        list.ticked.assign(list.lines.size(), false);
        return list;
    }
    // Returns the first line with the name. A miss fails the test but does not end it: the caller
    // goes on with index 0, so later failures can follow from this one.
    int line_of(const ListState& list, const QString& name)
    {
        for (std::size_t i = 0; i < list.lines.size(); ++i)
            if (list.lines[i].value(2) == name) return int(i);
        ADD_FAILURE() << "no line " << name.toStdString();
        return 0;
    }
    // Rows of the series in 档案目录, 检验数量, Tablewidth, 检验表头 and 检验表尾.
    QList<int> series_rows(const QString& series)
    {
        QList<int> out;
        for (const char* t : {"档案目录", "检验数量", "Tablewidth", "检验表头", "检验表尾"})
            out << count(
                QStringLiteral("SELECT count(*) FROM \"%1\" WHERE 系列 = '%2'").arg(QString::fromUtf8(t), series));
        return out;
    }
    QStringList names(const QString& category)
    {
        QStringList out;
        for (const auto& line : shown(category).lines) out << line.value(2);
        return out;
    }
    bool has_table(const QString& table)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return db::table_exists(c, table).value_or(false);
    }
    // Deletes one line inside a transaction that commits when the step succeeds.
    bool delete_line(const ListState& list, int line, QString& what)
    {
        // When the step fails, commit() is not reached and the transaction ends with tx, which
        // undoes what the step had already deleted. The step must use this connection, because
        // statements on another one would lie outside the transaction.
        db::Connection c = fun_ml::connect(home.system_db());
        db::Transaction tx(c);
        const bool ok = steps.delete_line(c, list, line, what);
        return ok && tx.commit();
    }

    // Members are built in this order. steps() takes no argument, yet its path must be the
    // database in home, so the folder has to exist first.
    ProgramFolder home;
    list_frame::DeleteSteps steps = system_base_delete::steps();
    dialogs::Recorder dialogs_seen;
};

TEST_F(SystemBaseDelete, CountsAreThoseOfTheStoredCategory)
{
    EXPECT_EQ(steps.path, home.system_db());
    EXPECT_EQ(steps.table, QStringLiteral("基础资料"));
    QString failure;
    ListState list = shown(QStringLiteral("系列"));
    list.lines.pop_back();  // a search showed one of the two
    // The count goes by the category in combo_text and reads the table, so it finds two rows where
    // the list has one. With 无此 selected below it is 0, although the list still holds a line of
    // 系列.
    EXPECT_EQ(steps.stored_count(list, failure), 2);
    const list_frame::Box differs = steps.count_differs(list, 2);
    EXPECT_EQ(differs.text, QStringLiteral("系列系列实有2数据，显示为1个，点击新增刷新数据，再进行删除"));
    EXPECT_TRUE(differs.modal);
    list.combo_text = QStringLiteral("无此");
    EXPECT_EQ(steps.stored_count(list, failure), 0);
    EXPECT_EQ(steps.no_stored_rows(list).text, QStringLiteral("无数据"));
    EXPECT_TRUE(steps.no_stored_rows(list).modal);
    EXPECT_TRUE(failure.isEmpty());

    // A read that fails is no count of none.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE 基础资料 RENAME TO 基础资料_old"));
    // nullopt keeps a failed read apart from a true 0, which would bring up 无数据.
    EXPECT_EQ(steps.stored_count(list, failure), std::nullopt);
    EXPECT_FALSE(failure.isEmpty());
}

TEST_F(SystemBaseDelete, LinesThatAreNotDeleted)
{
    // S1 gets two records, the number its refusal must name. S3 is listed as a series but has a
    // table with a single column, so its records cannot be read and the line is refused instead of
    // being taken for an empty series.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 图号) VALUES (1, 'S1', 'AS1');"
                                              "INSERT INTO S1 (序号, 系列, 图号) VALUES (2, 'S1', 'AS1b');"
                                              "INSERT INTO 基础资料 VALUES (3, '系列', 'S3', '');"
                                              "CREATE TABLE S3 (序号 INTEGER);"));
    struct Case {
        const char* category;
        const char* name;
        const char* text;  // empty: the line may go
        bool modal;
        int timeout;
    } cases[] = {
        {"新增序列", "系列", "系统保留名称，不能删除", true, 0},
        {"新增序列", "工作部门", "系统保留名称，不能删除", true, 0},
        {"颜色", "工作部门", "系统保留名称，不能删除", true, 0},  // a value named like a reserved list
        {"系列", "S1", "已录入2条记录\r\r【项目设置→档案目录】删除【S1】全部记录才可删除", false, 5000},
        {"系列", "S2", "", false, 0},  // no archive table: nothing holds it
        {"系列", "S3", "系列【S3】的档案目录无法读取，不能删除：", false, 3000},
        {"颜色", "红", "", false, 0},
        {"新增序列", "颜色", "", false, 0},
    };
    for (const Case& c : cases) {
        const ListState list = shown(QString::fromUtf8(c.category));
        const auto box = steps.refuse_line(list, line_of(list, QString::fromUtf8(c.name)));
        const QString text = QString::fromUtf8(c.text);
        if (text.isEmpty()) {
            // The text after << is evaluated just when the expectation fails, that is when box
            // holds a value; on a pass the empty optional is not touched.
            EXPECT_FALSE(box.has_value()) << c.name << ": " << box->text.toStdString();
            continue;
        }
        ASSERT_TRUE(box.has_value()) << c.name;
        EXPECT_TRUE(box->text.startsWith(text)) << box->text.toStdString();
        EXPECT_EQ(box->modal, c.modal) << c.name;
        EXPECT_EQ(box->timeout_ms, c.timeout) << c.name;
    }
    EXPECT_TRUE(dialogs_seen.calls.empty()) << "the chain shows the boxes";
}

TEST_F(SystemBaseDelete, SeriesGoesWithItsRowsAndTable)
{
    const ListState list = shown(QStringLiteral("系列"));
    QString what;
    // The list is read once and serves both deletes. It is a copy, so the index from line_of()
    // still fits its line after S1 has left the table.
    ASSERT_TRUE(delete_line(list, line_of(list, QStringLiteral("S1")), what)) << what.toStdString();
    EXPECT_EQ(series_rows(QStringLiteral("S1")), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(has_table(QStringLiteral("S1")));
    EXPECT_EQ(names(QStringLiteral("系列")), QStringList{"S2"});
    EXPECT_EQ(series_rows(QStringLiteral("S2")), (QList<int>{1, 1, 1, 1, 1})) << "another series keeps its rows";

    // A series without archive table goes all the same.
    ASSERT_TRUE(delete_line(list, line_of(list, QStringLiteral("S2")), what)) << what.toStdString();
    EXPECT_EQ(series_rows(QStringLiteral("S2")), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(names(QStringLiteral("系列")).isEmpty());
}

// delete_line() goes straight to the step and past refuse_line, which would stop 系列 and 工作部门. So
// the step's own rule shows: it clears the values of a user list such as 颜色, but for those two it
// removes the declaring row alone. The value 工作部门 inside 颜色 goes with its list, while the category
// of that name keeps 系统管理.
TEST_F(SystemBaseDelete, DeclaringRowTakesTheValuesOfUserListsOnly)
{
    ListState list = shown(QStringLiteral("新增序列"));
    QString what;
    ASSERT_TRUE(delete_line(list, line_of(list, QStringLiteral("颜色")), what)) << what.toStdString();
    EXPECT_TRUE(names(QStringLiteral("颜色")).isEmpty());
    EXPECT_EQ(names(QStringLiteral("新增序列")), (QStringList{"系列", "工作部门"}));

    // The rows that declare 系列 and 工作部门 go alone: the series and departments stay.
    for (const char* declared : {"系列", "工作部门"})
        ASSERT_TRUE(delete_line(list, line_of(list, QString::fromUtf8(declared)), what)) << what.toStdString();
    EXPECT_TRUE(names(QStringLiteral("新增序列")).isEmpty());
    EXPECT_EQ(names(QStringLiteral("系列")), (QStringList{"S1", "S2"}));
    EXPECT_EQ(names(QStringLiteral("工作部门")), QStringList{"系统管理"});
    EXPECT_TRUE(has_table(QStringLiteral("S1")));

    // A value of a user list goes alone.
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO 基础资料 VALUES (1, '尺寸', '大', ''), (2, '尺寸', '小', '');"));
    list = shown(QStringLiteral("尺寸"));
    ASSERT_TRUE(delete_line(list, 0, what)) << what.toStdString();
    EXPECT_EQ(names(QStringLiteral("尺寸")), QStringList{"小"});
}

TEST_F(SystemBaseDelete, AFailedStatementNamesWhatFailedAndKeepsTheRest)
{
    // The trigger stops the step partway. S1's rows, archive table and line in 系列 must be as SetUp
    // left them, whatever the step had removed by then, and what must carry both the table's name
    // and the database's message.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER keep_footer BEFORE DELETE ON 检验表尾 "
                                              "BEGIN SELECT RAISE(ABORT, 'footer locked'); END;"));
    const ListState list = shown(QStringLiteral("系列"));
    QString what;
    EXPECT_FALSE(delete_line(list, line_of(list, QStringLiteral("S1")), what));
    EXPECT_TRUE(what.contains(QStringLiteral("检验表尾"))) << what.toStdString();
    EXPECT_TRUE(what.contains(QStringLiteral("footer locked"))) << what.toStdString();
    EXPECT_EQ(series_rows(QStringLiteral("S1")), (QList<int>{1, 1, 3, 1, 1}));
    EXPECT_TRUE(has_table(QStringLiteral("S1")));
    EXPECT_EQ(names(QStringLiteral("系列")), (QStringList{"S1", "S2"}));
}

}  // namespace
