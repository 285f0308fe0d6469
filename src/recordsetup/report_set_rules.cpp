// 报告设置: the report templates of a series (模板清单) and the cell map of a
// template (模板设置).
#include "recordsetup/report_set_rules.h"
#include "inspection/numbers.h"

#include "entry/key_filter.h"
#include "entry/leave_check.h"
#include "entry/live_check.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "mainwindow/layout_engine.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/report_set_savers.h"

#include <algorithm>

namespace window_rules {

namespace {

using entry::Panel;

const QString kCellMap = QStringLiteral("模板设置");

std::optional<LayoutSource> layout(const QString& page, const QString&)
{
    if (page == QStringLiteral("模板清单"))
        return LayoutSource{QStringLiteral("wordreport"), false, page, true, 1, 400};
    // The two pages read different tables; a page that is neither gets nullopt instead of a
    // default layout.
    if (page == kCellMap) return LayoutSource{QStringLiteral("reportlist"), false, page, false, 1, 400};
    return std::nullopt;
}

// Rows take "/", ranges and digits; columns ranges and digits; a data field digits.
QChar key_filter(const ShellState& shell, int, const QString& caption, const QString&, QChar key)
{
    // Keys are filtered on the cell map page only; elsewhere the key passes unchanged.
    if (shell.sub_page != kCellMap) return key;
    const QString field = entry::field_of_caption(caption);
    if (field == QStringLiteral("行号"))
        return entry::number_key(key, QStringLiteral("/-0123456789"), field + QStringLiteral("中只能录入数字或/"),
                                 1500);
    const QString refused = field + QStringLiteral("中只能录入数字!");
    if (field == QStringLiteral("列号")) return entry::number_key(key, QStringLiteral("-0123456789"), refused, 1200);
    if (field == QStringLiteral("数据字段")) return entry::number_key(key, QStringLiteral("0123456789"), refused, 1200);
    return key;
}

// The rules of the 类型 cell of a template entry.
void template_type_rules(Panel& panel, int index)
{
    // Row, column, type and data field are neighbouring cells, so the others are found by offset:
    // for a type cell at index 4 they are 2, 3 and 5.
    const int row = index - 2, col = index - 1, data = index + 1;
    const QString type = panel.text(index);
    // Both texts are split once, before any rule changes a cell. Splitting an empty text still
    // gives one part, so at(0) exists.
    const QStringList rows = panel.text(row).split(QLatin1Char('-'));
    const QStringList columns = panel.text(col).split(QLatin1Char('-'));
    auto tell = [&](const QString& rest) {
        dialogs::notice(QStringLiteral("数据字段为【") + type + rest, dialogs::None, 2000);
    };
    // Keeps the first number of a range: row 5-9 becomes 5. A text without a dash has one part and
    // is left alone.
    auto fixed_cell_rules = [&] {
        if (rows.size() > 1) {
            tell(QStringLiteral("】，行号只能录入固定数字"));
            if (panel.has(row)) panel.set_text(row, rows.at(0));
        }
        if (columns.size() > 1) {
            tell(QStringLiteral("】，列号只能录入固定数字"));
            if (panel.has(col)) panel.set_text(col, columns.at(0));
        }
    };
    const QString slash = entry::no_check_mark();
    if (type == QStringLiteral("检验表头") || type == QStringLiteral("检验表尾")) {
        fixed_cell_rules();
    } else if (type == QStringLiteral("图片")) {
        if (panel.has(row) && panel.text(row) == slash) {
            tell(QStringLiteral("】，行号只能录入固定数字"));
            panel.set_text(row, QString());
        }
        // rows still holds the split made before the mark was cleared. That split has one part, so
        // this call does not write the mark back into the row cell.
        fixed_cell_rules();
    } else if (type == QStringLiteral("检验项目")) {
        if (panel.has(row) && panel.text(row) == slash) {
            tell(QStringLiteral("】，行号只能录入为固定行号或连续行区域"));
            panel.set_text(row, QString());
        }
    } else if (type == QStringLiteral("检验数据")) {
        if (panel.has(row) && panel.text(row) == slash) {
            tell(QStringLiteral("】，行号定义为固定行或连续行区域"));
            panel.set_text(row, QString());
        }
        if (panel.has(col) && panel.text(col) == slash) {
            tell(QStringLiteral("】，列号定义为固定行或连续行区域"));
            panel.set_text(col, QString());
        }
        // Of the types handled here, only 检验数据 unlocks the data field cell.
        if (panel.has(data)) panel.set_locked(data, false);
    }
}

// The rules of the 数据字段 cell; false ends the run.
bool template_data_field_rules(Panel& panel, int index)
{
    const int row = index - 3, col = index - 2, type = index - 1;
    // The rules bind only 检验数据 entries. Returning true for other types lets live_check go on to
    // empty the cells below.
    if (!panel.has(type) || panel.text(type) != QStringLiteral("检验数据")) return true;
    const QString text = panel.text(index);
    // These two markers are accepted as they stand. The false makes live_check return false too,
    // before it reaches the loop that empties the cells below.
    if (text == QStringLiteral("序号") || text == QStringLiteral("数据")) return false;
    // A positive number means a single cell, so ranges shrink to their first number: row 3-8 with
    // column 2-4 becomes 3 and 2. The flag gives one notice even when both change.
    if (entry::leading_number(text) > 0) {
        const QStringList rows = panel.text(row).split(QLatin1Char('-'));
        const QStringList columns = panel.text(col).split(QLatin1Char('-'));
        bool shortened = false;
        if (panel.has(row) && rows.size() > 1) {
            panel.set_text(row, rows.at(0));
            shortened = true;
        }
        if (panel.has(col) && columns.size() > 1) {
            panel.set_text(col, columns.at(0));
            shortened = true;
        }
        if (shortened)
            dialogs::notice(QStringLiteral("【数据字段】设为单个单元格时，行号列号只能设为单个数值"), dialogs::None,
                            3000);
    } else if (entry::char_count(text) > 1 && text != QStringLiteral("数据")) {
        // A single character passes, so that the first one of 序号 or 数据 can still be typed. From
        // two characters on, a text that is neither marker nor starts with a positive number is
        // replaced by 数据.
        dialogs::notice(
            QStringLiteral("批量填充，填写标志【数据】\r\r逐项填充，填写【项目设置→检验项目】序号列对应数字"),
            dialogs::None, 3000);
        entry::set_text_and_refocus(panel, index, QStringLiteral("数据"));
    }
    return true;
}

// The last cell a change empties. On 模板清单 a pick list writes the product's
// name and drawing number as one pair (cells 2 and 3): what was chosen after
// them (the template, a remark) stays.
int last_to_empty(const ShellState& shell, int index)
{
    const int drawing = 3;
    // A change in cell 2 gives 3, so only cell 3 is emptied; a change in cell 5 gives 5, and the
    // caller's loop does not run at all.
    if (shell.sub_page == QStringLiteral("模板清单") && shell.command_path == QStringLiteral("打开"))
        return std::max(index, drawing);
    // Everywhere else the cells from index + 1 up to 7 are emptied, so a change in cell 4 empties
    // 5, 6 and 7.
    return 7;
}

bool live_check(ShellState& shell, Panel& panel, int index, const QString& caption, const QString& field)
{
    // The field rules run before the emptying, because they may still read or rewrite neighbours.
    // Cells above the changed one are touched only by these rules, never by the loop below.
    if (shell.sub_page == kCellMap) {
        if (field == QStringLiteral("行号") || field == QStringLiteral("列号")) {
            entry::pair_value_rules(
                panel, index, {field, field, field + QStringLiteral("中只能录入数字或/"), 1500, QStringLiteral("+-./")},
                false, caption);
        } else if (field == QStringLiteral("类型")) {
            template_type_rules(panel, index);
        } else if (field == QStringLiteral("数据字段")) {
            if (!template_data_field_rules(panel, index)) return false;
        }
    }
    // A new or changed entry is typed from the top: the cells below are emptied.
    if (shell.mode == EntryMode::Add || shell.mode == EntryMode::Modify)
        for (int j = last_to_empty(shell, index); j > index; --j)
            if (panel.has(j)) panel.set_text(j, QString());
    return true;
}

void notice(const QString& text)
{
    dialogs::notice(text, dialogs::None, 1200);
}

// A row or column is one number or an ascending range; rows and columns of 3
// and 4 start at 1.
void leave_row_or_column(Panel& panel, int index, const QString& field)
{
    // n counts from 1, so the test for 3 and 4 at the end means the cells with index 2 and 3.
    const int n = index + 1;
    const QString v = panel.text(index);
    if (v.isEmpty()) return;
    if (v.back() == QLatin1Char('+') || v.back() == QLatin1Char('-')) {
        notice(QStringLiteral("序号(%1)中只能录入数字!").arg(n));
        entry::cut_last_char(panel, index);
    }
    // Must return before the numeric checks: the mark is no number of at least 1, and the last
    // check would empty the cell.
    if (v == entry::no_check_mark()) {
        panel.set_background(index, entry::kWhite);
        return;
    }
    // The text is read again because a trailing sign may just have been cut: 5- is now 5 and gives
    // one part, while v still holds the old text.
    const QStringList parts = panel.text(index).split(QLatin1Char('-'));
    if (parts.size() > 2) {
        notice(field + QStringLiteral("最多只能两个数据"));
        // Only the first two numbers are kept, so 1-3-5 becomes 1-3. parts keeps all three, and
        // the lower bound below is tested against each of them.
        entry::set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
    } else if (parts.size() == 2) {
        // The ends are compared as numbers, not as text, so 10-9 becomes 9-10, and 4-4 collapses
        // to the single number 4.
        const double p = entry::leading_number(parts.at(0)), q = entry::leading_number(parts.at(1));
        if (p > q)
            panel.set_text(index, entry::general_number(q) + QLatin1Char('-') + entry::general_number(p));
        else if (p == q)
            panel.set_text(index, entry::general_number(p));
    }
    // One part below 1 empties the whole cell: 0-5 is dropped, not corrected to 1-5.
    if (n == 3 || n == 4)
        for (const QString& part : parts)
            if (entry::leading_number(part) < 1) panel.set_text(index, QString());
}

void leave_check(ShellState& shell, Panel& panel, int index, const entry::LeaveHooks&)
{
    if (shell.sub_page != kCellMap) return;
    const QString field = entry::field_of_caption(panel.caption(index));
    if (field == QStringLiteral("行号") || field == QStringLiteral("列号")) {
        leave_row_or_column(panel, index, field);
        return;
    }
    if (field == QStringLiteral("图片")) {
        // The cell just before must read 图片. Under another type the entry is emptied, so a picture
        // value does not stay on a line that is not a picture.
        if (panel.text(index - 1) == QStringLiteral("图片") && !panel.text(index).isEmpty())
            dialogs::notice(QStringLiteral("报告模板默认加载【检验项目→档案目录】图片项中定义的第一张图片\r\r"
                                           "当报告模板加载图片与检测第一张图片不同时设定，注意报告模板名称唯一"),
                            dialogs::None, 5000);
        else
            panel.set_text(index, QString());
    }
}

bool before_save(const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, int& focus)
{
    // The checks run from left to right and stop at the first failure, so the series and the
    // template selector are not looked at while a required cell is missing.
    return save_command::required(cells, 0, 0, 1200, focus) && save_command::series_present(view) &&
           save_command::selector_present(view, QStringLiteral("模板"),
                                          QStringLiteral("无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"));
}

// A template file is free within one series; a template entry keeps its own cell.
bool key_is_free(const ShellState& shell, const KeyQuery& q)
{
    // Field 1 of each found row must equal key2. With no rows there is nothing against it and the
    // answer is true.
    auto one_series = [&] {
        for (int r = 0; r < q.rows.recordCount(); ++r)
            if (!saving::exactly(q.rows, 1, r, q.key2)) return false;
        return true;
    };
    // When adding, no key but 报告模板 may repeat, and that one only inside its own series.
    if (shell.mode == EntryMode::Add) return q.table_key == QStringLiteral("报告模板") && one_series();
    if (shell.mode != EntryMode::Modify) return false;
    if (q.table_key == QLatin1String("wordreport")) return saving::same_row(shell, q.rows, q.found_count, 3, q.key1);
    if (q.table_key == QStringLiteral("报告模板")) return one_series();
    if (q.table_key != QLatin1String("reportlist")) return false;
    if (shell.command_path == QStringLiteral("数据导入")) return false;
    // Keeping its own cell needs exactly one stored row, the key picked for modifying unchanged,
    // and enough fields to reach index 5.
    if (q.rows.recordCount() != 1 || q.rows.fieldCount() < 6 || shell.picked_key != q.key1) return false;
    // A null in any of the four parts refuses the key, so a null cannot pass for an empty text in
    // the join.
    for (int f = 2; f <= 5; ++f)
        if (q.rows.at(f, 0).isNull()) return false;
    // Fields 2 to 5 are joined just as pick_row joins the cells of a cell map line, so both must
    // change together. The values A, 5, 2 and 图片 give A\5\2\图片.
    const QString joined =
        QStringList{q.rows.text(2, 0), q.rows.text(3, 0), q.rows.text(4, 0), q.rows.text(5, 0)}.join(QLatin1Char('\\'));
    return joined == q.key1;
}

}  // namespace

WindowRules report_set_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("报告设置");
    r.class_name = QStringLiteral("Frm_size_wordreport");
    // Copies class_name, so it must follow the line that sets it.
    r.move_target = r.class_name;
    r.labels_follow_series = [](const QString& sub_page) { return sub_page == QStringLiteral("模板清单"); };
    r.help_page = QStringLiteral("3.5.记录管理.htm");
    r.help_anchor = QStringLiteral("_检验报告设置");
    r.layout_source = layout;
    r.key_filter = key_filter;
    // The shell state and the index are ignored: 备注 gets 255 and each other field 50, on both
    // pages.
    r.cell_rule = [](const ShellState&, int, const QString& field) {
        return CellRule{field == QStringLiteral("备注") ? 255 : 50};
    };
    r.live_check = live_check;
    r.leave_check = leave_check;
    r.before_save = before_save;
    r.prefill = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, const QString& next) {
        return save_command::prefill_filed(cells, view, next);
    };
    r.add = saving::save_report_set;
    r.modify = saving::reportchange;
    r.key_is_free = key_is_free;
    return r;
}

}  // namespace window_rules
