/*
 * Builds the modal dialog and turns its buttons into calls. The tree is filled at the end of
 * construction, and its ticks are kept by CheckTreeWidget. 清除 collects them as full paths and
 * hands them to data_initialize::Command2_Click, which does the clearing.
 */
#include "lists/forms/frm_data_initialize.h"

#include "lists/forms/check_tree_widget.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "shell/shell_api.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

// The left edges 240, 2140 and 4040 step by 1900, so buttons 1100 wide stand 800 apart and the
// last ends at 5140, flush with the tree (240 + 4900).
QPushButton* button(const QString& name, const QString& text, int left, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    place(b, left, 6000, 1100, 400);
    return b;
}

}  // namespace

Frm_data_initialize::Frm_data_initialize(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_data_initialize"));
    setWindowTitle(QStringLiteral("数据初始化"));
    setModal(true);
    setFixedSize(to_pixels(5400), to_pixels(6700));

    shape_ = list_helpers::new_shape(this, "Shape1");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    place(tree_, 240, 240, 4900, 4900);
    list_helpers::shape_around(shape_, tree_);
    // Owned by tree_ and destroyed with it; it has to exist before treelistinput() fills it below.
    ticks_ = new CheckTreeWidget(tree_);

    auto* warning = new QLabel(QStringLiteral("注意：此操作将本软件所选数据删除掉，有重要数据建议先备份数据库"), this);
    warning->setObjectName(QStringLiteral("Label1"));
    warning->setWordWrap(true);
    place(warning, 240, 5250, 4900, 600);

    connect(button(QStringLiteral("Command1"), QStringLiteral("反选"), 240, this), &QPushButton::clicked, this,
            &Frm_data_initialize::Command1_Click);
    connect(button(QStringLiteral("Command2"), QStringLiteral("清除"), 2140, this), &QPushButton::clicked, this,
            [this] { Command2_Click(); });
    connect(button(QStringLiteral("Command3"), QStringLiteral("关闭"), 4040, this), &QPushButton::clicked, this,
            &Frm_data_initialize::Command3_Click);

    treelistinput();
}

void Frm_data_initialize::treelistinput()
{
    // Reading the table again replaces the model, so ticks the user has changed are lost.
    ticks_->set_model(data_initialize::treelistinput().model);
}

void Frm_data_initialize::Command1_Click()
{
    ticks_->invert_all();
}

data_initialize::Report Frm_data_initialize::Command2_Click()
{
    const check_tree::Model& model = ticks_->model();
    QStringList ticked;
    // A ticked node gives its own path whether or not its parent is ticked, and node order decides
    // the order of the list.
    for (int k = 0; k < model.count(); ++k)
        if (model.ticked(k)) ticked << model.full_path(k);
    const data_initialize::Report report = data_initialize::Command2_Click(main_.shell(), ticked, close_windows_);
    main_.refresh_status_bar();
    return report;
}

void Frm_data_initialize::Command3_Click()
{
    reject();
}
