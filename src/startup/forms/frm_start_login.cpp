/*
 * Builds the login window and turns its signals into calls of the rules in the login namespace,
 * which also show most of the messages. Choosing a department refills the operators, choosing an
 * operator clears the password, and each change of the password decides whether the login button
 * is enabled. A login attempt ends the dialog or leaves it open for another try. The side panel
 * for the password reset opens and closes from the link label. The creator must check load_error()
 * before showing the window.
 */
#include "startup/forms/frm_start_login.h"

#include "platform/desktop/forms/focus_events.h"
#include "startup/login.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the password box, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

frm_start_login::frm_start_login(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_start_login"));
    setWindowTitle(QStringLiteral("用户登录"));
    setModal(true);

    main_area_ = new QWidget(this);
    main_area_->setObjectName(QStringLiteral("Picture1"));
    auto* grid = new QGridLayout(main_area_);
    Comb_partment = new QComboBox(main_area_);
    Comb_partment->setObjectName(QStringLiteral("Comb_partment"));
    cboUser = new QComboBox(main_area_);
    cboUser->setObjectName(QStringLiteral("cboUser"));
    txtPassword = new QLineEdit(main_area_);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    Label4 = caption(QStringLiteral("Label4"), QString(), main_area_);
    PushButton_Login = button(QStringLiteral("PushButton_Login"), QStringLiteral("登录"), main_area_);
    PushButton_exit = button(QStringLiteral("PushButton_exit"), QStringLiteral("取消"), main_area_);
    grid->addWidget(caption(QStringLiteral("Label3"), QStringLiteral("部 门"), main_area_), 0, 0);
    grid->addWidget(Comb_partment, 0, 1);
    grid->addWidget(caption(QStringLiteral("Label1"), QStringLiteral("用户名"), main_area_), 1, 0);
    grid->addWidget(cboUser, 1, 1);
    grid->addWidget(caption(QStringLiteral("Label2"), QStringLiteral("密 码"), main_area_), 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    grid->addWidget(Label4, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PushButton_Login);
    buttons->addWidget(PushButton_exit);
    grid->addLayout(buttons, 4, 0, 1, 2);
    main_area_->setFixedWidth(320);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::VLine);
    // The line and the panel start hidden and take no room in the layout, so the window opens at
    // the width of the main area alone.
    Line1->setVisible(false);

    panel_ = new QWidget(this);
    auto* side = new QVBoxLayout(panel_);
    Text1 = new QLineEdit(panel_);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("取回密码"), panel_);
    // The enabled state of this button also records whether the panel is open; Label4_Click reads
    // it, so it must start disabled like the hidden panel.
    Command1->setEnabled(false);
    side->addWidget(caption(QStringLiteral("Label7"), QStringLiteral("邮箱地址"), panel_));
    side->addWidget(Text1);
    side->addWidget(Command1);
    side->addWidget(caption(QStringLiteral("Label6"), QStringLiteral("可发送邮件重置密码"), panel_));
    auto* hint = caption(QStringLiteral("Label5"), QStringLiteral("【邮件发送→人员管理】如设置对应用户邮箱"), panel_);
    hint->setWordWrap(true);
    side->addWidget(hint);
    side->addStretch();
    panel_->setFixedWidth(320);
    panel_->setVisible(false);

    auto* row = new QHBoxLayout(this);
    row->addWidget(main_area_);
    row->addWidget(Line1);
    row->addWidget(panel_);
    // The window follows the size hint of its layout and cannot be resized by hand, which lets it
    // grow and shrink with the panel.
    row->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);

    // The handlers are connected before the lists are filled, so code that fills a list has to
    // block its signals or count on the handler running.
    connect(Comb_partment, &QComboBox::currentIndexChanged, this, [this] { Comb_partment_Click(); });
    connect(cboUser, &QComboBox::currentIndexChanged, this, [this] { cboUser_Click(); });
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { txtPassword_Change(); });
    connect(txtPassword, &QLineEdit::returnPressed, this, [this] { txtPassword_KeyPress(); });
    connect(PushButton_Login, &QPushButton::clicked, this, [this] { PushButton_Login_Click(); });
    connect(PushButton_exit, &QPushButton::clicked, this, [this] { PushButton_exit_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // The link is reached by Tab after the password, and Enter or Space follows it.
    Label4->setFocusPolicy(Qt::TabFocus);
    Label4->installEventFilter(this);
    Text1->installEventFilter(this);

    // The lists: departments that have operators in the base data's order, 系统管理 last.
    QString error;
    const auto departments = login::department_list(&error);
    // On failure the constructor stops here with empty lists and the timer not started;
    // load_error_ is the only sign of it.
    if (!departments) {
        load_error_ = QStringLiteral("部门和操作员无法读取：") + error;
        return;
    }
    {
        // Adding items to an empty combo box selects the first one and would fire the handler
        // during the fill. With signals blocked, the operators are read once, by the explicit call
        // below.
        const QSignalBlocker block(Comb_partment);
        Comb_partment->addItems(*departments);
        Comb_partment->setCurrentIndex(0);
    }
    Comb_partment_Click();

    // The login button shows a second after the window; no default password is hinted at.
    PushButton_Login->setEnabled(false);
    PushButton_Login->setVisible(false);
    Label4->setVisible(false);
    Timer1->start();
}

void frm_start_login::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // From now on a change of operator may clear the password and move the focus. During
    // construction cboUser_Click is also called, but returns at once because this is still false.
    activated_ = true;
    txtPassword->setFocus();
}

