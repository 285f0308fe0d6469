// The workbench 工作台: the first child window of the main window, showing the
// background picture chosen in the system options, stretched to the window.
#pragma once

#include <QPixmap>
#include <QWidget>

class ShellApi;
class QLabel;

class Frm_Guide : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Guide(ShellApi& main, QWidget* parent = nullptr);

    // The picture box and its picture (null when none was loaded).
    QWidget* Picture1() const { return picture1_; }
    const QPixmap& picture() const { return picture_; }

    void Form_Load();
    void Form_Resize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ShellApi& main_;
    QWidget* picture1_ = nullptr;
    QLabel* label1_ = nullptr;
    QPixmap picture_;
    bool loaded_ = false;
};
