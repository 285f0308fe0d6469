// Drawings laid out as the program keeps them, in a fresh program folder.
//
// fixture::add_drawing writes one drawing of a series: the series row, its
// header and footer fields, the drawing in the archive catalogue with its
// piece count, its inspection items and its record table in sizedata.mdb
// (序号, 日期, the header fields, tab1…tabN, the footer fields).
//
// fixture::build is the drawing most tests share: series S1 with its archive
// table (审核 column included) and archive columns, two header fields and two
// footer fields, the drawing A1 with three inspection items (two numeric with
// tolerances, one text item with its value list) and records of today and of
// yesterday.
#pragma once

#include "data/db_files.h"
#include "platform/desktop/clock.h"
#include "platform/db/db.h"
#include "support/program_folder.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace fixture {

inline QDate today()
{
    return QDate(2026, 12, 15);
}
inline QString today_text()
{
    return today().toString(Qt::ISODate);
}
inline QString yesterday_text()
{
    return today().addDays(-1).toString(Qt::ISODate);
}

// Creates a table with the program's column declarations.
inline void create_table(const QString& path, const QString& table, const std::vector<db::ColumnDef>& columns)
{
    db::Connection c = fun_ml::connect(path);
    ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
    ASSERT_TRUE(c.exec(db::create_table_sql(table, columns))) << c.error().toStdString();
}

// A header or footer field of a series and its text width.
struct Field {
    QString name;
    int width = 50;
};

// An inspection item: its name, prefix, base value and limits as stored.
struct Item {
    QString name, prefix, base, upper, inner_upper, inner_lower, lower;
};

struct Drawing {
    QString series, name, number;
    int pieces = 3;
    std::vector<Field> header, footer;
    std::vector<Item> items;
};

// The columns of the drawing's record table.
inline std::vector<db::ColumnDef> record_columns(const Drawing& d)
{
    using db::JetType;
    std::vector<db::ColumnDef> out = {{QStringLiteral("序号"), JetType::Integer, 0},
                                      {QStringLiteral("日期"), JetType::DateTime, 0}};
    for (const Field& f : d.header) out.push_back({f.name, JetType::Text, f.width});
    for (std::size_t i = 1; i <= d.items.size(); ++i)
        out.push_back({QStringLiteral("tab%1").arg(i), JetType::Text, 50});
    for (const Field& f : d.footer) out.push_back({f.name, JetType::Text, f.width});
    return out;
}

// Writes the drawing; the series' header and footer fields are numbered from 1.
inline void add_drawing(const ProgramFolder& home, const Drawing& d)
{
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
    const auto run = [&c](const QString& sql, const std::vector<db::Value>& values) {
        ASSERT_TRUE(c.exec(sql, values)) << c.error().toStdString();
    };
    run(QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES (?, ?, ?)"), {d.series, d.name, d.number});
    run(QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                       "VALUES (?, ?, ?, 0, 0, 0, 0)"),
        {d.series, d.number, d.pieces});
    for (std::size_t i = 0; i < d.header.size(); ++i)
        run(QStringLiteral("INSERT INTO 检验表头 VALUES (?, ?, ?, ?, '')"),
            {int(i + 1), d.series, d.header[i].name, d.header[i].width});
    for (std::size_t i = 0; i < d.footer.size(); ++i)
        run(QStringLiteral("INSERT INTO 检验表尾 VALUES (?, ?, ?, ?, '')"),
            {int(i + 1), d.series, d.footer[i].name, d.footer[i].width});
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        const Item& it = d.items[i];
        run(QStringLiteral("INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, "
                           "图号, 系列) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {int(i + 1), it.name, it.prefix, it.base, it.upper, it.inner_upper, it.inner_lower, it.lower, d.number,
             d.series});
    }
    create_table(home.size_db(), d.number, record_columns(d));
}

