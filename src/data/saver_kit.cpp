/*
 * Runs a saver's work between opening a file and committing, and turns each way it can end into an
 * Outcome. run owns the notice queue and the connection, while run_on owns the transaction and
 * leaves early on any end but Saved.
 */
#include "data/saver_kit.h"

#include "data/db_files.h"
#include "platform/desktop/dialogs.h"

#include <sqlcipher/sqlite3.h>

namespace saver_kit {

Failure Failure::from(const db::Connection& c)
{
    Failure f;
    f.description = c.error().isEmpty() ? QStringLiteral("数据库操作失败") : c.error();
    // The extended code is read only while there is a database handle to ask.
    f.code = c.handle() ? sqlite3_extended_errcode(c.handle()) : 0;
    return f;
}

void Notices::notice(const QString& text, int style, int timeout_ms, const QString& caption)
{
    // Captured by value, since the box appears after the caller's strings may be gone.
    add([=] { dialogs::notice(text, style, timeout_ms, caption); });
}

void Notices::add(std::function<void()> show)
{
    queued_.push_back(std::move(show));
}

void Notices::show_all()
{
    std::vector<std::function<void()>> now;
    // Emptied before showing, so a notice queued by an open box waits for the next call instead of
    // disturbing this loop.
    now.swap(queued_);
    for (const auto& show : now) show();
}

namespace {

Outcome run_on(db::Connection& c, const Work& work, Notices& notices, Refusals refusals)
{
    if (!c.isOpen()) return {SaveResult::Failed, Failure::from(c)};
    db::Transaction t(c, refusals == Refusals::BeforeWrites ? db::StepUndo::None : db::StepUndo::Kept);
    if (!t.active()) return {SaveResult::Failed, Failure::from(c)};
    const SaveResult result = work(c, notices);
    // The error is read before the rollback can replace it.
    if (result == SaveResult::Failed) return {SaveResult::Failed, Failure::from(c)};
    if (result == SaveResult::Refused) return {SaveResult::Refused, {}};
    if (!t.commit()) return {SaveResult::Failed, Failure::from(c)};
    return {SaveResult::Saved, {}};
}

}  // namespace

Outcome run(const QString& path, const Work& work, Refusals refusals)
{
    Notices notices;
    Outcome outcome;
    {
        db::Connection c = fun_ml::connect(path);
        outcome = run_on(c, work, notices, refusals);
    }
    notices.show_all();
    return outcome;
}

}  // namespace saver_kit
