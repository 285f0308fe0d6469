/*
 * Writes a checked copy of a database to a scratch file in the destination's folder, then renames
 * it over the destination. A failed step ends in a message and false.
 */
#include "data/compaction.h"

#include "platform/db/db_maintenance.h"
#include "platform/desktop/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace compaction {

bool may_overwrite(const QString& destination)
{
    return !QFileInfo::exists(destination) ||
           dialogs::ask_yes_no(QStringLiteral("此压缩文件已存在是否将其覆盖？"), QStringLiteral("压缩工程数据文件"),
                               dialogs::Question);
}

bool compact_into(const QString& source, const QString& destination, bool use_password, const QString& password)
{
    // The name is escaped because the cleanup takes a pattern, in which the dot of "a.mdb" would
    // match any character.
    const QFileInfo info(destination);
    // What a killed compaction into this very name left; scratch files of other names are not ours to judge.
    db_maintenance::remove_stale_scratch(info.absolutePath(), kScratchKind,
                                         QRegularExpression::escape(info.fileName()));
    const QString key = use_password ? password : QString();
    const QString scratch = db_maintenance::scratch_path(info.absolutePath(), info.fileName(), kScratchKind);
    db_maintenance::Outcome done = db_maintenance::export_verified(source, scratch, key);
    if (done) {
        done = db_maintenance::replace_by_rename(scratch, destination, key);
        // A failed rename would otherwise leave the scratch file behind; done keeps its error for
        // the message.
        if (!done) QFile::remove(scratch);
    }
    if (!done) {
        dialogs::message(done.error, QString(), dialogs::None);
        return false;
    }
    return true;
}

bool compact_database(const QString& source, const QString& destination, bool use_password, const QString& password)
{
    // The question comes first: after No, not even old scratch files are removed.
    return may_overwrite(destination) && compact_into(source, destination, use_password, password);
}

}  // namespace compaction
