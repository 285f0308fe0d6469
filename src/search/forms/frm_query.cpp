/*
 * Shows the search dialog and turns its changes into searches of the current window. The set-up
 * passes the shell's window, page and drawing to query_setup and fills the four condition rows
 * from the answer. Afterwards the handlers take new rows from query_setup and new dates from
 * range_, copy them into the widgets and call search(), which packs the controls into a Request
 * for search::run. Two flags hold off echoes: loading_ during the set-up, showing_dates_ while the
 * date widgets are rewritten.
 */
#include "search/forms/frm_query.h"

#include "data/lookups.h"
#include "mainwindow/forms/current_window.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/focus_events.h"
#include "quickentry/forms/full_width_marks.h"
#include "shell/shell_api.h"
#include "shell/window_catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

// The layout, in twips.
// The outer size of the dialog; its caption bar and borders take their part of
// it, so that without the date range the date section lies below the edge.
constexpr int kWidth = 6250, kHeightWithDates = 4380, kHeightWithoutDates = 2870;
// Taken off the outer size to get the client size: 4380 - 420 = 3960 twips high with the dates,
// 2870 - 420 = 2450 without. The date section starts at 2530, so the smaller height hides it
// whole.
constexpr int kFrameWidth = 120, kFrameHeight = 420;
constexpr int kRowLeft = 300, kComboWidth = 1800, kTextLeft = 2250, kTextWidth = 3500, kBoxHeight = 300;
constexpr int kFirstRowTop = 600, kRowStep = 420;
constexpr int kCheckTop = 2640, kStartTop = 2990, kEndTop = 3380;

}  // namespace

