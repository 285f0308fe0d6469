/*
 * Runs a modal dialog that sets the shell's current process number and collects the input for
 * storing a process step. The first number box is live: its change handler writes each edit to the
 * shell, while the second box, the note and the list selection are read only on saving. Both
 * number boxes are guarded twice, by an event filter for typed keys and by a validator for the
 * text itself. Saving hands a plain StepInput to xuncheck_set, with a callback that passes a row
 * on to the record window.
 */
#include "records/forms/frm_size_xuncheck_set.h"

#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "records/xuncheck_set.h"
#include "shell/shell_api.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

// Whatever reaches a number box without a key press (pasted text, an input
// method's text) keeps only its digits. In 工序编号 a character that goes is
// told, once for what one change brought, after the change.
class DigitsOnly : public QValidator {
public:
    DigitsOnly(QLineEdit* box, bool tells) : QValidator(box), tells_(tells) {}
    // Rewrites the text in place and accepts it, so a paste of mixed text leaves its digits
    // instead of being refused whole. A change that keeps the length gives no notice.
    State validate(QString& input, int& pos) const override
    {
        const QString kept = xuncheck_set::digits_only(input);
        if (kept != input) {
            if (tells_ && kept.size() != input.size()) tell();
            // The cursor moves to the count of digits that stood left of it: in "1a2b" with pos 3,
            // "1a2" keeps "12", so pos becomes 2. This must be worked out before input is
            // overwritten.
            pos = int(xuncheck_set::digits_only(input.left(pos)).size());
            input = kept;
        }
        return Acceptable;
    }

private:
    // Waits for the event loop, so the notice does not open inside the box's own change handling.
    // While one notice is queued, further calls add none. The timer is bound to this object and
    // lapses if the dialog goes first.
    void tell() const
    {
        if (telling_) return;
        telling_ = true;
        QTimer::singleShot(0, this, [this] {
            telling_ = false;
            dialogs::notice(xuncheck_set::number_refusal(), dialogs::None, 1500);
        });
    }
    bool tells_;
    // Mutable because validate() is const in QValidator.
    mutable bool telling_ = false;
};

}  // namespace

Frm_size_xuncheck_set::Frm_size_xuncheck_set(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_size_xuncheck_set"));
    setWindowTitle(QStringLiteral("过程设置"));
    setModal(true);
    setFixedSize(to_pixels(4710), to_pixels(4695));

    auto* label3 = new QLabel(QStringLiteral("检验序号"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    place(label3, 120, 100, 1815, 240);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::MultiSelection);
    place(list1_, 120, 360, 1815, 3570);

    const struct {
        const char* label_name;
        QString caption;
        int left, top, width, height;
        QString tip;
    } boxes[] = {
        {"Label1", QStringLiteral("当前工序"), 2960, 360, 1525, 375,
         QStringLiteral("只能输入数字，当前不检查数据项自动设置设为/，设为0检查全部数据")},
        {"Label2", QStringLiteral("工序编号"), 2960, 960, 1525, 375, QStringLiteral("待检查顺序号，只能输入数字")},
        {"Label2", QStringLiteral("备注"), 2975, 1680, 1525, 2220, QString()},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& b = boxes[i];
        auto* label = new QLabel(b.caption, this);
        label->setObjectName(QString::fromLatin1(b.label_name));
        // Beside its box, between the list and the box.
        place(label, 2060, b.top + 70, 880, 240);
        QWidget* box = nullptr;
        if (i < 2) {
            auto* line = new QLineEdit(this);
            line->setValidator(new DigitsOnly(line, i == xuncheck_set::StepNumber));
            line->installEventFilter(this);
            connect(line, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
            // Text1(i) finds a box by its place here, so the boxes must be added in index order.
            // The note is kept apart in note_, and Text1(2) is therefore null.
            boxes_.push_back(line);
            box = line;
        } else {
            note_ = new QPlainTextEdit(this);
            box = note_;
        }
        box->setObjectName(QStringLiteral("Text1"));
        // The three boxes share one object name, as do the frames; the index property tells them
        // apart.
        box->setProperty("index", i);
        box->setToolTip(b.tip);
        place(box, b.left, b.top, b.width, b.height);
        QFrame* shape = list_helpers::new_shape(this, "Shape1");
        shape->setProperty("index", i);
        shapes_.push_back(shape);
    }
    // The frame around 备注 stands where it was drawn: 15 twips around the box.
    list_helpers::shape_around(shapes_[2], note_);

    const struct {
        // Points at the member to fill, so the connects below may run only after the loop has set
        // all three.
        QPushButton** button;
        const char* name;
        QString caption;
        int left;
    } buttons[] = {
        {&command3_, "Command3", QStringLiteral("反选"), 480},
        {&command1_, "Command1", QStringLiteral("保存"), 1980},
        {&command2_, "Command2", QStringLiteral("关闭"), 3480},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Enter in a box is no click on a button.
        button->setAutoDefault(false);
        place(button, b.left, 4150, 975, 420);
        *b.button = button;
    }
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });

    // Comes last because it fills the list, writes through the connected first box and places
    // frames that must already exist.
    Form_Load();
}

