/*
 * Builds the dialog for the mail account, fills it from the stored settings and writes it back on
 * 保存. The rows are laid out from a table, with boxes_ and shapes_ indexed by box number and the
 * host in a combo box of its own. Changes of the address run Text1_Change, which may overwrite
 * user name and host; leaving a box arrives through eventFilter and runs the checks of
 * Text1_LostFocus. A failed save keeps the dialog open, and 关闭 drops what was typed.
 */
#include "mail/forms/frm_mail_set.h"

#include "mail/mail_account.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/forms/main_menu.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/focus_events.h"
#include "shell/shell_api.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

const QString kHelpPage = QStringLiteral("https://help.mail.163.com/");

// These share the unit that to_pixels converts for the window size. Six rows from 300 in steps of
// 520 end at 3420, the hints run from 3480 to 5080, and the buttons take 5200 to 5620 of the
// height of 6300. A further row or hint has to fit in what remains.
constexpr int kCaptionLeft = 240, kBoxLeft = 2280, kBoxWidth = 3960, kRowHeight = 330, kFirstRow = 300, kRowStep = 520;

}  // namespace

Frm_mail_set::Frm_mail_set(ShellApi& main, QWidget* parent) : QDialog(parent ? parent : main.shell_widget())
{
    setObjectName(QStringLiteral("Frm_mail_set"));
    setWindowTitle(QStringLiteral("邮件服务器设置"));
    setModal(true);
    setFixedSize(to_pixels(6600), to_pixels(6300));

    // The rows from the top: address, user name, host, password, display name, pause.
    const struct {
        // Box numbers do not follow the rows: the host stands third without a number, so the
        // password in the fourth row is box 2.
        int box;  // Text1 index, -1 for the host box
        QString caption;
        QString tip;
    } rows[] = {
        {0, QStringLiteral("发件人邮箱地址："), QStringLiteral("例如：zhangsan@163.com")},
        {1, QStringLiteral("邮箱用户名："),
         QStringLiteral("邮箱的用户名，即邮箱地址中“@”前面的部分（例如 zhangsan），不是邮箱地址")},
        {-1, QStringLiteral("SMTP邮箱地址："),
         QStringLiteral("邮箱服务商的SMTP发信服务器（例如 smtp.163.com:465），服务器与发件人邮箱须属于同一服务商")},
        {2, QStringLiteral("邮箱密码："),
         QStringLiteral("邮箱的登录密码；部分邮箱（例如QQ邮箱、163邮箱）此处须填写SMTP客户端授权码")},
        {3, QStringLiteral("发件人姓名："), QStringLiteral("用于接收邮件的人便于识别，与邮箱地址没有联系")},
        {4, QStringLiteral("发送时间间隔(秒)："),
         QStringLiteral("部分邮箱服务器不允许短时间大量发送邮件(认为你在发送垃圾邮件，一定时间内会冻结你的邮箱)，"
                        "要设置发送间隔大于0")},
    };
    // Sized before the loop, because the boxes are stored by their number and not appended.
    boxes_.resize(5, nullptr);
    shapes_.resize(5, nullptr);
    int top = kFirstRow;
    for (const auto& r : rows) {
        auto* caption = new QLabel(r.caption, this);
        caption->setObjectName(QStringLiteral("Label1"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(caption, kCaptionLeft, top, kBoxLeft - kCaptionLeft - 60, kRowHeight);
        if (r.box < 0) {
            combo1_ = new QComboBox(this);
            combo1_->setObjectName(QStringLiteral("Combo1"));
            combo1_->setEditable(true);
            // NoInsert keeps a host typed by hand out of the list of choices when Enter is
            // pressed.
            combo1_->setInsertPolicy(QComboBox::NoInsert);
            combo1_->setToolTip(r.tip);
            place(combo1_, kBoxLeft, top, kBoxWidth, kRowHeight);
        } else {
            auto* box = new QLineEdit(this);
            box->setObjectName(QStringLiteral("Text1"));
            box->setProperty("index", r.box);
            box->setToolTip(r.tip);
            // Without the filter the dialog would not learn that the box was left, and
            // Text1_LostFocus would never run.
            box->installEventFilter(this);
            place(box, kBoxLeft, top, kBoxWidth, kRowHeight);
            boxes_[std::size_t(r.box)] = box;
            QFrame* shape = list_helpers::new_shape(this, "Shape3");
            shape->setProperty("index", r.box);
            shapes_[std::size_t(r.box)] = shape;
        }
        top += kRowStep;
    }
    // The password shows as stars; a box in password mode copies, cuts and drags nothing.
    boxes_[2]->setEchoMode(QLineEdit::Password);
    boxes_[2]->setContextMenuPolicy(Qt::NoContextMenu);
    // textChanged also fires for setText, so filling the address in Form_Load runs the same code
    // as typing does.
    connect(boxes_[0], &QLineEdit::textChanged, this, [this] { Text1_Change(0); });

    top += 60;
    const QString hints[] = {
        QStringLiteral("鼠标在各个输入框上停留一会，有相应提示"),
        QStringLiteral("说明：请先输入邮箱地址，系统会自动判断常用的smtp服务器"),
        QStringLiteral("QQ邮箱：密码处须填写在邮箱设置中生成的SMTP授权码"),
        QStringLiteral("163邮箱：SMTP服务默认关闭，须先在邮箱设置中开启"),
        QStringLiteral("新浪邮箱：SMTP服务器时常不稳定，建议换用其他邮箱"),
    };
    int hint_index = 0;
    for (const QString& text : hints) {
        auto* hint = new QLabel(text, this);
        hint->setObjectName(QStringLiteral("Label3"));
        place(hint, kCaptionLeft, top, 5200, 280);
        // Index 3 is the fourth hint, the one on 163邮箱, and the link goes right behind its text.
        // The hint is shrunk to its text first; with the width of 5200 from place() the link would
        // land far to the right.
        if (hint_index == 3) {
            label2_ = new QLabel(QStringLiteral("(参阅)"), this);
            label2_->setObjectName(QStringLiteral("Label2"));
            label2_->setCursor(Qt::PointingHandCursor);
            label2_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
            label2_->installEventFilter(this);
            hint->adjustSize();
            label2_->adjustSize();
            label2_->move(hint->x() + hint->width() + to_pixels(60), hint->y());
        }
        top += 320;
        ++hint_index;
    }

    command1_ = new QPushButton(QStringLiteral("保存"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command2_ = new QPushButton(QStringLiteral("关闭"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter in a
    // box does not press 保存 or 关闭.
    for (QPushButton* b : {command1_, command2_}) b->setAutoDefault(false);
    place(command1_, 2280, top + 120, 1200, 420);
    place(command2_, 3960, top + 120, 1200, 420);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Comes last because it needs all boxes, frames and the combo box.
    Form_Load();
}

Frm_mail_set::~Frm_mail_set() = default;

QLineEdit* Frm_mail_set::Text1(int i) const
{
    // An index outside 0 to 4 gives nullptr; the host box is reached through Combo1() instead.
    return i >= 0 && i < int(boxes_.size()) ? boxes_[std::size_t(i)] : nullptr;
}

QFrame* Frm_mail_set::Shape3(int i) const
{
    return i >= 0 && i < int(shapes_.size()) ? shapes_[std::size_t(i)] : nullptr;
}

void Frm_mail_set::Form_Load()
{
    for (int i = 0; i < int(boxes_.size()); ++i) list_helpers::shape_around(shapes_[std::size_t(i)], Text1(i));
    // The choices go in before the stored host is set: adding items to an empty combo box selects
    // the first one, which would replace the host text.
    combo1_->addItems(mail_account::provider_hosts());
    // The stored user name and host are filled after the address and win over what it brought.
    const mail_account::Account a = mail_account::load();
    Text1(0)->setText(a.sender);
    Text1(1)->setText(a.user);
    combo1_->setEditText(a.host);
    Text1(2)->setText(a.password);
    Text1(3)->setText(a.name);
    Text1(4)->setText(a.interval);
}

void Frm_mail_set::Text1_Change(int box)
{
    if (box != 0) return;
    const mail_account::Fill fill = mail_account::address_fill(Text1(0)->text());
    // A part that address_fill leaves out does not touch its box, so a host typed for an unknown
    // provider stays.
    if (fill.user) Text1(1)->setText(*fill.user);
    if (fill.host) combo1_->setEditText(*fill.host);
}

void Frm_mail_set::Text1_LostFocus(int box)
{
    QLineEdit* edit = Text1(box);
    if (box == 0) {
        // A suspicious address is marked red and the method returns before user name and host are
        // filled from it. The notice does not hold the user in the box.
        if (mail_account::address_warning(edit->text())) {
            dialogs::notice(QStringLiteral("邮箱格式不符合要求，请确认"), dialogs::Exclamation, 2000);
            edit->setStyleSheet(QStringLiteral("background-color: #ff0000;"));
            return;
        }
        // Takes away the red of an earlier warning. The fill then runs once more, so a user name
        // edited by hand is replaced by the one from the address whenever the address box is left.
        edit->setStyleSheet(QString());
        Text1_Change(0);
        return;
    }
    if (box == 4) {
        const qint64 seconds = mail_account::floored_interval(edit->text());
        // The box shows the number that was understood: "2.7" becomes 2. "abc" and "0.5" both come
        // out as 0, bring up the message and end as 3.
        edit->setText(QString::number(seconds));
        if (seconds == 0) {
            dialogs::message(QStringLiteral("此处输入数字，最好大于0，否则邮件服务器会认为在发送大量垃圾邮件"),
                             QString(), dialogs::None);
            edit->setText(QStringLiteral("3"));
        }
    }
}

bool Frm_mail_set::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Another window coming to the front (a notice) is no leaving of the box.
        if (focus_events::by_another_window(event)) return QDialog::eventFilter(watched, event);
        // After the check the event still goes on to the base class and is not swallowed, so the
        // line edit handles its own loss of focus.
        for (int i = 0; i < int(boxes_.size()); ++i)
            if (watched == boxes_[std::size_t(i)]) Text1_LostFocus(i);
    } else if (watched == label2_ && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A QLabel has no clicked signal, so the release of the left button stands in for one;
        // returning true ends the handling of the event here.
        Label2_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_mail_set::Command1_Click()
{
    // The values are matched to the members of Account by position: sender, user, host, password,
    // name, interval. All six are strings, so a swapped pair would compile and be stored in the
    // wrong cells.
    if (!mail_account::save({Text1(0)->text(), Text1(1)->text(), combo1_->currentText(), Text1(2)->text(),
                             Text1(3)->text(), Text1(4)->text()})) {
        // What was typed stays in the boxes for another try.
        dialogs::notice(QStringLiteral("邮件服务器设置未能保存，原有设置未改变"), dialogs::Exclamation, 2000);
        return;
    }
    // Closes the dialog only after a successful save.
    accept();
}

void Frm_mail_set::Command2_Click()
{
    reject();
}

void Frm_mail_set::Label2_Click()
{
    MainMenu::open_url(kHelpPage);
}
