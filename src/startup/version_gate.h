// The version gates: the program version against the version recorded in the
// database and in the registry, and the acceptance of the agreement.
#pragma once

#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>

#include <compare>
#include <functional>
#include <optional>

namespace start_check {

// The registry value that records the program version last run on this computer.
inline const QString kRegistryVersionKey = QStringLiteral("HKEY_CURRENT_USER\\kxmanager\\vision");

// A program version by its major and minor numbers. Versions compare as
// pairs, so 3.10 follows 3.9 and stays before 4.
struct Version {
    int major = 0;
    int minor = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// The version of this program, and its revision (shown by the about box).
Version program_version();
int program_revision();
// The text of a version: the major number, then "." and the minor number
// unless it is 0 ("1", "3.5", "3.10").
QString version_text(Version version);
QString program_version_text();

// The version a text begins with (blanks before it are skipped): the digits
// before a "." are the major number, the digits after it the minor one ("3.5"
// reads as 3 and 5, "2" as 2 and 0). nullopt when it begins with no digit.
std::optional<Version> leading_version(const QString& text);
// The version of a text that holds one and nothing else (blanks around it
// aside); nullopt otherwise.
std::optional<Version> exact_version(const QString& text);
// leading_version, a text without one reading as 0.0.
Version version_value(const QString& text);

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
