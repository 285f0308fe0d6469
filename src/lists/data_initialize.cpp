/*
 * Clears chosen data sets by running the statement list that Dict_ClearData stores for each.
 * Command2_Click asks and checks, then hands the ticked paths to clear_data_sets, which sends them
 * through one Run on a connection with the size database attached. Each data set has its own
 * transaction, so a failure undoes that one alone. Some stored statements are only markers that
 * call built-in steps; the others run under an authorizer that admits just the changes listed for
 * the data set. What was cleared, refused or failed is gathered in the Report.
 */
#include "lists/data_initialize.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/saver_kit.h"
#include "data/series_tables.h"
#include "mainwindow/maintenance.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace data_initialize {

namespace {

const QString kMain = QStringLiteral("main");

// The markers are compared character for character with the pieces of a stored list, blanks
// included. Where the kind of the data set knows a marker, it calls a built-in step and is not run
// as SQL.
const QString kRecordsMarker = QStringLiteral("delete * from 数据记录");
const QString kCatalogueMarker = QStringLiteral("delete * from 档案目录");
const QString kBaseMarker = QStringLiteral("delete * from 基础资料");
const QString kProcessSteps = QStringLiteral("delete * from 过程参数");

const QString kBaseNode = QStringLiteral("系统基础数据");

// How a data set is cleared: Base goes through base_node, Records and Catalogue swap markers for
// built-in steps, Layout is refused while 检验数量 holds rows, and Mail and Plain run their list as
// stored.
enum class Kind { Base, Mail, Records, Catalogue, Layout, Plain };

Kind kind_of(const QString& path)
{
    static const std::map<QString, Kind> kinds = {
        {kBaseNode, Kind::Base},
        {QStringLiteral("邮件超差数据"), Kind::Mail},
        {QStringLiteral("邮件群发数据"), Kind::Mail},
        {QStringLiteral("数据记录"), Kind::Records},
        {QStringLiteral("档案目录"), Kind::Catalogue},
        {QStringLiteral("检验项目"), Kind::Layout},
        {QStringLiteral("档案表头"), Kind::Layout},
        {QStringLiteral("检验表头"), Kind::Layout},
        {QStringLiteral("检验表尾"), Kind::Layout},
    };
    const auto it = kinds.find(path);
    // A path not in the table is Plain; that alone lets it change nothing, since permissions()
    // must know the path too.
    return it == kinds.end() ? Kind::Plain : it->second;
}

Permission del(const QString& table, const QString& schema = kMain)
{
    return {db::Access::Kind::Delete, table, schema};
}
Permission ins(const QString& table)
{
    return {db::Access::Kind::Insert, table, kMain};
}

// A table name as SQLite compares it: ASCII letters without their case.
QString table_key(const QString& name)
{
    QString out = name;
    for (QChar& ch : out)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ch = QChar(ch.unicode() - 'a' + 'A');
    return out;
}

void notice(const QString& text, int timeout_ms)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

// One run of 清除 on its connection. Before the first data set that would
// change something commits, `before_change` runs (the backup and the closing
// of the windows): that data set's work is undone, and done again once it has
// returned true. A false ends the run with nothing changed.
class Run {
public:
    // Keeps references only, so the connection, the state, the report and the callback must all
    // outlive the run.
    Run(db::Connection& c, ShellState& shell, Report& report, const std::function<bool()>& before_change)
        : c_(c), shell_(shell), report_(report), before_change_(before_change)
    {
    }

    bool stopped() const { return stopped_; }

    void node(const QString& path)
    {
        const std::optional<QString> list = statement_list(path);
        // Either there is no usable row, which is passed over silently, or the read failed and has
        // been reported already.
        if (!list) return;
        const Kind kind = kind_of(path);
        if (kind == Kind::Layout) {
            const std::optional<qint64> laid_out = count(QStringLiteral("检验数量"));
            if (!laid_out) return failed(path, c_.error());
            if (*laid_out > 0) {
                // No transaction of the node follows: the refusal is told now,
                // before anything of the run has changed.
                refused(path,
                        QStringLiteral("已设置%1个记录，需清空【档案目录】才能初始化【%2】").arg(*laid_out).arg(path));
                notices_.show_all();
                return;
            }
        }
        in_transaction(path, [&] { return run_list(path, kind, *list); });
    }

