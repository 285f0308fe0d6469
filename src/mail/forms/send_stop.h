// The window of a run of 发送邮件 while it sends: which mail goes out, and
// 停止, which ends the run after the mail on its way. It is modal and opens
// with the run's first mail, so that the input pause of the run lets its
// clicks through and nothing else.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class SendStop : public QDialog {
public:
    explicit SendStop(QWidget* parent);

    // Mail n of m goes out now; the window shows itself at the first.
    void sending(int n, int m);
    bool stopped() const { return stopped_; }

protected:
    void reject() override;  // Esc and the close box stop the run too; the window stays until it ends

private:
    void stop();

    QLabel* label_;
    QPushButton* button_;
    bool stopped_ = false;
};
