/*
 * Shows a picture in a frameless window and lets a repeating timer drive the start. Each timeout
 * hands the counter to start_check, whose answer is to wait, to run the login, or to finish. The
 * timer is stopped while the login runs and restarted only after a successful one; the other
 * outcomes reject the dialog. The caller reads the dialog result first and login_result() after an
 * acceptance.
 */
#include "startup/forms/frm_start.h"

#include "platform/desktop/dialogs.h"
#include "startup/forms/frm_start_login.h"
#include "startup/start_check.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The picture the splash shows when no start picture is set.
QPixmap built_in_picture()
{
    QPixmap pm(480, 280);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(32, 84, 150));
    g.setColorAt(1, QColor(12, 40, 82));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    // The rectangle loses 40 pixels at the bottom, 280 to 240, so the title is centred at y = 120
    // and leaves room for the line below it.
    p.drawText(pm.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, dialogs::program_caption());
    QFont small = p.font();
    small.setPointSize(10);
    small.setBold(false);
    p.setFont(small);
    p.drawText(pm.rect().adjusted(0, 0, 0, -24), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("正在启动……"));
    return pm;
}

}  // namespace

Frm_start::Frm_start(LoginRunner runner, QWidget* parent) : QDialog(parent), runner_(std::move(runner))
{
    setObjectName(QStringLiteral("Frm_start"));
    setWindowTitle(dialogs::program_caption());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    if (!runner_) runner_ = &Frm_start::run_login;

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Picture1);

    QPixmap picture = built_in_picture();
    const QString path = start_check::start_picture_path();
    if (!path.isEmpty()) {
        QPixmap chosen(path);
        if (!chosen.isNull()) picture = chosen;  // a picture that cannot be loaded keeps the built-in one
    }
    Picture1->setPixmap(picture);
    // With no layout margins the window is exactly as large as the picture, whichever of the two
    // was taken.
    setFixedSize(picture.size());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(350);
    connect(Timer1, &QTimer::timeout, this, &Frm_start::Timer1_Timer);
    counter_ = 0;
    Timer1->start();
}

void Frm_start::Timer1_Timer()
{
    switch (start_check::splash_tick(counter_)) {
        case start_check::SplashStep::Count:
            return;
        case start_check::SplashStep::OpenLogin: {
            // The login runs its own event loop, in which a running timer would go on calling this
            // method behind the login window.
            Timer1->stop();
            const LoginRun run = runner_(this);
            if (run.kind == LoginRun::Kind::LoggedIn) {
                login_result_ = run.result;
                // The counter is not reset here, so the count goes on from where the login
                // interrupted it.
                Timer1->start();
                return;
            }
            if (run.kind == LoginRun::Kind::Failed)
                dialogs::message(QStringLiteral("登录窗口不能打开，程序将退出：\r") + run.error, QString(),
                                 dialogs::Error);
            // done() is called directly because reject() is overridden to do nothing in this
            // class.
            done(QDialog::Rejected);
            return;
        }
        case start_check::SplashStep::OpenMain:
            Timer1->stop();
            done(QDialog::Accepted);
            return;
    }
}

Frm_start::LoginRun Frm_start::run_login(QWidget* parent)
{
    LoginRun run;
    frm_start_login window(parent);
    // This is checked before exec(), since a window whose lists failed to load must not be shown.
    if (!window.load_error().isEmpty()) {
        run.kind = LoginRun::Kind::Failed;
        run.error = window.load_error();
        return run;
    }
    // Any other ending keeps the default kind GaveUp. The result is copied out because the window
    // is destroyed on return.
    if (window.exec() == QDialog::Accepted) {
        run.kind = LoginRun::Kind::LoggedIn;
        run.result = window.login_result();
    }
    return run;
}
