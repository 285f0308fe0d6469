/*
 * Runs the program's search against databases filled for each test and checks which lines come
 * back, in which order, with which colours, and what happens when a read fails. A test describes
 * the open window with at() or records() and the typed conditions with ask() and row(), then hands
 * both to search::run. The run writes into a Found, whose columns are compared with the expected
 * texts. The Search fixture holds what a test shares between its runs: the program folder with its
 * databases, the recorded dialogs, the last result and a count of value list reads. Rows must be
 * in the tables before a search, and the expected serial numbers below depend on those inserted in
 * SetUp.
 */
#include "search/query_builders.h"

#include "platform/desktop/dialogs.h"
#include "records/record_list_model.h"
#include "support/drawing_fixture.h"
#include "support/record_model_target.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using search::Caller;
using search::ConditionRow;
using search::Request;
using search::Trigger;

// A list that keeps what the search hands it.
class Found : public SearchTarget {
public:
    // Clears the earlier lines, so a second run on the same Found shows its own result alone. It
    // leaves added as it is: a run that fails midway and begins again to empty the list can still
    // be asked how many lines it had handed over.
    void begin_found(const QString& p) override
    {
        ++begins;
        page = p;
        lines.clear();
    }
    // The cells are views that own no bytes, so each is turned into a QString here, before the
    // call returns, and the kept lines do not depend on the reader's buffers.
    void add_found(const QByteArrayView* cells, int count) override
    {
        ++added;
        QStringList line;
        for (int i = 0; i < count; ++i) line << QString::fromUtf8(cells[i]);
        lines.push_back(line);
    }
    // Replaces the rules of the run before, so an empty vector here means that the last finished
    // run brought none.
    void end_found(std::vector<std::pair<int, entry::ItemRule>> item_rules) override
    {
        ++ends;
        rules = std::move(item_rules);
    }
    // QStringList::value gives an empty string for an index outside the line. A line that is too
    // short therefore shows up as a failed comparison and not as a crash.
    QStringList column(int c) const
    {
        QStringList out;
        for (const QStringList& l : lines) out << l.value(c);
        return out;
    }

    // These counters run on over several searches. A test that needs the count of one run sets
    // them back itself, or compares begins with ends to see that each opened run was closed.
    int begins = 0, ends = 0, added = 0;
    QString page;
    std::vector<QStringList> lines;
    std::vector<std::pair<int, entry::ItemRule>> rules;
};

// The drawing caption is set for every caller, so a condition on 零件号 can be tried on tables whose
// column is called 图号.
Caller at(const QString& window, const QString& page = QString())
{
    Caller c;
    c.window = window;
    c.page = page;
    c.drawing_caption = QStringLiteral("零件号");
    return c;
}

// Rows beyond the fourth are dropped and rows not given stay as Request makes them. The dates go
// in even when range is false, which lets a test show that they are then ignored.
Request ask(std::vector<ConditionRow> rows, bool range = false, QDate start = {}, QDate end = {})
{
    Request r;
    for (std::size_t i = 0; i < rows.size() && i < 4; ++i) r.rows[i] = rows[i];
    r.range = range;
    r.start = start;
    r.end = end;
    return r;
}

// Position is the place of the field in the picker, counted from 0. The default of -1 names no
// place, which suits the list tables; the record tests pass real ones.
ConditionRow row(const QString& field, const QString& text, int position = -1)
{
    return {field, position, text};
}

// Captions of the record fields after 序号 and 日期, so the caption at index i belongs to table column
// i + 2. Index 2 is item 1 and column 4, tab1. Item 3, at index 4, is the one judged by a text.
const QStringList kCaptions = {"(1)检验员",     "(2)班次", "(3)Φ10(+0.1,-0.1)", "(4)L20(0.2,-0.2)", "(5)▲外观0(0,0)",
                               "(6)文件夹路径", "(7)审核"};

