// The import list of the window 导入数据 as a table model over the rows the
// reading handed back: their texts and fore colours as they stand, no copy
// and no widget item per row, so that a sheet of millions of cells costs what
// its texts cost and the view draws only the lines on screen. After 开始 each
// line carries its outcome: a mark in its first column (three pictures for the
// whole list) and a tooltip made when the view asks for it.
#pragma once

#include "exchange/import_run.h"
#include "shell/save_context.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <vector>

namespace import_list {

class Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);

    // New column captions; the lines stay.
    void set_captions(const QStringList& captions);
    const QStringList& captions() const { return captions_; }

    // The rows of a reading become the list (outcomes of an earlier import go).
    void set_rows(std::vector<saving::ListRow> rows);
    // Every line goes and its memory is given back.
    void clear();
    const std::vector<saving::ListRow>& rows() const { return rows_; }

    // The marks of a saved, a refused and a failed line, fetched once by the window.
    struct Marks {
        QIcon saved, refused, failed;
    };
    void set_marks(Marks marks) { marks_ = std::move(marks); }

    // The outcome of each line of an import of these rows.
    void set_outcomes(const import_run::Result& result);
    // The tooltip of a line's outcome, empty before an import.
    QString outcome_text(int line) const;

    // ---- QAbstractTableModel -----------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QIcon* mark(int line) const;

    QStringList captions_;
    std::vector<saving::ListRow> rows_;
    std::vector<import_run::RowEnd> ends_;  // empty before an import
    bool committed_ = false;
    QString failure_;
    Marks marks_;
};

}  // namespace import_list
