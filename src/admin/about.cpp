/*
 * Supplies the texts of the about box and decides whether the address in the settings may serve as
 * its link.
 */
#include "admin/about.h"

#include "data/settings_store.h"

namespace about {

QString caption()
{
    return QStringLiteral("关于 ");
}

QString version_label(start_check::Version version, int revision)
{
    return QStringLiteral("版本 %1.%2.%3").arg(version.major).arg(version.minor).arg(revision);
}

QString program_version_label()
{
    return version_label(start_check::program_version(), start_check::program_revision());
}

std::optional<QUrl> link_address(const QString& configured)
{
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without its scheme parses as a relative path with an empty host, so it is
    // refused rather than completed.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> link_address()
{
    return link_address(settings_store::cell(settings_store::cells::kOnlineHelp));
}

}  // namespace about
