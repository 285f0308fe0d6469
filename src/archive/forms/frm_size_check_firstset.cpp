/*
 * Asks for the number of inspection items and the options of a drawing, and writes the completed
 * layout text to the shell's record_layout. The text box and the scroll bar show the same count;
 * both lead to Text1_Change, which alone updates count_, with changing_ stopping the echo between
 * them. Warnings share label2_, timer1_ and ticks_, and the third tick hides the text and removes
 * the red paint. The enabled state of command1_ also serves as a lock: it is off during loading,
 * on once the dialog is shown, and must be off again before reject lets the dialog close.
 */
#include "archive/forms/frm_size_check_firstset.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "shell/shell_api.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kWarningRed(255, 0, 0);

}  // namespace

Frm_size_check_FirstSet::Frm_size_check_FirstSet(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_size_check_FirstSet"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    label1_ = new QLabel(QStringLiteral("检验项目数量"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFixedWidth(90);
    text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vscroll1_ = new QScrollBar(Qt::Vertical, this);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->setFixedSize(18, text1_->sizeHint().height());
    vscroll1_->setSingleStep(1);
    // A click beside the slider moves the count by one, just as the arrows do.
    vscroll1_->setPageStep(1);
    shape1_ = list_helpers::new_shape(this, "Shape1");
    label3_ = new QLabel(this);
    label3_->setObjectName(QStringLiteral("Label3"));

    check1_ = new QCheckBox(this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check2_ = new QCheckBox(this);
    check2_->setObjectName(QStringLiteral("Check2"));
    check3_ = new QCheckBox(this);
    check3_->setObjectName(QStringLiteral("Check3"));

    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setWordWrap(true);
    QPalette red = label2_->palette();
    red.setColor(QPalette::WindowText, kWarningRed);
    label2_->setPalette(red);
    QSizePolicy keep = label2_->sizePolicy();
    // The hidden label keeps its place, two text lines high, so the buttons do not jump when a
    // warning comes or goes.
    keep.setRetainSizeWhenHidden(true);
    label2_->setSizePolicy(keep);
    label2_->setMinimumHeight(2 * label2_->fontMetrics().height());
    label2_->hide();

    command1_ = new QPushButton(QStringLiteral("确定"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    command2_ = new QPushButton(QStringLiteral("退出"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    // Without autoDefault this button does not become the default when it gets the focus, so Enter
    // keeps meaning 确定.
    command2_->setAutoDefault(false);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);

    auto* count_row = new QHBoxLayout;
    count_row->setSpacing(6);
    count_row->addWidget(label1_);
    count_row->addSpacing(4);
    count_row->addWidget(text1_);
    count_row->addWidget(vscroll1_);
    count_row->addSpacing(12);
    count_row->addWidget(label3_);
    count_row->addStretch(1);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(8);
    checks->addWidget(check1_);
    checks->addWidget(check2_);
    checks->addWidget(check3_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command1_);
    buttons->addSpacing(8);
    buttons->addWidget(command2_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 18, 20, 14);
    page->setSpacing(12);
    page->addLayout(count_row);
    page->addLayout(checks);
    page->addWidget(label2_);
    page->addStretch(1);
    page->addLayout(buttons);
    setMinimumWidth(460);

    // Connected before Form_Load, so values set there by code run these handlers too; toggled also
    // fires for setChecked, not only for a click.
    connect(text1_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(check2_, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    connect(check3_, &QCheckBox::toggled, this, [this] { Check3_Click(); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Form_Load();
}

Frm_size_check_FirstSet::~Frm_size_check_FirstSet() = default;

void Frm_size_check_FirstSet::Form_Load()
{
    // Off marks the loading phase: Check2_Click and Check3_Click show no notes until
    // Form_Activate.
    command1_->setEnabled(false);
    ticks_ = 0;
    ShellState& shell = main_.shell();
    drawing_ = fun_ml::status_panel_value(shell.drawing_panel());
    series_ = shell.current_series;
    setWindowTitle(first_set::title(drawing_));

    // The base text is kept because record_layout is overwritten on 确定, and result_text needs the
    // elements as they stood.
    base_layout_ = shell.record_layout;
    base_ = first_set::parse_base(base_layout_);
    // With 3 header and 2 footer fields the maximum is 255 − 2 − 3 − 2 = 248. The scroll bar range
    // is set before the first count, since setValue clamps to it.
    max_ = first_set::max_items(base_);
    vscroll1_->setRange(0, max_);
    label3_->setText(first_set::range_caption(max_));

    text1_->setText(QStringLiteral("0"));
    // Text1_Change can run twice for the same text without harm; this call settles count_, the
    // scroll bar and Check1 even if setText changed nothing.
    Text1_Change();

    check1_->setText(first_set::check1_caption(drawing_));
    check2_->setText(first_set::check2_caption(drawing_));
    check3_->setText(first_set::check3_caption(series_));
    // ok_check is given the enabled state as well as the tick, so it can tell an option not
    // offered from one left unticked.
    if (!first_set::check3_enabled(base_)) {
        check3_->setChecked(false);
        check3_->setEnabled(false);
    }

    // Read once at loading; the two digits taken from these rows are not shown to the user and
    // enter the layout text on 确定.
    const db::RowSet laid_out = accessfield::select_rows(
        fun_ml::system_db_path(), accessfield::keys::kInspectionCountsOfSeries, series_, shell.read_context());
    inherited_ = first_set::inherited_digits(laid_out);

    shell.command_path = QStringLiteral("打开");
    main_.refresh_status_bar();
}

void Frm_size_check_FirstSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place_shape();
    Form_Activate();
}

void Frm_size_check_FirstSet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void Frm_size_check_FirstSet::place_shape()
{
    // A pending layout is carried out first, so the frame is drawn round the final position of the
    // text box.
    if (QLayout* l = layout()) l->activate();
    list_helpers::shape_around(shape1_, text1_);
    shape1_->lower();
}

void Frm_size_check_FirstSet::Form_Activate()
{
    command1_->setEnabled(true);
}

// Brings the text, count_, the scroll bar and Check1 into agreement. With a maximum of 248, "12.7"
// becomes "12", count_ 12 and the bar 236; "300" becomes "0", the bar goes to 248 and the range
// warning appears.
void Frm_size_check_FirstSet::Text1_Change()
{
    if (changing_) return;
    // setText and setValue below emit signals that lead back here or to VScroll1_Change; the flag
    // makes those nested calls return at once.
    changing_ = true;
    const first_set::Count c = first_set::check_count(text1_->text(), max_);
    if (text1_->text() != c.text) text1_->setText(c.text);
    count_ = c.count;
    text1_->setCursorPosition(int(text1_->text().size()));
    // The bar runs the other way round: its top is value 0, so the up arrow lowers the value and
    // raises the count.
    vscroll1_->setValue(max_ - count_);
    if (c.warn) warn(first_set::range_warning(max_));
    if (first_set::check1_enabled(count_)) {
        check1_->setEnabled(true);
    } else {
        // The tick is removed before the box is disabled, since Command1_Click reads isChecked and
        // would otherwise pass on a tick made while the count was 0.
        check1_->setChecked(false);
        check1_->setEnabled(false);
    }
    changing_ = false;
}

void Frm_size_check_FirstSet::VScroll1_Change()
{
    if (changing_) return;
    // Only the text is set; Text1_Change then does the rest. At a maximum of 248, bar value 236
    // gives "12".
    text1_->setText(QString::number(max_ - vscroll1_->value()));
}

void Frm_size_check_FirstSet::warn(const QString& text)
{
    label2_->setText(text);
    label2_->show();
    restart_warning_time();
}

// Every warning stays its three ticks, whatever an earlier one left of them
// (one still shown, or one a check box ended).
void Frm_size_check_FirstSet::restart_warning_time()
{
    ticks_ = 0;
    // Starting a running timer begins its interval anew, so the first tick is a full second away.
    timer1_->start();
}

void Frm_size_check_FirstSet::paint(QCheckBox* box, bool red)
{
    if (red) {
        QPalette p = box->palette();
        p.setColor(QPalette::Window, kWarningRed);
        p.setColor(QPalette::Button, kWarningRed);
        box->setPalette(p);
        box->setBackgroundRole(QPalette::Window);
        box->setAutoFillBackground(true);
    } else {
        // An empty palette drops the red override, and the box takes its colours from its
        // surroundings again.
        box->setPalette(QPalette());
        box->setAutoFillBackground(false);
    }
}

void Frm_size_check_FirstSet::Timer1_Timer()
{
    // Ticks one and two keep the label shown and raise ticks_ to 2; the third, after about three
    // seconds, falls through and clears everything.
    if (ticks_ == 0 || ticks_ == 1) {
        label2_->show();
        ++ticks_;
        return;
    }
    ticks_ = 0;
    timer1_->stop();
    label2_->hide();
    paint(check1_, false);
    paint(check2_, false);
    paint(check3_, false);
}

void Frm_size_check_FirstSet::Check1_Click()
{
    // Unticking, whether by the user or by Text1_Change, leaves a shown warning alone. Only a tick
    // ends it early.
    if (!check1_->isChecked()) return;
    paint(check1_, false);
    timer1_->stop();
    label2_->hide();
}

void Frm_size_check_FirstSet::Check2_Click()
{
    if (!command1_->isEnabled()) return;
    if (check2_->isChecked()) {
        warn(first_set::check2_note());
    } else {
        timer1_->stop();
        label2_->hide();
    }
}

void Frm_size_check_FirstSet::Check3_Click()
{
    if (!command1_->isEnabled()) return;
    if (check3_->isChecked()) {
        warn(first_set::check3_note(series_));
    } else {
        timer1_->stop();
        label2_->hide();
    }
    // Ticking and unticking both take the red away, because either one is a response to the
    // refusal.
    paint(check3_, false);
}

void Frm_size_check_FirstSet::Command1_Click()
{
    first_set::OkInput in;
    in.count = count_;
    in.check1 = check1_->isChecked();
    in.check3_enabled = check3_->isEnabled();
    in.check3 = check3_->isChecked();
    in.base = base_;
    in.drawing = drawing_;
    in.series = series_;
    // ok_check works on copied values and touches no widget; on refusal the dialog stays open and
    // the red boxes are cleared by the timer with the text.
    const first_set::OkCheck check = first_set::ok_check(in);
    if (!check.accepted) {
        label2_->setText(check.text);
        label2_->show();
        if (check.paint_check1) paint(check1_, true);
        if (check.paint_check3) paint(check3_, true);
        restart_warning_time();
        return;
    }
    ShellState& shell = main_.shell();
    // With only Check2 ticked and inherited digits 1 and 0, the digits are "010100". The count
    // replaces element 1 of the base text.
    shell.record_layout = first_set::result_text(
        base_layout_, count_,
        first_set::option_digits(check1_->isChecked(), check2_->isChecked(), check3_->isChecked(), inherited_));
    // An empty result means accepted; the caller compares with "0", which only Command2_Click
    // sets.
    shell.layout_dialog_result.clear();
    command1_->setEnabled(false);
    accept();
}

void Frm_size_check_FirstSet::Command2_Click()
{
    // This has to come before reject, which does nothing while the button is enabled.
    command1_->setEnabled(false);
    main_.shell().layout_dialog_result = QStringLiteral("0");
    reject();
}

// Escape arrives here too, so the user has to answer with one of the two buttons.
void Frm_size_check_FirstSet::reject()
{
    if (command1_->isEnabled()) return;
    QDialog::reject();
}

void Frm_size_check_FirstSet::closeEvent(QCloseEvent* event)
{
    // The close button of the window is refused by ignoring the event, which keeps the dialog
    // visible.
    if (command1_->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Frm_size_check_FirstSet::done(int result)
{
    // No tick may come after the dialog has closed. A refused reject never gets here, so the timer
    // and the status path carry on.
    timer1_->stop();
    main_.shell().command_path.clear();
    main_.refresh_status_bar();
    QDialog::done(result);
}
