/*
 * Shows a modal box of fixed size with a painted banner, the program's title and version, and a
 * link to the configured web page. The constructor builds the widgets with provisional texts, and
 * Form_Load then puts in the real ones. A left click on the link label reaches Label2_Click
 * through the event filter, and the address is looked up again there before it is opened.
 */
#include "admin/forms/frm_about.h"

#include "admin/about.h"
#include "mainwindow/forms/main_menu.h"
#include "platform/desktop/dialogs.h"
#include "shell/shell_api.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

frmAbout::frmAbout(ShellApi& main, QWidget* parent) : QDialog(parent ? parent : main.shell_widget())
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setFixedSize(383, 300);

    pic_icon_ = new QLabel(this);
    pic_icon_->setObjectName(QStringLiteral("picIcon"));
    pic_icon_->setPixmap(banner());
    pic_icon_->setGeometry(12, 12, 359, 59);

    title_ = new QLabel(QStringLiteral("应用程序标题"), this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title_->setFont(big);
    title_->setGeometry(24, 84, 335, 30);

    version_ = new QLabel(QStringLiteral("当前版本："), this);
    version_->setObjectName(QStringLiteral("lblVersion"));
    version_->setGeometry(24, 118, 335, 22);

    auto* description = new QLabel(QStringLiteral("尺寸检验数据的记录、判定、报告与分发"), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setGeometry(24, 146, 335, 22);
    auto* rights = new QLabel(QStringLiteral("本程序仅供授权单位内部使用"), this);
    rights->setObjectName(QStringLiteral("lblDisclaimer"));
    rights->setGeometry(24, 172, 335, 22);

    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("Label2"));
    link_->setGeometry(24, 206, 335, 22);
    // QLabel has no clicked signal, so this dialog's eventFilter catches the mouse release
    // instead.
    link_->installEventFilter(this);

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setGeometry(283, 252, 88, 30);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    // Has to come last: it writes to title_, version_ and link_, which must exist by then.
    Form_Load();
}

QPixmap frmAbout::banner()
{
    QPixmap pm(359, 59);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 359, 0);
    sky.setColorAt(0, QColor(18, 62, 128));
    sky.setColorAt(1, QColor(52, 136, 206));
    // A new QPixmap holds uninitialised pixels, so the gradient has to cover the whole of it
    // before the rest is drawn.
    p.fillRect(pm.rect(), sky);
    // A caliper's jaws over a measuring scale.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    // Ticks stand 6 pixels apart and rise from y = 50. Every fifth is long: x = 14, 44 and 74
    // leave 14 modulo 30 and reach y = 40, while x = 20 stops at 45.
    for (int x = 14; x < 345; x += 6) p.drawLine(x, 50, x, x % 30 == 14 ? 40 : 45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 206, 84));
    p.drawRect(18, 10, 8, 30);
    p.drawRect(58, 10, 8, 30);
    // The bar is 48 wide from x = 18, so it ends at 66, the outer edge of the right jaw (58 + 8).
    p.drawRect(18, 10, 48, 6);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(80, 6, 270, 36), Qt::AlignLeft | Qt::AlignVCenter, dialogs::program_caption());
    return pm;
}

void frmAbout::Form_Load()
{
    setWindowTitle(about::caption());
    version_->setText(about::program_version_label());
    title_->setText(dialogs::program_caption());
    const auto url = about::link_address();
    if (url) {
        link_->setText(url->toString());
        link_->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
        link_->setCursor(Qt::PointingHandCursor);
    } else {
        link_->setText(QStringLiteral("网址未设置"));
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == link_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2_Click();
        // Ends the event here, so the label does not handle the release as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::Label2_Click()
{
    // Only a web page, never a file or a program.
    if (const auto url = about::link_address()) MainMenu::open_url(url->toString());
}

void frmAbout::cmdOK_Click()
{
    accept();
}
