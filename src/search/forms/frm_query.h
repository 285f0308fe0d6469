// The search dialog 查询: four field conditions and, where the table keeps
// dates, a date range. Every change of a condition text, of the range or of
// the check box 日期查询 searches at once and the found lines go straight into
// the list of the window that opened it. It has no buttons; it closes by its
// close box, and nothing of it survives to the next opening.
#pragma once

#include "records/size_input.h"
#include "search/query_builders.h"
#include "search/query_setup.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class ShellApi;

class Frm_Query : public QDialog {
    Q_OBJECT
public:
    // value_lists: the value lists of text items, by which found records are coloured.
    Frm_Query(ShellApi& main, size_input::ValueListReader value_lists, QWidget* parent = nullptr);
    ~Frm_Query() override;

    // ---- Controls ----------------------------------------------------------
    QComboBox* Combo1(int i) const { return combos_[std::size_t(i)]; }  // 0 … 3
    QLineEdit* Text1(int i) const { return texts_[std::size_t(i)]; }    // 0 … 3
    QLabel* Label25() const { return label25_; }
    QCheckBox* Check1() const { return check1_; }
    QLineEdit* Text2(int i) const { return dates_[std::size_t(i)]; }        // 1 … 6
    QScrollBar* VScrol1(int i) const { return spinners_[std::size_t(i)]; }  // 1 … 6
    QFrame* Shape1() const { return shape1_; }
    QFrame* Shape2(int i) const { return shape2_[std::size_t(i)]; }  // 0 … 3
    QFrame* Shape3(int i) const { return shape3_[std::size_t(i)]; }  // 0 … 6

    // ---- Operations --------------------------------------------------------
    static QDate monthlastday(const QDate& date, const QString& kind) { return query_setup::monthlastday(date, kind); }
    // Whether the range was offered when the dialog was set up.
    bool range_offered() const { return range_offered_; }
    // The conditions and the range as they stand.
    search::Request request() const;

    void Combo1_Click(int i);
    void Check1_Click();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_controls();
    void Form_Load();
    void Text1_Change(int i);
    void show_rows(const query_setup::Rows& rows);
    void show_dates();
    void search(search::Trigger trigger);

    ShellApi& main_;
    size_input::ValueListReader value_lists_;
    query_setup::DateBoxes range_;
    bool range_offered_ = false;
    bool loading_ = true;         // the set-up runs: the check box searches once, at its end
    bool showing_dates_ = false;  // the boxes and spinners are being brought up to date
    bool failure_told_ = false;   // a failed search is told once per opening
    QStringList offered_;         // the list of the pickers

    std::array<QComboBox*, 4> combos_{};
    std::array<QLineEdit*, 4> texts_{};
    QLabel* label25_ = nullptr;
    QCheckBox* check1_ = nullptr;
    std::array<QLineEdit*, 7> dates_{};
    std::array<QScrollBar*, 7> spinners_{};
    QFrame* shape1_ = nullptr;
    std::array<QFrame*, 4> shape2_{};
    std::array<QFrame*, 7> shape3_{};
};
