// The rows a query reads, for before-and-after comparisons in tests.
#pragma once

#include "data/db_files.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

// Each row as its texts joined by "|", a NULL as null_text; empty when the read fails.
inline QStringList table_rows(const QString& path, const QString& sql, const QString& null_text = QStringLiteral("~"))
{
    db::Connection c = fun_ml::connect(path);
    const db::RowSet rs = c.query(sql);
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList t;
        for (int f = 0; f < rs.fieldCount(); ++f) t << (rs.at(f, r).isNull() ? null_text : rs.text(f, r));
        out << t.join(QLatin1Char('|'));
    }
    return out;
}

// The customers of a series as 序号 and name run together ("1甲"), in stored 序号 order.
inline QStringList stored_customers(const QString& path, const QString& series)
{
    db::Connection c = fun_ml::connect(path);
    const db::RowSet rs =
        c.query(QStringLiteral("SELECT 序号, 名称 FROM 顾客名称 WHERE 系列 = ? ORDER BY 序号, rowid"), {series});
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
    return out;
}
