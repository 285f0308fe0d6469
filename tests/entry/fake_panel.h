// An entry panel in memory for the rule tests: writing a cell's text runs the
// live check for that cell, as the cells' change event does in the window.
#pragma once

#include "entry/entry_cells.h"
#include "entry/live_check.h"
#include "shell/shell_state.h"

#include <QStringList>

#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

struct FakePanel : entry::Panel {
    // One cell per field; captions "(n)" + field.
    FakePanel(ShellState& shell_state, const QStringList& fields) : shell(shell_state)
    {
        for (int i = 0; i < fields.size(); ++i) {
            captions << QStringLiteral("(%1)").arg(i + 1) + fields.at(i);
            texts << QString();
        }
        colours.assign(std::size_t(fields.size()), entry::kWhite);
        locked.assign(std::size_t(fields.size()), true);
        usable.assign(std::size_t(fields.size()), true);
        shell.entry_cell_count = int(fields.size());
    }

    int count() const override { return int(texts.size()); }
    QString caption(int i) const override { return has(i) ? captions.at(i) : QString(); }
    QString text(int i) const override { return has(i) ? texts.at(i) : QString(); }
    void set_text(int i, const QString& t) override
    {
        if (!has(i) || texts.at(i) == t) return;
        texts[i] = t;
        entry::live_check(shell, *this, i);
    }
    void caret_to_end(int i) override { caret_cell = i; }
    void take_focus(int i) override { focus.push_back(i); }
    void set_background(int i, int colour) override
    {
        if (has(i)) colours[std::size_t(i)] = colour;
    }
    void set_locked(int i, bool l) override
    {
        if (has(i)) locked[std::size_t(i)] = l;
    }
    void set_save_enabled(bool enabled) override { save_enabled = enabled; }
    int background(int i) const override { return has(i) ? colours.at(std::size_t(i)) : entry::kWhite; }
    bool is_shown_and_enabled(int i) const override { return has(i) && usable.at(std::size_t(i)); }
    bool is_locked(int i) const override { return has(i) && locked.at(std::size_t(i)); }

    // What a typed change does: the cell takes the new text and its change event runs.
    void change(int i, const QString& t)
    {
        texts[i] = t;
        entry::live_check(shell, *this, i);
    }
    void fill(const QStringList& values)
    {
        for (int i = 0; i < values.size() && i < texts.size(); ++i) texts[i] = values.at(i);
    }

    ShellState& shell;
    QStringList captions, texts;
    std::vector<int> colours;
    std::vector<bool> locked;
    std::vector<bool> usable;  // shown and enabled
    std::vector<int> focus;
    int caret_cell = -1;
    bool save_enabled = true;
};
