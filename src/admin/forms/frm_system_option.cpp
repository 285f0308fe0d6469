/*
 * Builds the options dialog in code, fills it from the settings grid and writes it back on 保存. The
 * constructor creates three tabs with their pages, then the boxes, then the buttons, and calls
 * Form_Load last because that needs every widget in place. Mouse events on the tab pictures come
 * in through eventFilter, which moves the tabs between normal, hover and selected and shows the
 * matching page. The save button doubles as the loading mark: Check1_Click does nothing while it
 * is disabled. The flags are kept by position, so loading and saving must use the same order of
 * boxes.
 */
#include "admin/forms/frm_system_option.h"

#include "admin/system_option.h"
#include "data/settings_store.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "shell/shell_api.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

using list_helpers::place;
using list_helpers::to_pixels;

// Form units, not pixels: to_pixels converts them wherever Qt needs a pixel size directly.
constexpr int kTabWidth = 1440;
constexpr int kTabHeight = 450;

// The three tab pictures, painted: a grey tab, a light blue one under the
// mouse, and the chosen one white with a blue bar on top.
QPixmap paint_tab_picture(int kind)
{
    // kind runs from 0 to 2 and indexes both colour tables, so their entries must stay in the
    // order normal, hover, selected.
    const QSize size(to_pixels(kTabWidth), to_pixels(kTabHeight));
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size.height());
    const QColor top[] = {QColor(236, 236, 236), QColor(214, 232, 250), QColor(255, 255, 255)};
    const QColor bottom[] = {QColor(208, 208, 208), QColor(176, 210, 244), QColor(244, 248, 252)};
    fill.setColorAt(0, top[kind]);
    fill.setColorAt(1, bottom[kind]);
    // The rectangle is 4 pixels taller than the picture, so its lower edge and rounded corners
    // fall outside and the tab looks open towards its page. The half-pixel offset centres the
    // one-pixel outline on whole pixels.
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() + 4.0);
    p.setPen(QColor(150, 160, 175));
    p.setBrush(fill);
    p.drawRoundedRect(r, 5, 5);
    if (kind == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200));
        p.drawRoundedRect(QRectF(2, 1.5, size.width() - 4.0, 4), 2, 2);
    }
    return pm;
}

}  // namespace

