#include "entry/check_input_value.h"

#include "platform/desktop/dialogs.h"

namespace entry {

QString limits_block(const ItemLimits& l)
{
    const QString dash = QStringLiteral("－");
    return QStringLiteral("基准值") + l.nominal_text + QLatin1Char('\r') + QStringLiteral("超上偏差：>") +
           general_number(l.upper_limit()) + QLatin1Char('\r') + QStringLiteral("超上内控：") +
           general_number(l.inner_upper_limit()) + dash + general_number(l.upper_limit()) + QLatin1Char('\r') +
           QStringLiteral("超下内控：") + general_number(l.lower_limit()) + dash +
           general_number(l.inner_lower_limit()) + QLatin1Char('\r') + QStringLiteral("超下偏差：<") +
           general_number(l.lower_limit());
}

void check_input_value(Panel& panel, const ShellState& shell, int column, const db::RowSet& item_rows,
                       const db::RowSet& colour_rows, const db::RowSet& value_list)
{
    const int index = column - 2;
    if (!panel.has(index)) return;
    const QString text = panel.text(index);
    if (text.isEmpty() || text == no_check_mark()) {
        panel.set_background(index, kWhite);
        return;
    }
    const QChar last = text.back();
    if (last == QLatin1Char('+') || last == QLatin1Char('-') || last == QLatin1Char('.')) {
        dialogs::notice(QStringLiteral("序号(%1)中只能录入数字!").arg(column - 1), dialogs::None, 1200);
        cut_last_char(panel, index);
        return;
    }

    const auto limits = item_limits(item_rows, column - shell.column_counts.header - 2);
    const bool text_item = field_of_caption(panel.caption(index)).startsWith(text_item_marker());

    QStringList parts;
    if (text_item) {
        parts << text;
    } else {
        parts = text.split(QLatin1Char('-'));
        if (parts.size() >= 3) {
            dialogs::notice(text + QStringLiteral("最多只能两个数据"), dialogs::None, 1200);
            return;
        }
    }

    auto paint = [&](std::optional<int> colour) {
        if (colour) panel.set_background(index, *colour);
    };

    int cls = kInside;
    QStringList lines;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const auto x = text_item ? std::nullopt : numeric_value(part);
        if (x) {
            if (!limits) continue;
            const int own = tolerance_class(*x, *limits);
            if (own != kInside) lines << QStringLiteral("实际值：") + part + tolerance_class_name(own);
            cls = combine_class(cls, own);
            if (i != parts.size() - 1) continue;
            if (cls == kInside) {
                panel.set_background(index, kWhite);
                continue;
            }
            const QString message = lines.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + limits_block(*limits);
            paint(colour_of_field(colour_rows, class_colour_field(cls)));
            dialogs::notice(message, dialogs::Information, 3500, tolerance_class_name(cls) + QStringLiteral("提示"));
        } else if (value_list.isEmpty()) {
            paint(colour_of_field(colour_rows, 1));
            dialogs::notice(QStringLiteral("设定的合格数据请预存【基础数据】中"), dialogs::Information, 3000,
                            QStringLiteral("提示"));
        } else if (value_list_contains(value_list, part)) {
            panel.set_background(index, kWhite);
        } else {
            paint(colour_of_field(colour_rows, 1));
            dialogs::notice(part + QStringLiteral("不在【基础数据】设定值中"), dialogs::Information, 3000,
                            QStringLiteral("提示"));
        }
    }
}

}  // namespace entry
