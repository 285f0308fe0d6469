/*
 * Makes the record table of a drawing in sizedata.mdb, or recognises the one that is already
 * there. ensure_record_table first checks the drawing's number and the series' header and footer
 * fields, then looks for an existing table, and runs the dialog only when a new table is needed.
 * record_columns defines the structure for both paths: a new table is created from it and an
 * existing one is compared with it. The table and its 检验数量 row are written in one transaction over
 * both files, and its messages wait until that has ended.
 */
#include "archive/record_setup.h"

#include "archive/first_set.h"
#include "archive/whole_numbers.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/saver_kit.h"
#include "platform/desktop/dialogs.h"
#include "saving/save_failure.h"
#include "shell/shell_state.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QStringList>

namespace record_setup {

namespace {

using db::JetType;
using db::quote_ident;

// These two columns open every list built by record_columns, and name_clash refuses them as names
// of header or footer fields.
const QString kSerial = QStringLiteral("序号");
const QString kDate = QStringLiteral("日期");
// The name the system file is attached under while a record table is made.
const QString kSystemSchema = QStringLiteral("quenvor_system");
const QString kFailedTitle = QStringLiteral("建立记录表错误");
// Begins with a comma, so the text it is appended to must not end with punctuation of its own.
const QString kFieldFix = QStringLiteral("，不能建立记录表，请在【记录管理→表结构设置】修改");
// Bounds the stored number, not a column length: from 256 on the column becomes Memo and the
// number is dropped.
constexpr int kLongestLength = 65535;

// Finds a column by name and falls back to its usual position when the row set does not carry that
// name.
int field_of(const db::RowSet& rows, const QString& name, int fallback)
{
    const int f = rows.fieldIndex(name);
    return f >= 0 ? f : fallback;
}

// A length of 255 gives Text(255), 256 gives Memo with length 0. The lengths must have passed
// length_fault before, which both callers of record_columns see to.
void append_fields(std::vector<db::ColumnDef>& out, const db::RowSet& rows)
{
    const int name = field_of(rows, QStringLiteral("名称"), 1);
    const int length = field_of(rows, QStringLiteral("数据长"), 2);
    for (int r = 0; r < rows.recordCount(); ++r) {
        const int n = whole_numbers::read(rows.text(length, r));
        if (n < 256)
            out.push_back({rows.text(name, r), JetType::Text, n});
        else
            out.push_back({rows.text(name, r), JetType::Memo, 0});
    }
}

// Order counts as well as name, type and number of columns. Lengths are compared for Text alone,
// since the wanted definitions carry 0 for the other types.
bool same_columns(const std::vector<db::ColumnInfo>& found, const std::vector<db::ColumnDef>& wanted)
{
    if (found.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].name != wanted[i].name || found[i].type != wanted[i].type) return false;
        if (wanted[i].type == JetType::Text && found[i].length != wanted[i].length) return false;
    }
    return true;
}

// name_clash passes the untrimmed name, so that a line break or tab at its end is found too;
// trimming would hide it.
bool has_control_character(const QString& name)
{
    for (QChar ch : name)
        if (ch.category() == QChar::Other_Control) return true;
    return false;
}

QString clash_text(const QString& table, const QString& name, const QString& why)
{
    return QStringLiteral("【%1：%2】%3").arg(table, name, why) + kFieldFix;
}

// "为" + the value as stored, or "为空".
QString stored_as(const QString& value)
{
    const QString v = value.trimmed();
    return v.isEmpty() ? QStringLiteral("为空") : QStringLiteral("为") + v;
}

QString whole_range(int low, int high)
{
    return QStringLiteral("须为%1至%2的整数").arg(low).arg(high);
}

// The item count of the drawing's 检验数量 row as stored; nullopt when the
// drawing has none, a failed read told through `error`.
std::optional<QString> stored_count(db::Connection& c, const QString& system_schema, const QString& drawing,
                                    bool& failed, QString& error)
{
    // When a drawing has several rows, the one with the lowest 序号 counts. The caller must look at
    // `failed` before the result, because nullopt stands for a missing row as well as for a failed
    // read.
    const db::RowSet rows = c.query(QStringLiteral("SELECT \"检验数量\" FROM %1.\"检验数量\" WHERE \"图号\" = ? "
                                                   "ORDER BY \"序号\" LIMIT 1")
                                        .arg(quote_ident(system_schema)),
                                    {drawing});
    failed = rows.failed();
    if (failed) {
        error = rows.error();
        return std::nullopt;
    }
    if (rows.isEmpty()) return std::nullopt;
    return rows.text(0, 0);
}

