/*
 * Words the places, limits and refusals of table reading. error_text joins them: a place from
 * cell_place or line_place can go in as where, a text such as that of too_wide as what. No file is
 * opened here; a path only lends its file name.
 */
#include "platform/sheet_grid.h"

#include <QFileInfo>

namespace sheet_grid {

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
    // The letters have no zero, hence n - 1 at each step: column 27 starts as n = 28 and gives B,
    // then n = 1 gives A, so "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

QString error_text(const QString& path, const QString& sheet, const QString& where, const QString& what)
{
    QString out = QStringLiteral("文件“%1”").arg(QFileInfo(path).fileName());
    // Null leaves the sheet out; an empty name that is not null is still told.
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
