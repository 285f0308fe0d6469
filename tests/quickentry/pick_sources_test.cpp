/*
 * Checks the lists offered for picking against a small database that is rebuilt for each test. The
 * first tests call the single sources directly: value lists, products, recipients, archive values,
 * template data fields, customers and series. They compare rows flattened to text, and the
 * recorder shows whether a source reports an empty or refused list or stays silent. The last test
 * goes through addshuju, which chooses among these sources by window, sub-page, focused field and
 * archive flag, so a change in a source can fail there too.
 */
#include "quickentry/pick_sources.h"

#include "entry/fake_panel.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using pick_sources::Rows;

// Each row as "number|value|extra".
QStringList texts(const Rows& rows)
{
    // An empty extra leaves a trailing bar, as in "3|蓝|". Null and empty texts come out the same,
    // so these comparisons cannot tell them apart.
    QStringList out;
    for (const pick_sources::Row& r : rows) out << r.number + "|" + r.value + "|" + r.extra;
    return out;
}

// The shared drawing (series S1 with products 轴 A1, 套筒 B-2, 轴承座 C3; S2
// without a table; header fields 检验员, 班次, footer 文件夹路径, 审核; the value
// list 外观), with lists, recipients, customers and templates around it.
class PickSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the inserts, which add rows to the tables of this database.
        fixture::build(home);
        // Several rows go in out of number order, such as recipient 2 before recipient 1, so a
        // list that merely followed insertion order would fail. The templates differ in their
        // series: one.docx belongs to S1, bare.docx to S2 and two.docx to both.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '黑', '基础'), (2, '工作部门', '质检', '二楼'),
                                        (1, '主题', '周报', NULL), (4, '主题', '月报', '每月');
            INSERT INTO 记录基础资料 VALUES (3, '颜色', '蓝', ''), (1, '颜色', '红', '正');
            INSERT INTO mail_man_set VALUES (2, '质检', '王五', 'wang@example.com', 'S1', ''),
                                            (1, '质检', '李四', NULL, 'S1;S2', '');
            INSERT INTO 顾客名称 VALUES (2, 'S1', '乙厂', '要求乙', ''), (1, 'S1', '甲厂', NULL, ''),
                                        (1, 'S0', '丙厂', '要求丙', '');
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 'one.docx', '', NULL),
                                          (2, 'S1', '套筒', 'B-2', 'two.docx', '', NULL),
                                          (1, 'S2', '盖', 'D4', 'two.docx', '', NULL),
                                          (2, 'S2', '盘', 'D5', 'bare.docx', '', NULL);
        )"));
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // GoogleTest creates a new fixture object for each test, so rows that one test adds or deletes
    // do not carry over to the next.
    ProgramFolder home;
    dialogs::Recorder recorder;
};

// Number, name and drawing number of the products in S1, the form in which every product source
// here returns them.
const QStringList kProductsS1 = {"1|轴|A1", "2|套筒|B-2", "3|轴承座|C3"};

