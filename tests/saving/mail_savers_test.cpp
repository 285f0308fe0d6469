/*
 * Checks the savers of the 分发邮件 window, which store mails in the size database and recipients in
 * the system database, and the password reset that relies on those recipients. MailSavers prepares
 * shell, cells and view, calls the saver for an add or a modify, and lets the tests compare the
 * outcome, the recorded dialogs and the stored rows. ResetFixture adds operators, scripted answers
 * and resets, and ResetRoads runs one listed sequence of steps per test before asking for a reset.
 * Within a test the databases keep what earlier steps stored, so the order of steps and of looped
 * cases counts.
 */
#include "saving/mail_savers.h"

#include "admin/operators.h"
#include "data/db_files.h"
#include "data/reset_addresses.h"
#include "entry/fake_panel.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "quickentry/pick_commit.h"
#include "startup/login.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/table_rows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// The order is that of the columns of mail_data, with the caption (1) at index 0. Refusal notices
// quote these texts, as in 【(2)收件人】没有录入数据, so a changed caption changes the expected notices too.
const QStringList kMailCaptions = {"(1)序号", "(2)收件人",   "(3)抄送", "(4)主题",     "(5)内容",
                                   "(6)附件", "(7)发送状态", "(8)日期", "(9)邮件类型", "(10)自动编号"};
// The six columns of mail_man_set in their stored order. The address is therefore cell 3 and the
// remark cell 5.
const QStringList kPeopleCaptions = {"(1)序号",       "(2)工作部门", "(3)收件人姓名",
                                     "(4)收件人邮箱", "(5)接收数据", "(6)备注"};

// Two unsent 群发数据 mails (autonumbers 7 and 8, both 序号 1) and two
// recipients, one of them with a quote in its address.
class MailSavers : public ::testing::Test {
protected:
    // Each test starts from the same three mails and two recipients. Expected positions and
    // autonumbers in the tests are counted from these rows.
    void SetUp() override
    {
        // New mails are stored with today's date, so the clock is fixed to make 2024-03-05 the
        // expected value.
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // The third mail is a 超差数据 mail with autonumber 9. It is at index 2 when the outbox is
        // read by autonumber, and the next mail stored gets autonumber 10.
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO mail_data VALUES (1, '甲\a@x.cn', '', '旧', '正文', '', 'False', '2024-03-01', '群发数据', 7);
            INSERT INTO mail_data VALUES (1, '乙\b@x.cn', '', '旧2', '正文', '', 'False', '2024-03-01', '群发数据', 8);
            INSERT INTO mail_data VALUES (1, '丙\c@x.cn', '', 'P1超差数据(03-01)', '记录', '', 'False', '2024-03-01', '超差数据', 9);
        )"));
        // The doubled quotes are SQL escaping: the name and the address of the second recipient
        // each hold a single quote. A saver that pasted such text unescaped into its SQL would
        // fail on this row.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zhang@x.cn', 'S1', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '李''四', 'li''s@x.cn', '', '');
        )"));
        // Attachments must exist on disk to be accepted. One name has a blank and Chinese
        // characters, so the path handling is tested with more than plain names.
        touch(files.filePath(QStringLiteral("报告 1.pdf")));
        touch(files.filePath(QStringLiteral("b.txt")));
    }
    // The fixed time is set through a free function and outlives the fixture, so it is replaced by
    // an invalid QDateTime before the next test runs.
    void TearDown() override { wallclock::set_now(QDateTime()); }
    // ASSERT_TRUE returns from this function only, not from its caller. As the calls come from
    // SetUp, GoogleTest still skips the test body after such a failure.
    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Builds a new administrator shell on each call, so whatever an earlier step left in the shell
    // is gone. Settings such as the picked key must therefore be made after this call.
    void at(const QString& page, EntryMode mode)
    {
        shell = test_shell::admin(QStringLiteral("分发邮件"), page,
                                  mode == EntryMode::Add ? QStringLiteral("新增") : QStringLiteral("修改"));
        shell.mode = mode;
        // The flag is read here and nowhere else, so switching it takes effect with the next add
        // or modify. Only department, name and role are replaced; the rest of the shell stays as
        // built for the administrator.
        if (department_manager) {
            shell.operator_department = QStringLiteral("质检");
            shell.operator_name = QStringLiteral("王经理");
            shell.role = QStringLiteral("部门管理员");
        }
        const bool people = page == QStringLiteral("人员管理");
        // The count must match the captions chosen on the next line, six for recipients and ten
        // for mails.
        shell.entry_cell_count = people ? 6 : 10;
        cells.captions = people ? kPeopleCaptions : kMailCaptions;
    }
    // Runs one add on the given page. lines is the number of rows the list is said to show, which
    // lets a test tell a number taken from the database from one taken from the list.
    saving::SaveOutcome add(const QString& page, QStringList row, int lines)
    {
        at(page, EntryMode::Add);
        // A fresh view drops the line selected by an earlier modify.
        view = saving::WindowView{};
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        // The saver receives this copy by reference and writes the values it sets itself into it.
        // Keeping it as a member lets a test read them after the call.
        saved_row = row;
        return saving::save_mail_data(ctx, saved_row);
    }
    // Runs one modify. For recipients picked_key is the address stored before the change, while
    // texts holds the new values. With selected set to false the view has no picked line at all.
    saving::SaveOutcome modify(const QString& page, const QStringList& texts, const QString& picked_key,
                               bool selected = true)
    {
        at(page, EntryMode::Modify);
        shell.picked_key = picked_key;
        view = saving::WindowView{};
        // The picked line shows its position "x".
        QStringList line = texts;
        // The marker x is neither the typed nor the stored number, so a test can see that the
        // position of the line was kept and not rewritten. The check for an empty row guards the
        // access to index 0.
        if (!line.isEmpty()) line[0] = QStringLiteral("x");
        if (selected) view.selected = saving::ListRow{line, {}};
        cells.texts = texts;
        saving::SaveContext ctx{shell, cells, view};
        return saving::mail_data_change(ctx);
    }
    // Gives each row as one text with its columns joined by a vertical bar, so a whole row can be
    // compared at once.
    QStringList rows(const QString& path, const QString& sql) { return table_rows(path, sql, QString()); }
    // Sorted by autonumber, so a newly added mail is last and the seeded mails keep the indexes 0
    // to 2.
    QStringList outbox() { return rows(home.size_db(), "SELECT * FROM mail_data ORDER BY 自动编号"); }
    // The rowid breaks ties between equal 序号, which keeps the order of the rows fixed when two
    // snapshots are compared.
    QStringList people() { return rows(home.system_db(), "SELECT * FROM mail_man_set ORDER BY 序号, rowid"); }
    // The text of the latest dialog, or an empty text when none was recorded.
    QString notice() const { return seen.last() ? seen.last()->text : QString(); }

    ProgramFolder home;
    QTemporaryDir dir;
    // Built from dir.path(), so dir must stay declared before it: members are initialised in the
    // order of their declaration.
    QDir files{dir.path()};
    ShellState shell;
    bool department_manager = false;  // the session of a 部门管理员 of 质检 instead of the administrator's
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList saved_row;
    // Collects the dialogs of the savers so that tests can check their text, caption, style and
    // timeout. Its yes_no list holds the answers to coming questions.
    dialogs::Recorder seen;
};

