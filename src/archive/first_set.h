// The rules of the layout dialog 初始设置: the item count a drawing's record
// table may take, the reading of the typed count, the option digits, the
// checks of 确定 and the layout text the dialog hands back.
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace first_set {

// What the dialog takes from the base layout H/0/F/S of the series.
struct Base {
    int header = 0;    // H
    int footer = 0;    // F
    int drawings = 0;  // S: drawings of the series laid out so far
};
Base parse_base(const QString& layout);

// The largest item count N = 255 − 2 − H − F.
int max_items(const Base& base);

// "【图号】初始设置" and the captions of the three check boxes.
QString title(const QString& drawing);
QString check1_caption(const QString& drawing);
QString check2_caption(const QString& drawing);
QString check3_caption(const QString& series);
// "可设检验项目(0-N)个", the caption beside the count.
QString range_caption(int max);
// "可设检验项目：(0-N)个", the warning after a count that cannot be taken.
QString range_warning(int max);
// The notes shown when Check2 or Check3 is ticked by the user.
QString check2_note();
QString check3_note(const QString& series);

// A typed count read: the text the box is to show, the count it stands for
// and whether the range warning is to be shown. A text that is not a number,
// or a number below 0 or above max, becomes "0" with the warning; any other
// number becomes its whole part ("12.7" → "12", "007" → "7").
struct Count {
    QString text;
    int count = 0;
    bool warn = false;
};
Count check_count(const QString& text, int max);

// Check1 (no inspection items) is offered only for a count of 0.
bool check1_enabled(int count);
// Check3 (no header and footer fields) only for the first drawing of a series
// without header and footer fields.
bool check3_enabled(const Base& base);

// Option digits 4 and 5: 合并显示 and 顾客名称 of the series' first 检验数量
// row (positions 5 and 6 of the keyed read 检验数量系列), "0" without a row or
// for a Null or 0 value, "1" for any other value.
struct Inherited {
    QChar merged = QLatin1Char('0');
    QChar customer = QLatin1Char('0');
};
Inherited inherited_digits(const db::RowSet& series_counts);

// The six option digits: Check1, Check2, Check3, the two inherited digits, "0".
QString option_digits(bool check1, bool check2, bool check3, const Inherited& inherited);

// The layout text handed back: elements 0, 2 and 3 of the base text as they
// stood, the count as element 1 and the option digits as element 4.
QString result_text(const QString& base_layout, int count, const QString& digits);

// The checks of 确定, in order; the first that fails gives its text and the
// check boxes to be painted red.
struct OkInput {
    int count = 0;
    bool check1 = false;
    bool check3_enabled = false;
    bool check3 = false;
    Base base;
    QString drawing, series;
};
struct OkCheck {
    bool accepted = false;
    QString text;
    bool paint_check1 = false;
    bool paint_check3 = false;
};
OkCheck ok_check(const OkInput& in);

}  // namespace first_set
