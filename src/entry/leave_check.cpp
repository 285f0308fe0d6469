#include "entry/leave_check.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/mail_senders.h"
#include "entry/check_input_value.h"
#include "inspection/classify.h"
#include "platform/dialogs.h"

namespace entry {

QString text_item_list_name(const QString& field)
{
    QString name = field;
    name.remove(text_item_marker());
    name.remove(QStringLiteral("0(0,0"));
    return name;
}

namespace {

const QString& reserved_notice()
{
    static const QString text = QStringLiteral("系统保留名称，不能设置");
    return text;
}

void refuse_reserved(Panel& panel, int index)
{
    dialogs::notice(reserved_notice(), dialogs::Question, 2000);
    panel.set_text(index, QString());
    panel.take_focus(index);
}

void notice(const QString& text)
{
    dialogs::notice(text, dialogs::None, 1200);
}

void system_base(Panel& panel, int index)
{
    if (index != 2) return;
    const QString name = panel.text(2);
    const bool series_row = panel.text(1) == QStringLiteral("系列");
    const bool reserved = fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("基础资料"),
                                                     QStringLiteral("新增序列"), name.trimmed().toLower()) ||
                          (series_row && fun_ml::is_fixed_table_name(name));
    if (reserved) {
        refuse_reserved(panel, 2);
        return;
    }
    if (series_row) fun_ml::special_char_check(name, QStringLiteral("名称"));
}

void customer(const ShellState& shell, Panel& panel, int index, const LeaveHooks& hooks)
{
    if (field_of_caption(panel.caption(index)) != QStringLiteral("系列")) return;
    const QString typed = panel.text(1);
    const QString selected = hooks.customer_series_text ? hooks.customer_series_text() : QString();
    if (typed == selected || shell.current_operation != QStringLiteral("新增")) return;
    const QStringList entries = hooks.customer_series_entries ? hooks.customer_series_entries() : QStringList();
    for (const QString& entry : entries) {
        if (entry.compare(typed, Qt::CaseInsensitive) != 0) continue;
        dialogs::notice(QStringLiteral("系列【") + typed + QStringLiteral("】已录入"), dialogs::Question, 1500);
        panel.set_text(1, entry);
        if (panel.text(1) != selected && hooks.set_customer_series_text) hooks.set_customer_series_text(panel.text(1));
        return;
    }
    if (hooks.clear_customer_list) hooks.clear_customer_list();
}

void mail(const ShellState& shell, Panel& panel, int index)
{
    if (shell.sub_page != QStringLiteral("人员管理")) return;
    if (field_of_caption(panel.caption(index)) != QStringLiteral("收件人邮箱")) return;
    if (!mail_tool::is_mail_address(panel.text(index)))
        dialogs::notice(QStringLiteral("邮箱格式不符合要求，请确认"), dialogs::Question, 2000);
}

void record(const ShellState& shell, Panel& panel, int index, const LeaveHooks& hooks)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (drawing.isEmpty()) return;
    if (record_cell(shell.column_counts, index) != RecordCell::Item) return;

    const QString path = fun_ml::system_db_path();
    const db::RowSet items =
        accessfield::select_rows(path, accessfield::keys::kInspectionItems, drawing, shell.read_context());
    const db::RowSet colours =
        accessfield::select_rows(path, accessfield::keys::kColourSettings, QString(), shell.read_context());

    const QString caption = panel.caption(index);
    const QString field = field_of_caption(caption);
    db::RowSet list;
    if (field.startsWith(text_item_marker())) {
        if (hooks.value_list) list = hooks.value_list(text_item_list_name(field));
    } else {
        const QString v = panel.text(index);
        if (char_count(v) > 1 && v.startsWith(no_check_mark())) {
            notice(caption + QStringLiteral("已录入占位符/，不能再录入其它数据"));
            cut_last_char(panel, index);
        } else if (v == no_check_mark()) {
            panel.set_background(index, kWhite);
            return;
        }
        const QString current = panel.text(index);
        const QStringList parts = current.isEmpty() ? QStringList() : current.split(QLatin1Char('-'));
        if (parts.size() > 2) {
            notice(field + QStringLiteral("最多只能两个数据"));
            set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
        }
        for (const QString& part : parts) {
            if (!is_numeric(part)) {
                notice(part + QStringLiteral("中只能录入数字!"));
                cut_last_char(panel, index);
            } else if (char_count(part) > 1 && part.endsWith(QLatin1Char('+'))) {
                notice(field + QStringLiteral("中只能录入数字和-作连接符"));
                cut_last_char(panel, index);
            }
        }
    }
    check_input_value(panel, shell, index + 2, items, colours, list);
}

