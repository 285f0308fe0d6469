#include "mainwindow/maintenance.h"

#include "data/compaction.h"
#include "data/db_files.h"
#include "data/file_helpers.h"
#include "data/lookups.h"
#include "data/mail_senders.h"
#include "data/use_log.h"
#include "platform/db/db.h"
#include "platform/db/db_maintenance.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <unistd.h>

namespace maintenance {

namespace {

const QChar kNul(QChar::Null);

QString file_name_of(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString journal_of(const QString& path)
{
    return path + QStringLiteral("-journal");
}

// The failure of a file operation, told by the system's cause (errno, taken
// right after the call that failed).
bool failed_on(const QFile& file, QString* error)
{
    const int cause = errno;
    *error =
        QStringLiteral("%1：%2").arg(file.fileName(), cause ? db_maintenance::system_cause(cause) : file.errorString());
    return false;
}

// The bytes of source written to the new file scratch, owner-only from the start.
bool write_copy(const QString& source, const QString& scratch, QString* error)
{
    QFile in(source), out(scratch);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) return failed_on(in, error);
    // Unbuffered, so that a write that fails tells its cause at once.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed_on(out, error);
    for (QByteArray block; !(block = in.read(1 << 20)).isEmpty();) {
        errno = 0;
        if (out.write(block) != block.size()) return failed_on(out, error);
    }
    if (in.error() != QFileDevice::NoError) return failed_on(in, error);
    if (::fsync(out.handle()) != 0) return failed_on(out, error);
    return true;
}

// A byte copy under a scratch name, then moved to target in one step; only
// for a file that is no sound database.
bool copy_bytes(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(target);
    const QString scratch =
        db_maintenance::scratch_path(info.absolutePath(), info.fileName(), fun_ml::kCopyScratchKind);
    db_maintenance::Outcome moved;
    if (write_copy(source, scratch, error)) {
        moved = db_maintenance::replace_by_rename(scratch, target, QString());
        if (!moved) *error = moved.error;
    }
    if (!moved) QFile::remove(scratch);
    return moved.ok;
}

void info(const QString& text, int timeout_ms)
{
    dialogs::notice(text, dialogs::Information, timeout_ms);
}

// A command that could not be done: the cause first, where one is known, as
// the compaction tells it, then the command's own notice.
Result failed_with(const QString& cause, const QString& notice, int timeout_ms)
{
    if (!cause.isEmpty()) dialogs::message(cause, QStringLiteral("运行错误"), dialogs::Error);
    dialogs::notice(notice, dialogs::Error, timeout_ms, QStringLiteral("运行错误"));
    return Result::Failed;
}

// The name of the copy a restore keeps: that of the moment, or, when a file
// has it already (a restore in the same second, the very copy now restored),
// that of the next second that is free. No file is replaced by it.
QString free_replaced_copy_path(const QString& base, const QDateTime& when)
{
    QString path = replaced_copy_path(base, when);
    for (int later = 1; QFileInfo::exists(path); ++later) path = replaced_copy_path(base, when.addSecs(later));
    return path;
}

// The tables a file must hold to be taken for that database: those of every
// version, not those that later versions add to older files when they open them.
QStringList expected_tables(const QString& base)
{
    if (base == QLatin1String("sizedata")) return {QStringLiteral("mail_data")};
    QStringList tables = fun_ml::fixed_table_names();
    tables.removeAll(QStringLiteral("mail_data"));
    for (const QString& later : fun_ml::tables_added_to_older_files()) tables.removeAll(later);
    return tables;
}

// One database of the compaction: the verified safety copy (which replaces
// the day's backup only once it has passed), the compacted output made from
// it, moved over the database. The database is left as it was unless the
// whole run succeeded. A compacted output already there is overwritten only
// when the user says so, asked before any file is touched.
enum class Compacted { Done, Failed, Declined };
Compacted compact_one(const QString& live, const QString& safety, const QString& output)
{
    if (!QFileInfo(live).isFile()) return Compacted::Failed;
    if (!compaction::may_overwrite(output)) return Compacted::Declined;
    QString error;
    if (!export_file(live, safety, &error)) {
        dialogs::message(error, QStringLiteral("运行错误"), dialogs::Error);
        return Compacted::Failed;
    }
    if (!compaction::compact_into(safety, output, true, fun_ml::db_password())) return Compacted::Failed;
    const db_maintenance::Outcome moved = db_maintenance::replace_by_rename(output, live, fun_ml::db_password());
    if (!moved) {
        // The compacted copy stays under its dated name beside the database.
        dialogs::message(moved.error, QStringLiteral("运行错误"), dialogs::Error);
        return Compacted::Failed;
    }
    return Compacted::Done;
}

// The copy a restore keeps of the database it replaces: a verified export.
// A file that is no sound database of its kind any more (it does not open or
// fails the integrity check) cannot be exported; it is kept byte for byte, so
// that a damaged database can still be restored over and nothing of it is lost.
bool keep_replaced(const QString& target, const QString& base, const QString& kept, QString* error)
{
    if (!QFileInfo::exists(target)) return true;
    if (export_file(target, kept, error)) return true;
    if (is_valid_database(target, base)) return false;
    return copy_bytes(target, kept, error);
}

}  // namespace

bool export_file(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(target);
    const QString key = fun_ml::db_password();
    const QString scratch =
        db_maintenance::scratch_path(info.absolutePath(), info.fileName(), fun_ml::kCopyScratchKind);
    db_maintenance::Outcome done = db_maintenance::export_verified(source, scratch, key);
    if (done) done = db_maintenance::replace_by_rename(scratch, target, key);
    if (!done) {
        QFile::remove(scratch);
        QFile::remove(journal_of(scratch));
        *error = done.error;
        return false;
    }
    return true;
}

bool held_elsewhere(const QString& path)
{
    return QFileInfo::exists(path) && fun_ml::file_in_use(path);
}

QString backup_folder()
{
    return fun_ml::backup_folder();
}

QString backup_name(const QString& file_name, const QDate& date)
{
    return file_name.left(std::max<qsizetype>(0, file_name.size() - 4)) + date.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".mdb");
}

