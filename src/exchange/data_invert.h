// 常用工具 → 数据反选: the ticks of the current window's list are inverted,
// in the modes the window and its sub-page allow.
#pragma once

#include "shell/list_tools.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

namespace tick_invert {

// What the inversion does on a window and sub-page.
struct Target {
    enum Kind {
        Invert,       // the list, in the modes named, else the refusal
        Nothing,      // no list and no word (数据记录 on 检验用图)
        Unsupported,  // "当前窗口不支持本操作"
    } kind = Unsupported;
    QString list;
    QStringList modes;  // empty: every mode
    QString refusal;
};

Target target_of(const QString& window, const QString& sub_page);

// Inverts every tick of the list of the shell's window and sub-page when the
// mode (panel 8) allows it, else tells why not. lists: the window's lists
// (nullptr when it has none). Nothing else is read or written.
void data_invert(const ShellState& shell, ListTools* lists);

}  // namespace tick_invert
