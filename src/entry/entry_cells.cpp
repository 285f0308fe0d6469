/*
 * Places a cell within the record window, formats numbers, and cuts text by whole characters so
 * that a surrogate pair is never split. The two cell-writing helpers build on these cuts and on
 * Panel.
 */
#include "entry/entry_cells.h"

namespace entry {

RecordCell record_cell(const ShellState::ColumnCounts& counts, int index)
{
    const int n = index + 1;
    const int a = counts.header, b = counts.items, c = counts.footer;
    // With counts 2, 3 and 1, index 2 becomes n = 3, an Item, and index 6 is Outside. A count of
    // zero leaves its range empty.
    if (n >= 1 && n <= a) return RecordCell::Header;
    if (n >= a + 1 && n <= a + b) return RecordCell::Item;
    if (n >= a + b + 1 && n <= a + b + c) return RecordCell::Footer;
    return RecordCell::Outside;
}

QString general_number(double value)
{
    // Catches negative zero too, which would otherwise print as "-0".
    if (value == 0) return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

int char_count(const QString& text)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        // An unpaired surrogate still counts as one character.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

QString left_chars(const QString& text, int count)
{
    int units = 0;
    for (int n = 0; n < count && units < text.size(); ++n) {
        if (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
            units += 2;
        else
            units += 1;
    }
    return text.left(units);
}

QString chop_last_char(const QString& text)
{
    if (text.isEmpty()) return text;
    const int n = text.size();
    if (n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate()) return text.left(n - 2);
    return text.left(n - 1);
}

void cut_last_char(Panel& panel, int index)
{
    if (!panel.has(index)) return;
    // The write may run the live check, which can write cells itself, so caret and focus are set
    // only afterwards.
    panel.set_text(index, chop_last_char(panel.text(index)));
    panel.caret_to_end(index);
    panel.take_focus(index);
}

void set_text_and_refocus(Panel& panel, int index, const QString& text)
{
    if (!panel.has(index)) return;
    panel.set_text(index, text);
    panel.caret_to_end(index);
    panel.take_focus(index);
}

}  // namespace entry
