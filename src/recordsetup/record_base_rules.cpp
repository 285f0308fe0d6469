// 记录基础数据: the named value lists of text-type inspection items.
#include "recordsetup/record_base_rules.h"

#include "entry/save_command.h"
#include "saving/data_input.h"
#include "saving/key_is_free.h"

namespace window_rules {

WindowRules record_base_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("记录基础数据");
    r.class_name = QStringLiteral("Frm_size_base_set");
    r.move_target = r.class_name;
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验基础数据");
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("记录基础资料"), false, name, false, 0, 800});
    };
    r.live_check = [](ShellState&, entry::Panel&, int, const QString&, const QString& field) {
        return std::optional<int>(field == QStringLiteral("备注") || field == QStringLiteral("要求") ? 255 : 50);
    };
    r.before_save = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView&, int& focus) {
        return save_command::required(cells, 0, 2, 1200, focus);
    };
    r.prefill = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, const QString& next) {
        return save_command::prefill_filed(cells, view, next);
    };
    // save_record_base, sizebasechange
    r.add = saving::add_not_available;
    r.modify = saving::method_not_available;
    r.key_is_free = [](const ShellState& shell, const KeyQuery& q) {
        return saving::same_row(shell, q.rows, q.found_count, 2, q.key1);
    };
    return r;
}

}  // namespace window_rules
