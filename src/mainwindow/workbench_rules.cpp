// 工作台: the first child window of the main window; it has no entry area.
#include "mainwindow/workbench_rules.h"

namespace window_rules {

WindowRules workbench_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("工作台");
    r.class_name = QStringLiteral("Frm_Guide");
    r.entry_area = false;
    r.help_page = QStringLiteral("一、软件简介.htm");
    return r;
}

}  // namespace window_rules
