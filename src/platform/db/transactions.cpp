// Transactions and the collation: an operation's begin, commit and rollback
// (a savepoint while its connection is a run's), the run that keeps one
// transaction over many operations, and the JET comparison of texts.
#include "platform/db/db.h"

#include "platform/db/connection_handle.h"

#include <sqlcipher/sqlite3.h>

#include <QChar>

#include <algorithm>
#include <memory>

namespace db {

// ---------------------------------------------------------------- the JET collation

namespace {

// Decodes one UTF-8 sequence at p (p < end); advances p.
char32_t next_code_point(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80) return c;
    // A stray continuation byte (0x80 to 0xBF) gets no followers and is taken alone, so each call
    // consumes at least one byte and the comparison loop always ends.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // followers. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    // A sequence cut short by the end or by another lead byte yields the bits read so far; nothing
    // past end is read.
    for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

char32_t fold(char32_t cp)
{
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return QChar::toCaseFolded(cp);
}

// Orders by case-folded code points, not by a language's alphabet. Trailing spaces do not count,
// so "Ab  " equals "aB".
int jet_compare_utf8(const unsigned char* a, int na, const unsigned char* b, int nb)
{
    while (na > 0 && a[na - 1] == ' ') --na;
    while (nb > 0 && b[nb - 1] == ' ') --nb;
    const unsigned char* ea = a + na;
    const unsigned char* eb = b + nb;
    while (a < ea && b < eb) {
        // Two ASCII bytes need no decoding. If only one side is ASCII both are decoded, since
        // folding can map a character beyond ASCII onto a letter: U+212A folds to k.
        if (*a < 0x80 && *b < 0x80) {
            unsigned ca = *a++, cb = *b++;
            if (ca != cb) {
                ca = fold(ca), cb = fold(cb);
                if (ca != cb) return ca < cb ? -1 : 1;
            }
            continue;
        }
        char32_t ca = fold(next_code_point(a, ea));
        char32_t cb = fold(next_code_point(b, eb));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a < ea) return 1;
    if (b < eb) return -1;
    return 0;
}

}  // namespace

// SQLite passes byte lengths, not terminated strings. An index is stored in its collation's order,
// so changing the comparison invalidates existing indexes that use it until they are rebuilt.
int jet_collation(void*, int na, const void* a, int nb, const void* b)
{
    return jet_compare_utf8(static_cast<const unsigned char*>(a), na, static_cast<const unsigned char*>(b), nb);
}

int jet_compare(const QString& a, const QString& b)
{
    QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return jet_compare_utf8(reinterpret_cast<const unsigned char*>(ua.constData()), int(ua.size()),
                            reinterpret_cast<const unsigned char*>(ub.constData()), int(ub.size()));
}

// ---------------------------------------------------------------- transactions

namespace {

// The depth keeps nested names distinct, so that RELEASE and ROLLBACK TO reach the intended
// savepoint.
QByteArray savepoint_name(int depth)
{
    return "run_step_" + QByteArray::number(depth);
}

}  // namespace

// On a borrowed connection the run's own transaction counts too, so this can be true before the
// operation has begun.
bool Connection::in_transaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool Connection::begin()
{
    // IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway
    // through the operation.
    if (!borrowed_) return exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!db_) return false;
    // The handle's depth rises only once the savepoint exists: from 0, begin makes run_step_1, and
    // a begin inside it run_step_2.
    const int depth = h_->depth + 1;
    if (!exec(QString::fromLatin1("SAVEPOINT " + savepoint_name(depth)))) return false;
    h_->depth = depth;
    savepoints_.push_back({depth, 0});
    return true;
}

bool Connection::begin_without_undo()
{
    if (!borrowed_) return begin();
    if (!db_) return false;
    // Depth 0 marks a step without a savepoint; rollback compares the change counter noted here.
    savepoints_.push_back({0, sqlite3_total_changes(db_)});
    return true;
}

bool Connection::commit()
{
    if (!borrowed_) return exec(QStringLiteral("COMMIT"));
    if (!db_) return false;
    if (savepoints_.empty()) return refuse(QStringLiteral("没有要提交的事务"));
    if (savepoints_.back().depth == 0) {
        savepoints_.pop_back();
        return true;
    }
    const int depth = savepoints_.back().depth;
    // A savepoint that cannot be released stays open for the rollback.
    if (!exec(QString::fromLatin1("RELEASE " + savepoint_name(depth)))) return false;
    savepoints_.pop_back();
    h_->depth = depth - 1;
    return true;
}

