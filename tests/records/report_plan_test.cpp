// The report plan: templates and their cell map read from systemdata.mdb, the
// page count, and where each rule of the cell map puts the ticked records'
// values, the items' values, pictures, headers and footers.
#include "records/report_plan.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/program_folder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace report_plan {

// GoogleTest finds PrintTo through the namespace of the argument's type, so both printers stand in
// report_plan and not in the unnamed namespace below. Without them a failed comparison of
// placements would not show its fields by name. The kind is streamed as its plain enum number.
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << "{kind " << p.kind << ", table " << p.table << ", (" << p.row << ", " << p.column << "), text \""
        << p.text.toStdString() << "\", value \"" << p.value.toStdString() << "\", shading " << p.shading
        << ", picture \"" << p.picture.toStdString() << "\"}";
}

void PrintTo(const Notice& n, std::ostream* os)
{
    *os << "{\"" << n.text.toStdString() << "\", " << n.timeout_ms << "}";
}

}  // namespace report_plan

namespace {

using namespace report_plan;

// The literals go through fromUtf8 because kinds and field names are Chinese. The parts are handed
// over in the order row, column, kind, field, picture, and Rule is filled by position, so a
// changed member order there must be followed here.
Rule rule(const char* row, const char* column, const char* kind, const char* field, const char* picture = "")
{
    return {QString::fromUtf8(row), QString::fromUtf8(column), QString::fromUtf8(kind), QString::fromUtf8(field),
            QString::fromUtf8(picture)};
}

// Expected text cell. Kind, value and picture are not set and keep the defaults of Placement, so
// the default kind has to remain the one build() gives an ordinary text.
Placement text_at(int table, int row, int column, const QString& text, int shading = 0)
{
    Placement p;
    p.table = table;
    p.row = row;
    p.column = column;
    p.text = text;
    p.shading = shading;
    return p;
}

// The kind is a parameter because two sorts of picture are expected: ItemPicture for an item's
// value and RulePicture for a picture rule. The path is compared as written, with its leading
// backslash and not resolved to a file.
Placement picture_at(Placement::Kind kind, int table, int row, int column, const QString& picture)
{
    Placement p;
    p.kind = kind;
    p.table = table;
    p.row = row;
    p.column = column;
    p.picture = picture;
    return p;
}

// A slash row carries two strings, the field's name in text and its value in value. Its table is
// the marker kLastTable and not a page number, so an expected row reads the same however many
// pages the plan has.
Placement slash_row(int row, int column, const QString& label, const QString& value)
{
    Placement p;
    p.kind = Placement::SlashRow;
    p.table = kLastTable;
    p.row = row;
    p.column = column;
    p.text = label;
    p.value = value;
    return p;
}

// ---- Spans, orientation, page count ------------------------------------------

TEST(ReportSpan, NumbersRangesAndSlash)
{
    struct Case {
        const char* text;
        int first, count;
        bool range, slash;
    };
    // For "5-14" the count is 14 - 5 + 1 = 10. Whatever is no proper ascending range of two whole
    // numbers falls back to its leading number with count 1: "3-7-9" gives 3, "9-5" gives 9, "x-3"
    // gives 0. "4-4" also counts 1 but is a range, so callers must ask the flag and not the count.
    // An oversized number is held at 1 << 20 = 1048576.
    const Case cases[] = {
        {"3", 3, 1, false, false},        {"5-14", 5, 10, true, false},
        {" 5 - 14 ", 5, 10, true, false}, {"4-4", 4, 1, true, false},
        {"3-7-9", 3, 1, false, false},    {"9-5", 9, 1, false, false},
        {"1.5-3", 1, 1, false, false},    {"5-", 5, 1, false, false},
        {"x-3", 0, 1, false, false},      {"", 0, 1, false, false},
        {"abc", 0, 1, false, false},      {"/", 0, 1, false, true},
        {"12abc", 12, 1, false, false},   {"99999999999", 1 << 20, 1, false, false},
    };
    for (const Case& c : cases) {
        const Span s = parse_span(QString::fromUtf8(c.text));
        EXPECT_EQ(s.first, c.first) << c.text;
        EXPECT_EQ(s.count, c.count) << c.text;
        EXPECT_EQ(s.range, c.range) << c.text;
        EXPECT_EQ(s.slash, c.slash) << c.text;
    }
}

// The orientation is chosen by comparing the whole text. A trailing space is enough to miss the
// match, and an empty or unknown text falls to ItemsDown as well.
TEST(ReportOrientation, OnlyTheExactTextRunsItemsAcross)
{
    EXPECT_EQ(orientation_of(QStringLiteral("检验项目横向")), Orientation::ItemsAcross);
    EXPECT_EQ(orientation_of(QStringLiteral("检验项目横向 ")), Orientation::ItemsDown);
    EXPECT_EQ(orientation_of(QString()), Orientation::ItemsDown);
    EXPECT_EQ(orientation_of(QStringLiteral("检验项目纵向")), Orientation::ItemsDown);
}

TEST(ReportPageCount, PerPageCountFromTheFirstRuleOfTheOrientation)
{
    struct Case {
        const char* name;
        Orientation orientation;
        std::vector<Rule> rules;
        int items;
        // page_count() returns the pages and also changes the item count it is given, so both
        // results are expected here.
        int pages, items_after;
    };
    const Rule slash = rule("/", "1", "检验表尾", "结论");
    // Running down, each "/" rule adds one to the items before the division: 12 + 2 = 14 over the
    // 10 rows of 3-12 gives 2 pages. Across, the slash adds nothing and the item rule's columns
    // decide: 12 over the 6 columns of 3-8 gives 2. With no range to divide by there is one page,
    // yet the slash still counts, so 12 becomes 13. For the three-rule case, rows 1-5 give 12 / 5,
    // rounded up to 3.
    const Case cases[] = {
        {"two slash rows raise 12 items over P 10",
         Orientation::ItemsDown,
         {rule("3-12", "2-6", "检验数据", "数据"), slash, slash},
         12,
         2,
         14},
        {"10 items fill one page of 10", Orientation::ItemsDown, {rule("1-10", "2", "检验数据", "数据")}, 10, 1, 10},
        {"20 items over rows 5-14", Orientation::ItemsDown, {rule("5-14", "3-8", "检验数据", "数据")}, 20, 2, 20},
        {"a single-number row gives one page",
         Orientation::ItemsDown,
         {rule("5", "3-8", "检验数据", "数据")},
         20,
         1,
         20},
        {"only the first 数据 rule counts",
         Orientation::ItemsDown,
         {rule("1-2", "1", "检验项目", "基准值"), rule("1-5", "2", "检验数据", "数据"),
          rule("1-20", "3", "检验数据", "数据")},
         12,
         3,
         12},
        {"a backward range counts as fixed", Orientation::ItemsDown, {rule("9-5", "2", "检验数据", "数据")}, 12, 1, 12},
        {"no data rule", Orientation::ItemsDown, {slash}, 12, 1, 13},
        {"across: 12 items over columns 3-8",
         Orientation::ItemsAcross,
         {rule("2", "3-8", "检验项目", "基准值"), slash},
         12,
         2,
         12},
        {"across: a fixed column gives one page",
         Orientation::ItemsAcross,
         {rule("2", "3", "检验项目", "基准值")},
         12,
         1,
         12},
        {"across: the data rule is not asked",
         Orientation::ItemsAcross,
         {rule("1-2", "3-4", "检验数据", "数据")},
         12,
         1,
         12},
    };
    for (const Case& c : cases) {
        // A copy, since page_count() takes the number by reference and writes the raised count
        // back, while the table is const.
        int items = c.items;
        EXPECT_EQ(page_count(c.rules, c.orientation, items), c.pages) << c.name;
        EXPECT_EQ(items, c.items_after) << c.name;
    }
}

// ---- The plan -----------------------------------------------------------------

// A list of H = 2 header fields (炉号, 班次), N items captioned 1…N and F = 1
// footer field (结论); ticked record k holds "k.i" in item i (from 1) and is
// shaded 255 in item 2.
class ReportBuild : public ::testing::Test {
protected:
    // Four items and three records are the default; a test that needs other sizes calls layout()
    // again.
    void SetUp() override { layout(4, 3); }