// Each of the eight rows breaks one rule. The last two use an address that is already stored, and
// the final one differs from it only in upper case, so addresses are compared without regard to
// case.
TEST_F(MailSavers, AddRefusalsStoreNothing)
{
    const QString held = QStringLiteral("zhang@x.cn");
    struct Case {
        const char* page;
        QStringList row;
        QString text;
        QString caption;  // empty: the program's
        int timeout_ms;
    } cases[] = {
        {"超差数据",
         {"", "a\\a@x.cn", "", "主题", "内容", "", "", "", "超差数据", ""},
         "【超差数据】记录由程序自动生成，不能人为添加记录，只可修改(加附件)",
         "发邮件请在【群发数据】录入",
         5000},
        {"群发数据", {"", "", "", "主题", "内容", "", "", "", "群发数据", ""}, "【(2)收件人】没有录入数据", "", 1200},
        {"群发数据",
         {"", "a\\a@x.cn", "", "", "内容", "", "", "", "群发数据", ""},
         "【(4)主题】没有录入数据",
         "",
         1200},
        {"群发数据",
         {"", "a\\a@x.cn", "", "主题", "", "", "", "", "群发数据", ""},
         "【(5)内容】没有录入数据",
         "",
         1200},
        {"人员管理", {"", "", "王五", "w@x.cn", "", ""}, "【(2)工作部门】没有录入数据", "", 1200},
        {"人员管理", {"", "质检", "王五", "", "", ""}, "【(4)收件人邮箱】没有录入数据", "", 1200},
        {"人员管理", {"", "质检", "王五", held, "", ""}, held + "邮箱已录入，不能导入本行数据", "", 2500},
        {"人员管理", {"", "质检", "王五", "LI'S@x.cn", "", ""}, "LI'S@x.cn邮箱已录入，不能导入本行数据", "", 2500},
    };
    // One snapshot before the loop is enough: no case may store anything, so the comparison after
    // the loop covers the eight cases together.
    const QStringList mails = outbox(), recipients = people();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The recorder is emptied for each case, so the size of 1 checked below means exactly one
        // dialog for this refusal.
        seen.clear();
        EXPECT_EQ(add(QString::fromUtf8(c.page), c.row, 3).result, SaveResult::Refused);
        ASSERT_EQ(seen.calls.size(), 1u);
        EXPECT_EQ(notice(), c.text);
        EXPECT_EQ(seen.last()->caption, c.caption.isEmpty() ? dialogs::program_caption() : c.caption);
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms);
    }
    EXPECT_EQ(outbox(), mails);
    EXPECT_EQ(people(), recipients);
}

// Whatever the row carries in 序号, 发送状态, 日期 and 邮件类型, the mail is
// stored as a new unsent bulk mail of today, numbered after the bulk mails
// stored, and its line shows the autonumber the database gave it.
TEST_F(MailSavers, NewBulkMailShowsItsOwnAutonumber)
{
    // Leaves a single bulk mail, with 序号 1. The add below reports a list of 0 lines, so the
    // expected 序号 2 can only come from the stored rows.
    exec_sql(home.size_db(), "DELETE FROM mail_data WHERE 自动编号 = 8");
    // Several attachments are kept in one cell, separated by semicolons.
    const QString attachments = files.filePath("报告 1.pdf") + ";" + files.filePath("b.txt");
    // The typed values must give way to the saver's own: 99 becomes 2, True becomes False,
    // 1999-01-01 becomes 2024-03-05, the empty type becomes 群发数据 and 123 becomes 10.
    const saving::SaveOutcome out =
        add(QStringLiteral("群发数据"),
            {"99", "甲\\a@x.cn", "", "通知", "内容", attachments, "True", "1999-01-01", "", "123"}, 0);
    ASSERT_EQ(out.result, SaveResult::Saved) << notice().toStdString();
    EXPECT_TRUE(seen.calls.empty());
    const QStringList stored = outbox();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.last(), "2|甲\\a@x.cn||通知|内容|" + attachments + "|False|2024-03-05|群发数据|10");
    EXPECT_EQ(out.list_change, ListChange::Append);
    EXPECT_EQ(out.row.texts.join('|'), "2|甲\\a@x.cn||通知|内容|" + attachments + "|False|2024-03-05|群发数据|10");
    EXPECT_EQ(saved_row.value(0), "2") << "the caller sees the positions the saver set";
}