void Connection::rollback()
{
    if (!db_) return;
    if (!borrowed_) {
        // Some errors make SQLite roll back by itself, and a ROLLBACK would then fail for want of
        // a transaction.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    if (savepoints_.empty()) return;
    const Step step = savepoints_.back();
    savepoints_.pop_back();
    if (step.depth == 0) {
        // A counter of 40 at the begin and 43 now means writes that cannot be undone singly, so
        // spoiled makes Run::commit roll back the whole run. With 40 still there, the run goes on.
        if (sqlite3_total_changes(db_) != step.changes) h_->spoiled = true;
        return;
    }
    const int depth = step.depth;
    h_->depth = depth - 1;
    // A savepoint outside a transaction would begin one: after a failure that
    // ended the run's transaction there is nothing left to undo.
    if (h_->run_ended || sqlite3_get_autocommit(db_)) return;
    const QByteArray name = savepoint_name(depth);
    // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes it.
    sqlite3_exec(db_, "ROLLBACK TO " + name + "; RELEASE " + name, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- runs

Run Run::open(const QString& path, const QString& hex_key, const QString& name)
{
    Run r;
    r.name_ = name;
    Connection c = Connection::open(path, hex_key);
    if (!c.isOpen()) {
        r.error_ = c.error();
        return r;
    }
    if (c.borrowed_) {
        r.error_ = QStringLiteral("“%1”正在使用这个文件").arg(c.h_->run_name);
        return r;
    }
    if (!c.begin()) {
        r.error_ = c.error();
        return r;
    }
    // The handle passes to the run; c drops its pointers so that it no longer holds the handle
    // when it goes out of scope.
    r.h_ = c.h_;
    c.h_ = nullptr;
    c.db_ = nullptr;
    r.h_->run_name = name;
    r.h_->depth = 0;
    r.h_->borrowers = 0;
    r.h_->run_ended = false;
    r.h_->spoiled = false;
    open_runs().push_back(r.h_);
    return r;
}

Run::Run(Run&& o) noexcept : h_(o.h_), name_(std::move(o.name_)), error_(std::move(o.error_))
{
    o.h_ = nullptr;
}

Run& Run::operator=(Run&& o) noexcept
{
    if (this != &o) {
        // A run still open in this object is undone before its handle is overwritten.
        rollback();
        h_ = o.h_;
        name_ = std::move(o.name_);
        error_ = std::move(o.error_);
        o.h_ = nullptr;
    }
    return *this;
}

Run::~Run()
{
    rollback();
}

bool Run::commit()
{
    if (!h_) {
        error_ = QStringLiteral("“%1”没有开始").arg(name_);
        return false;
    }
    if (h_->borrowers > 0) {
        error_ = QStringLiteral("“%1”还有一项操作没有结束，不能保存").arg(name_);
        rollback();
        return false;
    }
    // SQLite has already ended the transaction, so there is nothing to commit or roll back and
    // only the handle is given up.
    if (sqlite3_get_autocommit(h_->db)) {
        error_ = QStringLiteral("“%1”已因数据库出错而中止").arg(name_);
        end();
        return false;
    }
    if (h_->spoiled) {
        error_ = QStringLiteral("“%1”中有一步写入不能撤销，已全部撤销").arg(name_);
        rollback();
        return false;
    }
    if (sqlite3_exec(h_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The error text is read before the rollback, whose own statement would replace it.
        error_ = failure_text(sqlite3_extended_errcode(h_->db), QString::fromUtf8(sqlite3_errmsg(h_->db)));
        rollback();
        return false;
    }
    end();
    return true;
}

void Run::rollback()
{
    if (!h_) return;
    if (!sqlite3_get_autocommit(h_->db)) sqlite3_exec(h_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    end();
}

void Run::end()
{
    auto& runs = open_runs();
    runs.erase(std::remove(runs.begin(), runs.end(), h_), runs.end());
    Connection::Handle* h = h_;
    h_ = nullptr;
    // Borrowers still point to the handle, so it is only marked as ended and not put among the
    // idle ones.
    if (h->borrowers > 0)
        h->run_ended = true;
    else
        Connection::keep_idle(std::unique_ptr<Connection::Handle>(h));
}

}  // namespace db
