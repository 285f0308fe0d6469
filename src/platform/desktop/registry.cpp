/*
 * Keeps typed values and bare keys in one INI file through QSettings. Paths are first normalised
 * by settings_key, so that reading, writing and removing meet on the same group. Each call opens
 * its own QSettings on file_path() and nothing is held between calls. Changes end in finish(),
 * whose result is the caller's only word on whether they reached the disk.
 */
#include "platform/desktop/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace registry {

namespace {

// A value is stored as the group <path> with the entries "type" and "data"; a
// key created without a value carries the entry ".key".
const QString kType = QStringLiteral("type");
const QString kData = QStringLiteral("data");
const QString kKeyMark = QStringLiteral(".key");

// Turns a path into a QSettings group name: "\HKEY_CURRENT_USER\kxmanager\Vision\" becomes
// "hkey_current_user/kxmanager/vision". A path of separators alone gives an empty text, which
// callers treat as invalid.
QString settings_key(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path.toLower();
}

// "a/b/c" gives "a/b"; a path of one component has no parent and gives an empty text.
QString parent_of(const QString& settings_path)
{
    return settings_path.section(QLatin1Char('/'), 0, -2);
}

bool finish(QSettings& s)
{
    // setValue and remove change only the copy in memory; a failed write shows in status() after
    // this.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool write(const QString& value_path, const QString& type, const QVariant& data)
{
    const QString k = settings_key(value_path);
    if (k.isEmpty()) return false;
    QDir().mkpath(QFileInfo(file_path()).path());
    QSettings s(file_path(), QSettings::IniFormat);
    s.setValue(k + QLatin1Char('/') + kType, type);
    s.setValue(k + QLatin1Char('/') + kData, data);
    return finish(s);
}

}  // namespace

QString file_path()
{
    QString dir = QString::fromLocal8Bit(qgetenv("QUENVOR_CONFIG_DIR"));
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quenvor");
    return dir + QStringLiteral("/registry.ini");
}

std::optional<Entry> read(const QString& value_path)
{
    QSettings s(file_path(), QSettings::IniFormat);
    const QString k = settings_key(value_path);
    // The type entry marks a value. A bare key, or a group with only deeper values, has none and
    // reads as nullopt.
    if (k.isEmpty() || !s.contains(k + QLatin1Char('/') + kType)) return std::nullopt;
    Entry e;
    const QString type = s.value(k + QLatin1Char('/') + kType).toString();
    const QVariant data = s.value(k + QLatin1Char('/') + kData);
    if (type == QLatin1String("REG_DWORD")) {
        e.kind = Kind::DWord;
        // Data that is not a number gives 0.
        e.number = data.toUInt();
        e.text = QString::number(e.number);
    } else if (type == QLatin1String("REG_SZ")) {
        e.kind = Kind::String;
        e.text = data.toString();
    } else {
        e.kind = Kind::Other;
    }
    return e;
}

bool write_string(const QString& value_path, const QString& value)
{
    return write(value_path, QStringLiteral("REG_SZ"), value);
}

bool write_dword(const QString& value_path, quint32 value)
{
    return write(value_path, QStringLiteral("REG_DWORD"), value);
}

bool remove(const QString& value_path)
{
    const QString k = settings_key(value_path);
    if (k.isEmpty()) return false;
    QSettings s(file_path(), QSettings::IniFormat);
    // A missing value counts as removed, and its parent key is not marked.
    if (!s.contains(k + QLatin1Char('/') + kType)) return true;
    s.remove(k + QLatin1Char('/') + kType);
    s.remove(k + QLatin1Char('/') + kData);
    const QString parent = parent_of(k);
    // Without this mark the key would vanish with its last value, since key_exists needs some
    // entry below it.
    if (!parent.isEmpty()) s.setValue(parent + QLatin1Char('/') + kKeyMark, true);
    return finish(s);
}

bool key_exists(const QString& key_path)
{
    const QString k = settings_key(key_path);
    if (k.isEmpty()) return false;
    QSettings s(file_path(), QSettings::IniFormat);
    // Inside the group, entries are listed relative to k and at any depth, so a value below it
    // appears as "name/type" and proves the key.
    s.beginGroup(k);
    // The entries "type" and "data" right inside the group belong to a value of that path, not to a key.
    for (const QString& entry : s.allKeys())
        if (entry != kType && entry != kData) return true;
    return false;
}

bool create_key(const QString& key_path)
{
    const QString k = settings_key(key_path);
    if (k.isEmpty()) return false;
    QDir().mkpath(QFileInfo(file_path()).path());
    QSettings s(file_path(), QSettings::IniFormat);
    s.setValue(k + QLatin1Char('/') + kKeyMark, true);
    return finish(s);
}

}  // namespace registry
