/*
 * Paints a background picture over the whole window and resets the main window's state when it
 * first appears. The constructor only builds the child widgets; the first show event runs
 * Form_Load, which loads the picture and ends in Form_Resize, and every later resize event runs
 * Form_Resize again.
 */
#include "mainwindow/forms/frm_guide.h"

#include "data/settings_store.h"
#include "shell/shell_api.h"
#include "mainwindow/list_helpers.h"
#include "mainwindow/workbench.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>

namespace {

// The picture box: paints its picture stretched over its whole area.
class PictureBox : public QWidget {
public:
    PictureBox(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}
    bool paint = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!paint || picture_.isNull()) return;
        QPainter p(this);
        p.drawPixmap(rect(), picture_);
    }

private:
    // A reference to the form's own pixmap, so a picture loaded after construction is painted
    // without being handed over again. The pixmap must outlive every paint of the box.
    const QPixmap& picture_;
};

}  // namespace

Frm_Guide::Frm_Guide(ShellApi& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("Frm_Guide"));
    setWindowTitle(QStringLiteral("工作台"));
    setAttribute(Qt::WA_DeleteOnClose);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    picture1_ = new PictureBox(picture_, this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->lower();
}

void Frm_Guide::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!loaded_) Form_Load();
}

void Frm_Guide::Form_Load()
{
    // Set before showMaximized, whose show events could otherwise start a second load.
    loaded_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->showMaximized();
    main_.shell().window_name = windowTitle();
    main_.set_missing_items(0);
    main_.refresh_status_bar();
    const QString file = workbench::background_file(settings_store::grid());
    if (!file.isEmpty()) picture_.load(file);  // a file that is no picture leaves it empty
    Form_Resize();
}

void Frm_Guide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Frm_Guide::Form_Resize()
{
    using list_helpers::to_pixels;
    using list_helpers::to_twips;
    main_.set_line1_end(main_.picture1_width_twips() + 2000);
    // The box is worked out in twips and applied in pixels, 15 twips each: a width of 600 pixels
    // goes in as 9000.
    const workbench::PictureBox box = workbench::picture_box(to_twips(width()), to_twips(height()));
    picture1_->setGeometry(0, 0, to_pixels(box.width), to_pixels(box.height));
    static_cast<PictureBox*>(picture1_)->paint = box.paint;
    picture1_->update();
}
