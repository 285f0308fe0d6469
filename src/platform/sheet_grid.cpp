#include "platform/sheet_grid.h"

#include <QFileInfo>

namespace sheet_grid {

QString column_letters(int column)
{
    QString out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

QString error_text(const QString& path, const QString& sheet, const QString& where, const QString& what)
{
    QString out = QFileInfo(path).fileName();
    if (!sheet.isNull()) out += QStringLiteral(", sheet \"%1\"").arg(sheet);
    if (!where.isEmpty()) out += QStringLiteral(", ") + where;
    return out + QStringLiteral(": ") + what;
}

QString overlong(const QString& cell)
{
    if (cell.size() <= kMaxCellChars) return QString();
    return QStringLiteral("the cell holds %1 characters, more than %2").arg(cell.size()).arg(kMaxCellChars);
}

}  // namespace sheet_grid
