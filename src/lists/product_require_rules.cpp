// 产品要求: the requirements of a drawing per customer.
#include "lists/product_require_rules.h"

#include "entry/save_command.h"
#include "saving/key_is_free.h"
#include "saving/product_require_savers.h"

namespace window_rules {

// The names are set first because later fields copy them: move_target takes class_name, and the
// layout callback takes window_name.
WindowRules product_require_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("产品要求");
    r.class_name = QStringLiteral("Frm_system_product_require");
    r.move_target = r.class_name;
    r.labels_follow_series = [](const QString&) { return true; };
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_产品要求");
    // The name is copied into the callback. A reference to r would dangle, since r is a local that
    // is returned by value.
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("产品要求"), false, name, true, 1, 400});
    };
    // The width depends on the column's caption alone: 要求 gives 255, a caption outside the three
    // gives 50. Renaming one of these columns without changing this test would cut its limit to
    // 50.
    r.cell_rule = [](const ShellState&, int, const QString& field) {
        const bool long_text =
            field == QStringLiteral("要求") || field == QStringLiteral("文件夹路径") || field == QStringLiteral("备注");
        return CellRule{long_text ? 255 : 50};
    };
    r.before_save = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView&, int& focus) {
        return save_command::required(cells, 0, 5, 1200, focus);
    };
    r.prefill = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, const QString& next) {
        return save_command::prefill_filed(cells, view, next);
    };
    r.add = saving::save_product_require;
    r.modify = saving::product_require_change;
    // The query's row list and count are handed on with column 4 and key1.
    r.key_is_free = [](const ShellState& shell, const KeyQuery& q) {
        return saving::same_row(shell, q.rows, q.found_count, 4, q.key1);
    };
    return r;
}

}  // namespace window_rules