// Without a parent the dialog attaches to the shell's widget, so it still has an owner window.
Frm_system_option::Frm_system_option(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("Frm_system_option"));
    setWindowTitle(QStringLiteral("系统选项"));
    setModal(true);
    setFixedSize(to_pixels(7560), to_pixels(5400));
    // Without tracking, move events arrive only while a button is held, and the hover picture
    // would not be reset when the mouse crosses the bare dialog.
    setMouseTracking(true);
    // Must come before the tabs are built, since each of them starts with pictures_[0].
    for (int k = 0; k < 3; ++k) pictures_[k] = paint_tab_picture(k);

    const QString tabs[] = {QStringLiteral("常规"), QStringLiteral("超差数据"), QStringLiteral("企业版")};
    // Tab picture, caption, state and page are pushed together, so the same position in the four
    // vectors belongs to one tab.
    for (int i = 0; i < 3; ++i) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image1"));
        image->setProperty("index", i);
        image->setPixmap(pictures_[0]);
        image->setMouseTracking(true);
        image->setCursor(Qt::PointingHandCursor);
        // The step is 1440 + 60 = 1500 units, which puts the tabs at 120, 1620 and 3120.
        place(image, 120 + i * (kTabWidth + 60), 120, kTabWidth, kTabHeight);
        image->installEventFilter(this);
        images_.push_back(image);
        tab_pictures_.push_back(TabPicture::Normal);

        auto* caption = new QLabel(tabs[i], image);
        caption->setObjectName(QStringLiteral("Lab_Tab"));
        caption->setProperty("index", i);
        caption->setAlignment(Qt::AlignCenter);
        caption->setGeometry(0, 0, to_pixels(kTabWidth), to_pixels(kTabHeight));
        // The picture under it takes the clicks and the mouse.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        tab_labels_.push_back(caption);

        auto* page = new QFrame(this);
        page->setObjectName(QStringLiteral("Picture1"));
        // The page's index property counts from 1, while pages_ counts from 0; Picture1(i) takes
        // the property's numbering.
        page->setProperty("index", i + 1);
        page->setFrameShape(QFrame::StyledPanel);
        place(page, 120, 570, 7320, 4020);
        page->hide();
        pages_.push_back(page);
    }

    // Page 1: the pictures and the WPS switches; the spare boxes stay hidden.
    QWidget* general = pages_[0];
    const QString picture_captions[] = {QStringLiteral("桌面图标"), QStringLiteral("启动图片"),
                                        QStringLiteral("背景图片")};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(picture_captions[i], general);
        label->setObjectName(QStringLiteral("Label1"));
        place(label, 240, 330 + i * 480, 1000, 300);
        auto* box = new QLineEdit(general);
        box->setObjectName(QStringLiteral("Text1"));
        box->setProperty("index", i);
        box->setFrame(false);
        box->setToolTip(QStringLiteral("双击选择图片"));
        place(box, 1320, 300 + i * 480, 4200, 330);
        box->installEventFilter(this);
        text1_.push_back(box);
        QFrame* shape = list_helpers::new_shape(general, "Shape3");
        shape->setProperty("index", i);
        shape3_.push_back(shape);
    }
    const QString option_captions[] = {
        QStringLiteral("保存数据后不清空数据录入区"),
        QStringLiteral("永远不再显示WPS热点(WPS坚持到今天，不容易，有点残忍)"),
        QStringLiteral("启动WPS时不打开在线模板(打开空白文档)，重新打开WPS时生效"),
        QStringLiteral("备用"),
        QStringLiteral("备用"),
        QStringLiteral("备用"),
    };
    for (int i = 0; i < 6; ++i) {
        auto* box = new QCheckBox(option_captions[i], general);
        box->setObjectName(QStringLiteral("Check1"));
        box->setProperty("index", i);
        place(box, 240, 1860 + i * 420, 6900, 330);
        // The hidden boxes are still loaded and saved, because their positions in the flags text
        // must be kept.
        if (i >= 3) box->hide();
        // Uses clicked because toggled would also fire when Form_Load sets the boxes.
        connect(box, &QCheckBox::clicked, this, [this, i] { Check1_Click(i); });
        check1_.push_back(box);
    }

    // Page 2: the out-of-tolerance mail.
    const QString mail_captions[] = {QStringLiteral("超差数据保存到【分发邮件→超差数据】无接收人不提示"),
                                     QStringLiteral("退出程序时发送超差数据邮件")};
    // These two have no click handler; their state is read only when Command1_Click gathers the
    // flags.
    for (int i = 0; i < 2; ++i) {
        auto* box = new QCheckBox(mail_captions[i], pages_[1]);
        box->setObjectName(QStringLiteral("Check2"));
        box->setProperty("index", i);
        place(box, 240, 360 + i * 480, 6900, 330);
        check2_.push_back(box);
    }

    // Page 3: the server, shown only.
    const QString server_captions[] = {QStringLiteral("服务器主机"), QStringLiteral("服务器端口")};
    // Starting texts only: opening the third tab replaces them with the stored host and port.
    // Command1_Click does not pass these boxes on.
    const QString server_texts[] = {QStringLiteral("127.0.0.1"), QStringLiteral("8080")};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(server_captions[i], pages_[2]);
        label->setObjectName(QStringLiteral("Label3"));
        place(label, 240, 390 + i * 480, 1200, 300);
        auto* box = new QLineEdit(server_texts[i], pages_[2]);
        box->setObjectName(QStringLiteral("text3"));
        box->setProperty("index", i);
        box->setFrame(false);
        place(box, 1560, 360 + i * 480, 3000, 330);
        text3_.push_back(box);
        QFrame* shape = list_helpers::new_shape(pages_[2], "Shape1");
        shape->setProperty("index", i);
        shape1_.push_back(shape);
    }

    command1_ = new QPushButton(QStringLiteral("保存"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    // Stays disabled until Form_Load has set all boxes, which is what Check1_Click tests.
    command1_->setEnabled(false);
    place(command1_, 4560, 4770, 1215, 420);
    command2_ = new QPushButton(QStringLiteral("关闭"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    place(command2_, 6000, 4770, 1215, 420);
    // Keeps Enter in a text box from pressing one of the buttons, as a dialog does with
    // auto-default buttons.
    command1_->setAutoDefault(false);
    command2_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, &Frm_system_option::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Frm_system_option::Command2_Click);

    Form_Load();
}

QCheckBox* Frm_system_option::Check1(int i) const
{
    // An index outside the vector gives a null pointer; the other indexed accessors below do the
    // same, so callers must check.
    return i >= 0 && i < int(check1_.size()) ? check1_[std::size_t(i)] : nullptr;
}
QCheckBox* Frm_system_option::Check2(int i) const
{
    return i >= 0 && i < int(check2_.size()) ? check2_[std::size_t(i)] : nullptr;
}
QLineEdit* Frm_system_option::Text1(int i) const
{
    return i >= 0 && i < int(text1_.size()) ? text1_[std::size_t(i)] : nullptr;
}
QLineEdit* Frm_system_option::text3(int i) const
{
    return i >= 0 && i < int(text3_.size()) ? text3_[std::size_t(i)] : nullptr;
}
QLabel* Frm_system_option::Image1(int i) const
{
    return i >= 0 && i < int(images_.size()) ? images_[std::size_t(i)] : nullptr;
}
QLabel* Frm_system_option::Lab_Tab(int i) const
{
    return i >= 0 && i < int(tab_labels_.size()) ? tab_labels_[std::size_t(i)] : nullptr;
}
QWidget* Frm_system_option::Picture1(int i) const
{
    // Valid from 1 to 3: Picture1(1) is pages_[0], and 0 gives null.
    return i >= 1 && i <= int(pages_.size()) ? pages_[std::size_t(i - 1)] : nullptr;
}

void Frm_system_option::Form_Load()
{
    // The flags text must hold at least eight characters: positions 0 to 5 belong to Check1 and 6
    // and 7 to Check2. Only the character 1 ticks a box.
    const db::RowSet grid = settings_store::grid();
    const system_option::Loaded loaded = system_option::load(grid);
    // Setting the boxes raises no click: the switches act only on the user's click.
    for (int i = 0; i < 6; ++i) check1_[std::size_t(i)]->setChecked(loaded.flags.at(i) == QLatin1Char('1'));
    for (int i = 0; i < 2; ++i) check2_[std::size_t(i)]->setChecked(loaded.flags.at(i + 6) == QLatin1Char('1'));
    for (int i = 0; i < 3; ++i) {
        text1_[std::size_t(i)]->setText(loaded.pictures.value(i));
        list_helpers::shape_around(shape3_[std::size_t(i)], text1_[std::size_t(i)]);
    }
    for (int i = 0; i < 2; ++i) list_helpers::shape_around(shape1_[std::size_t(i)], text3_[std::size_t(i)]);
    command1_->setEnabled(true);
    // Selects the first tab and shows its page, as the constructor left all pages hidden.
    Image1_Click(0);
}

void Frm_system_option::set_tab_picture(int i, TabPicture picture)
{
    // The enum counts from 1 and the array from 0, so Hover, with value 2, takes pictures_[1].
    // State and picture are changed together here so that they cannot drift apart.
    tab_pictures_[std::size_t(i)] = picture;
    images_[std::size_t(i)]->setPixmap(pictures_[int(picture) - 1]);
}

void Frm_system_option::Image1_Click(int index)
{
    // A wrong index leaves the current tab and page untouched.
    if (index < 0 || index > 2) return;
    // All tabs go back to normal first, so that exactly one is selected afterwards.
    for (int i = 0; i < 3; ++i) {
        QLabel* image = images_[std::size_t(i)];
        image->resize(image->width(), to_pixels(kTabHeight));
        set_tab_picture(i, TabPicture::Normal);
    }
    set_tab_picture(index, TabPicture::Selected);
    for (QWidget* page : pages_) page->hide();
    pages_[std::size_t(index)]->show();
    command1_->setEnabled(true);
    if (index == 2) {
        // Read from the settings again on each visit to the tab, so the boxes follow the stored
        // values and not earlier typing.
        const system_option::Server s = system_option::server(settings_store::grid());
        text3_[0]->setText(s.host);
        text3_[1]->setText(s.port);
    }
}

void Frm_system_option::Image1_MouseMove(int index)
{
    // Clearing the hover first leaves at most one tab lit. The selected tab keeps its picture,
    // since only a normal one may turn to hover.
    Form_MouseMove();
    if (index >= 0 && index < 3 && tab_pictures_[std::size_t(index)] == TabPicture::Normal)
        set_tab_picture(index, TabPicture::Hover);
}

void Frm_system_option::Form_MouseMove()
{
    for (int i = 0; i < 3; ++i)
        if (tab_pictures_[std::size_t(i)] != TabPicture::Selected) set_tab_picture(i, TabPicture::Normal);
}

void Frm_system_option::Check1_Click(int index)
{
    // While loading the save button is still disabled: nothing is written then.
    if (!command1_->isEnabled()) return;
    // Acts at the click itself and does not wait for 保存.
    system_option::wps_switch(index, check1_[std::size_t(index)]->isChecked());
}

void Frm_system_option::Text1_DblClick(int index)
{
    // If no name comes back the box keeps its text. A chosen name is only shown here; it is handed
    // to storage by Command1_Click.
    if (const auto name = system_option::choose_picture(index)) text1_[std::size_t(index)]->setText(*name);
}

void Frm_system_option::Command1_Click()
{
    // The order is the storage format: six Check1 boxes, then two Check2 boxes, so Check2(0)
    // becomes position 6, where Form_Load looks for it.
    QList<bool> boxes;
    for (QCheckBox* b : check1_) boxes << b->isChecked();
    for (QCheckBox* b : check2_) boxes << b->isChecked();
    QStringList pictures;
    for (QLineEdit* t : text1_) pictures << t->text();
    system_option::save(main_.shell(), system_option::flags_text(boxes), pictures);
}

void Frm_system_option::Command2_Click()
{
    reject();
}

bool Frm_system_option::eventFilter(QObject* watched, QEvent* event)
{
    // The filters are installed while the constructor is still filling the vectors, so an event
    // can arrive before its entry exists; the size checks cover that.
    for (int i = 0; i < 3; ++i) {
        if (i < int(images_.size()) && watched == images_[std::size_t(i)]) {
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) Image1_MouseMove(i);
            // Leaving a tab resets the hover at once, even if the mouse goes straight out of the
            // dialog.
            if (event->type() == QEvent::Leave) Form_MouseMove();
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Image1_Click(i);
        }
        if (i < int(text1_.size()) && watched == text1_[std::size_t(i)] &&
            event->type() == QEvent::MouseButtonDblClick) {
            Text1_DblClick(i);
            // The double click stops here, otherwise the text box would also select a word. The
            // tab events are passed on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_system_option::mouseMoveEvent(QMouseEvent* event)
{
    // Reached when the mouse is over the dialog's bare surface, so no tab can be under it.
    Form_MouseMove();
    QDialog::mouseMoveEvent(event);
}
