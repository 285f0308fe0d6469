// What the list tools of the menu 常用工具 (数据导出, 反选, 保存列宽) ask of the
// current window's lists. The tools find the window as the save command finds
// its save target, by the class of the window the status bar names, and get
// this interface; they never read the window's widgets.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ListTools {
public:
    virtual ~ListTools() = default;

    // Whether the window has a list of that name ("ListView1", "ListView2").
    virtual bool has_list(const QString& list) const = 0;
    // The header captions of the list, in column order.
    virtual QStringList list_captions(const QString& list) const = 0;
    // The widths of its columns in whole twips, in column order.
    virtual std::vector<int> list_widths(const QString& list) const = 0;
    virtual int list_row_count(const QString& list) const = 0;
    // Whether the list shows tick boxes, and the tick of each line.
    virtual bool list_has_ticks(const QString& list) const = 0;
    virtual std::vector<bool> list_ticks(const QString& list) const = 0;
    // Hands every line (or only the ticked ones) to the visitor, in list
    // order: its row index and its cells in UTF-8, column by column (column 0
    // the line's text). The cells are valid only during the call.
    using RowVisitor = std::function<void(int row, const QByteArrayView* cells, int count)>;
    virtual void visit_rows(const QString& list, bool ticked_only, const RowVisitor& visit) const = 0;
    // Inverts the tick of every line.
    virtual void invert_ticks(const QString& list) = 0;
};
