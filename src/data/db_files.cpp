#include "data/db_files.h"

#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

namespace fun_ml {

QString db_password()
{
    const QByteArray env = qgetenv("QUENVOR_DB_KEY");
    if (!env.isEmpty()) return QString::fromLatin1(env.trimmed());

    // The key file is read once per place and change, not on every operation.
    static QString cached_path, cached_key;
    static QDateTime cached_time;
    const QString path = paths::in_program_folder(QStringLiteral("dbkey"));
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    if (path == cached_path && info.lastModified() == cached_time) return cached_key;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QString key = QString::fromLatin1(f.read(256).trimmed());
    for (QChar ch : key)
        if (!ch.isDigit() && !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f'))) return QString();
    cached_path = path;
    cached_time = info.lastModified();
    cached_key = key;
    return key;
}

QString system_db_path()
{
    return paths::in_program_folder(QStringLiteral("systemdata.mdb"));
}
QString size_db_path()
{
    return paths::in_program_folder(QStringLiteral("sizedata.mdb"));
}

db::Connection connect(const QString& path)
{
    return db::Connection::open(path, db_password());
}

db::Run open_run(const QString& path, const QString& name)
{
    return db::Run::open(path, db_password(), name);
}

bool attach(db::Connection& c, const QString& path, const QString& alias)
{
    // The file would stay attached to every later operation of the run.
    if (c.in_run())
        return c.refuse(QStringLiteral("attach: %1 cannot be attached while the run \"%2\" is open")
                            .arg(QFileInfo(path).fileName(), c.run_name()));
    const QString key = db_password();
    const QString raw_key = key.isEmpty() ? QString() : QStringLiteral("x'") + key + QLatin1Char('\'');
    return c.exec(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(db::quote_ident(alias)), {path, raw_key});
}

void detach(db::Connection& c, const QString& alias)
{
    if (!c.exec(QStringLiteral("DETACH DATABASE %1").arg(db::quote_ident(alias)))) c.close();
}

}  // namespace fun_ml
