/*
 * Reads the header and top-level lines of a tree list and flips its ticks; child items are not
 * looked at. The tick is column 0's check-state data, and a line with no such value has no box.
 */
#include "mainwindow/forms/tree_list_tools.h"

#include "mainwindow/list_helpers.h"

#include <QByteArray>
#include <QHeaderView>
#include <QTreeWidget>

namespace tree_list_tools {

namespace {

bool ticked(const QTreeWidgetItem* item)
{
    // A missing value reads as 0, the unchecked state, so a line without a box counts as unticked;
    // so does a partly checked one.
    return item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

}  // namespace

QStringList captions(const QTreeWidget* list)
{
    QStringList out;
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c) out << header->text(c);
    return out;
}

std::vector<int> widths(const QHeaderView* header)
{
    std::vector<int> out;
    out.reserve(std::size_t(header->count()));
    for (int c = 0; c < header->count(); ++c) out.push_back(list_helpers::to_twips(header->sectionSize(c)));
    return out;
}

bool has_ticks(const QTreeWidget* list)
{
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->data(0, Qt::CheckStateRole).isValid()) return true;
    return false;
}

std::vector<bool> ticks(const QTreeWidget* list)
{
    std::vector<bool> out;
    out.reserve(std::size_t(list->topLevelItemCount()));
    for (int r = 0; r < list->topLevelItemCount(); ++r) out.push_back(ticked(list->topLevelItem(r)));
    return out;
}

void visit_rows(const QTreeWidget* list, bool ticked_only, const ListTools::RowVisitor& visit)
{
    const int columns = list->columnCount();
    std::vector<QByteArray> texts(static_cast<std::size_t>(columns));
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        if (ticked_only && !ticked(item)) continue;
        for (int c = 0; c < columns; ++c) {
            texts[std::size_t(c)] = item->text(c).toUtf8();
            // The view points into texts, which owns the bytes. The next visited line replaces
            // them, so a visitor that keeps a cell must copy it.
            cells[std::size_t(c)] = texts[std::size_t(c)];
        }
        visit(r, cells.data(), columns);
    }
}

void invert_ticks(QTreeWidget* list)
{
    for (int r = list->topLevelItemCount() - 1; r >= 0; --r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        // Setting a state here would give the line a box.
        if (!item->data(0, Qt::CheckStateRole).isValid()) continue;
        item->setCheckState(0, ticked(item) ? Qt::Unchecked : Qt::Checked);
    }
}

}  // namespace tree_list_tools
