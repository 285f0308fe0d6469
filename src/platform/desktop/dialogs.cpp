/*
 * Routes dialog calls to whichever provider is installed and fills in the program's caption where
 * a shorthand gets none. The free functions forward to current(), which is the quiet provider
 * until install replaces it. Notices are also counted here, outside the provider, so the counts
 * hold whichever one is in place. Recorder stands in for a user: it logs a call first, then takes
 * the next answer from the queue for that kind, and an empty queue means No or cancelled.
 */
#include "platform/desktop/dialogs.h"

namespace dialogs {

namespace {

// Answers at once without blocking, so code that asks something before a provider is installed
// takes the declining path.
class Quiet : public Provider {
public:
    void notice(const QString&, int, int, const QString&) override {}
    bool ask_yes_no(const QString&, const QString&, int) override { return false; }
    bool ask_ok_cancel(const QString&, const QString&, int) override { return false; }
    void message(const QString&, const QString&, int) override {}
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString open_file(const QString&, const QString&, const QString&) override { return QString(); }
    QString save_file(const QString&, const QString&, const QString&) override { return QString(); }
    QStringList open_files(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_folder(const QString&, const QString&) override { return QString(); }
    std::optional<int> choose_colour(int) override { return std::nullopt; }
};

Quiet quiet;
// Never null, because install puts quiet in place of nullptr; current() can therefore dereference
// it unchecked. The provider must stay alive while installed.
Provider* installed = &quiet;
// This total only rises, while notices_open falls again as notices close.
int notices_so_far = 0;
int notices_open = 0;

}  // namespace

QString program_caption() { return QStringLiteral("Quenvor管理系统"); }

Provider& current() { return *installed; }
void install(Provider* provider) { installed = provider ? provider : &quiet; }

void notice(const QString& text, int style, int timeout_ms, const QString& caption)
{
    // The guard lowers the count on leaving, even by an exception. If a notice raises another, the
    // count goes 1, 2, 1, 0 and notice_up stays true until the outer one has closed.
    struct Open {
        Open() { ++notices_open; }
        ~Open() { --notices_open; }
    } open;
    // Counted before the provider is called, so code that runs while the notice is up already sees
    // it in the total.
    ++notices_so_far;
    current().notice(text, style, timeout_ms, caption.isEmpty() ? program_caption() : caption);
}

int notices_shown() { return notices_so_far; }
bool notice_up() { return notices_open > 0; }

// An empty title is passed on as it is, unlike in the other shorthands.
bool ask_yes_no(const QString& text, const QString& title, int style) { return current().ask_yes_no(text, title, style); }

bool ask_ok_cancel(const QString& text, const QString& title, int style)
{
    return current().ask_ok_cancel(text, title.isEmpty() ? program_caption() : title, style);
}

void message(const QString& text, const QString& caption, int style)
{
    current().message(text, caption.isEmpty() ? program_caption() : caption, style);
}

std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial)
{
    return current().input(prompt, title.isEmpty() ? program_caption() : title, initial);
}

QStringList Recorder::texts() const
{
    QStringList out;
    for (const auto& c : calls) out << c.text;
    return out;
}

void Recorder::notice(const QString& text, int style, int timeout_ms, const QString& caption)
{
    calls.push_back({QStringLiteral("notice"), text, caption, style, timeout_ms});
}

// Yes/No and OK/Cancel questions share this queue, so a test must queue its answers in the order
// the questions come.
bool Recorder::next_answer()
{
    if (yes_no.empty()) return false;
    bool answer = yes_no.front();
    yes_no.pop_front();
    return answer;
}

bool Recorder::ask_yes_no(const QString& text, const QString& title, int style)
{
    calls.push_back({QStringLiteral("question"), text, title, style, 0});
    return next_answer();
}

bool Recorder::ask_ok_cancel(const QString& text, const QString& title, int style)
{
    calls.push_back({QStringLiteral("ok_cancel"), text, title, style, 0});
    return next_answer();
}

void Recorder::message(const QString& text, const QString& caption, int style)
{
    calls.push_back({QStringLiteral("message"), text, caption, style, 0});
}

// The initial text is neither recorded nor used as the answer.
std::optional<QString> Recorder::input(const QString& prompt, const QString& title, const QString&)
{
    calls.push_back({QStringLiteral("input"), prompt, title, 0, 0});
    // A queued nullopt also cancels, but uses up its entry; this lets a test cancel one input and
    // answer the next.
    if (inputs.empty()) return std::nullopt;
    std::optional<QString> answer;
    answer.swap(inputs.front());
    inputs.pop_front();
    return answer;
}

// The file and folder choosers draw on one queue in call order. A queued empty text cancels one
// chooser and leaves later answers in place.
QString Recorder::next_file()
{
    if (files.empty()) return QString();
    QString f = files.front();
    files.pop_front();
    return f;
}

QString Recorder::open_file(const QString& title, const QString&, const QString&)
{
    calls.push_back({QStringLiteral("open_file"), title, QString(), 0, 0});
    return next_file();
}

QString Recorder::save_file(const QString& title, const QString&, const QString&)
{
    calls.push_back({QStringLiteral("save_file"), title, QString(), 0, 0});
    return next_file();
}

QStringList Recorder::open_files(const QString& title, const QString&, const QString&)
{
    calls.push_back({QStringLiteral("open_files"), title, QString(), 0, 0});
    // One queue entry holds the whole selection: "a\nb" gives two files. Skipping empty parts
    // turns a cancelled choice into an empty list, not a list with one empty name.
    return next_file().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Recorder::choose_folder(const QString& title, const QString&)
{
    calls.push_back({QStringLiteral("folder"), title, QString(), 0, 0});
    return next_file();
}

// The initial colour is not recorded; a queued nullopt cancels this one call.
std::optional<int> Recorder::choose_colour(int)
{
    calls.push_back({QStringLiteral("colour"), QString(), QString(), 0, 0});
    if (colours.empty()) return std::nullopt;
    auto c = colours.front();
    colours.pop_front();
    return c;
}

}  // namespace dialogs
