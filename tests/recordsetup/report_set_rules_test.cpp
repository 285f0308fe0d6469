// The live check of 报告设置 on 模板清单 when a pick list fills the product's
// name and drawing number together, against a typed change.
#include "entry/fake_panel.h"
#include "platform/desktop/dialogs.h"
#include "quickentry/pick_commit.h"

#include <gtest/gtest.h>

namespace {

const QStringList kFields = {"序号", "系列", "名称", "零件号", "报告模板", "备注"};
const QStringList kFilled = {"1", "S1", "轴", "D1", "r.docx", "x"};

class ReportSetTemplateList : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.window_name = QStringLiteral("报告设置");
        shell.sub_page = QStringLiteral("模板清单");
        shell.drawing_number_caption = QStringLiteral("零件号");
    }

    ShellState shell;
    dialogs::Recorder rec;
};

// The pick writes the name and the drawing as one pair: a template and a
// remark already there stay, in 新增 and in 修改, from either cell.
TEST_F(ReportSetTemplateList, APickOfNameAndDrawingKeepsTheCellsAfterThem)
{
    for (const EntryMode mode : {EntryMode::Add, EntryMode::Modify}) {
        for (const int cell : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", cell " << cell);
            shell.mode = mode;
            FakePanel panel(shell, kFields);
            panel.fill(kFilled);
            shell.focused_cell = cell;
            shell.command_path = QStringLiteral("打开");  // the pick list is open
            pick_commit::ListView1_DblClick(shell, panel, 3, pick_sources::Row{"7", "套", "D7"});
            EXPECT_EQ(panel.texts, QStringList({"1", "S1", "套", "D7", "r.docx", "x"}));
        }
    }
}

// A name typed anew still empties what follows it.
TEST_F(ReportSetTemplateList, ATypedNameEmptiesTheCellsAfterIt)
{
    shell.mode = EntryMode::Add;
    FakePanel panel(shell, kFields);
    panel.fill(kFilled);
    panel.change(2, QStringLiteral("套"));
    EXPECT_EQ(panel.texts, QStringList({"1", "S1", "套", "", "", ""}));
}

}  // namespace