QString archive_missing_text(const QString& drawing)
{
    return QStringLiteral("数据录入出错，不能录入，请删除") + drawing + QStringLiteral("后再次设置");
}

// The system file is asked only when the number is not already one of the fixed table names.
bool is_reserved(const QString& drawing)
{
    return fun_ml::is_fixed_table_name(drawing) ||
           fun_ml::retain_data_exists(fun_ml::system_db_path(), QStringLiteral("程序保留"), QStringLiteral("程序保留"),
                                      drawing);
}

// A read that failed, told as such.
void read_failed(const QString& what, const QString& drawing, const QString& error)
{
    QString text = QStringLiteral("不能读取%1，【%2】的记录表没有建立").arg(what, drawing);
    if (!error.isEmpty()) text += QStringLiteral("\r错误描述：") + error;
    dialogs::message(text, kFailedTitle, dialogs::Error);
}

// The table and its 检验数量 row on one connection of sizedata.mdb with
// systemdata.mdb attached; notices are queued for after the transaction.
Setup create_both(const ShellState& shell, const QString& drawing, const std::vector<db::ColumnDef>& columns,
                  saver_kit::Notices& notices)
{
    const QString first_line = QStringLiteral("【") + drawing + QStringLiteral("】的记录表没有建立");
    // The error is copied at once: the connection is still used for ending the transaction and
    // detaching, and it no longer exists when the queued message is shown.
    auto failed = [&](const db::Connection& c) {
        const saver_kit::Failure f = saver_kit::Failure::from(c);
        notices.add([first_line, f] { saving::show_database_error(kFailedTitle, first_line, f); });
        return Setup::Failed;
    };
    auto not_fitting = [&] {
        notices.notice(shell.drawing_number_caption + QStringLiteral("不符合程序要求，请修改后再次设置"), dialogs::None,
                       1200);
        return Setup::Refused;
    };

    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    if (!c.isOpen()) return failed(c);
    // With the system file attached, one transaction covers both the new table and the row in
    // 检验数量. Attaching comes before the transaction begins.
    if (!fun_ml::attach(c, fun_ml::system_db_path(), kSystemSchema)) {
        const Setup s = failed(c);
        c.close();
        return s;
    }

    Setup result = Setup::Failed;
    {
        // The inner block ends the transaction before detach is called, as SQLite does not detach
        // a database that a transaction is still using. Each return ahead of the commit leaves the
        // block with the work uncommitted.
        db::Transaction tx(c);
        result = [&] {
            if (!tx.active()) return failed(c);
            // The drawing must still be in the catalogue when its table is made.
            const db::RowSet listed = c.query(QStringLiteral("SELECT 1 FROM %1.\"档案目录\" WHERE \"图号\" = ? LIMIT 1")
                                                  .arg(quote_ident(kSystemSchema)),
                                              {drawing});
            if (listed.failed()) return failed(c);
            if (listed.isEmpty()) {
                notices.notice(archive_missing_text(drawing), dialogs::None, 2000);
                return Setup::Refused;
            }
            if (!record_table::create(c, drawing, columns)) {
                // A name or a structure the database does not take is the
                // drawing's fault; anything else is a failure of the file.
                if ((c.errorCode() & 0xff) == SQLITE_ERROR) return not_fitting();
                return failed(c);
            }
            // The table is read back and compared with what was asked for, so a structure the
            // database stored differently is refused before anything is committed.
            const auto made = db::table_columns(c, drawing);
            if (!made || !same_columns(*made, columns)) return not_fitting();
            // Stays in the same transaction as the table, so that neither is committed without the
            // other. existing_table later reads this count to recognise the table.
            if (!add_check_number(c, kSystemSchema, shell.current_series, drawing, shell.record_layout))
                return failed(c);
            if (!tx.commit()) return failed(c);
            return Setup::Ready;
        }();
    }
    fun_ml::detach(c, kSystemSchema);
    return result;
}

