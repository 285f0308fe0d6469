// The update check: a web page whose title carries the newest version number,
// compared with the running program; a newer version is offered for download
// in the web browser. Nothing that is downloaded is ever run by the program.
//
// The addresses are settings of the installation, kept in row 3 of the
// settings store (颜色设置 of systemdata.mdb): field 1 the probe host of the
// reachability test ("host" or "host:port", port 80 by default), field 2 the
// address of the update page, field 3 the download location, field 4 the
// online help page. An empty cell means that the service is not set up.
#pragma once

#include "platform/desktop/progress.h"
#include "startup/version_gate.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace update_check {

struct Endpoints {
    QString probe_host;
    QString update_page;
    QString download_location;
    QString online_help;
};

// The addresses from settings row 3.
Endpoints endpoints();

struct Fetch {
    bool ok = false;  // a 2xx answer came
    long status = 0;  // the HTTP status, 0 when none came
    QByteArray body;
    QString error;
};

// A GET of an http or https address (redirects followed within those two
// schemes, certificates checked), with time-outs; the body is limited to 1 MB.
Fetch http_get(const QString& url, int timeout_s = 20);

// The text between the first "<title>" and the next "</title>"; nullopt when
// the page has none.
std::optional<QString> page_title(const QString& html);

// The newest version's text: the title from its 12th character on.
QString newest_version_text(const QString& title);

// The numeric value of a version text: its leading number ("3.10" is 3.1), 0
// when it does not begin with one.
double version_value(const QString& text);

// The download location followed by "KX_ZID_", the version with two decimals
// and ".rar".
QString download_address(const QString& location, double version);

// An address that may be handed to the desktop: an http or https address, or
// an existing local folder; nullopt for anything else.
std::optional<QUrl> openable_url(const QString& text);

enum class Result {
    Unreachable,  // the probe host did not answer
    Busy,         // the page could not be fetched or read, five times
    UpToDate,
    Accepted,  // newer; the user answered OK to the offer of the download
    Declined,  // newer; the user cancelled the offer
};

// The whole check, with its notices, the progress in panel 1 and the progress
// bar; open receives the download address when the user accepts. Panel 1 gets
// its banner back on every path.
// The page's version is newer when its major and minor numbers, compared as a
// pair, are greater ("3.10" follows "3.9").
Result check_update(const Endpoints& where, const Progress& progress, const std::function<void(const QUrl&)>& open,
                    start_check::Version program_version);

}  // namespace update_check
