// 颜色设置: the colours and the settings grid; one saver serves every mode.
#include "lists/colour_rules.h"

#include "saving/data_input.h"

namespace window_rules {

WindowRules colour_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("颜色设置");
    r.class_name = QStringLiteral("Frm_system_colour");
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_颜色设置");
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("颜色设置"), false, name, false, 0, 800});
    };
    // colourinput in every mode
    r.direct = saving::method_not_available;
    r.modify = saving::method_not_available;
    r.audit = saving::method_not_available;
    // A held key is never the row itself.
    r.key_is_free = [](const ShellState&, const KeyQuery&) { return false; };
    return r;
}

}  // namespace window_rules
