// Quick entry in the real main window: a double-click on an entry cell.
#include "inspection/captions.h"
#include "lists/forms/frm_system_colour.h"
#include "lists/forms/frm_system_product_require.h"
#include "quickentry/forms/frm_system_input.h"
#include "support/drawing_fixture.h"
#include "support/list_window_fixture.h"
#include "support/modal.h"

#include <QLabel>
#include <QPushButton>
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

// In the record window of drawing A1 the time and the folder come by a
// double-click, and a measured item refuses.
class QuickEntryRecordRoad : public ListWindowTest {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        ListWindowTest::SetUp();
    }
    void TearDown() override
    {
        ListWindowTest::TearDown();
        wallclock::set_now(QDateTime());
    }
};

TEST_F(QuickEntryRecordRoad, StampsAndRefusals)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    const int item = main->shell().column_counts.header;  // the first inspection item
    int folder = -1;
    for (int i = 0; i < main->shell().entry_cell_count; ++i) {
        const QString caption = main->Label1(i)->text();
        if (caption.endsWith(QStringLiteral(")文件夹路径"))) folder = i;
    }
    ASSERT_GE(folder, 0);
    rec.clear();
    rec.files = {QStringLiteral("/srv/records")};
    QTest::mouseDClick(main->Text1(folder), Qt::LeftButton);
    EXPECT_EQ(main->Text1(folder)->text(), QStringLiteral("/srv/records"));
    EXPECT_EQ(main->shell().command_path, QString());

    rec.clear();
    QTest::mouseDClick(main->Text1(item), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("数据录入区数字不支持快速录入"));
    EXPECT_EQ(rec.last()->timeout_ms, 1800);
}


// In 产品要求 a double-click on 要求 opens the pick list of the value list 要求
// beside the cell; a double-click on a value writes it into the cell and
// closes the list, the typing staying in the cell.
class QuickEntryPickRoad : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (1, '要求', '镀锌', '常用'), (2, '要求', '发黑', NULL);
        )");
    }
};

TEST_F(QuickEntryPickRoad, APickedValueFillsTheCell)
{
    ASSERT_TRUE(open<Frm_system_product_require>("system_set_2"));
    int i = -1;
    for (int k = 0; k < main->shell().entry_cell_count; ++k)
        if (entry::field_of_caption(main->Label1(k)->text()) == QStringLiteral("要求")) i = k;
    ASSERT_GE(i, 0);
    main->Text1(i)->setFocus();
    QStringList shown;
    QString title;
    const bool opened = with_modal<Frm_system_input>(
        [&] { QTest::mouseDClick(main->Text1(i), Qt::LeftButton); },
        [&](Frm_system_input& pick) {
            title = pick.windowTitle();
            QTreeWidget* list = pick.ListView1();
            for (int r = 0; r < list->topLevelItemCount(); ++r) shown << list->topLevelItem(r)->text(1);
            EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
            const QPoint at = list->visualItemRect(list->topLevelItem(1)).center();
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
    ASSERT_TRUE(opened) << rec.texts().join('|').toStdString();
    QApplication::processEvents();
    EXPECT_EQ(title, QStringLiteral("要求录入"));
    EXPECT_EQ(shown, (QStringList{"镀锌", "发黑"}));
    EXPECT_EQ(main->Text1(i)->text(), QStringLiteral("发黑"));
    EXPECT_EQ(main->shell().command_path, QString());
    EXPECT_EQ(main->focusWidget(), main->Text1(i));  // 产品要求 keeps the typing in the cell
}

}  // namespace