    // Starts from a fresh Input, so orientation, pages, reference and rules set earlier are lost.
    // Tests therefore set them after calling layout(). The members values, asked, archive and
    // archive_asked are outside the Input and are not reset.
    void layout(int items, int records)
    {
        in = Input();
        in.header = 2;
        in.items = items;
        in.footer = 1;
        // The columns are 序号, 日期, the two header fields, the items and the footer. Item i
        // therefore stands at index 3 + i, and item 1 at index 4. The records below are built in
        // the same order, because a value is found by the index of its caption.
        in.captions = QStringList{"序号", "日期", "炉号", "班次"};
        for (int i = 1; i <= items; ++i) in.captions << QString::number(i);
        in.captions << QStringLiteral("结论");
        for (int k = 1; k <= records; ++k) {
            ReportRecord r = {{QString::number(k)},
                              {QStringLiteral("2026-03-0%1").arg(k)},
                              {QStringLiteral("F%1").arg(k)},
                              {QStringLiteral("白")}};
            for (int i = 1; i <= items; ++i) r.push_back({QStringLiteral("%1.%2").arg(k).arg(i), i == 2 ? 255 : 0});
            r.push_back({QStringLiteral("合格%1").arg(k)});
            in.ticked.push_back(r);
        }
        in.item_columns = QStringList{"序号", "项目名称", "基准值", "自定义", "检测工具", "自动编号", "图号"};
        // The callback notes each column it is asked for, so a test can prove that a refused
        // column was not even read. A column without an entry in values gives an empty list.
        in.item_values = [this](const QString& column) {
            asked << column;
            return values.value(column);
        };
        in.archive_picture = [this] {
            ++archive_asked;
            return archive;
        };
        // 材质 is defined here but has no caption in the list, which lets a test tell an unlisted
        // field from an undefined one such as 炉批.
        in.field_defined = [](const QString& name) {
            return QStringList{"炉号", "班次", "结论", "材质"}.contains(name);
        };
    }

