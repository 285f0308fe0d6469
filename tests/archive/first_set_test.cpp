// The rules of the layout dialog 初始设置.
#include "archive/first_set.h"

#include "data/db_files.h"
#include "platform/db/db.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace first_set;

TEST(FirstSet, TheLargestCountLeavesRoomForSerialDateHeaderAndFooter)
{
    const Base b = parse_base(QStringLiteral("3/0/2/0"));
    // Each header and footer field takes one place from the 253 that a layout without any has: 253
    // - 3 - 2 = 248.
    EXPECT_EQ(max_items(b), 248);
    EXPECT_EQ(range_caption(248), QStringLiteral("可设检验项目(0-248)个"));
    EXPECT_EQ(range_warning(248), QStringLiteral("可设检验项目：(0-248)个"));
    EXPECT_EQ(max_items(parse_base(QStringLiteral("0/0/0/0"))), 253);
    // The fourth element is the number of drawings and takes no place from the items.
    EXPECT_EQ(parse_base(QStringLiteral("1/0/0/4")).drawings, 4);
}

TEST(FirstSet, TypedCountsAreTakenWholeOrResetWithTheWarning)
{
    struct Case {
        const char* typed;
        const char* shown;
        int count;
        bool warn;
    };
    // The limit is compared before the fraction is cut: 248.5 is refused although cutting would
    // give 248, while 12.7 becomes 12. A typed 0 and a refused text both show 0, so just the
    // warning tells them apart.
    const Case cases[] = {
        {"0", "0", 0, false},
        {"12", "12", 12, false},
        {"12.7", "12", 12, false},
        {"007", "7", 7, false},
        {"248", "248", 248, false},
        {"249", "0", 0, true},
        {"248.5", "0", 0, true},
        {"", "0", 0, true},
        {"abc", "0", 0, true},
        {"-1", "0", 0, true},
        {" 5 ", "5", 5, false},
        // Full-width digits and point, as an input method in full-width mode types them.
        {"１２", "12", 12, false},
        {"１２．７", "12", 12, false},
        {"1２", "12", 12, false},
    };
    for (const Case& c : cases) {
        const Count got = check_count(QString::fromUtf8(c.typed), 248);
        EXPECT_EQ(got.text, QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(got.count, c.count) << c.typed;
        EXPECT_EQ(got.warn, c.warn) << c.typed;
    }
}

TEST(FirstSet, CheckBoxesAreOfferedByCountAndByTheSeriesFirstDrawing)
{
    EXPECT_TRUE(check1_enabled(0));
    EXPECT_FALSE(check1_enabled(1));
    // Check3 is offered when header, footer and drawings are all 0. One nonzero element among them
    // is enough to withhold it.
    EXPECT_TRUE(check3_enabled(parse_base(QStringLiteral("0/0/0/0"))));
    EXPECT_FALSE(check3_enabled(parse_base(QStringLiteral("0/0/0/1"))));  // a later drawing
    EXPECT_FALSE(check3_enabled(parse_base(QStringLiteral("1/0/0/0"))));
    EXPECT_FALSE(check3_enabled(parse_base(QStringLiteral("0/0/1/0"))));
}

TEST(FirstSet, OkChecksRunInOrderAndNameTheBoxesToPaint)
{
    const QString d = QStringLiteral("D9"), s = QStringLiteral("S9");
    struct Case {
        const char* what;
        // The order is count, Check1 ticked, Check3 offered, Check3 ticked, base, drawing, series.
        // In the cases below the third value is true just for the base empty, in line with
        // check3_enabled.
        OkInput in;
        OkCheck want;
    };
    const Base empty = parse_base(QStringLiteral("0/0/0/0"));
    const Base later = parse_base(QStringLiteral("0/0/0/2"));
    const Base fields = parse_base(QStringLiteral("2/0/1/0"));
    const QString check1_needed = QStringLiteral("检验项目数量为0：须选中确认【D9】无检验项目");
    const QString check3_needed = QStringLiteral("【S9】不设置【检验表头、检验表尾】，首次录入需选中");
    const QString all_zero = QStringLiteral("【S9】检验表头/检验表尾/检验项目数量均为0，不能设置");
    // An unconfirmed count of 0 is refused first and paints Check1 alone. Even with the ticks in
    // place a layout without header, footer and items is refused, and then both boxes are painted.
    // A later drawing with 3 items passes without Check3, because the box is not offered to it.
    const Case cases[] = {
        {"count 0 without Check1", {0, false, false, false, fields, d, s}, {false, check1_needed, true, false}},
        {"count 0 with Check1 and fields", {0, true, false, false, fields, d, s}, {true, {}, false, false}},
        {"first drawing, count 5, Check3 unticked",
         {5, false, true, false, empty, d, s},
         {false, check3_needed, false, true}},
        {"first drawing, count 5, Check3 ticked", {5, false, true, true, empty, d, s}, {true, {}, false, false}},
        {"first drawing, count 0, both ticked", {0, true, true, true, empty, d, s}, {false, all_zero, true, true}},
        {"later drawing, count 0", {0, true, false, false, later, d, s}, {false, all_zero, true, true}},
        {"later drawing, count 3", {3, false, false, false, later, d, s}, {true, {}, false, false}},
    };
    for (const Case& c : cases) {
        const OkCheck got = ok_check(c.in);
        EXPECT_EQ(got.accepted, c.want.accepted) << c.what;
        EXPECT_EQ(got.text, c.want.text) << c.what;
        EXPECT_EQ(got.paint_check1, c.want.paint_check1) << c.what;
        EXPECT_EQ(got.paint_check3, c.want.paint_check3) << c.what;
    }
}

TEST(FirstSet, TheResultKeepsTheBaseElementsAndAddsCountAndDigits)
{
    // The count replaces the second element and the digits are appended as a fifth, so header,
    // footer and drawings pass through unchanged.
    EXPECT_EQ(result_text(QStringLiteral("3/0/2/0"), 12, option_digits(false, true, false, {})),
              QStringLiteral("3/12/2/0/010000"));
    EXPECT_EQ(result_text(QStringLiteral("0/0/0/0"), 5, option_digits(false, false, true, {})),
              QStringLiteral("0/5/0/0/001000"));
    // The three check boxes give digits one to three, the inherited pair digits four and five, and
    // the sixth is 0. An empty pair counts as 00.
    EXPECT_EQ(option_digits(true, false, false, {QLatin1Char('1'), QLatin1Char('0')}), QStringLiteral("100100"));
}

TEST(FirstSet, DigitsFourAndFiveComeFromTheSeriesFirstCountRow)
{
    ProgramFolder home;
    // B holds the opposite values in 合并显示 and 顾客名称, so reading the wrong row would turn both
    // expected digits round.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) VALUES
          ('S9', 'A', 3, 0, 1, NULL, 0), ('S9', 'B', 3, 0, 0, 1, 0);)"));
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rows = c.query(QStringLiteral("SELECT * FROM 检验数量 WHERE 系列 = 'S9' ORDER BY 序号"));
    const Inherited got = inherited_digits(rows);
    EXPECT_EQ(got.merged, QLatin1Char('1'));
    EXPECT_EQ(got.customer, QLatin1Char('0'));  // Null counts as 0
    // A series without any count row inherits 0 for both digits.
    const Inherited none = inherited_digits(db::RowSet());
    EXPECT_EQ(QString(none.merged) + none.customer, QStringLiteral("00"));
}

}  // namespace
