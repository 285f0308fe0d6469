/*
 * Shows one product series at a time on top of ListWindow and opens the folder a line names.
 * Choosing a series first writes the series, its drawing caption and its record layout into the
 * shell, then lets the base read the rows, and last puts the caption on the entry label and the
 * list header. The constructor's Form_Load already takes this path through the first selector
 * entry.
 */
#include "lists/forms/frm_system_product_require.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/statements.h"
#include "entry/entry_cells.h"
#include "lists/product_require_delete.h"
#include "platform/desktop/dialogs.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

namespace {

// Cells and columns count from 0, so 4 is the cell labelled "(5)".
constexpr int kDrawingCell = 4;
constexpr int kFolderColumn = 6;
constexpr int kAutonumberColumn = 8;

ListWindow::Config product_require_config()
{
    ListWindow::Config c;
    c.window_name = QStringLiteral("产品要求");
    c.table = QStringLiteral("产品要求");
    c.key = product_require_delete::key();
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 1500;
    c.move_notice_ms = 1500;
    c.missing_row_modal = true;
    c.empty_pick_ms = 1500;
    c.column_sort = true;
    return c;
}

// The directory a stored path names ("\" read as a separator); empty when the
// path names no directory, a file included.
QString folder_of(const QString& path)
{
    // Works on a copy: "D:\a\b" is tested as "D:/a/b", while the caller keeps the stored text for
    // its notice.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(p);
    return info.exists() && info.isDir() ? info.absoluteFilePath() : QString();
}

}  // namespace

// Form_Load runs here and not in the base constructor, where virtual calls would not yet reach
// this class's overrides.
Frm_system_product_require::Frm_system_product_require(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, product_require_config(), parent),
      opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("Frm_system_product_require"));
    Form_Load();
}

QStringList Frm_system_product_require::combo_entries() const
{
    const db::RowSet rows = fun_ml::series_list();
    QStringList entries;
    // Without the field the index is -1, the loop does not run and the selector stays empty.
    const int name = rows.fieldIndex(QStringLiteral("名称"));
    for (int r = 0; name >= 0 && r < rows.recordCount(); ++r) entries << rows.text(name, r);
    return entries;
}

void Frm_system_product_require::set_series_labels()
{
    ShellState& shell = main().shell();
    shell.current_series = Combo1()->currentText();
    shell.drawing_number_caption = fun_ml::drawing_number_caption(shell.current_series);
    shell.record_layout = fun_ml::inspection_series_lookup(shell.current_series);
}

void Frm_system_product_require::Combo1_Click()
{
    // Must come before the base call, whose row read takes its context from the shell.
    set_series_labels();
    ListWindow::Combo1_Click();
    const QString caption = main().shell().drawing_number_caption;
    if (QLabel* label = main().Label1(kDrawingCell)) label->setText(QStringLiteral("(5)") + caption);
    // List column k shows field k, as entry cell k does: 图号 is the fifth of both.
    if (ListView1()->columnCount() > kDrawingCell) ListView1()->headerItem()->setText(kDrawingCell, caption);
}

// True keeps the typed cells through a refill. Option1_Click sets current_operation before it
// asks, so a change to 新增 already counts as 新增 here.
bool Frm_system_product_require::keeps_cells() const
{
    const ShellState& shell = main().shell();
    return shell.option_flags.startsWith(QLatin1Char('1')) && shell.current_operation == QStringLiteral("新增");
}

void Frm_system_product_require::enter_add_mode()
{
    // With no series the base would go on to Combo1_Click and write an empty series into the
    // shell.
    if (Combo1()->count() == 0) return;
    ListWindow::enter_add_mode();
}

void Frm_system_product_require::lock_cells(int)
{
    // 序号, 系列, 顾客名称, 名称 and 图号 are filled by the window, quick entry or the pick.
    for (int i = 0; i <= kDrawingCell; ++i)
        if (panel() && panel()->has(i)) panel()->set_locked(i, true);
}

std::optional<ListWindow::Picked> Frm_system_product_require::picked_row(const list_frame::Line& line) const
{
    // A line whose column 8 is blank or absent is refused before the table is read.
    if (line.value(kAutonumberColumn).trimmed().isEmpty()) {
        dialogs::message(QStringLiteral("请选择一次新增更新数据后，再修改数据"), QString(), dialogs::None);
        return std::nullopt;
    }
    const db::RowSet rows =
        statement::read(fun_ml::system_db_path(), statement::select(config().table, config().key.values_of(line)));
    if (rows.failed() || rows.isEmpty()) return std::nullopt;
    Picked p;
    for (int f = 0; f < rows.fieldCount(); ++f) p.cells << rows.text(f, 0);
    // The key handed on is 图号, where the base takes 名称.
    const int drawing = rows.fieldIndex(QStringLiteral("图号"));
    p.key = drawing >= 0 ? rows.text(drawing, 0) : QString();
    return p;
}

list_frame::DeleteSteps Frm_system_product_require::delete_steps() const
{
    return product_require_delete::steps(fun_ml::system_db_path());
}

void Frm_system_product_require::ListView1_DblClick()
{
    const int mode = selected_mode();
    if (mode != 0 && mode != 1) return;
    QTreeWidget* list = ListView1();
    if (list->topLevelItemCount() == 0) {
        dialogs::notice(QStringLiteral("没有记录"), dialogs::None, 1500);
        return;
    }
    // The base list allows a single selection, so at most one folder opens.
    for (int r = list->topLevelItemCount() - 1; r >= 0; --r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        if (!item->isSelected() || item->text(kFolderColumn).isEmpty()) continue;
        open_folder(item->text(kFolderColumn));
    }
}

void Frm_system_product_require::open_folder(const QString& path)
{
    const QString folder = folder_of(path);
    if (folder.isEmpty()) {
        dialogs::notice(path + QStringLiteral("文件夹不存在"), dialogs::None, 1500);
        return;
    }
    // An empty opener is skipped, since calling an empty std::function throws.
    if (opener_) opener_(QUrl::fromLocalFile(folder));  // a failure to open is not told
}
