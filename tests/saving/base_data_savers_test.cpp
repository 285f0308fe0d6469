/*
 * Runs save_system_base, which adds a row, and systemchange, which modifies one, against a system
 * database filled before each test. The add and modify helpers put a row into the cells and the
 * window view, wrap both in a SaveContext and return the saver's outcome. The tests check that
 * outcome against the recorded dialogs and against what list, columns and layout_rows read back.
 * SetUp keeps the columns of S1's archive table, so a refused, failed or renamed save can be
 * measured against them. The helpers leave the window state as they set it, so adding after a
 * modify needs the mode set back.
 */
#include "saving/base_data_savers.h"

#include "data/db_files.h"
#include "data/series_tables.h"
#include "entry/save_command.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// Series S1 with a layout of its own (the seven archive columns reordered and
// one more), a header and a footer field and its archive table; series S2
// without layout; the user list 颜色 with two values.
class BaseDataSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 颜色 appears in two roles: row 3 of 新增序列 declares the list, and the rows whose 系列 is 颜色
        // are its values. Renaming the list therefore touches both kinds of row. The declaring row
        // is number 3 because the database already holds 系列 and 工作部门 as rows 1 and 2.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '二号');
            INSERT INTO 基础资料 VALUES (3, '新增序列', '颜色', '');
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 基础资料 VALUES (2, '颜色', '蓝', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '图号', '50', '显示', '件号');
            INSERT INTO Tablewidth VALUES (4, 'S1', '名称', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (5, 'S1', '材质', '30', '显示', '');
            INSERT INTO Tablewidth VALUES (6, 'S1', '图片', '255', '隐藏', '');
            INSERT INTO Tablewidth VALUES (7, 'S1', '图片路径', '255', '隐藏', '');
            INSERT INTO Tablewidth VALUES (8, 'S1', '备注', '2000', '隐藏', '');
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', '50', '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '审核', '50', '');
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '', '');
        )"));
        // The layout rows have to be stored before this call, because the archive table takes its
        // columns from them. A fatal assertion in SetUp also keeps the test body from running on a
        // half-prepared database.
        ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), series_table::SeriesTable::Rebuilt);
        s1_columns = columns(QStringLiteral("S1"));
        // Guards the later comparisons: were s1_columns empty, a dropped table would compare equal
        // to it. The colon is the separator that columns() puts after a name, so 材质 has to be a
        // whole column name here.
        ASSERT_TRUE(s1_columns.contains(QStringLiteral("材质:")));
        shell = test_shell::admin(QStringLiteral("系统基础数据"), QString(), QStringLiteral("新增"));
        shell.mode = EntryMode::Add;
        // Rows are measured against this count: three or five texts are refused with 数据列数不对. The
        // captions below come back word for word in the notices about empty cells.
        shell.entry_cell_count = 4;
        cells.captions = {QStringLiteral("(1)序号"), QStringLiteral("(2)系列"), QStringLiteral("(3)名称"),
                          QStringLiteral("(4)备注")};
    }

    // The row set is read after the local connection object is gone, so it must not depend on it.
    db::RowSet query(const QString& sql)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(sql);
    }
    // Takes the first field of the first row, so the query has to yield one, as count(*) does even
    // when nothing matches.
    int count(const QString& sql) { return int(query(sql).at(0, 0).toInt()); }
    // The names of a list in 序号 order, each as 序号 + 名称 + "/" + 备注.
    QStringList list(const QString& name)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM 基础资料 WHERE 系列 = ? ORDER BY 序号"), {name});
        QStringList out;
        // The row set is addressed field first, then row. The stored row (2, '系列', 'S2', '二号')
        // becomes "2S2/二号", so one comparison covers number, name, remark and order.
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(2, r) + "/" + rs.text(3, r);
        return out;
    }
    // The columns of a table with their types, or empty without the table.
    QString columns(const QString& table)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const auto cols = db::table_columns(c, table);
        // A missing table gives an empty string, which is how the tests tell that a table was
        // dropped or not built at all.
        if (!cols) return QString();
        QStringList out;
        for (const auto& col : *cols)
            out << QStringLiteral("%1:%2:%3").arg(col.name).arg(int(col.type)).arg(col.length);
        // Because names, types and lengths are joined in table order, a column that moved or
        // changed its length makes the strings differ just as a missing one does.
        return out.join(QLatin1Char(','));
    }
    // Rows of the series in each layout table: Tablewidth, 检验表头, 检验表尾.
    QList<int> layout_rows(const QString& series)
    {
        QList<int> out;
        // A table name can't be bound as a parameter, so it goes into the SQL text in quotes. For
        // S1 after SetUp the result is {8, 1, 1}: eight columns, one header field and one footer
        // field.
        for (const char* t : {"Tablewidth", "检验表头", "检验表尾"})
            out << count(
                QStringLiteral("SELECT count(*) FROM \"%1\" WHERE 系列 = '%2'").arg(QString::fromUtf8(t), series));
        return out;
    }

    // Adds a row while the window shows `shown` with `lines` lines.
    saving::SaveOutcome add(QStringList row, const QString& shown, int lines)
    {
        // The mode isn't set here: SetUp leaves it on Add, and a test that called modify first has
        // to restore it. `lines` matters because the new row's number is taken from it, as 2 lines
        // give number 3.
        view.selector_text = shown;
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        // The saver gets the member and not the parameter, so that a test can read the number
        // written into the row even when the save was refused.
        added_row = row;
        return saving::save_system_base(ctx, added_row);
    }
    // Modifies the row (list, kept) as picked in the window into the cells' texts.
    saving::SaveOutcome modify(const QString& list, const QString& kept, const QString& name,
                               const QString& remark = QString(), const QString& number = QStringLiteral("1"))
    {
        // Mode, operation, picked key and selected line have to agree, since together they stand
        // for one line picked for modification. They stay set after the call.
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        shell.picked_key = kept;
        view.selector_text = list;
        // The old remark 旧 is stored in no row of the fixture. A save that succeeds with it shows
        // that the stored row is not matched by its remark.
        view.selected = saving::ListRow{{number, list, kept, QStringLiteral("旧")}, {}};
        cells.texts = {number, list, name, remark};
        saving::SaveContext ctx{shell, cells, view};
        return saving::systemchange(ctx);
    }
    // The pointer is null until a dialog has been recorded, so a notice must have come up before
    // this is called. Tests that can't be sure of one assert on dialogs_seen.last() first.
    const dialogs::Recorder::Call& last() const { return *dialogs_seen.last(); }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    // Snapshot of S1's table from SetUp, in the format of columns(). It serves both as proof that
    // S1 was left alone and as the expected shape of the table after a rename.
    QString s1_columns;
    dialogs::Recorder dialogs_seen;
};

