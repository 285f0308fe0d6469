// Where the program keeps its files.
#pragma once

#include <QString>

namespace paths {

// The folder of the executable; QUENVOR_HOME overrides it.
QString program_folder();
// program_folder() + "/" + name.
QString in_program_folder(const QString& name);

// Resolves a relative path from data inside base: "\" counts as a separator,
// and a result outside base (through "..", an absolute path or a link) is
// refused with an empty text.
QString resolve_inside(const QString& base, const QString& relative);

}  // namespace paths