QString restore_base(const QString& file_name)
{
    // The copy a restore keeps, exactly as replaced_copy_path names it.
    static const QRegularExpression kept(
        QStringLiteral("^(sizedata|systemdata)[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.mdb$"));
    if (const QRegularExpressionMatch m = kept.match(file_name); m.hasMatch()) return m.captured(1);
    if (file_name.size() < 14) return QString();
    const QString base = file_name.left(file_name.size() - 14);
    if (base == QLatin1String("sizedata") || base == QLatin1String("systemdata")) return base;
    return QString();
}

QStringList chosen_paths(const QString& dialog_result)
{
    if (dialog_result.isEmpty()) return {};
    const QStringList parts = dialog_result.split(kNul, Qt::SkipEmptyParts);
    if (parts.size() <= 1) return parts;
    QString folder = parts.first();
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    QStringList out;
    for (qsizetype i = 1; i < parts.size(); ++i) out << folder + QLatin1Char('/') + parts[i];
    return out;
}

Result data_backup()
{
    return data_backup(fun_ml::file_dialog_multi(QStringLiteral("选择备份文件"), QStringLiteral("文件(*.mdb)|*.mdb")));
}

Result data_backup(const QString& dialog_result)
{
    const QStringList files = chosen_paths(dialog_result);
    if (files.isEmpty()) {
        info(QStringLiteral("没有选择文件"), 3000);
        return Result::NothingChosen;
    }
    const QString folder = backup_folder();
    auto fail = [](const QString& cause = QString()) {
        return failed_with(cause, QStringLiteral("不能完成数据备份！"), 3000);
    };
    if (!QDir().mkpath(folder)) return fail();
    db::Connection::close_idle();
    fun_ml::remove_half_written_copies();
    for (const QString& file : files) {
        if (held_elsewhere(file)) {
            info(QStringLiteral("文件已打开不能操作"), 3000);
            return Result::Refused;
        }
        QString error;
        if (!export_file(file, folder + QLatin1Char('/') + backup_name(file_name_of(file), wallclock::today()), &error))
            return fail(error);
    }
    info(QStringLiteral("数据已备份到  ") + folder + QLatin1Char('/'), 3000);
    return Result::Done;
}

bool is_valid_database(const QString& path, const QString& base)
{
    if (!QFileInfo(path).isFile()) return false;
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return false;
    const db::RowSet check = c.query(QStringLiteral("PRAGMA integrity_check"));
    if (check.failed() || check.recordCount() != 1 || check.text(0, 0) != QLatin1String("ok")) return false;
    const auto names = db::table_names(c);
    if (!names) return false;
    for (const QString& table : expected_tables(base)) {
        const bool found = std::any_of(names->begin(), names->end(),
                                       [&](const QString& n) { return n.compare(table, Qt::CaseInsensitive) == 0; });
        if (!found) return false;
    }
    return true;
}

