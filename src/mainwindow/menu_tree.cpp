/*
 * Builds the menu bar as a table of plain data on the first call of tree() and answers lookups
 * from it. Small factory functions fill the fields that a group of items shares; build() adjusts
 * the few exceptions and appends the items, so push order is display order. An item is known by
 * its control array and index together, and object_name() joins the same two parts into the
 * QAction name. No command runs here: the fields only describe its steps.
 */
#include "mainwindow/menu_tree.h"

namespace menu_tree {

// The word alone decides the text: 数据备份 with Word::Execute gives "数据备份\执行", 数据压缩 with Word::None
// an empty string.
QString Item::command_path() const
{
    switch (word) {
        case Word::None:
            return QString();
        case Word::Open:
            return caption + QStringLiteral("\\打开");
        case Word::Execute:
            return caption + QStringLiteral("\\执行");
        case Word::Caption:
            return caption;
    }
    // Reached only by a value outside the enum. Without a default label a compiler can warn when a
    // new enumerator has no case.
    return QString();
}

// No two items share both array and index, so the names are unique too: system_set and 2 give
// "system_set_2".
QString Item::object_name() const
{
    return array + QLatin1Char('_') + QString::number(index);
}

namespace {

// Leaves kind at its default, Kind::Separator, which is what is_separator() tests; the caption "-"
// plays no part in that. A separator takes up an index of its array, so find() returns it like any
// other item.
Item separator(const QString& array, int index)
{
    Item it;
    it.array = array;
    it.index = index;
    it.caption = QStringLiteral("-");
    return it;
}

// A list window of 系统设置 and 常用工具: version gate first, panel 9 with
// "\打开", rights, then panel 4 emptied and picturevisual.
Item list_window(const QString& array, int index, const QString& caption, const QString& window, bool overlay)
{
    Item it;
    it.array = array;
    it.index = index;
    it.caption = caption;
    it.kind = Kind::ListWindow;
    it.target = window;
    it.gate = Gate::BeforeOverlay;
    it.hide_overlay = overlay;
    it.word = Word::Open;
    it.right_check = true;
    it.after = After::ClearDrawing;
    it.needs_registration = true;
    return it;
}

// Fills an item of the system_safe_set array. Gate and overlay keep their defaults, so unless the
// caller changes them no version test runs and the overlay is left alone. The two checks are
// independent: 系统选项 has the rights check without the administrator check, 更改密码 has neither.
Item dialog(const QString& caption, int index, const QString& window, Word word, bool right, bool admin)
{
    Item it;
    it.array = QStringLiteral("system_safe_set");
    it.index = index;
    it.caption = caption;
    it.kind = Kind::Dialog;
    it.target = window;
    it.word = word;
    it.right_check = right;
    it.admin_check = admin;
    it.needs_registration = true;
    return it;
}

// A maintenance command of 系统设置: the overlay is hidden first.
Item maintenance(int index, const QString& caption, const QString& operation, Word word, bool admin)
{
    // Gate, right_check and needs_registration keep their defaults, so the administrator check is
    // the only restriction that such an item can carry.
    Item it;
    it.array = QStringLiteral("system_data_input");
    it.index = index;
    it.caption = caption;
    it.kind = Kind::Command;
    it.target = operation;
    it.hide_overlay = true;
    it.word = word;
    it.admin_check = admin;
    return it;
}

// An item of 常用工具: version gate, panel 9 the bare caption, no rights here.
Item tool(int index, const QString& caption, const QString& operation, bool registered)
{
    Item it;
    it.array = QStringLiteral("caozhuo");
    it.index = index;
    it.caption = caption;
    it.kind = Kind::Command;
    it.target = operation;
    it.gate = Gate::BeforeOverlay;
    it.word = Word::Caption;
    it.needs_registration = registered;
    return it;
}

// A hidden item still holds its index and its place in the menu; build() gives it an empty target,
// as it has no action.
Item use_tool(int index, const QString& caption, const QString& operation, bool hidden)
{
    Item it;
    it.array = QStringLiteral("use_tool");
    it.index = index;
    it.caption = caption;
    it.kind = hidden ? Kind::Hidden : Kind::Command;
    it.target = operation;
    it.gate = Gate::BeforeOverlay;
    it.word = Word::Open;
    return it;
}

// An item of 记录管理: overlay, version gate, "\打开", rights; its own steps
// follow in the record-management rules.
Item record(int index, const QString& caption, const QString& window, After after)
{
    Item it;
    it.array = QStringLiteral("product_report");
    it.index = index;
    it.caption = caption;
    it.kind = Kind::ListWindow;
    it.target = window;
    // Unlike in list_window(), the overlay is already hidden when the version check runs.
    it.gate = Gate::AfterOverlay;
    it.hide_overlay = true;
    it.word = Word::Open;
    it.right_check = true;
    it.after = after;
    it.needs_registration = true;
    return it;
}

Item help(int index, const QString& caption, const QString& operation, Kind kind = Kind::Command)
{
    Item it;
    it.array = QStringLiteral("help_other");
    it.index = index;
    it.caption = caption;
    it.kind = kind;
    it.target = operation;
    it.word = Word::Open;
    // Only a dialog such as 关于 waits for a registered window; the plain help commands are enabled
    // without one.
    it.needs_registration = kind == Kind::Dialog;
    return it;
}

// Both zoom items use index 0, so the array name must tell them apart: big_0 and small_0. Word
// stays None, so panel 9 is not set.
Item zoom(const QString& array, const QString& caption, const QString& operation)
{
    Item it;
    it.array = array;
    it.index = 0;
    it.caption = caption;
    it.kind = Kind::Command;
    it.target = operation;
    it.needs_registration = true;
    return it;
}

// An index is the element's number in its control array, not a running count: one menu mixes
// several arrays, and gaps such as system_safe_set 2 are kept. Renumbering an item changes its
// object name and what find() returns for it.
std::vector<Menu> build()
{
    const QString ss = QStringLiteral("system_set");
    const QString sdi = QStringLiteral("system_data_input");
    const QString pr = QStringLiteral("product_report");
    const QString ho = QStringLiteral("help_other");

    Menu system{QStringLiteral("menu_system"), QStringLiteral("系统设置"), true, {}};
    system.items.push_back(
        list_window(ss, 0, QStringLiteral("系统基础数据"), QStringLiteral("Frm_system_base_set"), true));
    system.items.push_back(list_window(ss, 1, QStringLiteral("顾客名称"), QStringLiteral("Frm_system_customer"), true));
    // Adjusted before the push, because push_back stores a copy and a later change to the local
    // variable would be lost.
    Item require = list_window(ss, 2, QStringLiteral("产品要求"), QStringLiteral("Frm_system_product_require"), true);
    require.series_refresh_before_right = true;
    system.items.push_back(require);
    Item colour = list_window(ss, 3, QStringLiteral("颜色设置"), QStringLiteral("Frm_system_colour"), true);
    // list_window() switches the rights check on, so a window that opens without it must switch it
    // off again.
    colour.right_check = false;
    colour.clear_path_before_action = true;
    system.items.push_back(colour);
    system.items.push_back(separator(ss, 4));
    system.items.push_back(
        dialog(QStringLiteral("数据初始化"), 1, QStringLiteral("Frm_data_initialize"), Word::Execute, true, true));
    Item operators = dialog(QStringLiteral("操作员管理"), 3, QStringLiteral("frm_safe_CZY"), Word::Open, true, true);
    operators.gate = Gate::OperatorVersion;
    system.items.push_back(operators);
    system.items.push_back(
        dialog(QStringLiteral("更改密码"), 4, QStringLiteral("frm_safe_MMXG"), Word::Execute, false, false));
    system.items.push_back(
        dialog(QStringLiteral("系统选项"), 5, QStringLiteral("Frm_system_option"), Word::Execute, true, false));
    system.items.push_back(separator(sdi, 2));
    Item log = list_window(sdi, 3, QStringLiteral("使用日志"), QStringLiteral("Frm_safe_use_Record"), true);
    // Replaces the BeforeOverlay that list_window() set, so here the overlay is hidden first; the
    // administrator check comes on top of the rights check.
    log.gate = Gate::AfterOverlay;
    log.admin_check = true;
    system.items.push_back(log);
    system.items.push_back(
        maintenance(4, QStringLiteral("数据备份"), QStringLiteral("data_backup"), Word::Execute, false));
    // Restore and compaction replace whole databases: administrators only.
    system.items.push_back(
        maintenance(5, QStringLiteral("数据还原"), QStringLiteral("data_restore"), Word::Open, true));
    system.items.push_back(
        maintenance(6, QStringLiteral("数据压缩"), QStringLiteral("data_compact"), Word::None, true));
    system.items.push_back(separator(sdi, 7));
    system.items.push_back(maintenance(8, QStringLiteral("退出系统"), QStringLiteral("exit"), Word::Open, false));

    Menu tools{QStringLiteral("menu_caozhuo"), QStringLiteral("常用工具"), true, {}};
    tools.items.push_back(tool(0, QStringLiteral("上移一行"), QStringLiteral("Cmd_up_Click"), true));
    tools.items.push_back(tool(1, QStringLiteral("下移一行"), QStringLiteral("Cmd_down_Click"), true));
    tools.items.push_back(tool(2, QStringLiteral("数据导入"), QStringLiteral("data_import"), true));
    tools.items.push_back(tool(3, QStringLiteral("数据导出"), QStringLiteral("data_export"), true));
    tools.items.push_back(tool(4, QStringLiteral("数据反选"), QStringLiteral("data_invert"), true));
    tools.items.push_back(tool(5, QStringLiteral("列宽设置"), QStringLiteral("column_width_save"), true));
    tools.items.push_back(tool(6, QStringLiteral("隐藏工具栏"), QStringLiteral("toolbar"), false));
    tools.items.push_back(separator(QStringLiteral("caozhuo"), 7));
    // The caption 列宽设置 occurs twice in this menu: caozhuo 5 runs column_width_save, while this one
    // is hidden. A caption therefore does not identify an item.
    tools.items.push_back(use_tool(0, QStringLiteral("列宽设置"), QString(), true));
    tools.items.push_back(use_tool(1, QStringLiteral("客户端设置"), QString(), true));
    tools.items.push_back(use_tool(2, QStringLiteral("程序修复"), QString(), true));
    tools.items.push_back(use_tool(3, QStringLiteral("计算器"), QStringLiteral("calculator"), false));
    tools.items.push_back(use_tool(4, QStringLiteral("记事本"), QStringLiteral("notepad"), false));
    tools.items.push_back(separator(QStringLiteral("use_tool"), 5));
    Item mail =
        list_window(QStringLiteral("use_tool"), 6, QStringLiteral("分发邮件"), QStringLiteral("Frm_mail_man"), false);
    tools.items.push_back(mail);

    Menu records{QStringLiteral("menu_report"), QStringLiteral("记录管理"), true, {}};
    records.items.push_back(record(0, QStringLiteral("数据记录"), QStringLiteral("Frm_product_name"), After::None));
    records.items.push_back(separator(pr, 1));
    records.items.push_back(record(2, QStringLiteral("项目设置"), QStringLiteral("Frm_size_check_set"), After::None));
    records.items.push_back(record(3, QStringLiteral("表结构设置"), QStringLiteral("Frm_size_name_set"), After::None));
    records.items.push_back(record(4, QStringLiteral("报告设置"), QStringLiteral("Frm_size_wordreport"), After::None));
    records.items.push_back(
        record(5, QStringLiteral("记录基础数据"), QStringLiteral("Frm_size_base_set"), After::None));

    Menu helpmenu{QStringLiteral("menu_help"), QStringLiteral("帮助"), true, {}};
    helpmenu.items.push_back(help(1, QStringLiteral("使用帮助"), QStringLiteral("help")));
    helpmenu.items.push_back(help(2, QStringLiteral("在线帮助"), QStringLiteral("online_help")));
    helpmenu.items.push_back(separator(ho, 3));
    helpmenu.items.push_back(help(5, QStringLiteral("检查更新"), QStringLiteral("check_update")));
    helpmenu.items.push_back(separator(ho, 6));
    helpmenu.items.push_back(help(7, QStringLiteral("关于"), QStringLiteral("frmAbout"), Kind::Dialog));

    // The record window's picture menu; hidden in the menu bar, it runs no frame.
    Menu zoommenu{QStringLiteral("big_small"), QStringLiteral("放大缩小"), false, {}};
    zoommenu.items.push_back(zoom(QStringLiteral("big"), QStringLiteral("放大"), QStringLiteral("big_Click")));
    zoommenu.items.push_back(zoom(QStringLiteral("small"), QStringLiteral("缩小"), QStringLiteral("small_Click")));

    return {system, tools, records, helpmenu, zoommenu};
}

}  // namespace

const std::vector<Menu>& tree()
{
    // A local static is initialised once, on first use, even when several threads arrive together.
    // References to the tree and pointers from find() stay valid until the static is destroyed at
    // program exit.
    static const std::vector<Menu> menus = build();
    return menus;
}

// Searches the menus in order: help_other 5 finds 检查更新, help_other 4 gives nullptr. Separators and
// hidden items are found too, so a caller that wants to run the item has to look at its kind.
const Item* find(const QString& array, int index)
{
    for (const Menu& m : tree())
        for (const Item& it : m.items)
            if (it.array == array && it.index == index) return &it;
    return nullptr;
}

}  // namespace menu_tree
