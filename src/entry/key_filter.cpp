#include "entry/key_filter.h"

#include "entry/entry_cells.h"
#include "inspection/classify.h"

namespace entry {

namespace {

QChar allow(QChar key, const QString& allowed)
{
    if (key.unicode() == kEnter) return key;
    if (allowed.contains(key) || key.unicode() == kBackspace) return key;
    return QChar();
}

QChar filter(const ShellState& shell, int index, const QString& caption, const QString& cell_text, QChar key)
{
    const QString& window = shell.window_name;
    if (window == QStringLiteral("数据记录")) {
        if (record_cell(shell.column_counts, index) != RecordCell::Item) return key;
        if (field_of_caption(caption).startsWith(text_item_marker())) return key;
        return allow(key, cell_text.isEmpty() ? QStringLiteral("+-.0123456789/") : QStringLiteral("+-.0123456789"));
    }
    if (window == QStringLiteral("项目设置")) {
        const QString field = field_of_caption(caption);
        if (shell.sub_page == QStringLiteral("档案目录")) {
            if (field != shell.drawing_number_caption) return key;
            if (key == QLatin1Char('-')) return QChar(0xFF0D);
            if (key == QLatin1Char('.')) return QChar(0xFF0E);
            return key;
        }
        if (shell.sub_page == QStringLiteral("检验项目")) {
            if (field == QStringLiteral("前缀")) {
                if (key == QChar(0xFF08)) return QLatin1Char('(');
                if (key == QChar(0xFF09)) return QLatin1Char(')');
                return key;
            }
            if (field == QStringLiteral("基准值")) return allow(key, QStringLiteral("+.0123456789"));
            if (field == QStringLiteral("上偏差") || field == QStringLiteral("下偏差") ||
                field == QStringLiteral("上内控") || field == QStringLiteral("下内控"))
                return allow(key, QStringLiteral("+-.0123456789"));
        }
        return key;
    }
    if (window == QStringLiteral("表结构设置")) {
        if (key == QLatin1Char('(') || key == QLatin1Char(')')) return QChar();
        return key;
    }
    if (window == QStringLiteral("报告设置") && shell.sub_page == QStringLiteral("模板设置")) {
        const QString field = field_of_caption(caption);
        if (field == QStringLiteral("行号")) return allow(key, QStringLiteral("/-0123456789"));
        if (field == QStringLiteral("列号")) return allow(key, QStringLiteral("-0123456789"));
        if (field == QStringLiteral("数据字段")) return allow(key, QStringLiteral("0123456789"));
    }
    return key;
}

}  // namespace

KeyOutcome key_press(ShellState& shell, int index, const QString& caption, const QString& cell_text, QChar key)
{
    shell.focused_cell = index;
    KeyOutcome out;
    out.save_enabled = shell.window_name != QStringLiteral("使用日志");
    out.key = filter(shell, index, caption, cell_text, key);
    return out;
}

int enter_target(int index, int cell_count, bool next_visible)
{
    if (index < cell_count - 1 && next_visible) return index + 1;
    return -1;
}

}  // namespace entry
