/*
 * Keeps the items of a QTreeWidget and the nodes of a tick model in step. An item stores its
 * node's index under Qt::UserRole and items_ holds the items in node order, so either side finds
 * the other by index. The model changes first: a user's click goes through item_changed to the
 * model, and show_ticks then draws the nodes that check returns.
 */
#include "lists/forms/check_tree_widget.h"

#include <QSignalBlocker>
#include <QTreeWidget>

CheckTreeWidget::CheckTreeWidget(QTreeWidget* tree) : QObject(tree), tree_(tree)
{
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tree_, &QTreeWidget::itemChanged, this, &CheckTreeWidget::item_changed);
}

void CheckTreeWidget::set_model(check_tree::Model model)
{
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    items_.clear();
    model_ = std::move(model);
    for (int k = 0; k < model_.count(); ++k) {
        const check_tree::Node& n = model_.node(k);
        // A parent has to come before its children in the model, because items_ holds only the
        // nodes already built: a node with parent 0 hangs under items_[0].
        auto* it = n.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items_.at(n.parent));
        it->setText(0, n.text);
        it->setData(0, Qt::UserRole, k);
        it->setData(0, Qt::UserRole + 1, n.key);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(0, model_.ticked(k) ? Qt::Checked : Qt::Unchecked);
        items_ << it;
    }
}

void CheckTreeWidget::tick_from(QString& flags)
{
    model_.tick_from(flags);
    show_all_ticks();
}

void CheckTreeWidget::select_all(bool state)
{
    model_.select_all(state);
    const QSignalBlocker quiet(tree_);
    for (int k = 0; k < model_.count(); ++k) {
        // The model's expansion is shown here too; invert_all leaves the items open or closed as
        // they are.
        items_.at(k)->setExpanded(model_.expanded(k));
        items_.at(k)->setCheckState(0, state ? Qt::Checked : Qt::Unchecked);
    }
}

void CheckTreeWidget::invert_all()
{
    model_.invert_all();
    show_all_ticks();
}

void CheckTreeWidget::item_changed(QTreeWidgetItem* item, int column)
{
    if (column != 0) return;
    const int k = item->data(0, Qt::UserRole).toInt();
    const bool state = item->checkState(0) == Qt::Checked;
    // itemChanged also comes for changes other than a tick, so a state the model already has ends
    // here.
    if (k < 0 || k >= model_.count() || model_.ticked(k) == state) return;
    show_ticks(model_.check(k, state));
}

void CheckTreeWidget::show_ticks(const std::vector<int>& nodes)
{
    const QSignalBlocker quiet(tree_);
    for (int k : nodes) items_.at(k)->setCheckState(0, model_.ticked(k) ? Qt::Checked : Qt::Unchecked);
}

void CheckTreeWidget::show_all_ticks()
{
    std::vector<int> all(std::size_t(model_.count()));
    for (int k = 0; k < model_.count(); ++k) all[std::size_t(k)] = k;
    show_ticks(all);
}