// Only the received series and the remark are left blank, and neither is required. The quotes in
// name and address must reach the table unchanged, and the 序号 is 3 after the two seeded
// recipients.
TEST_F(MailSavers, RecipientWithoutReceivedSeriesAndRemark)
{
    const saving::SaveOutcome out = add(QStringLiteral("人员管理"), {"", "质检", "王'五", "w'u@x.cn", "", ""}, 2);
    ASSERT_EQ(out.result, SaveResult::Saved) << notice().toStdString();
    EXPECT_EQ(people().last(), "3|质检|王'五|w'u@x.cn||");
    EXPECT_EQ(out.row.texts.join('|'), "3|质检|王'五|w'u@x.cn||");
}

// Attachments are kept only as absolute paths of existing regular files.
TEST_F(MailSavers, AttachmentsThatCannotBeSentRefuseTheMail)
{
    const QString good = files.filePath("b.txt");
    // The second list has an empty entry between two semicolons, which is skipped. Refused are
    // relative paths, even where the file exists, a file that is gone and a folder. In a mixed
    // list only the unusable entry is named.
    const struct {
        QString list;
        QString named;  // the entry the notice names; empty: accepted
    } cases[] = {
        {good, ""},
        {good + ";;" + files.filePath("报告 1.pdf"), ""},
        {"b.txt", "b.txt"},
        {good + ";" + files.filePath("gone.txt"), files.filePath("gone.txt")},
        {dir.path(), dir.path()},
        {"../" + good, "../" + good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        // The check is called on its own first and then through the saver, so a failure shows
        // whether the rule or its use in the save is wrong.
        EXPECT_EQ(saving::unusable_attachment(c.list), c.named.isEmpty() ? std::nullopt : std::optional(c.named));
        seen.clear();
        const saving::SaveOutcome out =
            add(QStringLiteral("群发数据"), {"", "甲\\a@x.cn", "", "通知", "内容", c.list, "", "", "", ""}, 2);
        if (c.named.isEmpty()) {
            EXPECT_EQ(out.result, SaveResult::Saved);
            continue;
        }
        EXPECT_EQ(out.result, SaveResult::Refused);
        // Cells count from 0, so 5 is the cell captioned (6)附件.
        EXPECT_EQ(out.focus_cell, 5);
        EXPECT_TRUE(notice().endsWith(c.named)) << notice().toStdString();
    }
    // Three seeded mails plus the two accepted cases.
    EXPECT_EQ(outbox().size(), 5) << "only the two usable lists were stored";

    // A modify of a 超差数据 mail (adding attachments) follows the same rule.
    seen.clear();
    // The cells repeat the stored mail with autonumber 9, except for the relative attachment path,
    // so that path is the only reason left for a refusal.
    const QStringList mail = {"1",        "丙\\c@x.cn", "",           "P1超差数据(03-01)", "记录",
                              "gone.txt", "False",      "2024-03-01", "超差数据",          "9"};
    EXPECT_EQ(modify(QStringLiteral("超差数据"), mail, "9").result, SaveResult::Refused);
    EXPECT_TRUE(notice().endsWith("gone.txt"));
    // Field 5 of the joined row is the attachment column. It was empty before and must still be,
    // as a refused modify writes nothing.
    EXPECT_EQ(outbox().at(2).section('|', 5, 5), "");
}

// Recipients in copy and attachments may be changed on a 超差数据 mail, while its 序号 and autonumber
// stay.
TEST_F(MailSavers, ModifyAToleranceMailKeepsItsNumbers)
{
    const QString att = files.filePath("b.txt");
    // The cell says 序号 5 although 1 is stored. The row read back below must still begin with 1, so
    // the typed position is not written.
    const QStringList mail = {"5", "丙\\c@x.cn", "丁\\d@x.cn", "P1超差数据(03-01)", "记录",
                              att, "False",      "2024-03-01", "超差数据",          "9"};
    const saving::SaveOutcome out = modify(QStringLiteral("超差数据"), mail, "9");
    ASSERT_EQ(out.result, SaveResult::Saved) << notice().toStdString();
    EXPECT_EQ(outbox().at(2), "1|丙\\c@x.cn|丁\\d@x.cn|P1超差数据(03-01)|记录|" + att + "|False|2024-03-01|超差数据|9");
    EXPECT_EQ(out.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(out.row.text(5), att);
    // Had the saver put the typed 5 or the stored 1 into the list row, the marker x set by modify
    // would be lost.
    EXPECT_EQ(out.row.text(0), "x") << "the line keeps its position";
}

// A modify is refused when its target cannot be settled, or when the new address belongs to
// another recipient. In each case exactly one notice is shown and both tables stay as they were.
TEST_F(MailSavers, ModifyRefusals)
{
    const QString pick_first = QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存");
    const QStringList mail = {"1", "甲\\a@x.cn", "", "新", "正文", "", "False", "2024-03-01", "群发数据", "7"};
    // The two variants change only cell 9, the autonumber: one has none, the other names a mail
    // that exists but has a different type than the page.
    QStringList no_autonumber = mail;
    no_autonumber[9] = "";
    QStringList other_type = mail;
    other_type[9] = "9";  // a 超差数据 mail, not one of this page
    struct Case {
        const char* name;
        const char* page;
        QStringList cells;
        QString key;
        bool selected;
        QString text;
        int timeout_ms;
        int focus;
    } cases[] = {
        {"no autonumber", "群发数据", no_autonumber, "", true, "原选择数据修改已完成，继续修改请重新选择待更改数据",
         3000, -1},
        {"mail of another page", "群发数据", other_type, "", true, pick_first, 3000, -1},
        {"no picked line", "群发数据", mail, "", false, pick_first, 3000, -1},
        {"address of another",
         "人员管理",
         {"1", "质检", "张三", "li's@x.cn", "", ""},
         "zhang@x.cn",
         true,
         "li's@x.cn邮箱已录入，请保证邮箱唯一",
         1500,
         2},
        {"recipient gone",
         "人员管理",
         {"1", "质检", "张三", "new@x.cn", "", ""},
         "gone@x.cn",
         true,
         pick_first,
         3000,
         -1},
    };
    // Taken before the loop and compared after it, as none of the refusals may write.
    const QStringList mails = outbox(), recipients = people();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const saving::SaveOutcome out = modify(QString::fromUtf8(c.page), c.cells, c.key, c.selected);
        EXPECT_EQ(out.result, SaveResult::Refused);
        // The value -1 stands for no cell: where the picked line itself is the problem, there is
        // no cell to go back to.
        EXPECT_EQ(out.focus_cell, c.focus);
        ASSERT_EQ(seen.calls.size(), 1u);
        EXPECT_EQ(notice(), c.text);
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms);
    }
    EXPECT_EQ(outbox(), mails);
    EXPECT_EQ(people(), recipients);
}

