#include "search/query_setup.h"

#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using query_setup::DateBoxes;
using query_setup::Inputs;
using query_setup::Rows;

// ---- Set-up -----------------------------------------------------------------

struct SetupCase {
    const char* window;
    const char* page;
    QStringList fields;
    bool fourth_row;
    bool range;
};

class QuerySetup : public testing::Test {
protected:
    void SetUp() override { fixture::build(home); }
    void TearDown() override { wallclock::set_now(QDateTime()); }
    Inputs inputs(const QString& window, const QString& page) const
    {
        Inputs in;
        in.window = window;
        in.page = page;
        in.drawing = QStringLiteral("A1");
        in.drawing_caption = QStringLiteral("零件号");
        in.series = QStringLiteral("S1");
        return in;
    }
    ProgramFolder home;
    dialogs::Recorder rec;
};

TEST_F(QuerySetup, EachWindowAndPageOffersItsTableColumns)
{
    const std::vector<SetupCase> cases = {
        // Four columns: three rows take the list, the fourth stays empty.
        {"系统基础数据", "", {"系列", "名称", "备注"}, false, false},
        {"记录基础数据", "", {"系列", "名称", "备注"}, false, false},
        {"顾客名称", "", {"系列", "名称", "要求", "备注"}, true, false},
        {"产品要求", "", {"系列", "顾客名称", "名称", "零件号", "要求", "文件夹路径", "备注", "自动编号"}, true, false},
        // 日期 is not listed; finding it offers the range. 图号 keeps its name here.
        {"使用日志", "", {"部门", "用户名", "时间", "窗口", "子页面", "图号", "操作"}, true, true},
        {"分发邮件",
         "超差数据",
         {"收件人", "抄送", "主题", "内容", "附件", "发送状态", "邮件类型", "自动编号"},
         true,
         true},
        {"分发邮件", "人员管理", {"工作部门", "收件人姓名", "收件人邮箱", "接收数据", "备注"}, true, false},
        // From the third, the item columns by their numbers.
        {"数据记录", "检验记录", {"检验员", "班次", "1", "2", "3", "文件夹路径", "审核"}, true, true},
        {"数据记录", "过程参数", {"工序编号", "检验序号", "项目编号", "备注"}, true, false},
        {"项目设置", "档案目录", {"系列", "名称", "零件号", "图片", "图片路径", "备注", "审核"}, true, false},
        // The last three left out.
        {"项目设置",
         "检验项目",
         {"项目名称", "前缀", "基准值", "上偏差", "上内控", "下内控", "下偏差", "自定义", "检测工具", "检验方法",
          "备注", "录入", "审核"},
         true,
         false},
        {"表结构设置", "档案表头", {"系列", "名称", "数据长", "显示", "备注"}, true, false},
        {"表结构设置", "检验表尾", {"系列", "名称", "数据长", "备注"}, true, false},
        {"报告设置", "模板清单", {"系列", "名称", "零件号", "报告模板", "备注", "自动编号"}, true, false},
        {"报告设置",
         "模板设置",
         {"报告模板", "行号", "列号", "类型", "数据字段", "图片", "备注", "自动编号"},
         true,
         false},
        // No table: nothing offered, nothing refused.
        {"数据记录", "检验用图", {}, true, false},
        {"颜色设置", "", {}, true, false},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.page);
        const query_setup::Setup s =
            query_setup::set_up(inputs(QString::fromUtf8(c.window), QString::fromUtf8(c.page)));
        EXPECT_FALSE(s.refused);
        EXPECT_EQ(s.offer.fields, c.fields);
        EXPECT_EQ(s.offer.fourth_row, c.fourth_row);
        EXPECT_EQ(s.offer.picker(3).isEmpty(), !c.fourth_row || c.fields.isEmpty());
        EXPECT_EQ(s.offer.range, c.range);
    }
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(QuerySetup, RecordsWithoutRealDatesOfferNoRange)
{
    Inputs in = inputs(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
    in.no_date_flag = true;
    EXPECT_FALSE(query_setup::set_up(in).offer.range);
}

TEST_F(QuerySetup, AnUnreadableTableRefusesOrLeavesThePickersEmpty)
{
    // The record table of a drawing that is not there: the set-up is refused.
    Inputs records = inputs(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
    records.drawing = QStringLiteral("ZZ9");
    EXPECT_TRUE(query_setup::set_up(records).refused);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("请不要更改系统设置"));

    // Without a drawing the record search has no table either.
    rec.clear();
    records.drawing.clear();
    EXPECT_TRUE(query_setup::set_up(records).refused);
    EXPECT_EQ(rec.texts(), QStringList{"请不要更改系统设置"});

    // A series table that is not there: empty pickers, no message.
    rec.clear();
    Inputs archive = inputs(QStringLiteral("项目设置"), QStringLiteral("档案目录"));
    archive.series = QStringLiteral("S2");
    const query_setup::Setup s = query_setup::set_up(archive);
    EXPECT_FALSE(s.refused);
    EXPECT_TRUE(s.offer.fields.isEmpty());
    EXPECT_TRUE(rec.calls.empty());

    // A list table that is gone refuses.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 记录基础资料;"));
    EXPECT_TRUE(query_setup::set_up(inputs(QStringLiteral("记录基础数据"), QString())).refused);
    EXPECT_EQ(rec.texts(), QStringList{"请不要更改系统设置"});
}

TEST(QueryOffer, OnlyTheFirstDrawingColumnTakesTheCaptionAndTabGoesEverywhere)
{
    query_setup::Source s;
    s.skip_first = 1;
    s.caption_for_drawing = true;
    s.tab_removed = true;
    Inputs in;
    in.drawing_caption = QStringLiteral("零件号");
    const query_setup::Offer o = query_setup::offer(s, {"序号", "图号", "图号", "tab12", "xtabytab", "日期"}, in);
    EXPECT_EQ(o.fields, (QStringList{"零件号", "图号", "12", "xy", "日期"}));
    EXPECT_FALSE(o.range) << "only the list tables look for 日期";
}

// ---- Field pickers ------------------------------------------------------------

Rows rows(std::array<QString, 4> fields, std::array<QString, 4> texts = {"t0", "t1", "t2", "t3"})
{
    return Rows{fields, texts};
}

TEST(QueryPickers, AFieldBelowEmptyRowsMovesUpWithOneMessage)
{
    dialogs::Recorder rec;
    const query_setup::Choice c = query_setup::Combo1_Click(rows({"", "", "", ""}), 2, "名称");
    EXPECT_EQ(c.rows.fields, (std::array<QString, 4>{"名称", "", "", ""}));
    EXPECT_EQ(c.rows.texts, (std::array<QString, 4>{"", "", "", "t3"}));
    EXPECT_EQ(c.focus, -1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("前一选项不能为空"));

    // Only the unbroken run of empty rows directly above is skipped.
    rec.clear();
    const query_setup::Choice d = query_setup::Combo1_Click(rows({"系列", "", "", ""}), 3, "名称");
    EXPECT_EQ(d.rows.fields, (std::array<QString, 4>{"系列", "名称", "", ""}));
    EXPECT_EQ(d.rows.texts, (std::array<QString, 4>{"t0", "", "", ""}));
    EXPECT_EQ(rec.texts(), QStringList{"前一选项不能为空"});
}

TEST(QueryPickers, ARepeatedFieldIsTakenFromTheLaterRow)
{
    dialogs::Recorder rec;
    const query_setup::Choice c = query_setup::Combo1_Click(rows({"名称", "系列", "", ""}), 1, "名称");
    EXPECT_EQ(c.rows.fields, (std::array<QString, 4>{"名称", "", "", ""}));
    EXPECT_EQ(c.rows.texts[1], QString());
    EXPECT_EQ(c.focus, 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("第2项名称不能与第1项名称相同，需更改"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());

    // The later of the two goes, also when the choice was made in the earlier row.
    rec.clear();
    const query_setup::Choice d = query_setup::Combo1_Click(rows({"系列", "名称", "备注", ""}), 1, "备注");
    EXPECT_EQ(d.rows.fields, (std::array<QString, 4>{"系列", "备注", "", ""}));
    EXPECT_EQ(d.focus, 2);
    EXPECT_EQ(rec.texts(), QStringList{"第3项备注不能与第2项备注相同，需更改"});

    // A field moved up meets its twin: both messages, once each.
    rec.clear();
    const query_setup::Choice e = query_setup::Combo1_Click(rows({"系列", "", "", ""}), 2, "系列");
    EXPECT_EQ(e.rows.fields, (std::array<QString, 4>{"系列", "", "", ""}));
    EXPECT_EQ(rec.texts(), (QStringList{"前一选项不能为空", "第2项系列不能与第1项系列相同，需更改"}));

    // Only as many rows as have a field are compared: a row below a gap is not.
    rec.clear();
    const query_setup::Choice f = query_setup::Combo1_Click(rows({"系列", "", "名称", ""}), 3, "系列");
    EXPECT_EQ(f.rows.fields, (std::array<QString, 4>{"系列", "", "名称", "系列"}));
    EXPECT_TRUE(rec.calls.empty());
}

// ---- Dates --------------------------------------------------------------------

TEST(QueryDates, MonthLastDay)
{
    using query_setup::monthlastday;
    EXPECT_EQ(monthlastday(QDate(2024, 2, 10), "now"), QDate(2024, 2, 29));
    EXPECT_EQ(monthlastday(QDate(2023, 2, 1), "now"), QDate(2023, 2, 28));
    EXPECT_EQ(monthlastday(QDate(2024, 12, 31), "now"), QDate(2024, 12, 31));
    EXPECT_EQ(monthlastday(QDate(2024, 3, 15), "before"), QDate(2024, 2, 29));
    EXPECT_EQ(monthlastday(QDate(2024, 1, 5), "before"), QDate(2023, 12, 31));
    EXPECT_FALSE(monthlastday(QDate(2024, 1, 5), "later").isValid());
}

class QueryDateBoxes : public testing::Test {
protected:
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        boxes.date_search = [this] { ++searches; };
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }
    // The six boxes as "y-m-d y-m-d".
    QString shown() const
    {
        return boxes.text(1) + "-" + boxes.text(2) + "-" + boxes.text(3) + " " + boxes.text(4) + "-" + boxes.text(5) +
               "-" + boxes.text(6);
    }
    void type(int box, const QString& text) { boxes.Text2_Change(box, text, true); }

    DateBoxes boxes;
    dialogs::Recorder rec;
    int searches = 0;
};

TEST_F(QueryDateBoxes, DefaultsRunFromTheFirstOfTheMonthToToday)
{
    EXPECT_EQ(shown(), QStringLiteral("2000-1-1 2000-1-1"));
    EXPECT_EQ(boxes.spinner(1), 1000);
    EXPECT_EQ(boxes.spinner(2), 12);
    EXPECT_EQ(boxes.spinner(3), 31);
    boxes.write_defaults(QDate(2024, 5, 20));
    EXPECT_EQ(shown(), QStringLiteral("2024-5-1 2024-5-20"));
    EXPECT_EQ(boxes.start(), QDate(2024, 5, 1));
    EXPECT_EQ(boxes.end(), QDate(2024, 5, 20));
    EXPECT_EQ(boxes.spinner(4), 976);
    EXPECT_EQ(boxes.spinner(5), 8);
    EXPECT_EQ(boxes.spinner(6), 12);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(searches, 0) << "the spinners are disabled";
}

TEST_F(QueryDateBoxes, PartsAreClampedAndTheDayFollowsItsMonth)
{
    boxes.write_defaults(QDate(2024, 3, 31));
    type(1, "2023");
    type(2, "1");
    type(5, "2");
    EXPECT_EQ(shown(), QStringLiteral("2023-1-1 2024-2-29"));
    type(4, "2023");
    EXPECT_EQ(boxes.end(), QDate(2023, 2, 28));
    type(5, "13");
    EXPECT_EQ(boxes.text(5), QStringLiteral("12"));
    type(6, "");
    boxes.Text2_LostFocus(6);
    EXPECT_EQ(boxes.text(6), QStringLiteral("1"));
    type(5, "x");
    EXPECT_EQ(boxes.text(5), QStringLiteral("1"));
    type(6, "45");
    EXPECT_EQ(boxes.text(6), QStringLiteral("31"));
    type(6, "7.8");
    EXPECT_EQ(boxes.text(6), QStringLiteral("7"));
    EXPECT_EQ(boxes.spinner(6), 25);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(QueryDateBoxes, AYearIsCheckedOnceItHoldsFourDigitsOrItsBoxIsLeft)
{
    boxes.write_defaults(QDate(2024, 5, 20));
    for (const char* t : {"2", "20", "202"}) type(4, t);
    EXPECT_TRUE(rec.calls.empty()) << "a year being typed is left alone";
    EXPECT_EQ(boxes.end(), QDate(2024, 5, 20));
    type(4, "2025");
    EXPECT_EQ(boxes.end(), QDate(2025, 5, 20));
    EXPECT_TRUE(rec.calls.empty());

    for (const char* t : {"1999", "3000", "2024.6"}) {
        SCOPED_TRACE(t);
        rec.clear();
        type(4, "2025");
        type(4, t);
        if (QString(t) == "2024.6") {
            EXPECT_TRUE(rec.calls.empty());
            EXPECT_EQ(boxes.text(4), QStringLiteral("2024"));
            continue;
        }
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("notice"));
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("取值范围2000-2999之间"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1000);
        EXPECT_EQ(boxes.text(4), QStringLiteral("2026"));
    }

    // An emptied year: one notice when its box is left, and the current year.
    rec.clear();
    type(1, "");
    EXPECT_TRUE(rec.calls.empty());
    boxes.Text2_LostFocus(1);
    EXPECT_EQ(boxes.text(1), QStringLiteral("2026"));
    // The end now lies before the start: raised after its one message.
    EXPECT_EQ(rec.texts(), (QStringList{"取值范围2000-2999之间", "结束日期不能早于开始日期"}));
    EXPECT_EQ(boxes.end(), QDate(2026, 5, 20));

    // A year still being typed is taken before another box changes.
    rec.clear();
    type(4, "20");
    type(5, "6");
    EXPECT_EQ(rec.texts(), QStringList{"取值范围2000-2999之间"});
    EXPECT_EQ(boxes.end(), QDate(2026, 6, 20));
}

TEST_F(QueryDateBoxes, AnEndBeforeTheStartIsRaisedAfterOneMessageWhenItsBoxIsLeft)
{
    // Start 2024-5-20, end month typed 3: the end becomes 2024-5-25 once the box is left.
    boxes.write_defaults(QDate(2024, 5, 25));
    type(3, "20");
    type(5, "3");
    EXPECT_TRUE(rec.calls.empty());
    boxes.Text2_LostFocus(5);
    EXPECT_EQ(shown(), QStringLiteral("2024-5-20 2024-5-25"));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("结束日期不能早于开始日期"));

    // Start 2024-5-20, end year typed 2023 of 2024-6-10: the end becomes 2024-6-20.
    DateBoxes other;
    rec.clear();
    other.write_defaults(QDate(2024, 6, 10));
    other.Text2_Change(2, "5", true);
    other.Text2_Change(3, "20", true);
    other.Text2_Change(4, "2023", true);
    other.Text2_LostFocus(4);
    EXPECT_EQ(other.start(), QDate(2024, 5, 20));
    EXPECT_EQ(other.end(), QDate(2024, 6, 20));
    EXPECT_EQ(rec.texts(), QStringList{"结束日期不能早于开始日期"});

    // Equal dates pass without a message.
    rec.clear();
    type(6, "20");
    boxes.Text2_LostFocus(6);
    EXPECT_EQ(boxes.start(), boxes.end());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(QueryDateBoxes, ATypedPartCountsOnceItIsWholeAndTheOrderIsCheckedBeforeASearch)
{
    boxes.write_defaults(QDate(2024, 5, 20));
    boxes.set_enabled(true);
    type(3, "15");
    ASSERT_EQ(searches, 1);

    // The end day "15" typed over a start day of 15: its "1" is no day yet.
    type(6, "1");
    EXPECT_EQ(boxes.end(), QDate(2024, 5, 20));
    EXPECT_EQ(searches, 1);
    type(6, "15");
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

    // Whole at once: a day no digit more makes valid, a month above 1, any two digits;
    // blanks around a part are no part of it. (No search: no order check on the way.)
    boxes.set_enabled(false);
    for (const auto& [box, text, day] : std::vector<std::tuple<int, QString, QDate>>{{6, "4", QDate(2024, 5, 4)},
                                                                                     {6, " 9 ", QDate(2024, 5, 9)},
                                                                                     {5, "2", QDate(2024, 2, 9)},
                                                                                     {5, "1", QDate(2024, 2, 9)},
                                                                                     {5, "11", QDate(2024, 11, 9)},
                                                                                     {6, "3", QDate(2024, 11, 9)}}) {
        type(box, text);
        EXPECT_EQ(boxes.end(), day) << box << text.toStdString();
    }
    type(5, "5");
    type(6, "20");
    EXPECT_EQ(boxes.end(), QDate(2024, 5, 20));
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    boxes.set_enabled(true);
    searches = 0;

    // An end made earlier by a spinner: the search that follows finds the raised range.
    QDate searched;
    boxes.date_search = [&] {
        ++searches;
        searched = boxes.end();
    };
    boxes.VScrol1_Change(6, 32 - 10);
    EXPECT_EQ(rec.texts(), QStringList{"结束日期不能早于开始日期"});
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(searched, QDate(2024, 5, 15));

    // A search the dialog starts takes the part being typed and the order first, and is the only one.
    rec.clear();
    searches = 0;
    type(6, "1");
    boxes.prepare_search();
    EXPECT_EQ(rec.texts(), QStringList{"结束日期不能早于开始日期"});
    EXPECT_EQ(boxes.end(), QDate(2024, 5, 15));
    EXPECT_EQ(searches, 0);
}

TEST_F(QueryDateBoxes, SpinnersStepWithinTheirLimitsAndSearchWhileEnabled)
{
    boxes.write_defaults(QDate(2024, 2, 10));
    boxes.set_enabled(true);
    boxes.VScrol1_Change(4, 1);
    EXPECT_EQ(boxes.text(4), QStringLiteral("2999"));
    boxes.VScrol1_Change(1, 1000);
    EXPECT_EQ(boxes.text(1), QStringLiteral("2000"));
    boxes.VScrol1_Change(5, 1);
    EXPECT_EQ(boxes.text(5), QStringLiteral("12"));
    boxes.VScrol1_Change(2, 12);
    EXPECT_EQ(boxes.text(2), QStringLiteral("1"));
    EXPECT_EQ(searches, 4);

    // A day stepped past the month's last day stays on the last day.
    boxes.VScrol1_Change(5, 11);  // February 2999
    EXPECT_EQ(boxes.text(6), QStringLiteral("10"));
    boxes.VScrol1_Change(6, 32 - 28);
    EXPECT_EQ(boxes.text(6), QStringLiteral("28"));
    boxes.VScrol1_Change(6, 32 - 29);
    EXPECT_EQ(boxes.text(6), QStringLiteral("28"));
    EXPECT_EQ(boxes.spinner(6), 4);

    // A typed change searches through its spinner, once; the same value not at all.
    searches = 0;
    type(3, "5");
    EXPECT_EQ(searches, 1);
    type(3, "5");
    EXPECT_EQ(searches, 1);

    // Disabled: the boxes follow, nothing is searched.
    boxes.set_enabled(false);
    boxes.VScrol1_Change(3, 20);
    EXPECT_EQ(boxes.text(3), QStringLiteral("12"));
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

}  // namespace
