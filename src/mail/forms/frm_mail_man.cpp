/*
 * Shows one of three sub-lists in a single list view and sends the ticked mails of the two mail
 * pages. The shell's sub_page says which one is shown; table, path, row key, delete steps and move
 * refusal are looked up by it at each call, so it has to be set before load_mail_list runs. A send
 * gets closures over the live list and a stop window instead of a copy of the rows. The counter
 * sending_ keeps the commands off and the window open until the outermost run has ended.
 */
#include "mail/forms/frm_mail_man.h"

#include "entry/entry_cells.h"
#include "mail/forms/send_stop.h"
#include "mail/mail_account.h"
#include "mail/mail_man_steps.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/update_check.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/mail_savers.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

const QString kWindow = QStringLiteral("分发邮件");
// The order is that of toolbar buttons 1 to 3: a click on button b loads kPages[b - 1], and the
// same entries serve as the captions.
const QString kPages[3] = {mail_man_steps::kTolerance, mail_man_steps::kBulk, mail_man_steps::kPeople};

ListWindow::Config mail_config()
{
    ListWindow::Config c;
    c.window_name = kWindow;
    c.table = QStringLiteral("mail_data");
    // This is the key of the page the window opens with; the row_key() override answers for
    // whichever page is shown later.
    c.key = mail_man_steps::row_key(mail_man_steps::kTolerance);
    c.move_refusal = QStringLiteral("仅在选中新增后才执行命令");
    c.move_refusal_ms = 800;
    c.move_notice_ms = 800;
    c.late_move_refusal = true;
    c.missing_row_modal = true;
    c.margins = list_frame::Margins{580, 580, 1450};
    return c;
}

QIcon picture(int number)
{
    return QIcon(QStringLiteral(":/toolbar/%1.png").arg(number));
}

}  // namespace

Frm_mail_man::Frm_mail_man(ShellApi& main, entry::Panel* panel, QWidget* parent)
    : ListWindow(main, panel, mail_config(), parent)
{
    setObjectName(QStringLiteral("Frm_mail_man"));
    // No selector: the toolbar chooses the sub-list.
    Combo1()->hide();
    Text1()->hide();
    const QString captions[] = {
        kPages[0], kPages[1], kPages[2], QString(), QStringLiteral("发送邮件"), QStringLiteral("设置")};
    // Eight slots let the button number serve as the index; slot 0 stays null.
    buttons_.assign(8, nullptr);
    for (int i = 1; i <= 6; ++i) {
        QAction* a = nullptr;
        // Position 4 is a separator, and its empty caption keeps captions[i - 1] in step: button 5
        // takes captions[4] and picture 605.
        if (i == 4) {
            a = Toolbar1()->addSeparator();
        } else {
            // i is captured by value; a reference would dangle once the loop has ended.
            a = add_toolbar_button(captions[i - 1], picture(600 + i), [this, i] { Toolbar1_ButtonClick(i); });
        }
        a->setObjectName(QStringLiteral("Button%1").arg(i));
        buttons_[std::size_t(i)] = a;
    }
    buttons_[7] = Toolbar1()->addSeparator();
    buttons_[7]->setObjectName(QStringLiteral("Button7"));
    // Loading has to start from this constructor: while the base constructor runs, virtual calls
    // do not reach the overrides of this class, such as next_number() and lock_cells(). It comes
    // last so that the buttons exist by then.
    Form_Load();
}

QAction* Frm_mail_man::button(int index) const
{
    // Indexes 4 and 7 give the separators, and an index outside 1 to 7 gives nullptr.
    return index >= 1 && index <= 7 ? buttons_[std::size_t(index)] : nullptr;
}

// The page is kept in the shell and not in this window, so a change of sub_page there takes effect
// at the next call of any method that asks for it.
QString Frm_mail_man::page() const
{
    return main().shell().sub_page;
}

QString Frm_mail_man::current_table() const
{
    return mail_man_steps::table_of(page());
}

QString Frm_mail_man::current_path() const
{
    return mail_man_steps::path_of(page());
}

list_frame::RowKey Frm_mail_man::row_key() const
{
    return mail_man_steps::row_key(page());
}

void Frm_mail_man::set_panel9(const QString& text)
{
    main().shell().command_path = text;
    main().refresh_status_bar();
}

// ---- Load -------------------------------------------------------------------------------

void Frm_mail_man::Form_Load()
{
    ShellState& shell = main().shell();
    // The shell is filled before the list is loaded, because next_number() and lock_cells() read
    // the page from the shell and not from an argument.
    shell.window_name = kWindow;
    shell.sub_page = mail_man_steps::kTolerance;
    shell.current_operation = QStringLiteral("新增");
    shell.mode = EntryMode::Add;
    main().set_missing_items(0);
    main().refresh_status_bar();
    load_mail_list(shell.sub_page);
    list_helpers::listview_header_flat(ListView1());
    Form_Resize();
}

