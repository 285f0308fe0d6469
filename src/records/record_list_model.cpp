/*
 * Packs table lines into large char blocks and serves them to Qt views through the table model
 * interface. A fill runs begin_fill, add_line for each line, then end_fill, all inside one model
 * reset; store() does the packing and cell() finds a text again. Colours come from a line's entry
 * in own_colours_ if it has one, otherwise from rule_colour(), which consults the column's memo
 * before it classifies. lines_ and ticks_ run in parallel, so whatever adds, moves or drops a line
 * must do the same to both. Emptying the list also drops the rules, so set_rules() has to follow
 * begin_fill() or set_captions().
 */
#include "records/record_list_model.h"

#include "inspection/colours.h"

#include <QBrush>

#include <algorithm>
#include <cstring>

namespace record_list {

bool two_dashes(QByteArrayView cell)
{
    // The dashes need not be adjacent and a leading minus counts: "1-2-3" and "-5-3" give true,
    // "10-12" gives false.
    const qsizetype first = cell.indexOf('-');
    return first >= 0 && cell.indexOf('-', first + 1) >= 0;
}

namespace {

// One MiB; a single line needing more gets a block of exactly its own size in store().
constexpr std::size_t kBlockSize = std::size_t(1) << 20;

}  // namespace

Model::Model(QObject* parent) : QAbstractTableModel(parent) {}

Model::~Model() = default;

// The lines cannot outlive a change of captions, because the head of each stored line has 4 bytes
// per column and cell() computes addresses from columns_.
void Model::set_captions(const QStringList& captions)
{
    beginResetModel();
    captions_ = captions;
    columns_ = int(captions.size());
    drop_lines(Store::GiveBack);
    endResetModel();
}

// Only the wording changes, not the column count, so the stored lines stay valid and no reset is
// needed.
void Model::set_caption(int column, const QString& caption)
{
    if (column < 0 || column >= columns_) return;
    captions_[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void Model::clear()
{
    beginResetModel();
    drop_lines(Store::GiveBack);
    endResetModel();
}

void Model::drop_lines(Store store)
{
    lines_.clear();
    ticks_.clear();
    // With blocks_ left in place, a zero here makes store() start again at the first kept block
    // and write over the old texts.
    blocks_used_ = 0;
    used_ = 0;
    own_colours_.clear();
    rules_.clear();
    memos_.clear();
    if (store == Store::GiveBack) {
        blocks_.clear();
        block_sizes_.clear();
        lines_.shrink_to_fit();
        ticks_.shrink_to_fit();
    }
}

// Opens a model reset that stays open until end_fill(), which is why add_line() can append without
// any row signals.
void Model::begin_fill()
{
    beginResetModel();
    filling_ = true;
    drop_lines(Store::Keep);
}

void Model::add_line(const QByteArrayView* cells, int count)
{
    lines_.push_back(store(cells, count));
    ticks_.push_back(0);
}

void Model::end_fill()
{
    // Without a matching begin_fill() there is no open reset to end.
    if (!filling_) return;
    filling_ = false;
    // A much shorter list than the one before gives back what it leaves idle.
    const std::size_t keep = std::max<std::size_t>(1, 2 * blocks_used_);
    // With 10 blocks held and 3 used, keep is 6 and the last 4 are freed. The blocks in use come
    // first, so no line loses its text; an empty fill still keeps one block.
    if (blocks_.size() > keep) {
        blocks_.resize(keep);
        block_sizes_.resize(keep);
    }
    if (lines_.capacity() > 2 * lines_.size()) {
        lines_.shrink_to_fit();
        ticks_.shrink_to_fit();
    }
    endResetModel();
}

std::size_t Model::held_bytes() const
{
    // Counts capacity, not size, since memory reserved for a later fill is held too. Own colours,
    // rules and memos are not included.
    std::size_t n = lines_.capacity() * sizeof(Line) + ticks_.capacity();
    for (std::size_t size : block_sizes_) n += size;
    return n;
}

void Model::set_rules(std::vector<std::pair<int, entry::ItemRule>> rules)
{
    // Columns not named in the argument end up without a rule, hence black. Where a column is
    // named twice, the later rule wins.
    rules_.assign(std::size_t(columns_), std::nullopt);
    // Remembered colours were worked out by the old rules, so every memo starts afresh with the
    // new ones.
    memos_.assign(std::size_t(columns_), entry::ColourMemo());
    for (auto& [column, rule] : rules)
        if (column >= 0 && column < columns_) rules_[std::size_t(column)] = std::move(rule);
    // During a fill the view is in a reset and reads everything again afterwards, so no signal is
    // sent.
    if (!filling_ && !lines_.empty()) Q_EMIT dataChanged(index(0, 0), index(line_count() - 1, columns_ - 1));
}

Model::Line Model::store(const QByteArrayView* cells, int count)
{
    // With three columns holding "1", "A1" and "5.02", the head takes 12 bytes and the texts 7;
    // the 19 are rounded up to 20, and the ends stored are 1, 3 and 7.
    const std::size_t head = 4 * std::size_t(columns_);
    std::size_t need = head;
    for (int c = 0; c < columns_ && c < count; ++c) need += std::size_t(cells[c].size());
    // Every line starts on a 4-byte boundary, so that reading one of its ends is an aligned load.
    need = (need + 3) & ~std::size_t(3);
    // A line never spans two blocks; if it does not fit, the rest of the current block stays
    // unused.
    if (blocks_used_ == 0 || used_ + need > block_sizes_[blocks_used_ - 1]) {
        // The next kept block, or a new one where none is kept or it is too small for the line.
        if (blocks_used_ == blocks_.size() || block_sizes_[blocks_used_] < need) {
            const std::size_t size = std::max(kBlockSize, need);
            if (blocks_used_ == blocks_.size()) {
                blocks_.emplace_back();
                block_sizes_.emplace_back();
            }
            // The block at this index holds no line yet, so it can be replaced; freeing it first
            // avoids holding the old and new memory together.
            blocks_[blocks_used_].reset();
            blocks_[blocks_used_] = std::make_unique_for_overwrite<char[]>(size);
            block_sizes_[blocks_used_] = size;
            ++blocks_made_;
        }
        ++blocks_used_;
        used_ = 0;
    }
    Line line;
    // A block index and an offset take 8 bytes in all, and stay right when blocks_ grows.
    line.block = quint32(blocks_used_ - 1);
    line.offset = quint32(used_);
    char* ends = blocks_[blocks_used_ - 1].get() + used_;
    char* text = ends + head;
    quint32 end = 0;
    for (int c = 0; c < columns_; ++c) {
        // A missing cell has length 0, so its end repeats the previous one and cell() returns an
        // empty view.
        const quint32 n = c < count ? quint32(cells[c].size()) : 0;
        if (n) std::memcpy(text + end, cells[c].data(), n);
        end += n;
        std::memcpy(ends + 4 * c, &end, 4);
    }
    used_ += need;
    return line;
}

void Model::store_row(Line& line, const QStringList& texts)
{
    // These arrays own the UTF-8 bytes the views below point at, and must live until store() has
    // copied them.
    std::vector<QByteArray> bytes;
    bytes.reserve(std::size_t(columns_));
    for (int c = 0; c < columns_; ++c) bytes.push_back(c < texts.size() ? texts[c].toUtf8() : QByteArray());
    std::vector<QByteArrayView> cells(bytes.begin(), bytes.end());
    // store() returns a Line whose colours index is -1, so the old index is carried across. The
    // former text stays unused in its block until the list is emptied.
    const qint32 colours = line.colours;
    line = store(cells.data(), int(cells.size()));
    line.colours = colours;
}

const char* Model::line_bytes(const Line& line) const
{
    return blocks_[line.block].get() + line.offset;
}

QByteArrayView Model::utf8(int r, int column) const
{
    // Outside the list the view is empty. Otherwise it points straight into a block, so a
    // same-length write_text() changes what it shows and a refill may overwrite it.
    if (r < 0 || r >= line_count() || column < 0 || column >= columns_) return QByteArrayView();
    return cell(lines_[std::size_t(r)], column);
}

const QString* Model::cell_text(QByteArrayView cell) const
{
    // Plain ASCII, what measured values are, is written into one kept buffer
    // and shown to the classifier as a string over it, with no string of its
    // own; anything else is decoded. One pass copies and counts the "-", which
    // no byte of a longer UTF-8 sequence can be.
    const std::size_t n = std::size_t(cell.size());
    // Growing at least twofold keeps reallocations rare as longer cells turn up, and the minimum
    // of 16 gives even an empty cell a real buffer.
    if (scratch_.size() < n || scratch_.empty()) scratch_.resize(std::max({n, 2 * scratch_.size(), std::size_t(16)}));
    char16_t* d = scratch_.data();
    uchar high = 0;
    int dashes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uchar ch = uchar(cell[qsizetype(i)]);
        // ORing the bytes leaves the top bit set as soon as one byte is not ASCII, which spares a
        // second pass.
        high |= ch;
        dashes += ch == '-';
        d[i] = ch;
    }
    if (dashes >= 2) return nullptr;
    // The raw-data string does not own its characters: it is good only until scratch_ is written
    // or resized again.
    decoded_ =
        high < 0x80 ? QString::fromRawData(reinterpret_cast<const QChar*>(d), qsizetype(n)) : QString::fromUtf8(cell);
    return &decoded_;
}

QString Model::text(int r, int column) const
{
    return QString::fromUtf8(utf8(r, column));
}

QStringList Model::texts(int r) const
{
    QStringList out;
    // A bad row gives an empty list, whereas a valid one always gives columns_ entries.
    if (r < 0 || r >= line_count()) return out;
    out.reserve(columns_);
    for (int c = 0; c < columns_; ++c) out << text(r, c);
    return out;
}

QByteArrayView Model::cell(const Line& line, int column) const
{
    const char* ends = line_bytes(line);
    quint32 begin = 0, end;
    // A cell begins where the one before it ends: with ends 1, 3, 7, column 1 covers bytes 1 to 3
    // and column 0 starts at 0.
    if (column > 0) std::memcpy(&begin, ends + 4 * (column - 1), 4);
    std::memcpy(&end, ends + 4 * column, 4);
    return QByteArrayView(ends + 4 * std::size_t(columns_) + begin, qsizetype(end - begin));
}

int Model::rule_colour(int r, int column) const
{
    // The row must already be checked by the caller. The column is tested against rules_, which is
    // empty until set_rules() runs.
    if (column < 0 || std::size_t(column) >= rules_.size() || !rules_[std::size_t(column)]) return saving::kBlack;
    const QByteArrayView bytes = cell(lines_[std::size_t(r)], column);
    // A text the column has classified before has the colour it had then.
    return memos_[std::size_t(column)].colour(
        bytes,
        [&]() -> std::optional<int> {
            if (const QString* text = cell_text(bytes)) {
                const std::optional<entry::Classified> c = entry::classify_value(*text, *rules_[std::size_t(column)]);
                if (c) return c->colour;
            }
            return saving::kBlack;
        },
        saving::kBlack);
}

int Model::colour(int r, int column) const
{
    if (r < 0 || r >= line_count() || column < 0 || column >= columns_) return saving::kBlack;
    const Line& line = lines_[std::size_t(r)];
    // Own colours win over the rules, even where the own colour is black.
    if (line.colours >= 0) {
        const std::vector<int>& own = own_colours_[std::size_t(line.colours)];
        return std::size_t(column) < own.size() ? own[std::size_t(column)] : saving::kBlack;
    }
    return rule_colour(r, column);
}

saving::ListRow Model::line(int r) const
{
    saving::ListRow row;
    row.texts = texts(r);
    for (int c = 0; c < int(row.texts.size()); ++c) row.colours.push_back(colour(r, c));
    return row;
}

void Model::append_line(const saving::ListRow& row)
{
    const int r = line_count();
    beginInsertRows(QModelIndex(), r, r);
    Line line;
    store_row(line, row.texts);
    // The index is taken before the push_back below, so it names the entry about to be added.
    line.colours = qint32(own_colours_.size());
    std::vector<int> colours(std::size_t(columns_), saving::kBlack);
    for (int c = 0; c < columns_; ++c) colours[std::size_t(c)] = row.colour(c);
    own_colours_.push_back(std::move(colours));
    lines_.push_back(line);
    ticks_.push_back(0);
    endInsertRows();
}

void Model::replace_line(int r, const saving::ListRow& row)
{
    if (r < 0 || r >= line_count()) return;
    Line& line = lines_[std::size_t(r)];
    // Columns the new line lacks keep their texts.
    QStringList texts = this->texts(r);
    for (int c = 0; c < columns_ && c < row.texts.size(); ++c) texts[c] = row.texts[c];
    std::vector<int> colours(std::size_t(columns_), saving::kBlack);
    // Has to run before store_row() and the new colours index, because colour(r, c) still reads
    // the old text and old colours for columns the new row lacks.
    for (int c = 0; c < columns_; ++c) colours[std::size_t(c)] = c < row.texts.size() ? row.colour(c) : colour(r, c);
    store_row(line, texts);
    line.colours = qint32(own_colours_.size());
    own_colours_.push_back(std::move(colours));
    Q_EMIT dataChanged(index(r, 0), index(r, columns_ - 1));
}

bool Model::write_text(int r, int column, QByteArrayView bytes)
{
    // Callers check the row and column first. Equal texts return here, so the copy below never has
    // a length of zero.
    const QByteArrayView now = utf8(r, column);
    if (now == bytes) return false;
    // Equal byte lengths leave the stored ends valid: "12" to "11" is copied in place, while "10"
    // to "9" stores the whole line anew.
    if (now.size() == bytes.size()) {
        // A text of the same length (a number closed up by one, mostly) takes the old one's place.
        std::memcpy(const_cast<char*>(now.data()), bytes.data(), std::size_t(bytes.size()));
    } else {
        QStringList texts = this->texts(r);
        texts[column] = QString::fromUtf8(bytes);
        store_row(lines_[std::size_t(r)], texts);
    }
    return true;
}

void Model::set_text(int r, int column, const QString& text)
{
    if (r < 0 || r >= line_count() || column < 0 || column >= columns_) return;
    if (write_text(r, column, text.toUtf8())) Q_EMIT dataChanged(index(r, column), index(r, column));
}

void Model::set_colour(int r, int column, int colour)
{
    if (r < 0 || r >= line_count() || column < 0 || column >= columns_) return;
    Line& line = lines_[std::size_t(r)];
    // The first colour set by hand freezes the rule colours of the whole line into its own entry;
    // later calls to set_rules() no longer affect it.
    if (line.colours < 0) {
        std::vector<int> colours(std::size_t(columns_), saving::kBlack);
        for (int c = 0; c < columns_; ++c) colours[std::size_t(c)] = rule_colour(r, c);
        line.colours = qint32(own_colours_.size());
        own_colours_.push_back(std::move(colours));
    }
    own_colours_[std::size_t(line.colours)][std::size_t(column)] = colour;
    Q_EMIT dataChanged(index(r, column), index(r, column), {Qt::ForegroundRole});
}

void Model::renumber_and_remove(const std::vector<std::pair<int, qint64>>& numbers, std::vector<int> removed)
{
    // The single pass below walks the removed indices with one iterator, which works only if they
    // are ascending, distinct and in range.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    removed.erase(std::remove_if(removed.begin(), removed.end(), [this](int r) { return r < 0 || r >= line_count(); }),
                  removed.end());
    if (numbers.empty() && removed.empty()) return;
    beginResetModel();
    // Numbers refer to the indices before the removal, so they are written while every line is
    // still in its place.
    for (const auto& [r, n] : numbers)
        if (columns_ > 0 && r >= 0 && r < line_count()) write_text(r, 0, QByteArray::number(n));
    // The lines that stay move up over the gaps, in one pass.
    std::size_t to = removed.empty() ? lines_.size() : std::size_t(removed.front());
    auto gone = removed.begin();
    for (std::size_t r = to; r < lines_.size(); ++r) {
        if (gone != removed.end() && std::size_t(*gone) == r) {
            ++gone;
            continue;
        }
        // Only the small Line record moves; the texts stay in their blocks and the own colours are
        // still found by index.
        lines_[to] = lines_[r];
        ticks_[to] = ticks_[r];
        ++to;
    }
    lines_.resize(to);
    ticks_.resize(to);
    endResetModel();
}

std::vector<int> Model::ticked_lines() const
{
    std::vector<int> out;
    for (std::size_t r = 0; r < ticks_.size(); ++r)
        if (ticks_[r]) out.push_back(int(r));
    return out;
}

void Model::set_ticked(int r, bool ticked)
{
    if (r < 0 || r >= line_count()) return;
    ticks_[std::size_t(r)] = ticked ? 1 : 0;
    Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::CheckStateRole});
}

void Model::invert_ticks()
{
    // An empty list has no last row from which to build the changed range.
    if (lines_.empty()) return;
    for (char& t : ticks_) t = t ? 0 : 1;
    Q_EMIT dataChanged(index(0, 0), index(line_count() - 1, 0), {Qt::CheckStateRole});
}

int Model::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : line_count();
}

int Model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();
    const int r = index.row(), c = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return text(r, c);
        case Qt::CheckStateRole:
            if (c == 0) return ticked(r) ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        case Qt::ForegroundRole: {
            const int colour = this->colour(r, c);
            // Giving no brush for black lets the view use its own text colour.
            if (colour == saving::kBlack) return QVariant();
            return QBrush(entry::colour_of_number(colour));
        }
        default:
            return QVariant();
    }
}

bool Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Ticks in column 0 are all a view may change; texts and colours go through set_text() and
    // set_colour().
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
    // Only the full Checked state ticks the line; a partial state counts as unticked.
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_)
        return QVariant();
    return captions_[section];
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // The checkable flag is given for every column, but a box appears only in column 0, where
    // data() returns a check state. Without the editable flag a view opens no text editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace record_list
