/*
 * Decides whether a key may be written by looking it up and, when rows are found, judging whether
 * they are the row being edited. The table key selects both the database and the form of the
 * query; no hit means Free at once. Hits on operators are judged here, the others by the rule of
 * the current window, for which exactly and same_row are the building blocks. A failed read gives
 * Failed and never Free, so an unreadable table is not mistaken for an unused key.
 */
#include "saving/key_is_free.h"

#include "data/db_files.h"
#include "inspection/numbers.h"
#include "saving/day_text.h"
#include "shell/window_catalogue.h"

#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

namespace saving {

namespace {

using db::quote_ident;
using db::RowSet;
using db::Value;

const QChar kSep = QLatin1Char('\\');

// A number as the leading number of a text, bound as a whole number when it is one.
Value number_value(const QString& text)
{
    const double v = entry::leading_number(text);
    // Below 9.0e15 a double still holds every whole number exactly, so the conversion to qint64
    // loses nothing. A leading 12 is bound as the integer 12, while 2.5 or a larger value stays a
    // double.
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return Value(qint64(v));
    return Value(v);
}

struct Found {
    RowSet rows;
    RowSet header_rows;  // the 检验表头/检验表尾 form searches both tables
    RowSet footer_rows;
};

}  // namespace

bool exactly(const RowSet& rows, int field, int record, const QString& key)
{
    // A field outside the set counts as unequal, but the record index is not tested: the caller
    // must know that the row exists.
    if (field < 0 || field >= rows.fieldCount()) return false;
    const Value& v = rows.at(field, record);
    if (v.isNull()) return false;
    return v.toString() == key;
}

bool same_row(const ShellState& shell, const RowSet& rows, int found_count, int column, const QString& key1)
{
    if (shell.mode != EntryMode::Modify) return false;
    // Both counts are asked because found_count may span two tables while rows holds the hits of
    // one. A hit in 检验表头 and another in 检验表尾 give a found_count of 2 with one record in rows, and
    // that is not the row itself.
    if (found_count != 1 || rows.recordCount() != 1) return false;
    if (!exactly(rows, column, 0, key1)) return false;
    // The found row carrying key1 is not enough; key1 must also be the key kept at the pick, or an
    // edit could take over the key of another row.
    return shell.picked_key == key1;
}

KeyAnswer key_is_free(const ShellState& shell, const QString& table_key, const QString& key1, const QString& key2,
                      int edited_operator)
{
    const bool record_key = table_key == QStringLiteral("数据记录");
    // Names starting with sqlite_ belong to SQLite's own tables and are not queried. The record
    // form is exempt because its table is named by key1.
    if (!record_key && (table_key.isEmpty() || table_key.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)))
        return KeyAnswer::Failed;

    db::Connection c = fun_ml::connect(record_key ? fun_ml::size_db_path() : fun_ml::system_db_path());
    if (!c.isOpen()) return KeyAnswer::Failed;

    auto all = [](const QString& table) { return QStringLiteral("SELECT * FROM ") + quote_ident(table); };
    Found found;
    RowSet& rows = found.rows;

