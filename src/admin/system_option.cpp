/*
 * Moves the values of the options window between the settings grid, the session and the registry.
 * load and server only pick cells out of a grid already read; save writes the cells one by one, so
 * a failure in one leaves the others stored. The registry switches stand apart from this:
 * wps_switch writes at once and does not wait for save. choose_picture only returns a name, which
 * is stored when save is given it.
 */
#include "admin/system_option.h"

#include "data/file_helpers.h"
#include "data/registry_keys.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"

#include <QDir>
#include <QFileInfo>

namespace system_option {

namespace {

using settings_store::Cell;
namespace cells = settings_store::cells;

// The order counts: position i here is picture i both in the list load returns and in the one save
// takes.
const Cell kPictureCells[] = {cells::kIconPicture, cells::kSplashPicture, cells::kBackgroundPicture};

QString full_path(const QString& key, const QString& name)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + key + QLatin1Char('\\') + name;
}

}  // namespace

Loaded load(const db::RowSet& grid)
{
    Loaded out;
    // The padding lets a reader take a flag by its position even when the cell is short or empty:
    // a stored "101" becomes 104 characters, the missing flags reading as 0.
    out.flags = settings_store::cell(grid, cells::kOptionFlags) + QString(101, QLatin1Char('0'));
    for (const Cell& at : kPictureCells) out.pictures << settings_store::cell(grid, at);
    return out;
}

Server server(const db::RowSet& grid)
{
    return {settings_store::cell(grid, cells::kServerHost), settings_store::cell(grid, cells::kServerPort)};
}

QString flags_text(const QList<bool>& boxes)
{
    QString out;
    for (bool ticked : boxes) out += ticked ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

bool save(ShellState& shell, const QString& flags, const QStringList& pictures)
{
    QStringList failed;
    if (settings_store::system_set_save(cells::kOptionFlags, flags))
        shell.option_flags = flags;
    else
        failed << QStringLiteral("系统选项");
    // value(i) gives an empty text past the end of the list, so a list of two names writes an
    // empty text to the third cell.
    for (int i = 0; i < 3; ++i)
        if (!settings_store::system_set_save(kPictureCells[i], pictures.value(i))) failed << QStringLiteral("图片名称");
    if (failed.isEmpty()) return true;
    // Up to three failed pictures add the same words, which the notice should name once.
    failed.removeDuplicates();
    dialogs::notice(failed.join(QStringLiteral("、")) + QStringLiteral("未能保存，请重试"), dialogs::Exclamation, 3000);
    return false;
}

void wps_switch(int index, bool ticked)
{
    using namespace zhucebiao;
    if (index == 1) {
        const QString name = QStringLiteral("delayshow");
        if (ticked) {
            if (!registry::write_string(full_path(kMinisiteKey, name), QStringLiteral("never")))
                reg_set_key_value(kHkeyCurrentUser, kMinisiteKey, name, QStringLiteral("never"), kRegSz);
        } else if (!registry::remove(full_path(kMinisiteKey, name))) {
            reg_delete_value(kHkeyCurrentUser, kMinisiteKey, name);
        }
        return;
    }
    if (index != 2) return;
    const QString blank = ticked ? QStringLiteral("1") : QStringLiteral("0");
    const QString home = ticked ? QStringLiteral("0") : QStringLiteral("1");
    const quint32 type = ticked ? 0 : 1;
    // Every write is tried; one that failed sends all three the other way.
    bool ok = registry::write_string(full_path(kHomeOptionsKey, QStringLiteral("StartWithBlank")), blank);
    // The write stands before && ok on purpose: with ok first, an earlier failure would skip the
    // remaining writes.
    ok = registry::write_string(full_path(kHomeOptionsKey, QStringLiteral("StartWithHome")), home) && ok;
    ok = registry::write_dword(full_path(kHomeOptionsKey, QStringLiteral("StartWithType")), type) && ok;
    if (ok) return;
    reg_set_key_value(kHkeyCurrentUser, kHomeOptionsKey, QStringLiteral("StartWithBlank"), blank, kRegSz);
    reg_set_key_value(kHkeyCurrentUser, kHomeOptionsKey, QStringLiteral("StartWithHome"), home, kRegSz);
    reg_set_key_value(kHkeyCurrentUser, kHomeOptionsKey, QStringLiteral("StartWithType"), qint32(type), kRegDword);
}

std::optional<QString> choose_picture(int index)
{
    static const char* const filters[] = {"图片文件(*.ico))|*.ico", "图片文件(*.jpg))|*.jpg",
                                          "图片文件(*.jpg))|*.jpg;"};
    if (index < 0 || index > 2) return std::nullopt;
    const QString chosen = fun_ml::file_dialog_multi(QStringLiteral("导入文件名称"), QString::fromUtf8(filters[index]),
                                                     QStringLiteral("picture"));
    if (chosen.isEmpty()) {
        dialogs::message(QStringLiteral("没有选择附件"), dialogs::program_caption(), dialogs::Question);
        return std::nullopt;
    }
    // Several chosen files come back joined by NUL characters, so one NUL is enough to tell more
    // than one.
    if (chosen.contains(QChar(0))) {
        dialogs::message(QStringLiteral("只能选择一张图片"), dialogs::program_caption(), dialogs::Question);
        return std::nullopt;
    }
    const QFileInfo file(chosen);
    // The readers look for the name in the program's own picture folder only.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString pictures = QFileInfo(paths::in_program_folder(QStringLiteral("picture"))).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so two missing folders would
    // compare equal without the first test.
    if (folder.isEmpty() || folder != pictures)
        dialogs::notice(QStringLiteral("添加图片须保存在picture文件夹中"), dialogs::None, 3000);
    return file.fileName();
}

}  // namespace system_option
