// What a saver reads and what it hands back.
//
// A saver gets the shell state, the entry cells and a view of the current
// window's list (its size, its selector and the picked line). It never touches
// a widget: it returns the line that the window shows in its list once the
// save has committed.
#pragma once

#include "shell/save_result.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace saving {

// Colours are colour numbers: red + 256 × green + 65536 × blue.
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0;

// The entry cells of the main window, cell i editing field i of the window's table.
struct EntryCells {
    QStringList texts;
    QStringList captions;       // "(" + (i + 1) + ")" + field name
    std::vector<int> colours;   // background of each cell; white when missing
    std::vector<bool> enabled;  // true when missing
    std::vector<bool> locked;   // read-only or hidden, so that it takes no typing; false when missing

    int count() const { return int(texts.size()); }
    QString text(int i) const { return i >= 0 && i < texts.size() ? texts.at(i) : QString(); }
    QString caption(int i) const { return i >= 0 && i < captions.size() ? captions.at(i) : QString(); }
    int colour(int i) const { return i >= 0 && i < int(colours.size()) ? colours[std::size_t(i)] : kWhite; }
    bool is_enabled(int i) const { return i < 0 || i >= int(enabled.size()) || enabled[std::size_t(i)]; }
    bool is_locked(int i) const { return i >= 0 && i < int(locked.size()) && locked[std::size_t(i)]; }
    void set_text(int i, const QString& text);
    void set_colour(int i, int colour);
};

// One line of a list window: column 0 is the line's text, then the sub-items.
struct ListRow {
    QStringList texts;
    std::vector<int> colours;  // fore colour of each column; black when missing

    QString text(int i) const { return i >= 0 && i < texts.size() ? texts.at(i) : QString(); }
    int colour(int i) const { return i >= 0 && i < int(colours.size()) ? colours[std::size_t(i)] : kBlack; }
};

// What the save road reads of the current list window.
struct WindowView {
    int row_count = 0;                // lines of ListView1
    int column_count = 0;             // columns of ListView1
    std::optional<ListRow> selected;  // the line picked for 修改 or 审核
    QString selector_text;            // Combo1: the list, series or template new rows are filed under
    int selector_count = 0;           // entries of Combo1
    QString selector_caption;         // the caption box beside Combo1: "系列" or "模板"
    QString missing_items;            // caption of the item-count warning while it is shown, else empty
};

// How the window's list follows a save that happened: ReplaceAll leaves the
// returned line as the list's only one.
enum class ListChange { None, Append, ReplaceSelected, ReplaceAll };

struct SaveOutcome {
    SaveResult result = SaveResult::Failed;
    bool unavailable = false;  // the window's saver for this mode is not part of the program yet
    ListChange list_change = ListChange::None;
    ListRow row;                       // the line to append, or the new content of the picked line
    int focus_cell = -1;               // a cell the saver wants the focus in, -1 for none
    std::optional<int> missing_items;  // items the open drawing still lacks, for Label10 (0 hides it)
    // An imported row stored under another group than the one the list shows
    // (a customer of another series): the list shown does not take its line.
    bool filed_elsewhere = false;

    static SaveOutcome refused(int focus = -1)
    {
        SaveOutcome o;
        o.result = SaveResult::Refused;
        o.focus_cell = focus;
        return o;
    }
    static SaveOutcome failed()
    {
        SaveOutcome o;
        o.result = SaveResult::Failed;
        return o;
    }
    bool saved() const { return result == SaveResult::Saved; }
};

// What the saves of one run (the import) carry from row to row of a list
// window: for each group a list numbers its rows within (a series, a list, a
// template, a drawing), the highest 序号 it holds, read from the file the
// first time a save meets the group and moved on by the run from then on. The
// save of a row offers the number it gives; the run keeps it once the row has
// ended saved, and lets it go when the row was refused.
class RunNumbers {
public:
    // A group is named by texts (its file, table, columns and values), compared
    // as the database compares texts: letter case and trailing blanks do not count.
    std::optional<int> highest(const QStringList& group) const;
    // The group's highest 序号 as the file holds it.
    void keep(const QStringList& group, int highest);
    void offer(const QStringList& group, int number);
    // The row's save has ended: saved keeps the number it offered.
    void settle(bool saved);

private:
    struct TextOrder {
        bool operator()(const QStringList& a, const QStringList& b) const;
    };
    std::map<QStringList, int, TextOrder> highest_;
    std::optional<std::pair<QStringList, int>> offered_;
};

// Everything one save reads; the cells may be changed by the saver (for
// instance a position it fills itself), and the save command hands the
// changed texts back to the panel.
struct SaveContext {
    ShellState& shell;
    EntryCells& cells;
    const WindowView& view;
    // Inside a run (the import): the numbers its saves carry; null on the entry road.
    RunNumbers* run_numbers = nullptr;
};

}  // namespace saving