TEST_F(BaseDataSavers, AddRefusalsInTheirOrder)
{
    // Some rows break more than one rule, and the expected text tells which is tested first. The
    // first row lacks both 系列 and 名称 and is told about cell (2). The name tablewidth is refused
    // although the table is written Tablewidth, so the case of the letters doesn't get it through.
    // The last two rows have five and three texts where four are due.
    struct Case {
        QStringList row;
        const char* shown;
        const char* text;
        int timeout;
        int style;
    } cases[] = {
        {{"", "", "", ""}, "系列", "【(2)系列】没有录入数据", 3000, dialogs::None},
        {{"", "系列", "", ""}, "系列", "【(3)名称】没有录入数据", 3000, dialogs::None},
        {{"", "工作部门", "S1", ""}, "系列", "导入系列【工作部门】与设定不同，不能导入本行数据", 1500, dialogs::None},
        {{"", "系列", "S1", ""}, "系列", "S1已录入，不能录入数据", 1500, dialogs::None},
        {{"", "系列", "S 9", ""}, "系列", "【名称】含特殊字符【./*:!@#&-?】或空格，不能录入数据", 1500, dialogs::None},
        {{"", "系列", "S-9", ""}, "系列", "【名称】含特殊字符【./*:!@#&-?】或空格，不能录入数据", 1500, dialogs::None},
        {{"", "系列", "tablewidth", ""}, "系列", "tablewidth为系统保留名称，不能录入", 2000, dialogs::Question},
        {{"", "工作部门", "新增序列", ""}, "工作部门", "新增序列为系统保留名称，不能录入", 2000, dialogs::Question},
        {{"", "颜色", "mail_data", ""}, "颜色", "mail_data为系统保留名称，不能录入", 2000, dialogs::Question},
        {{"", "颜色", "绿", "", "多一列"}, "颜色", "数据列数不对，不能录入数据", 1500, dialogs::None},
        {{"", "颜色", "绿"}, "颜色", "数据列数不对，不能录入数据", 1500, dialogs::None},
    };
    // Taken before the loop so that the final count shows no refused row reached the table,
    // whatever list it named.
    const int rows = count(QStringLiteral("SELECT count(*) FROM 基础资料"));
    for (const Case& c : cases) {
        const QString what = c.row.join(QLatin1Char('|'));
        const auto outcome = add(c.row, QString::fromUtf8(c.shown), 2);
        EXPECT_EQ(outcome.result, SaveResult::Refused) << what.toStdString();
        ASSERT_NE(dialogs_seen.last(), nullptr);
        EXPECT_EQ(last().text, QString::fromUtf8(c.text)) << what.toStdString();
        EXPECT_EQ(last().timeout_ms, c.timeout) << what.toStdString();
        EXPECT_EQ(last().style, c.style) << what.toStdString();
    }
    // The recorder isn't cleared between the cases, so its total has to equal their number. A
    // refusal with two notices, or with none, would break the match.
    EXPECT_EQ(dialogs_seen.calls.size(), std::size(cases)) << "one notice each";
    // The last case ran with two lines shown, so the number written into its row is 2 + 1 = 3,
    // although its three texts were then refused.
    EXPECT_EQ(added_row.value(0), QStringLiteral("3")) << "the number is given before the width test";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料")), rows);
}