TEST_F(PickSources, ValueListsComeFromOneTableInTheirOrder)
{
    // The lists are not merged: 颜色 exists in both tables, and only the rows of 记录基础资料 appear. An
    // unknown list gives no rows and no notice.
    struct Case {
        QString list;
        QStringList rows;
    } cases[] = {
        {"颜色", {"1|红|正", "3|蓝|"}},        // 记录基础资料 hides 黑 of 基础资料
        {"主题", {"1|周报|", "4|月报|每月"}},  // only in 基础资料; stored numbers, gaps included
        {"外观", {"1|良|", "2|可|"}},
        {"没有", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(pick_sources::adddata(c.list)), c.rows) << c.list.toStdString();
    EXPECT_TRUE(recorder.calls.empty());
}

// The series text names a table, so it must first be found in the list of series. Existing tables
// such as 顾客名称 or sqlite_master, and text containing quotes, are not in that list and give no
// rows.
TEST_F(PickSources, ProductsOfASeriesOnlyWhenTheSeriesListHoldsIt)
{
    // A fixed table with rows whose 系列 is its own name: read as a series, it
    // would offer them.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 顾客名称 VALUES (9, '顾客名称', '外来', '', '');"));
    struct Case {
        QString series;
        QStringList rows;
    } cases[] = {
        {"S1", kProductsS1},
        {"s1", kProductsS1},  // the table's name knows no letter case
        {"S2", {}},           // a series without a table
        {"", {}},
        {"顾客名称", {}},
        {"sqlite_master", {}},
        {"S1\" WHERE 1 --", {}},
        {"one.docx", {}},  // a template name in the series cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(pick_sources::add_product_require_data(c.series)), c.rows) << c.series.toStdString();
        // Same series, same rows: both product sources have to apply the same check. The field 备注
        // has no influence on the rows.
        EXPECT_EQ(texts(pick_sources::add_mj_list_data(c.series, "备注", "零件号").rows), c.rows)
            << c.series.toStdString();
    }
}

TEST_F(PickSources, ProductListTakesTheCaptionOfTheDrawingNumberForNameAndDrawingFields)
{
    // The field is compared with the caption passed in, here 零件号, and not with a fixed word; that
    // is why 图号 gets no header. The rows are the same for all four fields.
    struct Case {
        QString field, header;
    } cases[] = {{"名称", "零件号"}, {"零件号", "零件号"}, {"图号", ""}, {"备注", ""}};
    for (const Case& c : cases) {
        const pick_sources::ProductList list = pick_sources::add_mj_list_data("S1", c.field, "零件号");
        EXPECT_EQ(list.column3_header, c.header) << c.field.toStdString();
        EXPECT_EQ(texts(list.rows), kProductsS1);
    }
}

// 李四 has a Null address and still appears, with an empty extra. An empty table is not reported,
// unlike in series_rows.
TEST_F(PickSources, RecipientsInTheirOrderWithNullAsEmptyText)
{
    EXPECT_EQ(texts(pick_sources::mailadddata()), (QStringList{"1|李四|", "2|王五|wang@example.com"}));
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM mail_man_set;"));
    EXPECT_TRUE(pick_sources::mailadddata().empty());
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(PickSources, ArchiveValuesOfTheOpenDrawingComeFromTheCurrentSeriesTable)
{
    // Column and series have to exist as such, while the drawing is matched as plain text, quotes
    // included. A drawing that is found with a Null value gives one empty row, "1||"; a drawing
    // that is not found gives no row at all.
    struct Case {
        QString column, drawing, series;
        QStringList rows;
    } cases[] = {
        {"名称", "A1", "S1", {"1|轴|"}},
        {"审核", "C3", "S1", {"1|王审|"}},
        {"审核", "B-2", "S1", {"1||"}},  // a Null value is an empty row
        {"名称", "A1' OR '1'='1", "S1", {}},
        {"名称", "A9", "S1", {}},
        {"检验员", "A1", "S1", {}},  // no column of the archive
        {"名称\" FROM \"基础资料\" --", "A1", "S1", {}},
        {"名称", "A1", "S2", {}},
        {"名称", "A1", "基础资料", {}},
        {"", "A1", "S1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(pick_sources::add_product_list_data(c.column, c.drawing, c.series)), c.rows)
            << c.column.toStdString() << " / " << c.drawing.toStdString() << " / " << c.series.toStdString();

    // Distinct values, numbered from 1.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 名称, 图号, 审核) VALUES "
                                              "(4, 'S1', '轴', 'E5', '王审'), (5, 'S1', '轴', 'E5', '李审'), "
                                              "(6, 'S1', '轴', 'E5', '王审');"));
    // Three rows share drawing E5 but hold two different values, so two rows numbered 1 and 2 are
    // expected.
    QStringList values;
    for (const pick_sources::Row& r : pick_sources::add_product_list_data("审核", "E5", "S1")) {
        values << r.value;
        // The value has just been appended, so the size of the list equals the expected number.
        EXPECT_EQ(r.number, QString::number(values.size()));
    }
    // Sorted because the order of the distinct values is not part of what is tested.
    values.sort();
    EXPECT_EQ(values, (QStringList{"李审", "王审"}));
    EXPECT_TRUE(recorder.calls.empty());
}

// The template name leads to its series through wordreport, and the type then selects the fields
// of that series. A template that is not listed there, or an unknown type, gives an empty list
// without a message.
TEST_F(PickSources, DataFieldsOfATemplateByType)
{
    const QString header_title = "【检验表头】无数据不能录入";
    // The header list starts with 日期 as number 0, even when the series has no header fields:
    // bare.docx gets that one row and the message as well. The footer has no such fixed row, so
    // its list stays empty.
    struct Case {
        QString type, template_name;
        QStringList rows;
        QString message;  // title of the message box, none when empty
    } cases[] = {
        {"图片", "one.docx", {"1|图片|"}, ""},
        {"检验数据", "one.docx", {"1|序号|", "2|数据|"}, ""},
        {"检验表头", "one.docx", {"0|日期|", "1|检验员|", "2|班次|"}, ""},
        {"检验表尾", "one.docx", {"1|文件夹路径|", "2|审核|"}, ""},
        {"检验表头", "bare.docx", {"0|日期|"}, header_title},
        {"检验表尾", "bare.docx", {}, "【检验表尾】无数据不能录入"},
        {"别的", "one.docx", {}, ""},
        {"图片", "none.docx", {}, ""},  // no series
    };
    for (const Case& c : cases) {
        // The recorder is shared by all cases, so without this the count of one call below would
        // include earlier messages.
        recorder.clear();
        EXPECT_EQ(texts(pick_sources::dataField(c.type, c.template_name)), c.rows)
            << c.type.toStdString() << " / " << c.template_name.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(recorder.calls.empty());
            continue;
        }
        ASSERT_EQ(recorder.calls.size(), 1u);
        const dialogs::Recorder::Call& m = recorder.calls.front();
        EXPECT_EQ(m.kind, "message");
        EXPECT_EQ(m.caption, c.message);
        EXPECT_EQ(m.style, dialogs::Question);
        // The template and series are written out, because only bare.docx with S2 brings a message
        // in this table. A message case for another template needs this text built from the case.
        EXPECT_EQ(m.text, "bare.docx对应系列S2没有设定【" + c.type + "】\r\r需先对S2系列" + c.type + "进行设定");
    }

    // The item columns without the last four hidden ones: 17 columns, 13 rows.
    const QStringList items = texts(pick_sources::dataField("检验项目", "one.docx"));
    // Stops the test before first() and last() are called on a list that might be empty.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.first(), "1|序号|");
    EXPECT_EQ(items.last(), "13|录入|");
}

// two.docx is listed under S1 and S2, so no single series can be derived from it. The refusal is
// the same for each of the three types tried, and no fields are returned.
TEST_F(PickSources, ATemplateOfSeveralSeriesIsRefusedWithItsNotice)
{
    for (const QString type : {"图片", "检验表头", "检验项目"}) {
        recorder.clear();
        EXPECT_TRUE(pick_sources::dataField(type, "two.docx").empty());
        ASSERT_EQ(recorder.calls.size(), 1u);
        const dialogs::Recorder::Call& n = recorder.calls.front();
        EXPECT_EQ(n.kind, "notice");
        EXPECT_EQ(n.text, "two.docx对应系列有多个，一个报告模板只能对应一个系列");
        EXPECT_EQ(n.caption, "无法选择数据");
        EXPECT_EQ(n.style, dialogs::Error);
        EXPECT_EQ(n.timeout_ms, 3000);
    }
}

TEST_F(PickSources, CustomersAndTheirSeries)
{
    // S1 has two customers but appears once.
    EXPECT_EQ(pick_sources::customer_series(), (QStringList{"S0", "S1"}));
    // Here the value is the customer and the extra its requirement, with Null shown as empty. In
    // addguestdata the value is the series and the extra the customer.
    EXPECT_EQ(texts(pick_sources::customer_rows("S1")), (QStringList{"1|甲厂|", "2|乙厂|要求乙"}));
    EXPECT_TRUE(pick_sources::customer_rows("S9").empty());
    // Ordered by number across the series, so 乙厂 of S1 comes after 丙厂 of S0.
    EXPECT_EQ(texts(pick_sources::addguestdata()), (QStringList{"1|S1|甲厂", "1|S0|丙厂", "2|S1|乙厂"}));
    EXPECT_TRUE(recorder.calls.empty());

    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 顾客名称;"));
    EXPECT_TRUE(pick_sources::customer_series().isEmpty());
    EXPECT_TRUE(pick_sources::addguestdata().empty());
    // One call in total, so of the two lookups just made only one reports the empty table.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls.front().text, "没有数据，请在系统基础数据中添加或手工录入");
    EXPECT_EQ(recorder.calls.front().timeout_ms, 1500);
}

TEST_F(PickSources, SeriesNumberedFromOneOrTheNoticeOfNoSeries)
{
    EXPECT_EQ(texts(pick_sources::series_rows()), (QStringList{"1|S1|", "2|S2|"}));
    EXPECT_TRUE(recorder.calls.empty());
    // The series are themselves rows of 基础资料, filed under the name 系列. Deleting them empties the
    // list although the product table S1 still exists.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 基础资料 WHERE 系列 = '系列';"));
    EXPECT_TRUE(pick_sources::series_rows().empty());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls.front().text, "系列无数据：请在【系统设置→系统基础数据→系列】中添加");
}

