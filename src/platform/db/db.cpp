#define SQLITE_HAS_CODEC 1
#include "platform/db/db.h"

#include <sqlcipher/sqlite3.h>

#include <QChar>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <system_error>

namespace db {

// ---------------------------------------------------------------- values

QString shortest_decimal(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (v == 0) return QStringLiteral("0");
    // Plain digits, never an exponent, which the number readers would stop at
    // ("1e-04" reads as 1); the widest double takes 327 characters.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return QString::number(v, 'g', 17);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString Value::toString() const
{
    switch (kind_) {
        case Kind::Null:
            return QString();
        case Kind::Integer:
            return QString::number(i_);
        case Kind::Real:
            return shortest_decimal(d_);
        case Kind::Text:
            return s_;
    }
    return QString();
}

qint64 Value::toInt(bool* ok) const
{
    if (ok) *ok = true;
    switch (kind_) {
        case Kind::Integer:
            return i_;
        case Kind::Real:
            // A stored double past every whole number is no whole number, as such a text is none.
            if (d_ >= -9223372036854775808.0 && d_ < 9223372036854775808.0) return qint64(d_);
            break;
        case Kind::Text:
            return s_.trimmed().toLongLong(ok);
        case Kind::Null:
            break;
    }
    if (ok) *ok = false;
    return 0;
}

double Value::toDouble(bool* ok) const
{
    if (ok) *ok = true;
    switch (kind_) {
        case Kind::Integer:
            return double(i_);
        case Kind::Real:
            return d_;
        case Kind::Text:
            return s_.trimmed().toDouble(ok);
        case Kind::Null:
            break;
    }
    if (ok) *ok = false;
    return 0;
}

bool Value::operator==(const Value& other) const
{
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Integer:
            return i_ == other.i_;
        case Kind::Real:
            return d_ == other.d_;
        case Kind::Text:
            return s_ == other.s_;
    }
    return false;
}

RowSet RowSet::failure(QString error)
{
    RowSet r;
    r.error_ = error.isNull() ? QStringLiteral("读取失败") : std::move(error);
    return r;
}

RowSet RowSet::subset(const std::vector<int>& records) const
{
    RowSet r;
    r.names_ = names_;
    r.error_ = error_;
    const std::size_t n = names_.size();
    r.values_.reserve(records.size() * n);
    for (int rec : records)
        for (std::size_t f = 0; f < n; ++f) r.values_.push_back(values_[std::size_t(rec) * n + f]);
    r.records_ = int(records.size());
    return r;
}

int RowSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (jet_compare(names_[i], name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------- the JET collation

namespace {

// Decodes one UTF-8 sequence at p (p < end); advances p.
char32_t next_code_point(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

char32_t fold(char32_t cp)
{
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return QChar::toCaseFolded(cp);
}

int jet_compare_utf8(const unsigned char* a, int na, const unsigned char* b, int nb)
{
    while (na > 0 && a[na - 1] == ' ') --na;
    while (nb > 0 && b[nb - 1] == ' ') --nb;
    const unsigned char* ea = a + na;
    const unsigned char* eb = b + nb;
    while (a < ea && b < eb) {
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

int jet_collation(void*, int na, const void* a, int nb, const void* b)
{
    return jet_compare_utf8(static_cast<const unsigned char*>(a), na, static_cast<const unsigned char*>(b), nb);
}

}  // namespace

int jet_compare(const QString& a, const QString& b)
{
    QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return jet_compare_utf8(reinterpret_cast<const unsigned char*>(ua.constData()), int(ua.size()),
                            reinterpret_cast<const unsigned char*>(ub.constData()), int(ub.size()));
}

// ---------------------------------------------------------------- failures

namespace {

// The name of a column's length check, which SQLite's words name when the
// check refuses a value.
QString length_check_name(const QString& column, int limit)
{
    return QStringLiteral("len(%1)<=%2").arg(column).arg(limit);
}

constexpr int kNamedCodes[] = {SQLITE_FULL, SQLITE_IOERR,  SQLITE_READONLY, SQLITE_CANTOPEN,
                               SQLITE_PERM, SQLITE_AUTH,   SQLITE_NOTADB,   SQLITE_CORRUPT,
                               SQLITE_BUSY, SQLITE_LOCKED, SQLITE_NOMEM};

// sqlcipher_export reports the failure of a statement it runs as a plain
// error that carries only the text of the real result code: the code is
// found back by SQLite's own text for it.
int real_code(int code, const QString& words)
{
    if ((code & 0xff) != SQLITE_ERROR && code != SQLITE_OK) return code;
    for (int named : kNamedCodes)
        if (words.endsWith(QString::fromUtf8(sqlite3_errstr(named)))) return named;
    return code;
}

QString what_failed(int code, const QString& words)
{
    code = real_code(code, words);
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_CHECK) {
                static const QRegularExpression named(
                    QStringLiteral("^CHECK constraint failed: len\\((.*)\\)<=(\\d+)$"));
                const QRegularExpressionMatch m = named.match(words);
                if (m.hasMatch())
                    return QStringLiteral("%1最多%2个字符，写入的值超过了这个长度").arg(m.captured(1), m.captured(2));
                // A table made before its checks had names: SQLite names the table.
                const QString unnamed = QStringLiteral("CHECK constraint failed: ");
                if (words.startsWith(unnamed))
                    return QStringLiteral("写入的值超过了表%1中一列的长度").arg(words.mid(unnamed.size()));
            }
            return QStringLiteral("数据库拒绝了这次写入");
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间已满");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("文件正被其他程序使用");
        case SQLITE_READONLY:
            return QStringLiteral("文件或磁盘只读，不能写入");
        case SQLITE_IOERR:
            switch (code) {
                case SQLITE_IOERR_READ:
                case SQLITE_IOERR_SHORT_READ:
                    return QStringLiteral("读取数据库文件出错");
                case SQLITE_IOERR_WRITE:
                case SQLITE_IOERR_FSYNC:
                case SQLITE_IOERR_DIR_FSYNC:
                case SQLITE_IOERR_TRUNCATE:
                    return QStringLiteral("写入数据库文件出错");
                default:
                    return QStringLiteral("磁盘读写出错");
            }
        case SQLITE_CORRUPT:
            return QStringLiteral("数据库文件已损坏");
        case SQLITE_NOTADB:
            return QStringLiteral("不是本系统的数据库文件，或密钥不符");
        case SQLITE_CANTOPEN:
            return QStringLiteral("文件不能打开");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("没有操作权限");
        case SQLITE_NOMEM:
            return QStringLiteral("内存不足");
        case SQLITE_TOOBIG:
            return QStringLiteral("数据太大，不能写入");
        case SQLITE_MISMATCH:
            return QStringLiteral("写入的值与列的类型不符");
        default:
            return QStringLiteral("数据库出错");
    }
}

const QString kNotOpen = QStringLiteral("数据库没有打开");

}  // namespace

QString failure_text(int code, const QString& sqlite_words)
{
    const QString what = what_failed(code, sqlite_words);
    if (sqlite_words.isEmpty()) return what;
    return what + QStringLiteral("（") + sqlite_words + QStringLiteral("）");
}

// ---------------------------------------------------------------- DDL

int ado_type_code(JetType type)
{
    switch (type) {
        case JetType::Integer:
        case JetType::Counter:
            return 3;  // adInteger
        case JetType::Text:
            return 202;  // adVarWChar
        case JetType::Memo:
            return 203;  // adLongVarWChar
        case JetType::DateTime:
            return 7;  // adDate
        case JetType::Bit:
            return 11;  // adBoolean
        case JetType::Double:
            return 5;  // adDouble
    }
    return 0;
}

QString quote_ident(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (QChar ch : name) {
        if (ch == QLatin1Char('"')) out += QLatin1Char('"');
        out += ch;
    }
    out += QLatin1Char('"');
    return out;
}

QString column_declaration(const ColumnDef& c)
{
    const QString q = quote_ident(c.name);
    switch (c.type) {
        case JetType::Integer:
            return q + QStringLiteral(" INTEGER");
        case JetType::Counter:
            return q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case JetType::Text:
            return QStringLiteral("%1 TEXT(%2) COLLATE JET CONSTRAINT %3 CHECK(length(%1) <= %2)")
                .arg(q, QString::number(c.length), quote_ident(length_check_name(c.name, c.length)));
        case JetType::Memo:
            return q + QStringLiteral(" LONGTEXT COLLATE JET");
        case JetType::DateTime:
            return q + QStringLiteral(" DATETIME");
        case JetType::Bit:
            return q + QStringLiteral(" BIT");
        case JetType::Double:
            return q + QStringLiteral(" DOUBLE");
    }
    return q;
}

QString create_table_sql(const QString& table, const std::vector<ColumnDef>& columns)
{
    QStringList decls;
    for (const auto& c : columns) decls << column_declaration(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote_ident(table), decls.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------- connections

struct Connection::Handle {
    sqlite3* db = nullptr;
    QString path, key;
    dev_t dev = 0;
    ino_t ino = 0;
    // Prepared statements kept with the connection, most recent last.
    // Keyed by the statement's text as the caller gave it, so that a statement
    // found again needs no conversion of its text.
    std::vector<std::pair<QString, sqlite3_stmt*>> statements;
    Authorizer authorizer;
    // While the connection is a run's: the run's name, the operations that
    // hold it, the savepoints open on it, and whether the run ended while
    // operations still held it (the last of them closes it then).
    QString run_name;
    int borrowers = 0;
    int depth = 0;
    bool run_ended = false;
    bool spoiled = false;  // a step without undo was rolled back after it had written

    ~Handle()
    {
        for (auto& s : statements) sqlite3_finalize(s.second);
        if (db) sqlite3_close_v2(db);
    }
};

namespace {

constexpr std::size_t kIdleLimit = 6;
constexpr std::size_t kStatementLimit = 24;

std::vector<std::unique_ptr<Connection::Handle>>& idle_pool()
{
    thread_local std::vector<std::unique_ptr<Connection::Handle>> pool;
    return pool;
}

// The connections of the open runs.
std::vector<Connection::Handle*>& open_runs()
{
    thread_local std::vector<Connection::Handle*> runs;
    return runs;
}

QByteArray savepoint_name(int depth)
{
    return "run_step_" + QByteArray::number(depth);
}

bool file_identity(const QString& path, dev_t* dev, ino_t* ino)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

bool cacheable(const QString& sql)
{
    for (const char* verb : {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT"})
        if (sql.startsWith(QLatin1String(verb))) return true;
    return false;
}

}  // namespace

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

void Connection::setError()
{
    error_code_ = db_ ? sqlite3_extended_errcode(db_) : 0;
    error_ = db_ ? failure_text(error_code_, QString::fromUtf8(sqlite3_errmsg(db_))) : kNotOpen;
}

sqlite3_stmt* Connection::prepare(const QString& sql, const std::vector<Value>& params)
{
    if (!db_) {
        if (error_.isEmpty()) error_ = kNotOpen;
        return nullptr;
    }
    if (borrowed_ && !run_usable()) return nullptr;
    sqlite3_stmt* st = nullptr;
    auto& cache = h_->statements;
    // The most recent first: a save runs the same few statements row after row.
    for (auto it = cache.rbegin(); it != cache.rend(); ++it)
        if (it->first == sql) {
            st = it->second;
            cache.erase(std::next(it).base());
            break;
        }
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
            setError();
            if (st) sqlite3_finalize(st);
            return nullptr;
        }
    }
    if (cacheable(sql)) {
        cache.emplace_back(sql, st);
        if (cache.size() > kStatementLimit) {
            sqlite3_finalize(cache.front().second);
            cache.erase(cache.begin());
        }
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Value& v = params[i];
        int idx = int(i) + 1, rc = SQLITE_OK;
        switch (v.kind()) {
            case Value::Kind::Null:
                rc = sqlite3_bind_null(st, idx);
                break;
            case Value::Kind::Integer:
                rc = sqlite3_bind_int64(st, idx, v.toInt());
                break;
            case Value::Kind::Real:
                rc = sqlite3_bind_double(st, idx, v.toDouble());
                break;
            case Value::Kind::Text: {
                // Encoded into one buffer kept for the purpose: SQLite copies
                // the text anyway, so no value needs a buffer of its own.
                thread_local QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
                thread_local std::vector<char> buffer;
                const QString text = v.toString();
                buffer.resize(std::size_t(utf8.requiredSpace(text.size())) + 1);
                const char* end = utf8.appendToBuffer(buffer.data(), text);
                rc = sqlite3_bind_text(st, idx, buffer.data(), int(end - buffer.data()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            setError();
            finish(st);
            return nullptr;
        }
    }
    return st;
}

void Connection::finish(sqlite3_stmt* st)
{
    for (const auto& cached : h_->statements)
        if (cached.second == st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            return;
        }
    sqlite3_finalize(st);
}

RowSet Connection::query(const QString& sql, const std::vector<Value>& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return RowSet::failure(error_);
    RowSet rs;
    const int n = sqlite3_column_count(st);
    rs.names_.reserve(n);
    for (int i = 0; i < n; ++i) rs.names_ << QString::fromUtf8(sqlite3_column_name(st, i));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    rs.values_.emplace_back(qint64(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    rs.values_.emplace_back(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    rs.values_.emplace_back();
                    break;
                default: {
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    rs.values_.emplace_back(QString::fromUtf8(p, sqlite3_column_bytes(st, i)));
                }
            }
        }
        ++rs.records_;
    }
    if (rc != SQLITE_DONE) {
        setError();
        finish(st);
        return RowSet::failure(error_);
    }
    finish(st);
    return rs;
}

RowCursor::RowCursor(sqlite3_stmt* st) : st_(st), decimals_(std::size_t(std::max(0, sqlite3_column_count(st)))) {}

int RowCursor::fieldCount() const
{
    return int(decimals_.size());
}

QByteArrayView RowCursor::utf8(int field) const
{
    switch (sqlite3_column_type(st_, field)) {
        case SQLITE_NULL:
            return QByteArrayView();
        case SQLITE_FLOAT:
            decimals_[std::size_t(field)] = shortest_decimal(sqlite3_column_double(st_, field)).toUtf8();
            return QByteArrayView(decimals_[std::size_t(field)]);
        default: {
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, field));
            return QByteArrayView(p, sqlite3_column_bytes(st_, field));
        }
    }
}

bool Connection::read_rows(const QString& sql, const std::vector<Value>& params,
                           const std::function<void(const RowCursor&)>& record)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return false;
    const RowCursor cursor(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) record(cursor);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) setError();
    finish(st);
    return ok;
}

bool Connection::in_transaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool Connection::exec(const QString& sql, const std::vector<Value>& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    bool ok = rc == SQLITE_DONE;
    if (!ok) setError();
    finish(st);
    return ok;
}

bool Connection::execScript(const QString& sql)
{
    if (!db_) return false;
    if (borrowed_ && !run_usable()) return false;
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error_code_ = sqlite3_extended_errcode(db_);
        error_ = failure_text(error_code_, QString::fromUtf8(msg ? msg : sqlite3_errmsg(db_)));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool Connection::exec_single(const QString& sql)
{
    if (!db_) {
        error_ = kNotOpen;
        return false;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK || !st) {
        setError();
        if (st)
            sqlite3_finalize(st);
        else if (error_code_ == SQLITE_OK)
            error_ = QStringLiteral("没有要执行的语句");
        return false;
    }
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        error_ = kOneStatementOnly;
        error_code_ = SQLITE_MISUSE;
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) setError();
    sqlite3_finalize(st);
    return ok;
}

namespace {

int authorize(void* data, int action, const char* a, const char* b, const char* schema, const char*)
{
    const auto* h = static_cast<const Connection::Handle*>(data);
    Access access;
    const auto text = [](const char* p) { return p ? QString::fromUtf8(p) : QString(); };
    access.table = text(a);
    access.column = text(b);
    access.schema = text(schema);
    switch (action) {
        case SQLITE_SELECT:
            access.kind = Access::Kind::Select;
            break;
        case SQLITE_READ:
            access.kind = Access::Kind::Read;
            break;
        case SQLITE_INSERT:
            access.kind = Access::Kind::Insert;
            break;
        case SQLITE_DELETE:
            access.kind = Access::Kind::Delete;
            break;
        case SQLITE_UPDATE:
            access.kind = Access::Kind::Update;
            break;
        case SQLITE_FUNCTION:
            access.kind = Access::Kind::Function;
            access.table.clear();
            access.column = text(b);
            break;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            access.kind = Access::Kind::Transaction;
            break;
        default:
            access.kind = Access::Kind::Other;
            break;
    }
    return h->authorizer(access) ? SQLITE_OK : SQLITE_DENY;
}

}  // namespace

void Connection::set_authorizer(Authorizer authorizer)
{
    if (!h_ || !db_) return;
    h_->authorizer = std::move(authorizer);
    if (h_->authorizer)
        sqlite3_set_authorizer(db_, authorize, h_);
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
}

qint64 Connection::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}
qint64 Connection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

bool Connection::begin()
{
    if (!borrowed_) return exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!db_) return false;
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
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    if (savepoints_.empty()) return;
    const Step step = savepoints_.back();
    savepoints_.pop_back();
    if (step.depth == 0) {
        if (sqlite3_total_changes(db_) != step.changes) h_->spoiled = true;
        return;
    }
    const int depth = step.depth;
    h_->depth = depth - 1;
    // A savepoint outside a transaction would begin one: after a failure that
    // ended the run's transaction there is nothing left to undo.
    if (h_->run_ended || sqlite3_get_autocommit(db_)) return;
    const QByteArray name = savepoint_name(depth);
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
    if (h->borrowers > 0)
        h->run_ended = true;
    else
        Connection::keep_idle(std::unique_ptr<Connection::Handle>(h));
}

// ---------------------------------------------------------------- schema helpers

namespace {

ColumnInfo parse_column(const QString& name, QString decl, bool pk)
{
    ColumnInfo ci;
    ci.name = name;
    decl = decl.trimmed().toUpper();
    if (decl.startsWith(QLatin1String("INTEGER"))) {
        ci.type = pk ? JetType::Counter : JetType::Integer;
    } else if (decl.startsWith(QLatin1String("TEXT"))) {
        ci.type = JetType::Text;
        int open = decl.indexOf(QLatin1Char('(')), close = decl.indexOf(QLatin1Char(')'));
        ci.length = open > 0 && close > open ? decl.mid(open + 1, close - open - 1).toInt() : 255;
    } else if (decl.startsWith(QLatin1String("LONGTEXT"))) {
        ci.type = JetType::Memo;
    } else if (decl.startsWith(QLatin1String("DATETIME"))) {
        ci.type = JetType::DateTime;
    } else if (decl.startsWith(QLatin1String("BIT"))) {
        ci.type = JetType::Bit;
    } else if (decl.startsWith(QLatin1String("DOUBLE"))) {
        ci.type = JetType::Double;
    } else {
        ci.type = JetType::Memo;
    }
    return ci;
}

}  // namespace

std::optional<std::vector<ColumnInfo>> table_columns(Connection& c, const QString& table)
{
    return table_columns(c, table, QString());
}

std::optional<std::vector<ColumnInfo>> table_columns(Connection& c, const QString& table, const QString& schema)
{
    // PRAGMA table_info answers from the schema this connection read last; a
    // kept connection may not know a table another connection has made since.
    // Reading sqlite_master brings the schema up to date first.
    const QString prefix = schema.isEmpty() ? QString() : quote_ident(schema) + QLatin1Char('.');
    if (c.query(QStringLiteral("SELECT count(*) FROM %1sqlite_master").arg(prefix)).failed()) return std::nullopt;
    RowSet rs = c.query(QStringLiteral("PRAGMA %1table_info(%2)").arg(prefix, quote_ident(table)));
    if (rs.failed() || rs.isEmpty()) return std::nullopt;
    std::vector<ColumnInfo> cols;
    for (int r = 0; r < rs.recordCount(); ++r)
        cols.push_back(parse_column(rs.text(1, r), rs.text(2, r), rs.at(5, r).toInt() != 0));
    return cols;
}

std::optional<QStringList> table_names(Connection& c)
{
    RowSet rs =
        c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' ORDER BY rowid"));
    if (rs.failed()) return std::nullopt;
    QStringList names;
    for (int r = 0; r < rs.recordCount(); ++r) names << rs.text(0, r);
    return names;
}

std::optional<bool> table_exists(Connection& c, const QString& table)
{
    RowSet rs = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (rs.failed()) return std::nullopt;
    const QString wanted = table.toLower();
    for (int r = 0; r < rs.recordCount(); ++r)
        if (rs.text(0, r).toLower() == wanted) return true;
    return false;
}

namespace {

// The name a table of the file is stored under, found whatever the letter case
// the caller gave (SQLite itself compares names that way); empty when the file
// has no such table.
std::optional<QString> stored_table_name(Connection& c, const QString& table)
{
    const RowSet rs = c.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), {table});
    if (rs.failed()) return std::nullopt;
    return rs.isEmpty() ? QString() : rs.text(0, 0);
}

// A name for the rebuilt copy of a table that nothing in the file carries yet,
// neither a table nor an index, view or trigger.
std::optional<QString> free_scratch_name(Connection& c, const QString& table)
{
    constexpr int kTries = 1000;
    for (int n = 0; n < kTries; ++n) {
        const QString candidate = table + QStringLiteral("__rebuild") + (n > 0 ? QString::number(n) : QString());
        const RowSet rs =
            c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?) LIMIT 1"), {candidate});
        if (rs.failed()) return std::nullopt;
        if (rs.isEmpty()) return candidate;
    }
    return std::nullopt;
}

}  // namespace

