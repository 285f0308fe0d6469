/*
 * Serves the rows of a reading, and later the outcome of their import, to a view that asks cell by
 * cell. Outcomes match rows by position, so new rows discard the old outcomes, and set_outcomes
 * must follow the set_rows whose rows were imported. Whether the import committed is kept once for
 * the whole list and decides how each saved line is marked and described.
 */
#include "exchange/import_list_model.h"

#include "platform/desktop/colour_numbers.h"

#include <QBrush>

namespace import_list {

Model::Model(QObject* parent) : QAbstractTableModel(parent) {}

void Model::set_captions(const QStringList& captions)
{
    beginResetModel();
    captions_ = captions;
    endResetModel();
}

void Model::set_rows(std::vector<saving::ListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // clear() keeps the capacity; shrink_to_fit asks for the memory back.
    ends_.clear();
    ends_.shrink_to_fit();
    committed_ = false;
    failure_.clear();
    endResetModel();
}

void Model::clear()
{
    set_rows({});
}

void Model::set_outcomes(const import_run::Result& result)
{
    ends_ = result.rows;
    // Brings the outcomes to one per line; lines the result does not cover count as NotRun.
    ends_.resize(rows_.size(), import_run::RowEnd::NotRun);
    committed_ = result.committed;
    failure_ = result.failure;
    // The number of lines is unchanged, so a repaint is enough and no reset is needed. An empty
    // list has no valid last index to report.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString Model::outcome_text(int line) const
{
    if (line < 0 || line >= int(ends_.size())) return QString();
    switch (ends_[std::size_t(line)]) {
        case import_run::RowEnd::Saved:
            return committed_ ? QStringLiteral("已导入") : QStringLiteral("导入失败，已撤销");
        case import_run::RowEnd::Failed:
            return failure_.isEmpty() ? QStringLiteral("导入失败") : QStringLiteral("导入失败：") + failure_;
        case import_run::RowEnd::Refused:
        case import_run::RowEnd::Skipped:
        case import_run::RowEnd::NotRun:
            break;
    }
    return QStringLiteral("未导入");
}

const QIcon* Model::mark(int line) const
{
    if (line < 0 || line >= int(ends_.size())) return nullptr;
    switch (ends_[std::size_t(line)]) {
        case import_run::RowEnd::Saved:
            // A row saved in an import that was then undone is not stored, so it takes the refused
            // mark.
            return committed_ ? &marks_.saved : &marks_.refused;
        case import_run::RowEnd::Refused:
            return &marks_.refused;
        case import_run::RowEnd::Failed:
            return &marks_.failed;
        case import_run::RowEnd::Skipped:
        case import_run::RowEnd::NotRun:
            break;
    }
    return nullptr;
}

int Model::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int Model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(captions_.size());
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= captions_.size()) return {};
    const saving::ListRow& row = rows_[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.text(index.column());
        case Qt::ForegroundRole:
            // Colour 0 returns no brush and leaves the text in the view's own colour.
            if (const int colour = row.colour(index.column()); colour != 0)
                return QBrush(colour_numbers::colour_of_number(colour));
            return {};
        case Qt::DecorationRole:
            // The mark belongs to the line and is drawn only in its first column, while the
            // tooltip answers in every column.
            if (index.column() == 0)
                if (const QIcon* icon = mark(index.row()); icon && !icon->isNull()) return *icon;
            return {};
        case Qt::ToolTipRole:
            if (const QString tip = outcome_text(index.row()); !tip.isEmpty()) return tip;
            return {};
        default:
            return {};
    }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace import_list