Frm_Query::Frm_Query(ShellApi& main, size_input::ValueListReader value_lists, QWidget* parent)
    : QDialog(parent), main_(main), value_lists_(std::move(value_lists))
{
    setObjectName(QStringLiteral("Frm_Query"));
    setWindowTitle(QStringLiteral("查询"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    build_controls();
    // Searches started by the date boxes arrive as Trigger::Spinner, for which search() leaves out
    // prepare_search.
    range_.date_search = [this] { search(search::Trigger::Spinner); };
    Form_Load();
}

Frm_Query::~Frm_Query() = default;

void Frm_Query::build_controls()
{
    setFixedSize(to_pixels(kWidth - kFrameWidth), to_pixels(kHeightWithDates - kFrameHeight));
    shape1_ = list_helpers::new_shape(this, "Shape1");
    place(shape1_, 150, 160, 5800, 2130);
    shape3_[0] = list_helpers::new_shape(this, "Shape3");
    shape3_[0]->setProperty("index", 0);
    place(shape3_[0], 150, 2530, 5800, 1250);

    label25_ = new QLabel(QStringLiteral("字段名称"), this);
    label25_->setObjectName(QStringLiteral("Label25"));
    place(label25_, kRowLeft, 260, kComboWidth, 280);

    for (int i = 0; i < 4; ++i) {
        const int top = kFirstRowTop + i * kRowStep;
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Combo1"));
        combo->setProperty("index", i);
        combo->setEditable(false);
        place(combo, kRowLeft, top, kComboWidth, kBoxHeight);
        // activated comes from a choice by the user, not from setCurrentIndex, so show_rows can
        // set the pickers without coming back here. The row number is captured by value, as i is
        // gone when the signal fires.
        connect(combo, &QComboBox::activated, this, [this, i] { Combo1_Click(i); });
        combos_[std::size_t(i)] = combo;

        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("Text1"));
        text->setProperty("index", i);
        text->setFrame(false);
        place(text, kTextLeft, top, kTextWidth, kBoxHeight);
        // In the row of the drawing number "-" and "." arrive as "－" and "．".
        text->setValidator(new FullWidthMarks(text, [this, i] {
            const QComboBox* c = combos_[std::size_t(i)];
            return c->currentIndex() >= 0 && c->currentText() == main_.shell().drawing_number_caption;
        }));
        connect(text, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        texts_[std::size_t(i)] = text;

        shape2_[std::size_t(i)] = list_helpers::new_shape(this, "Shape2");
        shape2_[std::size_t(i)]->setProperty("index", i);
    }

    check1_ = new QCheckBox(QStringLiteral("日期查询"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(true);
    place(check1_, kRowLeft, kCheckTop, 1600, kBoxHeight);
    connect(check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });

    // The two date lines: 从 year 年 month 月 day 日, and 至 …; each box with its spinner right of it.
    const int lefts[] = {650, 1990, 3080};
    const int widths[] = {700, 450, 450};
    const QString units[] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    for (int line = 0; line < 2; ++line) {
        const int top = line == 0 ? kStartTop : kEndTop;
        auto* lead = new QLabel(line == 0 ? QStringLiteral("从") : QStringLiteral("至"), this);
        lead->setObjectName(line == 0 ? QStringLiteral("LabelFrom") : QStringLiteral("LabelTo"));
        place(lead, kRowLeft, top, 300, kBoxHeight);
        for (int part = 0; part < 3; ++part) {
            // Boxes count from 1, line by line: the day of the 至 line is 3 + 2 + 1 = 6. Element 0
            // of dates_ and spinners_ stays null.
            const int box = line * 3 + part + 1;
            auto* edit = new QLineEdit(range_.text(box), this);
            edit->setObjectName(QStringLiteral("Text2"));
            edit->setProperty("index", box);
            edit->setFrame(false);
            edit->setAlignment(Qt::AlignCenter);
            edit->setEnabled(false);
            place(edit, lefts[part], top, widths[part], kBoxHeight);
            edit->installEventFilter(this);
            // textEdited fires for typing, not for setText, so show_dates does not lead back here.
            connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& t) {
                range_.Text2_Change(box, t, true);
                show_dates();
            });
            dates_[std::size_t(box)] = edit;

            auto* spin = new QScrollBar(Qt::Vertical, this);
            spin->setObjectName(QStringLiteral("VScrol1"));
            spin->setProperty("index", box);
            // The limits come before the value, since a scroll bar clamps its value to the range
            // it has at that moment.
            spin->setRange(query_setup::DateBoxes::kSpinnerMinimum, query_setup::DateBoxes::spinner_maximum(box));
            spin->setSingleStep(1);
            spin->setPageStep(1);
            spin->setValue(range_.spinner(box));
            spin->setEnabled(false);
            place(spin, lefts[part] + widths[part], top, 240, kBoxHeight);
            // Unlike textEdited, valueChanged also fires when show_dates sets the value;
            // showing_dates_ stops that echo from counting as a turn of the spinner.
            connect(spin, &QScrollBar::valueChanged, this, [this, box](int v) {
                if (showing_dates_) return;
                range_.VScrol1_Change(box, v);
                show_dates();
            });
            spinners_[std::size_t(box)] = spin;

            auto* unit = new QLabel(units[part], this);
            unit->setObjectName(QStringLiteral("LabelUnit"));
            place(unit, lefts[part] + widths[part] + 290, top, 300, kBoxHeight);

            shape3_[std::size_t(box)] = list_helpers::new_shape(this, "Shape3");
            shape3_[std::size_t(box)]->setProperty("index", box);
        }
    }
}

void Frm_Query::Form_Load()
{
    ShellState& shell = main_.shell();
    shell.command_path = QStringLiteral("查询");
    main_.refresh_status_bar();

    query_setup::Inputs in;
    in.window = shell.window_name;
    in.page = shell.sub_page;
    in.drawing = fun_ml::status_panel_value(shell.drawing_panel());
    in.drawing_caption = shell.drawing_number_caption;
    in.no_date_flag = shell.no_date_flag;
    if (const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name))
        in.series = main_.window_text(rules->class_name, window_ops::kCurrentSeries);
    const query_setup::Setup s = query_setup::set_up(in);
    if (s.refused) {
        // A refused set-up ends with empty pickers, so Text1_Change returns before any search.
        // loading_ is cleared on this way out as well, because Check1_Click tests it.
        loading_ = false;
        return;
    }

    offered_ = s.offer.fields;
    for (int i = 0; i < 4; ++i) {
        QComboBox* c = combos_[std::size_t(i)];
        c->addItems(s.offer.picker(i));
        // An empty picker makes its first entry current when entries are added; -1 takes that
        // back, so that no field counts as chosen.
        c->setCurrentIndex(-1);
    }
    range_offered_ = s.offer.range;
    if (!range_offered_) {
        setFixedSize(to_pixels(kWidth - kFrameWidth), to_pixels(kHeightWithoutDates - kFrameHeight));
        // Unticking makes request() carry no range. It also runs Check1_Click, which does not
        // search while loading_ is set.
        check1_->setChecked(false);
    }
    setFixedWidth(to_pixels(kWidth - kFrameWidth));
    for (int i = 0; i < 4; ++i) {
        const bool usable = combos_[std::size_t(i)]->count() > 0;
        combos_[std::size_t(i)]->setEnabled(usable);
        texts_[std::size_t(i)]->setEnabled(usable);
    }
    // range_ holds the dates and the widgets show copies of them, so the defaults go there first
    // and show_dates brings them to the screen.
    range_.write_defaults(wallclock::today());
    show_dates();
    for (int i = 0; i < 4; ++i) list_helpers::shape_around(shape2_[std::size_t(i)], texts_[std::size_t(i)]);
    for (int i = 1; i <= 6; ++i) list_helpers::shape_around(shape3_[std::size_t(i)], dates_[std::size_t(i)]);
    // Cleared before the call, so this Check1_Click does search: a window whose builder takes the
    // CheckBox trigger, such as 使用日志, is searched as soon as the dialog is set up.
    loading_ = false;
    Check1_Click();
}

