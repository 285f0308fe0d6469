// The modal import window 导入数据: the rows of the chosen file in a list whose
// columns are the fields of the current window's table, the sheet list of a
// workbook, 开始 that imports the rows through the window's saver, and 帮助.
// Only 关闭 closes it.
#pragma once

#include "exchange/excel_input.h"
#include "exchange/import_run.h"

#include <QDialog>

class ShellApi;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeView;
namespace import_list {
class Model;
}

class Frm_system_excel_input : public QDialog {
    Q_OBJECT
public:
    explicit Frm_system_excel_input(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_system_excel_input() override;

    void Form_Load();
    // The sheet at index of Combo1 into the list; the hint line is set back.
    void Combo1_Click(int index);
    // 开始: every list row through the window's saver.
    import_run::Result Command2_Click();
    // 关闭.
    void Command3_Click();
    // 帮助.
    void Label6_Click();

    // While 帮助 is enabled the window is closed only by 关闭.
    void reject() override;

    QTreeView* ListView1() const { return list_; }
    import_list::Model* rows() const { return rows_; }
    QComboBox* Combo1() const { return combo1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }
    QLabel* Label2() const { return label2_; }
    QLabel* Label3() const { return label3_; }
    QLabel* Label4() const { return label4_; }
    QLabel* Label5() const { return label5_; }
    QLabel* Label6() const { return label6_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void show_rows(excel_input::Reading reading);
    import_run::Environment environment();
    void apply_saved(const import_run::Result& result);
    void progress(int row, int rows);

    ShellApi& main_;
    excel_input::Setting setting_;
    bool structure_ok_ = true;
    QTreeView* list_ = nullptr;
    // The rows the list shows, with their colours, as 开始 hands them on.
    import_list::Model* rows_ = nullptr;
    QFrame* shape1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
};
