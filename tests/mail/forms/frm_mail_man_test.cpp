// 分发邮件 in the real main window: opened from 常用工具, its three sub-lists,
// the modes, the pick, the delete of ticked rows, the moves and a save.
#include "mail/forms/frm_mail_man.h"
#include "mail/forms/frm_mail_set.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "startup/login.h"
#include "support/focus.h"
#include "support/list_window_fixture.h"
#include "support/modal.h"
#include "support/operators.h"
#include "support/search_dialog.h"
#include "support/smtp_server.h"
#include "support/table_rows.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// These are the sub-page names in the shell; the first two are also the values of 邮件类型 that split
// mail_data into its two lists. Toolbar buttons 1, 2 and 3 open the pages in this order.
const QString kTolerance = QStringLiteral("超差数据");
const QString kBulk = QStringLiteral("群发数据");
const QString kPeople = QStringLiteral("人员管理");

// Unsent 超差数据 mails with gaps and a repeat in 序号 and one "FALSE", a
// sent one, two bulk mails; five recipients, one address with a quote.
class MailWindow : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO mail_man_set VALUES (1, '质检', '张一', 'a1@x.cn', 'S1', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '张二', 'a''2@x.cn', 'S1', '');
            INSERT INTO mail_man_set VALUES (3, '生产', '张三', 'a3@x.cn', '', '');
            INSERT INTO mail_man_set VALUES (4, '质检', '张四', 'a4@x.cn', '', '');
            INSERT INTO mail_man_set VALUES (5, '生''产', '张五', 'a5@x.cn', '', NULL);
        )");
    }
    void SetUp() override
    {
        // The clock is fixed before the base SetUp, so whatever that starts already sees
        // 2024-03-05, the date expected in cell 7. Of the mails below, autonumbers 11 to 14 are
        // 超差数据 with 13 as the sent one, and 21 and 22 are 群发数据.
        wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        ListWindowTest::SetUp();
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO mail_data VALUES (5, '甲\a1@x.cn', '', 'P1超差数据(03-01)', '一', '', 'False', '2024-03-01', '超差数据', 11);
            INSERT INTO mail_data VALUES (5, '甲\a1@x.cn', '', 'P2超差数据(03-01)', '二', '', 'FALSE', '2024-03-01', '超差数据', 12);
            INSERT INTO mail_data VALUES (7, '甲\a1@x.cn', '', 'P3超差数据(03-01)', '三', '', 'True', '2024-03-01', '超差数据', 13);
            INSERT INTO mail_data VALUES (9, '甲\a1@x.cn', '', 'P4超差数据(03-02)', '四', NULL, 'False', '2024-03-02', '超差数据', 14);
            INSERT INTO mail_data VALUES (1, '乙\a3@x.cn', '', '通知一', '内容', '', 'False', '2024-03-02', '群发数据', 21);
            INSERT INTO mail_data VALUES (2, '乙\a3@x.cn', '', '通知二', '内容', '', 'False', '2024-03-02', '群发数据', 22);
        )"));
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the fixed time holds until the base teardown is done, and a
        // null QDateTime then replaces it.
        ListWindowTest::TearDown();
        wallclock::set_now(QDateTime());
    }
    Frm_mail_man* open() { return ListWindowTest::open<Frm_mail_man>("use_tool_6"); }
    QStringList column(Frm_mail_man* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    static bool has_box(Frm_mail_man* w, int row)
    {
        // An unticked box still has a valid check state, while an item without a box has no data
        // for the role. isValid() tells the two apart, where checkState() would give Unchecked for
        // both.
        return w->ListView1()->topLevelItem(row)->data(0, Qt::CheckStateRole).isValid();
    }
    static QStringList boxes(Frm_mail_man* w)
    {
        QStringList out;
        for (int r = 0; r < w->ListView1()->topLevelItemCount(); ++r) out << (has_box(w, r) ? "box" : "-");
        return out;
    }
    QStringList stored(const QString& path, const QString& sql) const { return table_rows(path, sql, QString()); }
    // The recipients as 序号|姓名, in stored order.
    QStringList people() const
    {
        // rowid decides between rows with the same 序号, so a repeated number still gives a fixed
        // order.
        return stored(home.system_db(), "SELECT 序号, 收件人姓名 FROM mail_man_set ORDER BY 序号, rowid");
    }
    int logged() const { return count(QStringLiteral("SELECT count(*) FROM 使用日志")); }
    QStringList locked() const
    {
        QStringList out;
        // Gives the indexes of the read-only cells among those in use: ten for a mail page, six
        // for 人员管理.
        for (int i = 0; i < main->shell().entry_cell_count; ++i)
            if (main->Text1(i)->isReadOnly()) out << QString::number(i);
        return out;
    }
    void shot(const char* name)
    {
        // The result of save() is not checked, so a folder that cannot be written does not fail a
        // test.
        QDir().mkpath(QStringLiteral("screenshots"));
        main->grab().save(QStringLiteral("screenshots/%1.png").arg(QString::fromLatin1(name)));
    }
};

TEST_F(MailWindow, OpensOnTheUnsentToleranceMailsWithTicks)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("分发邮件"));
    EXPECT_EQ(shell.sub_page, kTolerance);
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_TRUE(shell.command_path.isEmpty());
    EXPECT_EQ(shell.entry_cell_count, 10);
    // In these tests mode 0 is 新增, 2 is 修改 and 3 is 删除.
    EXPECT_EQ(w->selected_mode(), 0);
    EXPECT_EQ(column(w, 0), (QStringList{"5", "5", "9"})) << "the stored 序号, not the positions";
    EXPECT_EQ(column(w, 3), (QStringList{"P1超差数据(03-01)", "P2超差数据(03-01)", "P4超差数据(03-02)"}))
        << "FALSE counts as unsent, True is left out";
    EXPECT_EQ(column(w, 5), (QStringList{"", "", ""})) << "Null shows as empty";
    EXPECT_EQ(column(w, 9), (QStringList{"11", "12", "14"}));
    EXPECT_EQ(boxes(w), (QStringList{"box", "box", "box"}));
    EXPECT_EQ(cell(0), QStringLiteral("10")) << "after the largest 序号 of the unsent 超差数据";
    EXPECT_EQ(cell(7), QStringLiteral("2024-03-05"));
    EXPECT_EQ(cell(8), kTolerance);
    EXPECT_EQ(locked(), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_FALSE(w->Commdel()->isVisible());
    EXPECT_EQ(w->button(5)->text(), QStringLiteral("发送邮件"));
    EXPECT_EQ(w->button(6)->text(), QStringLiteral("设置"));
    EXPECT_TRUE(w->button(4)->isSeparator());
    shot("frm_mail_man");
}

