/*
 * Turns one picked row into cell writes and an outcome for the dialog. The public
 * ListView1_DblClick() settles the cases with nothing to write; otherwise a short-lived Commit
 * branches on window, sub-page and field, writes through set(), and ends by staying open, closing,
 * or closing with a focus target. The focus is only computed here, never moved.
 */
#include "quickentry/pick_commit.h"

#include "archive/check_set_pages.h"
#include "inspection/captions.h"
#include "platform/desktop/dialogs.h"
#include "recordsetup/report_set_steps.h"

namespace pick_commit {

namespace {

const QString kDataFieldNotice =
    QStringLiteral("批量填充，填写标志【数据】\r\r逐项填充，填写【项目设置→检验项目】序号列对应数字");

// One pick for cell i of the current layout.
class Commit {
public:
    Commit(const ShellState& shell, entry::Panel& panel, const pick_sources::Row& row)
        : shell_(shell), panel_(panel), row_(row), i_(shell.focused_cell)
    {
    }

    Outcome run()
    {
        const QString& window = shell_.window_name;
        const QString& page = shell_.sub_page;
        const QString field = entry::field_of_caption(panel_.caption(i_));

        // Name and drawing number sit in neighbouring cells, and a pick in either fills both: from
        // the name cell i and i + 1, from the number cell i and i - 1. This window's closes leave
        // the focus unmoved.
        if (window == QStringLiteral("产品要求")) {
            if (field == QStringLiteral("顾客名称")) {
                set(i_, row_.value);
            } else if (field == QStringLiteral("名称")) {
                set(i_, row_.value);
                set(i_ + 1, row_.extra);
            } else if (!shell_.drawing_number_caption.isEmpty() && field == shell_.drawing_number_caption) {
                set(i_, row_.extra);
                set(i_ - 1, row_.value);
            } else {
                set(i_, row_.value);
            }
            return close();
        }
        if (window == QStringLiteral("分发邮件")) {
            if (page == QStringLiteral("群发数据")) {
                // The entry joins both columns: value "A" and extra "B" are stored as "A\B", and
                // that whole text is what the duplicate check compares.
                if (field == QStringLiteral("收件人") || field == QStringLiteral("抄送"))
                    return guarded_append(row_.value + QStringLiteral("\\") + row_.extra);
                if (field == QStringLiteral("主题") || field == QStringLiteral("内容")) return set_and_move();
            } else if (page == QStringLiteral("人员管理")) {
                if (field == QStringLiteral("接收数据")) return guarded_append(row_.value);
                return set_and_move();
            }
            return stay();
        }
        if (window == QStringLiteral("数据记录")) return set_and_move();
        if (window == QStringLiteral("项目设置")) {
            if (page == check_set::kCatalogue) return set_and_move();
            if (page == check_set::kItems) {
                set(i_, row_.value);
                return close_and_move(4);
            }
            return stay();
        }
        if (window == QStringLiteral("报告设置")) {
            // The row goes to the fixed cells 2 and 3, whichever cell was focused, while the next
            // focus still counts from the focused one.
            if (page == report_set_steps::kTemplateList) {
                set(2, row_.value);
                set(3, row_.extra);
                return close_and_move(1);
            }
            if (page == report_set_steps::kCellMap) {
                set(i_, row_.value);
                // Cell 5 is unlocked only when cell 4 reads 检验数据; the notice then explains what
                // may be entered.
                if (field == QStringLiteral("数据字段") && panel_.text(4) == QStringLiteral("检验数据")) {
                    if (panel_.has(5)) panel_.set_locked(5, false);
                    dialogs::notice(kDataFieldNotice, dialogs::None, 3000);
                }
                return close_and_move(1);
            }
            return stay();
        }
        return stay();
    }

private:
    // A cell that does not exist (before the first, past the last) is not written.
    void set(int k, const QString& text)
    {
        if (panel_.has(k)) panel_.set_text(k, text);
    }

    Outcome guarded_append(const QString& entry)
    {
        // A cell holding "A" becomes "A;B" after picking B; an empty cell gets no separator.
        const QString old = panel_.text(i_);
        if (Isexist(entry, old)) {
            dialogs::notice(QStringLiteral("选中数据已录入"), dialogs::None, 1200);
            return stay();
        }
        set(i_, old.isEmpty() ? entry : old + QStringLiteral(";") + entry);
        return stay();
    }

    Outcome set_and_move()
    {
        set(i_, row_.value);
        return close_and_move(1);
    }

    // The focus goes to the next cell while more than `following` - 1 cells
    // follow cell i, else to the save button; the next cell whatever its state.
    Outcome close_and_move(int following) const
    {
        // With four cells and following = 1, cell 2 gives 4 > 3 and moves to cell 3, while cell 3
        // gives 4 > 4 and goes to the save button. With following = 4, cell 3 needs at least eight
        // cells to move on to cell 4.
        if (shell_.entry_cell_count > i_ + following) return {true, {Focus::Cell, i_ + 1}};
        return {true, {Focus::SaveButton, -1}};
    }

    static Outcome close() { return {true, {}}; }
    static Outcome stay() { return {}; }

    // References into the caller's objects: a Commit must not outlive the call that made it. The
    // index is copied, so all writes of one pick relate to the same cell.
    const ShellState& shell_;
    entry::Panel& panel_;
    const pick_sources::Row& row_;
    const int i_;
};

}  // namespace

bool Isexist(const QString& value, const QString& cell)
{
    // Splitting an empty text yields one empty entry, so without this line an empty value would
    // count as present.
    if (cell.isEmpty()) return false;
    // Whole entries are compared: "A" is found in "A;B" but not in "AB;C".
    return cell.split(QLatin1Char(';')).contains(value);
}

Outcome ListView1_DblClick(const ShellState& shell, entry::Panel& panel, int row_count,
                           const std::optional<pick_sources::Row>& picked)
{
    // Tested before the selection, because an empty list has none either: no rows closes the pick
    // list, no selection leaves it open.
    if (row_count <= 0) {
        dialogs::notice(QStringLiteral("没有数据，请先在相应基础资料中添加或手工录入"), dialogs::None, 1200);
        return {true, {}};
    }
    // No row selected, or no cell the pick list was opened for: nothing to take.
    if (!picked || !panel.has(shell.focused_cell)) return {};
    return Commit(shell, panel, *picked).run();
}

}  // namespace pick_commit
