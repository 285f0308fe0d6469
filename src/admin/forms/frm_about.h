// The about box 关于: banner, program name and version, the program's web page.
#pragma once

#include <QDialog>

class ShellApi;
class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(ShellApi& main, QWidget* parent = nullptr);

    void Label2_Click();
    void cmdOK_Click();

    QLabel* picIcon() const { return pic_icon_; }
    QLabel* lblTitle() const { return title_; }
    QLabel* lblVersion() const { return version_; }
    QLabel* Label2() const { return link_; }
    QPushButton* cmdOK() const { return ok_; }

    // The banner kept with the window, 359 × 59 pixels.
    static QPixmap banner();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();

    QLabel* pic_icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* link_ = nullptr;
    QPushButton* ok_ = nullptr;
};