class Search : public ::testing::Test {
protected:
    // The rows go in out of serial order (3, 1, 2, 4 for the customers), so a search that forgot
    // its ordering would fail. The log dates lie on both sides of 2026-12-01 and 2026-12-15 and on
    // the two days themselves, for the range tests.
    void SetUp() override
    {
        fixture::build(home);
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 顾客名称 VALUES (3, 'S1', '甲公司', '要求A', ''), (1, 'S2', '乙公司', '含%号', ''),
                                        (2, 'S1', '丙公司', 'It''s', ''), (4, 'S2', '丁公司', '含多号', '');
            INSERT INTO 产品要求 (序号, 系列, 顾客名称, 名称, 图号, 要求, 文件夹路径, 备注)
              VALUES (1, 'S1', '甲公司', '轴', 'A1', '', '', ''), (2, 'S1', '甲公司', '套', 'B-2', '', '', '');
            INSERT INTO mail_man_set VALUES (7, '质量部', '赵', 'z@x.cn', 'S1', ''), (3, '质量部', '钱', 'q@x.cn', 'S1', ''),
                                            (5, '生产部', '孙', 's@x.cn', 'S2', '');
            INSERT INTO 使用日志 (部门, 用户名, 日期, 时间, 窗口, 子页面, 图号, 操作) VALUES
              ('系统管理', 'Admin', '2026-11-30', '08:00:00', '数据记录', '检验记录', 'A1', '新增'),
              ('系统管理', 'Admin', '2026-12-01', '08:00:00', '数据记录', '检验记录', 'A1', '新增'),
              ('系统管理', 'Admin', '2026-12-10', '08:00:00', '项目设置', '档案目录', '', '修改'),
              ('系统管理', 'Admin', '2026-12-15', '08:00:00', '数据记录', '检验记录', 'A1', '删除'),
              ('系统管理', 'Admin', '2026-12-16', '08:00:00', '数据记录', '检验记录', 'A1', '新增');
            INSERT INTO 过程参数 VALUES (9, '数据记录', 'A1', 2, 1, '(3)', '后'), (4, '数据记录', 'A1', 1, 2, '(4)', '前'),
                                        (5, '数据记录', 'A1', 1, 1, '(3)', '先'), (6, '数据记录', 'C3', 1, 1, '(3)', ''),
                                        (7, '项目设置', 'A1', 1, 1, '(3)', '');
            INSERT INTO wordreport (序号, 系列, 名称, 图号, 报告模板, 备注)
              VALUES (1, 'S1', '轴', 'A1', 'T.docx', ''), (1, 'S2', '套', 'B-2', 'U.docx', '');
            INSERT INTO reportlist (序号, 报告模板, 行号, 列号, 类型, 数据字段, 图片, 备注)
              VALUES (2, 'T.docx', '2', '1', '检验表头', '检验员', '', ''), (1, 'T.docx', '1', '1', '检验数据', '序号', '', ''),
                     (1, 'U.docx', '1', '1', '检验数据', '序号', '', '');
        )"));
        // The first three mails share one type and the last has another, though its subject also
        // holds A1. A search of 超差数据 for A1 must therefore give two lines and not three.
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型) VALUES
              (7, '赵', '', 'A1超差数据(12-15)', '', '', 'True', '2026-12-15', '超差数据'),
              (3, '钱', '', 'A1超差数据(12-14)', '', '', 'False', '2026-12-14', '超差数据'),
              (5, '孙', '', 'C3超差数据(12-13)', '', '', 'False', '2026-12-13', '超差数据'),
              (1, '李', '', 'A1通知', '', '', 'False', '2026-12-15', '群发数据');
        )"));
    }
    // The clock is set through a free function and is no member of the fixture, so it would
    // otherwise carry a time from one test into the next.
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Goes through the overload that picks the builder by window, page and trigger. The result
    // lands in found and replaces what an earlier call left there.
    search::Outcome search(const Caller& caller, const Request& request, Trigger trigger = Trigger::Text)
    {
        return search::run(caller, request, trigger, found, lists());
    }

    // The reader captures this, so it must not be used after the fixture is gone. It counts its
    // calls before it connects, which lets the colour tests tell whether a run asked for a value
    // list at all, and how often.
    size_input::ValueListReader lists()
    {
        return [this](const QString& name) {
            ++list_reads;
            db::Connection c = fun_ml::connect(fun_ml::system_db_path());
            return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                           {name});
        };
    }

    // The counts say two header fields, three items and two closing fields, together the seven
    // entries of kCaptions. Picker positions 2 to 4 are thus the items; changing one of the two
    // lists means changing the other.
    Caller records()
    {
        Caller c = at(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        c.drawing = QStringLiteral("A1");
        c.counts = {2, 3, 2};
        c.captions = kCaptions;
        return c;
    }

    // Members are destroyed in reverse order, so the program folder, declared first, outlives the
    // recorder and the results.
    ProgramFolder home;
    dialogs::Recorder dialogs;
    Found found;
    int list_reads = 0;
};

