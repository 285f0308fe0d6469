/*
 * Stores typed values in an INI file, each as a group named by its key path with two keys in it,
 * type and data. Each read, write, removal or lookup opens the settings anew, so no state is held
 * here between calls, and settings_key first brings the path into one form.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace registry {

namespace {

QString settings_key(QString key_path)
{
    // QSettings nests groups by "/", so the type of "A\B" lies at "A/B/type".
    key_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key_path.endsWith(QLatin1Char('/'))) key_path.chop(1);
    return key_path;
}

}  // namespace

QString file_path()
{
    QString dir = QString::fromLocal8Bit(qgetenv("QUENVOR_CONFIG_DIR"));
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quenvor");
    return dir + QStringLiteral("/registry.ini");
}

std::optional<Entry> read(const QString& key_path)
{
    QSettings s(file_path(), QSettings::IniFormat);
    const QString k = settings_key(key_path);
    if (!s.contains(k + QStringLiteral("/type"))) return std::nullopt;
    Entry e;
    // Any other type is read as a string; a number that does not parse comes out as 0.
    if (s.value(k + QStringLiteral("/type")).toString() == QLatin1String("REG_DWORD")) {
        e.kind = Kind::DWord;
        e.number = s.value(k + QStringLiteral("/data")).toUInt();
        e.text = QString::number(e.number);
    } else {
        e.text = s.value(k + QStringLiteral("/data")).toString();
    }
    return e;
}

namespace {
bool write(const QString& key_path, const QString& type, const QVariant& data)
{
    QDir().mkpath(QFileInfo(file_path()).path());
    QSettings s(file_path(), QSettings::IniFormat);
    const QString k = settings_key(key_path);
    s.setValue(k + QStringLiteral("/type"), type);
    s.setValue(k + QStringLiteral("/data"), data);
    // Writes the file now, so that status can tell the caller of a failure.
    s.sync();
    return s.status() == QSettings::NoError;
}
}  // namespace

bool write_string(const QString& key_path, const QString& value) { return write(key_path, QStringLiteral("REG_SZ"), value); }
bool write_dword(const QString& key_path, quint32 value) { return write(key_path, QStringLiteral("REG_DWORD"), value); }

bool remove(const QString& key_path)
{
    QSettings s(file_path(), QSettings::IniFormat);
    // Takes the whole group: type, data and whatever keys lie below the path.
    s.remove(settings_key(key_path));
    s.sync();
    return s.status() == QSettings::NoError;
}

bool key_exists(const QString& key_path)
{
    QSettings s(file_path(), QSettings::IniFormat);
    s.beginGroup(settings_key(key_path));
    // allKeys looks into nested groups too, so a key holding only deeper values counts.
    return !s.allKeys().isEmpty();
}

}  // namespace registry
