// Quick entry in the real main window: a double-click on an entry cell.
#include "lists/forms/frm_system_colour.h"
#include "support/list_window_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class QuickEntryRoad : public ListWindowTest {};

// A colour cell of 颜色设置 takes the colour chosen for it as its background,
// and only that: its text stays and the status panel of the command ends empty.
TEST_F(QuickEntryRoad, DoubleClickedColourCellTakesTheChosenColour)
{
    ASSERT_TRUE(open<Frm_system_colour>("system_set_3"));
    ASSERT_EQ(main->shell().window_name, QStringLiteral("颜色设置"));
    ASSERT_GT(main->row_count(), 2);
    QLineEdit* cell = main->Text1(2);
    ASSERT_TRUE(cell->isVisible());
    const QString text = cell->text();
    rec.colours = {255};
    QTest::mouseDClick(cell, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls.at(0).kind, QStringLiteral("colour"));
    EXPECT_EQ(events->background(2), 255);
    EXPECT_EQ(cell->text(), text);
    EXPECT_EQ(main->shell().focused_cell, 2);
    EXPECT_EQ(main->shell().command_path, QString());

    // A cancelled chooser changes nothing.
    rec.calls.clear();
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(events->background(2), 255);
}

}  // namespace
