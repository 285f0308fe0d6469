/*
 * Formats the clock line and brings stored option and version values into the form the main window
 * uses, with a fallback for invalid, short or missing input.
 */
#include "mainwindow/mdimain_start.h"

#include "startup/version_gate.h"

#include <algorithm>
#include <limits>

namespace mdimain_start {

std::optional<QString> clock_text(const QDateTime& now)
{
    if (!now.isValid()) return std::nullopt;
    return QStringLiteral("时间：") + now.toString(QStringLiteral("yyyy年MM月dd日 HH 时mm 分"));
}

QString clock_failure()
{
    return QStringLiteral("日期错误请检查后改正");
}

QString option_flags(const QString& stored)
{
    // Pads on the right and never cuts: "01" becomes "01000000".
    return stored.leftJustified(8, QLatin1Char('0'));
}

start_check::Version database_version(const std::optional<registry::Entry>& recorded, const QString& settings_version)
{
    start_check::Version version;
    // A number is a major version alone, 7 giving 7.0; it is capped because a quint32 can exceed
    // an int.
    if (recorded && recorded->kind == registry::Kind::DWord)
        version = {int(std::min<quint32>(recorded->number, std::numeric_limits<int>::max())), 0};
    if (recorded && recorded->kind == registry::Kind::String) version = start_check::version_value(recorded->text);
    return std::max(version, start_check::version_value(settings_version));
}

QString version_text(start_check::Version version)
{
    return start_check::version_text(version);
}

}  // namespace mdimain_start