    // This test comes before the table names, so forms such as 档案目录 are reached only with some
    // key2, even where their query does not bind it.
    if (key2.isEmpty()) {
        if (table_key == QLatin1String("mail_man_set"))
            rows = c.query(all(table_key) + QStringLiteral(" WHERE \"收件人邮箱\" = ?"), {key1});
        else
            rows = c.query(all(table_key) + QStringLiteral(" WHERE \"名称\" = ?"), {key1});
    } else if (table_key == QLatin1String("MSysCaoZuo")) {
        // The order of the columns matters: the operator check further down reads them by
        // position, with ID_one at 2.
        rows = c.query(QStringLiteral("SELECT \"UserName\", \"Department\", \"ID_one\" FROM \"MSysCaoZuo\" "
                                      "WHERE \"UserName\" = ? AND \"Department\" = ?"),
                       {key1, key2});
    } else if (table_key == QStringLiteral("产品要求")) {
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"图号\" = ? AND \"顾客名称\" = ?"), {key1, key2});
    } else if (record_key) {
        if (shell.sub_page != QStringLiteral("检验记录")) return KeyAnswer::Failed;
        const QStringList parts = key2.split(kSep);
        if (parts.size() < 2) return KeyAnswer::Failed;
        // The day is parsed and written back in the stored form, so a key of 12\2024/5/6 looks for
        // number 12 and 2024-05-06. A text that names no day gives Failed, since the comparison
        // would find nothing and look like a free key.
        const QDate day = read_day(parts.at(1));
        if (!day.isValid()) return KeyAnswer::Failed;
        // Whether a record holds the pair is all the rule asks: one column of one row.
        rows = c.query(QStringLiteral("SELECT \"序号\" FROM ") + quote_ident(key1) +
                           QStringLiteral(" WHERE \"序号\" = ? AND \"日期\" = ? LIMIT 1"),
                       {number_value(parts.at(0)), day_text(day)});
    } else if (table_key == QStringLiteral("过程参数")) {
        // A key2 of 7\3 is bound as the numbers 7 and 3, not as texts.
        const QStringList parts = key2.split(kSep);
        if (parts.size() < 2) return KeyAnswer::Failed;
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"操作\" = ? AND \"图号\" = ? AND \"工序编号\" = ? "
                                                       "AND \"检验序号\" = ?"),
                       {QStringLiteral("数据记录"), key1, number_value(parts.at(0)), number_value(parts.at(1))});
    } else if (table_key == QStringLiteral("档案目录")) {
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"图号\" = ?"), {key1});
    } else if (table_key == QLatin1String("wordreport")) {
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"图号\" = ? AND \"系列\" = ?"), {key1, key2});
    } else if (table_key == QStringLiteral("检验表头") || table_key == QStringLiteral("检验表尾")) {
        const QString where = QStringLiteral(" WHERE \"名称\" = ? AND \"系列\" = ?");
        found.header_rows = c.query(all(QStringLiteral("检验表头")) + where, {key1, key2});
        found.footer_rows = c.query(all(QStringLiteral("检验表尾")) + where, {key1, key2});
        // Both sets are tested here because rows receives only one of them; the common test below
        // would miss a failure in the other.
        if (found.header_rows.failed() || found.footer_rows.failed()) return KeyAnswer::Failed;
        rows = found.header_rows.isEmpty() ? found.footer_rows : found.header_rows;
    } else if (table_key == QStringLiteral("报告模板")) {
        rows = c.query(all(QStringLiteral("wordreport")) + QStringLiteral(" WHERE \"报告模板\" = ?"), {key1});
    } else if (table_key == QLatin1String("reportlist")) {
        const QStringList parts = key1.split(kSep);
        if (parts.size() < 4) return KeyAnswer::Failed;
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"报告模板\" = ? AND \"行号\" = ? AND \"列号\" = ? "
                                                       "AND \"类型\" = ? AND \"数据字段\" = ?"),
                       {key2, parts.at(0), parts.at(1), parts.at(2), parts.at(3)});
    } else {
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"名称\" = ? AND \"系列\" = ?"), {key1, key2});
    }
    if (rows.failed()) return KeyAnswer::Failed;

    const bool pair_form = table_key == QStringLiteral("检验表头") || table_key == QStringLiteral("检验表尾");
    // The pair form counts the hits of both tables, so a name held once in each gives 2 although
    // rows shows 1.
    const int found_count =
        pair_form ? found.header_rows.recordCount() + found.footer_rows.recordCount() : rows.recordCount();
    if (found_count == 0) return KeyAnswer::Free;

    auto answer = [](bool free) { return free ? KeyAnswer::Free : KeyAnswer::Taken; };

    // Operators: the command that opened the editor decides, and an edit keeps
    // only the key of the operator being edited.
    if (table_key == QLatin1String("MSysCaoZuo") && !key2.isEmpty()) {
        // The word looked for is the second part of the path, 修改 in "a\修改\b". A path without a
        // separator has no such part, so the question cannot be answered.
        if (!shell.command_path.contains(kSep)) return KeyAnswer::Failed;
        const QString word = shell.command_path.section(kSep, 1, 1);
        if (word != QStringLiteral("修改")) return KeyAnswer::Taken;
        // The name and department may stay only if the single row found is the edited operator's
        // own. A new operator comes with 0 and is thus never taken for the row found.
        return answer(rows.recordCount() == 1 && exactly(rows, 0, 0, key1) && exactly(rows, 1, 0, key2) &&
                      edited_operator > 0 && rows.at(2, 0).toInt() == edited_operator);
    }

    // The window decides whether the row found is the row itself; a window
    // without a key rule finds every held key taken.
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->key_is_free) return KeyAnswer::Taken;
    const window_rules::KeyQuery query{table_key, key1, key2, rows, found.header_rows, found.footer_rows, found_count};
    return answer(rules->key_is_free(shell, query));
}

}  // namespace saving
