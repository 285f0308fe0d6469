#include "data/statements.h"

#include "data/db_files.h"

#include <QStringList>

namespace statement {

namespace {

// "k1" = ? AND "k2" = ?, its values appended to params.
QString conditions(const Values& keys, std::vector<db::Value>& params)
{
    QStringList parts;
    for (const auto& [column, value] : keys) {
        parts << db::quote_ident(column) + QStringLiteral(" = ?");
        params.push_back(value);
    }
    return parts.join(QStringLiteral(" AND "));
}

}  // namespace

Statement select(const QString& table, const Values& keys, const QString& order_by)
{
    Statement s;
    s.sql = QStringLiteral("SELECT * FROM ") + db::quote_ident(table);
    const QString where = conditions(keys, s.params);
    if (!where.isEmpty()) s.sql += QStringLiteral(" WHERE ") + where;
    if (!order_by.isEmpty()) s.sql += QStringLiteral(" ORDER BY ") + db::quote_ident(order_by);
    return s;
}

Statement insert(const QString& table, const Values& values)
{
    Statement s;
    QStringList names, marks;
    for (const auto& [column, value] : values) {
        names << db::quote_ident(column);
        marks << QStringLiteral("?");
        s.params.push_back(value);
    }
    s.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(db::quote_ident(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return s;
}

Statement update(const QString& table, const Values& values, const Values& keys)
{
    Statement s;
    QStringList sets;
    for (const auto& [column, value] : values) {
        sets << db::quote_ident(column) + QStringLiteral(" = ?");
        s.params.push_back(value);
    }
    s.sql = QStringLiteral("UPDATE %1 SET %2").arg(db::quote_ident(table), sets.join(QStringLiteral(", ")));
    const QString where = conditions(keys, s.params);
    if (!where.isEmpty()) s.sql += QStringLiteral(" WHERE ") + where;
    return s;
}

Statement remove(const QString& table, const Values& keys)
{
    Statement s;
    s.sql = QStringLiteral("DELETE FROM ") + db::quote_ident(table);
    const QString where = conditions(keys, s.params);
    if (!where.isEmpty()) s.sql += QStringLiteral(" WHERE ") + where;
    return s;
}

Statement renumber(const QString& table, int after, int delta, const Values& keys)
{
    const QString seq = db::quote_ident(QStringLiteral("序号"));
    Statement s;
    s.params = {delta, after};
    s.sql = QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE %2 > ?").arg(db::quote_ident(table), seq);
    const QString where = conditions(keys, s.params);
    if (!where.isEmpty()) s.sql += QStringLiteral(" AND ") + where;
    return s;
}

db::RowSet read(const QString& path, const QString& sql, const std::vector<db::Value>& params)
{
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return db::RowSet::failure(c.error());
    return c.query(sql, params);
}

db::RowSet read(const QString& path, const Statement& s)
{
    return read(path, s.sql, s.params);
}

}  // namespace statement
