// 表结构设置: the archive columns (档案表头) and the header and footer fields
// (检验表头, 检验表尾) of a series.
#include "recordsetup/table_structure_rules.h"

#include "entry/focus_overlay.h"
#include "entry/leave_check.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "inspection/numbers.h"
#include "saving/key_is_free.h"
#include "saving/table_structure_savers.h"

namespace window_rules {

namespace {

using entry::Panel;

const QString kArchive = QStringLiteral("档案表头");

bool record_page(const QString& page)
{
    return page == QStringLiteral("检验表头") || page == QStringLiteral("检验表尾");
}

std::optional<LayoutSource> structure_layout(const QString& page, const QString&)
{
    if (page == kArchive) return LayoutSource{QStringLiteral("Tablewidth"), false, page, false, 0, 800};
    if (record_page(page)) return LayoutSource{page, false, page, false, 0, 800};
    return std::nullopt;
}

// A length is 50, 255 or 2000; an archive column is shown or hidden.
void structure_leave_check(ShellState& shell, Panel& panel, int index, const entry::LeaveHooks&)
{
    const QString field = entry::field_of_caption(panel.caption(index));
    const bool archive = shell.sub_page == kArchive;
    if ((archive || record_page(shell.sub_page)) && field == QStringLiteral("数据长")) {
        // Full-width digits from an input method are the digits they show.
        const QString text = entry::ascii_number_text(panel.text(index));
        const auto value = entry::numeric_value(text);
        if (!value || (*value != 50 && *value != 255 && *value != 2000))
            panel.set_text(index, QStringLiteral("50"));
        else if (text != panel.text(index))
            panel.set_text(index, text);
    }
    if (archive && field == QStringLiteral("显示")) {
        const QString v = panel.text(index);
        if (v != QStringLiteral("显示") && v != QStringLiteral("隐藏")) panel.set_text(index, QStringLiteral("显示"));
    }
}

// The choice overlay lies over the length cell and the archive's show cell.
entry::FocusOutcome got_focus(const ShellState& shell, int index, const QString& caption)
{
    using entry::OverlayKind;
    entry::FocusOutcome out;
    const bool archive = shell.sub_page == kArchive;
    if ((archive || record_page(shell.sub_page)) && index == 3) {
        out.overlay_cell = 3;
        if (caption == QStringLiteral("(4)数据长")) out.overlay = OverlayKind::Length;
    } else if (archive && index == 4) {
        out.overlay_cell = 4;
        if (caption == QStringLiteral("(5)显示")) out.overlay = OverlayKind::Show;
    }
    return out;
}

std::optional<QString> overlay_choice(const ShellState& shell, const QString& entry)
{
    const bool archive = shell.sub_page == kArchive;
    if (!archive && !record_page(shell.sub_page)) return std::nullopt;
    if (entry == QStringLiteral("短(50字符内)")) return QStringLiteral("50");
    if (entry == QStringLiteral("长(255字符内)")) return QStringLiteral("255");
    if (entry == QStringLiteral("很长(2000字符内)")) return QStringLiteral("2000");
    if (archive && (entry == QStringLiteral("显示") || entry == QStringLiteral("隐藏"))) return entry;
    return std::nullopt;
}

// The next row of every page is filed under the series, as a fill of the list
// leaves it: cell 1 is locked, so the typing goes on in the name cell.
int prefill(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView& view, const QString& next)
{
    if (shell.sub_page == kArchive || record_page(shell.sub_page))
        return save_command::prefill_filed(cells, view, next);
    save_command::put_cell(cells, 0, next);
    return -1;
}

// A header or footer name is held across both tables.
bool structure_key_is_free(const ShellState& shell, const KeyQuery& q)
{
    if (q.table_key == QStringLiteral("检验表头"))
        return q.footer_rows.isEmpty() && saving::same_row(shell, q.header_rows, q.found_count, 2, q.key1);
    if (q.table_key == QStringLiteral("检验表尾"))
        return q.header_rows.isEmpty() && saving::same_row(shell, q.footer_rows, q.found_count, 2, q.key1);
    return saving::same_row(shell, q.rows, q.found_count, 2, q.key1);
}

}  // namespace

WindowRules table_structure_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("表结构设置");
    r.class_name = QStringLiteral("Frm_size_name_set");
    r.move_target = r.class_name;
    r.labels_follow_series = [](const QString&) { return true; };
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验基础设置");
    r.layout_source = structure_layout;
    r.key_filter = [](const ShellState&, int, const QString&, const QString&, QChar key) {
        return key == QLatin1Char('(') || key == QLatin1Char(')') ? QChar() : key;
    };
    r.cell_rule = [](const ShellState&, int, const QString& field) {
        return CellRule{field == QStringLiteral("备注") ? 255 : 50};
    };
    r.leave_check = structure_leave_check;
    r.got_focus = got_focus;
    r.overlay_choice = overlay_choice;
    r.before_save = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, int& focus) {
        return save_command::series_present(view) && save_command::required(cells, 0, 3, 1200, focus);
    };
    r.prefill = prefill;
    r.add = saving::save_size_table;
    r.modify = saving::sizetablechange;
    r.key_is_free = structure_key_is_free;
    return r;
}

}  // namespace window_rules
