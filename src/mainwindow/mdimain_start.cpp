#include "mainwindow/mdimain_start.h"

#include "platform/db.h"
#include "startup/version_gate.h"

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
    return stored.leftJustified(8, QLatin1Char('0'));
}

double database_version(const std::optional<registry::Entry>& recorded, const QString& settings_version)
{
    double version = 0;
    if (recorded && recorded->kind == registry::Kind::DWord) version = double(recorded->number);
    if (recorded && recorded->kind == registry::Kind::String) version = start_check::numeric_value(recorded->text);
    const double settings = start_check::numeric_value(settings_version);
    if (settings > version) version = settings;
    return version;
}

QString version_text(double version)
{
    return db::shortest_decimal(version);
}

}  // namespace mdimain_start
