// An outbox as years of use leave it: many sent 超差数据 rows of drawings and
// days before the given one, some of them of the same drawings and days as
// the mail a test queues, and a few unsent rows of other kinds and days.
#pragma once

#include "support/program_folder.h"

#include <QDate>
#include <QString>

// `sent` rows of 超差数据 marked sent, of drawings D0…D39 (D1 among them) on
// the days up to `last_day`, their subjects as the saver writes them; on
// last_day itself a sent row of D1. Unsent: a 群发数据 row numbered 5 and a
// 超差数据 row of drawing D7 numbered 7 on the day before last_day.
inline void fill_outbox_with_sent_mail(const QString& size_db, int sent, const QDate& last_day)
{
    const QString day = last_day.toString(Qt::ISODate);
    exec_sql(size_db, QStringLiteral(R"(
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型)
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1),
             m(i, d) AS (SELECT i, date('%2', '-' || (i % 3650) || ' days') FROM n)
        SELECT i, '李四\li@example.com', '', 'D' || (i % 40) || '超差数据(' || strftime('%m-%d', d) || ')',
               '要求值：(3)直径，实际值：10.12，超上偏差', '', 'True', d, '超差数据' FROM m;
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型) VALUES
            (1, '李四\li@example.com', '', 'D1超差数据(%3)', '已发', '', 'True', '%2', '超差数据'),
            (5, '王五\wang@example.com', '', '通知', '群发', '', 'False', '%2', '群发数据'),
            (7, '李四\li@example.com', '', 'D7超差数据(%4)', '未发', '', 'False', '%5', '超差数据');
    )")
                          .arg(sent)
                          .arg(day, last_day.toString(QStringLiteral("MM-dd")),
                               last_day.addDays(-1).toString(QStringLiteral("MM-dd")),
                               last_day.addDays(-1).toString(Qt::ISODate)));
}