    void base_node(const QString& path)
    {
        const std::optional<QString> list = statement_list(path);
        if (!list) return;
        bool cleared = false;
        in_transaction(path, [&] {
            // in_transaction may call this work twice, so the flag has to start afresh on each
            // attempt.
            cleared = false;
            for (const QString& piece : split_statements(*list)) {
                // Pieces after the marker run only once it has cleared the base data; after a
                // refusal, and before the marker, they are passed over.
                if (piece == kBaseMarker) {
                    const std::optional<bool> done = delbase_set();
                    if (!done) return false;
                    cleared = *done;
                } else if (cleared && !stored(path, piece)) {
                    return false;
                }
            }
            return true;
        });
        // The session's operator, unless he is the one kept, holds no right
        // once his record is gone.
        if (committed_ && cleared && shell_.operator_id != admin_id_)
            shell_.authority.replace(QLatin1Char('1'), QLatin1Char('0'));
    }

private:
    // The list of the first row of the data set; nullopt for none (or a failed read).
    std::optional<QString> statement_list(const QString& path)
    {
        const db::RowSet rows = c_.query(
            QStringLiteral("SELECT * FROM main.Dict_ClearData WHERE FunctionName = ? ORDER BY 序号 LIMIT 1"), {path});
        if (rows.failed()) {
            failed(path, rows.error());
            return std::nullopt;
        }
        // The list is the fourth column, so a narrower table counts as having none.
        if (rows.isEmpty() || rows.fieldCount() < 4) return std::nullopt;
        return rows.text(3, 0);
    }

    // Runs the work in a transaction, twice at most. The first data set that changes something is
    // done, rolled back, followed by before_change_, and done again and committed; later ones
    // commit at the first attempt because ready_ stays true. The work must therefore be repeatable
    // and keep no results of an undone attempt.
    void in_transaction(const QString& path, const std::function<bool()>& work)
    {
        committed_ = false;
        // Remembered so that the entries of an undone attempt can be taken out again without
        // touching those of earlier data sets.
        const qsizetype problems_before = report_.problems.size(), refusals_before = report_.refusals;
        for (;;) {
            acted_ = false;
            notices_ = saver_kit::Notices();
            bool again = false;
            {
                // The transaction lives in this inner block so that it has ended before
                // before_change_ runs: the backup then copies the files without the undone
                // changes.
                db::Transaction tx(c_);
                if (!tx.active()) return failed(path, c_.error());
                error_.clear();
                if (!work()) {
                    // error_ holds the more exact reason when a step has set one; otherwise the
                    // connection's last error is reported. Without a commit the data set is rolled
                    // back.
                    failed(path, error_.isEmpty() ? c_.error() : error_);
                } else if (acted_ && !ready_ && before_change_) {
                    again = true;  // rolled back as the transaction ends
                } else if (!tx.commit()) {
                    failed(path, c_.error());
                } else {
                    committed_ = true;
                }
            }
            if (!again) break;
            // What the undone attempt met is met again.
            report_.problems.erase(report_.problems.begin() + problems_before, report_.problems.end());
            // Problems and refusals are put back together, since Command2_Click compares their
            // numbers.
            report_.refusals = refusals_before;
            if (!before_change_()) {
                // The caller checks this before each further path, so no later data set is tried.
                stopped_ = true;
                return;
            }
            ready_ = true;
        }
        // Shown after the transaction has ended, so it is not held open while notices are on the
        // screen. Only those of the last attempt are left.
        notices_.show_all();
        // A data set that committed without running anything, for example after a refusal, is not
        // listed as cleared.
        if (committed_ && acted_) report_.cleared << path;
    }

