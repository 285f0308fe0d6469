// The modal dialog 初始设置: before a drawing's record table is made, the
// number of its inspection items and its options are fixed here. The answer
// goes back through the shell state: the completed record layout on 确定,
// layout_dialog_result "0" on 退出.
#pragma once

#include "archive/first_set.h"

#include <QDialog>

class ShellApi;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

class Frm_size_check_FirstSet : public QDialog {
    Q_OBJECT
public:
    explicit Frm_size_check_FirstSet(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_size_check_FirstSet() override;

    // The largest item count of the drawing.
    int max_items() const { return max_; }

    void Form_Activate();
    void Text1_Change();
    void VScroll1_Change();
    void Timer1_Timer();
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Command1_Click();
    void Command2_Click();

    // Closing other than by 确定 or 退出 is refused while 确定 is enabled.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void warn(const QString& text);
    void restart_warning_time();
    void paint(QCheckBox* box, bool red);
    void place_shape();

    ShellApi& main_;
    QString drawing_, series_, base_layout_;
    first_set::Base base_;
    first_set::Inherited inherited_;
    int max_ = 0;
    int count_ = 0;
    int ticks_ = 0;
    bool changing_ = false;

    QLabel* label1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QScrollBar* vscroll1_ = nullptr;
    QFrame* shape1_ = nullptr;
    QLabel* label3_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QTimer* timer1_ = nullptr;
};