// ---- Conditions ---------------------------------------------------------------

search::Request Frm_Query::request() const
{
    search::Request r;
    for (int i = 0; i < 4; ++i) {
        const QComboBox* c = combos_[std::size_t(i)];
        search::ConditionRow& row = r.rows[std::size_t(i)];
        // -1 while no field is picked. The position goes along with the name because the record
        // search finds the item columns by position.
        row.position = c->currentIndex();
        row.field = row.position >= 0 ? c->currentText() : QString();
        row.text = texts_[std::size_t(i)]->text();
    }
    r.range = check1_->isChecked();
    r.start = range_.start();
    r.end = range_.end();
    return r;
}

void Frm_Query::Combo1_Click(int i)
{
    if (i < 0 || i > 3) return;
    query_setup::Rows rows;
    for (int k = 0; k < 4; ++k) {
        const QComboBox* c = combos_[std::size_t(k)];
        rows.fields[std::size_t(k)] = c->currentIndex() >= 0 ? c->currentText() : QString();
        rows.texts[std::size_t(k)] = texts_[std::size_t(k)]->text();
    }
    const QComboBox* chosen = combos_[std::size_t(i)];
    const QString field = chosen->currentIndex() >= 0 ? chosen->currentText() : QString();
    // query_setup gets the four rows as they stand plus the new choice and answers with the rows
    // to show; no widget is touched before show_rows.
    const query_setup::Choice choice = query_setup::Combo1_Click(rows, i, field);
    show_rows(choice.rows);
    // A negative focus means that the focus stays where it is.
    if (choice.focus >= 0) combos_[std::size_t(choice.focus)]->setFocus();
}

// The pickers first, then the texts: a cleared text searches anew in a row with a field.
void Frm_Query::show_rows(const query_setup::Rows& rows)
{
    for (int k = 0; k < 4; ++k) {
        QComboBox* c = combos_[std::size_t(k)];
        const QString& field = rows.fields[std::size_t(k)];
        if (field.isEmpty()) {
            if (c->currentIndex() >= 0) {
                // No field: the list as row 0 has it, nothing chosen.
                c->clear();
                c->addItems(offered_);
                c->setCurrentIndex(-1);
            }
        } else {
            c->setCurrentIndex(c->findText(field));
        }
    }
    // Equal texts are skipped, as setText would move the cursor to the end of the box. A text that
    // does change goes through Text1_Change, and request() then reads the pickers set above.
    for (int k = 0; k < 4; ++k)
        if (texts_[std::size_t(k)]->text() != rows.texts[std::size_t(k)])
            texts_[std::size_t(k)]->setText(rows.texts[std::size_t(k)]);
}

