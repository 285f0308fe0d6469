// The record list of the record window as a table model: the lines of the
// open drawing's records, read once and held compactly (the UTF-8 texts of a
// line side by side in large blocks), a tick per line, and the text colour of
// every inspection-item cell worked out from its column's rule when the cell
// is shown. Lines that come with colours of their own (a saved record, a
// modified one, a cell recoloured by the search) keep those colours.
//
// A drawing of 200,000 records costs what its texts cost, not a widget item
// per cell; the view draws only the lines on screen.
#pragma once

#include "inspection/classify.h"
#include "inspection/colour_memo.h"
#include "shell/save_context.h"

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace record_list {

// Two "-" in a cell: a value of three parts or more, which the listing tells
// the user of once and shows black.
bool two_dashes(QByteArrayView cell);

class Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);
    ~Model() override;

    // ---- Columns and lines -------------------------------------------------
    // New column captions; every line goes.
    void set_captions(const QStringList& captions);
    const QStringList& captions() const { return captions_; }
    void set_caption(int column, const QString& caption);
    // Removes every line and the colour rules.
    void clear();

    // Filling: begin_fill empties the list, add_line appends one line of UTF-8
    // texts (columns beyond the captions are dropped, missing ones are empty),
    // end_fill shows what was added. A refill writes into the memory of the
    // fill before; end_fill gives back what is more than twice what this fill
    // needed. New captions, clear() and the list's end give back everything.
    void begin_fill();
    void add_line(const QByteArrayView* cells, int count);
    void end_fill();
    // The rule of each item column (list column → rule) for lines without colours of their own.
    void set_rules(std::vector<std::pair<int, entry::ItemRule>> rules);

    int line_count() const { return int(lines_.size()); }
    QString text(int line, int column) const;
    QByteArrayView utf8(int line, int column) const;
    QStringList texts(int line) const;
    // The text colour of a cell as a colour number (0: the list's own colour).
    int colour(int line, int column) const;
    // Texts and colours of a line.
    saving::ListRow line(int line) const;

    // The memory the list holds for its lines (texts, lines and ticks), and
    // how many blocks of texts it has allocated in its life.
    std::size_t held_bytes() const;
    std::size_t blocks_made() const { return blocks_made_; }

    // A line with its own colours at the end.
    void append_line(const saving::ListRow& row);
    // New texts and colours for a line.
    void replace_line(int line, const saving::ListRow& row);
    // One cell's text, keeping its colour.
    void set_text(int line, int column, const QString& text);
    // One cell's colour (the line keeps its other colours).
    void set_colour(int line, int column, int colour);
    // What a delete leaves: the lines of `numbers` show a new number in column
    // 0, then the lines of `removed` go (any order; each index of the list as
    // it was). The other lines keep their texts, colours and ticks; the view
    // is told once, whatever the number of lines.
    void renumber_and_remove(const std::vector<std::pair<int, qint64>>& numbers, std::vector<int> removed);

    bool ticked(int line) const { return line >= 0 && line < line_count() && ticks_[std::size_t(line)] != 0; }
    void set_ticked(int line, bool ticked);
    // The ticked lines, in list order.
    std::vector<int> ticked_lines() const;
    // Every line's tick inverted at once.
    void invert_ticks();

    // ---- QAbstractTableModel -----------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Line {
        quint32 block = 0, offset = 0;  // where the line's cells lie
        qint32 colours = -1;            // index into own_colours_, -1: worked out from the rules
    };
    // A stored line: the end of each column's text (4 bytes each, counted
    // from the first text byte), then the texts side by side; any cell is
    // found at once, whatever order the cells are asked in.
    Line store(const QByteArrayView* cells, int count);
    // Every line, its texts, colours and ticks, and the colour rules go (within
    // a reset); the memory of the texts and lines is kept for a refill or given back.
    enum class Store { Keep, GiveBack };
    void drop_lines(Store store);
    void store_row(Line& line, const QStringList& texts);
    // One cell's new text, untold to the view; false when it had that text.
    bool write_text(int line, int column, QByteArrayView text);
    int rule_colour(int line, int column) const;
    const char* line_bytes(const Line& line) const;
    // The UTF-8 text of a column of a stored line (both in range).
    QByteArrayView cell(const Line& line, int column) const;
    // The cell as text for the classifier, valid until the next call; nullptr
    // for one holding two "-" (the listing told the user; it stays black).
    // Plain ASCII lies in one kept buffer, not in a new string per cell.
    const QString* cell_text(QByteArrayView cell) const;

    QStringList captions_;
    int columns_ = 0;
    std::vector<Line> lines_;
    std::vector<char> ticks_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> block_sizes_;
    std::size_t blocks_used_ = 0;  // blocks holding lines, from the first; the others are kept empty
    std::size_t used_ = 0;         // bytes used in the last of them
    std::size_t blocks_made_ = 0;
    std::vector<std::vector<int>> own_colours_;
    std::vector<std::optional<entry::ItemRule>> rules_;  // by list column
    mutable std::vector<entry::ColourMemo> memos_;       // by list column, beside rules_
    bool filling_ = false;
    mutable std::vector<char16_t> scratch_;
    mutable QString decoded_;
};

}  // namespace record_list
