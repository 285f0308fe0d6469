#include "saving/key_is_free.h"

#include "data/db_files.h"
#include "inspection/numbers.h"
#include "saving/day_text.h"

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
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return Value(qint64(v));
    return Value(v);
}

struct Found {
    RowSet rows;
    RowSet header_rows;  // the 检验表头/检验表尾 form searches both tables
    RowSet footer_rows;
};

// The exact comparison of the decisions: every character counts, Null never equals.
bool exactly(const RowSet& rows, int field, int record, const QString& key)
{
    if (field < 0 || field >= rows.fieldCount()) return false;
    const Value& v = rows.at(field, record);
    if (v.isNull()) return false;
    return v.toString() == key;
}

int mode_of(const ShellState& shell)
{
    return int(entry::leading_number(shell.mode_code));
}

// The row being modified keeps its own key: mode 修改, exactly one row found,
// its key column equal to key1, and key1 the key kept when the row was picked.
bool same_row(const ShellState& shell, const RowSet& rows, int found_count, int column, const QString& key1)
{
    if (mode_of(shell) != 2) return false;
    if (found_count != 1 || rows.recordCount() != 1) return false;
    if (!exactly(rows, column, 0, key1)) return false;
    return shell.picked_key == key1;
}

}  // namespace

KeyAnswer key_is_free(const ShellState& shell, const QString& table_key, const QString& key1, const QString& key2,
                      int edited_operator)
{
    const bool record_key = table_key == QStringLiteral("数据记录");
    if (!record_key && (table_key.isEmpty() || table_key.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)))
        return KeyAnswer::Failed;

    db::Connection c = fun_ml::connect(record_key ? fun_ml::size_db_path() : fun_ml::system_db_path());
    if (!c.isOpen()) return KeyAnswer::Failed;

    auto all = [](const QString& table) { return QStringLiteral("SELECT * FROM ") + quote_ident(table); };
    Found found;
    RowSet& rows = found.rows;

    if (key2.isEmpty()) {
        if (table_key == QLatin1String("mail_man_set"))
            rows = c.query(all(table_key) + QStringLiteral(" WHERE \"收件人邮箱\" = ?"), {key1});
        else
            rows = c.query(all(table_key) + QStringLiteral(" WHERE \"名称\" = ?"), {key1});
    } else if (table_key == QLatin1String("MSysCaoZuo")) {
        rows = c.query(QStringLiteral("SELECT \"UserName\", \"Department\", \"ID_one\" FROM \"MSysCaoZuo\" "
                                      "WHERE \"UserName\" = ? AND \"Department\" = ?"),
                       {key1, key2});
    } else if (table_key == QStringLiteral("产品要求")) {
        rows = c.query(all(table_key) + QStringLiteral(" WHERE \"图号\" = ? AND \"顾客名称\" = ?"), {key1, key2});
    } else if (record_key) {
        if (shell.sub_page != QStringLiteral("检验记录")) return KeyAnswer::Failed;
        const QStringList parts = key2.split(kSep);
        if (parts.size() < 2) return KeyAnswer::Failed;
        const QDate day = read_day(parts.at(1));
        if (!day.isValid()) return KeyAnswer::Failed;
        rows = c.query(all(key1) + QStringLiteral(" WHERE \"序号\" = ? AND \"日期\" = ?"),
                       {number_value(parts.at(0)), day_text(day)});
    } else if (table_key == QStringLiteral("过程参数")) {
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
    const int found_count =
        pair_form ? found.header_rows.recordCount() + found.footer_rows.recordCount() : rows.recordCount();
    if (found_count == 0) return KeyAnswer::Free;

    auto answer = [](bool free) { return free ? KeyAnswer::Free : KeyAnswer::Taken; };

    // Operators: the command that opened the editor decides, and an edit keeps
    // only the key of the operator being edited.
    if (table_key == QLatin1String("MSysCaoZuo") && !key2.isEmpty()) {
        if (!shell.command_path.contains(kSep)) return KeyAnswer::Failed;
        const QString word = shell.command_path.section(kSep, 1, 1);
        if (word != QStringLiteral("修改")) return KeyAnswer::Taken;
        return answer(rows.recordCount() == 1 && exactly(rows, 0, 0, key1) && exactly(rows, 1, 0, key2) &&
                      edited_operator > 0 && rows.at(2, 0).toInt() == edited_operator);
    }

    const QString& window = shell.window_name;
    const QString& page = shell.sub_page;
    const int mode = mode_of(shell);

    if (window == QStringLiteral("系统基础数据") || window == QStringLiteral("顾客名称") ||
        window == QStringLiteral("记录基础数据"))
        return answer(same_row(shell, rows, found_count, 2, key1));
    if (window == QStringLiteral("产品要求")) return answer(same_row(shell, rows, found_count, 4, key1));
    if (window == QStringLiteral("颜色设置")) return KeyAnswer::Taken;
    if (window == QStringLiteral("分发邮件")) {
        // A held address is free only for the recipient being modified, never
        // for a new row and never during an import.
        if (page == QStringLiteral("人员管理") && shell.command_path.isEmpty())
            return answer(same_row(shell, rows, found_count, 3, key1));
        return KeyAnswer::Taken;
    }
    if (window == QStringLiteral("数据记录")) return KeyAnswer::Taken;
    if (window == QStringLiteral("项目设置")) {
        if (page == QStringLiteral("档案目录")) return answer(same_row(shell, rows, found_count, 3, key1));
        if (page == QStringLiteral("检验项目")) return answer(same_row(shell, rows, found_count, 4, key1));
        return KeyAnswer::Taken;
    }
    if (window == QStringLiteral("表结构设置")) {
        if (table_key == QStringLiteral("检验表头"))
            return answer(found.footer_rows.isEmpty() && same_row(shell, found.header_rows, found_count, 2, key1));
        if (table_key == QStringLiteral("检验表尾"))
            return answer(found.header_rows.isEmpty() && same_row(shell, found.footer_rows, found_count, 2, key1));
        return answer(same_row(shell, rows, found_count, 2, key1));
    }
    if (window == QStringLiteral("报告设置")) {
        auto one_series = [&] {
            for (int r = 0; r < rows.recordCount(); ++r)
                if (!exactly(rows, 1, r, key2)) return false;
            return true;
        };
        if (mode == 0) return answer(table_key == QStringLiteral("报告模板") && one_series());
        if (mode == 2) {
            if (table_key == QLatin1String("wordreport")) return answer(same_row(shell, rows, found_count, 3, key1));
            if (table_key == QStringLiteral("报告模板")) return answer(one_series());
            if (table_key == QLatin1String("reportlist")) {
                if (shell.command_path == QStringLiteral("数据导入")) return KeyAnswer::Taken;
                if (rows.recordCount() != 1 || rows.fieldCount() < 6 || shell.picked_key != key1)
                    return KeyAnswer::Taken;
                for (int f = 2; f <= 5; ++f)
                    if (rows.at(f, 0).isNull()) return KeyAnswer::Taken;
                const QString joined =
                    QStringList{rows.text(2, 0), rows.text(3, 0), rows.text(4, 0), rows.text(5, 0)}.join(kSep);
                return answer(joined == key1);
            }
        }
        return KeyAnswer::Taken;
    }
    return KeyAnswer::Taken;
}

}  // namespace saving
