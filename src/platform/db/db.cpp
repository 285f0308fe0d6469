// Values and statements: cell values and row sets, the failures of the
// database in the user's words, the text of tables and columns, preparing,
// binding and running statements with the kept ones, the authorizer, and the
// schema helpers that read and rebuild tables.
#include "platform/db/db.h"

#include "platform/db/connection_handle.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace db {

// ---------------------------------------------------------------- values

QString shortest_decimal(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    // This also catches minus zero, which compares equal to 0, so it reads "0" and not "-0".
    if (v == 0) return QStringLiteral("0");
    // Plain digits, never an exponent, which the number readers would stop at
    // ("1e-04" reads as 1); the widest double takes 327 characters.
    char buf[400];
    // Given no precision, to_chars writes the fewest digits that still read back as the same
    // double: 0.1 gives "0.1" and 1e-4 gives "0.0001".
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return QString::number(v, 'g', 17);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// A Null gives a null QString. A Real goes through shortest_decimal, so a stored 2.0 reads "2",
// like the whole number.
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

// A Null, a text that is no whole number and a double out of range all give 0, so only ok tells
// them from a real 0. A Real loses its fraction (12.5 gives 12), while the text "12.5" is refused,
// because toLongLong takes whole numbers only.
qint64 Value::toInt(bool* ok) const
{
    if (ok) *ok = true;
    switch (kind_) {
        case Kind::Integer:
            return i_;
        // The upper bound is exclusive because 2^63 - 1 has no double of its own and would round
        // up to 2^63, which does not fit. Converting a double outside the range is undefined in
        // C++. NaN fails both comparisons and is refused too.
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

// Whole numbers past 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992. Code
// that needs every digit of an Integer must use toInt.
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

// Equality is strict about the kind: Integer 1 equals neither Real 1.0 nor Text "1". Two Nulls are
// equal, unlike NULLs in SQL, and texts are compared exactly, case included, not by the JET
// collation.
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

// A null message is replaced by a general one, so the error of a failed row set is never a null
// string.
RowSet RowSet::failure(QString error)
{
    RowSet r;
    r.error_ = error.isNull() ? QStringLiteral("读取失败") : std::move(error);
    return r;
}

// The values lie in one flat vector, record after record: with 3 fields, field 1 of record 2 is at
// 2 * 3 + 1 = 7. The result follows the order of the given list, and a record listed twice is
// copied twice. The indexes are not checked, so the caller must pass existing records.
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

// Names are matched with jet_compare. When several columns match, the first one wins; -1 means
// none does.
int RowSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (jet_compare(names_[i], name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------- failures

namespace {

// The name of a column's length check, which SQLite's words name when the
// check refuses a value.
QString length_check_name(const QString& column, int limit)
{
    // For a column 名称 of 20 characters this gives "len(名称)<=20". The pattern in what_failed takes
    // the name apart again, so the two must change together. The name is also stored in the schema
    // of each table made with it, so tables that already exist keep this form.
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
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR. A code that already names a specific failure is returned whole, so
    // what_failed can still tell a read error from a write error.
    if ((code & 0xff) != SQLITE_ERROR && code != SQLITE_OK) return code;
    for (int named : kNamedCodes)
        if (words.endsWith(QString::fromUtf8(sqlite3_errstr(named)))) return named;
    return code;
}

QString what_failed(int code, const QString& words)
{
    // The code is resolved before the switch, so that a plain error whose words end in "database
    // or disk is full" is told as a full disk and not as a general database error.
    code = real_code(code, words);
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_CHECK) {
                // The first group is greedy and runs to the last ")<=" followed by digits, so a
                // column name with brackets of its own stays whole: "len(a(b))<=20" yields "a(b)"
                // and 20.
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
            // Other constraints end here, such as UNIQUE or NOT NULL, and so do checks whose words
            // fit neither form above.
            return QStringLiteral("数据库拒绝了这次写入");
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间已满");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("文件正被其他程序使用");
        case SQLITE_READONLY:
            return QStringLiteral("文件或磁盘只读，不能写入");
        case SQLITE_IOERR:
            // This switch looks at the whole extended code, since the primary code says only that
            // some input or output failed. A code that real_code found by its text is a primary
            // one and takes the default.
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

QString missing_text(const QString& kind, const QString& name)
{
    return QStringLiteral("数据库中没有%1“%2”，请不要更改数据库").arg(kind, name);
}

// A table or a column the statement names that the file does not hold: the
// program's own files hold every one it names, so the file was changed
// (or damaged) outside the program. Told by its name alone.
QString missing_name(int code, const QString& words)
{
    if ((code & 0xff) != SQLITE_ERROR) return QString();
    // The pattern must match the whole message. "no such column: Price" is told as a missing
    // column named Price; with other words the result is empty, which sends failure_text on to
    // what_failed.
    static const QRegularExpression missing(QStringLiteral("^no such (table|column): (.+)$"));
    const QRegularExpressionMatch m = missing.match(words);
    if (!m.hasMatch()) return QString();
    return missing_text(m.captured(1) == QLatin1String("table") ? QStringLiteral("表") : QStringLiteral("列"),
                        m.captured(2));
}

}  // namespace

QString missing_column_text(const QString& column)
{
    return missing_text(QStringLiteral("列"), column);
}

QString failure_text(int code, const QString& sqlite_words)
{
    // A missing table or column is told first and without SQLite's words, because what_failed
    // would see only a plain SQLITE_ERROR and call it a general database error.
    if (const QString missing = missing_name(code, sqlite_words); !missing.isEmpty()) return missing;
    const QString what = what_failed(code, sqlite_words);
    // SQLite's words for a full disk say nothing more than the kind does.
    if (sqlite_words.isEmpty() || (real_code(code, sqlite_words) & 0xff) == SQLITE_FULL) return what;
    return what + QStringLiteral("（") + sqlite_words + QStringLiteral("）");
}

// ---------------------------------------------------------------- DDL

int ado_type_code(JetType type)
{
    switch (type) {
        // A counter has the code of a plain integer, so the two cannot be told apart by this code.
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

// Names cannot be bound as parameters, so they are put into the SQL text in this form. A quote
// inside the name is doubled: a"b becomes "a""b", which SQLite reads back as a"b.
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

// parse_column reads these type words back from the file, so a type added or respelled here must
// be changed there too. Otherwise a rebuilt table would come back with a different column type.
QString column_declaration(const ColumnDef& c)
{
    const QString q = quote_ident(c.name);
    switch (c.type) {
        case JetType::Integer:
            return q + QStringLiteral(" INTEGER");
        // AUTOINCREMENT makes SQLite keep the highest number given out in sqlite_sequence, so
        // numbers of deleted records are not used again. rebuild_table carries that number over.
        case JetType::Counter:
            return q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        // SQLite does not enforce the length in TEXT(20), so the CHECK does it; the number in
        // brackets is there for parse_column to read back. A NULL passes, because length(NULL) is
        // NULL and a CHECK fails only on a false result.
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

// ---------------------------------------------------------------- statements

namespace {

constexpr std::size_t kStatementLimit = 24;

bool cacheable(const QString& sql)
{
    for (const char* verb : {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT"})
        if (sql.startsWith(QLatin1String(verb))) return true;
    return false;
}

}  // namespace

// SQLite's error code and message are those of the latest call on the connection, so this must run
// before finish or any other call that could replace them. The methods here that fail on a
// statement call it in that order.
void Connection::setError()
{
    error_code_ = db_ ? sqlite3_extended_errcode(db_) : 0;
    error_ = db_ ? failure_text(error_code_, QString::fromUtf8(sqlite3_errmsg(db_))) : kNotOpen;
}

// Hands out a statement with its values bound, ready for the first step, or null with the error
// set. It comes from the statements kept on the handle or is compiled anew. The caller must give
// each statement it gets to finish, on failure paths too.
sqlite3_stmt* Connection::prepare(const QString& sql, const std::vector<Value>& params)
{
    if (!db_) {
        // A connection that failed to open has no handle but already holds the reason; that reason
        // is kept instead of being replaced by the general text.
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
            // The base of a reverse iterator points one element further on, so
            // std::next(it).base() is the element it stands on. The erase invalidates the loop's
            // iterators, hence the break. Taking the entry out here and appending it again below
            // moves it to the most recent end.
            cache.erase(std::next(it).base());
            break;
        }
    if (!st) {
        const QByteArray text = sql.toUtf8();
        // Blank text or a bare comment compiles with SQLITE_OK but yields no statement, so a null
        // st counts as a failure too. One statement is compiled per call; a script belongs in
        // execScript.
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
            setError();
            if (st) sqlite3_finalize(st);
            return nullptr;
        }
    }
    // The statement joins the list before its values are bound, so that when a binding fails,
    // finish finds it there and resets it instead of finalizing a statement that is still listed.
    if (cacheable(sql)) {
        cache.emplace_back(sql, st);
        // The 25th statement pushes out the front one, the least recently used. The one just
        // appended stands at the back and is not the one finalized.
        if (cache.size() > kStatementLimit) {
            sqlite3_finalize(cache.front().second);
            cache.erase(cache.begin());
        }
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Value& v = params[i];
        // SQLite counts parameters from 1. A value beyond the last placeholder makes the bind fail
        // and the whole call with it; placeholders without a value are left NULL.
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
                // requiredSpace is an upper bound, and the true length comes from end below. The
                // extra byte keeps the buffer from being empty, so an empty text has a valid
                // pointer: SQLite binds a null pointer as NULL, not as an empty text.
                buffer.resize(std::size_t(utf8.requiredSpace(text.size())) + 1);
                const char* end = utf8.appendToBuffer(buffer.data(), text);
                // SQLITE_TRANSIENT is required here: the next text value overwrites the same
                // buffer before the statement runs.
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

// The counterpart of prepare. A kept statement is reset, because one left in mid-run would hold
// its read open and make keep_idle drop the connection. Its bindings are cleared so that no value
// carries over to the next use. A statement not in the list is finalized.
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

// Reads the whole result into memory, and the column names are set even when no record is found.
// For large tables read_rows passes the records on one by one instead.
RowSet Connection::query(const QString& sql, const std::vector<Value>& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return RowSet::failure(error_);
    RowSet rs;
    // A statement kept from before its tables changed is prepared anew by its
    // first step: its columns are those after it.
    int rc = sqlite3_step(st);
    const int n = sqlite3_column_count(st);
    rs.names_.reserve(n);
    for (int i = 0; i < n; ++i) rs.names_ << QString::fromUtf8(sqlite3_column_name(st, i));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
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
                    // The text must be fetched before its byte count, since sqlite3_column_text
                    // may convert the value and the count is that of the converted form. Passing
                    // the count keeps text after an embedded zero character.
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    rs.values_.emplace_back(QString::fromUtf8(p, sqlite3_column_bytes(st, i)));
                }
            }
        }
        ++rs.records_;
    }
    // An error in mid-read discards the records already collected, so that part of a table is not
    // taken for the whole.
    if (rc != SQLITE_DONE) {
        setError();
        finish(st);
        return RowSet::failure(error_);
    }
    finish(st);
    return rs;
}

// The number of fields is fixed here, so a cursor must be made after the first step, when the
// columns are settled. Each field gets a buffer of its own for utf8.
RowCursor::RowCursor(sqlite3_stmt* st) : st_(st), decimals_(std::size_t(std::max(0, sqlite3_column_count(st)))) {}

int RowCursor::fieldCount() const
{
    return int(decimals_.size());
}

// The views are valid only until the next step or finish: most point into SQLite's own memory. A
// double is written into the buffer of its field, so the views of two double fields in one record
// can be used side by side. NULL gives a null view, which differs from an empty text.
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

// Works like query but hands each record to the callback instead of storing it. When a later step
// fails, the earlier records have already been handed out, so the caller must check the result
// before relying on them.
bool Connection::read_rows(const QString& sql, const std::vector<Value>& params,
                           const std::function<void(const RowCursor&)>& record)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return false;
    int rc = sqlite3_step(st);  // first, as in query(): the columns are those after it
    const RowCursor cursor(st);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) record(cursor);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) setError();
    finish(st);
    return ok;
}

bool Connection::exec(const QString& sql, const std::vector<Value>& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return false;
    int rc;
    // Rows are stepped over and dropped: a statement has done its work only once it reaches
    // SQLITE_DONE, even if it returns rows.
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
    // sqlite3_exec runs the statements in order and stops at the first failure. Those before it
    // stay done unless a transaction around the script is rolled back.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error_code_ = sqlite3_extended_errcode(db_);
        error_ = failure_text(error_code_, QString::fromUtf8(msg ? msg : sqlite3_errmsg(db_)));
        // The message was allocated by SQLite and must be freed by it; sqlite3_free accepts null,
        // so the case without a message needs no test.
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Runs exactly one statement and does not keep it. The text behind the first statement is checked
// before the first step, so a refused text has changed nothing.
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
        // A blank text gives no statement and no SQLite error either, so it gets words of its own.
        if (st)
            sqlite3_finalize(st);
        else if (error_code_ == SQLITE_OK)
            error_ = QStringLiteral("没有要执行的语句");
        return false;
    }
    // SQLite leaves tail just behind the first statement and its semicolon. "DELETE FROM a;"
    // leaves nothing and runs; "DELETE FROM a; DELETE FROM b" leaves the second statement and is
    // refused.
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

// SQLite calls this while it compiles a statement, once for each action the statement would take,
// and data is the handle that holds the authorizer. A refusal makes the compilation fail with
// SQLITE_AUTH, so the statement does not run at all.
int authorize(void* data, int action, const char* a, const char* b, const char* schema, const char*)
{
    const auto* h = static_cast<const Connection::Handle*>(data);
    Access access;
    // SQLite passes null for details an action does not have; they become null strings.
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
        // SQLite gives a function's name as the second detail, so it arrives in access.column and
        // the table stays empty.
        case SQLITE_FUNCTION:
            access.kind = Access::Kind::Function;
            access.table.clear();
            access.column = text(b);
            break;
        // For these two, access.table holds SQLite's word for the operation, such as BEGIN, and
        // not the name of a table.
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
    // The authorizer is stored before SQLite is told to call it, so that authorize does not find
    // it empty. SQLite gets the handle rather than this object, because a Connection can be moved
    // while its handle stays in place. An empty authorizer takes the callback away.
    h_->authorizer = std::move(authorizer);
    if (h_->authorizer)
        sqlite3_set_authorizer(db_, authorize, h_);
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE. Other statements leave the number as it
// was, so it must be read right after the statement it is meant for.
qint64 Connection::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}
// The number belongs to the SQLite connection, which may have served earlier operations, so it
// tells something only right after a successful insert.
qint64 Connection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// ---------------------------------------------------------------- schema helpers

namespace {

// The reverse of column_declaration: "TEXT(20)" gives Text with length 20, a TEXT without brackets
// gets 255, and INTEGER is a Counter when it is in the primary key. A type word not known here is
// taken as Memo.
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
    // For a table that does not exist, table_info returns no rows and no error, so an empty answer
    // is treated like a failed one.
    if (rs.failed() || rs.isEmpty()) return std::nullopt;
    std::vector<ColumnInfo> cols;
    // In table_info, field 1 is the name, field 2 the declared type and field 5 the place in the
    // primary key, 0 for a column outside it. The accessors take the field first, then the record.
    for (int r = 0; r < rs.recordCount(); ++r)
        cols.push_back(parse_column(rs.text(1, r), rs.text(2, r), rs.at(5, r).toInt() != 0));
    return cols;
}

std::optional<QStringList> table_names(Connection& c)
{
    // In LIKE an underscore stands for any character, so it is escaped: without that, a table
    // named "sqlitedata" would be left out along with SQLite's own tables.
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
    // The names are compared here and not in SQL, because toLower also folds letters past ASCII,
    // which SQLite's built-in lower() leaves alone. No value means that the read failed, not that
    // the table is missing.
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
    // rebuild_table needs the stored spelling, because sqlite_sequence is searched with a plain
    // "=", which tells upper from lower case.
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
        // For a table Orders the names tried are Orders__rebuild, Orders__rebuild1,
        // Orders__rebuild2 and so on. When all the tries are taken the result is the same as for a
        // failed read, and no rebuild is started.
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
    // Column i of the new table is filled from sources[i], so the two lists must be equally long.
    // The sources are SQL expressions put into the SELECT as they are, so a column name among them
    // must already be quoted.
    if (columns.empty() || columns.size() != std::size_t(sources.size())) return false;
    const std::optional<QString> stored = stored_table_name(c, table);
    if (!stored || stored->isEmpty()) return false;
    const std::optional<QString> scratch = free_scratch_name(c, *stored);
    if (!scratch) return false;

    QStringList targets;
    for (const auto& col : columns) targets << quote_ident(col.name);
    // This is read before the old table is dropped, since the drop removes its row from
    // sqlite_sequence. In a file without any AUTOINCREMENT table the query fails, as
    // sqlite_sequence does not exist; that counts as having no number to carry over.
    const RowSet seq = c.query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {*stored});
    // The scratch name was free, so the table made here is the only one the
    // steps below can drop or rename; a failure leaves it to the caller's rollback.
    bool ok = c.exec(create_table_sql(*scratch, columns)) &&
              c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                         .arg(quote_ident(*scratch), targets.join(QLatin1Char(',')), sources.join(QLatin1Char(',')),
                              quote_ident(*stored))) &&
              c.exec(QStringLiteral("DROP TABLE %1").arg(quote_ident(*stored))) &&
              c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quote_ident(*scratch), quote_ident(*stored)));
    // The copy's counter knows only the numbers that were copied. If 10 numbers were given out and
    // records 9 and 10 deleted, it stands at 8; max(8, 10) restores 10, and the next record gets
    // 11. A new table without a counter has no row here, and the update changes nothing.
    if (ok && !seq.failed() && !seq.isEmpty())
        ok = c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                    {seq.at(0, 0), *stored});
    return ok;
}

namespace {

// Rebuilds the table with its columns as they are, except that one gets a new name: sources lists
// the old names to read from, defs the new ones to write to. Only the first column that matches
// old_name is renamed, and without a match nothing is touched.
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
    // Autocommit is on when no transaction is open. The rebuild then needs one of its own, for
    // otherwise each step would commit by itself and a failure after the DROP would lose the
    // table. The chain commits only after the rename has succeeded.
    if (sqlite3_get_autocommit(c.handle())) {
        Transaction tx(c);
        return tx.active() && rename_in_place(c, table, old_name, new_name) && tx.commit();
    }
    // Inside the caller's transaction: a failed rebuild leaves no trace, and the
    // caller's commit or rollback decides the rest.
    if (!c.exec(QStringLiteral("SAVEPOINT rename_column"))) return false;
    const bool ok = rename_in_place(c, table, old_name, new_name);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE below is needed
    // after a failure too. Within the caller's transaction the RELEASE commits nothing. A
    // successful exec leaves the error text alone, so the reason for the failed rename can still
    // be read afterwards.
    if (!ok) c.exec(QStringLiteral("ROLLBACK TO rename_column"));
    c.exec(QStringLiteral("RELEASE rename_column"));
    return ok;
}

}  // namespace db