// Makes the label behave like a link and notices when the address box is left. Returning true
// consumes the event; the check on Text1 does not, so the box still handles its own focus change.
bool frm_start_login::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        Label4_Click();
        return true;
    }
    if (watched == Label4 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Label4_Click();
            return true;
        }
    }
    // Leaving the box, not the window: a message box that takes the activation is no leave.
    if (watched == Text1 && focus_events::left_within_window(event)) Text1_LostFocus();
    return QDialog::eventFilter(watched, event);
}

void frm_start_login::Comb_partment_Click()
{
    chaxun(Comb_partment->currentText());
}

// Blocks the signals of cboUser while it is cleared and refilled, then calls cboUser_Click once by
// hand. A failed read and a department without operators look the same here: the list stays empty.
void frm_start_login::chaxun(const QString& department)
{
    const QSignalBlocker block(cboUser);
    cboUser->clear();
    const auto names = login::operator_list(department);
    if (!names || names->isEmpty()) return;
    cboUser->addItems(*names);
    cboUser->setCurrentIndex(0);
    cboUser_Click();
}

void frm_start_login::cboUser_Click()
{
    if (!activated_) return;
    // Clearing typed text fires textChanged, so txtPassword_Change runs with length 0, below the
    // minimum of 3, and disables the login button.
    txtPassword->clear();
    txtPassword->setFocus();
}

void frm_start_login::Timer1_Timer()
{
    // The timer is single-shot, but this method is public: a direct call also cancels the timeout
    // still pending.
    Timer1->stop();
    Label4->setText(QStringLiteral("<u>忘了密码</u>"));
    // The transparent border takes the same one pixel as the dotted focus border, so the text does
    // not shift when the label gains the focus.
    Label4->setStyleSheet(
        QStringLiteral("QLabel { color: palette(highlight); border: 1px solid transparent; }"
                       "QLabel:focus { border: 1px dotted palette(highlight); }"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setVisible(true);
    PushButton_Login->setVisible(true);
}

void frm_start_login::txtPassword_Change()
{
    PushButton_Login->setEnabled(login::login_enabled(cboUser->currentText(), txtPassword->text()));
}

void frm_start_login::txtPassword_KeyPress()
{
    // Enter has its own rule and does not consult the state of the button.
    if (login::enter_runs_login(txtPassword->text())) PushButton_Login_Click();
}

void frm_start_login::PushButton_Login_Click()
{
    // failed_logins_ is passed by reference and lives as long as the window, so choosing another
    // operator or department does not start the count again.
    const login::Attempt a =
        login::try_login(Comb_partment->currentText(), cboUser->currentText(), txtPassword->text(), failed_logins_);
    switch (a.outcome) {
        case login::Outcome::LoggedIn:
            result_ = a.result;
            accept();
            break;
        case login::Outcome::Disabled:
        case login::Outcome::Refused:
            // Both outcomes close the window as the cancel button does, and run_login then reports
            // GaveUp.
            PushButton_exit_Click();
            break;
        case login::Outcome::WrongPassword:
            txtPassword->clear();
            txtPassword->setFocus();
            break;
        case login::Outcome::NotFound:
        case login::Outcome::ReadFailed:
            // The window stays open with the typed password unchanged, so the attempt can be
            // repeated.
            break;
    }
}

void frm_start_login::PushButton_exit_Click()
{
    reject();
}

void frm_start_login::fit_width()
{
    // Brings the window to its new size right after the panel was shown or hidden.
    adjustSize();
}

void frm_start_login::Label4_Click()
{
    // A disabled Command1 means the panel is closed, so this click opens it. All three widgets are
    // then set from the same value, which keeps flag and display in step.
    const bool open = !Command1->isEnabled();
    panel_->setVisible(open);
    Line1->setVisible(open);
    Command1->setEnabled(open);
    fit_width();
    if (open)
        Text1->setFocus();
    else
        txtPassword->setFocus();
}

void frm_start_login::Text1_LostFocus()
{
    // The result is ignored: a badly formed address brings a notice but does not hold the focus in
    // the box.
    login::address_format_warning(Text1->text());
}

void frm_start_login::Command1_Click()
{
    // The outcome only decides the focus: back to the address when that may need correcting, or on
    // to the password box, where the mailed password is typed next. The last two cases leave the
    // focus alone.
    switch (login::reset_by_mail(Comb_partment->currentText(), cboUser->currentText(), Text1->text())) {
        case login::ResetOutcome::NoAddress:
        case login::ResetOutcome::NotSent:
            Text1->setFocus();
            break;
        case login::ResetOutcome::Sent:
            txtPassword->setFocus();
            break;
        case login::ResetOutcome::NoAccount:
        case login::ResetOutcome::StoreFailed:
            break;
    }
}