// ---- The list tables --------------------------------------------------------

TEST_F(Search, ConditionsOfTheListTablesHoldTogetherAndTheLinesComeInTheirOrder)
{
    struct Case {
        const char* what;
        Caller caller;
        Request request;
        QStringList first_column;
    };
    // For the series tables the picker holds the series, and for the cell map further down it
    // holds the report template. Both choose what is searched, apart from the condition rows.
    Caller picker = at(QStringLiteral("项目设置"), QStringLiteral("档案目录"));
    picker.picker = QStringLiteral("S1");
    Caller items = at(QStringLiteral("项目设置"), QStringLiteral("检验项目"));
    items.drawing = QStringLiteral("A1");
    Caller cells = at(QStringLiteral("报告设置"), QStringLiteral("模板设置"));
    cells.picker = QStringLiteral("T.docx");
    Caller process = at(QStringLiteral("数据记录"), QStringLiteral("过程参数"));
    process.drawing = QStringLiteral("A1");
    const QString any = QStringLiteral("名称");
    // Each expected list follows from the rows of SetUp. With 公司 and S1, all four customers match
    // the first condition but just 3 and 2 the second, and the order by 序号 gives 2, 3. The text
    // 含%号 finds customer 1, which holds it literally, and customer 4 with 含多号, since % stands for
    // 多.
    const std::vector<Case> cases = {
        {"every row of every series, by 序号", at("顾客名称"), ask({}), {"1", "2", "3", "4"}},
        {"one condition", at("顾客名称"), ask({row(any, "甲")}), {"3"}},
        {"blanks around a value are no part of it", at("顾客名称"), ask({row(any, " 甲\t ")}), {"3"}},
        {"a value of blanks alone is no condition", at("顾客名称"), ask({row(any, "  ")}), {"1", "2", "3", "4"}},
        {"two rows with a gap between them",
         at("顾客名称"),
         ask({row(any, "公司"), row("要求", ""), row("系列", "S1")}),
         {"2", "3"}},
        {"a row counts by itself", at("顾客名称"), ask({row(any, ""), row(any, ""), row("要求", "号")}), {"1", "4"}},
        {"a typed % matches any run of characters", at("顾客名称"), ask({row("要求", "含%号")}), {"1", "4"}},
        {"a quote is an ordinary character", at("顾客名称"), ask({row("要求", "It's")}), {"2"}},
        {"a text without a field adds nothing", at("顾客名称"), ask({row("", "甲")}), {"1", "2", "3", "4"}},
        {"the drawing-number caption searches 图号", at("产品要求"), ask({row("零件号", "B")}), {"2"}},
        {"the recipients keep their own 序号", at("分发邮件", "人员管理"), ask({row("工作部门", "质量")}), {"3", "7"}},
        {"a mail type numbers its lines", at("分发邮件", "超差数据"), ask({row("主题", "A1")}), {"1", "2"}},
        {"the series table of the picker, caption as 图号", picker, ask({row("零件号", "B")}), {"2"}},
        {"the items of the open drawing", items, ask({}), {"1", "2", "3"}},
        {"items without an open drawing", at("项目设置", "检验项目"), ask({}), {}},
        {"process steps of the window and drawing, numbered", process, ask({}), {"1", "2", "3"}},
        {"every series' templates, caption as 图号", at("报告设置", "模板清单"), ask({row("零件号", "-2")}), {"1"}},
        {"the cell map of the picked template", cells, ask({}), {"1", "2"}},
        {"表结构设置 by its sub-page", at("表结构设置", "检验表尾"), ask({row(any, "审")}), {"2"}},
        {"value lists of every list", at("记录基础数据"), ask({row("系列", "外观")}), {"1", "2"}},
    };
    for (const Case& c : cases) {
        // The statement's text is the same whatever the texts searched for.
        const search::Builder builder = search::builder_for(c.caller.window, c.caller.page, Trigger::Text);
        // A blank text stays blank in the copy. It adds no condition, so filling it would add one
        // and change the statement for a reason this comparison is not after.
        Request other = c.request;
        for (ConditionRow& r : other.rows)
            if (!r.text.trimmed().isEmpty()) r.text = QStringLiteral("其它");
        // Two requests that differ in their texts alone must give the same SQL, which holds when
        // the texts travel as bound values beside the statement.
        const std::optional<search::Query> q = builder(c.caller, c.request), q2 = builder(c.caller, other);
        // An assertion that ends the test, because the next line dereferences both optionals.
        ASSERT_TRUE(q && q2) << c.what;
        EXPECT_EQ(q->statement.sql, q2->statement.sql) << c.what;
        const search::Outcome out = search(c.caller, c.request);
        EXPECT_TRUE(out.ran && !out.failed) << c.what;
        EXPECT_EQ(found.column(0), c.first_column) << c.what;
        EXPECT_EQ(found.page, c.caller.page) << c.what;
        EXPECT_TRUE(found.rules.empty()) << c.what;
    }
}