// The list addshuju picks, by window, sub-page, field and archive flag.
TEST_F(PickSources, TheFirstMatchingRowOfTheWindowDecidesTheList)
{
    const QStringList requirement = {"序号", "系列", "名称", "图号", "顾客名称", "颜色"};
    const QStringList outbox = {"序号", "收件人", "抄送", "主题", "内容", "附件"};
    const QStringList recipients = {"序号", "工作部门", "收件人姓名", "收件人邮箱", "接收数据", "备注"};
    // Cell 4 shows that the caption is reduced before the lookup: "▲外观0(0,0)" is expected to give
    // the title 外观录入 and the value list 外观.
    const QStringList record = {"名称", "检验员", "顾客名称", "直径10(+0.1,-0.1)", "▲外观0(0,0)", "颜色"};
    const QStringList item_set = {"序号", "系列", "顾客名称", "检测工具"};
    const QStringList report_list = {"序号", "系列", "名称", "零件号", "报告模板", "备注"};
    const QStringList report_cells = {"序号", "报告模板", "单元格", "说明", "类型", "数据字段", "图片"};
    // Cell 1 holds the series from which the product lists of 产品要求 and 模板清单 are read.
    const QStringList s1_and_template = {"", "S1", "", "", "", ""};
    // The data field list depends on two other cells, the template in cell 1 and the type in cell
    // 4. Together they give the header fields of S1 that cell 5 expects.
    const QStringList template_cells = {"", "one.docx", "", "", "检验表头", "", ""};
    const QStringList colours = {"1|红|正", "3|蓝|"};
    const QStringList mails = {"1|李四|", "2|王五|wang@example.com"};

    struct Case {
        QString window, sub_page;
        QStringList fields, cell_texts;
        int cell;
        // The archive flag changes the source for the same cell. In 产品要求, 颜色 offers the products
        // of S1 with the flag and the colours without it; in 数据记录, 名称 with the flag offers the
        // archive value of drawing A1.
        bool flag;
        // The field name followed by 录入, even when there is nothing to offer. It is empty only for
        // the two windows without pick lists.
        QString caption;
        QStringList rows;
        // Set for customer fields, which are chosen through a combo instead of rows, so rows is
        // empty in those cases. With the flag set this no longer holds in 产品要求 and 数据记录, but it
        // does in 项目设置.
        bool combo = false;
        // Comes after combo, so a case that expects a header must also spell out false for combo.
        QString header = QString();
    } cases[] = {
        {"系统基础数据", "", requirement, {}, 2, false, "", {}},
        {"使用日志", "", requirement, {}, 2, true, "", {}},
        {"产品要求", "", requirement, s1_and_template, 2, true, "名称录入", kProductsS1},
        {"产品要求", "", requirement, s1_and_template, 5, true, "颜色录入", kProductsS1},
        {"产品要求", "", requirement, s1_and_template, 4, true, "顾客名称录入", kProductsS1},
        {"产品要求", "", requirement, s1_and_template, 4, false, "顾客名称录入", {}, true},
        {"产品要求", "", requirement, s1_and_template, 5, false, "颜色录入", colours},
        {"分发邮件", "超差数据", outbox, {}, 1, false, "收件人录入", mails},
        {"分发邮件", "群发数据", outbox, {}, 2, false, "抄送录入", mails},
        {"分发邮件", "群发数据", outbox, {}, 3, false, "主题录入", {"1|周报|", "4|月报|每月"}},
        {"分发邮件", "群发数据", outbox, {}, 4, false, "内容录入", {}},
        {"分发邮件", "群发数据", outbox, {}, 5, false, "附件录入", {}},
        {"分发邮件",
         "人员管理",
         recipients,
         {},
         1,
         false,
         "工作部门录入",
         {"1|系统管理|系统管理员所在部门", "2|质检|二楼"}},
        {"分发邮件", "人员管理", recipients, {}, 4, false, "接收数据录入", {"1|S1|", "2|S2|"}},
        {"分发邮件", "人员管理", recipients, {}, 5, false, "备注录入", {}},
        {"分发邮件", "", outbox, {}, 1, false, "收件人录入", {}},
        {"数据记录", "", record, {}, 4, false, "外观录入", {"1|良|", "2|可|"}},
        {"数据记录", "", record, {}, 5, false, "颜色录入", colours},
        {"数据记录", "", record, {}, 0, true, "名称录入", {"1|轴|"}},
        {"数据记录", "", record, {}, 1, true, "检验员录入", {}},
        {"数据记录", "", record, {}, 2, true, "顾客名称录入", {}},
        {"数据记录", "", record, {}, 2, false, "顾客名称录入", {}, true},
        {"项目设置", "", item_set, {}, 2, true, "顾客名称录入", {}, true},
        {"项目设置", "", item_set, {}, 3, true, "检测工具录入", {}},
        {"项目设置", "", item_set, {}, 1, false, "系列录入", {"1|S1|", "2|S2|"}},
        {"报告设置",
         "模板设置",
         report_cells,
         template_cells,
         4,
         false,
         "类型录入",
         {"1|检验表头|", "2|图片|", "3|检验项目|", "4|检验数据|", "5|检验表尾|"}},
        {"报告设置",
         "模板设置",
         report_cells,
         template_cells,
         5,
         false,
         "数据字段录入",
         {"0|日期|", "1|检验员|", "2|班次|"}},
        {"报告设置", "模板设置", report_cells, template_cells, 6, false, "图片录入", {}},
        {"报告设置", "模板清单", report_list, s1_and_template, 2, false, "名称录入", kProductsS1, false, "零件号"},
        {"报告设置", "模板清单", report_list, s1_and_template, 3, false, "零件号录入", kProductsS1, false, "零件号"},
        {"报告设置", "模板清单", report_list, s1_and_template, 5, false, "备注录入", kProductsS1},
    };
    for (const Case& c : cases) {
        ShellState shell;
        shell.window_name = c.window;
        shell.sub_page = c.sub_page;
        // Series and drawing number of the open drawing; the archive lookups of 数据记录 use them,
        // while 产品要求 takes the series from its own cell.
        shell.current_series = "S1";
        shell.drawing_number = "A1";
        shell.drawing_number_caption = "零件号";
        FakePanel panel(shell, c.fields);
        panel.fill(c.cell_texts);
        shell.focused_cell = c.cell;
        const pick_sources::PickList list = pick_sources::addshuju(shell, panel, c.flag);
        // The label leaves out the flag, so the two 颜色 cases of 产品要求 print the same text; the
        // differing rows tell them apart.
        const std::string where = (c.window + "/" + c.sub_page + "/" + c.fields.value(c.cell)).toStdString();
        EXPECT_EQ(list.caption, c.caption) << where;
        EXPECT_EQ(texts(list.rows), c.rows) << where;
        EXPECT_EQ(list.customer_combo, c.combo) << where;
        EXPECT_EQ(list.column3_header, c.header) << where;
    }
    // Checked once after the loop because no case expects a dialog, not even those with an empty
    // list.
    EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