TEST_F(MailWindow, SubListButtonsReturnToAddOnTheirPage)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    // The window is put into 删除 first, so that the page button has a mode to undo: it must return
    // to 新增 and hide the delete button besides changing the list.
    w->select_mode(3);
    EXPECT_TRUE(w->Commdel()->isVisible());
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(w->selected_mode(), 0);
    EXPECT_FALSE(w->Commdel()->isVisible());
    EXPECT_EQ(main->shell().sub_page, kPeople);
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("新增"));
    EXPECT_EQ(main->shell().entry_cell_count, 6);
    EXPECT_EQ(column(w, 2), (QStringList{"张一", "张二", "张三", "张四", "张五"}));
    EXPECT_EQ(boxes(w), QStringList(5, "-")) << "recipients have no tick boxes";
    EXPECT_EQ(cell(0), QStringLiteral("6"));
    EXPECT_EQ(locked(), (QStringList{"0", "1", "4"}));
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    shot("frm_mail_man_people");

    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(main->shell().sub_page, kBulk);
    EXPECT_EQ(column(w, 3), (QStringList{"通知一", "通知二"}));
    EXPECT_EQ(boxes(w), (QStringList{"box", "box"}));
    EXPECT_EQ(cell(8), kBulk);
    EXPECT_EQ(locked(), (QStringList{"0", "1", "2", "5", "6", "7"}));
    EXPECT_FALSE(main->Text1(3)->isReadOnly()) << "subject and body are typed";

    // A mail sent meanwhile leaves the list when its page is chosen again.
    w->Toolbar1_ButtonClick(1);
    exec_sql(home.size_db(), "UPDATE mail_data SET 发送状态 = 'True' WHERE 自动编号 = 12");
    // The x stands for something left in the cell. Choosing the page already shown must read the
    // table again, which drops mail 12 and brings back 10, the largest listed number 9 plus 1.
    main->Text1(0)->setText("x");
    w->Toolbar1_ButtonClick(1);
    EXPECT_EQ(column(w, 9), (QStringList{"11", "14"}));
    EXPECT_EQ(column(w, 0), (QStringList{"5", "9"}));
    EXPECT_EQ(cell(0), QStringLiteral("10"));
}

TEST_F(MailWindow, ModesOtherThanAddEmptyTheCellsAndTheTicks)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    // In 修改 the boxes are taken off the lines, not just unticked, and the cells are emptied for a
    // pick to fill. Returning to 新增 puts the defaults back, the mail type among them.
    w->select_mode(2);
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("修改"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cell(i), QString()) << i;
    EXPECT_EQ(boxes(w), QStringList(3, "-"));
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 3) << "the list keeps its rows";
    w->select_mode(3);
    EXPECT_EQ(boxes(w), QStringList(3, "box"));
    w->select_mode(0);
    EXPECT_EQ(boxes(w), QStringList(3, "box"));
    EXPECT_EQ(cell(8), kTolerance);
}

TEST_F(MailWindow, PickLoadsTheStoredRecordAndItsKey)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(2);
    // The list shows something else than the table holds: the pick reads the record.
    w->ListView1()->topLevelItem(1)->setText(3, "旧的");
    w->select_mode(2);
    select(w->ListView1(), 1);
    // The pick finds the record by the autonumber in column 9 and leaves that number in
    // picked_key. Cell 3 reading 通知二 and not 旧的 shows that the text came from the table.
    w->ListView1_Click();
    EXPECT_EQ(cell(3), QStringLiteral("通知二"));
    EXPECT_EQ(cell(8), kBulk);
    EXPECT_EQ(cell(9), QStringLiteral("22"));
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("22"));

    // 新增 and 删除 load nothing.
    w->select_mode(3);
    select(w->ListView1(), 0);
    w->ListView1_Click();
    EXPECT_EQ(cell(3), QString());

    // A line without its autonumber asks for a reload.
    w->select_mode(2);
    w->ListView1()->topLevelItem(0)->setText(9, QString());
    rec.clear();
    select(w->ListView1(), 0);
    w->ListView1_Click();
    EXPECT_EQ(rec.texts(), QStringList{"请选择一次新增更新数据后，再修改数据"});
    EXPECT_EQ(rec.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(cell(3), QString());

    // A recipient whose address holds a quote, found by department and address.
    w->Toolbar1_ButtonClick(3);
    w->select_mode(2);
    select(w->ListView1(), 1);
    w->ListView1_Click();
    EXPECT_EQ(cell(2), QStringLiteral("张二"));
    // picked_key holds the address here, with its single quote, where a mail has its autonumber.
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("a'2@x.cn"));

    // In 查询 a sent mail that the search found is picked like any other.
    w->Toolbar1_ButtonClick(1);
    // P3 is stored as True and so is not on the page; the search reaches it with Check1 unticked.
    const auto whole_outbox = [](Frm_Query& d) { d.Check1()->setChecked(false); };
    ASSERT_TRUE(search_with(w, {{QStringLiteral("主题"), QStringLiteral("P3")}}, whole_outbox));
    EXPECT_EQ(column(w, 9), QStringList{"13"});
    EXPECT_EQ(column(w, 0), QStringList{"1"}) << "the found mails are numbered from 1";
    select(w->ListView1(), 0);
    w->ListView1_Click();
    EXPECT_EQ(cell(6), QStringLiteral("True"));
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("13"));

    // 人员管理: the found recipients keep their own numbers.
    w->Toolbar1_ButtonClick(3);
    ASSERT_TRUE(search_with(w, {{QStringLiteral("工作部门"), QStringLiteral("质检")}}));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "4"}));
    // The next search is for 主题, a column of the mails, so the page has to change back first.
    w->Toolbar1_ButtonClick(1);

    // A search that found nothing.
    ASSERT_TRUE(search_with(w, {{QStringLiteral("主题"), QStringLiteral("没有这封")}}, whole_outbox));
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0);
    rec.clear();
    w->ListView1_Click();
    EXPECT_EQ(rec.texts(), QStringList{"没有记录可修改"});
}

TEST_F(MailWindow, ModifyingAPickedRecipientRewritesItsLine)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    w->select_mode(2);
    select(w->ListView1(), 1);
    w->ListView1_Click();
    // The name alone changes. The line's number 2 and its place in the list must come out the
    // same, so the save has to rewrite the line and not append one.
    type(2, QStringLiteral("张二二"));
    save();
    EXPECT_EQ(stored(home.system_db(), "SELECT 收件人姓名 FROM mail_man_set WHERE 序号 = 2"), QStringList{"张二二"})
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 2).at(1), QStringLiteral("张二二"));
    EXPECT_EQ(column(w, 0).at(1), QStringLiteral("2"));
}

