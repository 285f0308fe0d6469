/*
 * Exports a database into a scratch file and puts that file in the destination's place only once
 * the export has succeeded. A failure of either step ends in a message and false; declining to
 * overwrite also returns false, but silently.
 */
#include "startup/compaction.h"

#include "platform/db_maintenance.h"
#include "platform/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace compaction {

namespace {

// A name beside destination that no file has yet.
QString scratch_name(const QString& destination)
{
    const QFileInfo info(destination);
    for (;;) {
        // The name lies in destination's own folder, so the later rename does not leave it. The
        // random number is padded to 16 hex digits.
        const QString name = QStringLiteral("%1/.%2.%3.compacting")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name)) return name;
    }
}

}  // namespace

bool compact_database(const QString& source, const QString& destination, bool use_password, const QString& password)
{
    if (QFileInfo::exists(destination) && !dialogs::ask_yes_no(QStringLiteral("此压缩文件已存在是否将其覆盖？"),
                                                               QStringLiteral("压缩工程数据文件"), dialogs::Question))
        return false;

    const QString scratch = scratch_name(destination);
    db_maintenance::Outcome done =
        db_maintenance::export_verified(source, scratch, use_password ? password : QString());
    if (done) {
        done = db_maintenance::replace_by_rename(scratch, destination);
        // Without this a failed rename would leave the scratch file behind.
        if (!done) QFile::remove(scratch);
    }
    if (!done) {
        dialogs::message(done.error, QString(), dialogs::None);
        return false;
    }
    return true;
}

}  // namespace compaction
