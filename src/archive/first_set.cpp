/*
 * Holds the rules and texts for the initial setup of a drawing, computed from arguments alone with
 * no state kept. parse_base takes numbers out of a "/"-separated layout text, max_items derives
 * the item limit from them, and check_count holds the typed count to that limit. ok_check judges
 * the count together with the options; option_digits and result_text write the choice back in the
 * same "/" form.
 */
#include "archive/first_set.h"

#include "archive/whole_numbers.h"
#include "inspection/numbers.h"

#include <QStringList>

#include <cmath>

namespace first_set {

namespace {

QChar flag_digit(const db::Value& v)
{
    // Any leading number other than 0 counts as set, so "2" gives '1'.
    if (v.isEmptyText()) return QLatin1Char('0');
    return entry::leading_number(v.toString()) != 0 ? QLatin1Char('1') : QLatin1Char('0');
}

}  // namespace

Base parse_base(const QString& layout)
{
    const QStringList e = layout.split(QLatin1Char('/'));
    // Element 1 is passed over because result_text puts the item count there; an element that is
    // absent reads as 0. "7/12/4/3" yields 7, 4 and 3.
    auto number = [&](int i) { return i < e.size() ? whole_numbers::read(e[i]) : 0; };
    return {number(0), number(2), number(3)};
}

int max_items(const Base& base)
{
    // With 4 header and 3 footer fields, 255 - 2 - 4 - 3 leaves 246 items.
    return 255 - 2 - base.header - base.footer;
}

QString title(const QString& drawing)
{
    return QStringLiteral("【") + drawing + QStringLiteral("】初始设置");
}

QString check1_caption(const QString& drawing)
{
    return QStringLiteral("确认【") + drawing + QStringLiteral("】无检验项目");
}

QString check2_caption(const QString& drawing)
{
    return QStringLiteral("【") + drawing + QStringLiteral("】数据记录不显示日期");
}

QString check3_caption(const QString& series)
{
    return QStringLiteral("【") + series + QStringLiteral("】不设置【检验表头、检验表尾】");
}

QString range_caption(int max)
{
    return QStringLiteral("可设检验项目(0-") + QString::number(max) + QStringLiteral(")个");
}

QString range_warning(int max)
{
    return QStringLiteral("可设检验项目：(0-") + QString::number(max) + QStringLiteral(")个");
}

QString check2_note()
{
    return QStringLiteral("选择后记录表头不显示日期项，数据查询不按日期区分");
}

QString check3_note(const QString& series)
{
    return QStringLiteral("注意：已选中系列【") + series + QStringLiteral("】不设置检验表头、检验表尾");
}

Count check_count(const QString& typed, int max)
{
    // Full-width digits typed through an input method count as the digits.
    const QString text = entry::ascii_number_text(typed);
    const std::optional<double> v = entry::is_numeric(text) ? entry::numeric_value(text) : std::nullopt;
    // The range is tested before the fraction is cut off: with a maximum of 246, 12.7 becomes 12,
    // but 246.5 and -0.5 are refused and reset to 0.
    if (!v || *v < 0 || *v > max) return {QStringLiteral("0"), 0, true};
    const int count = int(std::trunc(*v));
    return {QString::number(count), count, false};
}

bool check1_enabled(int count)
{
    return count == 0;
}

bool check3_enabled(const Base& base)
{
    return base.drawings == 0 && base.header + base.footer == 0;
}

Inherited inherited_digits(const db::RowSet& series_counts)
{
    Inherited d;
    // Columns 5 and 6 of the first row are read, so seven are needed; otherwise the defaults of
    // Inherited stand.
    if (series_counts.isEmpty() || series_counts.fieldCount() < 7) return d;
    d.merged = flag_digit(series_counts.at(5, 0));
    d.customer = flag_digit(series_counts.at(6, 0));
    return d;
}

QString option_digits(bool check1, bool check2, bool check3, const Inherited& inherited)
{
    auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    // The position of each digit carries its meaning, so the order must not change. With just
    // check2 chosen, merged '1' and customer '0', the result is "010100".
    QString out;
    out += bit(check1);
    out += bit(check2);
    out += bit(check3);
    out += inherited.merged;
    out += inherited.customer;
    out += QLatin1Char('0');
    return out;
}

QString result_text(const QString& base_layout, int count, const QString& digits)
{
    const QStringList e = base_layout.split(QLatin1Char('/'));
    auto element = [&](int i) { return i < e.size() ? e[i] : QString(); };
    // Replaces element 1 and puts the digits in fifth place, dropping anything the base had from
    // there on: "7/12/4/3" with 15 items gives "7/15/4/3/010100". Missing elements stay empty, so
    // the positions hold.
    return QStringList{element(0), QString::number(count), element(2), element(3), digits}.join(QLatin1Char('/'));
}

OkCheck ok_check(const OkInput& in)
{
    const int fields = in.base.header + in.base.footer;
    if (in.count == 0 && !in.check1)
        return {false, QStringLiteral("检验项目数量为0：须选中") + check1_caption(in.drawing), true, false};
    if (in.check3_enabled && !in.check3 && fields == 0)
        return {false, check3_caption(in.series) + QStringLiteral("，首次录入需选中"), false, true};
    // Reached with a count of 0 only after check1 was confirmed; a drawing with neither fields nor
    // items is still refused.
    if (fields + in.count == 0)
        return {false,
                QStringLiteral("【") + in.series + QStringLiteral("】检验表头/检验表尾/检验项目数量均为0，不能设置"),
                true, true};
    return {true, QString(), false, false};
}

}  // namespace first_set