// The row of 质检/张四 was written before the administrator made the
// operator: his edit of its 备注 in the window asks whether the address is
// the operator's, and 忘了密码 mails it only after a Yes.
TEST_F(MailWindow, ARemarkEditOfAnOperatorsRowConfirmsItsAddressOnlyOnAYes)
{
    test_operators::add(home, QStringLiteral("张四"), QStringLiteral("质检"), QStringLiteral("old-pw"));
    test_operators::ResetMails mails(home);
    const auto reset = [&] {
        return mails.reset(QStringLiteral("质检"), QStringLiteral("张四"), QStringLiteral("a4@x.cn"));
    };
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    const QStringList answers = {"否", "是"};
    // No comes first: a Yes confirms the address, and after that a No round could no longer show
    // the reset being refused.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(answers.at(yes).toStdString());
        w->select_mode(2);
        select(w->ListView1(), 3);
        w->ListView1_Click();
        ASSERT_EQ(cell(3), QStringLiteral("a4@x.cn"));
        type(5, yes ? QStringLiteral("已核对") : QStringLiteral("待核对"));
        rec.clear();
        rec.yes_no = {yes};
        save();
        EXPECT_EQ(stored(home.system_db(), "SELECT 备注 FROM mail_man_set WHERE 序号 = 4"),
                  QStringList{yes ? "已核对" : "待核对"})
            << rec.texts().join('|').toStdString();
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("question"));
        EXPECT_TRUE(
            rec.calls[0].text.startsWith(QStringLiteral("确认【a4@x.cn】为操作员【质检/张四】找回密码的邮箱吗？")))
            << rec.calls[0].text.toStdString();
        rec.clear();
        // The reset is tried after the save in both rounds. The remark is stored either way, so
        // the answer decides about the address alone, and mailed ends with one entry for two
        // attempts.
        EXPECT_EQ(reset(), yes ? login::ResetOutcome::Sent : login::ResetOutcome::NotSent);
    }
    EXPECT_EQ(mails.mailed, QStringList{QStringLiteral("张四\\a4@x.cn")});
}

// The same question in the program's own box: the key the administrator
// closes every other box with, Enter on the button that holds the focus,
// answers 否 here, as Esc does; the row is saved and its address stays
// unconfirmed for 忘了密码.
TEST_F(MailWindow, EnterOnTheResetAddressQuestionAnswersNo)
{
    test_operators::add(home, QStringLiteral("张四"), QStringLiteral("质检"), QStringLiteral("old-pw"));
    test_operators::ResetMails mails(home);
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    dialogs::QtProvider boxes;
    int round = 0;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // The remark differs per round, 核对1 to 核对3, so finding it in the table proves this round's
        // save and not an earlier one.
        const QString remark = QStringLiteral("核对") + QString::number(++round);
        w->select_mode(2);
        select(w->ListView1(), 3);
        w->ListView1_Click();
        ASSERT_EQ(cell(3), QStringLiteral("a4@x.cn"));
        type(5, remark);
        QString asked, title, focused;
        // save() blocks while the box is open, so the key has to come from a timer that fires
        // inside the box's own event loop. It polls because the moment the box appears is not
        // known in advance.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            asked = box->text();
            title = box->windowTitle();
            focus::activate(box);
            QWidget* at = QApplication::focusWidget();
            // With the focus outside the box the key goes to the box itself and focused stays
            // empty, which fails the check for the two Enter keys. The reject() further down
            // closes a box that ignored the key; without it save() would not return.
            if (!at || at->window() != box) at = box;
            if (auto* button = qobject_cast<QPushButton*>(at)) focused = button->text();
            QTest::keyClick(at, key);
            if (box->isVisible()) box->reject();
        });
        poll.start();
        // The program's own boxes are in place for this save alone. The recorder goes back in
        // right after it, ahead of the reset, and boxes is declared outside the loop, so the
        // installed pointer stays valid throughout.
        dialogs::install(&boxes);
        save();
        dialogs::install(&rec);
        poll.stop();
        EXPECT_EQ(title, QStringLiteral("确认找回密码邮箱"));
        EXPECT_TRUE(asked.startsWith(QStringLiteral("确认【a4@x.cn】为操作员【质检/张四】找回密码的邮箱吗？")))
            << asked.toStdString();
        // Esc closes a message box from wherever its focus is, so the focused button matters for
        // the two Enter keys.
        if (key != Qt::Key_Escape) {
            EXPECT_EQ(focused, QStringLiteral("否"));
        }
        EXPECT_EQ(stored(home.system_db(), "SELECT 备注 FROM mail_man_set WHERE 序号 = 4"), QStringList{remark})
            << rec.texts().join('|').toStdString();
        rec.clear();
        EXPECT_EQ(mails.reset(QStringLiteral("质检"), QStringLiteral("张四"), QStringLiteral("a4@x.cn")),
                  login::ResetOutcome::NotSent);
    }
    EXPECT_TRUE(mails.mailed.isEmpty());
}

TEST_F(MailWindow, ABulkMailTypedInIsStoredAndListedWithItsAutonumber)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(2);
    // Cells 1, 3 and 4 take the recipient as name, backslash and address, the subject and the
    // body. The rest is the window's to fill: the number 3 after the stored 1 and 2, the date, the
    // type and the state False.
    type(1, QStringLiteral("乙\\a3@x.cn"));
    type(3, QStringLiteral("停电通知"));
    type(4, QStringLiteral("周六停电"));
    save();
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 3) << rec.texts().join('|').toStdString();
    const QStringList mail = stored(home.size_db(), "SELECT * FROM mail_data WHERE 主题 = '停电通知'");
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail.first().section('|', 0, 0), QStringLiteral("3"));
    EXPECT_EQ(mail.first().section('|', 6, 8), QStringLiteral("False|2024-03-05|群发数据"));
    // The line must show the autonumber the database gave the mail, since picking and moving it
    // later depend on column 9.
    EXPECT_EQ(column(w, 9).at(2), mail.first().section('|', 9, 9));
    EXPECT_TRUE(has_box(w, 2)) << "a new mail can be ticked for sending";
    EXPECT_EQ(cell(0), QStringLiteral("4"));
    EXPECT_EQ(cell(8), kBulk);
}

TEST_F(MailWindow, DeletingTickedRecipientsRenumbersAndStoresTheRest)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    w->select_mode(3);
    // Rows 1 and 3 are 张二 and 张四. They are not neighbours, so the lines after each must close up:
    // 张三 goes from 3 to 2 and 张五 from 5 to 3, in the list and in the table.
    tick(w->ListView1(), 1);  // the address with a quote
    tick(w->ListView1(), 3);
    const int before = logged();
    rec.yes_no = {true};
    QTest::mouseClick(w->Commdel(), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), QStringList{"删除不可撤销，确定删除吗？（将删除2条记录）"});
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(w, 2), (QStringList{"张一", "张三", "张五"}));
    EXPECT_EQ(people(), (QStringList{"1|张一", "2|张三", "3|张五"}));
    EXPECT_TRUE(w->ListView1()->topLevelItem(0)->isSelected());
    EXPECT_EQ(logged(), before + 1);
    EXPECT_TRUE(w->Commdel()->isVisible()) << "the window stays in 删除";
    shot("frm_mail_man_delete");
}

