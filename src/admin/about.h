// What the about box 关于 shows, and the web page its link opens.
#pragma once

#include "startup/version_gate.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace about {

// The caption of the box; it ends with a blank.
QString caption();
// "版本 " + major + "." + minor + "." + revision, each a plain decimal number.
QString version_label(start_check::Version version, int revision);
QString program_version_label();

// The page the link opens: the program's web page of the settings (the
// online help address, settings row 3 field 4), when it is an http or https
// address with a host; nullopt otherwise, and the link then opens nothing.
std::optional<QUrl> link_address(const QString& configured);
std::optional<QUrl> link_address();

}  // namespace about
