// 项目设置: the archive catalogue of a series (档案目录) and the inspection
// items of a drawing (检验项目).
#include "archive/check_set_rules.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "entry/key_filter.h"
#include "entry/leave_check.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/size_check_savers.h"

namespace window_rules {

namespace {

using entry::Panel;

// The rules below tell the pages apart by comparing sub_page with these two texts, so they must
// match the page names used by the window exactly.
const QString kCatalogue = QStringLiteral("档案目录");
const QString kItems = QStringLiteral("检验项目");

// The five numeric cells of an item. The key filter, cell rule, live check and leave check all ask
// here, so a field added to this list gets all four treatments.
bool value_field(const QString& field)
{
    return field == QStringLiteral("基准值") || field == QStringLiteral("上偏差") ||
           field == QStringLiteral("下偏差") || field == QStringLiteral("上内控") || field == QStringLiteral("下内控");
}

void notice(const QString& text, int timeout_ms = 1200)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

std::optional<LayoutSource> layout(const QString& page, const QString& series)
{
    // The catalogue is laid out from the series' own name, so its columns can differ from series
    // to series; the items of all drawings share sizebase_data and are laid out under the page's
    // name.
    if (page == kCatalogue) return LayoutSource{series, false, series, true, 0, 800};
    if (page == kItems) return LayoutSource{QStringLiteral("sizebase_data"), false, page, true, 4, -800};
    return std::nullopt;
}

// A drawing number takes full-width "－" and "．"; a prefix half-width brackets.
QChar key_filter(const ShellState& shell, int, const QString& caption, const QString&, QChar key)
{
    const QString field = entry::field_of_caption(caption);
    if (shell.sub_page == kCatalogue) {
        // Other catalogue cells keep the key as typed. In the drawing number, typing A-1.2 gives
        // A－1．2.
        if (field != shell.drawing_number_caption) return key;
        if (key == QLatin1Char('-')) return QChar(0xFF0D);
        if (key == QLatin1Char('.')) return QChar(0xFF0E);
        return key;
    }
    if (shell.sub_page == kItems) {
        if (field == QStringLiteral("前缀")) {
            if (key == QChar(0xFF08)) return QLatin1Char('(');
            if (key == QChar(0xFF09)) return QLatin1Char(')');
            return key;
        }
        // Built once for both calls below. The base value's key set has no minus sign, while the
        // four deviation and limit fields accept one.
        const QString refused = field + QStringLiteral("中只能录入数字!");
        if (field == QStringLiteral("基准值"))
            return entry::number_key(key, QStringLiteral("+.0123456789"), refused, 1200);
        if (value_field(field)) return entry::number_key(key, QStringLiteral("+-.0123456789"), refused, 1200);
    }
    return key;
}

bool ends_with_any(const QString& text, const QString& chars)
{
    return !text.isEmpty() && chars.contains(text.back());
}

// A picture, its path and a remark of the catalogue take 255 characters; an
// item's values are numbers.
CellRule cell_rule(const ShellState& shell, int, const QString& field)
{
    if (shell.sub_page == kCatalogue) {
        const bool long_text =
            field == QStringLiteral("图片") || field == QStringLiteral("图片路径") || field == QStringLiteral("备注");
        return CellRule{long_text ? 255 : 50};
    }
    if (shell.sub_page == kItems && value_field(field)) return CellRule{50, CellRule::Number::One};
    return CellRule{};
}

bool live_check(ShellState& shell, Panel& panel, int index, const QString&, const QString& field)
{
    // The answer is true on every path; a bad ending is repaired in the cell instead of being
    // reported through the return value.
    if (shell.sub_page != kItems || !value_field(field)) return true;
    const QString text = panel.text(index);
    const QString refused = field + QStringLiteral("中只能录入数字!");
    if (!entry::is_numeric(text)) {
        // A lone sign stays, because a number such as -0.05 starts with it. Typing "--" is not
        // numeric and ends in a sign, so it is cut back to "-".
        if (text != QStringLiteral("+") && text != QStringLiteral("-") && !text.isEmpty() &&
            entry::char_count(text) > 1 && ends_with_any(text, QStringLiteral("+-."))) {
            notice(refused);
            entry::cut_last_char(panel, index);
        }
    } else if (entry::char_count(text) > 1 && ends_with_any(text, QStringLiteral("+-"))) {
        // Covers a trailing sign on text that is_numeric accepts. Between them the two branches
        // cut "5-" to "5" whichever way is_numeric judges it, while a trailing point is left alone
        // as long as the text counts as numeric.
        notice(refused);
        entry::cut_last_char(panel, index);
    }
    return true;
}

// A drawing number may not be reserved and takes no special characters.
void leave_drawing_number(const ShellState& shell, Panel& panel, int index, const QString& field)
{
    if (field != shell.drawing_number_caption) return;
    const QString number = panel.text(index);
    if (fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("程序保留"), QStringLiteral("程序保留"),
                                   number)) {
        // A reserved number ends the check, so the same text is not examined for special
        // characters as well.
        entry::refuse_reserved(panel, index);
        return;
    }
    fun_ml::special_char_check(number, shell.drawing_number_caption);
}

// The values of an item are numbers; a text item's are 0.
void leave_item_value(Panel& panel, int index, const QString& field)
{
    if (!value_field(field)) return;
    // Cell 2 holds the prefix. The mark is the first character after the last closing bracket, or
    // the first of the whole prefix when there is none: "(a)X1" splits into "(a" and "X1" and
    // gives "X", and "X1" gives "X" too. The split looks for the half-width bracket, which is what
    // key_filter turns a typed full-width one into.
    const QString prefix = panel.text(2);
    const QStringList pieces = prefix.split(QLatin1Char(')'));
    const QString mark = pieces.size() >= 2 ? pieces.last().left(1) : prefix.left(1);
    if (mark == entry::text_item_marker()) panel.set_text(index, QStringLiteral("0"));

    // Read after the possible reset, so a text item arrives here as 0 and passes both tests. The
    // copy is not refreshed after the cut, so at most one of the two notices appears.
    const QString v = panel.text(index);
    if (!v.isEmpty() && QStringLiteral("+-.").contains(v.back())) {
        notice(field + QStringLiteral("只能录入数字!"));
        entry::cut_last_char(panel, index);
    }
    if (v.isEmpty()) notice(field + QStringLiteral("必须录入数字，文本型数据设为0"));
}

void leave_check(ShellState& shell, Panel& panel, int index, const entry::LeaveHooks&)
{
    const QString field = entry::field_of_caption(panel.caption(index));
    if (shell.sub_page == kCatalogue)
        leave_drawing_number(shell, panel, index, field);
    else if (shell.sub_page == kItems)
        leave_item_value(panel, index, field);
}

int prefill(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView& view, const QString& next)
{
    // The catalogue leaves the whole filling to prefill_filed; the lines below serve the other
    // page.
    if (shell.sub_page == kCatalogue) return save_command::prefill_filed(cells, view, next);
    save_command::put_cell(cells, 0, next);
    if (shell.sub_page != kItems) return -1;
    // These two cells tie a new item to its drawing and series. Cell 14 is the column that row_key
    // in check_set_steps later reads as 图号, so the positions have to stay in step.
    save_command::put_cell(cells, 14, fun_ml::status_panel_value(shell.drawing_panel()));
    save_command::put_cell(cells, 15, shell.current_series);
    return 1;
}

bool key_is_free(const ShellState& shell, const KeyQuery& q)
{
    if (shell.sub_page == kCatalogue) return saving::same_row(shell, q.rows, q.found_count, 3, q.key1);
    if (shell.sub_page == kItems) return saving::same_row(shell, q.rows, q.found_count, 4, q.key1);
    // On an unknown page the key counts as taken.
    return false;
}

}  // namespace

WindowRules check_set_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("项目设置");
    r.class_name = QStringLiteral("Frm_size_check_set");
    // Copied from class_name, which therefore has to be assigned first.
    r.move_target = r.class_name;
    r.labels_follow_series = [](const QString&) { return true; };
    r.entered_by_offset = [](const QString& sub_page) { return sub_page == QStringLiteral("档案目录") ? 1 : 0; };
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验项目设置");
    r.layout_source = layout;
    r.key_filter = key_filter;
    r.cell_rule = cell_rule;
    r.live_check = live_check;
    r.leave_check = leave_check;
    // Runs the same test for both pages and leaves the cells untouched; false comes from
    // series_present alone.
    r.before_save = [](const ShellState&, saving::EntryCells&, const saving::WindowView& view, int&) {
        return save_command::series_present(view);
    };
    r.prefill = prefill;
    r.add = saving::save_size_check;
    r.modify = saving::sizedatachange;
    r.audit = saving::sizedatacheck;
    r.key_is_free = key_is_free;
    return r;
}

}  // namespace window_rules