    // Replaces the rules and leaves the rest of the Input as it is. An orientation or page count
    // set before one call therefore still holds for the next call in the same test.
    Plan build_with(std::vector<Rule> rules)
    {
        in.rules = std::move(rules);
        return build(in);
    }

    Input in;
    QMap<QString, QStringList> values;
    QStringList asked;
    QString archive;
    int archive_asked = 0;
};

// Placements come record by record, and item by item within a record, so record k's item i is at
// index (k - 1) * 20 + i - 1. With ten rows per page, item 11 starts table 2 at row 5 again, and
// each further record moves one column to the right.
TEST_F(ReportBuild, DataBlockRunsItemsDownPageByPageAndRecordsAcross)
{
    // N = 20 over rows 5-14 and three records over columns 3-8.
    layout(20, 3);
    in.pages = 2;
    const Plan plan = build_with({rule("5-14", "3-8", "检验数据", "数据")});
    ASSERT_EQ(plan.placements.size(), 60u);
    EXPECT_EQ(plan.placements[0], text_at(1, 5, 3, QStringLiteral("1.1")));
    EXPECT_EQ(plan.placements[1], text_at(1, 6, 3, QStringLiteral("1.2"), 255));
    EXPECT_EQ(plan.placements[9], text_at(1, 14, 3, QStringLiteral("1.10")));
    EXPECT_EQ(plan.placements[10], text_at(2, 5, 3, QStringLiteral("1.11")));
    EXPECT_EQ(plan.placements[19], text_at(2, 14, 3, QStringLiteral("1.20")));
    EXPECT_EQ(plan.placements[20], text_at(1, 5, 4, QStringLiteral("2.1")));
    EXPECT_EQ(plan.placements[59], text_at(2, 14, 5, QStringLiteral("3.20")));
    EXPECT_TRUE(plan.notices.empty());
}

TEST_F(ReportBuild, DataBlockAcrossRunsItemsAlongColumnsAndRecordsDown)
{
    layout(8, 2);
    in.orientation = Orientation::ItemsAcross;
    // Columns 2-7 hold six items, so item 7 wraps to column 2 of table 2. The page count of the
    // Input is not set here: the table number follows from the rule's own range. Record 2 goes one
    // row down, to row 5, although the rule's row is the single number 4.
    const Plan plan = build_with({rule("4", "2-7", "检验数据", "数据")});
    ASSERT_EQ(plan.placements.size(), 16u);
    EXPECT_EQ(plan.placements[0], text_at(1, 4, 2, QStringLiteral("1.1")));
    EXPECT_EQ(plan.placements[5], text_at(1, 4, 7, QStringLiteral("1.6")));
    EXPECT_EQ(plan.placements[6], text_at(2, 4, 2, QStringLiteral("1.7")));
    EXPECT_EQ(plan.placements[8], text_at(1, 5, 2, QStringLiteral("2.1")));
    EXPECT_EQ(plan.placements[15], text_at(2, 5, 3, QStringLiteral("2.8")));
}

TEST_F(ReportBuild, FixedColumnPlacesOnlyTheFirstRecordAndFixedCellsTheNumberedItem)
{
    // Three records are ticked, but a column given as one number has room for the first alone:
    // four items, rows 5 to 8, and nothing from records 2 and 3.
    const Plan block = build_with({rule("5-14", "3", "检验数据", "数据")});
    ASSERT_EQ(block.placements.size(), 4u);
    EXPECT_EQ(block.placements[3], text_at(1, 8, 3, QStringLiteral("1.4")));

    // Default orientation with a fixed 行号, and across with a fixed 列号 (its
    // 行号 a range): one cell of page 1 from the first ticked record.
    const Plan cells = build_with({rule("2", "3-8", "检验数据", "2"), rule("7", "9", "检验数据", "x")});
    EXPECT_EQ(cells.placements, std::vector<Placement>{text_at(1, 2, 3, QStringLiteral("1.2"), 255)});
    in.orientation = Orientation::ItemsAcross;
    const Plan across = build_with({rule("3-6", "4", "检验数据", "3")});
    EXPECT_EQ(across.placements, std::vector<Placement>{text_at(1, 3, 4, QStringLiteral("1.3"))});
}

TEST_F(ReportBuild, ItemColumnsWhoseCaptionDoesNotMatchArePassedOver)
{
    layout(4, 1);
    // Index 4 + 1 is item 2, as the items start at index 4. The data block expects the caption "2"
    // there and passes the item over, but row 2 stays free: item 3 keeps row 3. The single-cell
    // rule looks by caption and so reaches the same column under the name 7.
    in.captions[4 + 1] = QStringLiteral("7");  // item 2 captioned 7
    const Plan plan = build_with({rule("1-4", "2", "检验数据", "数据"), rule("9", "9", "检验数据", "7")});
    const std::vector<Placement> expected = {
        text_at(1, 1, 2, QStringLiteral("1.1")), text_at(1, 3, 2, QStringLiteral("1.3")),
        text_at(1, 4, 2, QStringLiteral("1.4")), text_at(1, 9, 9, QStringLiteral("1.2"), 255)};
    EXPECT_EQ(plan.placements, expected);
}

// The numbers are repeated on each page, two records on two pages giving four cells. Unlike a 数据
// rule, a column given as one number does not stop at the first record: record 2 goes to column 3,
// or across to row 4.
TEST_F(ReportBuild, SerialNumbersGoOnEveryPage)
{
    layout(4, 2);
    in.pages = 2;
    const std::vector<Placement> down = {text_at(1, 3, 2, QStringLiteral("1")), text_at(2, 3, 2, QStringLiteral("1")),
                                         text_at(1, 3, 3, QStringLiteral("2")), text_at(2, 3, 3, QStringLiteral("2"))};
    EXPECT_EQ(build_with({rule("3", "2", "检验数据", "序号")}).placements, down);

    in.orientation = Orientation::ItemsAcross;
    const std::vector<Placement> across = {text_at(1, 3, 2, QStringLiteral("1")), text_at(2, 3, 2, QStringLiteral("1")),
                                           text_at(1, 4, 2, QStringLiteral("2")),
                                           text_at(2, 4, 2, QStringLiteral("2"))};
    EXPECT_EQ(build_with({rule("3", "2", "检验数据", "序号")}).placements, across);
}

TEST_F(ReportBuild, ItemRulesPlaceValuesAndPicturesOfAllowedColumns)
{
    // Three values over rows 5-6 wrap after two, so "30" lands on table 2 in row 5. For 自定义 the
    // row is the single number 2, from which the values simply run down: the picture path in row
    // 2, the text in row 3.
    values[QStringLiteral("基准值")] = QStringList{"10", "20", "30"};
    values[QStringLiteral("自定义")] = QStringList{"\\picture\\a.png", "光洁"};
    values[QStringLiteral("自动编号")] = QStringList{"1"};
    const Plan plan = build_with({rule("5-6", "1", "检验项目", "基准值"), rule("2", "4", "检验项目", "自定义"),
                                  rule("2", "5", "检验项目", "自动编号"), rule("2", "5", "检验项目", "材质")});
    const std::vector<Placement> expected = {
        text_at(1, 5, 1, QStringLiteral("10")), text_at(1, 6, 1, QStringLiteral("20")),
        text_at(2, 5, 1, QStringLiteral("30")),
        picture_at(Placement::ItemPicture, 1, 2, 4, QStringLiteral("\\picture\\a.png")),
        text_at(1, 3, 4, QStringLiteral("光洁"))};
    EXPECT_EQ(plan.placements, expected);
    // 自动编号 is a column of the item table and has a value above, yet it must not be read, and 材质 is
    // no item column at all. Both are turned away before the callback is called, which the list of
    // asked columns shows.
    EXPECT_EQ(asked, (QStringList{"基准值", "自定义"}));

    // Across, the column range sets the page size: columns 3-4 take two values, and the third
    // starts again at column 3 of table 2.
    in.orientation = Orientation::ItemsAcross;
    const std::vector<Placement> across = {text_at(1, 2, 3, QStringLiteral("10")),
                                           text_at(1, 2, 4, QStringLiteral("20")),
                                           text_at(2, 2, 3, QStringLiteral("30"))};
    EXPECT_EQ(build_with({rule("2", "3-4", "检验项目", "基准值")}).placements, across);
}

TEST_F(ReportBuild, HeaderAndFooterValuesComeFromTheReferenceRecordOnEveryTable)
{
    // The reference is an index from 0 into the ticked records, so 1 picks the second record and
    // the expected values end in 2.
    in.reference = 1;
    // The footer's column range 2-5 is reduced to its first column. A rule of a kind outside the
    // known ones, here 其它, places nothing even though its field exists.
    const Plan plan = build_with({rule("1", "2", "检验表头", "日期"), rule("1", "4", "检验表头", "炉号"),
                                  rule("20", "2-5", "检验表尾", "结论"), rule("1", "6", "其它", "炉号")});
    const std::vector<Placement> expected = {text_at(kEveryTable, 1, 2, QStringLiteral("2026-03-02")),
                                             text_at(kEveryTable, 1, 4, QStringLiteral("F2")),
                                             text_at(kEveryTable, 20, 2, QStringLiteral("合格2"))};
    EXPECT_EQ(plan.placements, expected);
}

TEST_F(ReportBuild, DatesAreWrittenAsIsoWhenTheyCanBeRead)
{
    // Slashes, a missing leading zero and a time of day are all read, and the date is written anew
    // without the time. A text that is no readable date passes through unchanged, so nothing the
    // record shows is lost.
    const std::pair<const char*, const char*> cases[] = {{"2026-03-05", "2026-03-05"},
                                                         {"2026/3/5", "2026-03-05"},
                                                         {"2026-03-05 08:30:00", "2026-03-05"},
                                                         {"2026-3-5", "2026-03-05"},
                                                         {"三月五日", "三月五日"}};
    for (const auto& [shown, written] : cases) {
        // Column 1 is 日期. The changed record and the reference must be the same one, hence index 0
        // for both.
        in.ticked[0][1].text = QString::fromUtf8(shown);
        in.reference = 0;
        const Plan plan = build_with({rule("1", "2", "检验表头", "日期")});
        ASSERT_EQ(plan.placements.size(), 1u) << shown;
        EXPECT_EQ(plan.placements[0].text, QString::fromUtf8(written)) << shown;
    }
}

TEST_F(ReportBuild, SlashRowsFollowTheLastDataRowOnTheLastTable)
{
    // The pictures and footers are listed first but placed after the data.
    layout(20, 1);
    in.pages = 2;
    // The last data row is counted on the last page: 20 items over ten rows end in row 14 of table
    // 2, so the slash rows take 15 and 16. They follow each other in the order of the rules,
    // header and footer kinds alike.
    const Plan plan = build_with({rule("/", "2", "检验表尾", "结论"), rule("/", "2", "检验表头", "炉号"),
                                  rule("5-14", "3-8", "检验数据", "数据")});
    ASSERT_EQ(plan.placements.size(), 22u);
    EXPECT_EQ(plan.placements[19], text_at(2, 14, 3, QStringLiteral("1.20")));
    EXPECT_EQ(plan.placements[20], slash_row(15, 2, QStringLiteral("结论"), QStringLiteral("合格1")));
    EXPECT_EQ(plan.placements[21], slash_row(16, 2, QStringLiteral("炉号"), QStringLiteral("F1")));

    // Across, the last data row is the last record's row.
    layout(4, 3);
    in.orientation = Orientation::ItemsAcross;
    // Records 1 to 3 stand in rows 6, 7 and 8, so the slash row is 9. The reference is left at its
    // default, which is why the value is that of record 1.
    const Plan across = build_with({rule("6", "2-5", "检验数据", "数据"), rule("/", "1", "检验表尾", "结论")});
    EXPECT_EQ(across.placements.back(), slash_row(9, 1, QStringLiteral("结论"), QStringLiteral("合格1")));
}

// Four placements are three serial numbers, one for each record, and one single cell. Neither rule
// leaves a last data row to continue from, so the footer has no place and is dropped rather than
// put in some default row.
TEST_F(ReportBuild, SlashRowsNeedADataRowOfARangeRule)
{
    const Plan plan = build_with(
        {rule("3", "2", "检验数据", "序号"), rule("7", "9", "检验数据", "1"), rule("/", "2", "检验表尾", "结论")});
    EXPECT_EQ(plan.placements.size(), 4u);
    for (const Placement& p : plan.placements) EXPECT_NE(p.kind, Placement::SlashRow);
}

TEST_F(ReportBuild, UndefinedFieldGivesItsNoticeAndDefinedButUnlistedIsSkipped)
{
    layout(12, 1);
    // Twelve items over ten rows end in row 2 of table 2, so the first free row is 3. 炉批 is not
    // defined and gives a notice; 材质 is defined but not in the list and is skipped silently. The
    // 13 placements are the twelve items and the one footer.
    const Plan plan = build_with({rule("1-10", "2", "检验数据", "数据"), rule("1", "3", "检验表头", "炉批"),
                                  rule("/", "3", "检验表尾", "材质"), rule("/", "3", "检验表尾", "结论")});
    const std::vector<Notice> notices = {{QStringLiteral("炉批没有定义,无数据不录入"), 1000}};
    EXPECT_EQ(plan.notices, notices);
    ASSERT_EQ(plan.placements.size(), 13u);
    // Neither skipped rule takes a row from the footer that follows.
    EXPECT_EQ(plan.placements.back(), slash_row(3, 3, QStringLiteral("结论"), QStringLiteral("合格1")));
}

TEST_F(ReportBuild, PictureRuleUsesItsOwnPictureElseTheArchivePicture)
{
    archive = QStringLiteral("\\picture\\A1\\a.png");
    // A picture takes the first row and column of its ranges. The archive path is set beforehand
    // on purpose: the counter staying at 0 shows that the rule's own picture wins without the
    // archive being asked.
    const Plan own = build_with({rule("2-3", "4-5", "图片", "", "\\pic\\own.png")});
    EXPECT_EQ(own.placements,
              std::vector<Placement>{picture_at(Placement::RulePicture, kEveryTable, 2, 4, "\\pic\\own.png")});
    EXPECT_EQ(archive_asked, 0);

    const Plan derived = build_with({rule("2", "4", "图片", "")});
    EXPECT_EQ(derived.placements, std::vector<Placement>{picture_at(Placement::RulePicture, kEveryTable, 2, 4,
                                                                    QStringLiteral("\\picture\\A1\\a.png"))});
    // With neither an own picture nor one from the archive the rule gives no placement, rather
    // than one with an empty path.
    archive.clear();
    EXPECT_TRUE(build_with({rule("2", "4", "图片", "")}).placements.empty());
}

// Each inner list holds the colours of one ticked row, and a value other than 0 marks the row.
// Rows 1 and 2 are both coloured below, and the first of them becomes the reference. No ticks at
// all give no result, so a caller must test the optional before using the reference.
TEST(ReportTicks, ReferenceIsTheFirstOutOfToleranceRowElseTheLast)
{
    EXPECT_FALSE(scan_ticks({}).has_value());
    const auto clean = scan_ticks({{0, 0}, {0, 0}, {0, 0}});
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->reference, 2);
    EXPECT_FALSE(clean->out_of_tolerance);
    const auto coloured = scan_ticks({{0, 0}, {0, 255}, {16711680, 0}});
    ASSERT_TRUE(coloured);
    EXPECT_EQ(coloured->reference, 1);
    EXPECT_TRUE(coloured->out_of_tolerance);
}

