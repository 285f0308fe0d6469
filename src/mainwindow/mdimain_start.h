// Rules of the main window's start and clock: the clock text, the option
// flags and the database version the window shows.
#pragma once

#include "platform/desktop/registry.h"
#include "startup/version_gate.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mdimain_start {

// "时间：" + "yyyy年mm月dd日 hh 时nn 分"; nullopt when the time cannot be shown.
std::optional<QString> clock_text(const QDateTime& now);
// The notice when it cannot.
QString clock_failure();

// The option flags as the windows read them: the stored text padded with "0"
// to eight places (a longer text is kept whole).
QString option_flags(const QString& stored);

// The database version the main window shows: the version of the registry
// record (start_check::kRegistryVersionKey), replaced by the settings version
// when that is greater (compared as major and minor numbers); a missing or
// non-numeric value counts as 0.0.
start_check::Version database_version(const std::optional<registry::Entry>& recorded, const QString& settings_version);
QString version_text(start_check::Version version);

}  // namespace mdimain_start