// The first modify keeps the address, which must not count as a duplicate of the row's own. The
// second gives a new address and still finds the row, because the picked key carries the old one.
TEST_F(MailSavers, ModifyARecipientKeepingOrChangingItsAddress)
{
    ASSERT_EQ(modify(QStringLiteral("人员管理"), {"1", "质检", "李四", "li's@x.cn", "S1;S2", "备"}, "li's@x.cn").result,
              SaveResult::Saved)
        << notice().toStdString();
    // The cell carried 序号 1 while the row holds 2, and 2 must remain. The quote in the name is
    // gone because the name was changed.
    EXPECT_EQ(people().at(1), "2|质检|李四|li's@x.cn|S1;S2|备") << "序号 is never written";
    ASSERT_EQ(modify(QStringLiteral("人员管理"), {"2", "生产", "李四", "li@x.cn", "", ""}, "li's@x.cn").result,
              SaveResult::Saved);
    EXPECT_EQ(people().at(1), "2|生产|李四|li@x.cn||");
}

// 忘了密码 mails an operator's new password to the recipient row of his
// department and name: such a row is the administrator's to write. Rows that
// name no operator are written by anyone with the right, as before.
TEST_F(MailSavers, ARecipientRowOfAnOperatorIsWrittenOnlyByTheAdministrator)
{
    // Makes an operator with the department and name of the first seeded recipient, so that this
    // row now belongs to an operator. The second recipient still names none.
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("zs-pw"));
    const QString refusal = QStringLiteral("本命令需系统管理员才可操作");
    const QString people_page = QStringLiteral("人员管理");
    // Holds for the whole loop below, since each add and modify reads the flag when it builds its
    // shell.
    department_manager = true;
    // The save is kept as a function so that it runs inside the loop, after the rows before it
    // have been read.
    struct Case {
        const char* what;
        std::function<saving::SaveOutcome()> save;
        SaveResult result;
    };
    // The refused cases show that names match despite a trailing blank or a difference in case, as
    // with admin for Admin. They also show that a modify is judged by the row it would leave as
    // well as by the row it starts from. The order matters: the last case picks the second
    // recipient by the address that the refused fourth case must have left in place.
    const std::vector<Case> cases = {
        {"a new row of the administrator",
         [&] {
             return add(people_page, {"", "系统管理", "Admin", "evil@x.cn", "", ""}, 2);
         },
         SaveResult::Refused},
        {"a new row of an operator, a blank after the name",
         [&] {
             return add(people_page, {"", "质检", "张三 ", "evil2@x.cn", "", ""}, 2);
         },
         SaveResult::Refused},
        {"the row of an operator changed to another address",
         [&] {
             return modify(people_page, {"1", "质检", "张三", "evil@x.cn", "S1", ""}, "zhang@x.cn");
         },
         SaveResult::Refused},
        {"a row of no operator turned into the administrator's",
         [&] {
             return modify(people_page, {"2", "系统管理", "admin", "li's@x.cn", "", ""}, "li's@x.cn");
         },
         SaveResult::Refused},
        {"a new row of no operator",
         [&] {
             return add(people_page, {"", "质检", "王五", "w@x.cn", "", ""}, 2);
         },
         SaveResult::Saved},
        {"a row of no operator changed",
         [&] {
             return modify(people_page, {"2", "质检", "李四", "li@x.cn", "", "备"}, "li's@x.cn");
         },
         SaveResult::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again for each case, because the last two are allowed to change the table.
        const QStringList before = people();
        seen.clear();
        EXPECT_EQ(c.save().result, c.result);
        if (c.result == SaveResult::Refused) {
            EXPECT_EQ(seen.texts(), QStringList{refusal});
            EXPECT_EQ(people(), before);
        }
    }

    // The same two kinds of write that were refused above now pass, and only the role of the
    // session differs.
    department_manager = false;
    ASSERT_EQ(add(people_page, {"", "系统管理", "Admin", "admin@x.cn", "", ""}, 3).result, SaveResult::Saved);
    ASSERT_EQ(modify(people_page, {"1", "质检", "张三", "zhang3@x.cn", "S1", ""}, "zhang@x.cn").result,
              SaveResult::Saved);

    // The reset mails the administrator's new password to his own row only.
    test_operators::ResetMails mails(home);
    const QString admin_department = QStringLiteral("系统管理"), admin = QStringLiteral("Admin");
    // This address was refused in the loop and so is in no row, which means the reset must not
    // send to it.
    EXPECT_EQ(mails.reset(admin_department, admin, QStringLiteral("evil@x.cn")), login::ResetOutcome::NotSent);
    EXPECT_EQ(mails.reset(admin_department, admin, QStringLiteral("admin@x.cn")), login::ResetOutcome::Sent);
    // Each mail is noted as the operator's name and the address joined by a backslash. The single
    // entry shows that the refused reset before it mailed nothing.
    EXPECT_EQ(mails.mailed, QStringList{QStringLiteral("Admin\\admin@x.cn")});
}