inline Drawing shared_drawing()
{
    return {QStringLiteral("S1"),
            QStringLiteral("轴"),
            QStringLiteral("A1"),
            3,
            {{QStringLiteral("检验员")}, {QStringLiteral("班次")}},
            {{QStringLiteral("文件夹路径"), 255}, {QStringLiteral("审核")}},
            {{QStringLiteral("直径"), QStringLiteral("Φ"), QStringLiteral("10"), QStringLiteral("+0.1"),
              QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")},
             {QStringLiteral("长度"), QStringLiteral("L"), QStringLiteral("20"), QStringLiteral("0.2"),
              QStringLiteral("0.1"), QStringLiteral("-0.1"), QStringLiteral("-0.2")},
             {QStringLiteral("外观"), QStringLiteral("▲外观"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}}};
}

// A scratch drawing of the save road: D1 of series S1, header fields 炉号 and
// 录入, the items 直径 10 ±0.1 (inner ±0.05), 长度 20 ±0.2 (inner ±0.1) and
// the text item 外观, the footer field 审核.
inline Drawing scratch_drawing()
{
    return {QStringLiteral("S1"),
            QStringLiteral("轴"),
            QStringLiteral("D1"),
            3,
            {{QStringLiteral("炉号")}, {QStringLiteral("录入")}},
            {{QStringLiteral("审核")}},
            {{QStringLiteral("直径"), QString(), QStringLiteral("10"), QStringLiteral("0.1"), QStringLiteral("0.05"),
              QStringLiteral("-0.05"), QStringLiteral("-0.1")},
             {QStringLiteral("长度"), QString(), QStringLiteral("20"), QStringLiteral("0.2"), QStringLiteral("0.1"),
              QStringLiteral("-0.1"), QStringLiteral("-0.2")},
             {QStringLiteral("外观"), QStringLiteral("▲"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}}};
}

inline std::vector<db::ColumnDef> archive_columns()
{
    using db::JetType;
    return {{QStringLiteral("序号"), JetType::Integer, 0}, {QStringLiteral("系列"), JetType::Text, 50},
            {QStringLiteral("名称"), JetType::Text, 50},   {QStringLiteral("图号"), JetType::Text, 50},
            {QStringLiteral("图片"), JetType::Text, 255},  {QStringLiteral("图片路径"), JetType::Text, 255},
            {QStringLiteral("备注"), JetType::Text, 255},  {QStringLiteral("审核"), JetType::Text, 50}};
}

// Builds the shared drawing in the folder and fixes the clock at today 09:30.
inline void build(const ProgramFolder& home)
{
    wallclock::set_now(QDateTime(today(), QTime(9, 30)));
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');"));
    add_drawing(home, shared_drawing());
    create_table(home.system_db(), QStringLiteral("S1"), archive_columns());
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO Tablewidth VALUES
          (1, 'S1', '序号', 50, '隐藏', ''), (2, 'S1', '系列', 50, '隐藏', ''), (3, 'S1', '名称', 50, '显示', ''),
          (4, 'S1', '图号', 50, '显示', '零件号'), (5, 'S1', '图片', 255, '隐藏', ''),
          (6, 'S1', '图片路径', 255, '隐藏', ''), (7, 'S1', '备注', 255, '隐藏', ''), (8, 'S1', '审核', 50, '显示', '');
        INSERT INTO S1 VALUES
          (1, 'S1', '轴', 'A1', 'a.png;b.png;c.png', '\picture\A1', '', '王审'),
          (2, 'S1', '套筒', 'B-2', '', '', ' 备 ', NULL),
          (3, 'S1', '轴承座', 'C3', '', '', '', '王审');
        INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '套筒', 'B-2'), ('S1', '轴承座', 'C3');
        INSERT INTO 记录基础资料 VALUES (2, '新增序列', '外观', ''), (1, '外观', '良', ''), (2, '外观', '可', '');
    )"));
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO A1 VALUES
          (1, '%1', '张三', '白', '10.02', '20.25', '良', '', ''),
          (2, '%1', '张三', '白', '10.11', '19.85', '划伤', 'records/2', '李审'),
          (3, '%1', '李四', '夜', '/', '', '可', '', ''),
          (1, '%2', '李四', '夜', '9.94', '20', '良', '', '');
    )")
                                 .arg(today_text(), yesterday_text()));
}

// The colours of the shipped settings row 1.
constexpr int kAboveUpper = 255;            // 超上偏差
constexpr int kAboveInnerUpper = 8421631;   // 超上内控
constexpr int kBelowInnerLower = 16744576;  // 超下内控
constexpr int kBelowLower = 16711680;       // 超下偏差

}  // namespace fixture