void Frm_Query::Text1_Change(int i)
{
    // Without a field the row adds no condition, so the found lines would stay the same.
    if (combos_[std::size_t(i)]->currentIndex() < 0) return;
    search(search::Trigger::Text);
}

// ---- Dates --------------------------------------------------------------------

void Frm_Query::show_dates()
{
    // Keeps the spinners' valueChanged handlers from writing the shown values back into range_ as
    // if they had been turned.
    showing_dates_ = true;
    for (int box = 1; box <= 6; ++box) {
        QLineEdit* edit = dates_[std::size_t(box)];
        if (edit->text() != range_.text(box)) edit->setText(range_.text(box));
        QScrollBar* spin = spinners_[std::size_t(box)];
        if (spin->value() != range_.spinner(box)) spin->setValue(range_.spinner(box));
    }
    showing_dates_ = false;
}

bool Frm_Query::eventFilter(QObject* watched, QEvent* event)
{
    // A box is left for another control of the dialog, not for a message that comes up.
    if (focus_events::left_within_window(event)) {
        for (int box = 1; box <= 6; ++box) {
            if (watched != dates_[std::size_t(box)]) continue;
            // Leaving a box may change what range_ holds for it, so the widgets are refreshed
            // afterwards.
            range_.Text2_LostFocus(box);
            show_dates();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_Query::Check1_Click()
{
    range_.settle();
    const bool on = check1_->isChecked();
    for (int box = 1; box <= 6; ++box) {
        dates_[std::size_t(box)]->setEnabled(on);
        spinners_[std::size_t(box)]->setEnabled(on);
    }
    range_.set_enabled(on);
    show_dates();
    // During the set-up the handling runs once, at its end.
    if (!loading_) search(search::Trigger::CheckBox);
}

// ---- Search -------------------------------------------------------------------

void Frm_Query::search(search::Trigger trigger)
{
    const ShellState& shell = main_.shell();
    auto* target = current_window::as<SearchTarget>(main_);
    if (!target) return;
    // The range searched is whole and in order; a spinner's search has been readied by its change.
    if (trigger != search::Trigger::Spinner && check1_->isChecked()) {
        // Done before request() is called, since this can change the start and end it reads.
        range_.prepare_search();
        show_dates();
    }
    // Built anew for each search. Caller::of takes the shell's part; the captions and the picker's
    // value come from the window and are added here.
    search::Caller caller = search::Caller::of(shell);
    caller.captions = current_window::entry_captions(main_);
    caller.picker =
        main_.window_text(window_catalogue::rules_of(shell.window_name)->class_name, window_ops::kCurrentSeries);
    const search::Outcome out = search::run(caller, request(), trigger, *target, value_lists_);
    // A search runs on each keystroke, so an unreadable table would otherwise bring up the message
    // again and again.
    if (out.failed && !failure_told_) {
        failure_told_ = true;
        dialogs::message(QStringLiteral("无法查询【") + out.table + QStringLiteral("】"), QString(),
                         dialogs::Exclamation);
    }
}

// ---- Closing ------------------------------------------------------------------

void Frm_Query::keyPressEvent(QKeyEvent* event)
{
    // Only the close box closes the dialog.
    if (event->key() == Qt::Key_Escape) return;
    // QDialog rejects itself on Escape, which is why that key returns earlier; the others keep
    // their usual handling.
    QDialog::keyPressEvent(event);
}

void Frm_Query::done(int result)
{
    // The close box ends here through closeEvent and reject, so the status bar is put back on that
    // way out too.
    main_.shell().command_path.clear();
    main_.refresh_status_bar();
    QDialog::done(result);
}
