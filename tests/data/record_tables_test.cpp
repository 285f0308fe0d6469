#include "data/record_tables.h"
#include "data/db_files.h"
#include "platform/db/db.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using db::ColumnDef;
using db::JetType;

std::vector<ColumnDef> record_columns()
{
    return {{QStringLiteral("序号"), JetType::Integer},  {QStringLiteral("日期"), JetType::DateTime},
            {QStringLiteral("炉号"), JetType::Text, 50}, {QStringLiteral("tab1"), JetType::Text, 50},
            {QStringLiteral("tab2"), JetType::Text, 50}, {QStringLiteral("审核"), JetType::Text, 50}};
}

// The plan SQLite chooses for a statement, its detail lines joined.
QString plan(db::Connection& c, const QString& sql)
{
    const db::RowSet rs = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    EXPECT_FALSE(rs.failed()) << qPrintable(sql) << ": " << qPrintable(rs.error());
    QStringList lines;
    for (int r = 0; r < rs.recordCount(); ++r) lines << rs.text(rs.fieldCount() - 1, r);
    return lines.join(QStringLiteral(" | "));
}

// The statement forms by which the saves, the modify and audit, the key check,
// the record pick, the record window and the search pick a drawing's records.
const char* kRecordReads[] = {
    R"(SELECT COUNT(*) FROM %1 WHERE "日期" = ?)",
    R"(SELECT "审核" FROM %1 WHERE "日期" = ?)",
    R"(SELECT "审核" FROM %1 WHERE "日期" = ? AND "序号" = ?)",
    R"(SELECT * FROM %1 WHERE "序号" = ? AND "日期" = ?)",
    R"(SELECT * FROM %1 WHERE "日期" = ? ORDER BY "序号")",
    R"(SELECT * FROM %1 WHERE "日期" >= ? AND "日期" <= ?)",
    R"(UPDATE %1 SET "tab1" = ? WHERE rowid = (SELECT rowid FROM %1 WHERE "序号" = ? AND "日期" = ? ORDER BY rowid LIMIT 1))",
};

class RecordTables : public ::testing::Test {
protected:
    ProgramFolder home;
};

TEST_F(RecordTables, EveryReadOfADayOrOfOneRecordUsesTheIndex)
{
    db::Connection c = fun_ml::connect(home.size_db());
    ASSERT_TRUE(record_table::create(c, QStringLiteral("D1"), record_columns()));
    // An older table whose 日期 is text compared the JET way: the index takes the
    // column's collation, so the table's own comparisons still use it.
    std::vector<ColumnDef> text_date = record_columns();
    text_date[1] = {QStringLiteral("日期"), JetType::Text, 10};
    ASSERT_TRUE(c.exec(db::create_table_sql(QStringLiteral("D2"), text_date)));
    ASSERT_TRUE(c.exec(db::create_table_sql(QStringLiteral("D3"), record_columns())));  // stays without
    c.close();
    ASSERT_EQ(record_table::add_missing_day_indexes(home.size_db()), std::optional<int>(2));

    db::Connection r = fun_ml::connect(home.size_db());
    ASSERT_TRUE(r.exec(QStringLiteral("DROP INDEX \"D3#日期序号\"")));
    for (const char* form : kRecordReads) {
        for (const char* table : {"D1", "D2"}) {
            const QString p = plan(r, QString::fromUtf8(form).arg(db::quote_ident(QString::fromUtf8(table))));
            EXPECT_TRUE(p.contains(QStringLiteral("INDEX \"%1#日期序号\"").arg(table)) ||
                        p.contains(QStringLiteral("INDEX %1#日期序号").arg(table)))
                << table << ": " << form << "\n  " << qPrintable(p);
            EXPECT_FALSE(p.contains(QStringLiteral("SCAN TABLE"))) << table << ": " << form << "\n  " << qPrintable(p);
        }
        // The same statement on a table without the index reads it whole.
        EXPECT_TRUE(plan(r, QString::fromUtf8(form).arg(QStringLiteral("\"D3\""))).contains(QStringLiteral("SCAN")))
            << form;
    }
}

