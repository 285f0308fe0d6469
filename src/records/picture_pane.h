// The pictures of the open drawing on the record window's page 检验用图: the
// picture list of the drawing's archive row, the file of each name (inside the
// program folder), the stepping from one name to the next, and the zoom steps.
#pragma once

#include "shell/shell_state.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace picture_pane {

// The zoom step on the width and the height together, in twips.
constexpr int kZoomStep = 2000;

// The pane's state: the 图片 text (names joined by ";"), the 图片路径 text (a
// folder relative to the program folder) and the index of the name shown.
struct PictureState {
    QString all;   // Lab_all
    QString path;  // Lab_path
    int now = 0;   // Lab_now
};

// Reads the pictures of the open drawing from the first archive row of the
// current series whose 图号 is the drawing; nullopt when there is no such row.
std::optional<PictureState> drawing_pictures(const ShellState& shell);

// The names of the 图片 text; none for an empty text.
QStringList picture_names(const QString& all);

// The file of a name inside the program folder: folder + "\" + name, "\" read
// as "/"; empty when it lies outside the program folder or is no file.
QString picture_file(const QString& folder, const QString& name);

// The file to show after loading: the whole text when it names one picture,
// else the first name; empty when there is none to show.
QString first_file(const PictureState& state);

// The double click: the next index (the first after the last) and the file to
// show; nullopt when the list is empty (nothing happens).
struct Step {
    int now = 0;
    QString file;  // empty: the pane shows no picture
};
std::optional<Step> next_picture(const PictureState& state);

// Zoom in: 2000 more on both sides. Zoom out: 2000 less, only when both sides
// are at least 2000 (nullopt: the size stays).
QSize zoom_in(const QSize& twips);
std::optional<QSize> zoom_out(const QSize& twips);

}  // namespace picture_pane