TEST_F(BaseDataSavers, AddNumbersTheRowAfterTheListsLines)
{
    // 工作部门 shows 系统管理 and two more: the new row is the fourth.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (2, '工作部门', '质检', '');"
                                              "INSERT INTO 基础资料 VALUES (3, '工作部门', 'S-1', '');"));
    // S1 is already a name in 系列 and S-1 holds a character refused there. Both stand in 工作部门, so
    // the two rules belong to the series list. With three lines shown the number is 3 + 1 = 4.
    auto outcome = add({"", "工作部门", "S1", "同名"}, QStringLiteral("工作部门"), 3);
    ASSERT_TRUE(outcome.saved()) << "a name of another list, special characters outside 系列";
    EXPECT_EQ(outcome.list_change, ListChange::Append);
    EXPECT_EQ(outcome.row.texts, (QStringList{"4", "工作部门", "S1", "同名"}));
    EXPECT_EQ(added_row.value(0), QStringLiteral("4"));
    EXPECT_EQ(list(QStringLiteral("工作部门")),
              (QStringList{"1系统管理/系统管理员所在部门", "2质检/", "3S-1/", "4S1/同名"}));

    // Through the save command: the rules of the window name this saver.
    view.row_count = 2;
    // The command gets no separate row, so the cells have to hold the complete one. Number 3 fits
    // the two lines shown, and the mode is still Add from SetUp.
    view.selector_text = QStringLiteral("颜色");
    cells.texts = {"3", "颜色", "绿", ""};
    const auto r = save_command::cmd_input_click(shell, cells, view);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2蓝/", "3绿/"}));
}

