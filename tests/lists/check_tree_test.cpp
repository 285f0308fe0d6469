/*
 * Checks a tree of tick boxes built from coded rows: how codes become parents and children, how
 * ticks spread, and how they turn into a string of 0 and 1 with one character per node in row
 * order. The tick cases load a flag string into a small fixed catalogue, act on the model and
 * compare its flags with the expected string. The later cases break rows to see them refused or
 * skipped, and the last reads the rights catalogue from a program folder's database.
 */
#include "lists/check_tree.h"

#include "data/db_files.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using check_tree::BadRows;
using check_tree::Row;

// Two menus: 甲 with the functions 甲1 (commands a, b) and 甲2 (command c), and
// 乙 with the function 乙1 (no commands).
//   1 甲  2 甲1  3 a  4 b  5 甲2  6 c  7 乙  8 乙1
std::vector<Row> catalogue()
{
    // Every two characters of code make a level, and a row's parent has its code less the last
    // two: 010201 hangs under 0102, and that under 01. A parent has to stand before its children.
    const char* rows[][2] = {{"甲", "01"},    {"甲1", "0101"}, {"a", "010101"}, {"b", "010102"},
                             {"甲2", "0102"}, {"c", "010201"}, {"乙", "02"},    {"乙1", "0201"}};
    std::vector<Row> out;
    // Numbers run from 1 while node indexes run from 0, so a, numbered 3, is node 2 in the tests.
    for (int i = 0; i < 8; ++i) out.push_back({QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1]), i + 1});
    return out;
}

check_tree::Model model_of(const QString& flags)
{
    check_tree::Built b = check_tree::build(catalogue(), BadRows::Refuse);
    EXPECT_TRUE(b.usable()) << b.refusal.toStdString();
    // tick_from pads a short string in place and so needs one it can change; the const argument is
    // copied for it.
    QString f = flags;
    b.model.tick_from(f);
    return b.model;
}

TEST(CheckTree, NodesKeysParentsAndPaths)
{
    const check_tree::Model m = model_of(QString());
    ASSERT_EQ(m.count(), 8);
    EXPECT_EQ(m.node(2).key, QStringLiteral("A010101"));
    EXPECT_EQ(m.node(2).parent, 1);
    EXPECT_EQ(m.node(1).children, (std::vector<int>{2, 3}));
    EXPECT_EQ(m.node(6).parent, -1);
    EXPECT_EQ(m.full_path(5), QStringLiteral("甲\\甲2\\c"));
}

TEST(CheckTree, StoredStringsShorterOrLongerThanTheCatalogue)
{
    // Shorter: padded in place, the missing nodes unticked; read back at full length.
    QString shorter = QStringLiteral("10101");
    check_tree::Model m = model_of(QString());
    m.tick_from(shorter);
    EXPECT_EQ(shorter, QStringLiteral("10101000"));
    EXPECT_EQ(m.flags(), QStringLiteral("10101000"));
    // Longer: the rest is ignored and never written back.
    QString longer = QStringLiteral("0110000011111");
    // Loading replaces the earlier ticks instead of adding to them: node 0, ticked by the string
    // before, is cleared.
    m.tick_from(longer);
    EXPECT_EQ(m.flags(), QStringLiteral("01100000"));
    // A parent stored "0" with its child "1" loads as stored.
    EXPECT_FALSE(m.ticked(0));
    EXPECT_TRUE(m.ticked(1));
    // An empty catalogue reads back as an empty string.
    EXPECT_EQ(check_tree::build({}, BadRows::Refuse).model.flags(), QString());
}

TEST(CheckTree, PropagationDownAndUp)
{
    const struct {
        const char* name;
        const char* before;
        int node;
        bool state;
        const char* after;
    } cases[] = {
        {"a level-3 tick ticks its parent and grandparent", "00000000", 2, true, "11100000"},
        {"clearing the only ticked child clears parent and grandparent", "11100000", 2, false, "00000000"},
        {"the grandparent stays while another child is ticked", "11101100", 2, false, "10001100"},
        {"the parent stays while a sibling is ticked", "11110000", 3, false, "11100000"},
        {"clearing a top-level node clears its descendants only", "11111111", 0, false, "00000011"},
        {"ticking a level-2 node ticks its commands and its menu", "00000000", 1, true, "11110000"},
        {"a node without children ticks its menu", "00000000", 7, true, "00000011"},
    };
    // A node's new state goes down to its descendants; above it, an ancestor stays ticked as long
    // as one of its children is. In 11101100, clearing node 2 leaves 甲1 without a ticked child, so
    // node 1 goes too, but 甲 still has 甲2 and stays: 10001100.
    for (const auto& c : cases) {
        check_tree::Model m = model_of(QString::fromLatin1(c.before));
        const std::vector<int> changed = m.check(c.node, c.state);
        EXPECT_EQ(m.flags(), QString::fromLatin1(c.after)) << c.name;
        ASSERT_FALSE(changed.empty()) << c.name;
        EXPECT_EQ(changed.front(), c.node) << c.name;
    }
}

