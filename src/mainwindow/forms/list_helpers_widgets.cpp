/*
 * Applies layout values in twips to real Qt widgets and adds header styling and keyboard opening
 * to lists. The functions are independent of each other and keep their state on the widgets: the
 * flat look is a property of the header, and the key handler is an event filter owned by its list.
 * Trees and tables are told apart by qobject_cast, and other widgets are left unchanged.
 */
#include "mainwindow/forms/list_helpers_widgets.h"

#include "mainwindow/list_helpers.h"

#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace list_helpers {

void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(to_pixels(left), to_pixels(top), to_pixels(width), to_pixels(height));
}

QFrame* new_shape(QWidget* parent, const char* object_name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(object_name));
    f->setFrameShape(QFrame::Box);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

namespace {

// Turns Enter (and Space) on a list's current row into its double click.
class OpenKeys : public QObject {
public:
    // The list becomes the parent, so the filter is deleted together with it and needs no other
    // owner.
    OpenKeys(QAbstractItemView* list, std::function<void()> open, bool with_space)
        : QObject(list), open_(std::move(open)), with_space_(with_space)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false hands the event on to the list, so every key not handled here keeps its
        // usual effect.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier and must still pass, while Ctrl+Enter or
        // Shift+Space is left to the list.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter && !(with_space_ && key->key() == Qt::Key_Space)) return false;
        auto* list = qobject_cast<QAbstractItemView*>(watched);
        if (!list) return false;
        const QModelIndex current = list->currentIndex();
        if (!current.isValid()) return false;
        // The current row can be unselected, for instance after a Ctrl+click. A row already
        // selected is not touched, so a multiple selection survives.
        if (QItemSelectionModel* s = list->selectionModel(); s && !s->isSelected(current))
            s->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (open_) open_();
        // Consumes the key, so the view does not act on it a second time.
        return true;
    }

private:
    std::function<void()> open_;
    bool with_space_;
};

const char* const kFlat = "quenvor_flat_header";

QHeaderView* header_of(const QWidget* list)
{
    if (auto* tree = qobject_cast<const QTreeView*>(list)) return tree->header();
    if (auto* table = qobject_cast<const QTableView*>(list)) return table->horizontalHeader();
    return nullptr;
}

}  // namespace

void listview_header_flat(QWidget* list)
{
    QHeaderView* header = header_of(list);
    if (!header) return;
    // A header never toggled has no such property, which reads as false, so the first call makes
    // it flat. The empty style sheet of the next call restores the normal look.
    const bool flat = !header->property(kFlat).toBool();
    header->setProperty(kFlat, flat);
    header->setStyleSheet(flat ? QStringLiteral("QHeaderView::section { background: palette(base); border: none;"
                                                " border-right: 1px solid palette(mid);"
                                                " border-bottom: 1px solid palette(mid); padding: 2px 4px; }")
                               : QString());
}

bool listview_header_is_flat(const QWidget* list)
{
    const QHeaderView* header = header_of(list);
    return header && header->property(kFlat).toBool();
}

void shape_around(QWidget* shape, const QWidget* control)
{
    if (!shape || !control) return;
    // A control at (10, 20) of 100 by 30 pixels gets a frame at (9, 19) of 102 by 32. Geometry is
    // relative to the parent, so both widgets need the same one.
    shape->setGeometry(control->geometry().adjusted(-1, -1, 1, 1));
}

void add_list_columns(QWidget* list, const std::vector<mod_mdimain_set::ListColumn>& columns)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
        // A single column with an empty heading is taken over by the first new column. Otherwise
        // the new ones follow the existing ones: with three titled columns they start at index 3.
        const int first = tree->columnCount() == 1 && tree->headerItem()->text(0).isEmpty() ? 0 : tree->columnCount();
        tree->setColumnCount(first + int(columns.size()));
        // Must come before resizeSection, which would otherwise widen narrow columns to the
        // header's minimum.
        tree->header()->setMinimumSectionSize(0);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int c = first + int(i);
            tree->headerItem()->setText(c, columns[i].caption);
            tree->header()->resizeSection(c, to_pixels(columns[i].width));
        }
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(list)) {
        const int first = table->columnCount();
        table->setColumnCount(first + int(columns.size()));
        table->horizontalHeader()->setMinimumSectionSize(0);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int c = first + int(i);
            table->setHorizontalHeaderItem(c, new QTableWidgetItem(columns[i].caption));
            table->setColumnWidth(c, to_pixels(columns[i].width));
        }
    }
}

QTreeWidgetItem* item_of_cells(const QByteArrayView* cells, int count)
{
    // The item has no parent yet, so the caller owns it until it is added to a tree. The array
    // must hold at least count cells.
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < count; ++c) item->setText(c, QString::fromUtf8(cells[c]));
    return item;
}

void open_on_keys(QAbstractItemView* list, std::function<void()> open, bool with_space)
{
    if (list) list->installEventFilter(new OpenKeys(list, std::move(open), with_space));
}

}  // namespace list_helpers
