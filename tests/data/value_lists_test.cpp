/*
 * Tests value_lists::series_name_list, which answers a named list from 记录基础资料 and turns to 基础资料
 * when the first table has no rows for that name. The fixture adds rows to both tables, and the
 * tests compare the returned rows, their order and the failed state. An empty list and a failed
 * read hold no rows alike, so failed() is what separates them.
 */
#include "data/value_lists.h"

#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

// 颜色 is a list of both tables, 工作部门 only a base list (its shipped row and
// one more); the value list is stored out of its order.
class ValueLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The row of series 新增序列 has 颜色 as its name, not as its series, so it must not turn up in
        // the list 颜色. The NULL remark of 绿 is there to show that it reads as empty text.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '黑', '');
            INSERT INTO 基础资料 VALUES (2, '工作部门', '质检', '二楼');
            INSERT INTO 记录基础资料 VALUES (2, '新增序列', '颜色', '');
            INSERT INTO 记录基础资料 VALUES (3, '颜色', '蓝', '');
            INSERT INTO 记录基础资料 VALUES (1, '颜色', '红', '正');
            INSERT INTO 记录基础资料 VALUES (2, '颜色', '绿', NULL);
        )"));
    }
    // Each row as 序号 + 名称 + "/" + 备注.
    static QStringList rows(const db::RowSet& rs)
    {
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r) + "/" + rs.text(2, r);
        return out;
    }

    ProgramFolder home;
};

TEST_F(ValueLists, ValueListHidesTheBaseListOfTheSameNameAndComesInOrder)
{
    const db::RowSet colours = value_lists::series_name_list(home.system_db(), QStringLiteral("颜色"));
    ASSERT_FALSE(colours.failed());
    EXPECT_EQ(colours.fieldNames(), (QStringList{"序号", "名称", "备注"}));
    EXPECT_EQ(rows(colours), (QStringList{"1红/正", "2绿/", "3蓝/"})) << "never merged with 黑 of 基础资料";

    EXPECT_EQ(rows(value_lists::series_name_list(home.system_db(), QStringLiteral("工作部门"))),
              (QStringList{"1系统管理/系统管理员所在部门", "2质检/二楼"}))
        << "a list only the base table has";
}

TEST_F(ValueLists, AnUnknownListIsEmptyAndAFailedReadIsToldApart)
{
    const db::RowSet none = value_lists::series_name_list(home.system_db(), QStringLiteral("尺寸"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.failed());

    // 工作部门 lives in the base table, which is still there. A lookup that took the failed first read
    // for an empty one would therefore return its rows.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 记录基础资料"));
    const db::RowSet broken = value_lists::series_name_list(home.system_db(), QStringLiteral("工作部门"));
    EXPECT_TRUE(broken.failed()) << "not the base list in its place";
    EXPECT_TRUE(broken.isEmpty());
}

}  // namespace