TEST_F(MailWindow, DeleteRefusalsAndFailuresLeaveTableAndList)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    w->select_mode(3);
    const QStringList names = column(w, 2), stored_before = people();
    const int before = logged();

    // Nothing ticked, and No.
    rec.clear();
    w->Commdel_Click();
    EXPECT_EQ(rec.texts(), QStringList{"请勾选要删除的数据"});
    // No answer is queued for the question, which then counts as No. The tick stays on, so 张三 is
    // still marked in the next step.
    tick(w->ListView1(), 2);
    rec.clear();
    w->Commdel_Click();
    EXPECT_EQ(rec.texts(), QStringList{"删除不可撤销，确定删除吗？（将删除1条记录）"});

    // A delete the table refuses.
    exec_sql(home.system_db(),
             "CREATE TRIGGER keep BEFORE DELETE ON mail_man_set WHEN old.收件人姓名 = '张三' "
             "BEGIN SELECT RAISE(ABORT, 'forced'); END;");
    // With 张五 added two lines are ticked, and the trigger blocks just 张三. 张五 must stay as well,
    // whichever of the two is tried first.
    tick(w->ListView1(), 4);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    ASSERT_EQ(rec.texts().size(), 2);
    EXPECT_TRUE(rec.texts().at(1).startsWith(QStringLiteral("删除失败，数据未改变：")))
        << rec.texts().at(1).toStdString();
    EXPECT_EQ(column(w, 2), names);
    EXPECT_EQ(people(), stored_before);
    exec_sql(home.system_db(), "DROP TRIGGER keep");

    // A line whose record went meanwhile: "找不到该记录" and nothing is stored.
    exec_sql(home.system_db(), "DELETE FROM mail_man_set WHERE 收件人姓名 = '张一'");
    // 张一 has left the table but is not ticked. The deletes of 张三 and 张五 find their rows; the miss
    // shows when the remaining lines are stored, and it has to undo those deletes too.
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    ASSERT_EQ(rec.texts().size(), 2);
    EXPECT_EQ(rec.texts().at(1), QStringLiteral("删除失败，数据未改变：找不到该记录"));
    EXPECT_EQ(column(w, 2), names);
    // mid(1) leaves out 张一: the other four keep their old numbers 2 to 5.
    EXPECT_EQ(people(), stored_before.mid(1));
    EXPECT_EQ(logged(), before) << "no log row without a committed delete";
}

TEST_F(MailWindow, SettingsOpenWhilePanelNineNamesTheCommand)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    QString during;
    // with_modal runs the first function, which opens the dialog, and calls the second while the
    // dialog is up. The path is copied there because it is empty again once the dialog has closed.
    EXPECT_TRUE(with_modal<Frm_mail_set>([&] { w->button(6)->trigger(); },
                                         [&](Frm_mail_set&) { during = main->shell().command_path; }));
    EXPECT_EQ(during, QStringLiteral("分发邮件\\设置"));
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    EXPECT_EQ(main->shell().sub_page, kTolerance) << "the list stays as it was";
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 3);
}

// After a command of the window's toolbar the keys typed on land in the cell
// the user left for the click: after 发送邮件 and its notice, after 设置 and its
// dialog, after a page button. The buttons are clicked as the user clicks
// them, and the notice is the program's own, shown and closed by the user.
TEST_F(MailWindow, AfterAToolbarCommandTheKeysLandInTheCellTheyLeft)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    // The click goes to the main window's QWindow at the button's mapped position and not to the
    // button itself, so Qt finds the receiver and handles the focus as it does for a real mouse.
    const auto click = [this, w](int button) {
        QWidget* b = w->Toolbar1()->widgetForAction(w->button(button));
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, b->mapTo(main.get(), b->rect().center()));
    };
    click(2);  // 群发数据
    constexpr int kSubject = 3;
    struct Case {
        const char* name;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"发送邮件 and its notice",
         [&click] {
             // qt is a local, so the loop puts the recorder back as soon as this function has
             // returned. The timer looks for the notice every 20 ms and closes it with Return; it
             // has to be running before the click that brings the notice up.
             dialogs::QtProvider qt;
             dialogs::install(&qt);
             QTimer close;
             QObject::connect(&close, &QTimer::timeout, [] {
                 if (auto* box = qobject_cast<QMessageBox*>(dialogs::notice_window()))
                     if (box->isVisible() && focus::activate(box)) QTest::keyClick(box, Qt::Key_Return);
             });
             close.start(20);
             click(5);
         }},
        {"设置 and its dialog",
         [&click] { EXPECT_TRUE(with_modal<Frm_mail_set>([&click] { click(6); }, [](Frm_mail_set&) {})); }},
        {"the page button 群发数据", [&click] { click(2); }},
        {"the page button 人员管理", [&click] { click(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* subject = main->Text1(kSubject);
        ASSERT_TRUE(focus::activate(subject));
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClicks(subject, QStringLiteral("mn"));
        c.click();
        dialogs::install(&rec);
        // Read after the command, because a page button may have refilled the cell; the test asks
        // that one more q arrives in it. The key goes to whichever widget has the focus, so a lost
        // focus shows as a missing q.
        const QString before = cell(kSubject);
        EXPECT_TRUE(focus::on(main->Text1(kSubject)));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("q"));
        EXPECT_EQ(cell(kSubject), before + QStringLiteral("q"));
    }
}

// An operator with the right 删除 but not the role 系统管理员.
class MailWindowOperator : public MailWindow {
protected:
    LoginResult login() const override
    {
        // Starts from an ordinary operator's login and takes a single right away. The settings are
        // then refused for the missing right, and the delete for the role.
        LoginResult l = login_as(QStringLiteral("质检"), QStringLiteral("王"), QStringLiteral("操作员"));
        l.authority[42] = QLatin1Char('0');  // 分发邮件\设置
        return l;
    }
};

TEST_F(MailWindowOperator, NeitherDeletesNorOpensTheSettings)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    tick(w->ListView1(), 0);
    // A Yes is ready, but the role is checked before the question, so the refusal is the one text
    // recorded.
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(rec.texts(), QStringList{"本命令需系统管理员才可操作"});
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 3);
    EXPECT_EQ(count("SELECT count(*) FROM mail_man_set"), 5);

    rec.clear();
    w->Toolbar1_ButtonClick(6);
    EXPECT_EQ(rec.texts(), QStringList{"你没有操作权限"});
    EXPECT_TRUE(main->shell().command_path.isEmpty());
}

