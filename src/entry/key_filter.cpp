/*
 * Turns a typed key into the character the cell receives, or a null one that discards it, by the
 * current window's filter, with shared number filters beside it and the choice of where Enter goes
 * next.
 */
#include "entry/key_filter.h"

#include "inspection/captions.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

namespace entry {

QChar allow_keys(QChar key, const QString& allowed)
{
    // Converted before the lookup, so allowed needs only the ASCII forms and the cell receives the
    // ASCII form too.
    key = ascii_number_char(key);
    if (key.unicode() == kEnter) return key;
    if (allowed.contains(key) || key.unicode() == kBackspace) return key;
    return QChar();
}

QChar number_key(QChar key, const QString& allowed, const QString& refusal, int timeout_ms)
{
    const QChar out = allow_keys(key, allowed);
    // Codes below 32 are control keys, so a refused Ctrl+V (22) shows no notice.
    if (out.isNull() && key.unicode() >= 32 && key.isPrint()) dialogs::notice(refusal, dialogs::None, timeout_ms);
    return out;
}

KeyOutcome key_press(ShellState& shell, int index, const QString& caption, const QString& cell_text, QChar key)
{
    shell.focused_cell = index;
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    KeyOutcome out;
    out.save_enabled = !rules || rules->keys_enable_save;
    out.key = rules && rules->key_filter ? rules->key_filter(shell, index, caption, cell_text, key) : key;
    return out;
}

bool stamps_on_keys(const ShellState& shell, const QString& caption)
{
    return shell.mode == EntryMode::Audit && field_of_caption(caption) == QStringLiteral("审核");
}

int enter_target(int index, int cell_count, bool next_visible)
{
    // Of five cells, index 3 gives 4 if that cell is visible, and index 4 gives -1.
    if (index < cell_count - 1 && next_visible) return index + 1;
    return -1;
}

}  // namespace entry
