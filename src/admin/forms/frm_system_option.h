// The window 系统选项: option flags, picture names, the server boxes and WPS
// Office's start-up switches, on three tabs.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <vector>

class ShellApi;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class Frm_system_option : public QDialog {
    Q_OBJECT
public:
    explicit Frm_system_option(ShellApi& main, QWidget* parent = nullptr);

    // The pictures of a tab: 1 normal, 2 hover, 3 selected (ImageList1).
    enum class TabPicture { Normal = 1, Hover = 2, Selected = 3 };

    void Image1_Click(int index);
    void Lab_Tab_Click(int index) { Image1_Click(index); }
    void Image1_MouseMove(int index);
    void Form_MouseMove();
    void Check1_Click(int index);
    void Text1_DblClick(int index);
    void Command1_Click();  // 保存
    void Command2_Click();  // 关闭

    QCheckBox* Check1(int i) const;  // 0 … 5
    QCheckBox* Check2(int i) const;  // 0, 1
    QLineEdit* Text1(int i) const;   // 桌面图标, 启动图片, 背景图片
    QLineEdit* text3(int i) const;   // 服务器主机, 服务器端口
    QLabel* Image1(int i) const;
    QLabel* Lab_Tab(int i) const;
    QWidget* Picture1(int i) const;  // the pages 1 … 3
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    TabPicture tab_picture(int i) const { return tab_pictures_[std::size_t(i)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Form_Load();
    void set_tab_picture(int i, TabPicture picture);

    ShellApi& main_;
    std::vector<QCheckBox*> check1_, check2_;
    std::vector<QLineEdit*> text1_, text3_;
    std::vector<QLabel*> images_, tab_labels_;
    std::vector<QWidget*> pages_;
    std::vector<QFrame*> shape1_, shape3_;
    std::vector<TabPicture> tab_pictures_;
    QPixmap pictures_[3];  // normal, hover, selected
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
};