TEST_F(BaseDataSavers, ModifyRefusals)
{
    // `kept` is the stored name and `name` the new one. S2 is refused because another series has
    // it, and 产品 and 部门 can't replace the two reserved list names. In the last case both names are
    // 黄, which 颜色 doesn't hold, so no stored row is found to modify.
    struct Case {
        const char* list;
        const char* kept;
        const char* name;
        const char* text;
        int timeout;
        int style;
    } cases[] = {
        {"系列", "S1", "S2", "S2名称已录入，不能保存", 1500, dialogs::None},
        {"新增序列", "系列", "产品", "产品为系统保留名称，不能录入", 2000, dialogs::Question},
        {"新增序列", "工作部门", "部门", "部门为系统保留名称，不能录入", 2000, dialogs::Question},
        {"颜色", "红", "Retain_data", "Retain_data为系统保留名称，不能录入", 2000, dialogs::Question},
        {"系列", "S1", "S#1", "【名称】含特殊字符【./*:!@#&-?】或空格，不能录入数据", 1500, dialogs::None},
        {"颜色", "黄", "黄", "修改保存出错：多次保存请先选中待修改行，修改后再保存", 3000, dialogs::None},
    };
    for (const Case& c : cases) {
        const auto outcome = modify(QString::fromUtf8(c.list), QString::fromUtf8(c.kept), QString::fromUtf8(c.name));
        EXPECT_EQ(outcome.result, SaveResult::Refused) << c.name;
        ASSERT_NE(dialogs_seen.last(), nullptr);
        EXPECT_EQ(last().text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(last().timeout_ms, c.timeout) << c.name;
        EXPECT_EQ(last().style, c.style) << c.name;
    }
    // Cells count from 0, so 2 is the name cell, the one holding the duplicate S2.
    EXPECT_EQ(modify(QStringLiteral("系列"), QStringLiteral("S1"), QStringLiteral("S2")).focus_cell, 2);
    // Without a picked line nothing is read or written.
    view.selected.reset();
    saving::SaveContext ctx{shell, cells, view};
    EXPECT_EQ(saving::systemchange(ctx).result, SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存"));

    EXPECT_EQ(list(QStringLiteral("新增序列")),
              (QStringList{"1系列/产品系列（系统保留）", "2工作部门/工作部门（系统保留）", "3颜色/"}));
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2蓝/"}));
    EXPECT_EQ(columns(QStringLiteral("S1")), s1_columns);
}

TEST_F(BaseDataSavers, ModifyRewritesColumnsAfterTheNumber)
{
    // A reserved list keeps its name but takes a new remark; the line keeps its 序号.
    auto outcome = modify(QStringLiteral("新增序列"), QStringLiteral("系列"), QStringLiteral("系列"),
                          QStringLiteral("产品"), QStringLiteral("7"));
    ASSERT_TRUE(outcome.saved());
    EXPECT_EQ(outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(outcome.row.texts, (QStringList{"7", "新增序列", "系列", "产品"}));
    EXPECT_EQ(list(QStringLiteral("新增序列")).value(0), QStringLiteral("1系列/产品"));

    // An unchanged series name keeps its table and layout.
    ASSERT_TRUE(
        modify(QStringLiteral("系列"), QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("一号")).saved());
    EXPECT_EQ(list(QStringLiteral("系列")), (QStringList{"1S1/一号", "2S2/二号"}));
    EXPECT_EQ(columns(QStringLiteral("S1")), s1_columns);
    EXPECT_TRUE(dialogs_seen.calls.empty());
}

TEST_F(BaseDataSavers, SeriesWithDrawingsKeepsItsName)
{
    // Two records belong to S1 and one to S2. The notice has to say 2, which shows that records
    // are counted for the series being renamed and not for the whole table.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'A1');"
                                              "INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '套', 'A2');"
                                              "INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S2', '盘', 'B1');"));
    // S3 is free and has no special characters, so the archive records are what stops this rename.
    // The checks below show that neither table nor layout had been touched by then.
    EXPECT_EQ(modify(QStringLiteral("系列"), QStringLiteral("S1"), QStringLiteral("S3")).result, SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("已录入2条记录，【项目设置→档案目录】删除系列【S1】全部记录才能修改"));
    EXPECT_EQ(last().timeout_ms, 5000);
    EXPECT_EQ(list(QStringLiteral("系列")), (QStringList{"1S1/", "2S2/二号"}));
    EXPECT_EQ(columns(QStringLiteral("S1")), s1_columns);
    EXPECT_EQ(layout_rows(QStringLiteral("S1")), (QList<int>{8, 1, 1}));
    EXPECT_EQ(layout_rows(QStringLiteral("S3")), (QList<int>{0, 0, 0}));
}

TEST_F(BaseDataSavers, SeriesRenameMovesLayoutAndRebuildsTheSameTable)
{
    const auto outcome =
        modify(QStringLiteral("系列"), QStringLiteral("S1"), QStringLiteral("S3"), QStringLiteral("新"));
    ASSERT_TRUE(outcome.saved());
    EXPECT_EQ(outcome.row.texts, (QStringList{"1", "系列", "S3", "新"}));
    EXPECT_EQ(list(QStringLiteral("系列")), (QStringList{"1S3/新", "2S2/二号"}));
    // An empty result means that the table under the old name is gone, so the rename leaves one
    // archive table and not two.
    EXPECT_EQ(columns(QStringLiteral("S1")), QString());
    EXPECT_EQ(columns(QStringLiteral("S3")), s1_columns) << "the series' own layout, not the defaults";
    EXPECT_EQ(layout_rows(QStringLiteral("S3")), (QList<int>{8, 1, 1}));
    EXPECT_EQ(layout_rows(QStringLiteral("S1")), (QList<int>{0, 0, 0}));
    // The remark 件号 was given in SetUp. Finding it under S3 shows that the layout rows themselves
    // moved and weren't written anew from defaults.
    EXPECT_EQ(query(QStringLiteral("SELECT 备注 FROM Tablewidth WHERE 系列 = 'S3' AND 名称 = '图号'")).text(0, 0),
              QStringLiteral("件号"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 顾客名称 WHERE 系列 = 'S1'")), 1) << "other tables keep it";
    EXPECT_TRUE(dialogs_seen.calls.empty());

    // A series without layout rows gets neither rows nor table.
    ASSERT_TRUE(
        modify(QStringLiteral("系列"), QStringLiteral("S2"), QStringLiteral("S4"), QString(), QStringLiteral("2"))
            .saved());
    EXPECT_EQ(columns(QStringLiteral("S4")), QString());
    EXPECT_EQ(layout_rows(QStringLiteral("S4")), (QList<int>{0, 0, 0}));
}

TEST_F(BaseDataSavers, RenamedListTakesItsValues)
{
    // The declaring row changes its 名称 and the value rows change their 系列. Both have to happen
    // together, or 红 and 蓝 would belong to a list that is no longer declared.
    ASSERT_TRUE(modify(QStringLiteral("新增序列"), QStringLiteral("颜色"), QStringLiteral("色彩"), QString(),
                       QStringLiteral("3"))
                    .saved());
    EXPECT_EQ(list(QStringLiteral("新增序列")).value(2), QStringLiteral("3色彩/"));
    EXPECT_EQ(list(QStringLiteral("色彩")), (QStringList{"1红/", "2蓝/"}));
    EXPECT_TRUE(list(QStringLiteral("颜色")).isEmpty());
}

TEST_F(BaseDataSavers, AFailureInTheMiddleLeavesEverythingAsItWas)
{
    // The footer rows cannot move: the dropped table, the moved layout rows and the row come back.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_move BEFORE UPDATE ON 检验表尾 "
                                              "BEGIN SELECT RAISE(ABORT, 'footer locked'); END;"));
    EXPECT_EQ(modify(QStringLiteral("系列"), QStringLiteral("S1"), QStringLiteral("S3")).result, SaveResult::Failed);
    ASSERT_NE(dialogs_seen.last(), nullptr);
    EXPECT_EQ(last().kind, QStringLiteral("message"));
    EXPECT_EQ(last().caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(last().text.contains(QStringLiteral("footer locked")));
    EXPECT_EQ(list(QStringLiteral("系列")), (QStringList{"1S1/", "2S2/二号"}));
    EXPECT_EQ(columns(QStringLiteral("S1")), s1_columns);
    EXPECT_EQ(columns(QStringLiteral("S3")), QString());
    EXPECT_EQ(layout_rows(QStringLiteral("S1")), (QList<int>{8, 1, 1}));

    // The declaring row cannot change: its values stay with the old name.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_rename BEFORE UPDATE OF 名称 ON 基础资料 "
                                              "BEGIN SELECT RAISE(ABORT, 'list locked'); END;"));
    EXPECT_EQ(modify(QStringLiteral("新增序列"), QStringLiteral("颜色"), QStringLiteral("色彩")).result,
              SaveResult::Failed);
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2蓝/"}));
    EXPECT_TRUE(list(QStringLiteral("色彩")).isEmpty());

    // An add that cannot be written is a failure that says so.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_add BEFORE INSERT ON 基础资料 "
                                              "BEGIN SELECT RAISE(ABORT, 'list full'); END;"));
    // modify left the mode on Modify, and add doesn't set it.
    shell.mode = EntryMode::Add;
    EXPECT_EQ(add({"", "颜色", "绿", ""}, QStringLiteral("颜色"), 2).result, SaveResult::Failed);
    EXPECT_TRUE(last().text.contains(QStringLiteral("list full")));
    EXPECT_EQ(list(QStringLiteral("颜色")), (QStringList{"1红/", "2蓝/"}));
}

}  // namespace