// existing_table on a connection of sizedata.mdb with systemdata.mdb attached.
std::optional<Existing> existing_in_size_file(const QString& drawing, const db::RowSet& header,
                                              const db::RowSet& footer, QString& error)
{
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    if (!c.isOpen() || !fun_ml::attach(c, fun_ml::system_db_path(), kSystemSchema)) {
        error = c.error();
        return std::nullopt;
    }
    // "main" is SQLite's own name for the file the connection was opened on, here sizedata.mdb.
    // The result is held until the system file has been detached.
    std::optional<Existing> e =
        existing_table(c, QStringLiteral("main"), kSystemSchema, drawing, header, footer, error);
    fun_ml::detach(c, kSystemSchema);
    return e;
}

}  // namespace

// "2/5/3/1/010110" gives 2 header fields, 5 items, 3 footer fields, 1 for drawings and the options
// "010110". Numbers missing at the end become 0, and parts after the fifth are ignored.
Layout parse_layout(const QString& text)
{
    const QStringList e = text.split(QLatin1Char('/'));
    auto number = [&](int i) { return i < e.size() ? whole_numbers::read(e[i]) : 0; };
    Layout l;
    l.header = number(0);
    l.items = number(1);
    l.footer = number(2);
    l.drawings = number(3);
    if (e.size() > 4) l.options = e[4];
    return l;
}

// Two header fields, 3 items and 1 footer field make 8 columns: 序号, 日期, the header fields, tab1 to
// tab3, then the footer field. existing_table subtracts in the same way to get an item count back,
// so a change to the fixed columns must be made there too.
std::vector<db::ColumnDef> record_columns(const db::RowSet& header, const db::RowSet& footer, int items)
{
    std::vector<db::ColumnDef> out = {{kSerial, JetType::Integer, 0}, {kDate, JetType::DateTime, 0}};
    append_fields(out, header);
    for (int k = 1; k <= items; ++k) out.push_back({QStringLiteral("tab%1").arg(k), JetType::Text, 50});
    append_fields(out, footer);
    return out;
}