TEST_F(Search, RunningNumbersStandInPlaceOfTheFirstFieldOnly)
{
    // The three matching steps are stored as 9, 4 and 5. By 工序编号 and 检验序号 they come as 5 (1, 1,
    // 先), 4 (1, 2, 前) and 9 (2, 1, 后), while the stored serial would put 前 first.
    Caller process = at("数据记录", "过程参数");
    process.drawing = "A1";
    search(process, ask({}));
    // 工序编号, then 检验序号; field 0 is shown nowhere.
    EXPECT_EQ(found.column(6), QStringList({"先", "前", "后"}));
    EXPECT_EQ(found.column(2), QStringList({"A1", "A1", "A1"}));

    // Mails 3 and 7 are shown as 1 and 2, but the number replaces the first cell alone: 钱 keeps
    // the date 2026-12-14 of mail 3, and 赵 that of mail 7.
    search(at("分发邮件", "超差数据"), ask({row("主题", "A1")}));
    EXPECT_EQ(found.column(1), QStringList({"钱", "赵"}));
    EXPECT_EQ(found.column(7), QStringList({"2026-12-14", "2026-12-15"}));
}

TEST_F(Search, TheDateRangeIncludesBothEnds)
{
    struct Case {
        Caller caller;
        Request request;
        QStringList dates;
        int column;
    };
    const QDate d1(2026, 12, 1), d15(2026, 12, 15), d14(2026, 12, 14);
    // The second case passes the same dates with range off and must get all five log days. In the
    // third, start and end are one day, so a bound that left out its own date would find nothing.
    const std::vector<Case> cases = {
        {at("使用日志"), ask({}, true, d1, d15), {"2026-12-01", "2026-12-10", "2026-12-15"}, 3},
        {at("使用日志"),
         ask({}, false, d1, d15),
         {"2026-11-30", "2026-12-01", "2026-12-10", "2026-12-15", "2026-12-16"},
         3},
        {at("使用日志"), ask({row("操作", "新增")}, true, d1, d1), {"2026-12-01"}, 3},
        {at("分发邮件", "超差数据"), ask({}, true, d14, d15), {"2026-12-14", "2026-12-15"}, 7},
        {at("分发邮件", "群发数据"), ask({}, true, d14, d15), {"2026-12-15"}, 7},
    };
    for (const Case& c : cases) {
        // The spinner is used as the trigger because the date boxes change through it, so these
        // pages must have a builder for it.
        search(c.caller, c.request, Trigger::Spinner);
        EXPECT_EQ(found.column(c.column), c.dates) << c.caller.window.toStdString();
    }
}