// 忘了密码 mails a new password only to an address that a system administrator
// saved for that very account, whatever road the row took: written before or
// after its operator, by a 部门管理员 or by the administrator, for an account
// deleted and made again, for a new administrator of 系统管理.
class ResetFixture : public MailSavers {
public:
    using MailSavers::home;
    // These public functions let the steps in reset_roads, which are defined outside the class,
    // use the protected helpers of MailSavers. A change of role counts from the next save on.
    void as_manager() { department_manager = true; }
    void as_admin() { department_manager = false; }
    saving::SaveOutcome add_row(const QString& department, const QString& name, const QString& address)
    {
        return add(QStringLiteral("人员管理"), {"", department, name, address, "", ""}, 2);
    }
    // picked is the address the row holds now and address the one to store; passing the same value
    // twice leaves it unchanged. The 序号 is sent as 1 whatever row is meant, since a modify does
    // not write it.
    saving::SaveOutcome change_row(const QString& picked, const QString& department, const QString& name,
                                   const QString& address, const QString& remark = QString())
    {
        return modify(QStringLiteral("人员管理"), {"1", department, name, address, "", remark}, picked);
    }
    // 速录 in 修改: the picked row in the cells, a value of the pick list
    // double-clicked for one cell, then 保存.
    saving::SaveOutcome quick_pick(const QString& picked, const QStringList& row, int cell, const QString& value)
    {
        // Must come before the panel is built, which works on this shell. The modify at the end
        // builds the shell anew, so the focused cell is lost and only the panel's texts pass from
        // the pick to the save.
        at(QStringLiteral("人员管理"), EntryMode::Modify);
        FakePanel panel(shell, {"序号", "工作部门", "收件人姓名", "收件人邮箱", "接收数据", "备注"});
        panel.texts = row;
        shell.focused_cell = cell;
        pick_commit::ListView1_DblClick(shell, panel, 1, pick_sources::Row{"1", value, QString()});
        // Confirms that the value landed in the intended cell. Otherwise the save would carry an
        // unchanged row and the road would show nothing about the pick.
        EXPECT_EQ(panel.text(cell), value);
        return modify(QStringLiteral("人员管理"), panel.texts, picked);
    }
    // The answer to the next question of a save.
    void answer(bool yes) { seen.yes_no = {yes}; }
    // The questions asked so far.
    QStringList questions() const
    {
        QStringList out;
        for (const dialogs::Recorder::Call& call : seen.calls)
            if (call.kind == QStringLiteral("question")) out << call.text;
        return out;
    }
    // The account starts with a known password, so a later change of its stored hash shows that a
    // reset took place.
    void make_operator(const QString& department, const QString& name, const QString& role = QStringLiteral("普通用户"))
    {
        test_operators::add(home, name, department, QStringLiteral("old-pw"), true, role);
    }
    // Removes the account by plain SQL, past the operator list, so no other step of a normal
    // deletion takes place. Compare delete_account, which goes through the list.
    void drop_operator(const QString& department, const QString& name)
    {
        exec_sql(
            home.system_db(),
            QStringLiteral("DELETE FROM MSysCaoZuo WHERE Department = '%1' AND UserName = '%2'").arg(department, name));
    }
    // 删除 in the operator list, as the administrator.
    void delete_account(const QString& department, const QString& name)
    {
        const auto accounts = operators::load_operators();
        ASSERT_TRUE(accounts);
        // Stays -1 when no account matches, and the assertion on Deleted below is then expected to
        // stop the helper. Name and department are both compared, as a name alone need not be
        // unique.
        int picked = -1;
        for (size_t i = 0; i < accounts->size(); ++i)
            if (accounts->at(i).user_name == name && accounts->at(i).department == department) picked = int(i);
        // A separate shell is used, so the fixture's own shell and its role flag are left alone.
        ShellState admin = test_shell::admin(QStringLiteral("操作员管理"));
        // The deletion asks for confirmation, and this answer has to be in place before the call.
        seen.yes_no = {true};
        ASSERT_EQ(operators::delete_operator(admin, *accounts, picked).outcome.kind, list_frame::DeleteOutcome::Deleted)
            << seen.texts().join('|').toStdString();
    }
    // Several matches would come back joined by commas, so a test that compares two results also
    // notices a second account of that name.
    QString account_id(const QString& name)
    {
        return rows(home.system_db(), QStringLiteral("SELECT ID_one FROM MSysCaoZuo WHERE UserName = '%1'").arg(name))
            .join(',');
    }
    // The reset as the operator would ask it at the login; the addresses mailed.
    login::ResetOutcome reset(const QString& department, const QString& name, const QString& address)
    {
        test_operators::ResetMails mails(home);
        const login::ResetOutcome outcome = mails.reset(department, name, address);
        mailed << mails.mailed;
        return outcome;
    }
    QStringList mailed;
};