bool rebuild_table(Connection& c, const QString& table, const std::vector<ColumnDef>& columns,
                   const QStringList& sources)
{
    if (columns.empty() || columns.size() != std::size_t(sources.size())) return false;
    const std::optional<QString> stored = stored_table_name(c, table);
    if (!stored || stored->isEmpty()) return false;
    const std::optional<QString> scratch = free_scratch_name(c, *stored);
    if (!scratch) return false;

    QStringList targets;
    for (const auto& col : columns) targets << quote_ident(col.name);
    const RowSet seq = c.query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {*stored});
    // The scratch name was free, so the table made here is the only one the
    // steps below can drop or rename; a failure leaves it to the caller's rollback.
    bool ok = c.exec(create_table_sql(*scratch, columns)) &&
              c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                         .arg(quote_ident(*scratch), targets.join(QLatin1Char(',')), sources.join(QLatin1Char(',')),
                              quote_ident(*stored))) &&
              c.exec(QStringLiteral("DROP TABLE %1").arg(quote_ident(*stored))) &&
              c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quote_ident(*scratch), quote_ident(*stored)));
    if (ok && !seq.failed() && !seq.isEmpty())
        ok = c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                    {seq.at(0, 0), *stored});
    return ok;
}

namespace {

bool rename_in_place(Connection& c, const QString& table, const QString& old_name, const QString& new_name)
{
    const auto cols = table_columns(c, table);
    if (!cols) return false;
    std::vector<ColumnDef> defs;
    QStringList sources;
    bool found = false;
    for (const auto& ci : *cols) {
        ColumnDef d{ci.name, ci.type, ci.length};
        sources << quote_ident(ci.name);
        if (!found && jet_compare(ci.name, old_name) == 0) {
            d.name = new_name;
            found = true;
        }
        defs.push_back(d);
    }
    if (!found) return false;
    // Any clash with another column fails in CREATE TABLE.
    return rebuild_table(c, table, defs, sources);
}

}  // namespace

bool rename_column(Connection& c, const QString& table, const QString& old_name, const QString& new_name)
{
    if (!c.isOpen()) return false;
    if (sqlite3_get_autocommit(c.handle())) {
        Transaction tx(c);
        return tx.active() && rename_in_place(c, table, old_name, new_name) && tx.commit();
    }
    // Inside the caller's transaction: a failed rebuild leaves no trace, and the
    // caller's commit or rollback decides the rest.
    if (!c.exec(QStringLiteral("SAVEPOINT rename_column"))) return false;
    const bool ok = rename_in_place(c, table, old_name, new_name);
    if (!ok) c.exec(QStringLiteral("ROLLBACK TO rename_column"));
    c.exec(QStringLiteral("RELEASE rename_column"));
    return ok;
}

}  // namespace db