TEST_F(Search, HostileTextsAndNamesReachNoStatementText)
{
    const QString drop = QStringLiteral("'; DROP TABLE 顾客名称; --");
    // The quotation mark would close a quoted column name, and the rest would then be read as a
    // condition that is true for each row.
    const QString column = QStringLiteral("名称\" = 名称 OR \"1");
    struct Case {
        const char* what;
        Request request;
        QStringList first_column;
    };
    // The second case expects all four customers: a field the table does not have drops its whole
    // row, text included, and does not make the search fail or come back empty.
    const std::vector<Case> cases = {
        {"a statement typed as a text", ask({row("名称", drop)}), {}},
        {"a field that is not the table's adds no condition", ask({row(column, "x")}), {"1", "2", "3", "4"}},
        {"a semicolon in a text", ask({row("要求", "A;")}), {}},
    };
    for (const Case& c : cases) {
        // The builder is called directly so that the SQL can be inspected before the same request
        // is run.
        const std::optional<search::Query> q = search::Frm_system_customer_query(at("顾客名称"), c.request);
        ASSERT_TRUE(q) << c.what;
        for (const ConditionRow& r : c.request.rows) {
            // QString::contains is true for an empty string, so the unused rows have to be skipped
            // or the check would fail on them.
            if (!r.text.isEmpty()) {
                EXPECT_FALSE(q->statement.sql.contains(r.text)) << c.what;
            }
        }
        EXPECT_FALSE(q->statement.sql.contains(column)) << c.what;
        search(at("顾客名称"), c.request);
        EXPECT_EQ(found.column(0), c.first_column) << c.what;
    }
    search(at("顾客名称"), ask({}));
    EXPECT_EQ(found.lines.size(), 4u) << "the table is still there";
}