    bool run_list(const QString& path, Kind kind, const QString& list)
    {
        for (const QString& piece : split_statements(list)) {
            bool ok = true;
            // In a Records list a piece that is neither of the two markers is passed over: ok
            // stays true and nothing runs.
            if (kind == Kind::Records) {
                if (piece == kRecordsMarker)
                    ok = delsizedata();
                else if (piece == kProcessSteps)
                    ok = stored(path, piece);
            } else if (kind == Kind::Catalogue && piece == kRecordsMarker) {
                ok = delsizedata();
            } else if (kind == Kind::Catalogue && piece == kCatalogueMarker) {
                ok = clear_catalogue();
            } else {
                ok = stored(path, piece);
            }
            // The first failed piece ends the list, and in_transaction then undoes the pieces
            // before it.
            if (!ok) return false;
        }
        return true;
    }

    // A stored statement, run under the data set's permissions. A statement
    // outside them is not run and is reported; false only when one failed.
    bool stored(const QString& path, const QString& piece)
    {
        // A null pointer means an unknown data set; an empty list means a known one that may
        // change nothing, so its statements still go through the authorizer.
        const std::vector<Permission>* allowed = permissions(path);
        if (!allowed) {
            report_.problems << QStringLiteral("【%1】不是本程序的数据项，未执行：%2").arg(path, piece.trimmed());
            return true;
        }
        bool denied = false;
        // The callback refers to the local `denied`, so it must be taken off the connection before
        // this method returns. `denied` tells a refused statement from one that failed for another
        // reason.
        c_.set_authorizer([allowed, &denied](const db::Access& a) {
            using K = db::Access::Kind;
            bool ok = false;
            switch (a.kind) {
                case K::Select:
                case K::Function:
                    ok = true;
                    break;
                case K::Read:
                    // Reading is wider than changing: a statement may read any table of both
                    // schemas, whatever the data set.
                    ok = a.schema == kMain || a.schema == kSizeSchema || a.schema.isEmpty();
                    break;
                case K::Delete:
                case K::Insert:
                    // Kind, schema and table must all match, so the right to delete from a table
                    // in main does not reach a table of the same name in the attached database.
                    for (const Permission& p : *allowed)
                        if (p.kind == a.kind && p.schema == a.schema && db::jet_compare(p.table, a.table) == 0)
                            ok = true;
                    break;
                // Any other kind of access leaves ok false and is refused.
                default:
                    break;
            }
            if (!ok) denied = true;
            return ok;
        });
        const bool ran = c_.exec_single(sqlite_text(piece));
        // Taken off at once, because the built-in steps use the same connection and change tables
        // outside this list.
        c_.set_authorizer(nullptr);
        if (ran) {
            // Set for a statement that ran, even if it met no rows, so such a data set also causes
            // the backup.
            acted_ = true;
            return true;
        }
        // A refused statement is reported but is no failure: the rest of the list still runs and
        // can be committed.
        if (denied || c_.error() == db::kOneStatementOnly) {
            report_.problems << QStringLiteral("【%1】的语句不在允许范围内，未执行：%2").arg(path, piece.trimmed());
            return true;
        }
        error_ = piece.trimmed() + QStringLiteral("：") + c_.error();
        return false;
    }

    bool exec(const QString& sql, const std::vector<db::Value>& values = {})
    {
        if (c_.exec(sql, values)) return true;
        error_ = c_.error();
        return false;
    }

    // On nullopt the reason is still in c_.error(), so callers read it before they use the
    // connection again.
    std::optional<qint64> count(const QString& table)
    {
        const db::RowSet rows = c_.query(QStringLiteral("SELECT count(*) FROM main.") + db::quote_ident(table));
        if (rows.failed() || rows.isEmpty()) return std::nullopt;
        return rows.at(0, 0).toInt();
    }

    // The drawings of 档案目录 that may have a record table, in 序号 order.
    std::optional<QStringList> drawings()
    {
        const db::RowSet rows = c_.query(QStringLiteral("SELECT 图号 FROM main.档案目录 ORDER BY 序号"));
        if (rows.failed()) {
            error_ = rows.error();
            return std::nullopt;
        }
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QString drawing = rows.text(0, r);
            // Names that is_fixed_table_name accepts are left out, as the callers empty or drop
            // the table named after each drawing.
            if (!drawing.isEmpty() && !fun_ml::is_fixed_table_name(drawing)) out << drawing;
        }
        return out;
    }

