// The list base's tick boxes in mode 新增, for a window whose lines are ticked
// to be sent: every line that enters the list in that mode takes an empty box,
// a moved line leaves its tick behind, and modes 查询/修改 show none.
#include "lists/forms/frm_system_base_set.h"

#include "support/list_window_fixture.h"

#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class TickingBaseSet : public Frm_system_base_set {
public:
    using Frm_system_base_set::Frm_system_base_set;

protected:
    bool ticks_in_add_mode() const override { return true; }
};

class TicksInAddMode : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (3, '新增序列', '颜色', '');
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 基础资料 VALUES (2, '颜色', '绿', '');
            INSERT INTO 基础资料 VALUES (3, '颜色', '蓝', '');
        )");
    }
    // "" no box, "0" an empty box, "1" ticked, line by line.
    static QString boxes(const QTreeWidget* list)
    {
        QString out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QVariant v = list->topLevelItem(r)->data(0, Qt::CheckStateRole);
            out += !v.isValid()               ? QStringLiteral("-")
                   : v.toInt() == Qt::Checked ? QStringLiteral("1")
                                              : QStringLiteral("0");
        }
        return out;
    }
};

TEST_F(TicksInAddMode, LinesEnteringTheListInAddModeTakeEmptyBoxes)
{
    TickingBaseSet w(*main, &events->panel());
    w.Combo1()->setCurrentIndex(w.Combo1()->findText(QStringLiteral("颜色")));
    w.select_mode(0);
    QTreeWidget* list = w.ListView1();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(boxes(list), QStringLiteral("000"));

    // A ticked line moved up comes back unticked; its neighbours keep theirs.
    tick(list, 2);
    tick(list, 0);
    select(list, 2);
    w.Cmd_up_Click();
    EXPECT_EQ(column(list, 2), (QStringList{"红", "蓝", "绿"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(boxes(list), QStringLiteral("100"));

    // A saved line appended to the list.
    saving::SaveOutcome added;
    added.result = SaveResult::Saved;
    added.list_change = saving::ListChange::Append;
    added.row.texts = {"4", "颜色", "黑", ""};
    w.apply_saved(added);
    EXPECT_EQ(boxes(list), QStringLiteral("1000"));
    EXPECT_EQ(w.ticks(), (std::vector<bool>{true, false, false, false}));

    struct Case {
        int mode;
        const char* shown;
    } cases[] = {{2, "----"}, {3, "0000"}, {0, "000"}};  // 新增 reads the list afresh
    for (const Case& c : cases) {
        w.select_mode(c.mode);
        EXPECT_EQ(boxes(list), QString::fromLatin1(c.shown)) << c.mode;
    }
}

}  // namespace