// sub_page must equal the shell's page: the rows are chosen by the argument, but the locks and the
// offered number go by page(). A caller that changes the page sets the shell first, as
// Toolbar1_ButtonClick does.
void Frm_mail_man::load_mail_list(const QString& sub_page)
{
    lay_out();
    const db::RowSet rows = mail_man_steps::page_rows(sub_page, main().shell().read_context());
    set_lines(mail_man_steps::lines_of(sub_page, rows), -1);
    lock_cells(selected_mode());
    if (mail_man_steps::is_mail_page(sub_page)) {
        // On the mail pages cells 7 and 8 are filled in advance with today's date and the name of
        // the sub-list.
        set_cell(7, saving::day_text(wallclock::today()));
        set_cell(8, sub_page);
    }
    hide_overlay();
    set_cell(0, next_number());
    ListView1()->setFocus();
}

// A mail page offers the number its next mail is stored with; a number that
// cannot be read offers none.
QString Frm_mail_man::next_number() const
{
    // The recipients page keeps the numbering of the base class.
    if (!mail_man_steps::is_mail_page(page())) return ListWindow::next_number();
    const std::optional<int> next = saving::next_mail_number(page());
    return next ? QString::number(*next) : QString();
}

// The mails are ticked for sending; the recipients have no tick boxes.
bool Frm_mail_man::ticks_in_add_mode() const
{
    return mail_man_steps::is_mail_page(page());
}

void Frm_mail_man::enter_add_mode()
{
    // Going back to add mode reads the stored rows again and prepares the cells anew, just as a
    // page change does.
    load_mail_list(page());
}

void Frm_mail_man::lock_cells(int)
{
    // The mode argument is ignored, since the locks depend on the page alone. This only sets locks
    // and never releases one; load_mail_list calls it after lay_out().
    if (!panel()) return;
    for (int i : mail_man_steps::locked_cells(page()))
        if (panel()->has(i)) panel()->set_locked(i, true);
}

// ---- Toolbar ----------------------------------------------------------------------------

void Frm_mail_man::Toolbar1_ButtonClick(int b)
{
    set_panel9(QStringLiteral("打开"));
    if (b >= 1 && b <= 3) {
        // The mode returns to 0 while sub_page still names the old page; only then is the new page
        // set and loaded.
        if (selected_mode() != 0) select_mode(0);
        main().shell().sub_page = kPages[b - 1];
        main().refresh_status_bar();
        load_mail_list(kPages[b - 1]);
    } else if (b == 5) {
        // The order of these two locals matters: they are destroyed in reverse, so the stop window
        // is gone before the lock turns the commands on again. Both have to live until
        // send_command returns, because the watch refers to stop.
        const SendingLock lock(*this);
        SendStop stop(this);
        mail_send::send_command(main().shell(), mail_list(), progress_, probe_host(), watch(stop));
    } else if (b == 6) {
        open_settings();
    }
    set_panel9(QString());
}

void Frm_mail_man::open_settings()
{
    // settings_command calls this only when the right is granted. The status bar is refreshed
    // inside the call because command_path holds the settings path just then and is cleared on
    // return.
    mail_account::settings_command(main().shell(), [this] {
        main().refresh_status_bar();
        // If create_window yields no QDialog, the cast gives null and nothing opens. The dialog is
        // run to its end and deleted here, so each opening loads the stored account afresh.
        if (auto* d = qobject_cast<QDialog*>(main().create_window(QStringLiteral("Frm_mail_set")))) {
            d->exec();
            delete d;
        }
    });
}

// ---- Sending ----------------------------------------------------------------------------

QString Frm_mail_man::probe_host() const
{
    return probe_host_.isEmpty() ? update_check::endpoints().probe_host : probe_host_;
}

// The run reads each line when it reaches it: what the user ticked or the
// page shown meanwhile counts.
mail_send::MailList Frm_mail_man::mail_list()
{
    // The closures hold the view and this window by pointer, so both must outlive the run;
    // closeEvent refuses to close while one is going on.
    mail_send::MailList list;
    QTreeWidget* view = ListView1();
    list.count = [view] { return view->topLevelItemCount(); };
    list.sub_page = [this] { return page(); };
    list.ticked = [view](int row) {
        // topLevelItem gives null for a row that does not exist, so a line that has gone during
        // the run counts as not ticked and its text as empty.
        const QTreeWidgetItem* item = view->topLevelItem(row);
        return item && item->checkState(0) == Qt::Checked;
    };
    list.text = [view](int row, int sub_item) {
        const QTreeWidgetItem* item = view->topLevelItem(row);
        return item ? item->text(sub_item) : QString();
    };
    list.mark_sent = [view](int row) {
        if (QTreeWidgetItem* item = view->topLevelItem(row)) item->setText(6, QStringLiteral("True"));
    };
    return list;
}

