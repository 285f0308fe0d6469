// Grid lines between the cells of a report-style list, and a fixed row height.
#pragma once

#include <QPainter>
#include <QStyledItemDelegate>

class ListGridDelegate : public QStyledItemDelegate {
public:
    // row_height 0 keeps the rows' own height.
    explicit ListGridDelegate(QObject* parent, int row_height = 0) : QStyledItemDelegate(parent), height_(row_height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (height_ > 0) s.setHeight(height_);
        return s;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    int height_;
};
