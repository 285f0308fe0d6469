/*
 * Decides what the search dialog offers and keeps its date range valid. set_up asks source_for
 * which table belongs to the window and page, reads its columns and lets offer turn them into the
 * pickers' list. Combo1_Click corrects a copy of the condition rows and hands that back. In
 * DateBoxes, handle corrects a box's number and moves its spinner, set_spinner writes the box, and
 * an unchanged value ends the round. Depth counts nested handling, so a search marked in
 * search_due_ waits for the outermost change to end.
 */
#include "search/query_setup.h"

#include "data/db_files.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"

#include <algorithm>
#include <cmath>

namespace query_setup {

namespace {

const QString kDate = QStringLiteral("日期");
const QString kDrawing = QStringLiteral("图号");

// refuse_unreadable keeps its default of true here, so a table that cannot be read refuses the
// set-up; plain switches that off unless told otherwise.
Source system_table(const QString& table, bool caption = false)
{
    Source s;
    s.table = table;
    s.path = fun_ml::system_db_path();
    s.range = Range::DateColumn;
    s.caption_for_drawing = caption;
    return s;
}

Source plain(const QString& table, bool caption, bool refuse = false)
{
    Source s;
    s.table = table;
    s.path = fun_ml::system_db_path();
    s.caption_for_drawing = caption;
    s.refuse_unreadable = refuse;
    return s;
}

}  // namespace

std::optional<Source> source_for(const Inputs& in)
{
    const QString& w = in.window;
    const QString& p = in.page;
    if (w == QStringLiteral("系统基础数据")) return system_table(QStringLiteral("基础资料"));
    if (w == QStringLiteral("顾客名称")) return system_table(QStringLiteral("顾客名称"));
    if (w == QStringLiteral("产品要求")) return system_table(QStringLiteral("产品要求"), true);
    if (w == QStringLiteral("使用日志")) return system_table(QStringLiteral("使用日志"));
    if (w == QStringLiteral("分发邮件")) {
        if (p == QStringLiteral("超差数据") || p == QStringLiteral("群发数据")) {
            Source s = system_table(QStringLiteral("mail_data"));
            // The helper has set the system database; mail_data is read from the size database
            // instead.
            s.path = fun_ml::size_db_path();
            return s;
        }
        if (p == QStringLiteral("人员管理")) return system_table(QStringLiteral("mail_man_set"));
        return std::nullopt;
    }
    if (w == QStringLiteral("数据记录")) {
        if (p == QStringLiteral("检验记录")) {
            Source s;
            // The open drawing number is itself the table name. With no drawing open it is empty,
            // and since refuse_unreadable stays true, set_up then refuses without reading
            // anything.
            s.table = in.drawing;
            s.path = fun_ml::size_db_path();
            s.skip_first = 2;
            s.tab_removed = true;
            s.caption_for_drawing = true;
            s.range = Range::Drawing;
            return s;
        }
        if (p == QStringLiteral("过程参数")) {
            Source s = plain(QStringLiteral("过程参数"), false);
            s.skip_first = 3;
            s.tab_removed = true;
            return s;
        }
        return std::nullopt;
    }
    if (w == QStringLiteral("项目设置")) {
        if (p == QStringLiteral("档案目录")) return plain(in.series, true);
        if (p == QStringLiteral("检验项目")) {
            Source s = plain(QStringLiteral("sizebase_data"), false);
            s.skip_last = 3;
            return s;
        }
        return std::nullopt;
    }
    if (w == QStringLiteral("表结构设置")) {
        if (p == QStringLiteral("档案表头")) return plain(QStringLiteral("Tablewidth"), true);
        if (p == QStringLiteral("检验表头") || p == QStringLiteral("检验表尾")) return plain(p, true);
        return std::nullopt;
    }
    if (w == QStringLiteral("报告设置")) {
        if (p == QStringLiteral("模板清单")) return plain(QStringLiteral("wordreport"), true);
        if (p == QStringLiteral("模板设置")) return plain(QStringLiteral("reportlist"), false);
        return std::nullopt;
    }
    if (w == QStringLiteral("记录基础数据")) return plain(QStringLiteral("记录基础资料"), false, true);
    return std::nullopt;
}

Offer offer(const Source& source, const QStringList& columns, const Inputs& in)
{
    Offer o;
    // Counted before columns are skipped: with one leading column left out, a table of four leaves
    // at most three fields, and a fourth row would have nothing of its own to take.
    o.fourth_row = columns.size() != 4;
    bool caption_placed = false;
    // Signed on purpose: six columns with skip_last 3 give end 3, so with skip_first 1 columns 1
    // and 2 are offered; two columns give -1 and the loop does not run.
    const int end = int(columns.size()) - source.skip_last;
    for (int c = source.skip_first; c < end; ++c) {
        QString name = columns.at(c);
        // The skipped leading columns are not looked at, so a 日期 among them offers no range. For
        // sources with another Range, 日期 stays listed as an ordinary field.
        if (source.range == Range::DateColumn && name == kDate) {
            o.range = true;
            continue;
        }
        if (source.caption_for_drawing && !caption_placed && name == kDrawing) {
            caption_placed = true;
            if (!in.drawing_caption.isEmpty()) name = in.drawing_caption;
        }
        if (source.tab_removed) name.remove(QStringLiteral("tab"));
        o.fields << name;
    }
    // Here the range depends on the flag alone, not on the columns read.
    if (source.range == Range::Drawing) o.range = !in.no_date_flag;
    return o;
}

Setup set_up(const Inputs& in)
{
    Setup s;
    const std::optional<Source> source = source_for(in);
    if (!source) return s;
    // An empty table name, such as a series not yet picked, counts as unreadable and is not looked
    // up.
    const std::optional<accessfield::FieldList> fields =
        source->table.isEmpty() ? std::nullopt : accessfield::table_field_list(source->path, source->table);
    if (!fields || fields->count() == 0) {
        if (source->refuse_unreadable) {
            dialogs::message(QStringLiteral("请不要更改系统设置"), QString(), dialogs::None);
            s.refused = true;
            return s;
        }
        // Offering no columns gives empty pickers. The sources that reach this point have no
        // Range, so no date range is offered either.
        s.offer = offer(*source, {}, in);
        return s;
    }
    s.offer = offer(*source, fields->names, in);
    return s;
}

// ---- Field pickers ----------------------------------------------------------

Choice Combo1_Click(const Rows& rows, int i, const QString& field)
{
    Choice out{rows, -1};
    Rows& r = out.rows;
    if (i < 0 || i > 3) return out;
    r.fields[std::size_t(i)] = field;
    int at = i;
    if (i >= 1 && r.fields[std::size_t(i - 1)].isEmpty()) {
        // Climbs to the topmost row of the gap: with row 0 filled, rows 1 and 2 empty and a choice
        // in row 3, at goes from 2 to 1. The field lands in row 1, and the texts of rows 1 to 3
        // are cleared.
        at = i - 1;
        while (at > 0 && r.fields[std::size_t(at - 1)].isEmpty()) --at;
        r.fields[std::size_t(at)] = field;
        r.fields[std::size_t(i)].clear();
        dialogs::message(QStringLiteral("前一选项不能为空"), QString(), dialogs::None);
        for (int k = at; k <= i; ++k) r.texts[std::size_t(k)].clear();
    }

    // Rows without a field are never compared: they hold no field to repeat.
    int n = 0;
    for (const QString& f : r.fields)
        if (!f.isEmpty()) ++n;
    for (int a = 0; a <= n - 2; ++a) {
        for (int b = a + 1; b <= n - 1; ++b) {
            const QString& fa = r.fields[std::size_t(a)];
            if (fa.isEmpty() || fa != r.fields[std::size_t(b)]) continue;
            dialogs::message(QStringLiteral("第") + QString::number(b + 1) + QStringLiteral("项") + fa +
                                 QStringLiteral("不能与第") + QString::number(a + 1) + QStringLiteral("项") + fa +
                                 QStringLiteral("相同，需更改"),
                             dialogs::program_caption(), dialogs::None);
            // The earlier row keeps the field whichever row was just chosen: picking in row 0 what
            // row 1 holds empties row 1. With several repeats, the focus goes to the last row
            // cleared.
            r.fields[std::size_t(b)].clear();
            out.focus = b;
        }
    }
    // The old text was meant for the field shown before, so it goes even when the new field stayed
    // in its row.
    r.texts[std::size_t(i)].clear();
    return out;
}

// ---- Dates ------------------------------------------------------------------

QDate monthlastday(const QDate& date, const QString& kind)
{
    if (!date.isValid()) return {};
    const QDate first(date.year(), date.month(), 1);
    // Going by the first of the next month handles month lengths and leap years: 2024-02-15 leads
    // to 2024-03-01, then back to 2024-02-29.
    if (kind == QStringLiteral("now")) return first.addMonths(1).addDays(-1);
    if (kind == QStringLiteral("before")) return first.addDays(-1);
    return {};
}

namespace {

enum class Part { Year, Month, Day };

Part part_of(int box)
{
    return box == 1 || box == 4 ? Part::Year : box == 2 || box == 5 ? Part::Month : Part::Day;
}

// The spinner runs against the number: year 2000 is 1000 and 2999 is 1, month 12 is 1, day 31 is
// 1. The results for valid numbers thus stay between kSpinnerMinimum and spinner_maximum.
int spinner_of(int box, int number)
{
    switch (part_of(box)) {
        case Part::Year:
            return 3000 - number;
        case Part::Month:
            return 13 - number;
        case Part::Day:
            return 32 - number;
    }
    return 0;
}

int number_of_spinner(int box, int value)
{
    return spinner_of(box, value);  // the tie is its own inverse
}

// Whether a typed part is whole: a further digit could not make it another
// valid part. A year has four digits; a month or day is whole once a digit
// more would pass its largest value (a day "4", a month "2", any two digits).
// A text of anything but digits is whole as it is: it is corrected at once.
bool whole(Part part, const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isDigit()) return true;
    if (part == Part::Year) return t.size() >= 4;
    const int largest = part == Part::Month ? 12 : 31;
    // A month "1" waits, as 10 does not pass 12, while "2" gives 20 and is taken; likewise a day
    // "3" waits and "4" does not.
    return t.size() >= 2 || t.toInt() * 10 > largest;
}

}  // namespace

