// 分发邮件: the unsent mails of 超差数据 and 群发数据 and the recipients of
// 人员管理, one sub-list at a time, chosen on the toolbar; 发送邮件 sends the
// ticked mails and 设置 opens the mail account.
#pragma once

#include "lists/forms/list_window.h"
#include "mail/mail_send.h"
#include "platform/desktop/forms/input_pause.h"
#include "platform/desktop/progress.h"

#include <vector>

class SendStop;

class Frm_mail_man : public ListWindow {
    Q_OBJECT
public:
    Frm_mail_man(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void Form_Load() override;
    void ListView1_Click() override;
    // Buttons 1 超差数据, 2 群发数据, 3 人员管理, 5 发送邮件, 6 设置.
    void Toolbar1_ButtonClick(int button);
    QAction* button(int index) const;
    // Reads the sub-list anew and prepares the entry cells for it.
    void load_mail_list(const QString& page);
    // Sends the ticked, unsent mails of the list shown, each marked "True" in
    // the list once the outbox holds its mark; while it sends, a window tells
    // which mail goes out and its 停止 ends the run after that mail.
    void mailsend();
    // Where the sends show their progress (panel 1, the bar, the clock).
    void set_progress(Progress progress) { progress_ = std::move(progress); }
    // The probe host the sends ask first; empty: the installation's.
    void set_probe_host(const QString& host) { probe_host_ = host; }

protected:
    // Not while a send runs: the run reads this window's list.
    void closeEvent(QCloseEvent* event) override;
    QStringList combo_entries() const override { return {}; }
    QString current_table() const override;
    QString current_path() const override;
    list_frame::RowKey row_key() const override;
    bool ticks_in_add_mode() const override;
    void enter_add_mode() override;
    void lock_cells(int mode) override;
    QString next_number() const override;
    std::optional<Picked> picked_row(const list_frame::Line& line) const override;
    list_frame::DeleteSteps delete_steps() const override;
    list_frame::MoveRefusal move_refusal() const override;

private:
    // The window's commands off while a send runs, on again when it ends.
    class SendingLock {
    public:
        explicit SendingLock(Frm_mail_man& window);
        ~SendingLock();
        SendingLock(const SendingLock&) = delete;
        SendingLock& operator=(const SendingLock&) = delete;

    private:
        Frm_mail_man& window_;
        InputPause input_;  // nothing else starts under the run
    };

    void set_commands_enabled(bool on);
    QString page() const;
    void open_settings();
    void set_panel9(const QString& text);
    mail_send::MailList mail_list();
    static mail_send::RunWatch watch(SendStop& stop);
    QString probe_host() const;

    std::vector<QAction*> buttons_;  // index 1..7, separators included
    Progress progress_;
    QString probe_host_;
    int sending_ = 0;  // runs going on from this window
};
