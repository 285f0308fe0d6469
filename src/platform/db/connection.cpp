// Connections: opening a file with its key, the idle connections kept for the
// next operation on the same file, the connection of an open run lent to the
// operations of the run, and letting go of a connection again.
#define SQLITE_HAS_CODEC 1
#include "platform/db/db.h"

#include "platform/db/connection_handle.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <sys/stat.h>

#include <iterator>
#include <memory>

namespace db {

namespace {

constexpr std::size_t kIdleLimit = 6;

std::vector<std::unique_ptr<Connection::Handle>>& idle_pool()
{
    thread_local std::vector<std::unique_ptr<Connection::Handle>> pool;
    return pool;
}

bool file_identity(const QString& path, dev_t* dev, ino_t* ino)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

}  // namespace

// The connections of the open runs.
std::vector<Connection::Handle*>& open_runs()
{
    thread_local std::vector<Connection::Handle*> runs;
    return runs;
}

Connection Connection::open(const QString& path, const QString& hex_key, Mode mode)
{
    Connection c;
    // A run holds its file until it ends, so the path it was opened by still
    // names it: every operation of the run is handed its connection at once.
    for (Handle* h : open_runs())
        if (h->path == path && h->key == hex_key && !path.isEmpty()) {
            c.h_ = h;
            c.db_ = h->db;
            c.borrowed_ = true;
            ++h->borrowers;
            return c;
        }
    dev_t dev = 0;
    ino_t ino = 0;
    const bool exists = file_identity(path, &dev, &ino);
    if (exists) {
        for (Handle* h : open_runs())
            if (h->dev == dev && h->ino == ino && h->key == hex_key) {
                c.h_ = h;
                c.db_ = h->db;
                c.borrowed_ = true;
                ++h->borrowers;
                return c;
            }
        // The connection used last comes first: its page cache is the warmest.
        auto& pool = idle_pool();
        for (auto it = pool.rbegin(); it != pool.rend(); ++it) {
            Handle* h = it->get();
            if (h->dev == dev && h->ino == ino && h->path == path && h->key == hex_key) {
                c.h_ = it->release();
                c.db_ = c.h_->db;
                pool.erase(std::next(it).base());
                return c;
            }
        }
    } else if (mode == Mode::Existing) {
        c.error_ = QStringLiteral("文件不存在");
        c.error_code_ = SQLITE_CANTOPEN;
        return c;
    }

    auto h = std::make_unique<Handle>();
    // One operation uses a connection at a time, on one thread: SQLite need
    // not lock it around every call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &h->db, flags, nullptr);
    c.db_ = h->db;
    auto fail = [&] {
        c.setError();
        c.db_ = nullptr;
        return std::move(c);
    };
    if (rc != SQLITE_OK) return fail();
    sqlite3_extended_result_codes(h->db, 1);
    sqlite3_create_collation_v2(h->db, "JET", SQLITE_UTF8, nullptr, jet_collation, nullptr);
    if (!hex_key.isEmpty()) {
        QByteArray key = "x'" + hex_key.toLatin1() + "'";
        rc = sqlite3_key(h->db, key.constData(), int(key.size()));
        key.fill('\0');
        if (rc != SQLITE_OK) return fail();
    }
    sqlite3_busy_timeout(h->db, 5000);
    // Reading the schema proves the key; it is needed by the first statement anyway.
    // Every page that leaves the cache is decrypted again when it is read next,
    // so the cache holds a big record table whole (64 MiB, taken only as pages
    // are read): a second read of the same table costs no decryption, where
    // SQLite's 2 MiB would decrypt every page of a table of 50,000 records on
    // every read, once it no longer fits.
    rc = sqlite3_exec(h->db, "SELECT count(*) FROM sqlite_master; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail();
    h->path = path;
    h->key = hex_key;
    file_identity(path, &h->dev, &h->ino);
    c.h_ = h.release();
    return c;
}

Connection::Connection(Connection&& o) noexcept
    : h_(o.h_),
      db_(o.db_),
      error_(std::move(o.error_)),
      error_code_(o.error_code_),
      borrowed_(o.borrowed_),
      savepoints_(std::move(o.savepoints_))
{
    o.h_ = nullptr;
    o.db_ = nullptr;
    o.borrowed_ = false;
    o.savepoints_.clear();
}

Connection& Connection::operator=(Connection&& o) noexcept
{
    if (this != &o) {
        release();
        h_ = o.h_;
        db_ = o.db_;
        error_ = std::move(o.error_);
        error_code_ = o.error_code_;
        borrowed_ = o.borrowed_;
        savepoints_ = std::move(o.savepoints_);
        o.h_ = nullptr;
        o.db_ = nullptr;
        o.borrowed_ = false;
        o.savepoints_.clear();
    }
    return *this;
}

Connection::~Connection()
{
    release();
}

void Connection::release()
{
    if (!h_) return;
    // An authorizer belongs to the operation that set it, never to the next one.
    if (h_->authorizer) {
        sqlite3_set_authorizer(h_->db, nullptr, nullptr);
        h_->authorizer = nullptr;
    }
    if (borrowed_) {
        // The run keeps its connection; what this operation left open is undone.
        while (!savepoints_.empty()) rollback();
        Handle* h = h_;
        h_ = nullptr;
        db_ = nullptr;
        borrowed_ = false;
        if (--h->borrowers == 0 && h->run_ended) delete h;
        return;
    }
    std::unique_ptr<Handle> h(h_);
    h_ = nullptr;
    db_ = nullptr;
    keep_idle(std::move(h));
}

void Connection::keep_idle(std::unique_ptr<Handle> h)
{
    // A connection is kept only when it is clean: no transaction, no statement running.
    if (!sqlite3_get_autocommit(h->db)) sqlite3_exec(h->db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(h->db)) return;
    for (sqlite3_stmt* st = sqlite3_next_stmt(h->db, nullptr); st; st = sqlite3_next_stmt(h->db, st))
        if (sqlite3_stmt_busy(st)) return;
    h->run_name.clear();
    h->depth = 0;
    h->spoiled = false;
    auto& pool = idle_pool();
    pool.push_back(std::move(h));
    if (pool.size() > kIdleLimit) pool.erase(pool.begin());
}

void Connection::close()
{
    if (!h_) return;
    if (borrowed_) {
        release();
        return;
    }
    delete h_;
    h_ = nullptr;
    db_ = nullptr;
}

bool Connection::in_run() const
{
    return borrowed_ && h_ && !h_->run_ended;
}

QString Connection::run_name() const
{
    return borrowed_ && h_ ? h_->run_name : QString();
}

bool Connection::refuse(const QString& why)
{
    error_ = why;
    error_code_ = SQLITE_MISUSE;
    return false;
}

bool Connection::run_usable()
{
    // Once the run is over, or a failure of the database (a full disk, an I/O
    // error) has rolled its transaction back whole, a statement here would
    // commit by itself: nothing runs any more.
    if (h_->run_ended) return refuse(QStringLiteral("“%1”已经结束").arg(h_->run_name));
    if (sqlite3_get_autocommit(db_)) return refuse(QStringLiteral("“%1”已因数据库出错而中止").arg(h_->run_name));
    return true;
}

void Connection::close_idle()
{
    idle_pool().clear();
}

}  // namespace db