TEST_F(MailWindow, MovesInTheMiddleAndAtBothEnds)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(3);
    struct Case {
        const char* name;
        int row;
        bool up;
        QStringList order;  // names after the move
        int selected;
        QString notice;
    } cases[] = {
        {"third up", 2, true, {"张一", "张三", "张二", "张四", "张五"}, 1, ""},
        {"back down", 1, false, {"张一", "张二", "张三", "张四", "张五"}, 2, ""},
        {"third down", 2, false, {"张一", "张二", "张四", "张三", "张五"}, 3, ""},
        {"first up", 0, true, {"张一", "张二", "张四", "张三", "张五"}, 0, "已经是第一行了"},
        {"last down", 4, false, {"张一", "张二", "张四", "张三", "张五"}, 4, "已经是最后一行了"},
        {"last up", 4, true, {"张一", "张二", "张四", "张五", "张三"}, 3, ""},
    };
    // The cases run on one list, each from the order the one before left: the second undoes the
    // first, the third puts 张四 ahead of 张三, and the last takes 张五 over 张三. The selection follows
    // the moved line, from 2 to 1 in the first case, and stays put at an end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        select(w->ListView1(), c.row);
        if (c.up)
            main->Cmd_up_Click();
        else
            main->Cmd_down_Click();
        EXPECT_EQ(rec.texts(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        EXPECT_EQ(column(w, 2), c.order);
        EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4", "5"}));
        EXPECT_EQ(w->selected_line(), c.selected);
        QStringList expected;
        for (int i = 0; i < c.order.size(); ++i) expected << QString::number(i + 1) + "|" + c.order.at(i);
        EXPECT_EQ(people(), expected);
    }

    w->select_mode(2);
    rec.clear();
    main->Cmd_up_Click();
    EXPECT_EQ(rec.texts(), QStringList{"仅在选中新增后才执行命令"});
}

TEST_F(MailWindow, MovedMailsLoseTheirTicksAndNewMailsNeedAReload)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    // Mail 14 is ticked and moved over mail 12. The listed mails are then stored as 1, 2 and 3 in
    // the new order in place of 5, 5 and 9, while the sent mail 13 is not in the list and keeps 7.
    tick(w->ListView1(), 2);
    select(w->ListView1(), 2);
    main->Cmd_up_Click();
    EXPECT_EQ(column(w, 9), (QStringList{"11", "14", "12"}));
    EXPECT_EQ(w->ticks(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(has_box(w, 1)) << "the moved mail can be ticked again";
    EXPECT_EQ(
        stored(home.size_db(), "SELECT 自动编号, 序号 FROM mail_data WHERE 邮件类型 = '超差数据' ORDER BY 自动编号"),
        (QStringList{"11|1", "12|3", "13|7", "14|2"}))
        << "the sent mail keeps its 序号";

    // The line that loses its autonumber is the first, while the move concerns the second and
    // third. One such line holds the move back, as the stored order covers the whole list and
    // finds its rows by this number.
    w->ListView1()->topLevelItem(0)->setText(9, QString());
    rec.clear();
    select(w->ListView1(), 1);
    main->Cmd_down_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.last()->text, QStringLiteral("新数据需重新加载才可上下移动"));
    EXPECT_EQ(rec.last()->caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.last()->timeout_ms, 1000);
    EXPECT_EQ(column(w, 3).at(1), QStringLiteral("P4超差数据(03-02)"));
}

TEST_F(MailWindow, DeletingATickedMailKeepsTheOtherPage)
{
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    tick(w->ListView1(), 0);
    rec.yes_no = {true};
    w->Commdel_Click();
    // With mail 11 gone, 12 and 14 are renumbered to 1 and 2. The sent mail keeps 7 and the bulk
    // mails keep their numbers although they share the table, because the order is stored for the
    // listed lines.
    EXPECT_EQ(column(w, 9), (QStringList{"12", "14"}));
    EXPECT_EQ(stored(home.size_db(), "SELECT 自动编号, 序号 FROM mail_data ORDER BY 自动编号"),
              (QStringList{"12|1", "13|7", "14|2", "21|1", "22|2"}));
}

// A 超差数据 mail takes attachments: picked in 修改, its locked 附件 cell
// filled by a double-click, saved.
TEST_F(MailWindow, AttachmentsAddedToAToleranceMailByDoubleClick)
{
    QTemporaryDir dir;
    for (const char* name : {"图纸 A.pdf", "记录.xlsx"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(2);
    select(w->ListView1(), 2);
    w->ListView1_Click();
    ASSERT_EQ(cell(9), QStringLiteral("14"));
    EXPECT_TRUE(main->Text1(5)->isReadOnly());
    const QString files = dir.filePath("图纸 A.pdf") + ";" + dir.filePath("记录.xlsx");
    // The file dialog's answer separates the paths with a newline, while the cell and the table
    // join them with a semicolon. The read-only state stops typing, not the double-click.
    rec.files = {dir.filePath("图纸 A.pdf") + "\n" + dir.filePath("记录.xlsx")};
    QTest::mouseDClick(main->Text1(5), Qt::LeftButton);
    EXPECT_EQ(cell(5), files);
    save();
    EXPECT_EQ(stored(home.size_db(), "SELECT 附件 FROM mail_data WHERE 自动编号 = 14"), QStringList{files})
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 5).at(2), files);
    EXPECT_EQ(column(w, 3).at(2), QStringLiteral("P4超差数据(03-02)"));

    // The same mail with a file that went meanwhile is refused, naming it.
    select(w->ListView1(), 2);
    // The record is picked again, so the cells hold both paths, and then one file is removed
    // before the save. The message has to end with the path that is missing.
    w->ListView1_Click();
    QFile::remove(dir.filePath("记录.xlsx"));
    rec.clear();
    save();
    ASSERT_FALSE(rec.texts().isEmpty());
    EXPECT_TRUE(rec.texts().last().endsWith(dir.filePath("记录.xlsx"))) << rec.texts().join('|').toStdString();
}