// The parameter is an index into reset_roads and not the road itself, because a road holds a
// function. The test looks the road up again from the index.
class ResetRoads : public ResetFixture, public ::testing::WithParamInterface<int> {};

// The defaults in ResetRoad copy kShop and kStranger, so these must be initialised before
// reset_roads runs for the first time. Within one file that follows from their being defined
// first.
const QString kShop = QStringLiteral("三车间");
const QString kStranger = QStringLiteral("外人");
const QString kPlanted = QStringLiteral("planted@x.cn");

// mailed says whether a reset at kPlanted must send after the steps. The department and name need
// to be given only where a road is about an account other than 三车间/外人.
struct ResetRoad {
    const char* what;
    std::function<void(ResetFixture&)> steps;  // ends with the row at kPlanted for 三车间/外人
    bool mailed;
    QString department = kShop;
    QString name = kStranger;
};

// Returns the list by reference to a static, so the instantiation and the tests see the same roads
// under the same indexes.
const std::vector<ResetRoad>& reset_roads()
{
    // The assertion leaves only this lambda, and the remaining steps of the road still run. The
    // test therefore checks for a fatal failure after the steps. The roads capture this helper by
    // value because they outlive the call that builds them.
    const auto saved = [](const saving::SaveOutcome& out) { ASSERT_EQ(out.result, SaveResult::Saved); };
    static const std::vector<ResetRoad> roads = {
        {"a 部门管理员 writes the row, then the administrator makes the operator",
         [=](ResetFixture& t) {
             // The row names no operator yet, so the 部门管理员 may write it. Making the account
             // afterwards must not turn that address into a confirmed one.
             t.as_manager();
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
         },
         false},
        {"a 部门管理员 writes the row under another address and renames it, then the operator is made",
         [=](ResetFixture& t) {
             // The address is changed while there is still no such operator, so the second save
             // confirms no more than the first.
             t.as_manager();
             saved(t.add_row(kShop, kStranger, QStringLiteral("first@x.cn")));
             saved(t.change_row(QStringLiteral("first@x.cn"), kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
         },
         false},
        {"the administrator writes the row before the operator exists",
         [=](ResetFixture& t) {
             // Even the administrator's save does not count here, since there was no account yet
             // for which he could have chosen the address.
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
         },
         false},
        {"the administrator saves that row again once the operator exists, answering No",
         [=](ResetFixture& t) {
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
             // The address is the same before and after, and the question gets no Yes. The row is
             // saved, but the address stays without confirmation.
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted));
         },
         false},
        {"a 部门管理员 plants the row, the administrator makes the operator and changes only its 备注",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // Only the remark differs. Saving a row for another reason is not a choice of its
             // address.
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted, QStringLiteral("已核对")));
         },
         false},
        {"the same 备注 edit where the administrator answers Yes to the question naming the account and address",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // The only difference from the road before: the same edit now ends with a confirmed
             // address.
             t.answer(true);
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted, QStringLiteral("已核对")));
         },
         true},
        {"a 部门管理员 plants the row, the administrator makes the operator and takes a 备注 from 速录",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // Cell 5 is the remark, so the pick touches neither the address nor the account.
             saved(t.quick_pick(kPlanted, {"1", kShop, kStranger, kPlanted, "", ""}, 5, QStringLiteral("已核对")));
         },
         false},
        {"a 部门管理员 plants the row in another department, the administrator takes the operator's from 速录",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(QStringLiteral("二车间"), kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // Cell 1 is the department. The pick makes the row name an existing operator, but the
             // address was put there by the 部门管理员 and has not been confirmed.
             saved(t.quick_pick(kPlanted, {"1", "二车间", kStranger, kPlanted, "", ""}, 1, kShop));
         },
         false},
        {"a 部门管理员 plants the row under another name, the administrator renames it to the operator",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(kShop, QStringLiteral("外人甲"), kPlanted));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // The change of name makes the row the operator's while the address stays as it was
             // planted, so the save alone does not confirm it.
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted));
         },
         false},
        {"a 部门管理员 plants the row, the administrator types another address into it",
         [=](ResetFixture& t) {
             t.as_manager();
             saved(t.add_row(kShop, kStranger, QStringLiteral("first@x.cn")));
             t.make_operator(kShop, kStranger);
             t.as_admin();
             // Here the administrator enters a new address for an existing operator. That is a
             // choice in itself, so no Yes has to be queued.
             saved(t.change_row(QStringLiteral("first@x.cn"), kShop, kStranger, kPlanted));
         },
         true},
        {"the administrator writes the row after the operator",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             // The plainest accepted order: the account first, then the administrator's row for
             // it.
             saved(t.add_row(kShop, kStranger, kPlanted));
         },
         true},
        {"the administrator writes the row after the operator and later changes its 备注",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             saved(t.add_row(kShop, kStranger, kPlanted));
             // The address was confirmed by the first save, and a later edit of the remark must
             // keep that confirmation.
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted, QStringLiteral("已核对")));
         },
         true},
        {"the administrator moves his row to a new address",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             saved(t.add_row(kShop, kStranger, QStringLiteral("old@x.cn")));
             // A changed address is confirmed by the save that enters it, so the reset works at
             // the new one without a question.
             saved(t.change_row(QStringLiteral("old@x.cn"), kShop, kStranger, kPlanted));
         },
         true},
        {"the administrator turns another operator's row into this one's, answering No",
         [=](ResetFixture& t) {
             // The address is confirmed for the first operator only. Moving the row to the second
             // keeps the address but not its confirmation, which holds for one account.
             t.make_operator(kShop, kStranger);
             t.make_operator(kShop, QStringLiteral("内人"));
             saved(t.add_row(kShop, QStringLiteral("内人"), kPlanted));
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted));
         },
         false},
        {"the administrator turns another operator's row into this one's, answering Yes",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             t.make_operator(kShop, QStringLiteral("内人"));
             saved(t.add_row(kShop, QStringLiteral("内人"), kPlanted));
             // Queued only before the second save, the one that hands the address over to a
             // different operator.
             t.answer(true);
             saved(t.change_row(kPlanted, kShop, kStranger, kPlanted));
         },
         true},
        {"the account is deleted and made again",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             saved(t.add_row(kShop, kStranger, kPlanted));
             // The new account has the same department and name, yet must not inherit the address.
             // The confirmation belongs to the account and not to its name.
             t.drop_operator(kShop, kStranger);
             t.make_operator(kShop, kStranger);
         },
         false},
        {"the account is deleted, a 部门管理员 rewrites the row, the account is made again",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             saved(t.add_row(kShop, kStranger, QStringLiteral("own@x.cn")));
             t.drop_operator(kShop, kStranger);
             t.as_manager();
             // The 部门管理员 may write this row again because the deleted account no longer makes it
             // an operator's.
             saved(t.change_row(QStringLiteral("own@x.cn"), kShop, kStranger, kPlanted));
             t.make_operator(kShop, kStranger);
         },
         false},
        {"the account is deleted in the operator list and made again under the same autonumber",
         [=](ResetFixture& t) {
             t.make_operator(kShop, kStranger);
             // Kept to prove further down that the second account really has the number of the
             // first.
             const QString first = t.account_id(kStranger);
             saved(t.add_row(kShop, kStranger, kPlanted));
             t.delete_account(kShop, kStranger);
             // A copy of the file that lost its counter gives the next account the same number.
             exec_sql(t.home.system_db(), QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'MSysCaoZuo'"));
             t.make_operator(kShop, kStranger);
             // Without an equal number this road would only repeat the one with drop_operator.
             // With it, the road shows that an equal autonumber does not bring the old
             // confirmation back.
             ASSERT_EQ(t.account_id(kStranger), first);
         },
         false},
        {"a 部门管理员 writes the row of a new administrator of 系统管理 before he is made",
         [=](ResetFixture& t) {
             // At this point no operator has that name, so even a row in 系统管理 is open to a 部门管理员.
             // The account made afterwards must not use the address.
             t.as_manager();
             saved(t.add_row(QStringLiteral("系统管理"), QStringLiteral("新管理员"), kPlanted));
             t.make_operator(QStringLiteral("系统管理"), QStringLiteral("新管理员"), QStringLiteral("系统管理员"));
         },
         false, QStringLiteral("系统管理"), QStringLiteral("新管理员")},
        {"a row written into the table by no window",
         [=](ResetFixture& t) {
             // The row is complete and names an existing operator, but no save went through the
             // window, so nothing confirmed its address.
             t.make_operator(kShop, kStranger);
             exec_sql(t.home.system_db(),
                      QStringLiteral("INSERT INTO mail_man_set VALUES (3, '三车间', '外人', 'planted@x.cn', '', '')"));
         },
         false},
    };
    return roads;
}