    // The tables of sizedata.mdb by table_key.
    std::optional<QSet<QString>> record_tables()
    {
        const db::RowSet rows = c_.query(QStringLiteral("SELECT name FROM size.sqlite_master WHERE type = 'table'"));
        if (rows.failed()) {
            error_ = rows.error();
            return std::nullopt;
        }
        QSet<QString> out;
        for (int r = 0; r < rows.recordCount(); ++r) out.insert(table_key(rows.text(0, r)));
        return out;
    }

    // Empties the record table of every drawing of the catalogue; a drawing
    // without one is passed over.
    bool delsizedata()
    {
        const std::optional<QStringList> numbers = drawings();
        if (!numbers) return false;
        // The tables are looked up first because a DELETE on a missing table would fail and undo
        // the whole data set.
        const std::optional<QSet<QString>> tables = record_tables();
        if (!tables) return false;
        for (const QString& drawing : *numbers)
            if (tables->contains(table_key(drawing)) &&
                !exec(QStringLiteral("DELETE FROM size.") + db::quote_ident(drawing)))
                return false;
        acted_ = true;
        return true;
    }

    std::optional<QStringList> series()
    {
        const db::RowSet rows =
            c_.query(QStringLiteral("SELECT 名称 FROM main.基础资料 WHERE 系列 = '系列' ORDER BY 序号"));
        if (rows.failed()) {
            error_ = rows.error();
            return std::nullopt;
        }
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r) out << rows.text(0, r);
        // No series is worth a notice but is not a failure; the caller then simply has no table to
        // drop.
        if (out.isEmpty())
            notices_.notice(QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加"), dialogs::None,
                            3000);
        return out;
    }

    bool drop_series_tables()
    {
        const std::optional<QStringList> names = series();
        if (!names) return false;
        for (const QString& name : *names) {
            const series_table::Drop dropped = series_table::drop_series_table(c_, name);
            // Only Failed ends the work; any other result moves on to the next series.
            if (dropped == series_table::Drop::Failed) {
                error_ = c_.error();
                return false;
            }
        }
        return true;
    }

    bool delete_all(const QStringList& tables)
    {
        // Stops at the first failure and leaves it to the surrounding transaction to restore the
        // tables already emptied.
        for (const QString& table : tables)
            if (!exec(QStringLiteral("DELETE FROM main.") + db::quote_ident(table))) return false;
        return true;
    }

    // The catalogue clearing: the series tables, the record tables of the
    // catalogued drawings, then what hangs on the catalogue.
    bool clear_catalogue()
    {
        if (!drop_series_tables()) return false;
        acted_ = true;
        // The drawings have to be read before 档案目录 is emptied below, or no record table would be
        // found to drop.
        const std::optional<QStringList> numbers = drawings();
        if (!numbers) return false;
        for (const QString& drawing : *numbers)
            if (!record_table::drop(c_, kSizeSchema, drawing, error_)) return false;
        return delete_all({QStringLiteral("档案目录"), QStringLiteral("检验数量"), QStringLiteral("sizebase_data")}) &&
               exec(QStringLiteral("DELETE FROM main.字段宽度 WHERE 操作 = ?"), {QStringLiteral("项目设置")}) &&
               exec(QStringLiteral("DELETE FROM main.字段宽度 WHERE 操作 = ?"), {QStringLiteral("数据记录")});
    }

    // The base data and every operator but the built-in administrator: true
    // when cleared, false when refused, nullopt when a step failed.
    std::optional<bool> delbase_set()
    {
        const std::optional<qint64> laid_out = count(QStringLiteral("检验数量"));
        if (!laid_out) {
            error_ = c_.error();
            return std::nullopt;
        }
        if (*laid_out > 0) {
            refused(kBaseNode,
                    QStringLiteral("已设置%1个记录，需清空【档案目录】才能初始化【系统基础数据】").arg(*laid_out));
            // A refusal is not a failure: base_node then skips the rest of the list, and the
            // transaction ends with nothing changed.
            return false;
        }
        const db::RowSet operators = c_.query(QStringLiteral("SELECT ID_one, UserName FROM main.MSysCaoZuo"));
        if (operators.failed()) {
            error_ = operators.error();
            return std::nullopt;
        }
        std::optional<qint64> admin;
        for (int r = 0; r < operators.recordCount() && !admin; ++r)
            if (fun_ml::is_builtin_admin(operators.text(1, r))) admin = operators.at(0, r).toInt();
        // Without an administrator to keep, the DELETE on the operators below would have no row to
        // spare, so the clearing is refused.
        if (!admin) {
            refused(kBaseNode, QStringLiteral("找不到系统管理员Admin，不能初始化【系统基础数据】"));
            return false;
        }
        // Kept for base_node, which compares it with the session's operator after the commit.
        admin_id_ = int(*admin);
        // The series tables go first: their names are read from 基础资料, which the next step empties.
        if (!drop_series_tables() ||
            !delete_all({QStringLiteral("档案目录"), QStringLiteral("检验数量"), QStringLiteral("Tablewidth"),
                         QStringLiteral("检验表头"), QStringLiteral("检验表尾"), QStringLiteral("基础资料")}) ||
            !exec(QStringLiteral("DELETE FROM main.MSysCaoZuo WHERE ID_one <> ?"), {*admin}))
            return std::nullopt;
        acted_ = true;
        return true;
    }

    void failed(const QString& path, const QString& why)
    {
        report_.problems << QStringLiteral("【%1】初始化失败，数据未改变：%2").arg(path, why);
    }
    // A refusal is entered as a problem and counted as well, so more problems than refusals means
    // that something else went wrong too.
    void refused(const QString& path, const QString& text)
    {
        notices_.notice(text, dialogs::None, 2000);
        report_.problems << QStringLiteral("【%1】未初始化：%2").arg(path, text);
        ++report_.refusals;
    }

    db::Connection& c_;
    ShellState& shell_;
    Report& report_;
    const std::function<bool()>& before_change_;
    saver_kit::Notices notices_;
    // The reason of a failed step, cleared at the start of each attempt so that an older one is
    // not reported again.
    QString error_;
    bool committed_ = false;
    bool acted_ = false;    // the data set's work changed something (or may have)
    bool ready_ = false;    // before_change_ has run
    bool stopped_ = false;  // before_change_ refused: the run ends here
    // Set by delbase_set before it deletes anything; base_node uses it only when that clearing has
    // been committed.
    int admin_id_ = -1;
};

}  // namespace