// 发送邮件 of the window over a real SMTP server: the ticked mails go out
// and their lines read "True"; a refused one stops the run there.
class MailWindowSending : public MailWindow {
protected:
    void SetUp() override
    {
        // behaviour() and second() are virtual and called from SetUp, after construction, so a
        // derived fixture's version takes effect. The base comes first because the statements
        // below need its databases.
        MailWindow::SetUp();
        ASSERT_TRUE(test_smtp::make_certificate(certs.path()));
        smtp = std::make_unique<test_smtp::Server>(test_smtp::Server::Kind::Scripted, certs.filePath("cert.pem"),
                                                   certs.filePath("key.pem"), false, behaviour());
        ASSERT_TRUE(smtp->ready());
        // The certificate the server presents is also handed over as the CA file, so a TLS check
        // against this local server can succeed. The variable belongs to the whole process, which
        // is why TearDown removes it.
        qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(certs.filePath(QStringLiteral("cert.pem"))));
        // The mail settings are kept in rows 6 and 7 of 颜色设置, whatever the column names say: 超下内控
        // of row 6 takes the server's host and port, and 超上内控 of row 7 the pause between two
        // mails, here 0.
        exec_sql(home.system_db(),
                 QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                "超下内控 = '%1', 超下偏差 = 'secret' WHERE 序号 = 6; "
                                "UPDATE 颜色设置 SET 超上偏差 = '质检部', 超上内控 = '0' WHERE 序号 = 7;")
                     .arg(smtp->host_and_port()));
        QFile f(certs.filePath(QStringLiteral("检验报告.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report");
        f.close();
        // Puts three mails in place of the two bulk mails of the parent fixture. The first carries
        // the file written above, and %2 is the second recipient's mailbox, which a derived
        // fixture changes to have that mail refused.
        exec_sql(home.size_db(),
                 QStringLiteral(
                     "DELETE FROM mail_data WHERE 邮件类型 = '群发数据';"
                     "INSERT INTO mail_data VALUES (1, '张三\\zs@example.com', '', '外径超差', '外径 10.2', '%1', "
                     "'False', '2024-03-05', '群发数据', 31);"
                     "INSERT INTO mail_data VALUES (2, '无名\\%2@example.com', '', '内径', '内径 5.1', '', "
                     "'False', '2024-03-05', '群发数据', 32);"
                     "INSERT INTO mail_data VALUES (3, '钱七\\qq@example.com', '', '长度', '长度 30', '', "
                     "'False', '2024-03-05', '群发数据', 33);")
                     .arg(certs.filePath(QStringLiteral("检验报告.txt")), second()));
    }
    void TearDown() override
    {
        // TearDown runs after a failed assertion too, so a value set by one test does not reach
        // the next. Unsetting a variable that was not set has no effect.
        qunsetenv("QUENVOR_MAIL_CA_FILE");
        qunsetenv("QUENVOR_MAIL_REPLY_SECONDS");
        MailWindow::TearDown();
    }
    virtual QString second() const { return QStringLiteral("ls"); }
    virtual QString behaviour() const { return QString(); }
    // Ticks the three bulk mails and presses 发送邮件, answering Yes.
    Frm_mail_man* send_three()
    {
        // The action's trigger() returns when the run is over, so callers can check its results at
        // once. The ASSERT macros need a void function, so a window that did not open is passed on
        // as null for the caller to report.
        Frm_mail_man* w = open();
        if (!w) return nullptr;
        w->set_probe_host(smtp->host_and_port());
        w->Toolbar1_ButtonClick(2);
        for (int r = 0; r < 3; ++r) tick(w->ListView1(), r);
        rec.clear();
        rec.yes_no = {true};
        w->button(5)->trigger();
        return w;
    }
    QStringList outbox_states() const
    {
        return stored(home.size_db(), "SELECT 发送状态 FROM mail_data WHERE 邮件类型 = '群发数据' ORDER BY 序号");
    }

    // Declared before smtp and so destroyed after it: the server goes before the folder that holds
    // its certificate and key.
    QTemporaryDir certs;
    std::unique_ptr<test_smtp::Server> smtp;
};

TEST_F(MailWindowSending, TickedMailsGoOutAndTheirLinesReadTrue)
{
    Frm_mail_man* w = send_three();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rec.texts(), (QStringList{"系统将向外分发【3封群发数据】邮件，是否发送？", "邮件发送完毕"}));
    ASSERT_EQ(smtp->messages().size(), 3);
    // The attachment's name is not ASCII and travels percent-encoded in the message, so the plain
    // name would not be found there.
    EXPECT_TRUE(smtp->messages().at(0).contains(QString::fromLatin1(QUrl::toPercentEncoding("检验报告.txt"))));
    EXPECT_EQ(column(w, 6), (QStringList{"True", "True", "True"}));
    EXPECT_EQ(w->ticks(), (std::vector<bool>{true, true, true})) << "sent lines stay ticked until the next load";
    EXPECT_EQ(outbox_states(), (QStringList{"True", "True", "True"}));
    EXPECT_TRUE(main->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive()) << "the clock runs again";
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0) << "sent mails leave the list when it is read again";
}

