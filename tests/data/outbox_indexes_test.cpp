#include "data/db_files.h"
#include "data/record_tables.h"
#include "data/statements.h"
#include "platform/db/db.h"
#include "support/program_folder.h"
#include "support/table_rows.h"

#include <gtest/gtest.h>

namespace {

// The plan SQLite chooses for a statement, its detail lines joined.
QString outbox_plan(db::Connection& c, const QString& sql)
{
    const db::RowSet rs = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    EXPECT_FALSE(rs.failed()) << qPrintable(sql) << ": " << qPrintable(rs.error());
    QStringList lines;
    for (int r = 0; r < rs.recordCount(); ++r) lines << rs.text(rs.fieldCount() - 1, r);
    return lines.join(QStringLiteral(" | "));
}

// The reads of the outbox by its unsent rows: the record saver's day row and
// the number of a new row, the mail window's list of a kind and the day's
// open rows of a drawing (the keyed reads).
QStringList outbox_reads()
{
    using statement::select;
    return {
        QStringLiteral(R"(SELECT rowid FROM "mail_data" WHERE "发送状态" = ? AND "邮件类型" = ? AND "日期" = ? AND )"
                       R"("主题" = ? ORDER BY "序号" DESC, rowid DESC LIMIT 1)"),
        QStringLiteral(R"(SELECT COALESCE(MAX("序号"), 0) FROM "mail_data" WHERE "发送状态" = ? AND "邮件类型" = ?)"),
        select(QStringLiteral("mail_data"), {{QStringLiteral("发送状态"), QStringLiteral("false")},
                                             {QStringLiteral("邮件类型"), QStringLiteral("群发数据")}})
            .sql,
        select(QStringLiteral("mail_data"), {{QStringLiteral("发送状态"), QStringLiteral("false")},
                                             {QStringLiteral("邮件类型"), QStringLiteral("超差数据")},
                                             {QStringLiteral("日期"), QStringLiteral("2026-12-15")},
                                             {QStringLiteral("主题"), QStringLiteral("D1超差数据(12-15)")}})
            .sql,
    };
}

void drop_outbox_indexes(const QString& path)
{
    db::Connection c = fun_ml::connect(path);
    const db::RowSet indexes = c.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'mail_data' AND sql IS NOT "
                       "NULL"));
    for (int r = 0; r < indexes.recordCount(); ++r)
        ASSERT_TRUE(c.exec(QStringLiteral("DROP INDEX ") + db::quote_ident(indexes.text(0, r))));
}

class OutboxIndexes : public ::testing::Test {
protected:
    ProgramFolder home;
};

// A file from before the indexes gets them when the program opens it, once,
// with the rows as they were; from then on none of the reads of unsent rows
// walks the outbox or sorts what it found. A new file comes with them.
TEST_F(OutboxIndexes, OpeningGivesAnOlderOutboxItsIndexesAndTheReadsOfUnsentRowsUseThem)
{
    {
        db::Connection c = fun_ml::connect(home.size_db());
        for (const QString& sql : outbox_reads()) {
            const QString p = outbox_plan(c, sql);
            EXPECT_FALSE(p.contains(QStringLiteral("SCAN"))) << qPrintable(sql) << "\n  " << qPrintable(p);
        }
    }
    drop_outbox_indexes(home.size_db());
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型) VALUES
            (2, 'a\a@example.com', '', 'D1超差数据(12-15)', 'x', '', 'False', '2026-12-15', '超差数据'),
            (1, 'b\b@example.com', '', 'D1超差数据(12-14)', 'y', '', 'True', '2026-12-14', '超差数据'),
            (1, 'c\c@example.com', '', '通知', 'z', '', 'False', '2026-12-15', '群发数据');
    )"));
    const QString all = QStringLiteral("SELECT * FROM mail_data ORDER BY rowid");
    const QStringList before = table_rows(home.size_db(), all);
    {
        db::Connection c = fun_ml::connect(home.size_db());
        EXPECT_TRUE(outbox_plan(c, outbox_reads().at(0)).contains(QStringLiteral("SCAN")));
    }

    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
    db::Connection c = fun_ml::connect(home.size_db());
    const auto count_indexes = [&] {
        return c
            .query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                  "'mail_data'"))
            .at(0, 0)
            .toInt();
    };
    const qint64 indexes = count_indexes();
    EXPECT_GT(indexes, 0);
    for (const QString& sql : outbox_reads()) {
        const QString p = outbox_plan(c, sql);
        EXPECT_FALSE(p.contains(QStringLiteral("SCAN"))) << qPrintable(sql) << "\n  " << qPrintable(p);
        EXPECT_FALSE(p.contains(QStringLiteral("TEMP B-TREE"))) << qPrintable(sql) << "\n  " << qPrintable(p);
    }
    // The reads compare as the outbox always did: 'false' finds "False".
    EXPECT_EQ(c.query(outbox_reads().at(2), {QStringLiteral("false"), QStringLiteral("群发数据")}).recordCount(), 1);
    EXPECT_EQ(c.query(outbox_reads().at(1), {QStringLiteral("false"), QStringLiteral("超差数据")}).at(0, 0).toInt(), 2);
    c.close();
    EXPECT_EQ(table_rows(home.size_db(), all), before);

    // Once given, not again.
    ASSERT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
    c = fun_ml::connect(home.size_db());
    EXPECT_EQ(count_indexes(), indexes);
}

// A file whose outbox lacks a column the indexes name, or has no outbox at
// all, still opens: the saves tell what is wrong with it when they meet it.
TEST_F(OutboxIndexes, AnOutboxTheIndexesCannotCoverIsLeftAsItIs)
{
    exec_sql(home.size_db(), QStringLiteral(R"(
        DROP TABLE mail_data;
        CREATE TABLE mail_data (序号 INTEGER, 主题 TEXT, 内容 TEXT);
        INSERT INTO mail_data VALUES (1, 's', 'b');
    )"));
    EXPECT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
    EXPECT_EQ(table_rows(home.size_db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")),
              QStringList{"0"});
    exec_sql(home.size_db(), QStringLiteral("DROP TABLE mail_data"));
    EXPECT_TRUE(record_table::add_missing_day_indexes(home.size_db()));
}

}  // namespace
