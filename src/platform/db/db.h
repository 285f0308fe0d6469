// Encrypted database files: connections, values, row sets and schema helpers.
//
// Every operation opens its own connection with the raw key, does its work and
// closes it again. Text columns carry the collation JET, which ignores letter
// case and trailing blanks, so that stored keys compare the way the users are
// used to. Failures come back as results, never as exceptions.
#pragma once

#include <QString>
#include <QStringList>

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// A cell value as it is stored: Null, a whole number, a double or a text.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : kind_(Kind::Integer), i_(v) {}
    Value(qint64 v) : kind_(Kind::Integer), i_(v) {}
    Value(double v) : kind_(Kind::Real), d_(v) {}
    Value(QString v) : kind_(Kind::Text), s_(std::move(v)) {}
    Value(const char* v) : kind_(Kind::Text), s_(QString::fromUtf8(v)) {}

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    // Null reads as "", a double as its shortest decimal text ("2", "1.5").
    QString toString() const;
    qint64 toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    // Null and "" alike, as every reader treats them.
    bool isEmptyText() const { return kind_ == Kind::Null || (kind_ == Kind::Text && s_.isEmpty()); }

    bool operator==(const Value& other) const;

private:
    Kind kind_ = Kind::Null;
    union {
        qint64 i_ = 0;
        double d_;
    };
    QString s_;
};

// Shortest decimal text of a double that reads back as the same double, in
// plain digits with "." as decimal point and no exponent (100000, 0.0001).
QString shortest_decimal(double v);

// The result of a read: a grid [field, record], both from 0. A read that found
// nothing and a read that failed both hold no record (the "empty value"); the
// failure is told apart by failed().
class RowSet {
public:
    RowSet() = default;
    static RowSet failure(QString error);

    int fieldCount() const { return int(names_.size()); }
    int recordCount() const { return records_; }
    bool isEmpty() const { return records_ == 0; }
    bool failed() const { return !error_.isNull(); }
    const QString& error() const { return error_; }

    const QStringList& fieldNames() const { return names_; }
    int fieldIndex(const QString& name) const;  // -1 when absent
    const Value& at(int field, int record) const { return values_[std::size_t(record) * names_.size() + field]; }
    QString text(int field, int record) const { return at(field, record).toString(); }
    // The same fields with only the given records, in the given order.
    RowSet subset(const std::vector<int>& records) const;

private:
    friend class Connection;
    QStringList names_;
    std::vector<Value> values_;  // record-major
    int records_ = 0;
    QString error_;
};

// One record of a read that hands its records over one by one (Connection::read_rows).
class RowCursor {
public:
    int fieldCount() const;
    // The field's text in UTF-8, as Value::toString gives it (Null: empty);
    // valid until the cursor moves on to the next record.
    QByteArrayView utf8(int field) const;

private:
    friend class Connection;
    explicit RowCursor(sqlite3_stmt* st);
    sqlite3_stmt* st_;
    mutable std::vector<QByteArray> decimals_;  // per field: a double written out
};

enum class JetType { Integer, Counter, Text, Memo, DateTime, Bit, Double };

struct ColumnDef {
    QString name;
    JetType type = JetType::Text;
    int length = 0;  // characters, for JetType::Text
};

// ADO type code of a Jet-like type (adInteger, adVarWChar, ...).
int ado_type_code(JetType type);

// A name from data written as an identifier: in double quotes, quotes doubled.
QString quote_ident(const QString& name);

// The declaration of one column, with its collation and length check. The
// check is named after its column and limit, so that a value it refuses is
// told by both.
QString column_declaration(const ColumnDef& column);
QString create_table_sql(const QString& table, const std::vector<ColumnDef>& columns);

// What a failure of the database is, in the user's words, from SQLite's
// extended result code and SQLite's own words, which follow in brackets: a
// value too long for its column (named with the column and its limit), a
// rule of the file refusing a write, a full disk (told by those words alone),
// a file another program holds, a read-only file, a read or a write that
// failed, a damaged file, a wrong key. Never holds the key.
QString failure_text(int code, const QString& sqlite_words);
// What failure_text tells for a column the program names that the file does
// not hold (the file was changed outside the program), for a read that finds
// the column missing from its result rather than from a statement.
QString missing_column_text(const QString& column);

