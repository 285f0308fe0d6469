// Values that the program keeps outside its databases, under key paths of the
// form "HKEY_CURRENT_USER\kxmanager\vision". They live in one settings file in
// the user's config folder (QUENVOR_CONFIG_DIR overrides the folder).
//
// A value path is its key path, "\" and the value name. Key paths compare
// without regard to letter case, as the keys of the Windows registry do. A key
// exists once a value was written under it or it was created; deleting a value
// leaves its key in place.
#pragma once

#include <QString>

#include <optional>

namespace registry {

// Other stands for a value of a type the program neither writes nor reads
// (a multi-line text, binary data), which another program may have stored.
enum class Kind { String, DWord, Other };

struct Entry {
    Kind kind = Kind::String;
    QString text;        // for Kind::String; the number as text for Kind::DWord
    quint32 number = 0;  // for Kind::DWord
};

// The value at a value path; nullopt when there is none.
std::optional<Entry> read(const QString& value_path);
// Writes a value, creating its key and the keys above it where missing.
bool write_string(const QString& value_path, const QString& value);
bool write_dword(const QString& value_path, quint32 value);
// Deletes a value; its key stays.
bool remove(const QString& value_path);

// Whether a key exists: it was created or holds a value or a key below it.
bool key_exists(const QString& key_path);
// Creates a key (and the keys above it) without a value.
bool create_key(const QString& key_path);

// The settings file in use.
QString file_path();

}  // namespace registry
