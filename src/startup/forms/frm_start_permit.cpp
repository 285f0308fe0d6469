/*
 * Shows the agreement text and holds the window open until one of the two buttons is pressed. The
 * enabled state of Command2 serves as the flag for "not yet decided": closeEvent and reject()
 * refuse while it is enabled, and both button handlers disable it before they call done(). The
 * answer is kept in accepted_, which agreement() returns.
 */
#include "startup/forms/frm_start_permit.h"

#include "platform/desktop/dialogs.h"
#include "startup/version_gate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString agreement_text()
{
    const QString name = dialogs::program_caption();
    return QStringLiteral(
               "%1 许可协议\n\n"
               "1. "
               "本软件用于记录和管理尺寸检验数据。使用前请仔细阅读本协议；点击“我同意”即表示您接受本协议的全部条款。\n"
               "\n"
               "2. 您可以在本单位内部安装和使用本软件，但不得出售、出租或以其他方式向第三方转让本软件。\n\n"
               "3. 软件中的检验数据、记录和报告归使用单位所有，使用单位负责数据的备份和保管。\n\n"
               "4. "
               "本软件按“现状”提供。对于因使用或无法使用本软件而造成的任何数据丢失或其他损失，软件提供者不承担责任。\n"
               "\n"
               "5. 程序升级或程序文件夹改变后，需要重新确认本协议。\n\n"
               "如果您不同意本协议，请点击“拒绝”，程序将退出。")
        .arg(name);
}

}  // namespace

Frm_start_Permit::Frm_start_Permit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_start_Permit"));
    setWindowTitle(QStringLiteral("许可协议"));
    setModal(true);
    Text1 = new QPlainTextEdit(agreement_text(), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setMinimumSize(480, 320);
    Command1 = new QPushButton(QStringLiteral("我同意"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("拒绝"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter must not pick the refusal; Command1 keeps the auto-default behaviour that buttons have
    // in a QDialog.
    Command2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &Frm_start_Permit::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Frm_start_Permit::Command2_Click);
}

bool Frm_start_Permit::agreement(QWidget* parent)
{
    Frm_start_Permit window(parent);
    window.exec();
    // The answer comes from accepted_ and not from the result of exec(); it stays false unless
    // Command1 was pressed.
    return window.accepted_agreement();
}

void Frm_start_Permit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Puts the focus on the button rather than on the read-only text, which was created first.
    Command1->setFocus();
}

void Frm_start_Permit::closeEvent(QCloseEvent* event)
{
    if (Command2->isEnabled())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Frm_start_Permit::reject()
{
    // Esc arrives here without a close event, so the same condition is needed a second time.
    if (!Command2->isEnabled()) QDialog::reject();
}

void Frm_start_Permit::colourinput()
{
    // A failure to record is only reported. Command1_Click goes on and accepts for this run.
    if (!start_check::record_acceptance())
        dialogs::message(QStringLiteral("协议确认未能记录到设置中，下次启动时将再次显示本协议"), QString(),
                         dialogs::Exclamation);
}

void Frm_start_Permit::Command1_Click()
{
    colourinput();
    accepted_ = true;
    // This has to come before done(), so that neither guard can hold back a close that follows the
    // decision.
    Command2->setEnabled(false);
    done(QDialog::Accepted);
}

void Frm_start_Permit::Command2_Click()
{
    Command2->setEnabled(false);
    accepted_ = false;
    done(QDialog::Rejected);
}
