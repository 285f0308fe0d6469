// 记录基础数据: the named value lists of text-type inspection items.
#include "recordsetup/record_base_rules.h"

#include "lists/named_list_rules.h"
#include "saving/record_base_savers.h"

namespace window_rules {

WindowRules record_base_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("记录基础数据");
    r.class_name = QStringLiteral("Frm_size_base_set");
    r.move_target = r.class_name;
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验基础数据");
    // The name is copied into the closure, since a reference to r would dangle after the return.
    // Both arguments are ignored, so each page gets the same source.
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("记录基础资料"), false, name, false, 0, 800});
    };
    named_list_rules(r, 1200);
    // Assigned after named_list_rules, so these savers stand whatever that call puts in r.
    r.add = saving::save_record_base;
    r.modify = saving::sizebasechange;
    return r;
}

}  // namespace window_rules
