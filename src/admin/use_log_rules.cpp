// 使用日志: the usage log, shown and never edited.
#include "admin/use_log_rules.h"

#include "entry/entry_cells.h"

namespace window_rules {

// Keeps the save command shut from three sides: keys do not enable it, the live check turns it
// off, and save_refusal holds the text that says why.
WindowRules use_log_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("使用日志");
    r.class_name = QStringLiteral("Frm_safe_use_Record");
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_使用日志");
    // The name is captured by value, as the function lives on after this local r is returned.
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("使用日志"), false, name, false, 0, 800});
    };
    r.keys_enable_save = false;
    r.live_check = [](ShellState&, entry::Panel& panel, int, const QString&, const QString&) {
        panel.set_save_enabled(false);
        return true;
    };
    r.save_refusal = QStringLiteral("使用日志：不能人为增加修改数据");
    r.save_caption = QStringLiteral("禁用");
    return r;
}

}  // namespace window_rules
