/*
 * Decides which list of the current window has its ticks inverted, and in which modes. target_of
 * turns window and sub-page into a Target without touching any state, and data_invert acts on it:
 * a notice, silence, or the inversion through the ListTools it is given.
 */
#include "exchange/data_invert.h"

#include "platform/desktop/dialogs.h"

namespace tick_invert {

namespace {

const QString kList1 = QStringLiteral("ListView1");
const QString kDeleteOnly = QStringLiteral("选择删除才可反选");
const QString kAddOrDelete = QStringLiteral("选择新增或删除才可反选");
const QString kAdd = QStringLiteral("新增");
const QString kDelete = QStringLiteral("删除");

// The common case: inversion is allowed in delete mode alone, on ListView1 unless another list is
// named.
Target in_delete(const QString& list = kList1)
{
    return {Target::Invert, list, {kDelete}, kDeleteOnly};
}

}  // namespace

// 数据记录 with 过程参数 gives ListView2 in delete mode, and with an unlisted sub-page it gives Nothing. A
// window that matches no branch falls to the default Target, whose kind is Unsupported.
Target target_of(const QString& window, const QString& sub_page)
{
    static const QStringList kDeleteWindows = {QStringLiteral("系统基础数据"), QStringLiteral("顾客名称"),
                                               QStringLiteral("产品要求"),     QStringLiteral("使用日志"),
                                               QStringLiteral("项目设置"),     QStringLiteral("表结构设置"),
                                               QStringLiteral("报告设置"),     QStringLiteral("记录基础数据")};
    if (kDeleteWindows.contains(window)) return in_delete();
    if (window == QStringLiteral("分发邮件")) {
        if (sub_page == QStringLiteral("超差数据") || sub_page == QStringLiteral("群发数据"))
            return {Target::Invert, kList1, {kAdd, kDelete}, kAddOrDelete};
        if (sub_page == QStringLiteral("人员管理")) return in_delete();
        return {Target::Nothing, {}, {}, {}};
    }
    if (window == QStringLiteral("数据记录")) {
        // The empty mode list lets the inversion run in any operation, so no refusal text is
        // needed.
        if (sub_page == QStringLiteral("检验记录")) return {Target::Invert, kList1, {}, {}};
        if (sub_page == QStringLiteral("过程参数")) return in_delete(QStringLiteral("ListView2"));
        return {Target::Nothing, {}, {}, {}};
    }
    return {};
}

void data_invert(const ShellState& shell, ListTools* lists)
{
    const Target t = target_of(shell.window_name, shell.sub_page);
    switch (t.kind) {
        case Target::Unsupported:
            dialogs::notice(QStringLiteral("当前窗口不支持本操作"), dialogs::None, 1800);
            return;
        case Target::Nothing:
            return;
        case Target::Invert:
            break;
    }
    // An empty mode list must be tested first, since contains would fail on it and refuse every
    // operation. On 群发数据, for example, 新增 and 删除 pass and any other operation shows the refusal.
    if (!t.modes.isEmpty() && !t.modes.contains(shell.current_operation)) {
        dialogs::notice(t.refusal, dialogs::None, 1200);
        return;
    }
    // A window without lists, or without the named list, is passed over with no notice.
    if (lists && lists->has_list(t.list)) lists->invert_ticks(t.list);
}

}  // namespace tick_invert