// ---- The reads ------------------------------------------------------------------

// The shared drawing A1 of series S1 (archive pictures a.png;b.png;c.png in
// \picture\A1, header fields 检验员 and 班次, footer fields 文件夹路径 and 审核).
class ReportReads : public ::testing::Test {
protected:
    void SetUp() override { fixture::build(home); }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    ProgramFolder home;
    // Collects the dialogs the reads raise, so tests can check their kind, text and timeout, or
    // that none came.
    dialogs::Recorder seen;
};

TEST_F(ReportReads, TemplateOfTheDrawing)
{
    // Templates are found by drawing number alone: the two rows of B-2 belong to different series
    // and still count as two templates. A1 has one row and C3 none, which covers the three
    // outcomes.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 'a.docx', '检验项目横向', NULL);
        INSERT INTO wordreport VALUES (1, 'S2', '轴', 'B-2', 'b1.docx', '', NULL);
        INSERT INTO wordreport VALUES (2, 'S3', '轴', 'B-2', 'b2.docx', NULL, NULL);
    )"));
    EXPECT_FALSE(find_template(QStringLiteral("C3")).has_value());
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].kind, QStringLiteral("notice"));
    EXPECT_EQ(seen.calls[0].text, QStringLiteral("没有定义报告模板，需先在【报告设置→模板清单】中定义"));
    EXPECT_EQ(seen.calls[0].timeout_ms, 1200);
    EXPECT_EQ(seen.calls[0].style, dialogs::None);

    // Forgets the notice for C3, so that the check for silence below speaks of A1 alone.
    seen.clear();
    const auto one = find_template(QStringLiteral("A1"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->name, QStringLiteral("a.docx"));
    EXPECT_EQ(one->orientation(), Orientation::ItemsAcross);
    EXPECT_TRUE(seen.calls.empty());

    // More than one template is no failure: the user gets a message and the first, b1.docx, is
    // used. Its empty orientation text gives ItemsDown.
    const auto two = find_template(QStringLiteral("B-2"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, QStringLiteral("b1.docx"));
    EXPECT_EQ(two->orientation(), Orientation::ItemsDown);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(seen.calls[0].text, QStringLiteral("B-2定义了多个模板，调用第一个"));
    EXPECT_EQ(seen.calls[0].caption, QStringLiteral("错误提示"));
}

TEST_F(ReportReads, SeriesTablePicturesAndItemValuesInOrder)
{
    const db::RowSet pictures = mbnamequery(home.system_db(), QStringLiteral("S1"), QStringLiteral("A1"));
    ASSERT_EQ(pictures.recordCount(), 1);
    // text() takes the field first and the row second: field 0 holds the picture names as one text
    // joined by semicolons, field 1 their folder.
    EXPECT_EQ(pictures.text(0, 0), QStringLiteral("a.png;b.png;c.png"));
    EXPECT_EQ(pictures.text(1, 0), QStringLiteral("\\picture\\A1"));
    // An unknown drawing and a series without a table both come back as an empty set, so callers
    // need one check for both.
    EXPECT_TRUE(mbnamequery(home.system_db(), QStringLiteral("S1"), QStringLiteral("X9")).isEmpty());
    EXPECT_TRUE(mbnamequery(home.system_db(), QStringLiteral("无此表"), QStringLiteral("A1")).isEmpty());
    // A series laid out without picture columns has no pictures, not their names.
    fixture::create_table(
        home.system_db(), QStringLiteral("S2"),
        {{QStringLiteral("序号"), db::JetType::Integer, 0}, {QStringLiteral("图号"), db::JetType::Text, 50}});
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S2 VALUES (1, 'A1');"));
    EXPECT_TRUE(mbnamequery(home.system_db(), QStringLiteral("S2"), QStringLiteral("A1")).isEmpty());

    // A fourth item stored before the others but numbered 0 comes first.
    exec_sql(
        home.system_db(),
        QStringLiteral("UPDATE sizebase_data SET 序号 = 4 - 序号 WHERE 图号 = 'A1';"
                       "INSERT INTO sizebase_data (序号, 项目名称, 基准值, 图号) VALUES (0, '圆度', '0.01', 'A1');"));
    // 4 - 序号 turns the numbers 1, 2, 3 into 3, 2, 1, and the added item has 0. The expected order
    // 0.01, 0, 20, 10 is thus neither the stored one nor the old numbering, and can come only from
    // sorting by 序号.
    const db::RowSet items = query_sizebase_rows(home.system_db(), QStringLiteral("A1"), {QStringLiteral("基准值")});
    ASSERT_EQ(items.recordCount(), 4);
    EXPECT_EQ(items.fieldCount(), 1);
    const QStringList order = {items.text(0, 0), items.text(0, 1), items.text(0, 2), items.text(0, 3)};
    EXPECT_EQ(order, (QStringList{"0.01", "0", "20", "10"}));
    EXPECT_TRUE(query_sizebase_rows(home.system_db(), QStringLiteral("X9"), {QStringLiteral("基准值")}).isEmpty());
    // A column the table does not have gives no rows instead of an error or rows of blanks.
    EXPECT_TRUE(query_sizebase_rows(home.system_db(), QStringLiteral("A1"), {QStringLiteral("无此列")}).isEmpty());
}

TEST_F(ReportReads, FieldNamesOfEitherTableAndAnySeriesAreDefined)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 检验表尾 VALUES (1, 'S2', '结论', 50, '');"));
    // The table named is always 检验表头, yet names from 检验表尾 and from another series are found taken
    // as well. A name must therefore be unique over both tables and all series.
    const auto is_free = [](const char* name) {
        return field_name_is_free(QStringLiteral("检验表头"), QString::fromUtf8(name), QString());
    };
    EXPECT_FALSE(is_free("检验员"));  // header of S1
    EXPECT_FALSE(is_free("审核"));    // footer of S1
    EXPECT_FALSE(is_free("结论"));    // footer of S2
    EXPECT_TRUE(is_free("炉号"));
    // The quote makes this a different name from 检验员, and it must reach the query as data: it may
    // neither break the statement nor match the name without it.
    EXPECT_TRUE(is_free("检验员'"));
}