// Counts how deep the handling of one change runs; the date search waits for
// the outermost handling to end.
struct DateBoxes::Depth {
    explicit Depth(DateBoxes& d) : boxes(d) { ++boxes.depth_; }
    ~Depth()
    {
        // finish, and through it date_search, runs inside a destructor, so an exception escaping
        // the callback would end the program.
        if (--boxes.depth_ == 0) boxes.finish();
    }
    DateBoxes& boxes;
};

DateBoxes::DateBoxes()
{
    // Index 0 of the arrays stays unused so that box numbers index directly. The values are set
    // without handle, so no message or search can arise here.
    for (int box = 1; box <= 6; ++box) {
        numbers_[std::size_t(box)] = part_of(box) == Part::Year ? 2000 : 1;
        texts_[std::size_t(box)] = QString::number(numbers_[std::size_t(box)]);
        spinners_[std::size_t(box)] = spinner_of(box, numbers_[std::size_t(box)]);
    }
}

int DateBoxes::spinner_maximum(int box)
{
    switch (part_of(box)) {
        case Part::Year:
            return 1000;
        case Part::Month:
            return 12;
        case Part::Day:
            return 31;
    }
    return 1;
}

QDate DateBoxes::start() const
{
    return QDate(numbers_[1], numbers_[2], numbers_[3]);
}

