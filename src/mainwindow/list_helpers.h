// Small layout helpers of the main window that many windows share: frames
// around controls, the twips of the layouts and the audit lock of the entry
// cells.
//
// Layouts are computed in twips, the unit the stored column widths use; one
// pixel is 15 twips.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace list_helpers {

constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels (nearest) and back.
int to_pixels(double twips);
int to_twips(int pixels);
// The width a control reports after it was given a width: whole pixels, read back as twips.
int read_back(int twips);

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The frame that surrounds a control by 15 twips on every side.
Rect shape_around(const Rect& control);

// Which entry cells can be used in the current operation: in 审核 only the cell
// whose caption names the field 审核, otherwise every cell.
std::vector<bool> grid_audit_lock(const QStringList& captions, const QString& current_operation);

}  // namespace list_helpers
