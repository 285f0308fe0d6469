// The version gates: the program version against the version recorded in the
// database and in the registry, and the acceptance of the agreement.
#pragma once

#include "platform/db.h"
#include "shell/shell_state.h"

#include <QString>

#include <functional>

namespace start_check {

// The registry value that records the program version last run on this computer.
inline const QString kRegistryVersionKey = QStringLiteral("HKEY_CURRENT_USER\\kxmanager\\vision");

// Major version + minor version / 10 (1.0 gives 1, 3.5 gives 3.5).
double program_version();
QString program_version_text();  // shortest decimal text ("1", "3.5")

// The leading number of a version text; 0 when it begins with no number.
double numeric_value(const QString& text);

// Whether a command may run: the database version the main window shows
// (database_version) must equal the program version. Shows its notice otherwise.
bool version_check(const ShellState& shell);

// Whether the agreement must be shown: the registry value missing or not the
// program version, settings row 4 field 1 not the program version, or settings
// row 2 field 2 not the program folder (a grid that could not be read counts as
// different).
bool agreement_needed(const db::RowSet& grid);

// Run once by the main window's start with the settings grid: shows the
// agreement when it is needed (show_agreement answers whether it was
// accepted), then records the program version in the registry when the value
// there is older. False when the agreement was refused: the program ends.
bool version_registry_check(const db::RowSet& grid, const std::function<bool()>& show_agreement);

// Records an acceptance: the program folder in row 2 field 2, today's date
// "yyyymmdd" in row 4 field 3 unless it holds 8 characters already, "0" in
// row 8 field 4. False when a cell could not be written.
bool record_acceptance();

}  // namespace start_check