std::vector<check_tree::Row> clear_rows(const db::RowSet& table)
{
    std::vector<check_tree::Row> rows;
    if (table.fieldCount() < 3) return rows;
    // The rows carry no number, so build checks only their codes and parents, not their places.
    for (int r = 0; r < table.recordCount(); ++r) rows.push_back({table.text(1, r), table.text(2, r), std::nullopt});
    return rows;
}

check_tree::Built treelistinput()
{
    const db::RowSet table = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kClearData,
                                                      QString(), accessfield::ReadContext{});
    check_tree::Built built = check_tree::build(clear_rows(table), check_tree::BadRows::Skip);
    // Every data set starts ticked; the user clears those to be kept.
    built.model.set_all_ticked(true);
    return built;
}

// Cuts a list at the semicolons outside quotes: "a; b ';' c" gives "a" and " b ';' c". The pieces
// keep their blanks and quotes.
QStringList split_statements(const QString& list)
{
    QStringList pieces;
    QString piece;
    // The character that ends the quoted part being read; null while outside one.
    QChar quote;
    for (const QChar ch : list) {
        if (!quote.isNull()) {
            // A doubled quote inside a text closes it and opens it again at the next character, so
            // a semicolon further on still counts as quoted.
            if (ch == quote) quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('[') ||
                   ch == QLatin1Char('`')) {
            // A bracketed name ends at "]"; the other quotes end at their own character.
            quote = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
        } else if (ch == QLatin1Char(';')) {
            if (!piece.trimmed().isEmpty()) pieces << piece;
            piece.clear();
            continue;
        }
        piece += ch;
    }
    // The last statement needs no semicolon. A quote left open runs to the end of the list, so all
    // that follows it stays in one piece.
    if (!piece.trimmed().isEmpty()) pieces << piece;
    return pieces;
}

