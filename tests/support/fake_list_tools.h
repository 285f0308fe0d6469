// A window's lists as the list tools see them, held in memory: core tests fill
// the lists they need (by name) and read back the ticks the tools left.
#pragma once

#include "shell/list_tools.h"

#include <QByteArray>
#include <QMap>

// Queries look a list up by name and answer from a copy, so an unknown name reads as an empty list
// that has ticks. The stored ticks may be fewer than the rows; list_ticks evens them out, and
// visit_rows and invert_ticks both work from its result.
struct FakeList {
    QStringList captions;
    std::vector<int> widths;  // twips; empty: 1500 for every column
    std::vector<QStringList> rows;
    bool has_ticks = true;
    std::vector<bool> ticks;  // shorter than rows: the rest unticked
};

class FakeListTools : public ListTools {
public:
    QMap<QString, FakeList> lists;
    int inversions = 0;

    // Adds an empty list when the name is new, after which has_list answers true for it.
    FakeList& list(const QString& name) { return lists[name]; }

    bool has_list(const QString& list) const override { return lists.contains(list); }
    QStringList list_captions(const QString& list) const override { return lists.value(list).captions; }
    std::vector<int> list_widths(const QString& list) const override
    {
        const FakeList l = lists.value(list);
        return l.widths.empty() ? std::vector<int>(std::size_t(l.captions.size()), 1500) : l.widths;
    }
    int list_row_count(const QString& list) const override { return int(lists.value(list).rows.size()); }
    bool list_has_ticks(const QString& list) const override { return lists.value(list).has_ticks; }
    std::vector<bool> list_ticks(const QString& list) const override
    {
        const FakeList l = lists.value(list);
        std::vector<bool> out = l.ticks;
        // Three rows with ticks {true} give {true, false, false}; ticks beyond the last row are
        // cut off.
        out.resize(l.rows.size(), false);
        return out;
    }
    void visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const override
    {
        const FakeList l = lists.value(list);
        const std::vector<bool> ticked = list_ticks(list);
        for (std::size_t r = 0; r < l.rows.size(); ++r) {
            if (ticked_only && !ticked[r]) continue;
            std::vector<QByteArray> texts;
            std::vector<QByteArrayView> cells;
            // A row shorter than the captions yields empty cells; texts beyond the last caption
            // are dropped.
            for (int c = 0; c < l.captions.size(); ++c) texts.push_back(l.rows[r].value(c).toUtf8());
            // The views point into texts, which lasts for one row, so a visitor must copy what it
            // keeps.
            for (const QByteArray& t : texts) cells.emplace_back(t);
            visit(int(r), cells.data(), int(cells.size()));
        }
    }
    void invert_ticks(const QString& list) override
    {
        // Without this check, lists[list] below would create the missing list.
        if (!lists.contains(list)) return;
        ++inversions;
        FakeList& l = lists[list];
        // Padding first lets rows without a stored tick flip too: two rows and no ticks become
        // {true, true}.
        l.ticks = list_ticks(list);
        for (std::size_t r = 0; r < l.ticks.size(); ++r) l.ticks[r] = !l.ticks[r];
    }
};
