/*
 * Finds a drawing's pictures in the archive and works out which file to show and at what size. The
 * names come as one semicolon-separated string beside their folder, and stepping and zooming
 * return new values without changing the state passed in.
 */
#include "records/picture_pane.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "platform/desktop/paths.h"

#include <QFileInfo>

namespace picture_pane {

// The series names the table, so an empty one ends the search before the database is opened. If
// several rows carry the drawing number, the one with the lowest 序号 counts.
std::optional<PictureState> drawing_pictures(const ShellState& shell)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    const QString series = shell.current_series;
    if (series.isEmpty()) return std::nullopt;
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return std::nullopt;
    const db::RowSet rows = c.query(QStringLiteral("SELECT \"图片\", \"图片路径\" FROM ") + db::quote_ident(series) +
                                        QStringLiteral(" WHERE \"图号\" = ? ORDER BY \"序号\""),
                                    {drawing});
    if (rows.isEmpty()) return std::nullopt;
    return PictureState{rows.text(0, 0), rows.text(1, 0), 0};
}

QStringList picture_names(const QString& all)
{
    // Splitting an empty string would give one empty name, and the drawing would seem to have a
    // picture.
    if (all.isEmpty()) return {};
    return all.split(QLatin1Char(';'));
}

QString picture_file(const QString& folder, const QString& name)
{
    if (name.isEmpty()) return QString();
    const QString file = paths::resolve_inside(paths::program_folder(), folder + QLatin1Char('/') + name);
    // A folder or a missing file gives the same empty result as an empty name.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return QString();
    return file;
}

QString first_file(const PictureState& state)
{
    const QStringList names = picture_names(state.all);
    if (names.isEmpty()) return QString();
    return picture_file(state.path, names.size() < 2 ? state.all : names.first());
}

std::optional<Step> next_picture(const PictureState& state)
{
    const QStringList names = picture_names(state.all);
    const int k = int(names.size());
    if (k == 0) return std::nullopt;
    if (k == 1) return Step{state.now, picture_file(state.path, names.first())};
    int i = state.now;
    // Wraps after the last picture: with three names, 0, 1, 2 is followed by 0.
    i = i < k - 1 ? i + 1 : 0;
    return Step{i, picture_file(state.path, names[i])};
}

QSize zoom_in(const QSize& twips)
{
    return {twips.width() + kZoomStep, twips.height() + kZoomStep};
}

std::optional<QSize> zoom_out(const QSize& twips)
{
    // Refuses when either side is shorter than one step, so no side becomes negative.
    if (twips.width() < kZoomStep || twips.height() < kZoomStep) return std::nullopt;
    return QSize(twips.width() - kZoomStep, twips.height() - kZoomStep);
}

}  // namespace picture_pane