TEST(CheckTree, SelectAllBothWaysAndInvert)
{
    check_tree::Model m = model_of(QStringLiteral("10100000"));
    m.select_all(true);
    EXPECT_EQ(m.flags(), QStringLiteral("11111111"));
    for (int k = 0; k < m.count(); ++k) EXPECT_TRUE(m.expanded(k));
    m.select_all(false);
    EXPECT_EQ(m.flags(), QStringLiteral("00000000"));
    for (int k = 0; k < m.count(); ++k) EXPECT_FALSE(m.expanded(k));
    // Ticking b also ticks 甲1 and 甲, giving 11010000; flipping each flag by itself then leaves a
    // and 甲2 ticked under an unticked 甲.
    m.check(3, true);
    m.invert_all();
    EXPECT_EQ(m.flags(), QStringLiteral("00101111")) << "nothing spreads on an inversion";
}

TEST(CheckTree, BrokenCataloguesAreRefusedOrTheirRowsSkipped)
{
    const struct {
        const char* name;
        int row;  // 0-based
        const char* code;
        qint64 number;
        const char* refusal_part;
    } cases[] = {
        {"a code of 3 characters", 4, "010", 5, "不是2、4或6位"},
        {"a repeated code", 4, "0101", 5, "重复"},
        {"a parent that comes later", 1, "0301", 2, "上级代码“03”不在它之前"},
        {"a number out of its place", 6, "02", 9, "序号9应为7"},
    };
    for (const auto& c : cases) {
        std::vector<Row> rows = catalogue();
        rows[std::size_t(c.row)].code = QString::fromLatin1(c.code);
        rows[std::size_t(c.row)].number = c.number;
        // The refusal must name the altered row, counted from 1, even where the change also breaks
        // rows after it: with 甲1 recoded 0301, a and b lose their parent as well.
        const check_tree::Built refused = check_tree::build(rows, BadRows::Refuse);
        EXPECT_FALSE(refused.usable()) << c.name;
        EXPECT_EQ(refused.model.count(), 0) << c.name << ": nothing to tick, nothing to save";
        EXPECT_TRUE(refused.refusal.contains(QStringLiteral("第%1行").arg(c.row + 1))) << c.name;
        EXPECT_TRUE(refused.refusal.contains(QString::fromUtf8(c.refusal_part))) << refused.refusal.toStdString();
    }
    // The tree of 数据初始化 leaves such rows out and goes on (its rows carry no number check).
    std::vector<Row> rows = catalogue();
    rows[1].code = QStringLiteral("0301");  // 甲1 before any 03: out, and its commands a, b with it
    const check_tree::Built skipped = check_tree::build(rows, BadRows::Skip);
    EXPECT_TRUE(skipped.usable());
    // Skipped rows are reported by index from 0, unlike the row in a refusal. One bad code takes
    // out three of the eight rows here, which leaves five nodes.
    EXPECT_EQ(skipped.skipped, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(skipped.model.count(), 5);
}

TEST(CheckTree, TheShippedRightsCatalogueAndABrokenOne)
{
    ProgramFolder home;
    check_tree::Built shipped = check_tree::rights_catalogue();
    ASSERT_TRUE(shipped.usable()) << shipped.refusal.toStdString();
    ASSERT_EQ(shipped.model.count(), 125);
    EXPECT_EQ(shipped.model.full_path(29), QStringLiteral("系统设置\\操作员管理\\角色"));

    // With number 40 moved to 200, the row numbered 41 comes fortieth, the first place where
    // number and position differ. The catalogue is read anew on each call, so the change shows at
    // once.
    exec_sql(home.system_db(), QStringLiteral("UPDATE T_System SET 序号 = 200 WHERE 序号 = 40;"));
    EXPECT_TRUE(check_tree::rights_catalogue().refusal.contains(QStringLiteral("序号41应为40")))
        << check_tree::rights_catalogue().refusal.toStdString();
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE T_System;"));
    EXPECT_TRUE(check_tree::rights_catalogue().refusal.startsWith(QStringLiteral("权限目录无法读取")));
}

}  // namespace
