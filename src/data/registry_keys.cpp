/*
 * Maps a numeric root handle and a key path to one text path, and passes that path to the registry
 * layer to read, write or remove a single value. reg_open_key normalises the path and checks that
 * the key exists. The KeyHandle it fills carries only the text, so nothing has to be released
 * afterwards. The set, query and delete steps append the value name to that text, and the one-call
 * functions chain an open with one such step.
 */
#include "data/registry_keys.h"

#include "platform/desktop/registry.h"

#include <cmath>
#include <limits>
#include <optional>

namespace zhucebiao {

namespace {

// An unknown handle gives an empty name, which reg_open_key turns into kErrorInvalidHandle.
QString root_name(quint32 root)
{
    switch (root) {
        case kHkeyClassesRoot:
            return QStringLiteral("HKEY_CLASSES_ROOT");
        case kHkeyCurrentUser:
            return QStringLiteral("HKEY_CURRENT_USER");
        case kHkeyLocalMachine:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        case kHkeyUsers:
            return QStringLiteral("HKEY_USERS");
        default:
            return QString();
    }
}

// One separator is enough, because reg_open_key has already cut trailing backslashes from the key
// path.
QString value_path(const KeyHandle& key, const QString& value_name)
{
    return value_name.isEmpty() ? key.path : key.path + QLatin1Char('\\') + value_name;
}

// The value as a 32-bit integer, rounded half to even as the conversion to a
// whole number of the original did; nullopt when it is no number or too large.
std::optional<qint32> to_int32(const QVariant& value)
{
    bool ok = false;
    const double d =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    const double r = std::nearbyint(d);
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, 2147483647.5
    // becomes 2147483648 and is refused. Without the test the cast below would be undefined for
    // such numbers.
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(r);
}

}  // namespace

int reg_open_key(quint32 root, const QString& key_path, KeyHandle& key)
{
    // Cleared first, so that a failed open leaves an invalid handle even if the caller passed one
    // already in use.
    key = KeyHandle();
    const QString name = root_name(root);
    if (name.isEmpty()) return kErrorInvalidHandle;
    QString sub = key_path;
    // Converted before the trimming, which looks for backslashes only: "/A/B/" ends up as "A\B".
    sub.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (sub.startsWith(QLatin1Char('\\'))) sub.remove(0, 1);
    while (sub.endsWith(QLatin1Char('\\'))) sub.chop(1);
    const QString full = sub.isEmpty() ? name : name + QLatin1Char('\\') + sub;
    // A root key always exists; any key below it only once it was made.
    if (!sub.isEmpty() && !registry::key_exists(full)) return kErrorFileNotFound;
    key.path = full;
    return kErrorSuccess;
}

int reg_set_value_ex(const KeyHandle& key, const QString& value_name, int type, const QVariant& value)
{
    if (!key.valid()) return kErrorInvalidHandle;
    if (type == kRegSz)
        return registry::write_string(value_path(key, value_name), value.toString()) ? kErrorSuccess
                                                                                     : kErrorRegistryIoFailed;
    if (type == kRegDword) {
        const std::optional<qint32> n = to_int32(value);
        if (!n) return kErrorInvalidParameter;
        // A negative number is stored as its 32-bit pattern: -1 is written as 0xFFFFFFFF, and the
        // cast in reg_query_value_ex turns it back into -1.
        return registry::write_dword(value_path(key, value_name), quint32(*n)) ? kErrorSuccess : kErrorRegistryIoFailed;
    }
    return kErrorSuccess;
}

int reg_query_value_ex(const KeyHandle& key, const QString& value_name, QVariant& value)
{
    if (!key.valid()) return kErrorInvalidHandle;
    const std::optional<registry::Entry> e = registry::read(value_path(key, value_name));
    if (!e) return kErrorFileNotFound;
    switch (e->kind) {
        case registry::Kind::String:
            value = e->text;
            return kErrorSuccess;
        case registry::Kind::DWord:
            value = qint32(e->number);
            return kErrorSuccess;
        case registry::Kind::Other:
            break;
    }
    return kUnsupportedType;
}

int reg_set_key_value(quint32 root, const QString& key_path, const QString& value_name, const QVariant& value, int type)
{
    KeyHandle key;
    // The result can be ignored: a failed open leaves the handle invalid, and reg_set_value_ex
    // refuses that before writing.
    reg_open_key(root, key_path, key);
    return reg_set_value_ex(key, value_name, type, value);
}

QVariant reg_query_value(quint32 root, const QString& key_path, const QString& value_name)
{
    KeyHandle key;
    QVariant value;
    if (reg_open_key(root, key_path, key) != kErrorSuccess) return value;
    // A value of an unsupported kind ends here too, so the caller cannot tell it from a missing
    // one.
    if (reg_query_value_ex(key, value_name, value) != kErrorSuccess) return QVariant();
    return value;
}

void reg_delete_value(quint32 root, const QString& key_path, const QString& value_name)
{
    KeyHandle key;
    if (reg_open_key(root, key_path, key) != kErrorSuccess) return;
    registry::remove(value_path(key, value_name));
}

}  // namespace zhucebiao