// Returns the message for the first unusable name, or nullopt. Names are compared trimmed and
// without regard to case, because SQLite takes "Ab" and "AB" as the same column. "TAB12" clashes
// with the item columns, while "tab" or "tab1a" does not.
std::optional<QString> name_clash(const db::RowSet& header, const db::RowSet& footer)
{
    static const QRegularExpression item_column(QStringLiteral("^tab[0-9]+$"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Shared by both tables, so a footer field that repeats a header field is found as well.
    QStringList seen;
    const std::pair<const db::RowSet*, QString> parts[] = {{&header, QStringLiteral("检验表头")},
                                                           {&footer, QStringLiteral("检验表尾")}};
    for (const auto& [rows, table] : parts) {
        const int name_field = field_of(*rows, QStringLiteral("名称"), 1);
        for (int r = 0; r < rows->recordCount(); ++r) {
            const QString name = rows->text(name_field, r);
            const QString bare = name.trimmed();
            if (bare.isEmpty()) return QStringLiteral("【%1】第%2行的名称为空").arg(table).arg(r + 1) + kFieldFix;
            if (has_control_character(name)) return clash_text(table, bare, QStringLiteral("含控制字符"));
            if (bare.compare(kSerial, Qt::CaseInsensitive) == 0 || bare.compare(kDate, Qt::CaseInsensitive) == 0 ||
                item_column.match(bare).hasMatch())
                return clash_text(table, bare, QStringLiteral("与记录表的固定列（序号、日期、tab加数字）同名"));
            for (const QString& s : seen)
                if (s.compare(bare, Qt::CaseInsensitive) == 0)
                    return clash_text(table, bare, QStringLiteral("在检验表头、检验表尾中重复"));
            seen << bare;
        }
    }
    return std::nullopt;
}

// One limit for both uses: existing_table checks the stored count against it, and
// ensure_record_table the count entered in the dialog.
int max_items(const db::RowSet& header, const db::RowSet& footer)
{
    return first_set::max_items({header.recordCount(), footer.recordCount(), 0});
}

// The text ends without advice, because existing_table uses it as the reason why a table does not
// fit, while ensure_record_table appends kFieldFix. A stored 70000 reads
// "的数据长为70000，须为1至65535的整数".
std::optional<QString> length_fault(const db::RowSet& header, const db::RowSet& footer)
{
    const std::pair<const db::RowSet*, QString> parts[] = {{&header, QStringLiteral("检验表头")},
                                                           {&footer, QStringLiteral("检验表尾")}};
    for (const auto& [rows, table] : parts) {
        const int name = field_of(*rows, QStringLiteral("名称"), 1);
        const int length = field_of(*rows, QStringLiteral("数据长"), 2);
        for (int r = 0; r < rows->recordCount(); ++r) {
            const QString value = rows->text(length, r);
            if (!whole_numbers::within(value, 1, kLongestLength))
                return QStringLiteral("【%1：%2】的数据长").arg(table, rows->text(name, r).trimmed()) +
                       stored_as(value) + QStringLiteral("，") + whole_range(1, kLongestLength);
        }
    }
    return std::nullopt;
}

std::optional<Existing> existing_table(db::Connection& c, const QString& size_schema, const QString& system_schema,
                                       const QString& drawing, const db::RowSet& header, const db::RowSet& footer,
                                       QString& error)
{
    // SQLite table names ignore the case of ASCII letters, so a table "ab1" stands in the way of a
    // drawing "AB1". The name as stored is kept for the later reads and the message.
    const db::RowSet named = c.query(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND "
                                                    "name = ? COLLATE NOCASE")
                                         .arg(quote_ident(size_schema)),
                                     {drawing});
    if (named.failed()) {
        error = named.error();
        return std::nullopt;
    }
    // Three results are told apart: nullopt with `error` for a failed read, an empty `table` when
    // the name is free, and otherwise a found table with `own` set or the reason in `why`.
    Existing e;
    if (named.isEmpty()) return e;
    e.table = named.text(0, 0);

    // Has to come before record_columns, which turns the lengths into column types without
    // checking them.
    if (const std::optional<QString> fault = length_fault(header, footer)) {
        e.why = *fault;
        return e;
    }
    const auto found = db::table_columns(c, e.table, size_schema);
    if (!found) {
        error = c.error();
        return std::nullopt;
    }
    bool failed = false;
    const std::optional<QString> count = stored_count(c, system_schema, drawing, failed, error);
    if (failed) return std::nullopt;
    const int limit = max_items(header, footer);
    // Without a count row the number of items is worked out from the table: 10 columns less 2
    // fixed, 3 header and 2 footer fields leave 3. It may turn out negative when the table has too
    // few columns.
    int items = int(found->size()) - 2 - header.recordCount() - footer.recordCount();
    if (count) {
        // The text is checked before it is read as a number, so an empty or out-of-range count is
        // reported as stored.
        if (!whole_numbers::within(*count, 0, limit)) {
            e.why = QStringLiteral("【检验数量：%1】的检验数量").arg(drawing) + stored_as(*count) +
                    QStringLiteral("，") + whole_range(0, limit);
            return e;
        }
        items = whole_numbers::read(*count);
    }
    // The range is tested first, so that no column list is built for a negative or excessive
    // count.
    e.own = items >= 0 && items <= limit && same_columns(*found, record_columns(header, footer, items));
    if (!e.own)
        e.why = QStringLiteral("其列与检验表头、检验表尾和") +
                (count ? QStringLiteral("%1项检验项目").arg(items) : QStringLiteral("检验项目")) +
                QStringLiteral("不符");
    return e;
}

// Runs on the caller's connection and so belongs to the caller's transaction. The schema name is
// quoted into the statement, the values are bound.
bool add_check_number(db::Connection& c, const QString& schema, const QString& series, const QString& drawing,
                      const QString& layout)
{
    const Layout l = parse_layout(layout);
    // Positions count from 1: the options "010110" give 1 for digits 2, 4 and 5 and 0 for digit 6.
    auto digit = [&](int position) { return whole_numbers::read(l.options.mid(position - 1, 1)); };
    return c.exec(QStringLiteral("INSERT INTO %1.\"检验数量\" (\"系列\", \"图号\", \"检验数量\", \"不显示日期\", "
                                 "\"合并显示\", \"顾客名称\", \"备用\") VALUES (?, ?, ?, ?, ?, ?, ?)")
                      .arg(quote_ident(schema)),
                  {series, drawing, l.items, digit(2), digit(4), digit(5), digit(6)});
}

// Ready means that the table can be used, whether found or just made. Refused is a matter of
// names, settings or the catalogue, Failed a read or write that did not work, and Cancelled the
// dialog. Up to create_both this function only reads the two files, so an earlier return leaves no
// half-made table behind.
Setup ensure_record_table(ShellState& shell, const QString& drawing, const std::function<bool()>& run_dialog)
{
    // A reserved number names no record table, even where a table of that
    // name exists (a fixed table of sizedata.mdb).
    if (is_reserved(drawing)) {
        dialogs::notice(drawing + QStringLiteral("为系统保留名称，不能录入"), dialogs::Question, 2000);
        return Setup::Refused;
    }
    const QString path = fun_ml::system_db_path();
    const accessfield::ReadContext context = shell.read_context();
    const QString& series = shell.current_series;
    const db::RowSet header = accessfield::select_rows(path, accessfield::keys::kHeaderFields, series, context);
    const db::RowSet footer = accessfield::select_rows(path, accessfield::keys::kFooterFields, series, context);
    if (header.failed() || footer.failed()) {
        read_failed(QStringLiteral("【") + series + QStringLiteral("】的检验表头、检验表尾"), drawing,
                    header.failed() ? header.error() : footer.error());
        return Setup::Failed;
    }
    // Checked before the lengths and before any table is looked at, as the column list is only
    // meaningful with distinct, non-empty names.
    if (const std::optional<QString> clash = name_clash(header, footer)) {
        dialogs::notice(*clash, dialogs::None, 3000);
        return Setup::Refused;
    }
    if (const std::optional<QString> fault = length_fault(header, footer)) {
        dialogs::notice(*fault + kFieldFix, dialogs::None, 3000);
        return Setup::Refused;
    }

    QString error;
    const std::optional<Existing> existing = existing_in_size_file(drawing, header, footer, error);
    // Kept apart from "no such table": going on after a failed read could offer the dialog for a
    // drawing that already has its table.
    if (!existing) {
        read_failed(QStringLiteral("记录表数据库（sizedata.mdb）"), drawing, error);
        return Setup::Failed;
    }
    // A fitting table ends the work here, without the dialog and with the shell's layout and
    // column counts untouched.
    if (existing->own) return Setup::Ready;
    if (!existing->table.isEmpty()) {
        dialogs::notice(QStringLiteral("记录表数据库中已有表【%1】，%2，不能作为【%3】的记录表，请核对后再次设置")
                            .arg(existing->table, existing->why, drawing),
                        dialogs::None, 3000);
        return Setup::Refused;
    }

    // Asked before the dialog, so that nobody fills it in for a drawing that is not in the
    // catalogue. create_both asks again, since the entry can disappear while the dialog is open.
    const db::RowSet listed = accessfield::select_rows(path, accessfield::keys::kSeriesOfDrawing, drawing, context);
    if (listed.failed()) {
        read_failed(QStringLiteral("档案目录"), drawing, listed.error());
        return Setup::Failed;
    }
    if (listed.isEmpty()) {
        dialogs::notice(archive_missing_text(drawing), dialogs::None, 2000);
        return Setup::Refused;
    }

    // An empty function counts as a cancelled dialog.
    if (!run_dialog || !run_dialog()) return Setup::Cancelled;

    // The dialog hands over its result through shell.record_layout, which must be filled before
    // run_dialog returns true.
    const Layout layout = parse_layout(shell.record_layout);
    const int limit = max_items(header, footer);
    if (layout.items < 0 || layout.items > limit) {
        dialogs::notice(QStringLiteral("【%1】的检验项目数量为%2，%3，记录表没有建立")
                            .arg(drawing)
                            .arg(layout.items)
                            .arg(whole_range(0, limit)),
                        dialogs::None, 3000);
        return Setup::Refused;
    }
    shell.column_counts = {layout.header, layout.items, layout.footer};
    saver_kit::Notices notices;
    const Setup result = create_both(shell, drawing, record_columns(header, footer, layout.items), notices);
    // Shown only after create_both has returned, so that no transaction is held open while a
    // message waits for the user.
    notices.show_all();
    return result;
}

}  // namespace record_setup
