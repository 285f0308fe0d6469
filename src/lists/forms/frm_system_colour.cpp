/*
 * Shows the colour settings as a list of a single row, one column to a cell, with the same cells
 * in the entry panel. Form_Load sets the shell's state, then lays out, fills and sizes the window.
 * colour_list_fill reads the field names and the settings grid and passes the resulting cells to
 * show_line and the panel. After a save that replaces the list, apply_saved redraws the row from
 * the outcome without reading the database.
 */
#include "lists/forms/frm_system_colour.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/settings_store.h"
#include "entry/entry_cells.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/colour_numbers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

const QString kColourTable = QStringLiteral("颜色设置");

// Where the list stands inside the window, and what it leaves free, in twips.
constexpr int kColourListLeft = 240;
constexpr int kColourListTop = 240;
// The width cut is the left margin twice, so 240 twips stay free on the right; the height cut less
// the top margin leaves 660 below.
constexpr int kWidthCut = 480;
constexpr int kHeightCut = 900;

ListWindow::Config colour_config()
{
    ListWindow::Config c;
    c.window_name = kColourTable;
    c.table = kColourTable;
    return c;
}

}  // namespace

Frm_system_colour::Frm_system_colour(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, colour_config(), parent)
{
    setObjectName(QStringLiteral("Frm_system_colour"));
    // Only the list and its frame of the base are shown.
    if (auto* modes = findChild<QFrame*>(QStringLiteral("Frame2"), Qt::FindDirectChildrenOnly)) modes->hide();
    Combo1()->hide();
    Text1()->hide();
    // Cells are selected one by one, since the whole list is one row.
    ListView1()->setSelectionBehavior(QAbstractItemView::SelectItems);
    Form_Load();
}

void Frm_system_colour::Form_Load()
{
    ShellState& shell = main().shell();
    shell.window_name = config().window_name;
    shell.sub_page.clear();
    shell.current_operation = QStringLiteral("执行");
    main().set_missing_items(0);

    lay_out();
    colour_list_fill();
    list_helpers::listview_header_flat(ListView1());
    Form_Resize();
}

void Frm_system_colour::Form_Resize()
{
    using list_helpers::to_pixels;
    using list_helpers::to_twips;
    QTreeWidget* list = ListView1();
    // A size that would fall below zero is not applied: the list keeps its old one.
    const int width = to_twips(this->width()) - kWidthCut;
    const int height = to_twips(this->height()) - kHeightCut;
    // Width and height are judged apart: a window 400 twips wide gives -80 and the list keeps its
    // width, while a height of 3000 still gives 2100.
    list->setGeometry(to_pixels(kColourListLeft), to_pixels(kColourListTop),
                      width >= 0 ? to_pixels(width) : list->width(), height >= 0 ? to_pixels(height) : list->height());
    list->viewport()->update();
    // The frame is fitted once the list has its new geometry, then lowered so that it stays behind
    // the list.
    list_helpers::shape_around(Shape1(), list);
    Shape1()->lower();
}

void Frm_system_colour::colour_list_fill()
{
    const auto fields = accessfield::table_field_list(fun_ml::system_db_path(), kColourTable);
    const db::RowSet grid = settings_store::grid();
    // When the field list cannot be had, the cells are worked out from an empty list of names.
    const std::vector<colour_list::ColourCell> cells =
        colour_list::colour_list_fill(fields ? fields->names : QStringList(), grid, main().shell().entry_cell_count);
    show_line(cells);
    for (int i = 0; i < int(cells.size()); ++i) {
        const colour_list::ColourCell& cell = cells[std::size_t(i)];
        set_cell(i, cell.text);
        // There may be no panel, or none of its cells at this index. The colour is a background
        // here but the text colour in the list.
        if (cell.colour && panel() && panel()->has(i)) panel()->set_background(i, *cell.colour);
    }
}

void Frm_system_colour::show_line(const std::vector<colour_list::ColourCell>& cells)
{
    QTreeWidget* list = ListView1();
    list->clear();
    // The item has no owner until addTopLevelItem gives it to the tree.
    auto* item = new QTreeWidgetItem;
    for (int i = 0; i < int(cells.size()); ++i) {
        const colour_list::ColourCell& cell = cells[std::size_t(i)];
        item->setText(i, cell.text);
        // Column 0 keeps the default text colour even when its cell has a colour.
        if (i > 0 && cell.colour) item->setForeground(i, colour_numbers::colour_of_number(*cell.colour));
    }
    list->addTopLevelItem(item);
}

void Frm_system_colour::apply_saved(const saving::SaveOutcome& outcome)
{
    if (outcome.list_change != saving::ListChange::ReplaceAll) return;
    std::vector<colour_list::ColourCell> cells;
    // The number of saved texts decides how many columns are filled; the entry panel is not
    // touched.
    for (int i = 0; i < outcome.row.texts.size(); ++i) cells.push_back({outcome.row.text(i), outcome.row.colour(i)});
    show_line(cells);
}
