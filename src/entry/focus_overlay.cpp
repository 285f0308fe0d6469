#include "entry/focus_overlay.h"

#include "entry/entry_cells.h"

namespace entry {

FocusOutcome got_focus(const ShellState& shell, int index, const QString& caption)
{
    FocusOutcome out;
    const QString& window = shell.window_name;
    if (window == QStringLiteral("数据记录")) {
        out.clear_clipboard = record_cell(shell.column_counts, index) == RecordCell::Item;
    } else if (window == QStringLiteral("表结构设置")) {
        const QString& page = shell.sub_page;
        const bool archive = page == QStringLiteral("档案表头");
        const bool record = page == QStringLiteral("检验表头") || page == QStringLiteral("检验表尾");
        if ((archive || record) && index == 3) {
            out.overlay_cell = 3;
            if (caption == QStringLiteral("(4)数据长")) out.overlay = OverlayKind::Length;
        } else if (archive && index == 4) {
            out.overlay_cell = 4;
            if (caption == QStringLiteral("(5)显示")) out.overlay = OverlayKind::Show;
        }
    }
    return out;
}

QStringList overlay_entries(OverlayKind kind)
{
    switch (kind) {
        case OverlayKind::Length:
            return {QStringLiteral("短(50字符内)"), QStringLiteral("长(255字符内)"),
                    QStringLiteral("很长(2000字符内)")};
        case OverlayKind::Show:
            return {QStringLiteral("显示"), QStringLiteral("隐藏")};
        case OverlayKind::None:
            break;
    }
    return {};
}

std::optional<QString> overlay_choice(const ShellState& shell, const QString& entry)
{
    if (shell.window_name != QStringLiteral("表结构设置")) return std::nullopt;
    const QString& page = shell.sub_page;
    const bool archive = page == QStringLiteral("档案表头");
    if (!archive && page != QStringLiteral("检验表头") && page != QStringLiteral("检验表尾")) return std::nullopt;
    if (entry == QStringLiteral("短(50字符内)")) return QStringLiteral("50");
    if (entry == QStringLiteral("长(255字符内)")) return QStringLiteral("255");
    if (entry == QStringLiteral("很长(2000字符内)")) return QStringLiteral("2000");
    if (archive && (entry == QStringLiteral("显示") || entry == QStringLiteral("隐藏"))) return entry;
    return std::nullopt;
}

int overlay_preselect(const ShellState& shell, OverlayKind kind, const QString& cell_text)
{
    const QStringList entries = overlay_entries(kind);
    for (int i = 0; i < entries.size(); ++i)
        if (overlay_choice(shell, entries.at(i)) == cell_text) return i;
    return 0;
}

}  // namespace entry