// A sent mail stays listed until the list is read again, and a mail saved
// after it takes the next number of every bulk mail, sent ones included.
TEST_F(MailWindowSending, AMailSavedAfterASendTakesTheNextNumberOfEveryBulkMail)
{
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM mail_data WHERE 邮件类型 = '群发数据';"));
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->set_probe_host(smtp->host_and_port());
    w->Toolbar1_ButtonClick(2);
    const auto add = [this](const QString& subject) {
        type(1, QStringLiteral("张三\\zs@example.com"));
        type(3, subject);
        type(4, QStringLiteral("内容"));
        save();
    };
    add(QStringLiteral("第一封"));
    ASSERT_EQ(column(w, 0), QStringList{"1"}) << rec.texts().join('|').toStdString();
    EXPECT_EQ(cell(0), QStringLiteral("2"));

    tick(w->ListView1(), 0);
    rec.clear();
    rec.yes_no = {true};
    w->button(5)->trigger();
    ASSERT_EQ(smtp->messages().size(), 1) << rec.texts().join('|').toStdString();
    ASSERT_EQ(column(w, 6), QStringList{"True"});

    // The first mail is sent but still listed, so the second has to follow it as 2, in the list
    // and in the table alike.
    add(QStringLiteral("第二封"));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 3), (QStringList{"第一封", "第二封"}));
    EXPECT_EQ(stored(home.size_db(),
                     "SELECT 序号, 主题, 发送状态 FROM mail_data WHERE 邮件类型 = '群发数据' "
                     "ORDER BY 自动编号"),
              (QStringList{"1|第一封|True", "2|第二封|False"}));
    EXPECT_EQ(cell(0), QStringLiteral("3"));

    // Read again, the list shows the unsent mail under its stored 序号, and
    // the next number is the one the next mail is stored with.
    w->Toolbar1_ButtonClick(2);
    // Two bulk mails are stored, but the unsent one alone is listed. Counting lines would give 2
    // again; the next number is 3, one past the highest stored.
    EXPECT_EQ(column(w, 0), QStringList{"2"});
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    add(QStringLiteral("第三封"));
    EXPECT_EQ(column(w, 0), (QStringList{"2", "3"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(home.size_db(), "SELECT 序号 FROM mail_data WHERE 主题 = '第三封'"), QStringList{"3"});
    EXPECT_EQ(cell(0), QStringLiteral("4"));
}

// A long run shows which mail goes out and takes 停止 at any time: the mail
// being sent is confirmed, the rest stay unsent and ticked, and the window
// can close again.
TEST_F(MailWindowSending, StopEndsTheRunAfterTheMailBeingSent)
{
    // A pause between two mails that the stop must cut short; it only ends a run that does not stop.
    exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超上内控 = '120' WHERE 序号 = 7"));
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->set_probe_host(smtp->host_and_port());
    w->Toolbar1_ButtonClick(2);
    for (int r = 0; r < 3; ++r) tick(w->ListView1(), r);
    // started begins as true and turns false only when the timer gets to check it, so a run that
    // shows no 停止 cannot pass by default.
    bool clicked = false, started = true;
    QString shown;
    QTimer watch;
    watch.setInterval(20);
    // The trigger() below does not return until the run ends, so this timer acts from inside it.
    // It waits for exactly one message at the server, which puts the click after the first mail
    // has arrived and before the second goes out.
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        if (clicked || smtp->messages().size() != 1) return;
        auto* stop = w->findChild<QPushButton*>(QStringLiteral("Cmd_stop"));
        if (!stop || !stop->isVisible()) return;
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("Label_progress"))) shown = label->text();
        clicked = true;
        // Nothing else starts under the run: another send, a sub-list.
        w->button(5)->trigger();
        // A disabled QAction ignores trigger(). If this one did work, the shell's sub-page would
        // change to 超差数据, and the next line would see it.
        w->button(1)->trigger();
        started = main->shell().sub_page != kBulk;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    watch.start();
    rec.clear();
    rec.yes_no = {true};
    w->button(5)->trigger();
    watch.stop();
    ASSERT_TRUE(clicked) << "the run shows 停止";
    EXPECT_TRUE(shown.contains(QStringLiteral("共3封"))) << shown.toStdString();
    EXPECT_FALSE(started);
    EXPECT_EQ(smtp->messages().size(), 1);
    EXPECT_EQ(column(w, 6), (QStringList{"True", "False", "False"}));
    EXPECT_EQ(w->ticks(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(outbox_states(), (QStringList{"True", "False", "False"}));
    EXPECT_FALSE(rec.texts().contains(QStringLiteral("邮件发送完毕"))) << rec.texts().join('|').toStdString();
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("Cmd_stop")), nullptr) << "the run's dialog is gone";
    EXPECT_TRUE(w->button(5)->isEnabled() && w->button(2)->isEnabled());
    EXPECT_TRUE(main->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    // A window still held by the run would refuse to close, so this shows that the hold has been
    // released.
    EXPECT_TRUE(w->close());
}

// A server that refuses for now (451, as a greylisting one does): the run
// pauses before the next attempt, the window live meanwhile, and 停止 ends the
// run in the pause, the mail unsent and no failure shown.
class MailWindowGreylisted : public MailWindowSending {
protected:
    QString behaviour() const override { return QStringLiteral("E"); }
    void TearDown() override
    {
        qunsetenv("QUENVOR_MAIL_RETRY_SECONDS");
        MailWindowSending::TearDown();
    }
};

TEST_F(MailWindowGreylisted, StopEndsThePauseBeforeTheNextAttempt)
{
    qputenv("QUENVOR_MAIL_RETRY_SECONDS", "120");  // only a run that does not stop waits it out
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->set_probe_host(smtp->host_and_port());
    w->Toolbar1_ButtonClick(2);
    tick(w->ListView1(), 0);
    bool clicked = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        // One refused message means that the first attempt is over and the run is waiting for the
        // next. If 停止 did nothing, the test would sit out the pause and find a second refusal
        // below.
        if (clicked || smtp->refused_messages().size() != 1) return;
        auto* stop = w->findChild<QPushButton*>(QStringLiteral("Cmd_stop"));
        if (!stop || !stop->isVisible()) return;
        clicked = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    watch.start();
    rec.clear();
    rec.yes_no = {true};
    w->button(5)->trigger();
    watch.stop();
    ASSERT_TRUE(clicked) << "the window was live after the refusal";
    EXPECT_EQ(smtp->refused_messages().size(), 1) << "no attempt after 停止";
    EXPECT_TRUE(smtp->messages().isEmpty());
    // The confirmation is the one text: a run the user stopped reports neither its end nor the
    // server's refusal.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系统将向外分发【1封群发数据】邮件，是否发送？")});
    EXPECT_EQ(column(w, 6), (QStringList{"False", "False", "False"}));
    EXPECT_EQ(outbox_states(), (QStringList{"False", "False", "False"}));
    EXPECT_TRUE(w->button(5)->isEnabled());
}