QDate DateBoxes::end() const
{
    return QDate(numbers_[4], numbers_[5], numbers_[6]);
}

int DateBoxes::last_day(int first_box) const
{
    // Asks with day 1, so the answer does not depend on the day box, which may still hold a day
    // too large for a new month.
    return monthlastday(QDate(numbers_[std::size_t(first_box)], numbers_[std::size_t(first_box + 1)], 1),
                        QStringLiteral("now"))
        .day();
}

// The outermost handling has ended: a due search runs on a range in order.
void DateBoxes::finish()
{
    if (!search_due_) return;
    ++depth_;  // the raising's own changes start no search of their own
    check_order();
    --depth_;
    // Cleared after check_order, because raising the end moves spinners and may mark the search
    // again; one run covers both.
    search_due_ = false;
    if (date_search) date_search();
}

void DateBoxes::settle()
{
    if (pending_ == 0) return;
    const int box = pending_;
    // Cleared before handling, so a nested settle finds nothing left to take.
    pending_ = 0;
    Depth depth(*this);
    handle(box, texts_[std::size_t(box)]);
}

void DateBoxes::Text2_Change(int box, const QString& text, bool typed)
{
    if (box < 1 || box > 6) return;
    Depth depth(*this);
    // Another box's unfinished part goes first: a month still pending must be in force before a
    // day typed after it is limited to that month's length.
    if (pending_ != 0 && pending_ != box) settle();
    texts_[std::size_t(box)] = text;
    if (typed && !whole(part_of(box), text)) {
        // numbers_ keeps its previous value meanwhile, so start() and end() do not see the
        // unfinished part.
        pending_ = box;
        return;
    }
    if (pending_ == box) pending_ = 0;
    handle(box, text);
}