Frm_size_xuncheck_set::~Frm_size_xuncheck_set() = default;

QLineEdit* Frm_size_xuncheck_set::Text1(int i) const
{
    return i >= 0 && i < int(boxes_.size()) ? boxes_[std::size_t(i)] : nullptr;
}

QFrame* Frm_size_xuncheck_set::Shape1(int i) const
{
    return i >= 0 && i < int(shapes_.size()) ? shapes_[std::size_t(i)] : nullptr;
}

// Rows without a label are skipped, so there can be fewer captions than rows.
void Frm_size_xuncheck_set::Form_Load()
{
    ShellState& shell = main_.shell();
    QStringList captions;
    for (int i = 0; i < main_.row_count(); ++i)
        if (QLabel* l = main_.Label1(i)) captions << l->text();
    list1_->addItems(xuncheck_set::item_entries(shell, captions));

    // Writing the box writes the same number back as the process number.
    Text1(0)->setText(xuncheck_set::step_value(shell.process_number()));
    list_helpers::shape_around(shapes_[0], Text1(0));
    list_helpers::shape_around(shapes_[1], Text1(1));

    shell.command_path = QStringLiteral("打开");
    main_.refresh_status_bar();
}

// Takes effect while typing, without 保存, and closing the dialog does not take it back. The other
// number box is left alone here, since its text is only input for a save.
void Frm_size_xuncheck_set::Text1_Change(int box)
{
    if (box != xuncheck_set::CurrentStep) return;
    main_.shell().set_process_number(xuncheck_set::step_value(Text1(0)->text()));
}

// Returning true swallows a character that typed_key refuses, before the box sees it. Keys without
// printable text, such as Backspace or the arrows, go on to the base class.
bool Frm_size_xuncheck_set::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < int(boxes_.size()); ++i) {
            if (watched != boxes_[std::size_t(i)]) continue;
            auto* key = static_cast<QKeyEvent*>(event);
            // Shortcuts (copy, paste, undo) are no typed characters.
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) break;
            const QString text = key->text();
            if (text.isEmpty() || !text.at(0).isPrint()) break;
            if (xuncheck_set::typed_key(i, text.at(0)).isNull()) return true;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The record window may be missing; the row count is then 0 and the callback does nothing. The
// dialog stays open afterwards.
void Frm_size_xuncheck_set::Command1_Click()
{
    ShellState& shell = main_.shell();
    Frm_size_input* records = main_.window<Frm_size_input>();

    xuncheck_set::StepInput input;
    input.step = Text1(1)->text();
    input.note = note_->toPlainText();
    // Entries and selected run in parallel: selected[i] belongs to entries[i], so both must grow
    // in the same pass.
    for (int i = 0; i < list1_->count(); ++i) {
        input.entries << list1_->item(i)->text();
        input.selected.push_back(list1_->item(i)->isSelected());
    }
    input.process_rows = records ? records->process_row_count() : 0;
    xuncheck_set::Command1_Click(shell, input, [records](const saving::ListRow& row) {
        if (records) records->append_process_row(row);
    });
    main_.refresh_status_bar();
}

// QDialog::reject() ends in done(), which does the clearing up.
void Frm_size_xuncheck_set::Command2_Click()
{
    reject();
}

// Reads the whole selection before changing it: on, off, on becomes off, on, off. The list's
// MultiSelection mode lets each item be set without clearing the others.
void Frm_size_xuncheck_set::Command3_Click()
{
    std::vector<bool> selected;
    for (int i = 0; i < list1_->count(); ++i) selected.push_back(list1_->item(i)->isSelected());
    const std::vector<bool> flipped = xuncheck_set::inverted(selected);
    for (int i = list1_->count() - 1; i >= 0; --i) list1_->item(i)->setSelected(flipped[std::size_t(i)]);
    list1_->viewport()->update();
}

// The shell's text is cleared before the base class closes the dialog and emits finished(), so
// whoever reacts to that already finds it empty.
void Frm_size_xuncheck_set::done(int result)
{
    main_.shell().command_path.clear();
    main_.refresh_status_bar();
    QDialog::done(result);
}
