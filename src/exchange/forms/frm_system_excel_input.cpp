/*
 * Shows the rows of the picked file in a modal window and imports them into the current window of
 * the main program. Form_Load takes the file, version and key from the shell, sets up the columns
 * and opens the file; a workbook goes on through Combo1_Click, which loads one sheet into the
 * model. Command2_Click hands the model's rows to import_run::run with an Environment gathered
 * from the open windows, then passes saved rows to the window behind and marks the outcome of the
 * lines. While it runs, the disabled buttons guard the list and also keep the window from closing.
 */
#include "exchange/forms/frm_system_excel_input.h"

#include "exchange/import_columns.h"
#include "exchange/import_list_model.h"
#include "exchange/spreadsheet_environment.h"
#include "mainwindow/forms/current_window.h"
#include "mainwindow/forms/help_viewer.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/workbook_crypto.h"
#include "records/forms/frm_size_input.h"
#include "shell/save_target.h"
#include "shell/shell_api.h"
#include "shell/window_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

#include <malloc.h>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

// The layout, in twips.
constexpr int kWidth = 9600, kHeight = 6300;
// The list leaves the same margin on both sides: 120 + 9360 = 9480, which is 120 short of the
// window's 9600. It ends at 600 + 4200 = 4800, above the hint line at 4950.
constexpr int kListLeft = 120, kListTop = 600, kListWidth = 9360, kListHeight = 4200;
constexpr int kHintTop = 4950, kLineHeight = 300;
constexpr int kButtonTop = 5500, kButtonWidth = 1200, kButtonHeight = 400;

const QString kRecordWindow = QStringLiteral("数据记录");
const QString kProcessPage = QStringLiteral("过程参数");

}  // namespace

