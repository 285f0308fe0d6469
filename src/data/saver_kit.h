// The saver kit: one transaction around a saver's writes.
//
// A saver hands its writes to run() as one piece of work on a connection of
// the file it saves to. The work ends in saved (the transaction commits),
// refused (it rolls back, the saver's own notice tells why) or failed (it
// rolls back, the failure's text is handed back). Notices the work wants to
// show are queued and shown only once the transaction has ended and the file
// is closed, so that no box waits while the file is locked.
//
// Inside a run on the file (db::Run) the work's transaction is one step of the
// run: saved keeps the step for the run's end, refused and failed undo it
// alone, and the notices are shown as soon as the step has ended, while the
// run still holds the file, so that each one is told at the row it concerns.
#pragma once

#include "platform/db/db.h"

#include <QString>

#include <functional>
#include <vector>

// What a saver reports back: the row was stored, the saver refused it with its
// own message, or the database work failed (also told to the user).
enum class SaveResult { Saved, Refused, Failed };

namespace saver_kit {

// What failed: the database's description and code.
struct Failure {
    QString description;
    int code = 0;  // the database engine's result code, 0 when there is none

    // The last error of a connection.
    static Failure from(const db::Connection& c);
};

// The notices of one piece of work, shown in the order they were queued.
class Notices {
public:
    // Queued like dialogs::notice.
    void notice(const QString& text, int style, int timeout_ms, const QString& caption = QString());
    // Any other box, queued as the call that shows it.
    void add(std::function<void()> show);

    // Shows the queued notices and empties the queue.
    void show_all();

private:
    std::vector<std::function<void()>> queued_;
};

struct Outcome {
    SaveResult result = SaveResult::Failed;
    Failure failure;  // on Failed: what failed

    bool saved() const { return result == SaveResult::Saved; }
};

using Work = std::function<SaveResult(db::Connection&, Notices&)>;

// Where a piece of work may refuse: anywhere, or only before its first write.
// Inside a run the step of work of the second kind keeps no undo of its own
// (db::StepUndo::None): nothing needs undoing when it refuses, and when it
// fails the run is undone whole; a refusal that did write spoils the run.
enum class Refusals { Anywhere, BeforeWrites };

// Opens the file, begins a transaction and runs the work in it. Saved commits;
// Refused and Failed roll back. A file that does not open, a transaction that
// does not begin or a commit that fails is Failed too; the failure is the
// connection's error as it stood when the work or the commit failed. The
// queued notices are shown after the connection has closed, whatever the end.
Outcome run(const QString& path, const Work& work, Refusals refusals = Refusals::Anywhere);

}  // namespace saver_kit