void item_settings(const ShellState& shell, Panel& panel, int index)
{
    const QString field = field_of_caption(panel.caption(index));
    if (shell.sub_page == QStringLiteral("档案目录")) {
        if (field != shell.drawing_number_caption) return;
        const QString number = panel.text(index);
        if (fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("程序保留"), QStringLiteral("程序保留"),
                                       number)) {
            refuse_reserved(panel, index);
            return;
        }
        fun_ml::special_char_check(number, shell.drawing_number_caption);
        return;
    }
    if (shell.sub_page != QStringLiteral("检验项目")) return;
    static const QStringList values = {QStringLiteral("基准值"), QStringLiteral("上偏差"), QStringLiteral("下偏差"),
                                       QStringLiteral("上内控"), QStringLiteral("下内控")};
    if (!values.contains(field)) return;

    const QString prefix = panel.text(2);
    const QStringList pieces = prefix.split(QLatin1Char(')'));
    const QString mark = pieces.size() >= 2 ? pieces.last().left(1) : prefix.left(1);
    if (mark == text_item_marker()) panel.set_text(index, QStringLiteral("0"));

    const QString v = panel.text(index);
    if (!v.isEmpty() && QStringLiteral("+-.").contains(v.back())) {
        notice(field + QStringLiteral("只能录入数字!"));
        cut_last_char(panel, index);
    }
    if (v.isEmpty()) notice(field + QStringLiteral("必须录入数字，文本型数据设为0"));
}

void table_structure(const ShellState& shell, Panel& panel, int index)
{
    const QString field = field_of_caption(panel.caption(index));
    const QString& page = shell.sub_page;
    const bool archive = page == QStringLiteral("档案表头");
    if ((archive || page == QStringLiteral("检验表头") || page == QStringLiteral("检验表尾")) &&
        field == QStringLiteral("数据长")) {
        const auto value = numeric_value(panel.text(index));
        if (!value || (*value != 50 && *value != 255 && *value != 2000)) panel.set_text(index, QStringLiteral("50"));
    }
    if (archive && field == QStringLiteral("显示")) {
        const QString v = panel.text(index);
        if (v != QStringLiteral("显示") && v != QStringLiteral("隐藏")) panel.set_text(index, QStringLiteral("显示"));
    }
}

void report_settings(const ShellState& shell, Panel& panel, int index)
{
    if (shell.sub_page != QStringLiteral("模板设置")) return;
    const QString field = field_of_caption(panel.caption(index));
    const int n = index + 1;
    if (field == QStringLiteral("行号") || field == QStringLiteral("列号")) {
        const QString v = panel.text(index);
        if (v.isEmpty()) return;
        if (v.back() == QLatin1Char('+') || v.back() == QLatin1Char('-')) {
            notice(QStringLiteral("序号(%1)中只能录入数字!").arg(n));
            cut_last_char(panel, index);
        }
        if (v == no_check_mark()) {
            panel.set_background(index, kWhite);
            return;
        }
        const QStringList parts = panel.text(index).split(QLatin1Char('-'));
        if (parts.size() > 2) {
            notice(field + QStringLiteral("最多只能两个数据"));
            set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
        } else if (parts.size() == 2) {
            const double p = leading_number(parts.at(0)), q = leading_number(parts.at(1));
            if (p > q)
                panel.set_text(index, general_number(q) + QLatin1Char('-') + general_number(p));
            else if (p == q)
                panel.set_text(index, general_number(p));
        }
        if (n == 3 || n == 4)
            for (const QString& part : parts)
                if (leading_number(part) < 1) panel.set_text(index, QString());
        return;
    }
    if (field == QStringLiteral("图片")) {
        if (panel.text(index - 1) == QStringLiteral("图片") && !panel.text(index).isEmpty())
            dialogs::notice(QStringLiteral("报告模板默认加载【检验项目→档案目录】图片项中定义的第一张图片\r\r"
                                           "当报告模板加载图片与检测第一张图片不同时设定，注意报告模板名称唯一"),
                            dialogs::None, 5000);
        else
            panel.set_text(index, QString());
    }
}

}  // namespace

void leave_check(ShellState& shell, Panel& panel, int index, const LeaveHooks& hooks)
{
    shell.focused_cell = index;
    const QString& window = shell.window_name;
    if (window != QStringLiteral("数据记录") && index == 0) return;
    if (!panel.has(index)) return;

    if (window == QStringLiteral("系统基础数据"))
        system_base(panel, index);
    else if (window == QStringLiteral("顾客名称"))
        customer(shell, panel, index, hooks);
    else if (window == QStringLiteral("分发邮件"))
        mail(shell, panel, index);
    else if (window == QStringLiteral("数据记录"))
        record(shell, panel, index, hooks);
    else if (window == QStringLiteral("项目设置"))
        item_settings(shell, panel, index);
    else if (window == QStringLiteral("表结构设置"))
        table_structure(shell, panel, index);
    else if (window == QStringLiteral("报告设置"))
        report_settings(shell, panel, index);
}

}  // namespace entry