void DateBoxes::Text2_LostFocus(int box)
{
    if (box < 1 || box > 6) return;
    Depth depth(*this);
    settle();
    check_order();
}

void DateBoxes::prepare_search()
{
    Depth depth(*this);
    settle();
    check_order();
    // Must come before depth leaves scope, since its destructor would otherwise start a second
    // search through finish.
    search_due_ = false;  // the caller's search is the one that runs
}

void DateBoxes::check_order()
{
    // The message may let other events in, such as a box losing focus; ordering_ keeps those from
    // asking and raising again.
    if (ordering_ || end() >= start()) return;
    ordering_ = true;
    dialogs::message(QStringLiteral("结束日期不能早于开始日期"), QString(), dialogs::None);
    // Each part of the end is lifted to at least the start's: start 2024-05-20 with end 2024-03-25
    // becomes 2024-05-25. Year and month go before the day, so the day is limited by the final
    // month.
    if (numbers_[1] >= numbers_[4]) write(4, numbers_[1]);
    if (numbers_[2] >= numbers_[5]) write(5, numbers_[2]);
    if (numbers_[3] >= numbers_[6]) write(6, numbers_[3]);
    ordering_ = false;
}

void DateBoxes::VScrol1_Change(int box, int value)
{
    if (box < 1 || box > 6) return;
    Depth depth(*this);
    settle();
    set_spinner(box, value);
}

void DateBoxes::write_defaults(const QDate& today)
{
    Depth depth(*this);
    // All six writes share one Depth, so at most one search follows. The end's day comes after its
    // year and month so it is not cut to an old month's length; the start's day 1 fits every month
    // and can go first.
    settle();
    write(4, today.year());
    write(5, today.month());
    write(6, today.day());
    write(3, 1);
    write(2, today.month());
    write(1, today.year());
}

// A box written by the dialog: handled as a change when its text differs.
void DateBoxes::write(int box, int number)
{
    const QString text = QString::number(number);
    if (texts_[std::size_t(box)] == text) return;
    texts_[std::size_t(box)] = text;
    handle(box, text);
}

// The spinner rule: the box follows the value; a search follows while enabled.
void DateBoxes::set_spinner(int box, int value)
{
    // This check and the one in write stop the loop between box and spinner. A spinner step to day
    // 31 in April is corrected to 30 by handle, which moves the spinner on from 1 to 2.
    if (spinners_[std::size_t(box)] == value) return;
    spinners_[std::size_t(box)] = value;
    write(box, number_of_spinner(box, value));
    if (enabled_) search_due_ = true;
}

// One change of a box, handled once: its own corrected text is not handled again.
void DateBoxes::handle(int box, const QString& text)
{
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    // Text that is no number, and "inf" or "nan", count as 0: a year then becomes the current one,
    // a month or day becomes 1. Limiting the value before the int conversion also keeps huge
    // numbers from overflowing.
    if (!ok || !std::isfinite(value)) value = 0;

    const int first = box <= 3 ? 1 : 4;
    int number = 0;
    switch (part_of(box)) {
        case Part::Year:
            if (value > 2999 || value < 2000) {
                dialogs::notice(QStringLiteral("取值范围2000-2999之间"), dialogs::None, 1000);
                number = wallclock::today().year();
            } else {
                number = int(std::floor(value));
            }
            break;
        case Part::Month:
            number = int(std::floor(std::clamp(value, 1.0, 12.0)));
            break;
        case Part::Day:
            number = int(std::floor(std::clamp(value, 1.0, double(last_day(first)))));
            break;
    }
    numbers_[std::size_t(box)] = number;
    texts_[std::size_t(box)] = QString::number(number);

    // A valid calendar date whenever anything reads it.
    if (part_of(box) != Part::Day) {
        // numbers_ already holds the new year or month here, as last_day needs: 2024-03-31 with
        // the month set to 4 gets day 30, and 2024-02-29 with the year set to 2023 gets day 28.
        const int last = last_day(first);
        if (numbers_[std::size_t(first + 2)] > last) write(first + 2, last);
    }
    set_spinner(box, spinner_of(box, number));
}

}  // namespace query_setup
