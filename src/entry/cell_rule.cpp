/*
 * Finds the rule of an entry cell through the current window's catalogue entry, and tests a whole
 * text against such a rule. The two steps are separate: the first needs the shell state, the
 * second only the rule, the field name and the text. A breach comes back as a message for the
 * caller to show.
 */
#include "entry/cell_rule.h"

#include "entry/entry_cells.h"
#include "inspection/classify.h"
#include "shell/window_catalogue.h"

namespace entry {

using window_rules::CellRule;

std::optional<CellRule> cell_rule(const ShellState& shell, int index, const QString& caption)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    // Cell 0 is checked only on a window's explicit wish, so a window without rules leaves it
    // unchecked too.
    if (index == 0 && !(rules && rules->checks_first_cell)) return std::nullopt;
    // Other cells of a window without a rule function get the default CellRule, not nullopt: they
    // still count as checked.
    if (!rules || !rules->cell_rule) return CellRule{};
    return rules->cell_rule(shell, index, field_of_caption(caption));
}

namespace {

// A number as the live and leave checks leave one standing: no sign behind its digits.
bool standing_number(const QString& text)
{
    // The sign test comes on top of is_numeric, so "5-" is refused here whatever is_numeric says
    // of it.
    return is_numeric(text) &&
           !(char_count(text) > 1 && (text.endsWith(QLatin1Char('+')) || text.endsWith(QLatin1Char('-'))));
}

}  // namespace

QString rule_breach(const CellRule& rule, const QString& field, const QString& text)
{
    const int length = char_count(text);
    // A text exactly as long as the limit passes. Length is judged before the number form, so a
    // text that breaks both is told only its length.
    if (length > rule.limit) return QStringLiteral("%1最多%2个字符，这里有%3个").arg(field).arg(rule.limit).arg(length);
    if (text.isEmpty()) return QString();
    // The message is made only for a value that breaks the rule.
    const auto not_a_number = [&] { return QStringLiteral("%1只能录入数字，这里是“%2”").arg(field, text); };
    switch (rule.number) {
        case CellRule::Number::None:
            return QString();
        case CellRule::Number::One:
            return standing_number(text) ? QString() : not_a_number();
        case CellRule::Number::Measured: {
            // The mark stands for a whole cell, so it is compared before the text is split at "-".
            if (text == no_check_mark()) return QString();
            const QStringList parts = text.split(QLatin1Char('-'));
            if (parts.size() > 2) return QStringLiteral("%1最多两个数据，这里有%2个").arg(field).arg(parts.size());
            // Each part must be a number by itself, but the message quotes the whole text: "12-1O"
            // is shown in full.
            for (const QString& part : parts)
                if (!standing_number(part)) return not_a_number();
            return QString();
        }
    }
    return QString();
}

}  // namespace entry