// What exec_single tells for a text that holds more than one statement.
inline const QString kOneStatementOnly = QStringLiteral("只能执行一条语句");

// What a statement being prepared wants to do, as an authorizer sees it.
struct Access {
    enum class Kind : std::uint8_t {
        Select,       // a SELECT (a query, or a subquery of a write)
        Read,         // a column of a table read: table, column
        Insert,       // rows added to table
        Delete,       // rows removed from table
        Update,       // a column of table written: table, column
        Function,     // a function called: column holds its name
        Transaction,  // BEGIN, COMMIT, ROLLBACK, SAVEPOINT
        Other,        // definitions, PRAGMA, ATTACH, DETACH, ANALYZE, ...
    };
    Kind kind = Kind::Other;
    QString table;
    QString column;
    QString schema;  // "main", "temp" or the name a file is attached under
};
// Allows or denies one access; a denied access makes the statement fail to prepare.
using Authorizer = std::function<bool(const Access&)>;

// One connection per operation. Opening is cheap because a connection that an
// operation has finished with is kept idle and handed to the next operation on
// the same file, as long as the file is still the same file (a file replaced
// by rename gets a new connection). An idle connection holds no lock and no
// open transaction.
//
// While a Run is open on a file, every operation that opens that file gets the
// run's connection instead: its begin, commit and rollback become a savepoint,
// its release and a rollback to it, and nothing is committed before the run
// ends. A savepoint the operation leaves open is rolled back when it lets go
// of the connection.
class Connection {
public:
    enum class Mode { Existing, Create };

    Connection() = default;
    // Opens the file with a raw 256-bit key given as 64 hex digits and checks
    // that the key fits. An empty key opens a plain file.
    static Connection open(const QString& path, const QString& hex_key, Mode mode = Mode::Existing);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool isOpen() const { return db_ != nullptr; }
    const QString& error() const { return error_; }
    // SQLite's extended result code of the failure that error() describes; 0 when none is known.
    int errorCode() const { return error_code_; }
    sqlite3* handle() const { return db_; }
    // Whether a transaction is open on this connection (some failures, a full
    // disk or an I/O error, roll it back whole).
    bool in_transaction() const;

    // Reads every record at once. Values are bound, never spliced into the text.
    RowSet query(const QString& sql, const std::vector<Value>& params = {});
    // Reads the records one by one, without holding them: `record` sees each in
    // turn. False and error() on failure (the records seen until then stay seen).
    bool read_rows(const QString& sql, const std::vector<Value>& params,
                   const std::function<void(const RowCursor&)>& record);
    // Runs one statement; false and error() on failure.
    bool exec(const QString& sql, const std::vector<Value>& params = {});
    // Runs several statements separated by ";" (no parameters).
    bool execScript(const QString& sql);
    // Runs the text as exactly one statement, prepared afresh (never one of
    // the kept statements, so that an authorizer sees it): a text that holds
    // more after its first statement is refused unrun. Only SQLite's own
    // syntax; no parameters.
    bool exec_single(const QString& sql);

    // Every statement prepared from now on is asked of the authorizer first;
    // an empty one ends the asking. A connection never goes back to the idle
    // ones with an authorizer set.
    void set_authorizer(Authorizer authorizer);
    qint64 changes() const;
    qint64 lastInsertId() const;

    bool begin();
    bool commit();
    void rollback();
    // Inside a run, a step that keeps no undo of its own, for work that
    // refuses only before its first write: a savepoint costs a copy of every
    // page the step changes. Its commit keeps its writes for the run; a
    // rollback after a write cannot undo it and spoils the run, whose commit
    // then fails and undoes everything. Outside a run it is begin().
    bool begin_without_undo();

    // Whether this connection is the connection of an open run, and the run's name.
    bool in_run() const;
    QString run_name() const;
    // Records a step the caller refuses on this connection as its failure, as
    // error() and errorCode() tell it afterwards; always false.
    bool refuse(const QString& why);

