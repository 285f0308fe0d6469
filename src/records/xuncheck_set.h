// Rules of the process settings dialog 过程设置 (Frm_size_xuncheck_set): the
// item list with the numbers the entry panel shows, the current process step,
// the digit filter of the two number boxes, and the storing of a step.
#pragma once

#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace xuncheck_set {

// The boxes Text1(0…2).
enum Box { CurrentStep = 0, StepNumber = 1, Note = 2 };

// The number n of the "(n)" caption of item k's entry cell (k from 1), as
// text: the caption part before its first ")" without "(", or k itself when
// that part is "(" + k. captions are the entry captions Label1(0…).
QString item_column_number(const ShellState& shell, const QStringList& captions, int k);

// The list entries: item_column_number for k = 1 … N.
QStringList item_entries(const ShellState& shell, const QStringList& captions);

// The numeric value of a box's text as the process number: "0" for an empty
// or non-numeric text.
QString step_value(const QString& text);

// The key filter of the boxes: in 当前工序 and 工序编号 Enter, Backspace and
// the digits 0-9 pass, every other key gives QChar() (dropped); 备注 takes any key.
QChar Text1_KeyPress(int box, QChar key);

// A key typed into a box: as Text1_KeyPress, and in 工序编号, whose number
// is stored, a character it drops is told (number_refusal, 1500 ms), so that
// "3.5" never becomes 35 unseen.
QChar typed_key(int box, QChar key);
// The notice of a character 工序编号 does not take.
QString number_refusal();

// Text that arrives in a number box by other means than a key (pasted, from an
// input method): only its digits 0-9 are kept, a full-width digit as the digit.
QString digits_only(const QString& text);

// What 保存 reads of the dialog.
struct StepInput {
    QString step;                // 工序编号
    QString note;                // 备注
    QStringList entries;         // List1
    std::vector<bool> selected;  // selection of each entry
    int process_rows = 0;        // lines of the record window's process list
};

// 保存: the mode, the right of 过程参数\新增 (panel 9 is set to it and emptied
// again on refusal), the step number and the items are checked in this order;
// then each selected entry is stored as one row of the step. Every row that
// was stored is handed to append, in order, once it has committed. Stops at a
// database failure, which its saver has told. Returns the rows stored.
int Command1_Click(ShellState& shell, const StepInput& input,
                   const std::function<void(const saving::ListRow&)>& append);

// 反选: every entry's selection inverted.
std::vector<bool> inverted(const std::vector<bool>& selected);

}  // namespace xuncheck_set
