/*
 * Builds SQL text and its parameter list side by side, then runs it or hands it back. The builders
 * share one helper for the WHERE part, and since marks bind by position, each builder must push
 * its values in the order its marks stand in the text. The read functions open a connection of
 * their own for one query, while the scratch insert works on the caller's connection, where the
 * temp table lives.
 */
#include "data/statements.h"

#include "data/db_files.h"

#include <QStringList>

#include <algorithm>

namespace statement {

namespace {

// "k1" = ? AND "k2" = ?, its values appended to params.
QString conditions(const Values& keys, std::vector<db::Value>& params)
{
    // Returns an empty text for no keys, which callers test before they write WHERE. A Null value
    // finds no row, since "= NULL" is never true in SQL.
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

Statement highest(const QString& table, const QString& column, const Values& keys)
{
    Statement s;
    // MAX over no matching rows still gives one row, holding Null, so a caller can't tell "none"
    // from an empty row set.
    s.sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(db::quote_ident(column), db::quote_ident(table));
    const QString where = conditions(keys, s.params);
    if (!where.isEmpty()) s.sql += QStringLiteral(" WHERE ") + where;
    return s;
}

Statement insert(const QString& table, const Values& values)
{
    Statement s;
    s.params.reserve(values.size());
    // The values are collected before the text is looked up, because both returns below need them;
    // only the text is ever reused.
    for (const auto& [column, value] : values) s.params.push_back(value);
    // A saver writes the same columns row after row: the text made last is kept.
    thread_local QString last_table, last_sql;
    // Kept per thread, so savers on different threads neither share nor lock this text.
    thread_local QStringList last_columns;
    // The text is reused only for the same table and the same columns in the same order. Columns
    // (a, b) after (b, a) build a new text, otherwise the values would land in each other's
    // columns.
    bool same = !last_sql.isEmpty() && table == last_table && last_columns.size() == qsizetype(values.size());
    for (std::size_t i = 0; same && i < values.size(); ++i) same = last_columns.at(qsizetype(i)) == values[i].first;
    if (same) {
        s.sql = last_sql;
        return s;
    }
    QStringList names, marks, columns;
    for (const auto& [column, value] : values) {
        names << db::quote_ident(column);
        marks << QStringLiteral("?");
        columns << column;
    }
    s.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(db::quote_ident(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    last_table = table;
    last_columns = columns;
    last_sql = s.sql;
    return s;
}

Statement update(const QString& table, const Values& values, const Values& keys)
{
    Statement s;
    QStringList sets;
    for (const auto& [column, value] : values) {
        sets << db::quote_ident(column) + QStringLiteral(" = ?");
        // The SET values go in ahead of the key values that conditions() appends, as their marks
        // come first in the text.
        s.params.push_back(value);
    }
    s.sql = QStringLiteral("UPDATE %1 SET %2").arg(db::quote_ident(table), sets.join(QStringLiteral(", ")));
    const QString where = conditions(keys, s.params);
    // Without keys the statement has no WHERE and changes every row of the table.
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
    // Same order as the two marks in the text: the shift first, then the bound; the key values
    // follow.
    s.params = {delta, after};
    // With after 3 and delta -1, rows 4, 5 and 6 become 3, 4 and 5, and row 3 stays.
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

bool insert_scratch_rows(db::Connection& c, const QString& name, const QStringList& columns,
                         const std::vector<db::Value>& values)
{
    constexpr std::size_t kRowsPerStatement = 200;  // within the 999 parameters of a statement for up to 4 columns
    const std::size_t width = std::size_t(columns.size());
    // Without columns only an empty list of values counts as done; this also keeps the division by
    // width below from dividing by zero.
    if (width == 0) return values.empty();
    QStringList quoted, marks;
    for (const QString& column : columns) {
        quoted << db::quote_ident(column);
        marks << QStringLiteral("?");
    }
    const QString head =
        QStringLiteral("INSERT INTO temp.%1 (%2) VALUES ").arg(db::quote_ident(name), quoted.join(','));
    const QString row = QLatin1Char('(') + marks.join(',') + QLatin1Char(')');
    // The row count shrinks as rows get wider, so a statement stays at 800 parameters or fewer: 4
    // columns give 200 rows, 5 give 100 (500 parameters), 9 give 66 (594). Above 800 columns the
    // quotient is 0 and max() keeps one row, so the loop still advances.
    const std::size_t rows = values.size() / width,
                      per_statement = std::max<std::size_t>(1, kRowsPerStatement / ((width + 3) / 4));
    for (std::size_t first = 0; first < rows; first += per_statement) {
        // The last batch takes what is left: 450 rows of 3 columns go as 200, 200 and 50.
        const std::size_t n = std::min(per_statement, rows - first);
        QString sql = head + row;
        for (std::size_t r = 1; r < n; ++r) sql += QLatin1Char(',') + row;
        const auto begin = values.begin() + std::ptrdiff_t(first * width);
        // Batches already inserted are not undone here when a later one fails.
        if (!c.exec(sql, std::vector<db::Value>(begin, begin + std::ptrdiff_t(n * width)))) return false;
    }
    return true;
}

}  // namespace statement