    // Ends the connection for good instead of keeping it for the next
    // operation (the connection of a run stays with the run).
    void close();
    // Closes every idle connection (before a database file is replaced).
    static void close_idle();

    struct Handle;

private:
    friend class Run;
    sqlite3_stmt* prepare(const QString& sql, const std::vector<Value>& params);
    void finish(sqlite3_stmt* st);
    void setError();
    bool run_usable();
    void release();
    static void keep_idle(std::unique_ptr<Handle> h);

    Handle* h_ = nullptr;
    sqlite3* db_ = nullptr;
    QString error_;
    int error_code_ = 0;
    bool borrowed_ = false;  // the connection of a run, lent to this operation
    struct Step {
        int depth = 0;       // the savepoint's depth; 0 for a step without undo
        qint64 changes = 0;  // a step without undo: the connection's changed rows when it began
    };
    std::vector<Step> savepoints_;  // the run's steps this operation has open, innermost last
};

// One transaction on a file that lasts over many operations: while it is open,
// every Connection::open of the file hands out its connection (see
// Connection), so each operation's transaction becomes a step of it that can
// be undone alone, and the file sees all of them in one commit, or none. Other
// programs and other connections opened before the run wait for its end. A run
// that is neither committed nor rolled back rolls back when it is destroyed.
class Run {
public:
    Run() = default;
    // Opens the file as Connection::open does and begins the run's transaction.
    // The name tells the run in error texts. Fails when a run is open on the
    // file already.
    static Run open(const QString& path, const QString& hex_key, const QString& name);

    Run(Run&& other) noexcept;
    Run& operator=(Run&& other) noexcept;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();

    bool active() const { return h_ != nullptr; }
    const QString& name() const { return name_; }
    const QString& error() const { return error_; }

    // Commits everything the run's operations kept and ends the run. Fails
    // (and rolls back) when an operation still holds the connection, when a
    // failure of the database has already ended the transaction, or when the
    // commit itself fails.
    bool commit();
    // Undoes everything since the run began and ends it.
    void rollback();

private:
    void end();

    Connection::Handle* h_ = nullptr;
    QString name_;
    QString error_;
};

// Whether a transaction that is a step of a run keeps its own undo.
enum class StepUndo { Kept, None };

// A write transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c, StepUndo undo = StepUndo::Kept)
        : c_(c), active_(undo == StepUndo::Kept ? c.begin() : c.begin_without_undo())
    {
    }
    ~Transaction()
    {
        if (active_) c_.rollback();
    }
    bool active() const { return active_; }
    bool commit()
    {
        if (!active_) return false;
        active_ = false;
        return c_.commit();
    }

private:
    Connection& c_;
    bool active_;
};

struct ColumnInfo {
    QString name;
    JetType type = JetType::Text;
    int length = 0;
};

// Columns of a table in table order; nullopt when the table cannot be read.
std::optional<std::vector<ColumnInfo>> table_columns(Connection& c, const QString& table);
// The same for the table of one schema of the connection ("main", or the name
// a file is attached under), where a table of that name in another schema
// would otherwise answer first.
std::optional<std::vector<ColumnInfo>> table_columns(Connection& c, const QString& table, const QString& schema);
// Whether a table of that name exists, whatever the letter case.
std::optional<bool> table_exists(Connection& c, const QString& table);
// Names of all tables (not SQLite's own).
std::optional<QStringList> table_names(Connection& c);
// Rebuilds a table inside the caller's transaction: a copy with the given
// columns, filled from the source expressions (in the same order) of the old
// rows in rowid order, takes the old table's place under its stored name; the
// autonumber stays. The copy is made under a name nothing in the file carries,
// and nothing but the old table and that copy is dropped or renamed.
bool rebuild_table(Connection& c, const QString& table, const std::vector<ColumnDef>& columns,
                   const QStringList& sources);
// Renames a column by rebuilding the table in one transaction (inside the
// caller's, when one is open: the caller's end then decides); the rows,
// their order, the autonumber and the table's stored name stay.
bool rename_column(Connection& c, const QString& table, const QString& old_name, const QString& new_name);

// Compares two texts the JET way: letter case and trailing blanks do not count.
int jet_compare(const QString& a, const QString& b);

}  // namespace db
