#include "entry/live_check.h"

#include "data/keyed_reads.h"
#include "inspection/classify.h"
#include "platform/dialogs.h"

namespace entry {

std::optional<int> record_field_length(const QString& field, const ShellState& shell)
{
    const db::RowSet rows =
        accessfield::field_choice_rows(QStringLiteral("检验表头"), field, QString(), shell.read_context());
    if (rows.recordCount() != 1 || rows.fieldCount() < 1) return std::nullopt;
    bool ok = false;
    const qint64 length = rows.at(0, 0).toInt(&ok);
    if (!ok || length < 1 || length > 32767) return std::nullopt;
    return int(length);
}

namespace {

bool ends_with_any(const QString& text, const QString& chars)
{
    return !text.isEmpty() && chars.contains(text.back());
}

void notice(const QString& text, int timeout_ms)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

// A text of at most two values joined by "-": the rules shared by measured
// values (V1-V5) and the row and column cells of a template (R1-R4).
struct PairRules {
    QString negative_prefix;  // shown before "中不能录入负数!"
    QString field;
    QString not_number_notice;
    int not_number_ms;
    QString bad_ends;  // last characters that make a non-number part faulty
};

void two_value_rules(Panel& panel, int index, const QString& text0, const PairRules& r, bool placeholder_rule,
                     const QString& caption)
{
    if (text0 == QStringLiteral("-")) {
        notice(r.negative_prefix + QStringLiteral("中不能录入负数!"), 1200);
        cut_last_char(panel, index);
    }
    if (placeholder_rule && char_count(text0) > 1 && text0.startsWith(no_check_mark())) {
        notice(caption + QStringLiteral("已录入占位符/，不能再录入其它数据"), 1200);
        cut_last_char(panel, index);
    }
    const QStringList parts = panel.text(index).split(QLatin1Char('-'));
    if (parts.size() > 2) {
        notice(r.field + QStringLiteral("最多只能两个数据"), 1200);
        set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
    }
    for (const QString& part : parts) {
        const bool numeric = is_numeric(part);
        if (!numeric && part != QStringLiteral("+") && !part.isEmpty() && char_count(text0) > 1 &&
            ends_with_any(part, r.bad_ends)) {
            notice(r.not_number_notice, r.not_number_ms);
            cut_last_char(panel, index);
        }
        if (numeric && char_count(part) > 1 && part.endsWith(QLatin1Char('+'))) {
            notice(r.field + QStringLiteral("中只能录入数字和-作连接符"), 1200);
            cut_last_char(panel, index);
        }
    }
}

// The rules of the 类型 cell of a template entry.
void template_type_rules(Panel& panel, int index)
{
    const int row = index - 2, col = index - 1, data = index + 1;
    const QString type = panel.text(index);
    const QStringList rows = panel.text(row).split(QLatin1Char('-'));
    const QStringList columns = panel.text(col).split(QLatin1Char('-'));
    auto tell = [&](const QString& rest) {
        dialogs::notice(QStringLiteral("数据字段为【") + type + rest, dialogs::None, 2000);
    };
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
    const QString slash = no_check_mark();
    if (type == QStringLiteral("检验表头") || type == QStringLiteral("检验表尾")) {
        fixed_cell_rules();
    } else if (type == QStringLiteral("图片")) {
        if (panel.has(row) && panel.text(row) == slash) {
            tell(QStringLiteral("】，行号只能录入固定数字"));
            panel.set_text(row, QString());
        }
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
        if (panel.has(data)) panel.set_locked(data, false);
    }
}

// The rules of the 数据字段 cell; false ends the run.
bool template_data_field_rules(Panel& panel, int index)
{
    const int row = index - 3, col = index - 2, type = index - 1;
    if (!panel.has(type) || panel.text(type) != QStringLiteral("检验数据")) return true;
    const QString text = panel.text(index);
    if (text == QStringLiteral("序号") || text == QStringLiteral("数据")) return false;
    if (leading_number(text) > 0) {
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
    } else if (char_count(text) > 1 && text != QStringLiteral("数据")) {
        dialogs::notice(
            QStringLiteral("批量填充，填写标志【数据】\r\r逐项填充，填写【项目设置→检验项目】序号列对应数字"),
            dialogs::None, 3000);
        set_text_and_refocus(panel, index, QStringLiteral("数据"));
    }
    return true;
}

bool one_of(const QString& field, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names)
        if (field == QStringView(n)) return true;
    return false;
}

}  // namespace

