/*
 * Turns the process settings dialog's input into stored rows: entry captions become the numbered
 * item list, typed or pasted text is cut to digits, and selected items are saved one by one under
 * a step number. The functions keep nothing between calls; mode, window and drawing come from the
 * shell state. Command1_Click finishes its checks before the first save, so a refused check stores
 * nothing.
 */
#include "records/xuncheck_set.h"

#include "data/lookups.h"
#include "entry/key_filter.h"
#include "inspection/numbers.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "saving/process_param_saver.h"
#include "startup/rights.h"

namespace xuncheck_set {

namespace {

const QString kDigits = QStringLiteral("0123456789");

bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

QString item_column_number(const ShellState& shell, const QStringList& captions, int k)
{
    // Item captions follow the header captions: with 5 header columns, item 1 reads caption 5.
    // Past the end of the list value() gives an empty text, and so an empty number.
    const int index = shell.column_counts.header + k - 1;
    const QString caption = captions.value(index);
    const QString part = caption.section(QLatin1Char(')'), 0, 0);
    if (part == QLatin1Char('(') + QString::number(k)) return QString::number(k);
    // For k = 3 a caption starting "(12)" gives the part "(12" and so "12", not the item's
    // position.
    return QString(part).remove(QLatin1Char('('));
}

QStringList item_entries(const ShellState& shell, const QStringList& captions)
{
    QStringList out;
    for (int k = 1; k <= shell.column_counts.items; ++k) out << item_column_number(shell, captions, k);
    return out;
}

QString step_value(const QString& text)
{
    return db::shortest_decimal(entry::leading_number(text));
}

QChar Text1_KeyPress(int box, QChar key)
{
    if (box == Note) return key;
    return entry::allow_keys(key, kDigits);
}

QString number_refusal()
{
    return QStringLiteral("工序编号中只能录入数字!");
}

QChar typed_key(int box, QChar key)
{
    if (box != StepNumber) return Text1_KeyPress(box, key);
    return entry::number_key(key, kDigits, number_refusal(), 1500);
}

QString digits_only(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Converted before the test, because is_digit accepts only the ASCII digits.
        c = entry::ascii_number_char(c);
        if (is_digit(c)) out += c;
    }
    return out;
}

int Command1_Click(ShellState& shell, const StepInput& input, const std::function<void(const saving::ListRow&)>& append)
{
    if (shell.current_operation != QStringLiteral("新增")) {
        dialogs::notice(QStringLiteral("仅新增可以录入过程参数"), dialogs::None, 1500);
        return 0;
    }
    shell.command_path = QStringLiteral("过程参数\\新增");
    if (!fun_ml::right_check(shell)) {
        shell.command_path.clear();
        return 0;
    }
    if (input.step.isEmpty()) {
        dialogs::message(QStringLiteral("没有设置工序编号"), QString(), dialogs::None);
        return 0;
    }
    if (entry::leading_number(input.step) == 0) {
        dialogs::message(QStringLiteral("设置工序时间不能为0"), QString(), dialogs::None);
        return 0;
    }
    const QString window = shell.window_name;
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (input.entries.isEmpty()) {
        dialogs::message(drawing + QStringLiteral("没有定义检验序号"), QString(), dialogs::None);
        return 0;
    }

    // Counts saved rows and also numbers the next one. With 4 process rows and entries 1 and 3
    // selected, the rows get numbers 5 and 6 but keep item positions 1 and 3.
    int stored = 0;
    for (int i = 0; i < input.entries.size(); ++i) {
        // An entry without a selection flag counts as not selected.
        if (std::size_t(i) >= input.selected.size() || !input.selected[std::size_t(i)]) continue;
        QStringList row = {QString::number(input.process_rows + stored + 1),
                           window,
                           drawing,
                           input.step,
                           QString::number(i + 1),
                           input.entries.at(i),
                           input.note};
        const saving::SaveOutcome outcome = saving::save_process_param(shell, row, input.process_rows + stored);
        if (outcome.result == SaveResult::Failed) break;
        // A row not saved for another reason is skipped, and its number goes to the next selected
        // entry.
        if (!outcome.saved()) continue;
        ++stored;
        if (append) append(outcome.row);
    }
    return stored;
}

std::vector<bool> inverted(const std::vector<bool>& selected)
{
    std::vector<bool> out(selected.size());
    for (std::size_t i = selected.size(); i-- > 0;) out[i] = !selected[i];
    return out;
}

}  // namespace xuncheck_set
