// Statements built from a table name, its columns and bound values. Names are
// quoted as identifiers and every value travels as a parameter, so no value a
// user typed becomes part of the SQL text.
#pragma once

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace statement {

struct Statement {
    QString sql;
    std::vector<db::Value> params;
};

// Column = value pairs, in the order they are written or compared.
using Values = std::vector<std::pair<QString, db::Value>>;

// SELECT * FROM table WHERE k1 = ? AND … ORDER BY order_by (none when empty).
Statement select(const QString& table, const Values& keys, const QString& order_by = QStringLiteral("序号"));
// SELECT MAX(column) FROM table WHERE k1 = ? AND …: the highest value among the rows the keys find.
Statement highest(const QString& table, const QString& column, const Values& keys);
// INSERT INTO table (c1, …) VALUES (?, …).
Statement insert(const QString& table, const Values& values);
// UPDATE table SET c1 = ?, … WHERE k1 = ? AND ….
Statement update(const QString& table, const Values& values, const Values& keys);
// DELETE FROM table WHERE k1 = ? AND …; without keys every row goes.
Statement remove(const QString& table, const Values& keys);
// Moves every row numbered above `after` by delta: UPDATE table SET 序号 = 序号 + ?
// WHERE 序号 > ? AND k1 = ? AND …; a delete closes its gap with delta −1.
Statement renumber(const QString& table, int after, int delta, const Values& keys);

// Opens the file, reads, and closes it; a failed opening is a failed read.
db::RowSet read(const QString& path, const QString& sql, const std::vector<db::Value>& params = {});
db::RowSet read(const QString& path, const Statement& s);

// Runs a statement on an open connection.
inline bool run(db::Connection& c, const Statement& s)
{
    return c.exec(s.sql, s.params);
}
inline db::RowSet query(db::Connection& c, const Statement& s)
{
    return c.query(s.sql, s.params);
}

// Inserts rows into a scratch table of the connection (temp.name, the name
// quoted): `values` holds the rows one after the other, each of `columns.size()`
// values, and goes in many rows to a statement. False when a statement failed.
bool insert_scratch_rows(db::Connection& c, const QString& name, const QStringList& columns,
                         const std::vector<db::Value>& values);

}  // namespace statement