TEST_F(ReportReads, LayoutReadsTheTemplatesRulesInOrder)
{
    // Stored out of order: by 序号 the 数据 rule over rows 3-7 comes first.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO reportlist VALUES (3, 'a.docx', '1-20', '2', '检验数据', '数据', NULL, '', NULL);
        INSERT INTO reportlist VALUES (2, 'a.docx', '3-7', '2-4', '检验数据', '数据', NULL, '', NULL);
        INSERT INTO reportlist VALUES (4, 'a.docx', '/', '1', '检验表尾', '审核', NULL, '', NULL);
        INSERT INTO reportlist VALUES (1, 'a.docx', '2', '3-5', '检验项目', '基准值', NULL, '', NULL);
        INSERT INTO reportlist VALUES (1, 'b.docx', '/', '1', '检验表尾', '审核', NULL, '', NULL);
    )"));
    int items = 10;
    // The first 数据 rule by number spans rows 3-7, five to a page. One slash rule raises 10 items
    // to 11, and 11 over 5 gives 3 pages. Taking the rule stored first, rows 1-20, would give 1.
    EXPECT_EQ(query_report_layout(items, QStringLiteral("a.docx"), QString()), 3);
    EXPECT_EQ(items, 11);
    items = 10;
    // Across, the 检验项目 rule over columns 3-5 decides: 10 items over 3 give 4 pages, and the slash
    // rule leaves the count at 10. The count is set anew before each call because the call may
    // change it.
    EXPECT_EQ(query_report_layout(items, QStringLiteral("a.docx"), QStringLiteral("检验项目横向")), 4);
    EXPECT_EQ(items, 10);
    items = 10;
    // A template without rules still gives one page and raises no dialog, unlike a missing
    // database, which gives 0 and a message.
    EXPECT_EQ(query_report_layout(items, QStringLiteral("无此模板.docx"), QString()), 1);
    EXPECT_TRUE(seen.calls.empty());

    const std::vector<Rule> rules = rules_from(accessfield::select_rows(
        home.system_db(), accessfield::keys::kReportCells, QStringLiteral("a.docx"), accessfield::ReadContext()));
    // Four of the five stored rows belong to a.docx; the one of b.docx must not come along. The
    // checks at both ends show that the rules are sorted by 序号 and not in the order stored.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].kind, QStringLiteral("检验项目"));
    EXPECT_EQ(rules[0].field, QStringLiteral("基准值"));
    EXPECT_EQ(rules[3].row, QStringLiteral("/"));
    EXPECT_TRUE(rules[3].picture.isEmpty());

    // Comes last because the reads above need the database. The return value 0 is how a caller
    // tells that no layout could be read.
    ASSERT_TRUE(QFile::remove(home.system_db()));
    items = 10;
    EXPECT_EQ(query_report_layout(items, QStringLiteral("a.docx"), QString()), 0);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(seen.calls[0].text, QStringLiteral("systemdata.mdb文件不存在"));
}

}  // namespace