// Runs one road and then a single reset at kPlanted. What decides is whether the address was
// confirmed for the account, not whether a matching row exists.
TEST_P(ResetRoads, OnlyAnAddressTheAdministratorSavedForTheAccount)
{
    const ResetRoad& road = reset_roads().at(size_t(GetParam()));
    SCOPED_TRACE(road.what);
    road.steps(*this);
    // Fatal failures in the helpers do not end the steps by themselves. The test stops here so
    // that a broken road is not judged by its reset.
    if (HasFatalFailure()) return;
    // The planted address must be stored exactly once. Without this check a reset could be refused
    // merely because the row is not there.
    ASSERT_EQ(people().filter(kPlanted).size(), 1);
    // Drops the dialogs of the steps, since the refusal text below is compared with everything
    // recorded from here on.
    seen.clear();
    // The hash from before the reset is the measure for both results: it must change when a mail
    // is sent and stay the same when none is.
    const std::string before = test_operators::stored_hash(home, road.name).toStdString();
    const login::ResetOutcome out = reset(road.department, road.name, kPlanted);
    if (road.mailed) {
        EXPECT_EQ(out, login::ResetOutcome::Sent);
        EXPECT_EQ(mailed, QStringList{road.name + "\\" + kPlanted});
        EXPECT_NE(test_operators::stored_hash(home, road.name).toStdString(), before);
        return;
    }
    EXPECT_EQ(out, login::ResetOutcome::NotSent);
    EXPECT_TRUE(mailed.isEmpty());
    // A refused reset must leave the old password valid, or the operator would be locked out
    // without ever receiving a new one.
    EXPECT_EQ(test_operators::stored_hash(home, road.name).toStdString(), before);
    // The one notice is the same for each refused road and does not say whether the row, the
    // address or the confirmation was at fault.
    EXPECT_EQ(
        seen.texts().join('|').toStdString(),
        (QStringLiteral("【") + road.name +
         QStringLiteral("】没有设置收件人邮箱或输入的邮箱不正确或不能发送邮件\r\r如无法邮箱重置登录密码，可向管理员申"
                        "请重置密码"))
            .toStdString());
}

