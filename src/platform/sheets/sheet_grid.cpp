#include "platform/sheets/sheet_grid.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sheet_grid {

namespace {

// A block is closed at so many rows, or once its characters pass so many, so
// that a block's growth stays small beside the whole and its offsets fit 32 bits.
constexpr qsizetype kBlockRows = 1024;
constexpr qsizetype kBlockChars = qsizetype(1) << 28;

}  // namespace

const Records::Block* Records::block_of(qsizetype row, qsizetype& index) const
{
    if (row < 0 || row >= count_) return nullptr;
    const auto at = std::upper_bound(first_rows_.begin(), first_rows_.end(), row) - 1;
    index = row - *at;
    return &blocks_[std::size_t(at - first_rows_.begin())];
}

QStringView Records::at(qsizetype row, int column) const
{
    qsizetype i = 0;
    const Block* b = block_of(row, i);
    if (!b || column < 0) return {};
    const qsizetype first = i == 0 ? 0 : b->row_ends[std::size_t(i - 1)];
    const qsizetype k = first + column;
    if (k >= qsizetype(b->row_ends[std::size_t(i)])) return {};
    const qsizetype from = k == 0 ? 0 : b->cell_ends[std::size_t(k - 1)];
    return QStringView(b->chars).mid(from, b->cell_ends[std::size_t(k)] - from);
}

// The texts of a table's columns, each kept once: the cells of a column
// repeat (its names, its days, the values of a measured item), and a cell
// whose text its column already holds shares that string instead of
// allocating its own, which keeps a long table's lists a fraction of their
// size. A column keeps at most kColumnTexts texts and the table kTableTexts
// altogether; a column that is full and found its text less often than not
// is no longer searched, so that columns of unique texts (numbers, times)
// cost one string a cell as before.
class Records::Texts {
public:
    QString text(int column, QStringView cell)
    {
        if (cell.isEmpty()) return cell.toString();
        if (column >= int(columns_.size())) columns_.resize(std::size_t(column) + 1);
        Column& c = columns_[std::size_t(column)];
        if (c.closed) return cell.toString();
        if (c.table.empty()) c.table.resize(kFirstSlots);
        const std::size_t mask = c.table.size() - 1;
        std::size_t at = std::size_t(qHash(cell)) & mask;
        for (; !c.table[at].isNull(); at = (at + 1) & mask) {
            if (c.table[at] == cell) {
                ++c.found;
                return c.table[at];
            }
        }
        ++c.missed;
        QString made = cell.toString();
        if (c.kept < kColumnTexts && kept_ < kTableTexts) {
            c.table[at] = made;
            ++c.kept;
            ++kept_;
            if (2 * c.kept > c.table.size()) grow(c);
        } else if (c.missed > c.found) {
            c = Column();
            c.closed = true;
        }
        return made;
    }

private:
    static constexpr std::size_t kFirstSlots = 16;      // a power of two
    static constexpr std::size_t kColumnTexts = 1024;
    static constexpr std::size_t kTableTexts = 65536;

    struct Column {
        std::vector<QString> table;  // open addressing, null where free
        std::size_t kept = 0, found = 0, missed = 0;
        bool closed = false;
    };

    static void grow(Column& c)
    {
        std::vector<QString> old = std::move(c.table);
        c.table.assign(old.size() * 2, QString());
        const std::size_t mask = c.table.size() - 1;
        for (QString& t : old) {
            if (t.isNull()) continue;
            std::size_t at = std::size_t(qHash(t)) & mask;
            while (!c.table[at].isNull()) at = (at + 1) & mask;
            c.table[at] = std::move(t);
        }
    }

    std::vector<Column> columns_;
    std::size_t kept_ = 0;
};

QStringList Records::list_of(const Block& b, qsizetype index, Texts* texts) const
{
    const qsizetype first = index == 0 ? 0 : b.row_ends[std::size_t(index - 1)];
    const qsizetype last = b.row_ends[std::size_t(index)];
    QStringList out;
    out.reserve(std::max<qsizetype>(width_, last - first));
    for (qsizetype k = first; k < last; ++k) {
        const qsizetype from = k == 0 ? 0 : b.cell_ends[std::size_t(k - 1)];
        const QStringView cell = QStringView(b.chars).mid(from, b.cell_ends[std::size_t(k)] - from);
        out.append(texts ? texts->text(int(k - first), cell) : cell.toString());
    }
    while (out.size() < width_) out.append(QString());
    return out;
}

QStringList Records::operator[](qsizetype row) const
{
    qsizetype i = 0;
    const Block* b = block_of(row, i);
    return b ? list_of(*b, i, nullptr) : QStringList();
}

std::vector<QStringList> Records::lists() const
{
    std::vector<QStringList> out;
    out.reserve(std::size_t(count_));
    Texts texts;
    for (const Block& b : blocks_)
        for (qsizetype i = 0; i < qsizetype(b.row_ends.size()); ++i) out.push_back(list_of(b, i, &texts));
    return out;
}

std::vector<QStringList> Records::take_lists()
{
    std::vector<QStringList> out;
    out.reserve(std::size_t(count_));
    Texts texts;
    for (Block& b : blocks_) {
        for (qsizetype i = 0; i < qsizetype(b.row_ends.size()); ++i) out.push_back(list_of(b, i, &texts));
        b = Block();
    }
    *this = Records();
    return out;
}

