// The lists of a window and the desktop's spreadsheet program, as the export
// tests give them.
#pragma once

#include "exchange/spreadsheet_environment.h"
#include "shell/list_tools.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <vector>

// Stands in for a window's lists and for the desktop's spreadsheet program, so that export code
// runs on data held in memory. A test fills the lists map by name; captions, widths, ticks and
// rows are then answered from that map, and an unknown name reads as an empty list.
// FakeSpreadsheet installs itself as the environment when built, takes it out when destroyed, and
// notes the paths handed to it instead of starting a program.
struct FakeList {
    QStringList captions;
    std::vector<QStringList> rows;
    std::vector<bool> ticks;  // empty: none ticked
};

class FakeListTools : public ListTools {
public:
    std::map<QString, FakeList> lists;

    bool has_list(const QString& list) const override { return lists.count(list) > 0; }
    QStringList list_captions(const QString& list) const override { return get(list).captions; }
    std::vector<int> list_widths(const QString& list) const override
    {
        return std::vector<int>(std::size_t(get(list).captions.size()), 1200);
    }
    int list_row_count(const QString& list) const override { return int(get(list).rows.size()); }
    bool list_has_ticks(const QString&) const override { return true; }
    std::vector<bool> list_ticks(const QString& list) const override
    {
        // Pads a copy, so ticks may be shorter than the rows: three rows with ticks {true} give
        // {true, false, false}, and visit_rows can index by row.
        std::vector<bool> t = get(list).ticks;
        t.resize(get(list).rows.size(), false);
        return t;
    }
    void visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const override
    {
        const FakeList& l = get(list);
        const std::vector<bool> ticks = list_ticks(list);
        for (std::size_t r = 0; r < l.rows.size(); ++r) {
            if (ticked_only && !ticks[r]) continue;
            // The views point into these byte arrays, which end with the row, so a visitor must
            // copy what it wants to keep.
            std::vector<QByteArray> utf8;
            for (const QString& c : l.rows[r]) utf8.push_back(c.toUtf8());
            std::vector<QByteArrayView> views(utf8.begin(), utf8.end());
            visit(int(r), views.data(), int(views.size()));
        }
    }
    void invert_ticks(const QString& list) override
    {
        // Unlike get, this adds an entry when the name is unknown.
        FakeList& l = lists[list];
        l.ticks.resize(l.rows.size(), false);
        l.ticks.flip();
    }

private:
    const FakeList& get(const QString& list) const
    {
        static const FakeList none;
        auto it = lists.find(list);
        return it == lists.end() ? none : it->second;
    }
};

class FakeSpreadsheet : public SpreadsheetEnvironment {
public:
    FakeSpreadsheet() { spreadsheet_environment::install(this); }
    ~FakeSpreadsheet() override { spreadsheet_environment::install(nullptr); }

    bool available = true;
    bool wps = false;
    QStringList opened, shown_as_text;

    bool program_available() override { return available; }
    QString version() override { return available ? QStringLiteral("7.4") : QString(); }
    bool is_64bit() override { return false; }
    bool wps_installed() override { return wps; }
    bool open(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool open_text(const QString& path) override
    {
        shown_as_text << path;
        return true;
    }
};
