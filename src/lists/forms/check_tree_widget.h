// A tick-box tree model shown in a QTreeWidget: one item per node, the
// user's ticks spread through the model and come back to the items with the
// widget's signals blocked, so that no tick set by code raises another.
#pragma once

#include "lists/check_tree.h"

#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;

class CheckTreeWidget : public QObject {
    Q_OBJECT
public:
    explicit CheckTreeWidget(QTreeWidget* tree);

    // Builds the items of the model: check boxes, lines from the roots, no
    // editing of the texts; every item collapsed.
    void set_model(check_tree::Model model);
    const check_tree::Model& model() const { return model_; }
    QTreeWidget* tree() const { return tree_; }
    QTreeWidgetItem* item(int index) const { return items_.at(index); }

    // Ticks from a text of "0"/"1" (padded in place), nothing spreads.
    void tick_from(QString& flags);
    // 全选 and 反选 over every node.
    void select_all(bool state);
    void invert_all();

private:
    void item_changed(QTreeWidgetItem* item, int column);
    void show_ticks(const std::vector<int>& nodes);
    void show_all_ticks();

    QTreeWidget* tree_;
    check_tree::Model model_;
    QList<QTreeWidgetItem*> items_;
};
