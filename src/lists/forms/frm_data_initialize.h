// The modal dialog 数据初始化: the tree of data sets, 反选, 清除 and 关闭.
#pragma once

#include "lists/data_initialize.h"

#include <QDialog>

#include <functional>

class ShellApi;
class CheckTreeWidget;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class Frm_data_initialize : public QDialog {
    Q_OBJECT
public:
    explicit Frm_data_initialize(ShellApi& main, QWidget* parent = nullptr);

    // What closes the open child windows before the run deletes their rows.
    void set_close_windows(std::function<void()> close_windows) { close_windows_ = std::move(close_windows); }

    void treelistinput();
    void Command1_Click();                     // 反选
    data_initialize::Report Command2_Click();  // 清除
    void Command3_Click();                     // 关闭

    QTreeWidget* TreeView1() const { return tree_; }
    CheckTreeWidget* ticks() const { return ticks_; }

private:
    ShellApi& main_;
    std::function<void()> close_windows_;
    QTreeWidget* tree_ = nullptr;
    CheckTreeWidget* ticks_ = nullptr;
    QFrame* shape_ = nullptr;
};
