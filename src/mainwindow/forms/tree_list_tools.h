// The list tools' questions answered over a QTreeWidget list of a window: its
// header captions and widths, its lines and their ticks. The windows that
// offer ListTools answer for each of their tree lists through these.
#pragma once

#include "shell/list_tools.h"

#include <QStringList>

#include <vector>

class QHeaderView;
class QTreeWidget;

namespace tree_list_tools {

QStringList captions(const QTreeWidget* list);
// The width of every header section in whole twips (a hidden section is 0).
std::vector<int> widths(const QHeaderView* header);
// Whether a line of the list shows a tick box.
bool has_ticks(const QTreeWidget* list);
std::vector<bool> ticks(const QTreeWidget* list);
void visit_rows(const QTreeWidget* list, bool ticked_only, const ListTools::RowVisitor& visit);
// Every line with a tick box has its tick inverted; a line without one keeps none.
void invert_ticks(QTreeWidget* list);

}  // namespace tree_list_tools
