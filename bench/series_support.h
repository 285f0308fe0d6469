// A series of drawings in the program folder, as the benchmarks over the
// archive seed it.
#pragma once

#include "bench_support.h"
#include "data/db_files.h"
#include "platform/db/db.h"
#include "saving/table_structure_savers.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// A series with the default archive columns, its stored widths, and its
// drawings, each laid out (one 检验数量 row).
inline void make_series(int position, const QString& series, int drawings)
{
    {
        db::Connection c = fun_ml::connect(fun_ml::system_db_path());
        exec_or_die(c, QStringLiteral("INSERT INTO 基础资料 VALUES (?, '系列', ?, '')"), {position, series});
    }
    if (!saving::reset_tablewidth(series)) {
        std::fprintf(stderr, "the archive table was not made\n");
        std::exit(1);
    }
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    db::Transaction t(c);
    const int widths[] = {10, 10, 2400, 3000, 10, 10, 10};
    for (int i = 0; i < 7; ++i)
        exec_or_die(c, QStringLiteral("INSERT INTO 字段宽度 VALUES (?, '项目设置', ?, 'c', ?)"),
                    {i + 1, series, QString::number(widths[i])});
    for (int r = 1; r <= drawings; ++r) {
        const QString drawing = series + QStringLiteral("-%1").arg(r, 5, 10, QLatin1Char('0'));
        exec_or_die(c, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, '', '', '')").arg(db::quote_ident(series)),
                    {r, series, QStringLiteral("零件%1").arg(r), drawing});
        exec_or_die(c,
                    QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                                   "VALUES (?, ?, 10, 0, 0, 0, 0)"),
                    {series, drawing});
    }
    t.commit();
}

// One inspection item as sizebase_data stores it.
struct ItemDef {
    QString name, prefix, base, upper, inner_upper, inner_lower, lower;
};

// A drawing of the series as the picker finds it: its 档案目录 row, its laid-out
// 检验数量 row (kept without dates when undated), its row of the series'
// archive table (the default columns) and its inspection items in order.
inline void register_drawing(db::Connection& sys, const QString& series, const QString& drawing,
                             const std::vector<ItemDef>& items, bool undated)
{
    exec_or_die(sys, QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES (?, '轴', ?)"), {series, drawing});
    exec_or_die(sys,
                QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                               "VALUES (?, ?, ?, ?, 0, 0, 0)"),
                {series, drawing, int(items.size()), undated ? 1 : 0});
    const QString table = db::quote_ident(series);
    exec_or_die(
        sys, QStringLiteral("INSERT INTO %1 VALUES ((SELECT count(*) + 1 FROM %1), ?, '轴', ?, '', '', '')").arg(table),
        {series, drawing});
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemDef& it = items[i];
        exec_or_die(sys,
                    QStringLiteral("INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, "
                                   "下偏差, 图号, 系列) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {int(i + 1), it.name, it.prefix, it.base, it.upper, it.inner_upper, it.inner_lower, it.lower,
                     drawing, series});
    }
}

}  // namespace bench
