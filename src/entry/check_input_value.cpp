/*
 * Checks the text of one entry cell and shows the outcome as a background colour and notices. The
 * form is tested first, and a refused text is neither judged nor coloured. Otherwise the text is
 * judged by the item's limits or by the list of allowed values, and the verdict is collected
 * without touching the panel. Only the last function changes the panel and shows notices, so the
 * judging can be used without either.
 */
#include "entry/check_input_value.h"

#include "platform/desktop/dialogs.h"

namespace entry {

// Lists the bands from highest to lowest, one to a line. With upper limits 10.5 and 10.3 (inner)
// and lower limits 9.5 and 9.7 (inner) they read >10.5, 10.3－10.5, 9.5－9.7 and <9.5.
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

namespace {

bool trailing_sign_or_point(const QString& text)
{
    // An empty text has no last character to take; the null QChar matches none of the three signs.
    const QChar last = text.isEmpty() ? QChar() : text.back();
    return last == QLatin1Char('+') || last == QLatin1Char('-') || last == QLatin1Char('.');
}

QStringList parts_of(const QString& text, bool text_item)
{
    // A text item stays whole, since a "-" in it belongs to the value and doesn't part two
    // measurements.
    return text_item ? QStringList{text} : text.split(QLatin1Char('-'));
}

}  // namespace

QString form_refusal(const QString& text, bool text_item, int column)
{
    if (text.isEmpty() || text == no_check_mark()) return QString();
    // Tested before the parts are counted, so "1-2-" is refused for its ending and not for its
    // three parts. The number shown is the cell index plus one: column 5 is cell 3 and reads
    // 序号(4).
    if (trailing_sign_or_point(text)) return QStringLiteral("序号(%1)中只能录入数字!").arg(column - 1);
    if (parts_of(text, text_item).size() >= 3) return text + QStringLiteral("最多只能两个数据");
    return QString();
}

ValueVerdict judge_value(const QString& text, bool text_item, const std::optional<ItemLimits>& limits,
                         const db::RowSet& colour_rows, const db::RowSet& value_list)
{
    ValueVerdict v;
    if (text.isEmpty() || text == no_check_mark()) {
        v.colour = kWhite;
        return v;
    }
    // A colour that can't be read leaves the verdict's colour as it was, and a verdict without a
    // colour leaves the cell's background alone.
    auto paint = [&v](std::optional<int> colour) {
        if (colour) v.colour = colour;
    };
    const QStringList parts = parts_of(text, text_item);
    int cls = kInside;
    QStringList lines;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // A text item is never taken as a number, so "12" in one is looked up in the value list. A
        // part of another item that isn't a number goes to the list as well.
        const auto x = text_item ? std::nullopt : numeric_value(part);
        if (x) {
            // A number without limits can't be judged: it gives neither colour nor notice.
            if (!limits) continue;
            const int own = tolerance_class(*x, *limits);
            if (own != kInside) lines << QStringLiteral("实际值：") + part + tolerance_class_name(own);
            cls = combine_class(cls, own);
            // Classes and lines gather until the last part, so two measurements give one colour
            // and one notice. With an upper limit of 10.5, "10.2-10.8" adds a line for 10.8 only,
            // and the cell takes the class combined from both.
            if (i != parts.size() - 1) continue;
            if (cls == kInside) {
                v.colour = kWhite;
                continue;
            }
            paint(colour_of_field(colour_rows, class_colour_field(cls)));
            v.notices.push_back({lines.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + limits_block(*limits),
                                 tolerance_class_name(cls) + QStringLiteral("提示"), dialogs::Information, 3500});
        } else if (value_list.isEmpty()) {
            paint(colour_of_field(colour_rows, 1));
            v.notices.push_back({QStringLiteral("设定的合格数据请预存【基础数据】中"), QStringLiteral("提示"),
                                 dialogs::Information, 3000});
        } else if (value_list_contains(value_list, part)) {
            v.colour = kWhite;
        } else {
            paint(colour_of_field(colour_rows, 1));
            v.notices.push_back({part + QStringLiteral("不在【基础数据】设定值中"), QStringLiteral("提示"),
                                 dialogs::Information, 3000});
        }
    }
    return v;
}

void check_input_value(Panel& panel, const ShellState& shell, int column, const db::RowSet& item_rows,
                       const db::RowSet& colour_rows, const db::RowSet& value_list)
{
    // Grid columns run two ahead of panel cells: column 2 is cell 0.
    const int index = column - 2;
    if (!panel.has(index)) return;
    const QString text = panel.text(index);
    const bool text_item = field_of_caption(panel.caption(index)).startsWith(text_item_marker());
    const QString refused = form_refusal(text, text_item, column);
    if (!refused.isEmpty()) {
        dialogs::notice(refused, dialogs::None, 1200);
        // A trailing sign or point goes; three values stay for the user to mend.
        if (trailing_sign_or_point(text)) cut_last_char(panel, index);
        return;
    }
    // Equals the cell index less the header cells: with 4 header columns, column 8 is cell 6 and
    // asks for position 2.
    const auto limits = item_limits(item_rows, column - shell.column_counts.header - 2);
    const ValueVerdict verdict = judge_value(text, text_item, limits, colour_rows, value_list);
    // The colour is set before the notices are raised, so the marked cell goes with the message
    // about it.
    if (verdict.colour) panel.set_background(index, *verdict.colour);
    for (const ValueVerdict::Notice& n : verdict.notices) dialogs::notice(n.text, n.style, n.timeout_ms, n.caption);
}

}  // namespace entry
