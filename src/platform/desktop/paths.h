// Where the program keeps its files.
#pragma once

#include <QString>

#include <optional>

namespace paths {

// The folder of the executable; QUENVOR_HOME overrides it.
QString program_folder();
// program_folder() + "/" + name.
QString in_program_folder(const QString& name);

// Resolves a relative path from data inside base: "\" counts as a separator,
// and a result outside base (through "..", an absolute path or a link) is
// refused with an empty text.
QString resolve_inside(const QString& base, const QString& relative);

// The stored form of an absolute path inside base, as resolve_inside reads it
// back: "\" before each component below base ("\picture\a.jpg"), and an empty
// text for base itself. Both paths are compared canonically, component by
// component, so only that leading folder is cut. nullopt when the path lies
// outside base (a sibling whose name merely starts with base's name, a ".."
// or a link leading out), is not absolute or has a name holding "\", and when
// base does not exist.
std::optional<QString> stored_inside(const QString& base, const QString& absolute);

}  // namespace paths
