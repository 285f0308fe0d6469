/*
 * Cuts captions at their first ")" without checking what stands before it.
 */
#include "inspection/captions.h"

namespace entry {

QString field_of_caption(const QString& caption)
{
    const qsizetype open = caption.indexOf(QLatin1Char(')'));
    if (open < 0) return QString();
    const qsizetype close = caption.indexOf(QLatin1Char(')'), open + 1);
    return close < 0 ? caption.mid(open + 1) : caption.mid(open + 1, close - open - 1);
}

QString name_of_caption(const QString& caption)
{
    // Without a ")" indexOf gives -1, so the cut starts at 0 and keeps everything.
    return caption.mid(caption.indexOf(QLatin1Char(')')) + 1);
}

}  // namespace entry
