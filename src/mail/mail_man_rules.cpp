// 分发邮件: the outgoing mails (超差数据, 群发数据) and the recipients (人员管理).
#include "mail/mail_man_rules.h"

#include "data/mail_senders.h"
#include "entry/entry_cells.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/key_is_free.h"
#include "saving/mail_savers.h"

namespace window_rules {

namespace {

// Told by the same page names that mail_send::mail_page tests, so the pages whose cells are
// checked as mails are also the pages that can send.
bool mail_page(const QString& page)
{
    return page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据");
}

// Both mail pages read one table, mail_data, and are told apart by the page name passed on. A page
// that is none of the three has no layout source.
std::optional<LayoutSource> layout(const QString& page, const QString&)
{
    if (mail_page(page)) return LayoutSource{QStringLiteral("mail_data"), true, page, false, 2, 0};
    if (page == QStringLiteral("人员管理"))
        return LayoutSource{QStringLiteral("mail_man_set"), false, page, false, 0, 800};
    return std::nullopt;
}

// Finds the address cell by its caption, not by a fixed index. It only shows a notice: the text
// stays as typed, and nothing is returned that could hold the user in the cell.
void leave_address(const ShellState& shell, entry::Panel& panel, int index, const entry::LeaveHooks&)
{
    if (shell.sub_page != QStringLiteral("人员管理")) return;
    if (entry::field_of_caption(panel.caption(index)) != QStringLiteral("收件人邮箱")) return;
    if (!mail_tool::is_mail_address(panel.text(index)))
        dialogs::notice(QStringLiteral("邮箱格式不符合要求，请确认"), dialogs::Question, 2000);
}

// Stops at the first check that refuses, with focus handed to that check. The mail pages test
// cells 1, 3 and 4 after cell 0, and leave 2 and 5 untested.
bool before_save(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView&, int& focus)
{
    using save_command::required;
    if (!required(cells, 0, 0, 1200, focus)) return false;
    if (mail_page(shell.sub_page)) {
        for (int i : {1, 3, 4})
            if (!required(cells, i, i, 1200, focus)) return false;
        // Set only once the checks have passed. mail_send takes a ticked row only while its status
        // compares equal to "False", so a mail saved here counts as waiting.
        cells.set_text(6, QStringLiteral("False"));
        return true;
    }
    // The last two cells are left out of the range: with 6 entry cells this tests 1 to 3 and skips
    // 4 and 5.
    if (shell.sub_page == QStringLiteral("人员管理"))
        return required(cells, 1, shell.entry_cell_count - 3, 1200, focus);
    return true;
}

// A mail page offers the number the next mail is stored with.
int prefill(const ShellState& shell, saving::EntryCells& cells, const saving::WindowView&, const QString& next)
{
    if (!mail_page(shell.sub_page)) {
        save_command::put_cell(cells, 0, next);
        return 1;
    }
    const std::optional<int> number = saving::next_mail_number(shell.sub_page);
    // Without a number cell 0 is left empty, and before_save tests that cell first.
    save_command::put_cell(cells, 0, number ? QString::number(*number) : QString());
    save_command::put_cell(cells, 7, saving::day_text(wallclock::today()));
    // The page name in cell 8 becomes 邮件类型, half of the key by which the list finds the mail's
    // record again.
    save_command::put_cell(cells, 8, shell.sub_page);
    return 1;
}

// A held address is free only for the recipient being modified, never for a
// new row and never during an import.
bool key_is_free(const ShellState& shell, const KeyQuery& q)
{
    if (shell.sub_page == QStringLiteral("人员管理") && shell.command_path.isEmpty())
        return saving::same_row(shell, q.rows, q.found_count, 3, q.key1);
    // On the mail pages a number that is already held is refused in every case, also while a mail
    // is being modified.
    return false;
}

}  // namespace

WindowRules mail_man_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("分发邮件");
    r.class_name = QStringLiteral("Frm_mail_man");
    r.move_target = r.class_name;
    r.commands_of_sub_page = true;
    r.help_page = QStringLiteral("3.4.常用工具.htm");
    r.help_anchor = QStringLiteral("_邮件发送");
    r.layout_source = layout;
    r.cell_rule = [](const ShellState&, int, const QString&) { return CellRule{2000}; };
    r.leave_check = [](ShellState& shell, entry::Panel& panel, int index, const entry::LeaveHooks& hooks) {
        leave_address(shell, panel, index, hooks);
    };
    r.before_save = before_save;
    r.prefill = prefill;
    r.add = saving::save_mail_data;
    r.modify = saving::mail_data_change;
    r.key_is_free = key_is_free;
    return r;
}

}  // namespace window_rules
