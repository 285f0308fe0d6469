// The rules of the search dialog that need no window: which table a window and
// page search and which of its columns the four field pickers offer, the
// rules of the pickers, and the date boxes with their spinners.
#pragma once

#include "data/keyed_reads.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace query_setup {

// ---- Set-up ---------------------------------------------------------------

// What the set-up reads of the main window and of the calling window.
struct Inputs {
    QString window;           // status panel 2
    QString page;             // status panel 3
    QString drawing;          // the open drawing of status panel 4
    QString drawing_caption;  // the series' caption of the drawing-number column
    QString series;           // the series picker of 项目设置
    bool no_date_flag = false;
};

// Where the date range comes from.
enum class Range {
    None,
    DateColumn,  // offered when the table has a column 日期 (which is not listed)
    Drawing,     // offered when the open drawing's records carry their real dates
};

// The table a window and page search, and how its columns are offered.
struct Source {
    QString table;
    QString path;
    int skip_first = 1;                // leading columns never offered
    int skip_last = 0;                 // trailing columns never offered
    bool caption_for_drawing = false;  // 图号 listed under the drawing-number caption
    bool tab_removed = false;          // "tab" taken out of every column name
    Range range = Range::None;
    // An unreadable table refuses the set-up with "请不要更改系统设置";
    // otherwise the pickers stay empty.
    bool refuse_unreadable = true;
};

// The source of the window and page; nullopt for a window or page with none
// (all four rows empty, no date range).
std::optional<Source> source_for(const Inputs& in);

// What the pickers offer.
struct Offer {
    QStringList fields;      // the list of every picker, in table order
    bool fourth_row = true;  // false for a table of four columns: row 3 gets nothing
    bool range = false;      // the date range is offered
    // The list of picker i (0 … 3).
    QStringList picker(int i) const { return i == 3 && !fourth_row ? QStringList() : fields; }
};

// The offer of a table's columns (in table order).
Offer offer(const Source& source, const QStringList& columns, const Inputs& in);

struct Setup {
    bool refused = false;  // the table could not be read: the dialog stays as designed
    Offer offer;
};

// Reads the columns of the page's table and offers them. An unreadable table
// of a page that refuses shows the modal box "请不要更改系统设置".
Setup set_up(const Inputs& in);

// ---- Field pickers --------------------------------------------------------

// The four condition rows as the dialog shows them: the field each picker
// shows (empty: no field) and the text of each row.
struct Rows {
    std::array<QString, 4> fields;
    std::array<QString, 4> texts;
};

struct Choice {
    Rows rows;
    int focus = -1;  // the row whose picker takes the focus, -1 for none
};

// A field chosen in row i. Below a row without a field the field moves up to
// the first of the empty rows above it ("前一选项不能为空", once); a field
// already chosen in an earlier row is taken away from the later row with a
// message naming both; the texts of the rows the field passed are cleared.
Choice Combo1_Click(const Rows& rows, int i, const QString& field);

// ---- Dates ----------------------------------------------------------------

// The last day of the date's month ("now") or of the month before ("before");
// any other kind gives no date.
QDate monthlastday(const QDate& date, const QString& kind);

// The date range of the dialog: boxes 1-3 the start year, month and day,
// boxes 4-6 the end's, each with its spinner. A spinner's value v and its
// box's number n are tied by n = 3000 − v (year), 13 − v (month), 32 − v (day).
// Every change is corrected once it is whole: years 2000-2999 ("取值范围2000-2999之间"
// and the current year otherwise), months 1-12, days within their month. An
// end earlier than the start is raised to it after "结束日期不能早于开始日期"
// when a date box is left or before a search runs; an end equal to the start is
// a range of one day.
class DateBoxes {
public:
    // The design state: 2000-1-1 twice, the spinners disabled.
    DateBoxes();

    // What box i (1 … 6) shows and the value of its spinner.
    const QString& text(int box) const { return texts_[std::size_t(box)]; }
    int spinner(int box) const { return spinners_[std::size_t(box)]; }
    static int spinner_maximum(int box);
    static constexpr int kSpinnerMinimum = 1;

    // The boxes and spinners take input only while enabled (日期查询 ticked).
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }

    // The range as the boxes last held it whole; a part still being typed
    // does not count yet.
    QDate start() const;
    QDate end() const;

    // The text of box i changed: typed by the user, or written. A typed part
    // is taken once it is whole (a year of four digits, a month or day that
    // no further digit can make valid), or when its box is left.
    void Text2_Change(int box, const QString& text, bool typed);
    // Box i was left: its typed part is taken and the range's order checked.
    void Text2_LostFocus(int box);
    // Before a search that the dialog starts: the typed part is taken and
    // the order checked, without a search of their own.
    void prepare_search();
    // Spinner i took a value (a step by the user).
    void VScrol1_Change(int box, int value);
    // The range from the first of today's month to today (end written first).
    void write_defaults(const QDate& today);
    // A part still being typed is taken now.
    void settle();

    // Runs once a change has been handled when a spinner moved while enabled.
    std::function<void()> date_search;

private:
    struct Depth;
    void handle(int box, const QString& text);
    void write(int box, int number);
    void set_spinner(int box, int value);
    int last_day(int first_box) const;
    void finish();
    // An end earlier than the start: one message, then the end is raised.
    void check_order();

    std::array<QString, 7> texts_;
    std::array<int, 7> numbers_{};
    std::array<int, 7> spinners_{};
    bool enabled_ = false;
    int pending_ = 0;        // a box whose typed part is not whole yet, 0 for none
    bool ordering_ = false;  // the order is being checked: its message and raising run once
    int depth_ = 0;
    bool search_due_ = false;
};

}  // namespace query_setup
