/*
 * Builds the indexes from one fixed list of names and columns, reading the table's real columns
 * first so that only an index whose columns are all there is attempted.
 */
#include "data/outbox_indexes.h"

#include <QStringList>

#include <algorithm>

namespace outbox_index {

namespace {

const QString kOutbox = QStringLiteral("mail_data");

struct Index {
    QString name;
    QStringList columns;
};

const Index kIndexes[] = {
    {QStringLiteral("mail_data#日期主题"),
     {QStringLiteral("日期"), QStringLiteral("主题"), QStringLiteral("邮件类型"), QStringLiteral("发送状态"),
      QStringLiteral("序号")}},
    {QStringLiteral("mail_data#类型状态"),
     {QStringLiteral("邮件类型"), QStringLiteral("发送状态"), QStringLiteral("序号")}},
};

}  // namespace

bool add_missing(db::Connection& c)
{
    const std::optional<bool> exists = db::table_exists(c, kOutbox);
    if (!exists) return false;
    // A file without the outbox counts as done. False is kept for a failed read or statement,
    // because the pass in record_tables.cpp gives up its commit on it.
    if (!*exists) return true;
    const auto columns = db::table_columns(c, kOutbox);
    if (!columns) return false;
    const auto has = [&](const QString& name) {
        return std::any_of(columns->begin(), columns->end(),
                           [&](const db::ColumnInfo& ci) { return ci.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    for (const Index& index : kIndexes) {
        if (!std::all_of(index.columns.begin(), index.columns.end(), has)) continue;
        QStringList quoted;
        for (const QString& column : index.columns) quoted << db::quote_ident(column);
        // IF NOT EXISTS goes by the name alone, so a changed column list reaches existing files
        // only under a new index name.
        if (!c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(db::quote_ident(index.name), db::quote_ident(kOutbox), quoted.join(QLatin1Char(',')))))
            return false;
    }
    return true;
}

}  // namespace outbox_index
