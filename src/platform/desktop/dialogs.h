// Every notice, question, input box and chooser of the program goes through
// this seam. The window layer installs the Qt implementation; tests install a
// Recorder that notes each call and answers it.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace dialogs {

// Style numbers select the icon; DefaultNo, added to a question's, makes 否
// its default and Esc button, so that Enter answers No.
enum Style { None = 0, Error = 16, Question = 32, Exclamation = 48, Information = 64, DefaultNo = 256 };

// The caption of notices that name none: the program's file name.
QString program_caption();

class Provider {
public:
    virtual ~Provider() = default;
    // An auto-closing notice; returns when it has closed.
    virtual void notice(const QString& text, int style, int timeout_ms, const QString& caption) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool ask_yes_no(const QString& text, const QString& title, int style) = 0;
    // A modal question with the buttons OK and Cancel; true for OK.
    virtual bool ask_ok_cancel(const QString& text, const QString& title, int style) = 0;
    // A modal message acknowledged with OK.
    virtual void message(const QString& text, const QString& caption, int style) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) = 0;
    // File and folder choosers; an empty text when cancelled.
    virtual QString open_file(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString save_file(const QString& title, const QString& folder, const QString& filter) = 0;
    // Several files of one folder; empty when cancelled.
    virtual QStringList open_files(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString choose_folder(const QString& title, const QString& folder) = 0;
    // A colour as red + 256 × green + 65536 × blue; nullopt when cancelled.
    virtual std::optional<int> choose_colour(int initial) = 0;
};

Provider& current();
// Installs a provider (not owned); nullptr restores the quiet default, which
// shows nothing, answers No (and Cancel) and cancels every chooser.
void install(Provider* provider);

// Shorthands on the current provider.
void notice(const QString& text, int style, int timeout_ms, const QString& caption = QString());
// How many notices have come up since the program started: a caller that
// compares it before and after a step knows whether the step told anything.
int notices_shown();
// True while a notice is up.
bool notice_up();
bool ask_yes_no(const QString& text, const QString& title = QStringLiteral("提示"), int style = Question);
// An empty title is the program's file name.
bool ask_ok_cancel(const QString& text, const QString& title = QString(), int style = None);
void message(const QString& text, const QString& caption = QString(), int style = Information);
std::optional<QString> input(const QString& prompt, const QString& title = QString(), const QString& initial = QString());

// A provider for tests: records every call, answers from queues.
class Recorder : public Provider {
public:
    struct Call {
        QString kind;  // notice, question, ok_cancel, message, input, open_file, save_file, folder, colour
        QString text;
        QString caption;
        int style = 0;
        int timeout_ms = 0;
    };

    Recorder() { install(this); }
    ~Recorder() override { install(nullptr); }

    std::vector<Call> calls;
    std::deque<bool> yes_no;            // answers to questions, true for Yes or OK; No or Cancel when empty
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> files;          // answers to open/save/folder choosers ("\n" between several files)
    std::deque<std::optional<int>> colours;

    // The texts of every call, in order.
    QStringList texts() const;
    const Call* last() const { return calls.empty() ? nullptr : &calls.back(); }
    void clear() { calls.clear(); }

    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override;
    bool ask_yes_no(const QString& text, const QString& title, int style) override;
    bool ask_ok_cancel(const QString& text, const QString& title, int style) override;
    void message(const QString& text, const QString& caption, int style) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
    QString open_file(const QString& title, const QString& folder, const QString& filter) override;
    QString save_file(const QString& title, const QString& folder, const QString& filter) override;
    QStringList open_files(const QString& title, const QString& folder, const QString& filter) override;
    QString choose_folder(const QString& title, const QString& folder) override;
    std::optional<int> choose_colour(int initial) override;

private:
    bool next_answer();
    QString next_file();
};

}  // namespace dialogs
