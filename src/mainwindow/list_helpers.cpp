/*
 * Converts between twips and pixels, frames a control and works out which entry cells the current
 * operation leaves usable.
 */
#include "mainwindow/list_helpers.h"

#include "inspection/captions.h"

#include <cmath>

namespace list_helpers {

int to_pixels(double twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

int to_twips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

int read_back(int twips)
{
    // The result can differ from what was asked: 100 twips round to 7 pixels, which read back as
    // 105.
    return to_twips(to_pixels(twips));
}

Rect shape_around(const Rect& control)
{
    // The size grows by 30 because the left and top edges have already moved out by 15.
    return {control.left - 15, control.top - 15, control.width + 30, control.height + 30};
}

std::vector<bool> grid_audit_lock(const QStringList& captions, const QString& current_operation)
{
    const bool audit = current_operation == QStringLiteral("审核");
    std::vector<bool> enabled(std::size_t(captions.size()), true);
    if (!audit) return enabled;
    for (qsizetype i = 0; i < captions.size(); ++i)
        enabled[std::size_t(i)] = entry::field_of_caption(captions[i]) == QStringLiteral("审核");
    return enabled;
}

}  // namespace list_helpers
