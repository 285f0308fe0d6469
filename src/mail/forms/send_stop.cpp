/*
 * Shows which mail of a run is going out and turns a click on 停止, Esc or the close box into a
 * flag; the run itself has to ask for it through stopped().
 */
#include "mail/forms/send_stop.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SendStop::SendStop(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SendStop"));
    setWindowTitle(QStringLiteral("分发邮件"));
    setWindowModality(Qt::ApplicationModal);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label_progress"));
    button_ = new QPushButton(QStringLiteral("停止"), this);
    button_->setObjectName(QStringLiteral("Cmd_stop"));
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, &SendStop::stop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
}

void SendStop::sending(int n, int m)
{
    label_->setText(QStringLiteral("正在发送第%1封邮件，共%2封").arg(n).arg(m));
    // show() returns at once, unlike exec(), so the run continues behind the window.
    if (!isVisible()) show();
}

void SendStop::reject()
{
    // QDialog::reject is not called, as it would hide the window.
    stop();
}

void SendStop::stop()
{
    // Nothing resets the flag, so each run needs its own SendStop.
    stopped_ = true;
    button_->setEnabled(false);
}