// The end of Range is exclusive, so the indexes run from 0 to the last road. A road added to the
// list is run without a change here.
INSTANTIATE_TEST_SUITE_P(Roads, ResetRoads, ::testing::Range(0, int(reset_roads().size())));

// A system file from before the confirmed addresses has no table of them: it
// gets one at open, its rows receive no reset until the administrator
// confirms them, and a save works even where the open did not add it (a
// restored copy).
TEST_F(ResetFixture, AFileWrittenBeforeTheConfirmedAddresses)
{
    make_operator(kShop, kStranger);
    // Puts the file into its older state: a recipient row for the operator, but no
    // mail_man_confirm table to hold a confirmation.
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO mail_man_set VALUES (3, '三车间', '外人', 'planted@x.cn', '', '');"
                            "DROP TABLE mail_man_confirm;"));
    // The reset is tried while the table is absent. It must refuse in the normal way and not treat
    // the row as confirmed.
    EXPECT_EQ(reset(kShop, kStranger, kPlanted), login::ResetOutcome::NotSent);

    ASSERT_TRUE(reset_address::add_missing_table(home.system_db()));
    ASSERT_TRUE(reset_address::add_missing_table(home.system_db())) << "a second open finds it there";
    EXPECT_EQ(people().size(), 3) << "the recipients stay";
    // The added table starts without a confirmation for this row, so adding it does not by itself
    // open the reset.
    EXPECT_EQ(reset(kShop, kStranger, kPlanted), login::ResetOutcome::NotSent);

    // Dropped again so that the save below meets a file without the table and has to cope with
    // that itself.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE mail_man_confirm;"));
    answer(true);
    // Nothing in the row changes. The Yes alone confirms the address, as the reset that follows
    // shows.
    ASSERT_EQ(change_row(kPlanted, kShop, kStranger, kPlanted).result, SaveResult::Saved) << notice().toStdString();
    EXPECT_EQ(reset(kShop, kStranger, kPlanted), login::ResetOutcome::Sent);
    EXPECT_EQ(mailed, QStringList{QStringLiteral("外人\\planted@x.cn")});
}

// The administrator is asked only where his save would leave an operator's
// row at an address nobody chose for that account; the question names both,
// and No saves the row without the address.
TEST_F(ResetFixture, TheQuestionNamesTheAccountAndTheAddressAndComesOnlyWhereAChoiceIsMissing)
{
    make_operator(kShop, kStranger);
    // The account gets two rows in the end: one with the typed address, which the administrator
    // entered for it, and one at kPlanted, which began as the row of a different name.
    const QString other = QStringLiteral("外人甲"), typed = QStringLiteral("typed@x.cn");
    as_manager();
    ASSERT_EQ(add_row(kShop, other, kPlanted).result, SaveResult::Saved);
    as_admin();
    struct Case {
        const char* what;
        std::function<saving::SaveOutcome()> save;
        bool asked;
    };
    // Each case works on the rows the one before it left. No answer is queued, so both questions
    // are answered No, and the last case must ask again because the No before it left the address
    // unconfirmed.
    const std::vector<Case> cases = {
        {"a row typed for the operator", [&] { return add_row(kShop, kStranger, typed); }, false},
        {"its 备注 changed", [&] { return change_row(typed, kShop, kStranger, typed, QStringLiteral("一")); }, false},
        {"a row of no operator changed", [&] { return change_row(kPlanted, kShop, other, kPlanted, "二"); }, false},
        {"that row turned into the operator's",
         [&] { return change_row(kPlanted, kShop, kStranger, kPlanted, QStringLiteral("三")); }, true},
        {"and its 备注 changed again", [&] { return change_row(kPlanted, kShop, kStranger, kPlanted, "四"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        EXPECT_EQ(c.save().result, SaveResult::Saved) << seen.texts().join('|').toStdString();
        if (!c.asked) {
            EXPECT_TRUE(questions().isEmpty()) << questions().join('|').toStdString();
            continue;
        }
        // The question has to be the only dialog: a No is no refusal, and the save goes through
        // without a further notice.
        ASSERT_EQ(seen.calls.size(), 1u) << seen.texts().join('|').toStdString();
        EXPECT_EQ(seen.calls[0].kind, QStringLiteral("question"));
        EXPECT_EQ(seen.calls[0].text.toStdString(),
                  QStringLiteral("确认【planted@x.cn】为操作员【三车间/外人】找回密码的邮箱吗？\r\r本行邮箱尚未经系统"
                                 "管理员确认：选【是】，该操作员忘了密码时新密码将发送到此邮箱；选【否】仍保存本行，"
                                 "但不能用此邮箱重置密码")
                      .toStdString());
        EXPECT_EQ(seen.calls[0].caption, QStringLiteral("确认找回密码邮箱"));
        // No is the preselected button, so confirming the dialog without reading it does not
        // confirm the address.
        EXPECT_EQ(seen.calls[0].style, dialogs::Question | dialogs::DefaultNo);
    }
    EXPECT_EQ(people().filter(kPlanted), QStringList{"3|三车间|外人|planted@x.cn||四"}) << "No saved the row";
    // Two rows now name the same operator. The one answered with No gets no reset, while the
    // address typed for him does, so confirmation is judged by address as well as by account.
    EXPECT_EQ(reset(kShop, kStranger, kPlanted), login::ResetOutcome::NotSent);
    EXPECT_EQ(reset(kShop, kStranger, typed), login::ResetOutcome::Sent);
    EXPECT_EQ(mailed, QStringList{QStringLiteral("外人\\typed@x.cn")});
}

}  // namespace
