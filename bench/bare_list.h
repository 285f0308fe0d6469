// The bare record list the benchmarks set beside ours: what a careful engineer
// writes for the same list. The rows of one prepared read in byte blocks of
// 1 MiB (no block is ever copied to grow), each row in one block, each cell
// read once from SQLite, with the block and start of every row and the end of
// every cell; a tick per row; no item per cell, and the class colour of an
// item cell worked out only when the cell is drawn.
#pragma once

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "inspection/classify.h"
#include "inspection/colours.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <vector>

namespace bench {

class BareList : public QAbstractTableModel {
public:
    static constexpr qsizetype kBlock = 1 << 20;
    std::vector<QByteArray> blocks;
    std::vector<quint32> row_block, row_start;
    std::vector<quint32> ends;  // rows × columns, within the row's block
    std::vector<char> ticks;
    std::vector<int> numbers;  // after a delete: a row's 序号 numbered anew, -1 where it stays as read
    int columns = 0;
    int header = 2, items = 0;
    std::vector<entry::ItemRule> rules;  // of the item columns, from the first

    BareList(int header_fields, int item_count) : header(header_fields), items(item_count) {}

    // Every row of the prepared read, in place of the rows before; the view is
    // told once the colour rules are in place too (done()).
    void read(sqlite3_stmt* st)
    {
        beginResetModel();
        blocks.clear();
        row_block.clear();
        row_start.clear();
        ends.clear();
        ticks.clear();
        numbers.clear();
        columns = sqlite3_column_count(st);
        std::vector<const char*> text(static_cast<std::size_t>(columns));
        std::vector<int> size(static_cast<std::size_t>(columns));
        while (sqlite3_step(st) == SQLITE_ROW) {
            qsizetype need = 0;
            for (std::size_t f = 0; f < text.size(); ++f) {
                text[f] = reinterpret_cast<const char*>(sqlite3_column_text(st, int(f)));
                size[f] = sqlite3_column_bytes(st, int(f));
                need += size[f];
            }
            if (blocks.empty() || blocks.back().size() + need > blocks.back().capacity()) {
                blocks.emplace_back();
                blocks.back().reserve(std::max(kBlock, need));
            }
            QByteArray& block = blocks.back();
            row_block.push_back(quint32(blocks.size() - 1));
            row_start.push_back(quint32(block.size()));
            for (std::size_t f = 0; f < text.size(); ++f) {
                block.append(text[f], size[f]);
                ends.push_back(quint32(block.size()));
            }
            ticks.push_back(0);
        }
        sqlite3_reset(st);
    }
    void done() { endResetModel(); }

    // The list after a delete of the ticked rows: they are gone, and each
    // later piece of a day is numbered down by the ticked pieces of the day
    // before it.
    void remove_ticked()
    {
        beginResetModel();
        QHash<QString, int> gone;
        std::size_t to = 0;
        std::vector<int> renumbered;
        renumbered.reserve(ticks.size());
        const std::size_t n = std::size_t(columns);
        for (std::size_t r = 0; r < ticks.size(); ++r) {
            int& day = gone[text(int(r), 1)];
            if (ticks[r]) {
                ++day;
                continue;
            }
            renumbered.push_back(day ? text(int(r), 0).toInt() - day : -1);
            row_block[to] = row_block[r];
            row_start[to] = row_start[r];
            std::copy_n(ends.begin() + std::ptrdiff_t(r * n), n, ends.begin() + std::ptrdiff_t(to * n));
            ticks[to] = 0;
            ++to;
        }
        row_block.resize(to);
        row_start.resize(to);
        ends.resize(to * n);
        ticks.resize(to);
        numbers = std::move(renumbered);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(row_block.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }
    QString text(int r, int c) const
    {
        if (c == 0 && !numbers.empty() && numbers[std::size_t(r)] >= 0) return QString::number(numbers[std::size_t(r)]);
        const std::size_t i = std::size_t(r) * std::size_t(columns) + std::size_t(c);
        const quint32 begin = c ? ends[i - 1] : row_start[std::size_t(r)];
        return QString::fromUtf8(blocks[row_block[std::size_t(r)]].constData() + begin, qsizetype(ends[i] - begin));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | (index.column() == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole) return text(index.row(), index.column());
        if (role == Qt::CheckStateRole && index.column() == 0)
            return ticks[std::size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole && index.column() >= header + 2 && index.column() < header + 2 + items) {
            const QString v = text(index.row(), index.column());
            if (v.count(QLatin1Char('-')) >= 2) return {};
            const auto c = entry::classify_value(v, rules[std::size_t(index.column() - header - 2)]);
            if (c && c->colour) return QBrush(entry::colour_of_number(c->colour));
        }
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0) return false;
        ticks[std::size_t(index.row())] = value.toInt() == Qt::Checked;
        Q_EMIT dataChanged(index, index, {role});
        return true;
    }
};

// What a view asks of the first screen of a list: every cell's text and colour
// of its first `lines` lines.
inline void draw_screen(const QAbstractItemModel& model, int lines)
{
    for (int r = 0; r < std::min(lines, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            model.data(i, Qt::DisplayRole);
            model.data(i, Qt::ForegroundRole);
        }
}

}  // namespace bench