// The message loop runs while a mail waits for its server: the commands that
// could start another send or change the list and the outbox under the run
// wait until it ends.
void Frm_mail_man::set_commands_enabled(bool on)
{
    // Numbers 4 and 7 are left out because they are separators.
    for (int i : {1, 2, 3, 5, 6})
        if (QAction* a = button(i)) a->setEnabled(on);
    for (int i = 0; i < 4; ++i)
        if (QRadioButton* o = Option1(i)) o->setEnabled(on);
    Commdel()->setEnabled(on);
}

Frm_mail_man::SendingLock::SendingLock(Frm_mail_man& window) : window_(window)
{
    // Only the outermost lock switches the commands. With two nested locks the count goes 0, 1, 2
    // and back: the step from 0 to 1 turns them off, the step from 1 to 0 turns them on, and the
    // inner lock changes nothing.
    if (window_.sending_++ == 0) window_.set_commands_enabled(false);
}

Frm_mail_man::SendingLock::~SendingLock()
{
    if (--window_.sending_ == 0) window_.set_commands_enabled(true);
}

void Frm_mail_man::closeEvent(QCloseEvent* event)
{
    // The event is ignored without reaching the base class, so the window and the list that the
    // closures read stay in place.
    if (sending_) {
        event->ignore();
        return;
    }
    ListWindow::closeEvent(event);
}

void Frm_mail_man::mailsend()
{
    // The same lock and stop window as for button 5, but the run is started directly and is not
    // given the shell.
    const SendingLock lock(*this);
    SendStop stop(this);
    mail_send::mailsend(mail_list(), progress_, probe_host(), watch(stop));
}

// The run shows which mail goes out in its window, whose 停止 ends it.
mail_send::RunWatch Frm_mail_man::watch(SendStop& stop)
{
    // Both lambdas keep a reference to the caller's SendStop, so the watch may not be used after
    // that object is gone.
    mail_send::RunWatch w;
    w.sending = [&stop](int n, int m) { stop.sending(n, m); };
    w.stopped = [&stop] { return stop.stopped(); };
    return w;
}

// ---- Pick -------------------------------------------------------------------------------

void Frm_mail_man::ListView1_Click()
{
    const int mode = selected_mode();
    // A click picks a row in modes 1 and 2 only; in any other mode it does nothing.
    if (mode != 1 && mode != 2) return;
    const std::vector<list_frame::Line> all = lines();
    if (all.empty()) {
        list_frame::tell_pick(list_frame::Pick{}, 800);
        return;
    }
    const int selected = selected_line();
    if (selected < 0) return;
    const list_frame::Line& line = all[std::size_t(selected)];
    // The two kinds of page test the line differently: a mail needs a value in field 9, while a
    // recipient is judged by pick_row.
    if (mail_man_steps::is_mail_page(page())) {
        if (line.value(9).isEmpty()) {
            dialogs::message(QStringLiteral("请选择一次新增更新数据后，再修改数据"), QString(), dialogs::None);
            return;
        }
    } else {
        const list_frame::Pick pick = list_frame::pick_row(all, selected);
        if (pick.kind != list_frame::Pick::Row) {
            list_frame::tell_pick(pick);
            return;
        }
    }
    const std::optional<Picked> row = picked_row(line);
    if (!row) return;
    const int cells = main().shell().entry_cell_count;
    // The shorter side sets the limit: a row of 12 values with 10 entry cells fills cells 0 to 9,
    // and a shorter row leaves the remaining cells untouched.
    for (int i = 0; i < row->cells.size() && i < cells; ++i) set_cell(i, row->cells.at(i));
    // The key is stored only after a row has been read and its cells filled; the returns above
    // skip both, so a click without a usable row picks nothing new.
    main().shell().picked_key = row->key;
}

std::optional<ListWindow::Picked> Frm_mail_man::picked_row(const list_frame::Line& line) const
{
    std::optional<Picked> p = ListWindow::picked_row(line);
    // The cells come from the base class, but the key is replaced by one formed for the page
    // shown.
    if (p) p->key = mail_man_steps::picked_key(page(), p->cells);
    return p;
}

// ---- Delete and moves -------------------------------------------------------------------

list_frame::DeleteSteps Frm_mail_man::delete_steps() const
{
    return mail_man_steps::delete_steps(page());
}

list_frame::MoveRefusal Frm_mail_man::move_refusal() const
{
    return mail_man_steps::move_refusal(page());
}