// "delete * from 过程参数" becomes "DELETE FROM 过程参数", because SQLite does not accept the star. Any
// other statement comes back unchanged.
QString sqlite_text(const QString& statement)
{
    static const QRegularExpression jet_delete(QStringLiteral("^\\s*delete\\s+\\*\\s*from\\s+"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = jet_delete.match(statement);
    if (!m.hasMatch()) return statement;
    return QStringLiteral("DELETE FROM ") + statement.mid(m.capturedLength());
}

// The paths are those Model::full_path gives, with "\" between the levels. Tables that the
// built-in steps clear need no entry, since those steps run without the authorizer. The map is
// static, so the returned pointer stays valid.
const std::vector<Permission>* permissions(const QString& full_path)
{
    static const std::map<QString, std::vector<Permission>> list = {
        {QStringLiteral("邮件超差数据"), {del(QStringLiteral("mail_data"), kSizeSchema)}},
        {QStringLiteral("邮件群发数据"), {del(QStringLiteral("mail_data"), kSizeSchema)}},
        {QStringLiteral("数据记录"), {del(QStringLiteral("过程参数"))}},
        {QStringLiteral("档案目录"), {del(QStringLiteral("过程参数"))}},
        {QStringLiteral("检验项目"), {del(QStringLiteral("sizebase_data"))}},
        {QStringLiteral("档案表头"), {del(QStringLiteral("Tablewidth"))}},
        {QStringLiteral("检验表头"), {del(QStringLiteral("检验表头"))}},
        {QStringLiteral("检验表尾"), {del(QStringLiteral("检验表尾"))}},
        {QStringLiteral("顾客名称"), {del(QStringLiteral("顾客名称"))}},
        {QStringLiteral("产品要求"), {del(QStringLiteral("产品要求"))}},
        {QStringLiteral("记录基础数据"), {del(QStringLiteral("记录基础资料")), ins(QStringLiteral("记录基础资料"))}},
        {QStringLiteral("报告设置"), {}},
        {QStringLiteral("报告设置\\模板清单"), {del(QStringLiteral("wordreport"))}},
        {QStringLiteral("报告设置\\模板设置"), {del(QStringLiteral("reportlist"))}},
        {QStringLiteral("人员管理"), {del(QStringLiteral("mail_man_set"))}},
        {QStringLiteral("使用日志"), {del(QStringLiteral("使用日志"))}},
        {QStringLiteral("列宽设置"), {del(QStringLiteral("字段宽度"))}},
        {kBaseNode, {ins(QStringLiteral("基础资料"))}},
    };
    const auto it = list.find(full_path);
    return it == list.end() ? nullptr : &it->second;
}

QString backup_set_folder(const QDateTime& when)
{
    const QString base = maintenance::backup_folder() + QLatin1Char('/') + fun_ml::kInitialisationSetPrefix +
                         when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString folder = base;
    // If the folder exists, "-2" is put behind its name, then "-3", until a free name is found.
    // The folder itself is not made here.
    for (int n = 2; QFileInfo::exists(folder); ++n) folder = base + QLatin1Char('-') + QString::number(n);
    return folder;
}

// Copies both databases into one new folder; nullopt means success, a text is the reason of the
// failure.
std::optional<QString> back_up()
{
    const QString folder = backup_set_folder(wallclock::now());
    if (!QDir().mkpath(folder)) return QStringLiteral("不能建立文件夹") + folder;
    for (const QString& file : {fun_ml::system_db_path(), fun_ml::size_db_path()}) {
        const QString target =
            folder + QLatin1Char('/') + maintenance::backup_name(QFileInfo(file).fileName(), wallclock::today());
        QString error;
        if (!maintenance::export_file(file, target, &error)) {
            // rmdir removes only an empty folder, so when the first copy was made and the second
            // fails, the folder stays with that copy.
            QDir().rmdir(folder);  // a set folder that got none of its copies
            return QFileInfo(file).fileName() + QStringLiteral("：") + error;
        }
    }
    return std::nullopt;
}

Report clear_data_sets(ShellState& shell, const QStringList& ticked_paths, const std::function<bool()>& before_change)
{
    Report report;
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen() || !fun_ml::attach(c, fun_ml::size_db_path(), kSizeSchema)) {
        report.problems << QStringLiteral("不能打开数据库：") + c.error();
        c.close();
        return report;
    }
    bool stopped = false;
    {
        Run run(c, shell, report, before_change);
        // The base data goes last, whatever the order of the ticks: it is refused while 检验数量 holds
        // rows, and clearing 档案目录 in the same run empties that table first.
        for (const QString& path : ticked_paths)
            if (!run.stopped() && kind_of(path) != Kind::Base) run.node(path);
        for (const QString& path : ticked_paths)
            if (!run.stopped() && kind_of(path) == Kind::Base) run.base_node(path);
        stopped = run.stopped();
    }
    fun_ml::detach(c, kSizeSchema);
    // Data sets that failed or were refused do not count here; only a stop by before_change makes
    // it false.
    report.reached_end = !stopped;
    return report;
}

Report Command2_Click(ShellState& shell, const QStringList& ticked_paths, const std::function<void()>& close_windows)
{
    Report report;
    if (!fun_ml::admin_check(shell)) return report;
    if (!dialogs::ask_yes_no(QStringLiteral("执行本操作将清除所选数据，确认进行数据初始化吗?"),
                             QStringLiteral("系统提醒"), dialogs::Information))
        return report;
    // Idle connections are closed before the test below, so that they do not keep the files open
    // themselves.
    db::Connection::close_idle();
    for (const QString& file : {fun_ml::system_db_path(), fun_ml::size_db_path()})
        if (maintenance::held_elsewhere(file)) {
            dialogs::message(QStringLiteral("文件已打开不能操作"), QString(), dialogs::None);
            return report;
        }

    // The backup and the closing of the windows wait for the first data set
    // that changes something: a run that clears nothing leaves both alone.
    std::optional<QString> backup_failure;
    // The backup comes before the windows are closed, so a failed backup leaves them open. Its
    // reason is kept outside the callback, which can only answer true or false.
    report = clear_data_sets(shell, ticked_paths, [&] {
        backup_failure = back_up();
        if (backup_failure) return false;
        if (close_windows) close_windows();
        return true;
    });
    // Tested first because a failed backup also stops the run, and its message names the real
    // reason.
    if (backup_failure) {
        dialogs::message(QStringLiteral("数据备份失败，没有清除任何数据：") + *backup_failure, QString(),
                         dialogs::Exclamation);
        report.problems << QStringLiteral("数据备份失败：") + *backup_failure;
        return report;
    }
    if (!report.reached_end) {
        dialogs::message(QStringLiteral("没有清除任何数据：") + report.problems.join(QString(2, QChar(13))), QString(),
                         dialogs::Exclamation);
        return report;
    }
    // Two refusals and one failure make 3 problems against 2 refusals, so the box appears; two
    // refusals alone show no second message.
    if (report.cleared.isEmpty() && !report.problems.isEmpty()) {
        // Nothing was cleared: the run ends with what stopped it. Refusals
        // have been told as their notices already.
        if (report.problems.size() > report.refusals)
            dialogs::message(QStringLiteral("没有清除任何数据：") + report.problems.join(QString(2, QChar(13))),
                             QString(), dialogs::Exclamation);
        return report;
    }
    // At least one data set was cleared here, so the problems are listed and the closing notice
    // still follows.
    if (!report.problems.isEmpty())
        dialogs::message(QStringLiteral("以下数据没有全部清除：") + QString(2, QChar(13)) +
                             report.problems.join(QString(2, QChar(13))),
                         QString(), dialogs::Exclamation);
    notice(QStringLiteral("数据初始化已执行完成"), 2000);
    return report;
}

}  // namespace data_initialize