void live_check(ShellState& shell, Panel& panel, int index)
{
    shell.focused_cell = index;
    if (!panel.has(index)) return;
    int limit = 50;
    const QString& window = shell.window_name;
    if (index == 0 && window != QStringLiteral("数据记录")) return;

    const QString caption = panel.caption(index);
    const QString field = field_of_caption(caption);

    if (window == QStringLiteral("系统基础数据") || window == QStringLiteral("顾客名称") ||
        window == QStringLiteral("记录基础数据")) {
        if (one_of(field, {u"备注", u"要求"})) limit = 255;
    } else if (window == QStringLiteral("产品要求")) {
        if (one_of(field, {u"要求", u"文件夹路径", u"备注"})) limit = 255;
    } else if (window == QStringLiteral("使用日志")) {
        panel.set_save_enabled(false);
    } else if (window == QStringLiteral("分发邮件")) {
        limit = 2000;
    } else if (window == QStringLiteral("数据记录")) {
        if (shell.loading_cells) return;
        switch (record_cell(shell.column_counts, index)) {
            case RecordCell::Header:
            case RecordCell::Footer:
                if (const auto length = record_field_length(field, shell)) limit = *length;
                break;
            case RecordCell::Item:
                if (!field.startsWith(text_item_marker()))
                    two_value_rules(
                        panel, index, panel.text(index),
                        {caption, field, field + QStringLiteral("中只能录入数字!"), 1500, QStringLiteral("+-.")}, true,
                        caption);
                break;
            case RecordCell::Outside:
                break;
        }
    } else if (window == QStringLiteral("项目设置")) {
        if (shell.sub_page == QStringLiteral("档案目录")) {
            if (one_of(field, {u"图片", u"图片路径", u"备注"})) limit = 255;
        } else if (shell.sub_page == QStringLiteral("检验项目") &&
                   one_of(field, {u"基准值", u"上偏差", u"下偏差", u"上内控", u"下内控"})) {
            const QString text = panel.text(index);
            const QString refused = field + QStringLiteral("中只能录入数字!");
            if (!is_numeric(text)) {
                if (text != QStringLiteral("+") && text != QStringLiteral("-") && !text.isEmpty() &&
                    char_count(text) > 1 && ends_with_any(text, QStringLiteral("+-."))) {
                    notice(refused, 1200);
                    cut_last_char(panel, index);
                }
            } else if (char_count(text) > 1 && ends_with_any(text, QStringLiteral("+-"))) {
                notice(refused, 1200);
                cut_last_char(panel, index);
            }
        }
    } else if (window == QStringLiteral("表结构设置")) {
        if (field == QStringLiteral("备注")) limit = 255;
    } else if (window == QStringLiteral("报告设置")) {
        if (shell.sub_page == QStringLiteral("模板设置")) {
            if (field == QStringLiteral("行号") || field == QStringLiteral("列号")) {
                two_value_rules(
                    panel, index, panel.text(index),
                    {field, field, field + QStringLiteral("中只能录入数字或/"), 1500, QStringLiteral("+-./")}, false,
                    caption);
            } else if (field == QStringLiteral("类型")) {
                template_type_rules(panel, index);
            } else if (field == QStringLiteral("数据字段")) {
                if (!template_data_field_rules(panel, index)) return;
            }
        }
        if (shell.mode_code == QStringLiteral("0") || shell.mode_code == QStringLiteral("2"))
            for (int j = 7; j > index; --j)
                if (panel.has(j)) panel.set_text(j, QString());
        limit = field == QStringLiteral("备注") ? 255 : 50;
    }

    const QString text = panel.text(index);
    if (char_count(text) > limit) {
        notice(QStringLiteral("此处最多只能录入%1个字符").arg(limit), 1500);
        set_text_and_refocus(panel, index, left_chars(text, limit));
    }
}

}  // namespace entry
