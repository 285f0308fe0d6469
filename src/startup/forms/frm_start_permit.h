// The agreement window 许可协议: 我同意 records the acceptance, 拒绝 ends the
// program. It cannot be closed before one of the two was pressed.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class Frm_start_Permit : public QDialog {
    Q_OBJECT
public:
    explicit Frm_start_Permit(QWidget* parent = nullptr);

    // Shows the agreement modally; true when it was accepted. The caller ends
    // the program on a refusal (without the exit question).
    static bool agreement(QWidget* parent = nullptr);

    bool accepted_agreement() const { return accepted_; }

    // Records the acceptance in the settings store.
    void colourinput();
    void Command1_Click();  // 我同意
    void Command2_Click();  // 拒绝

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    bool accepted_ = false;
};