TEST_F(Search, TablesOutsideTheProgramsListsAreNotSearched)
{
    // ZZ has the columns of a record table and one row, so a search that reached it would find a
    // line. An empty result shows that the name was turned away, not that there was nothing to
    // read.
    fixture::create_table(home.size_db(), "ZZ", fixture::record_columns(fixture::shared_drawing()));
    exec_sql(home.size_db(), "INSERT INTO ZZ (序号, 日期) VALUES (1, '2026-12-15');");
    struct Case {
        const char* what;
        Caller caller;
    };
    Caller series = at("项目设置", "档案目录");
    Caller drawing = records();
    std::vector<Case> cases;
    // The lower-case s1 shows that a series is matched with its case, and 顾客名称 that being a real
    // table is not enough.
    for (const char* name : {"S3", "s1", "顾客名称", ""}) {
        series.picker = name;
        cases.push_back({name, series});
    }
    for (const char* name : {"ZZ", "mail_data", "MAIL_DATA", ""}) {
        drawing.drawing = name;
        cases.push_back({name, drawing});
    }
    for (const Case& c : cases) {
        // An old line is put in first. Finding the list empty afterwards proves that the run
        // cleared it, even though no table was read.
        found.lines = {{"old"}};
        const search::Outcome out = search(c.caller, ask({}));
        EXPECT_TRUE(out.ran && !out.failed) << c.what;
        EXPECT_TRUE(found.lines.empty()) << c.what;
        EXPECT_EQ(found.begins, found.ends) << c.what;
    }
    // The four series callers were added first, so index 0 is S3 and index 4 is ZZ. Both builders
    // give no query at all for such a name.
    EXPECT_FALSE(search::Frm_size_check_set_query(cases[0].caller, ask({})));
    EXPECT_FALSE(search::Frm_size_input_query(cases[4].caller, ask({})));

    // Without any series a keystroke finds nothing and tells nothing.
    exec_sql(home.system_db(), "DELETE FROM 基础资料 WHERE 系列 = '系列';");
    // S1 is a series that gives lines in the first test. Here the list of series is empty, so the
    // same picker finds nothing.
    series.picker = "S1";
    search(series, ask({row("名称", "轴")}));
    EXPECT_TRUE(found.lines.empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Search, TheCallerReadsTheOpenDrawingFromItsPanel)
{
    ShellState shell;
    shell.window_name = "数据记录";
    shell.sub_page = "检验记录";
    shell.drawing_caption_shown = shell.drawing_number_caption = "零件号";
    shell.drawing_number = "A1";
    shell.column_counts = {2, 3, 2};
    shell.no_date_flag = true;
    const Caller c = Caller::of(shell);
    EXPECT_EQ(c.drawing, "A1");
    EXPECT_EQ(c.drawing_caption, "零件号");
    EXPECT_EQ(c.counts.text(), "2/3/2");
    EXPECT_TRUE(c.no_date_flag);
    // A shell without an open drawing gives an empty text. QString treats null and empty as equal
    // here, so either passes.
    EXPECT_EQ(Caller::of(ShellState()).drawing, "");
}

// ---- A failed read, an empty one ---------------------------------------------

TEST_F(Search, AFailedReadIsToldApartFromAnEmptyOneAndLeavesTheListEmpty)
{
    const search::Outcome none = search(at("顾客名称"), ask({row("名称", "没有")}));
    EXPECT_TRUE(none.ran);
    EXPECT_FALSE(none.failed);
    EXPECT_EQ(none.lines, 0);
    EXPECT_TRUE(dialogs.calls.empty());

    // The table goes between the field list and the read.
    const std::optional<search::Query> q =
        search::Frm_system_customer_query(at("顾客名称"), ask({row("名称", "公司")}));
    // The query has to be built before the table is dropped. Built afterwards, it could not read
    // the field list, and the failure would not come from the read being tested.
    ASSERT_TRUE(q);
    exec_sql(home.system_db(), "DROP TABLE 顾客名称;");
    found.lines = {{"old"}};
    const search::Outcome gone = search::run(at("顾客名称"), q, found, lists());
    EXPECT_TRUE(gone.failed);
    EXPECT_EQ(gone.table, "顾客名称");
    EXPECT_TRUE(found.lines.empty());

    // A read that fails after its first line: what was added goes again.
    exec_sql(home.system_db(), QStringLiteral(R"(
        ALTER TABLE 使用日志 RENAME TO log_rows;
        CREATE VIEW 使用日志 AS SELECT 序号, CASE WHEN 序号 = 3 THEN abs(-9223372036854775807 - 1) ELSE 部门 END AS 部门,
          用户名, 日期, 时间, 窗口, 子页面, 图号, 操作 FROM log_rows;
    )"));
    // The view raises an error at serial 3, because the absolute value of the smallest 64-bit
    // integer does not fit in 64 bits. The count starts at 0 here so that the 2 expected below
    // stands for serials 1 and 2 of this run.
    found.added = 0;
    const search::Outcome broken = search(at("使用日志"), ask({row("用户名", "Admin")}), Trigger::CheckBox);
    EXPECT_EQ(found.added, 2) << "the lines before the failing one were handed over";
    EXPECT_TRUE(broken.failed);
    EXPECT_EQ(broken.table, "使用日志");
    EXPECT_EQ(broken.lines, 0);
    EXPECT_TRUE(found.lines.empty());
    // Emptying the list after the failure takes a further begin and end; an unequal count would
    // mean that the list was left open.
    EXPECT_EQ(found.begins, found.ends);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Search, NothingToSearchEmptiesTheListQuietlyAndNoBuilderLeavesItAlone)
{
    // This window has a search but not for this page. That still counts as a run, with one begin
    // and one end, unlike the picture page below, which has no builder and must not touch the
    // target.
    Caller nothing = at("报告设置", "别的");
    found.lines = {{"old"}};
    const search::Outcome out = search(nothing, ask({}));
    EXPECT_TRUE(out.ran && !out.failed);
    EXPECT_EQ(found.begins, 1);
    EXPECT_EQ(found.ends, 1);
    EXPECT_TRUE(found.lines.empty());

    // A fresh target is needed, since found already counts the begin of the run above.
    Found untouched;
    const search::Outcome pictures =
        search::run(at("数据记录", "检验用图"), ask({}), Trigger::Text, untouched, lists());
    EXPECT_FALSE(pictures.ran);
    EXPECT_EQ(untouched.begins, 0);
}

// ---- Which builder runs --------------------------------------------------------

TEST(BuilderFor, FollowsTheTriggersOfEachWindowAndPage)
{
    using search::Builder;
    struct Case {
        const char* window;
        const char* page;
        // A null builder means that the trigger starts no search on that page. 人员管理 answers the
        // check box but not the spinner, so the three have to be listed separately.
        Builder text, spinner, check_box;
    };
    const Case cases[] = {
        {"系统基础数据", "", search::system_base_set_query, nullptr, nullptr},
        {"顾客名称", "", search::Frm_system_customer_query, nullptr, nullptr},
        {"产品要求", "", search::Frm_system_product_require_query, nullptr, nullptr},
        {"使用日志", "", search::Frm_use_record_query, search::Frm_use_record_query, search::Frm_use_record_query},
        {"分发邮件", "超差数据", search::Frm_mail_man_data_query, search::Frm_mail_man_data_query,
         search::Frm_mail_man_data_query},
        {"分发邮件", "群发数据", search::Frm_mail_man_data_query, search::Frm_mail_man_data_query,
         search::Frm_mail_man_data_query},
        {"分发邮件", "人员管理", search::Frm_mail_set_query, nullptr, search::Frm_mail_set_query},
        {"数据记录", "检验记录", search::Frm_size_input_query, search::Frm_size_input_query,
         search::Frm_size_input_query},
        {"数据记录", "过程参数", search::Frm_size_process_query, nullptr, nullptr},
        {"数据记录", "检验用图", nullptr, nullptr, nullptr},
        {"项目设置", "档案目录", search::Frm_size_check_set_query, nullptr, nullptr},
        {"项目设置", "检验项目", search::Frm_size_check_set_query, nullptr, nullptr},
        {"表结构设置", "检验表头", search::Frm_size_name_set_query, nullptr, nullptr},
        {"报告设置", "模板设置", search::Frm_wordrepotr_query, nullptr, nullptr},
        {"记录基础数据", "", search::size_base_set_query, nullptr, nullptr},
        {"颜色设置", "", nullptr, nullptr, nullptr},
        {"工作台", "", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search::builder_for(c.window, c.page, Trigger::Text), c.text) << c.window << c.page;
        EXPECT_EQ(search::builder_for(c.window, c.page, Trigger::Spinner), c.spinner) << c.window << c.page;
        EXPECT_EQ(search::builder_for(c.window, c.page, Trigger::CheckBox), c.check_box) << c.window << c.page;
    }
}

// ---- The record search -------------------------------------------------------

TEST_F(Search, RecordConditionsGoByThePickersPosition)
{
    exec_sql(home.size_db(),
             "INSERT INTO A1 VALUES (4, '2026-12-15', '王五', '白', '10.07', '20-21-22', '可', '', '');");
    // Record 4 above is written with a fixed date and expected among today's records, so that date
    // has to stay equal to the fixture's today.
    const QString today = fixture::today_text(), yesterday = fixture::yesterday_text();
    struct Case {
        const char* what;
        Request request;
        QStringList serials, dates;
    };
    const QDate day = fixture::today();
    // Conditions match a part of the stored text: 10.0 finds record 1 with 10.02 and record 4 with
    // 10.07, and 10.1 finds record 2 with 10.11. Position 2 is the first after the two header
    // fields and so means item 1, while position 1 is still a header field and goes by its name.
    const std::vector<Case> cases = {
        {"every record, by date then 序号",
         ask({}),
         {"1", "1", "2", "3", "4"},
         {yesterday, today, today, today, today}},
        {"a measured item in the first row counts", ask({row("1", "10.0", 2)}), {"1", "4"}, {today, today}},
        {"item 1 in the second row", ask({row("", ""), row("1", "10.1", 2)}), {"2"}, {today}},
        {"a header field and a text item together", ask({row("检验员", "张"), row("3", "良", 4)}), {"1"}, {today}},
        {"a position outside the items is its field", ask({row("班次", "夜", 1)}), {"1", "3"}, {yesterday, today}},
        {"\"/\" is searched as stored", ask({row("1", "/", 2)}), {"3"}, {today}},
        {"one day", ask({}, true, day, day), {"1", "2", "3", "4"}, {today, today, today, today}},
        {"the day before", ask({row("2", "20", 3)}, true, day.addDays(-1), day.addDays(-1)), {"1"}, {yesterday}},
    };
    for (const Case& c : cases) {
        search(records(), c.request);
        EXPECT_EQ(found.column(0), c.serials) << c.what;
        EXPECT_EQ(found.column(1), c.dates) << c.what;
    }

    // The statement names the item column, never the typed number.
    const std::optional<search::Query> q = search::Frm_size_input_query(records(), ask({row("3", "良", 4)}));
    ASSERT_TRUE(q);
    // Position 4 less the two header fields is the third item, hence tab3. The typed text 良 must
    // not appear in the SQL.
    EXPECT_TRUE(q->statement.sql.contains("\"tab3\""));
    EXPECT_FALSE(q->statement.sql.contains("良"));

    // A drawing kept without dates lists every record whatever the range says.
    Caller undated = records();
    // The same range gives four records in the cases above; with the flag set, yesterday's record
    // comes too, which makes five.
    undated.no_date_flag = true;
    search(undated, ask({}, true, day, day));
    EXPECT_EQ(found.lines.size(), 5u);
}

TEST_F(Search, FoundRecordsTakeTheColoursOfTheirClassesInTheRecordList)
{
    exec_sql(home.size_db(),
             "INSERT INTO A1 VALUES (4, '2026-12-15', '王五', '白', '10.07', '20-21-22', '可', '', '');");
    const QStringList columns = {"序号", "日期", "检验员", "班次", "tab1", "tab2", "tab3", "文件夹路径", "审核"};
    record_list::Model model;
    // The captions give the model its columns, which the target then fills, so they are set before
    // the search.
    model.set_captions(columns);
    ModelTarget target(model);
    const search::Outcome out =
        search::run(records(), ask({}, true, fixture::today(), fixture::today()), Trigger::CheckBox, target, lists());
    ASSERT_FALSE(out.failed);
    ASSERT_EQ(model.line_count(), 4);
    EXPECT_EQ(list_reads, 1) << "one read for the one text item";
    // Lines 序号 1 (10.02 良), 2 (10.11 划伤), 3 ("/" 可), 4 (10.07, three parts, 可).
    EXPECT_EQ(model.colour(0, 4), 0);
    // Item 1 is 10 with 0.1 either way. 10.11 is above 10.1 and takes the upper colour, 10.07 is
    // within the limits but above the inner one, and 10.02 takes none.
    EXPECT_EQ(model.colour(1, 4), fixture::kAboveUpper);
    EXPECT_EQ(model.colour(3, 4), fixture::kAboveInnerUpper);
    EXPECT_EQ(model.colour(2, 4), 0);
    EXPECT_EQ(model.colour(0, 6), 0);
    EXPECT_EQ(model.colour(1, 6), fixture::kAboveUpper);
    EXPECT_EQ(model.colour(2, 6), 0);
    EXPECT_EQ(model.colour(0, 5), fixture::kAboveUpper) << "20.25 lies above 20.2";
    EXPECT_EQ(model.colour(3, 5), 0) << "a value of three parts takes no colour";
    EXPECT_EQ(model.colour(1, 2), 0) << "header cells keep their colour";
    EXPECT_TRUE(dialogs.calls.empty()) << "the search tells nobody about three parts";

    // Every run reads the value list again; nothing is found, nothing is coloured.
    search::run(records(), ask({row("检验员", "没有")}), Trigger::Text, target, lists());
    // The second read happens although no record matched, so the rules are prepared without regard
    // to the number of lines found.
    EXPECT_EQ(list_reads, 2);
    EXPECT_EQ(model.line_count(), 0);
}

TEST_F(Search, ColourRulesBelongToTheRecordWindowAlone)
{
    Caller elsewhere = records();
    // One rule comes for each of the three items. The other window gets none and returns without
    // reading, which is why the count below stays at 1.
    EXPECT_EQ(search::sizecolourchange(elsewhere, lists()).size(), 3u);
    elsewhere.window = "项目设置";
    EXPECT_TRUE(search::sizecolourchange(elsewhere, lists()).empty());
    EXPECT_EQ(list_reads, 1);

    // A drawing without text items reads no value list.
    Caller measured = records();
    // Index 4 is item 3, after two header captions and two items. As a measured item it still gets
    // its rule, but no longer needs a value list.
    measured.captions[4] = "(5)R5(0.1,-0.1)";
    list_reads = 0;
    EXPECT_EQ(search::sizecolourchange(measured, lists()).size(), 3u);
    EXPECT_EQ(list_reads, 0);
}

TEST(TextTypeCheck, LooksAtTheTextAfterTheFirstParenthesis)
{
    // Positions count from 1. The third caption has its ▲ in front of the parenthesis and just 外观
    // after it, so it is no text item; the fifth has nothing after it. Positions 0 and 6 lie
    // outside the list and must give false, not read past its ends.
    const QStringList captions = {"(1)▲外观0(0,0)", "(2)Φ10(+0.1,-0.1)", "▲(3)外观", "▲外观", "(5)"};
    EXPECT_TRUE(search::texttypecheck(captions, 1));
    EXPECT_FALSE(search::texttypecheck(captions, 2));
    EXPECT_FALSE(search::texttypecheck(captions, 3)) << "a mark before the first \")\"";
    EXPECT_FALSE(search::texttypecheck(captions, 4)) << "no \")\"";
    EXPECT_FALSE(search::texttypecheck(captions, 5));
    EXPECT_FALSE(search::texttypecheck(captions, 0));
    EXPECT_FALSE(search::texttypecheck(captions, 6));
}

}  // namespace
