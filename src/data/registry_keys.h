// Reading, writing and deleting one value of an existing registry key, over
// the registry layer. Keys are opened, never created: a missing key makes the
// step fail, and nothing is written, read or deleted.
#pragma once

#include <QString>
#include <QVariant>

namespace zhucebiao {

// Root keys, passed as their numeric handles.
constexpr quint32 kHkeyClassesRoot = 0x80000000u;
constexpr quint32 kHkeyCurrentUser = 0x80000001u;
constexpr quint32 kHkeyLocalMachine = 0x80000002u;
constexpr quint32 kHkeyUsers = 0x80000003u;

// Value types: a text, or a 32-bit integer.
constexpr int kRegSz = 1;
constexpr int kRegDword = 4;

// Result codes of the system.
constexpr int kErrorSuccess = 0;
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorInvalidHandle = 6;
constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorRegistryIoFailed = 1016;
constexpr int kUnsupportedType = -1;

// An open key; a default-made handle is the invalid one.
struct KeyHandle {
    QString path;  // root name + "\" + key path
    bool valid() const { return !path.isEmpty(); }
};

// Opens an existing key under a root; kErrorSuccess and a valid handle, or
// kErrorFileNotFound (missing key) / kErrorInvalidHandle (unknown root).
int reg_open_key(quint32 root, const QString& key_path, KeyHandle& key);

// Writes the value as REG_SZ (its text) or REG_DWORD (its value as a 32-bit
// integer). Any other type writes nothing and answers kErrorSuccess.
int reg_set_value_ex(const KeyHandle& key, const QString& value_name, int type, const QVariant& value);

// Reads a value: REG_SZ as a QString, REG_DWORD as a qint32. On an error
// the output is left as it was; a value of any other type answers -1.
int reg_query_value_ex(const KeyHandle& key, const QString& value_name, QVariant& value);

// Opens the existing key, writes the value, closes the key; the result of
// reg_set_value_ex (kErrorInvalidHandle when the key does not exist).
int reg_set_key_value(quint32 root, const QString& key_path, const QString& value_name, const QVariant& value,
                      int type);

// The value read (QString, qint32), or an invalid QVariant when the key or the
// value is missing.
QVariant reg_query_value(quint32 root, const QString& key_path, const QString& value_name);

// Opens the existing key, deletes the value, closes the key.
void reg_delete_value(quint32 root, const QString& key_path, const QString& value_name);

}  // namespace zhucebiao
