// The mail account: what an address fills in, the address and pause rules,
// and the six cells it is stored in.
#include "mail/mail_account.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "platform/mail/mail_transport.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(MailAccount, TheProviderTableHoldsElevenHostsTheTransportTakes)
{
    const auto& table = mail_account::smtp_provider_table();
    ASSERT_EQ(table.size(), 11u);
    QStringList keys;
    for (const auto& p : table) {
        QString host;
        int port = 0;
        // 25 is the port taken when a host names none, so a table entry without its own port fails
        // the next check.
        EXPECT_TRUE(mail_transport::parse_host(p.host, 25, &host, &port)) << p.host.toStdString();
        EXPECT_TRUE(port == 465 || port == 587) << p.host.toStdString();  // never a login in the clear
        // Keys are kept in lower case, while a typed domain may come in any case.
        EXPECT_EQ(p.key, p.key.toLower());
        keys << p.key;
    }
    // Two rows with the same key would shrink the list below 11.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 11);
    EXPECT_EQ(mail_account::provider_hosts().size(), 11);
    EXPECT_EQ(mail_account::provider_hosts().first(), table.front().host);
}

TEST(MailAccount, AnAddressFillsTheUserNameAndAKnownProvidersHost)
{
    const QString qq = mail_account::smtp_provider_table().front().host;
    const struct {
        const char* address;
        std::optional<QString> user, host;
    } cases[] = {
        {"zhangsan", std::nullopt, std::nullopt},                   // no "@": nothing
        {"zhangsan@", std::nullopt, std::nullopt},                  // nothing after the "@"
        {"zhangsan@qq", QStringLiteral("zhangsan"), std::nullopt},  // no second label yet
        {"zhangsan@qq.", QStringLiteral("zhangsan"), std::nullopt},
        {"zhangsan@QQ.com", QStringLiteral("zhangsan"), qq},  // any letter case
        {"zhangsan@qq.com@x", QStringLiteral("zhangsan"), qq},
        {"li.si@example.com", QStringLiteral("li.si"), std::nullopt},  // unknown domain: host untouched
        {"@qq.com", QString(), qq},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const mail_account::Fill f = mail_account::address_fill(QString::fromUtf8(c.address));
        EXPECT_EQ(f.user, c.user);
        EXPECT_EQ(f.host, c.host);
    }
}

TEST(MailAccount, AddressWarningAndFlooredPause)
{
    for (const char* quiet : {"", "a@b", "abc", "zs@qq.com"})
        EXPECT_FALSE(mail_account::address_warning(quiet)) << quiet;
    // From four characters on the form counts: one label only, a domain ending in a dot, nothing
    // before the "@", no "@" at all.
    for (const char* odd : {"ab@c", "zs@qq.", "@qq.com", "zsqq.com"})
        EXPECT_TRUE(mail_account::address_warning(odd)) << odd;

    // The number at the start is read and the rest dropped, so " 7秒" gives 7 and "abc" gives 0.
    // Rounding goes down, not towards zero: "-2.5" becomes -3. A number too large stops at
    // 2147483647, the largest 32-bit int.
    const struct {
        const char* text;
        qint64 seconds;
    } cases[] = {
        {"5.9", 5},  {"2.7", 2}, {"0", 0},     {"", 0},   {"abc", 0},
        {" 7秒", 7}, {"-2", -2}, {"-2.5", -3}, {".5", 0}, {"99999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mail_account::floored_interval(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(MailAccount, SixCellsStoredAndReadBackTheComponentLeftAlone)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    // The component is stored on its own beforehand, since save() has no field for it; a save that
    // cleared or replaced it would show below.
    ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kMailComponent, QStringLiteral("CDO")));
    // The password holds quotes, a semicolon and a comment mark, which would break or cut short an
    // SQL text they were pasted into.
    const mail_account::Account a{QStringLiteral("zs@qq.com"),       QStringLiteral("zs"),
                                  QStringLiteral("smtp.qq.com:465"), QStringLiteral("p'w\"d;--"),
                                  QStringLiteral("质检部 张三"),     QStringLiteral("4")};
    EXPECT_TRUE(mail_account::save(a));
    const mail_account::Account b = mail_account::load();
    EXPECT_EQ(QStringList({b.sender, b.user, b.host, b.password, b.name, b.interval}),
              QStringList({a.sender, a.user, a.host, a.password, a.name, a.interval}));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kMailComponent), QStringLiteral("CDO"));
    // A save that succeeds says nothing.
    EXPECT_TRUE(rec.calls.empty());

    // A write that fails half-way leaves the whole account as it was.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_row7 BEFORE UPDATE ON 颜色设置 WHEN NEW.序号 = 7 "
                                              "BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    // Address and password lie in row 6 and the pause in row 7, the row the trigger refuses.
    // Changing values in both shows whether a write to row 6 survives the failure of the other.
    mail_account::Account c = a;
    c.sender = QStringLiteral("ls@163.com");
    c.password = QStringLiteral("other");
    c.interval = QStringLiteral("9");
    EXPECT_FALSE(mail_account::save(c));
    const mail_account::Account d = mail_account::load();
    EXPECT_EQ(QStringList({d.sender, d.password, d.interval}), QStringList({a.sender, a.password, a.interval}));
}

// settings_command() puts its own path in the shell while the window is shown and empties it
// afterwards, whether the right was there or not.
TEST(MailAccount, TheSettingsButtonChecksTheRightOfItsOwnPath)
{
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    shell.window_name = QStringLiteral("分发邮件");
    shell.sub_page = QStringLiteral("超差数据");
    shell.command_path = QStringLiteral("打开");
    shell.authority = QString(125, QLatin1Char('1'));
    QStringList shown_with;
    // The path is noted at the moment of the call, because it is empty again once the command
    // returns.
    const auto show = [&] { shown_with << shell.command_path; };
    EXPECT_TRUE(mail_account::settings_command(shell, show));
    // The path is built from the window name and 设置; the sub page and the 打开 left from before play
    // no part.
    EXPECT_EQ(shown_with, QStringList{QStringLiteral("分发邮件\\设置")});
    EXPECT_TRUE(shell.command_path.isEmpty());

    // Rights count from 1 and the string from 0, hence index 42. All other rights stay set, so the
    // refusal can come from this one alone.
    shell.authority[42] = QLatin1Char('0');  // 设置 is right 43
    EXPECT_FALSE(mail_account::settings_command(shell, show));
    // Still one entry: the window was not shown a second time.
    EXPECT_EQ(shown_with.size(), 1);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("你没有操作权限")});
    EXPECT_TRUE(shell.command_path.isEmpty());
}

}  // namespace
