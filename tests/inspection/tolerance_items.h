// Drawing A1's inspection items for the classification tests: 外径 10 with
// tolerances, the text item ▲外观 with its value list (合格, 轻微划伤), 长度 10
// and 孔距 without a base value; items are record columns 4-7 (header 炉号,
// 班次; footer 检验员).
#pragma once

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "shell/shell_state.h"
#include "support/drawing_fixture.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace tolerance_items {

// Red sits in the lowest byte and blue in the third: 8421631 is 0x8080FF, that is red 255, green
// 128, blue 128, and 16744576 is 0xFF8080, the same shade towards blue.
constexpr int kRed = 255, kLightRed = 8421631, kLightBlue = 16744576, kBlue = 16711680;  // shipped class colours

class Classification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each item gives its base value, then the upper limit, upper inner limit, lower inner
        // limit and lower limit as offsets from it. For 外径 a reading of 10.06 passes 10.00 + 0.05
        // and is class 2, 10.11 passes 10.00 + 0.10 and is class 3, while 10.05 itself is still
        // class 0.
        fixture::add_drawing(
            home, {QStringLiteral("S1"),
                   QStringLiteral("轴"),
                   QStringLiteral("A1"),
                   3,
                   {{QStringLiteral("炉号")}, {QStringLiteral("班次")}},
                   {{QStringLiteral("检验员")}},
                   {{QStringLiteral("外径"), QString(), QStringLiteral("10.00"), QStringLiteral("+0.10"),
                     QStringLiteral("+0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.10")},
                    {QStringLiteral("外观"), QStringLiteral("▲"), QStringLiteral("0"), QStringLiteral("0"),
                     QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
                    {QStringLiteral("长度"), QString(), QStringLiteral("10"), QStringLiteral("0.1"),
                     QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")},
                    {QStringLiteral("孔距"), QString(), QString(), QStringLiteral("0.1"), QStringLiteral("0.05"),
                     QStringLiteral("-0.05"), QStringLiteral("-0.1")}}});
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) "
                                                  "VALUES (1, '外观', '合格', ''), (2, '外观', '轻微划伤', '');"));
        // The first item's column is the header count plus 2, so these counts must match the
        // fields given to add_drawing above; column 8 already lies past the last item.
        shell.column_counts = {2, 4, 1};  // items are record columns 4-7
        const QString sys = home.system_db();
        items = accessfield::select_rows(sys, accessfield::keys::kInspectionItems, QStringLiteral("A1"),
                                         accessfield::ReadContext());
        colours = accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(), accessfield::ReadContext());
        db::Connection c = fun_ml::connect(sys);
        list = c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                       {QStringLiteral("外观")});
        // A fatal failure here keeps the test body from running, so no test classifies against an
        // incomplete item table or value list.
        ASSERT_EQ(items.recordCount(), 4);
        ASSERT_EQ(list.recordCount(), 2);
    }

    ProgramFolder home;
    ShellState shell;
    db::RowSet items, colours, list;
    dialogs::Recorder rec;
};

}  // namespace tolerance_items