void Records::add(QStringView cell)
{
    if (!open_) {
        blocks_.emplace_back();
        first_rows_.push_back(count_);
        open_ = true;
    }
    Block& b = blocks_.back();
    b.chars.append(cell);
    chars_ += cell.size();
    b.cell_ends.push_back(quint32(b.chars.size()));
}

void Records::end_row()
{
    if (!open_) {
        blocks_.emplace_back();
        first_rows_.push_back(count_);
        open_ = true;
    }
    Block& b = blocks_.back();
    b.row_ends.push_back(quint32(b.cell_ends.size()));
    ++count_;
    if (qsizetype(b.row_ends.size()) >= kBlockRows || b.chars.size() >= kBlockChars) {
        b.chars.squeeze();
        b.cell_ends.shrink_to_fit();
        b.row_ends.shrink_to_fit();
        open_ = false;
    }
}

void Records::append(const QStringList& row)
{
    for (const QString& cell : row) add(cell);
    end_row();
}

std::size_t Records::bytes() const
{
    std::size_t n = blocks_.capacity() * sizeof(Block) + first_rows_.capacity() * sizeof(qsizetype);
    for (const Block& b : blocks_)
        n += std::size_t(b.chars.capacity()) * sizeof(QChar) + b.cell_ends.capacity() * sizeof(quint32) +
             b.row_ends.capacity() * sizeof(quint32);
    return n;
}

QString cell_place(int column, qint64 row)
{
    return QStringLiteral("单元格") + column_letters(column) + QString::number(row);
}

QString line_place(qint64 line, int field)
{
    return QStringLiteral("第%1行第%2列").arg(line).arg(field);
}

QString column_letters(int column)
{
    QString out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

QString error_text(const QString& path, const QString& sheet, const QString& where, const QString& what)
{
    QString out = QStringLiteral("文件“%1”").arg(QFileInfo(path).fileName());
    if (!sheet.isNull()) out += QStringLiteral("，工作表“%1”").arg(sheet);
    if (!where.isEmpty()) out += QStringLiteral("，") + where;
    return out + QStringLiteral("：") + what;
}

QString too_wide(qint64 columns)
{
    return QStringLiteral("表有%1列，超过%2列").arg(columns).arg(kMaxColumns);
}

QString too_long(qint64 rows)
{
    return QStringLiteral("表有%1行，超过%2行").arg(rows).arg(kMaxRows);
}

QString too_many_cells()
{
    return QStringLiteral("表的单元格超过%1个").arg(kMaxCells);
}

QString too_much_text()
{
    return QStringLiteral("表的单元格共有超过%1个字符").arg(kMaxTableChars);
}

QString too_much_shared_text()
{
    return QStringLiteral("共享字符串共有超过%1个字符").arg(kMaxTableChars);
}

namespace {

// 0001-01-01 and the day after 9999-12-31 as serials of the 1900 system.
constexpr double kFirst = -693593, kLast = 2958466;

}  // namespace

std::optional<QString> serial_date(double serial, bool base1904)
{
    if (!std::isfinite(serial)) return std::nullopt;
    const double day = std::floor(serial);
    QDate d;
    if (base1904) {
        if (day < kFirst - 1462 || day >= kLast - 1462) return std::nullopt;
        d = QDate(1904, 1, 1).addDays(qint64(day));
    } else {
        if (day < kFirst || day >= kLast) return std::nullopt;
        if (day == 60) return QStringLiteral("1900-02-29");
        d = QDate(1899, 12, day >= 0 && day < 60 ? 31 : 30).addDays(qint64(day));
    }
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> serial_time(double serial, bool elapsed)
{
    if (!std::isfinite(serial) || serial < kFirst || serial >= kLast) return std::nullopt;
    const double kept = elapsed ? std::fabs(serial) : serial - std::floor(serial);
    qint64 seconds = std::llround(kept * 86400);
    if (!elapsed) seconds %= 86400;
    const QChar zero(u'0');
    return QString(elapsed && serial < 0 && seconds > 0 ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1:%2:%3")
               .arg(seconds / 3600, 2, 10, zero)
               .arg(seconds / 60 % 60, 2, 10, zero)
               .arg(seconds % 60, 2, 10, zero);
}

std::optional<QString> serial_text(double serial, number_format::Shows shows, bool base1904)
{
    switch (shows) {
        case number_format::Shows::Day:
            return serial_date(serial, base1904);
        case number_format::Shows::Time:
        case number_format::Shows::Elapsed:
            return serial_time(serial, shows == number_format::Shows::Elapsed);
        case number_format::Shows::Number:
            break;
    }
    return std::nullopt;
}

QString number_text(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (v == 0) return QStringLiteral("0");
    // d.dddddddddddddde±x: the 15 digits, rounded as the double lies.
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    const char* e = std::strchr(buf, 'e');
    if (n <= 0 || !e) return QString::number(v, 'g', 15);
    std::string digits;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(e + 1);
    std::string out = v < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (std::size_t(exponent) + 1 >= digits.size()) {
        out += digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, std::size_t(exponent) + 1) + '.' + digits.substr(std::size_t(exponent) + 1);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString no_memory()
{
    return QStringLiteral("内存不足，无法读取");
}

QString overlong(const QString& cell)
{
    if (cell.size() <= kMaxCellChars) return QString();
    return QStringLiteral("单元格有%1个字符，超过%2个").arg(cell.size()).arg(kMaxCellChars);
}

}  // namespace sheet_grid
