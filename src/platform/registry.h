// Values that the program keeps outside its databases, under key paths of the
// form "HKEY_CURRENT_USER\kxmanager\vision". They live in one settings file in
// the user's config folder (QUENVOR_CONFIG_DIR overrides the folder).
#pragma once

#include <QString>

#include <optional>

namespace registry {

enum class Kind { String, DWord };

struct Entry {
    Kind kind = Kind::String;
    QString text;        // for Kind::String
    quint32 number = 0;  // for Kind::DWord
};

// The value at a key path; nullopt when there is none.
std::optional<Entry> read(const QString& key_path);
bool write_string(const QString& key_path, const QString& value);
bool write_dword(const QString& key_path, quint32 value);
bool remove(const QString& key_path);

// Whether a key (a path without a value name) holds any value.
bool key_exists(const QString& key_path);

// The settings file in use.
QString file_path();

}  // namespace registry
