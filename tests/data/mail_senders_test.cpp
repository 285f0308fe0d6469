#include "data/mail_senders.h"
#include "data/db_files.h"
#include "data/settings_store.h"
#include "platform/dialogs.h"
#include "support/program_folder.h"
#include "support/smtp_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MailTool : public ::testing::Test {
protected:
    // The mail account of settings rows 6 and 7, pointing at a server.
    db::RowSet account(const QString& host)
    {
        exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                                  "超下内控 = '%1', 超下偏差 = 'secret' WHERE 序号 = 6; "
                                                  "UPDATE 颜色设置 SET 超上偏差 = '质检部' WHERE 序号 = 7;")
                                       .arg(host));
        return settings_store::grid();
    }
    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST(MailAddress, PlausibilityTestOfTheEntryPanelAndTheLogin)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"a@b.c", true},  {"@b.c", false},  {"abc.de", false}, {"a@b.c.", false},
        {"a.b@c", false}, {"ab.c@d", true}, {"", false},       {"a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mail_tool::is_mail_address(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(MailAddress, RecipientAndAttachmentLists)
{
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("张三\\a@b.c;李四\\d@e.f;")),
              (QStringList{QStringLiteral("a@b.c"), QStringLiteral("d@e.f")}));
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("张三\\a@b.c\\备注")),
              QStringList{QStringLiteral("a@b.c")});
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("a@b.c")), QStringList{QString()});

    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(mail_tool::attachment_files(dir.filePath(QStringLiteral("a.txt")) + QLatin1Char(';') +
                                          dir.filePath(QStringLiteral("gone.txt"))),
              QStringList{dir.filePath(QStringLiteral("a.txt"))});
}

TEST_F(MailTool, BothProfilesSendThroughTheAccountOfTheSettings)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready());
    const db::RowSet settings = account(smtp.host_and_port());
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("A1_1215.docx"));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("report");
    f.close();

    ASSERT_TRUE(mail_tool::cdo_send_mail(settings, QStringLiteral("王五\\boss@example.com"),
                                         QStringLiteral("赵六\\copy@example.com"), QStringLiteral("A1超差数据(12-15)"),
                                         QStringLiteral("外径 10.2"),
                                         report + QStringLiteral(";") + dir.filePath(QStringLiteral("gone.docx"))));
    ASSERT_TRUE(mail_tool::jmail_send_mail(settings, QStringLiteral("王五\\boss@example.com"), QString(),
                                           QStringLiteral("群发"), QStringLiteral("正文"), QString()));
    EXPECT_TRUE(recorder.calls.empty()) << recorder.texts().join(QLatin1Char('|')).toStdString();

    const QStringList got = smtp.messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(test_smtp::header(got[0], QStringLiteral("From")), QStringLiteral("qc@example.com"));
    EXPECT_TRUE(test_smtp::header(got[0], QStringLiteral("X-RcptTo")).contains(QStringLiteral("copy@example.com")));
    EXPECT_TRUE(got[0].contains(QStringLiteral("A1_1215.docx")));  // the existing attachment, the missing one left out
    EXPECT_FALSE(got[0].contains(QStringLiteral("gone.docx")));
    EXPECT_TRUE(test_smtp::header(got[1], QStringLiteral("From")).endsWith(QStringLiteral("<qc@example.com>")));
    EXPECT_NE(test_smtp::header(got[1], QStringLiteral("From")), QStringLiteral("qc@example.com"));  // display name
    EXPECT_EQ(test_smtp::header(got[1], QStringLiteral("X-Priority")), QStringLiteral("3"));
}

TEST_F(MailTool, FailuresShowTheMessageOfTheirProfile)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);
    ASSERT_TRUE(smtp.ready());
    const db::RowSet settings = account(smtp.host_and_port());
    struct Case {
        bool cdo;
        QString recipients;
        QString kind, text, caption;
    } cases[] = {
        {true, ";", "message", "错误! 收信人地址未填写", dialogs::program_caption()},
        {true, "王五 boss@example.com", "message", "其他错误!（超时、附件太大、邮箱已满） ",
         dialogs::program_caption()},
        {true, "无名\\nobody@example.com", "notice", " 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务",
         "请改正再发"},
        {false, "无名\\nobody@example.com", "notice", "有收件邮件地址不存在\r或发件人的用户名或密码错误或未开IMTP服务",
         "请改正再发"},
        {false, ";", "notice", "没有收件人", "提示"},
    };
    for (const Case& c : cases) {
        recorder.clear();
        const bool sent = c.cdo ? mail_tool::cdo_send_mail(settings, c.recipients, QString(), "s", "b", QString())
                                : mail_tool::jmail_send_mail(settings, c.recipients, QString(), "s", "b", QString());
        EXPECT_FALSE(sent) << c.recipients.toStdString();
        ASSERT_EQ(recorder.calls.size(), 1u) << c.recipients.toStdString();
        EXPECT_EQ(recorder.calls[0].kind, c.kind);
        EXPECT_EQ(recorder.calls[0].text, c.text);
        EXPECT_EQ(recorder.calls[0].caption, c.caption);
        if (c.kind == QLatin1String("notice")) {
            EXPECT_EQ(recorder.calls[0].timeout_ms, 3000);
        }
    }
    EXPECT_TRUE(smtp.messages().isEmpty());

    // A server that is not there.
    recorder.clear();
    const db::RowSet gone = account(QStringLiteral("127.0.0.1:%1").arg(test_smtp::free_port()));
    EXPECT_FALSE(
        mail_tool::cdo_send_mail(gone, QStringLiteral("王五\\boss@example.com"), QString(), "s", "b", QString()));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("网络未连接! "));
}

TEST_F(MailTool, SentMarkAndComponentSwitchWriteOnlyTheirRow)
{
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO mail_data (序号, 收件人, 主题, 内容, 发送状态, 日期, 邮件类型) VALUES
          (1, 'x', 'A', 'c', 'False', '2026-12-15', '超差数据'),
          (2, 'x', 'B', 'c', 'False', '2026-12-15', '群发数据');
    )"));
    EXPECT_TRUE(mail_tool::set_mail_sent(QStringLiteral("群发数据"), 2));
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("超差数据"), 2));   // the type must match too
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("超差数据"), 99));  // deleted meanwhile
    db::Connection c = fun_ml::connect(home.size_db());
    db::RowSet rs = c.query(QStringLiteral("SELECT 发送状态 FROM mail_data ORDER BY 自动编号"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("False"));
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("True"));

    EXPECT_TRUE(mail_tool::repair_mail_component(QString()));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kMailComponent), QString());
    EXPECT_TRUE(mail_tool::repair_mail_component(QStringLiteral("CDO")));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kMailComponent), QStringLiteral("CDO"));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kSendInterval), QStringLiteral("3"));
    EXPECT_TRUE(recorder.calls.empty());

    exec_sql(home.size_db(), QStringLiteral("DROP TABLE mail_data"));
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("群发数据"), 2));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("请不要更改数据库"));
}

}  // namespace