// The controls must exist before Form_Load fills them. The file is read inside the constructor, so
// messages about it can appear before the window does.
Frm_system_excel_input::Frm_system_excel_input(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_system_excel_input"));
    setWindowTitle(QStringLiteral("导入数据"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    build_controls();
    Form_Load();
}

// The rows of a large sheet are many small blocks that the allocator would
// keep for the process: they go back to the system with the window.
Frm_system_excel_input::~Frm_system_excel_input()
{
    // The model is still alive here, as child widgets are destroyed after this body. The rows must
    // be released first, or the trim would find nothing to give back.
    rows_->clear();
    malloc_trim(0);
}

void Frm_system_excel_input::build_controls()
{
    setFixedSize(to_pixels(kWidth), to_pixels(kHeight));

    label5_ = new QLabel(QStringLiteral("表名"), this);
    label5_->setObjectName(QStringLiteral("Label5"));
    place(label5_, kListLeft, 180, 500, kLineHeight);

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(false);
    place(combo1_, 640, 140, 2600, 330);
    // activated reports a choice by the user and not a change made by code, so Form_Load has to
    // call Combo1_Click itself for the first sheet.
    connect(combo1_, &QComboBox::activated, this, [this](int index) { Combo1_Click(index); });

    label4_ = new QLabel(this);
    label4_->setObjectName(QStringLiteral("Label4"));
    place(label4_, 3400, 180, kListLeft + kListWidth - 3400, kLineHeight);

    shape1_ = list_helpers::new_shape(this, "Shape1");
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    rows_ = new import_list::Model(list_);
    list_->setModel(rows_);
    // The marks of the outcomes, fetched once for every line.
    QStyle* s = style();
    rows_->set_marks({s->standardIcon(QStyle::SP_DialogApplyButton), s->standardIcon(QStyle::SP_DialogCancelButton),
                      s->standardIcon(QStyle::SP_MessageBoxCritical)});
    list_->setRootIsDecorated(false);
    // Equal heights let the view measure one line instead of each, which keeps a list of many rows
    // quick.
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    place(list_, kListLeft, kListTop, kListWidth, kListHeight);

    // The progress bar lies under the hint line, so that the text stays readable over it.
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setAutoFillBackground(true);
    QPalette bar = label2_->palette();
    bar.setColor(QPalette::Window, bar.color(QPalette::Highlight));
    label2_->setPalette(bar);
    // The bar starts at width 0; progress() stretches it up to the width of the hint line.
    place(label2_, kListLeft, kHintTop, 0, kLineHeight);
    label2_->hide();

    label3_ = new QLabel(excel_input::kHint, this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    place(label3_, kListLeft, kHintTop, kListWidth, kLineHeight);

    label1_ = new QLabel(QStringLiteral("注意：如有疑问，请看帮助文件"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    place(label1_, kListLeft, kButtonTop + 50, 4200, kLineHeight);

    label6_ = new QLabel(QStringLiteral("帮助"), this);
    label6_->setObjectName(QStringLiteral("Label6"));
    label6_->setStyleSheet(
        QStringLiteral("QLabel { color: blue; text-decoration: underline; }"
                       "QLabel:disabled { color: gray; }"));
    label6_->setCursor(Qt::PointingHandCursor);
    place(label6_, 4500, kButtonTop + 50, 700, kLineHeight);
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter.
    label6_->installEventFilter(this);

    command2_ = new QPushButton(QStringLiteral("开始"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    place(command2_, 6780, kButtonTop, kButtonWidth, kButtonHeight);
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });

    command3_ = new QPushButton(QStringLiteral("关闭"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    place(command3_, kListLeft + kListWidth - kButtonWidth, kButtonTop, kButtonWidth, kButtonHeight);
    connect(command3_, &QPushButton::clicked, this, &Frm_system_excel_input::Command3_Click);
}

// The order matters: the columns come first, because their count limits how wide a file may be,
// and the rest of setting_ must be complete before import_file_open reads it.
void Frm_system_excel_input::Form_Load()
{
    const ShellState& shell = main_.shell();
    label4_->setText(shell.import_file);
    label4_->setToolTip(shell.import_file);
    setting_.path = shell.import_file;
    setting_.version = excel_input::version_of(shell.spreadsheet_version);
    // The key 数据导入 derived for its first look at the file serves the window too.
    setting_.keys = shell.import_keys ? shell.import_keys : std::make_shared<workbook_crypto::Keys>();

    const QString series = main_.window_text(QStringLiteral("Frm_size_check_set"), window_ops::kCurrentSeries);
    const import_columns::Columns columns = import_columns::import_columns_set(shell, series);
    rows_->clear();
    QStringList captions;
    for (const import_columns::Column& c : columns.columns) captions << c.caption;
    // The captions create the columns of the model, so they must be set before the header sections
    // can be resized.
    rows_->set_captions(captions);
    // Without this the header would hold narrow columns at the minimum of the style, and a column
    // of width 0 could not vanish.
    list_->header()->setMinimumSectionSize(0);
    for (std::size_t i = 0; i < columns.columns.size(); ++i)
        list_->header()->resizeSection(int(i), list_helpers::to_pixels(columns.columns[i].width));
    list_helpers::listview_header_flat(list_);
    list_helpers::shape_around(shape1_, list_);

    setting_.column_count = int(columns.columns.size());
    setting_.captions = current_window::entry_captions(main_);
    setting_.wps = spreadsheet_environment::current().wps_answers();

    // Combo1_Click tests this flag as well, so no sheet can be loaded later into a list whose
    // columns are unknown.
    structure_ok_ = columns.structure_ok;
    if (!structure_ok_) {
        // The target's fields could not be read: no file is read into a list without columns.
        command2_->setEnabled(false);
        return;
    }
    excel_input::Reading reading = excel_input::import_file_open(shell, setting_);
    if (reading.csv) {
        // A CSV file has no sheets to choose from, yet the box goes only when the reading asks for
        // it, which takes more than one row.
        label5_->setVisible(!reading.hide_sheet_box);
        combo1_->setVisible(!reading.hide_sheet_box);
        show_rows(std::move(reading));
        return;
    }
    {
        const QSignalBlocker block(combo1_);
        combo1_->clear();
        combo1_->addItems(reading.sheets);
    }
    // No sheets means that the opening failed or was refused. The empty reading clears the list
    // and disables the start button.
    if (reading.sheets.isEmpty()) {
        show_rows(std::move(reading));
        return;
    }
    combo1_->setCurrentIndex(0);
    Combo1_Click(0);
}

void Frm_system_excel_input::show_rows(excel_input::Reading reading)
{
    // The reading alone decides about the start button, so loading another sheet after an import
    // makes it usable again.
    command2_->setEnabled(reading.start_enabled);
    rows_->set_rows(std::move(reading.rows));
}

void Frm_system_excel_input::Combo1_Click(int index)
{
    // Index -1 is what a combo box uses for no selection.
    if (!structure_ok_ || index < 0) return;
    // The sheet shown before gives back its rows before the next one is read.
    rows_->clear();
    show_rows(excel_input::sheet_data_load(main_.shell(), setting_, index));
    // The bar and the summary of an earlier import belong to the sheet just replaced, so the line
    // returns to its hint.
    label2_->hide();
    label3_->setText(excel_input::kHint);
}

// Gathers what the import needs from other windows. A part whose window is not open, or is not a
// SaveTarget, keeps the default of Environment.
import_run::Environment Frm_system_excel_input::environment()
{
    const ShellState& shell = main_.shell();
    import_run::Environment env;
    if (auto* target = current_window::as<SaveTarget>(main_)) env.view = target->save_view();
    env.entry_captions = current_window::entry_captions(main_);
    if (shell.window_name == kRecordWindow) {
        if (auto* records = main_.window<Frm_size_input>()) {
            env.record_columns = records->save_view().column_count;
            env.process_rows = records->process_row_count();
        }
    }
    env.missing_items = main_.missing_items_warning();
    // The callback holds this window by pointer. It is used within Command2_Click, so the window
    // outlives it.
    env.progress = [this](int row, int rows) { progress(row, rows); };
    return env;
}

void Frm_system_excel_input::progress(int row, int rows)
{
    // Guards the two divisions below against a row count of zero.
    if (rows <= 0) return;
    label2_->setVisible(true);
    // The division is done in double, because in integers row / rows would be 0 until the last
    // row. Row 50 of 200 gives a quarter of the width, and the text 5000 / 200 = 25%.
    label2_->resize(int(double(row) / rows * label3_->width()), label2_->height());
    label3_->setText(QStringLiteral("进度") + QString::number(row * 100 / rows) + QLatin1Char('%'));
    // Lets the window repaint during the run. It also delivers clicks and keys, which is why the
    // controls must already be disabled.
    QCoreApplication::processEvents();
}

import_run::Result Frm_system_excel_input::Command2_Click()
{
    // The method can also be called without a click, so the state of the button is checked here
    // too.
    if (!command2_->isEnabled()) return {};
    // Nothing changes the list while the import runs: 开始, 关闭 and the sheet list are disabled.
    const std::vector<saving::ListRow>& rows = rows_->rows();
    const int columns = setting_.column_count;

    // The states are remembered for a run that does not start, so that the user finds the window
    // as it was and can try again.
    const bool start = command2_->isEnabled(), close = command3_->isEnabled(), sheets = combo1_->isEnabled();
    command2_->setEnabled(false);
    command3_->setEnabled(false);
    combo1_->setEnabled(false);
    const import_run::Environment env = environment();
    const import_run::Result result = import_run::run(main_.shell(), rows, columns, env);
    // Nothing is marked or passed on here: the list keeps its lines and the start button comes
    // back.
    if (!result.started) {
        command2_->setEnabled(start);
        command3_->setEnabled(close);
        combo1_->setEnabled(sheets);
        main_.refresh_status_bar();
        return result;
    }
    command3_->setEnabled(true);
    combo1_->setEnabled(true);
    // After a run that started, the button stays off until another sheet is loaded, so the same
    // rows are not imported twice by a second click.
    command2_->setEnabled(false);
    // The window behind hears of the rows only after a commit. The marks below are set either way,
    // so an import without a commit shows its outcome too.
    if (result.committed) apply_saved(result);
    rows_->set_outcomes(result);
    label3_->setText(import_run::summary(result));
    main_.refresh_status_bar();
    return result;
}

// Brings the window behind up to date with the saved rows. Process parameters are appended one at
// a time through the record window; elsewhere the SaveTarget takes the whole set, and without one
// the rows are not shown.
void Frm_system_excel_input::apply_saved(const import_run::Result& result)
{
    const ShellState& shell = main_.shell();
    auto* target = current_window::as<SaveTarget>(main_);
    auto* records = shell.window_name == kRecordWindow ? main_.window<Frm_size_input>() : nullptr;
    const bool process = records && shell.sub_page == kProcessPage;
    if (process) {
        for (const saving::SaveOutcome& outcome : result.saved) records->append_process_row(outcome.row);
    } else if (target) {
        target->apply_imported(result.saved);
    }
    // An outcome that carries no value leaves the main window's missing items as they are.
    for (const saving::SaveOutcome& outcome : result.saved)
        if (outcome.missing_items) main_.set_missing_items(*outcome.missing_items);
}

void Frm_system_excel_input::Label6_Click()
{
    HelpViewer::open(this, {QStringLiteral("3.2.基础操作.htm"), QStringLiteral("_数据导入")}, dialogs::Question);
}

void Frm_system_excel_input::Command3_Click()
{
    label6_->setEnabled(false);
    // The result is Accepted whether or not anything was imported, so a caller cannot tell from it
    // what happened.
    done(QDialog::Accepted);
}

// The close box and Esc do what 关闭 does while it can be pressed; while an
// import runs the window stays.
void Frm_system_excel_input::reject()
{
    // QDialog sends both Esc and the close box through reject(), so doing nothing here is enough
    // to keep the window open.
    if (command3_->isEnabled()) Command3_Click();
}

bool Frm_system_excel_input::eventFilter(QObject* watched, QEvent* event)
{
    // A left release inside the label counts as a click; one dragged off the label does not. A
    // handled click is consumed by returning true, and all other events go on to QDialog.
    if (watched == label6_ && event->type() == QEvent::MouseButtonRelease && label6_->isEnabled()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && label6_->rect().contains(mouse->position().toPoint())) {
            Label6_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