// During that pause only the run's 停止 and Esc act. Ctrl+Tab at the run's
// window, Ctrl let go as the user lets it go, leaves 分发邮件 in front; and
// whatever else brings another window to the front meanwhile, once the run
// has ended the panels and the entry cells are those of the window in front.
TEST_F(MailWindowGreylisted, DuringThePauseOnlyStopActsAndThePanelsFollowTheFront)
{
    qputenv("QUENVOR_MAIL_RETRY_SECONDS", "120");
    QAction* report_item = main->menuBar()->findChild<QAction*>(QStringLiteral("product_report_4"));
    ASSERT_TRUE(report_item && report_item->isEnabled());
    // 报告设置 is opened first, and its panels and cell count are noted while it is in front. They are
    // the values to expect when it comes to the front again.
    report_item->trigger();
    QApplication::processEvents();
    QWidget* report = main->window(QStringLiteral("Frm_size_wordreport"));
    ASSERT_NE(report, nullptr);
    const QString report_panels = main->panel_text(2) + "|" + main->panel_text(3);
    const int report_cells = main->shell().entry_cell_count;
    ASSERT_EQ(report_panels, QStringLiteral("窗口：报告设置|模板清单"));
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->set_probe_host(smtp->host_and_port());
    QMdiArea* area = main->mdi_area();
    const auto front = [area] {
        QMdiSubWindow* sub = area->currentSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    const auto settle = [] {
        // Several passes, because handling one event can post others, as when an activation goes
        // on to update the panels.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };

    struct Road {
        const char* name;
        bool keys;  // Ctrl+Tab at the run's window; else the area brings 报告设置 to the front
    };
    for (const Road road :
         {Road{"Ctrl+Tab at the run's window", true}, Road{"another window brought to the front", false}}) {
        SCOPED_TRACE(road.name);
        // Gives both rounds the same window in front, whatever the first one left there. The page
        // is then chosen again, which rebuilds the list, so the tick has to be set anew.
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        settle();
        ASSERT_EQ(main->panel_text(2), QStringLiteral("窗口：分发邮件"));
        w->Toolbar1_ButtonClick(2);
        tick(w->ListView1(), 0);
        // The server's count runs on over both rounds, so the pause is recognised by one refusal
        // more than before.
        const int refused_before = int(smtp->refused_messages().size());
        bool paused = false;
        QWidget* front_in_pause = nullptr;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, w, [&] {
            if (paused || int(smtp->refused_messages().size()) != refused_before + 1) return;
            auto* stop = w->findChild<QPushButton*>(QStringLiteral("Cmd_stop"));
            if (!stop || !stop->isVisible()) return;
            paused = true;
            QWidget* dialog = stop->window();
            focus::activate(dialog);
            QWidget* keys = dialog->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : stop;
            if (road.keys) {
                // The keys are sent as four separate events because QMdiArea completes a Ctrl+Tab
                // switch when Ctrl is released; without the last event a switch could go
                // unnoticed.
                QTest::keyPress(keys, Qt::Key_Control, Qt::ControlModifier);
                QTest::keyPress(keys, Qt::Key_Tab, Qt::ControlModifier);
                QTest::keyRelease(keys, Qt::Key_Tab, Qt::ControlModifier);
                QTest::keyRelease(keys, Qt::Key_Control);
            } else {
                area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(report->parentWidget()));
            }
            settle();
            // Taken while the run is still paused, before Esc ends it. After Ctrl+Tab this must be
            // the mail window; on the other road 报告设置 really is in front by now, and the panels
            // have to catch up once the run is over.
            front_in_pause = front();
            QTest::keyClick(keys, Qt::Key_Escape);  // 停止 by the keyboard
        });
        watch.start();
        rec.clear();
        rec.yes_no = {true};
        w->button(5)->trigger();
        watch.stop();
        ASSERT_TRUE(paused) << "the run paused after the refusal";
        EXPECT_EQ(int(smtp->refused_messages().size()), refused_before + 1) << "Esc stopped the run in its pause";
        EXPECT_TRUE(smtp->messages().isEmpty());
        if (road.keys) {
            EXPECT_EQ(front_in_pause, w) << "Ctrl+Tab did not switch the window under the run";
            settle();
            EXPECT_EQ(front(), w);
            EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：分发邮件"));
            EXPECT_EQ(main->shell().entry_cell_count, 10);
        } else {
            ASSERT_EQ(front_in_pause, report);
            // The panels follow the window in front once nothing holds them.
            EXPECT_TRUE(QTest::qWaitFor([&] { return main->panel_text(2) != QStringLiteral("窗口：分发邮件"); },
                                        waits::kBoundMs));
            EXPECT_EQ(front(), report);
            EXPECT_EQ(main->panel_text(2) + "|" + main->panel_text(3), report_panels);
            EXPECT_EQ(main->shell().entry_cell_count, report_cells);
        }
        EXPECT_TRUE(w->button(5)->isEnabled());
    }
}

class MailWindowRefused : public MailWindowSending {
protected:
    // The server turns this mailbox down. It belongs to the second mail, so one has gone out
    // before it and one is still waiting behind it.
    QString second() const override { return QStringLiteral("nobody"); }
};

TEST_F(MailWindowRefused, ARefusedMailStopsTheRunThere)
{
    Frm_mail_man* w = send_three();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(rec.texts().size(), 2) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.last()->caption, QStringLiteral("请改正再发")) << "the profile's own message";
    // The run ends at the second mail without trying the third, and the first keeps its True. The
    // ticks stay on all three lines, so the state column is what tells the sent mail from the
    // others.
    EXPECT_EQ(smtp->messages().size(), 1);
    EXPECT_EQ(column(w, 6), (QStringList{"True", "False", "False"}));
    EXPECT_EQ(w->ticks(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(outbox_states(), (QStringList{"True", "False", "False"}));
    EXPECT_TRUE(main->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    shot("frm_mail_man_sent");
}

// A server that takes the mail and never answers its final ".": the window
// goes on being drawn and handling events while the send waits, its commands
// wait too, and the mail that may have arrived is not sent again.
class MailWindowLate : public MailWindowSending {
protected:
    QString behaviour() const override { return QStringLiteral("D"); }
};

TEST_F(MailWindowLate, TheWindowStaysLiveWhileTheServerKeepsItsAnswer)
{
    // Bounds the wait for the missing answer, so the run ends by itself and the timer below has
    // that long to look at the window.
    qputenv("QUENVOR_MAIL_REPLY_SECONDS", "10");
    Frm_mail_man* w = open();
    ASSERT_NE(w, nullptr);
    w->set_probe_host(smtp->host_and_port());
    w->Toolbar1_ButtonClick(2);
    tick(w->ListView1(), 0);
    // What a timer of the window saw while the server held the mail unanswered.
    bool live = false, commands = true, stays = false;
    QString typed;  // what a cell of the main window took of keys typed meanwhile
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        if (live || smtp->messages().size() != 1) return;
        live = true;
        // One enabled control is enough to make commands true, so the send, a sub-list, a mode
        // button and the delete have to be locked together.
        commands = w->button(5)->isEnabled() || w->button(2)->isEnabled() || w->Option1(3)->isEnabled() ||
                   w->Commdel()->isEnabled();
        stays = !w->close();  // the run reads the window's list
        // The cell is cleared first, so its text afterwards is just what the typed keys put in.
        main->Text1(3)->clear();
        QTest::keyClicks(main->Text1(3), QStringLiteral("abc"));
        typed = main->Text1(3)->text();
        shot("frm_mail_man_waiting");
    });
    watch.start();
    rec.clear();
    rec.yes_no = {true};
    w->button(5)->trigger();
    watch.stop();
    EXPECT_TRUE(live) << "the message loop ran while the send waited";
    EXPECT_FALSE(commands) << "send, sub-lists, modes and delete wait for the run";
    EXPECT_TRUE(stays) << "the window does not close under the run";
    EXPECT_EQ(typed, QString()) << "nothing typed starts other work under the run";
    EXPECT_TRUE(w->button(5)->isEnabled() && w->button(2)->isEnabled() && w->Option1(3)->isEnabled());
    EXPECT_EQ(smtp->messages().size(), 1) << "one copy";
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text,
              QStringLiteral("邮件服务器没有确认是否收到这封邮件，请先确认收件人是否已收到，再决定是否重发"));
    // The state stays False because the arrival was not confirmed. The server holds one message,
    // so the run did not try again by itself, and the notice leaves that decision to the user.
    EXPECT_EQ(column(w, 6), (QStringList{"False", "False", "False"}));
    EXPECT_EQ(outbox_states(), (QStringList{"False", "False", "False"}));
}

}  // namespace
