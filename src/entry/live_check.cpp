/*
 * Judges the whole text of a cell after a change and rewrites it when it breaks a rule. live_check
 * lets the window's own check run first and then applies the character limit; pair_value_rules is
 * a shared check for texts of one or two values. Writing a corrected text can raise the change
 * event again, so a nested run may finish before the outer one goes on.
 */
#include "entry/live_check.h"

#include "data/keyed_reads.h"
#include "entry/cell_rule.h"
#include "inspection/classify.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

#include <QCoreApplication>
#include <QTimer>

namespace entry {

std::optional<int> record_field_length(const QString& field, const ShellState& shell)
{
    const db::RowSet rows =
        accessfield::field_choice_rows(QStringLiteral("检验表头"), field, QString(), shell.read_context());
    if (rows.recordCount() != 1 || rows.fieldCount() < 1) return std::nullopt;
    bool ok = false;
    const qint64 length = rows.at(0, 0).toInt(&ok);
    // Zero, negative and unreadable lengths give no length, as do values beyond 32767.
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

// The length notice that has just closed. The keys typed on while it was up
// reach the cell once it has closed, queued before the end of this mark, and
// are cut as the first one was without telling again.
struct LengthTold {
    QString window;
    int index = -1;
    QString kept;
};

LengthTold& length_told()
{
    static LengthTold told;
    return told;
}

}  // namespace

void pair_value_rules(Panel& panel, int index, const PairRules& r, bool placeholder_rule, const QString& caption)
{
    const QString text0 = panel.text(index);
    if (text0 == QStringLiteral("-")) {
        notice(r.negative_prefix + QStringLiteral("中不能录入负数!"), 1200);
        cut_last_char(panel, index);
    }
    if (placeholder_rule && char_count(text0) > 1 && text0.startsWith(no_check_mark())) {
        notice(caption + QStringLiteral("已录入占位符/，不能再录入其它数据"), 1200);
        cut_last_char(panel, index);
    }
    // Read again because the steps above may have cut the text. "1-2-3" gives three parts and is
    // written back as "1-2".
    const QStringList parts = panel.text(index).split(QLatin1Char('-'));
    if (parts.size() > 2) {
        notice(r.field + QStringLiteral("最多只能两个数据"), 1200);
        set_text_and_refocus(panel, index, parts.at(0) + QLatin1Char('-') + parts.at(1));
    }
    // An empty part passes, so "3-" can stand while the second value is still to be typed.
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

void live_check(ShellState& shell, Panel& panel, int index)
{
    shell.focused_cell = index;
    if (!panel.has(index)) return;
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (index == 0 && !(rules && rules->checks_first_cell)) return;

    const QString caption = panel.caption(index);
    // False from the window's own check ends the run, and the length limit is then not applied.
    if (rules && rules->live_check && !rules->live_check(shell, panel, index, caption, field_of_caption(caption)))
        return;
    const std::optional<window_rules::CellRule> rule = cell_rule(shell, index, caption);
    if (!rule) return;
    const int limit = rule->limit;
    // Read only now, since the window's check may have rewritten the cell.
    const QString text = panel.text(index);
    if (char_count(text) > limit) {
        const QString kept = left_chars(text, limit);
        LengthTold& told = length_told();
        // With a limit of 5, "123456" and then "123457" both keep "12345", so the second is cut
        // silently while the mark stands.
        if (told.index != index || told.window != shell.window_name || told.kept != kept) {
            notice(QStringLiteral("此处最多只能录入%1个字符").arg(limit), 1500);
            // Without an application object no timer could clear the mark, so it is not set and
            // each overflow is told.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                told = {shell.window_name, index, kept};
                QTimer::singleShot(0, app, [] { length_told() = LengthTold{}; });
            }
        }
        set_text_and_refocus(panel, index, kept);
    }
}

}  // namespace entry