QString replaced_copy_path(const QString& base, const QDateTime& when)
{
    return backup_folder() + QLatin1Char('/') + base + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".mdb");
}

Result data_restore()
{
    return data_restore(fun_ml::file_dialog_multi(QStringLiteral("选择还原文件"),
                                                  QStringLiteral("备份文件(*.mdb)|*.mdb"), QStringLiteral("backup")));
}

Result data_restore(const QString& dialog_result)
{
    if (dialog_result.isEmpty()) {
        info(QStringLiteral("没有选择文件"), 3000);
        return Result::NothingChosen;
    }
    if (dialog_result.contains(kNul)) {
        info(QStringLiteral("只能逐个选择文件进行还原"), 3000);
        return Result::Refused;
    }
    const QString base = restore_base(file_name_of(dialog_result));
    if (base.isEmpty()) {
        info(QStringLiteral("只能选择正常备份文件进行还原"), 3000);
        return Result::Refused;
    }
    const QString target = paths::in_program_folder(base + QStringLiteral(".mdb"));
    db::Connection::close_idle();
    if (held_elsewhere(target)) {
        info(QStringLiteral("文件已打开不能操作"), 3000);
        return Result::Refused;
    }
    // Only a sound database of the same kind may take the place of the current one.
    if (!is_valid_database(dialog_result, base)) {
        info(QStringLiteral("只能选择正常备份文件进行还原"), 3000);
        return Result::Refused;
    }
    if (!dialogs::ask_yes_no(QStringLiteral("还原后将覆盖原有数据，确定还原吗?"), QStringLiteral("提示"),
                             dialogs::Information))
        return Result::Declined;

    QString error;
    bool ok = QDir().mkpath(backup_folder());
    db::Connection::close_idle();
    if (ok) fun_ml::remove_half_written_copies();
    if (ok) ok = keep_replaced(target, base, free_replaced_copy_path(base, wallclock::now()), &error);
    if (ok) ok = export_file(dialog_result, target, &error);
    if (!ok) return failed_with(error, QStringLiteral("不能完成数据还原，请进入系统后未做任何操作时进行！"), 2000);
    // A backup of an earlier version gets what the start gives such a file, before anything reads it.
    if (base == QLatin1String("sizedata"))
        fun_ml::bring_size_file_up_to_date(target);
    else
        fun_ml::bring_system_file_up_to_date(target);
    info(QStringLiteral("数据已经成功还原"), 2000);
    return Result::Done;
}

Result data_compact(const std::function<void(bool busy)>& busy)
{
    if (busy) busy(true);
    const QString folder = backup_folder();
    QDir().mkpath(folder);
    db::Connection::close_idle();
    fun_ml::remove_half_written_copies();
    // Success only when both were compacted; a run in which a file failed, however it ends, ends
    // with the failure naming each file that was not compacted.
    QStringList failed;
    const auto end = [&](Result result) {
        if (busy) busy(false);
        if (failed.isEmpty()) return result;
        dialogs::notice(QStringLiteral("压缩和修复数据库失败！\r未能压缩：") + failed.join(QStringLiteral("、")),
                        dialogs::Information, 2000, QStringLiteral("运行错误"));
        return Result::Failed;
    };
    for (const QString& d : {QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")}) {
        const QString n = backup_name(d, wallclock::today());
        const QString live = paths::in_program_folder(d);
        const QString safety = folder + QLatin1Char('/') + n;
        if (held_elsewhere(live) || held_elsewhere(safety)) {
            info(QStringLiteral("文件已打开不能操作"), 2000);
            return end(Result::Refused);
        }
        const Compacted done = compact_one(live, safety, paths::in_program_folder(n));
        db::Connection::close_idle();
        // No to overwriting cancels the command: a database already compacted stays so.
        if (done == Compacted::Declined) return end(Result::Declined);
        if (done == Compacted::Failed) failed << d;
    }
    if (failed.isEmpty())
        dialogs::notice(QStringLiteral("工程数据库压缩成功！"), dialogs::Information, 2000,
                        QStringLiteral("压缩数据文件"));
    return end(Result::Done);
}

bool system_exit(ShellState& shell, const Progress& progress, const QString& probe_host)
{
    if (!dialogs::ask_yes_no(QStringLiteral("确认要退出系统吗?"), QStringLiteral("提示"), dialogs::Information)) {
        shell.command_path.clear();
        return false;
    }
    mail_tool::send_tolerance_mail(progress, probe_host);
    shell.current_operation = QStringLiteral("退出");
    use_log::write_use_log(shell.use_log_entry());
    return true;
}

}  // namespace maintenance