// Whether a day is audited is answered from the audit index alone, on a
// table made with it and on an older one that got it at opening; a table
// without 审核 gets none.
TEST_F(RecordTables, TheAuditedDayIsFoundThroughTheAuditIndex)
{
    db::Connection c = fun_ml::connect(home.size_db());
    ASSERT_TRUE(record_table::create(c, QStringLiteral("D1"), record_columns()));
    ASSERT_TRUE(c.exec(db::create_table_sql(QStringLiteral("D2"), record_columns())));
    std::vector<ColumnDef> unaudited = record_columns();
    unaudited.pop_back();
    ASSERT_TRUE(record_table::create(c, QStringLiteral("D3"), unaudited));
    c.close();
    ASSERT_EQ(record_table::add_missing_day_indexes(home.size_db()), std::optional<int>(1));

    db::Connection r = fun_ml::connect(home.size_db());
    EXPECT_EQ(r.query(QStringLiteral("PRAGMA index_list(\"D3\")")).recordCount(), 1);
    const QString audited = QStringLiteral("SELECT 1 FROM %1 WHERE \"日期\" = ? AND %2 LIMIT 1");
    for (const char* table : {"D1", "D2"}) {
        const QString t = db::quote_ident(QString::fromUtf8(table));
        const QString p = plan(r, audited.arg(t, record_table::kAuditedCondition));
        EXPECT_TRUE(p.contains(QStringLiteral("%1#审核").arg(table))) << table << "\n  " << qPrintable(p);
        EXPECT_EQ(r.query(QStringLiteral("PRAGMA index_list(%1)").arg(t)).recordCount(), 2) << table;
        ASSERT_TRUE(r.exec(QStringLiteral("INSERT INTO %1 (序号, 日期, 审核) VALUES (1, '2026-12-14', NULL), "
                                          "(2, '2026-12-14', ''), (1, '2026-12-15', ''), (2, '2026-12-15', ' 张三')")
                               .arg(t)));
        const auto is_audited = [&](const char* day) {
            return !r.query(audited.arg(t, record_table::kAuditedCondition), {QString::fromUtf8(day)}).isEmpty();
        };
        EXPECT_FALSE(is_audited("2026-12-14")) << table;
        EXPECT_TRUE(is_audited("2026-12-15")) << table;
        EXPECT_FALSE(is_audited("2026-12-16")) << table;
        ASSERT_TRUE(
            r.exec(QStringLiteral("UPDATE %1 SET 审核 = 'Admin' WHERE 日期 = '2026-12-14' AND 序号 = 1").arg(t)));
        EXPECT_TRUE(is_audited("2026-12-14")) << table;
    }
    // Once given, it is not given again.
    r.close();
    EXPECT_EQ(record_table::add_missing_day_indexes(home.size_db()), std::optional<int>(0));
    EXPECT_EQ(fun_ml::connect(home.size_db()).query(QStringLiteral("PRAGMA index_list(\"D2\")")).recordCount(), 2);
}

TEST_F(RecordTables, OpeningAddsTheIndexToOlderRecordTablesOnly)
{
    exec_sql(home.size_db(), db::create_table_sql(QStringLiteral("D1"), record_columns()) + QStringLiteral(R"(;
        INSERT INTO "D1" VALUES (1, '2026-12-15', 'L1', '10.01', '/', ''), (2, '2026-12-15', 'L1', '9.99', '/', '张三');
        CREATE TABLE "笔记" ("名称" TEXT, "日期" TEXT);
    )"));
    db::Connection c = fun_ml::connect(home.size_db());
    const auto columns_before = db::table_columns(c, QStringLiteral("D1"));
    const db::RowSet rows_before = c.query(QStringLiteral("SELECT * FROM \"D1\" ORDER BY rowid"));
    c.close();

    EXPECT_EQ(record_table::add_missing_day_indexes(home.size_db()), std::optional<int>(1));
    EXPECT_EQ(record_table::add_missing_day_indexes(home.size_db()), std::optional<int>(0));  // once only

    db::Connection after = fun_ml::connect(home.size_db());
    EXPECT_EQ(record_table::has_day_index(after, QStringLiteral("D1")), std::optional<bool>(true));
    // Neither the outbox (which has indexes of its own) nor a table that is not a record table gets a day index.
    EXPECT_EQ(record_table::has_day_index(after, QStringLiteral("mail_data")), std::optional<bool>(false));
    EXPECT_EQ(after.query(QStringLiteral("PRAGMA index_list(\"笔记\")")).recordCount(), 0);
    const auto columns_after = db::table_columns(after, QStringLiteral("D1"));
    ASSERT_TRUE(columns_before && columns_after);
    ASSERT_EQ(columns_after->size(), columns_before->size());
    for (std::size_t i = 0; i < columns_after->size(); ++i) {
        EXPECT_EQ((*columns_after)[i].name, (*columns_before)[i].name);
        EXPECT_EQ((*columns_after)[i].type, (*columns_before)[i].type);
        EXPECT_EQ((*columns_after)[i].length, (*columns_before)[i].length);
    }
    const db::RowSet rows_after = after.query(QStringLiteral("SELECT * FROM \"D1\" ORDER BY rowid"));
    ASSERT_EQ(rows_after.recordCount(), rows_before.recordCount());
    for (int r = 0; r < rows_after.recordCount(); ++r)
        for (int f = 0; f < rows_after.fieldCount(); ++f) EXPECT_EQ(rows_after.at(f, r), rows_before.at(f, r));
    EXPECT_EQ(after.query(QStringLiteral("PRAGMA integrity_check")).text(0, 0), QStringLiteral("ok"));
}

TEST_F(RecordTables, CreationMakesTableAndIndexTogetherOrNeither)
{
    db::Connection c = fun_ml::connect(home.size_db());
    // A name that another object holds does not stop the index.
    ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE \"D2#日期序号\" (x)")));
    ASSERT_TRUE(record_table::create(c, QStringLiteral("D2"), record_columns()));
    EXPECT_EQ(record_table::has_day_index(c, QStringLiteral("D2")), std::optional<bool>(true));

    // A column list the database refuses leaves nothing behind.
    std::vector<ColumnDef> twice = record_columns();
    twice.push_back({QStringLiteral("炉号"), JetType::Text, 50});
    EXPECT_FALSE(record_table::create(c, QStringLiteral("D3"), twice));
    EXPECT_EQ(db::table_exists(c, QStringLiteral("D3")), std::optional<bool>(false));
    EXPECT_TRUE(c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = 'D3'")).isEmpty());

    // Fixed and reserved names are never made.
    for (const char* name : {"mail_data", "MAIL_DATA", "sqlite_x", " "})
        EXPECT_FALSE(record_table::create(c, QString::fromUtf8(name), record_columns())) << name;
}

}  // namespace
