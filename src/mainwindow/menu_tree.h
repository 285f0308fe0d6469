// The menu bar of the main window as data: every top menu and item in display
// order, with the steps of the command frame that each item runs and what it
// opens or does.
#pragma once

#include <QString>

#include <vector>

namespace menu_tree {

// What status panel 9 holds while the command runs.
enum class Word {
    None,     // panel 9 is not set
    Open,     // caption + "\打开"
    Execute,  // caption + "\执行"
    Caption,  // the caption alone
};

// The version test of an item.
enum class Gate {
    None,
    BeforeOverlay,    // version_check first, before the choice overlay is hidden
    AfterOverlay,     // version_check right after the overlay is hidden
    OperatorVersion,  // the own comparison of 操作员管理, after the rights checks
};

// What follows a successful action.
enum class After {
    None,
    ClearDrawing,   // status panel 4 emptied, then picturevisual
    Picturevisual,  // picturevisual only
};

enum class Kind {
    Separator,
    ListWindow,  // a modeless child window, opened as a fresh instance
    Dialog,      // a modal dialog; the command waits until it closes
    Command,     // an operation of the main window, a tool or a maintenance command
    Hidden,      // present but never shown, no action
};

struct Item {
    QString array;    // the control array: system_set, system_safe_set, ...
    int index = 0;    // the element index inside the array
    QString caption;  // "-" for a separator
    Kind kind = Kind::Separator;
    // The window class (ListWindow, Dialog, and the windows of 记录管理) or the
    // name of the operation (Command) that the item runs.
    QString target;

    Gate gate = Gate::None;
    bool hide_overlay = false;
    Word word = Word::None;
    bool right_check = false;
    bool admin_check = false;
    After after = After::None;
    bool series_refresh_before_right = false;  // 产品要求
    bool clear_path_before_action = false;     // 颜色设置
    // The action is supplied by a window or an operation of another part of
    // the program; the item stays disabled until it is registered.
    bool needs_registration = false;

    bool is_separator() const { return kind == Kind::Separator; }
    // The text that panel 9 holds while the command runs (empty for Word::None).
    QString command_path() const;
    // The objectName of the item's QAction: array + "_" + index.
    QString object_name() const;
};

struct Menu {
    QString name;     // objectName of the top menu: menu_system, menu_caozhuo, ...
    QString caption;  // 系统设置, 常用工具, ...
    bool visible = true;
    std::vector<Item> items;
};

// The whole tree, in display order.
const std::vector<Menu>& tree();

// The item of a control array at an index; nullptr for an index that the array
// does not have.
const Item* find(const QString& array, int index);

}  // namespace menu_tree
