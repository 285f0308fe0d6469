// Drawing A1's inspection items for the classification tests: 外径 10 with
// tolerances, the text item ▲外观 with its value list (合格, 轻微划伤), 长度 10
// and 孔距 without a base value; items are record columns 4-7.
#pragma once

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace tolerance_items {

constexpr int kRed = 255, kLightRed = 8421631, kLightBlue = 16744576, kBlue = 16711680;  // shipped class colours

class Classification : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 图号, 系列)
              VALUES (1, '外径', '', '10.00', '+0.10', '+0.05', '-0.05', '-0.10', 'A1', 'S1'),
                     (2, '外观', '▲', '0', '0', '0', '0', '0', 'A1', 'S1'),
                     (3, '长度', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (4, '孔距', '', '', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1');
            INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) VALUES (1, '外观', '合格', ''), (2, '外观', '轻微划伤', '');
        )"));
        shell.column_counts = {2, 4, 1};  // items are record columns 4-7
        const QString sys = home.system_db();
        items = accessfield::select_rows(sys, QStringLiteral("sizebase_data"), QStringLiteral("A1"));
        colours = accessfield::select_rows(sys, QStringLiteral("颜色设置"), QString());
        db::Connection c = fun_ml::connect(sys);
        list = c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                       {QStringLiteral("外观")});
        ASSERT_EQ(items.recordCount(), 4);
        ASSERT_EQ(list.recordCount(), 2);
    }

    ProgramFolder home;
    ShellState shell;
    db::RowSet items, colours, list;
    dialogs::Recorder rec;
};

}  // namespace tolerance_items
