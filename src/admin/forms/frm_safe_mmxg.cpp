/*
 * Lets the logged-in operator change the password. Of five boxes in a column, the first two show
 * the department and name from the shell, and the others take the old password, the new one and
 * its repeat. Form_Load fetches the stored hash once, and cmdQDXG_Click passes it with the three
 * texts to password_change, whose outcome says which boxes to clear, where the focus goes and
 * whether the dialog closes. An event filter makes Enter walk down the boxes to the OK button.
 */
#include "admin/forms/frm_safe_mmxg.h"

#include "admin/password_change.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "shell/shell_api.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

}  // namespace

frm_safe_MMXG::frm_safe_MMXG(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("frm_safe_MMXG"));
    setWindowTitle(QStringLiteral("更改密码"));
    setModal(true);
    // The size is fixed because the widgets are placed at set coordinates, without a layout to
    // move them.
    setFixedSize(to_pixels(4800), to_pixels(3500));

    const QString captions[] = {QStringLiteral("部        门"), QStringLiteral("用  户  员"),
                                QStringLiteral("旧  密  码"), QStringLiteral("新  密  码"), QStringLiteral("确定密码")};
    for (int i = 0; i < 5; ++i) {
        // Rows are 480 apart: row 0 starts at 300 and row 4 at 300 + 4 × 480 = 2220. Its box is
        // 330 high and ends at 2550, clear of the buttons at 2760.
        const int top = 300 + i * 480;
        auto* caption = new QLabel(captions[i], this);
        caption->setObjectName(QStringLiteral("Label1"));
        // The five captions share one object name, as do the boxes and the frames; the index
        // property tells them apart.
        caption->setProperty("index", i);
        place(caption, 360, top + 40, 1200, 300);
        captions_.push_back(caption);

        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1"));
        box->setProperty("index", i);
        box->setFrame(false);
        place(box, 1680, top, 2700, 330);
        // The boxes before kOld are for display; the rest hide what is typed.
        if (i < password_change::kOld) {
            box->setReadOnly(true);
        } else {
            box->setEchoMode(QLineEdit::Password);
            box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
        }
        // Lets the dialog see a key press before the box does.
        box->installEventFilter(this);
        boxes_.push_back(box);

        QFrame* shape = list_helpers::new_shape(this, "Shape1");
        shape->setProperty("index", i);
        shapes_.push_back(shape);
    }

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("cmdQDXG"));
    place(ok_, 1200, 2760, 1215, 420);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("Command1"));
    place(cancel_, 2760, 2760, 1215, 420);
    // Enter in a box moves on; it never presses a button by itself.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &frm_safe_MMXG::cmdQDXG_Click);
    connect(cancel_, &QPushButton::clicked, this, &frm_safe_MMXG::Command1_Click);

    Form_Load();
}

// Counts from 0, and gives null outside 0 to 4.
QLineEdit* frm_safe_MMXG::Text1(int i) const
{
    return i >= 0 && i < int(boxes_.size()) ? boxes_[std::size_t(i)] : nullptr;
}

QLabel* frm_safe_MMXG::Label1(int i) const
{
    return i >= 0 && i < int(captions_.size()) ? captions_[std::size_t(i)] : nullptr;
}

QFrame* frm_safe_MMXG::Shape1(int i) const
{
    return i >= 0 && i < int(shapes_.size()) ? shapes_[std::size_t(i)] : nullptr;
}

void frm_safe_MMXG::Form_Load()
{
    const ShellState& shell = main_.shell();
    boxes_[password_change::kDepartment]->setText(shell.operator_department);
    boxes_[password_change::kName]->setText(shell.operator_name);
    // One placing is enough, since neither the boxes nor the window change size.
    for (int i = 0; i < 5; ++i) list_helpers::shape_around(shapes_[std::size_t(i)], boxes_[std::size_t(i)]);
    // Read once on opening; repeated tries in the same dialog are all made with this value.
    stored_password_hash_ = password_change::stored_password_hash(shell);
}

// The zero timer puts the focus off until the event loop runs again, after the handling of the
// show event is over.
void frm_safe_MMXG::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Form_Activate: the old password first.
    QTimer::singleShot(0, this, [this] { boxes_[password_change::kOld]->setFocus(); });
}

bool frm_safe_MMXG::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in box 0 goes to box 1 and so on, and from box 4 to the OK button. Returning
            // true swallows the key, so it reaches neither the box nor the dialog's own Enter
            // handling.
            for (int i = 0; i < 5; ++i) {
                if (watched != boxes_[std::size_t(i)]) continue;
                if (i < 4)
                    boxes_[std::size_t(i + 1)]->setFocus();
                else
                    ok_->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_safe_MMXG::cmdQDXG_Click()
{
    const password_change::Outcome out = password_change::cmdQDXG_Click(
        main_.shell(), stored_password_hash_, boxes_[password_change::kOld]->text(),
        boxes_[password_change::kNew]->text(), boxes_[password_change::kConfirm]->text());
    // The boxes are cleared before the focus moves, so the user lands in one that is ready for
    // typing. A negative focus means it stays put, and an outcome other than Saved keeps the
    // dialog open.
    for (int box : out.cleared) boxes_[std::size_t(box)]->clear();
    if (out.focus >= 0) boxes_[std::size_t(out.focus)]->setFocus();
    if (out.kind == password_change::Outcome::Saved) accept();
}

void frm_safe_MMXG::Command1_Click()
{
    reject();
}
