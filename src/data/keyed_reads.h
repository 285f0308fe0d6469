// The one place where the rest of the program reads the two database files:
// table-keyed reads, field lists learned at run time, narrow reads and probes.
//
// Each operation opens its own connection, does its one read and closes it.
// A read that fails, or finds nothing, gives a row set without records (the
// empty value); RowSet::failed() tells a failure apart where it matters.
#pragma once

#include <QString>
#include <QStringList>
#include "platform/db/db.h"

#include <optional>

namespace accessfield {

// Name of an ADO type code ("adInteger", "adVarWChar", ...); "Error" for an unknown code.
QString ado_type_name(int code);

struct FieldList {
    QStringList names;
    QStringList types;  // ADO type names
    int count() const { return int(names.size()); }
};

// A table's fields in table order, or nullopt.
std::optional<FieldList> table_field_list(const QString& path, const QString& table);

// Renames a column on the caller's connection (the table is rebuilt, its
// stored name kept). A fixed table of either file, in any letter case, or a
// "sqlite_" name is refused with the reserved-name notice and left as it is.
bool rename_column(db::Connection& c, const QString& table, const QString& old_name, const QString& new_name);

// Whether the file has a table of that name, whatever its letter case; nullopt
// when the file cannot be read.
std::optional<bool> table_exists(const QString& path, const QString& table);

// What the keyed reads take from the state of the main window: the current
// window (keys 过程参数 and 字段宽度) and the current series.
struct ReadContext {
    QString window_name;
    QString current_series;
};

// A key of select_rows: one of the named keys below, each a read of its own
// or a table read by 系列, or any table by its name.
class ReadKey {
public:
    static ReadKey table(const QString& name) { return ReadKey(name); }
    const QString& text() const { return text_; }

private:
    explicit ReadKey(const QString& text) : text_(text) {}
    QString text_;
};

namespace keys {
inline const ReadKey kUseLog = ReadKey::table(QStringLiteral("使用日志"));                 // this month's rows, or all
inline const ReadKey kOutbox = ReadKey::table(QStringLiteral("mail_data"));                // unsent rows of a mail type
inline const ReadKey kOpenToleranceMail = ReadKey::table(QStringLiteral("超差数据查询"));  // "date\drawing"
inline const ReadKey kPasswordRecovery = ReadKey::table(QStringLiteral("找回密码"));       // recipients of a department
// The receivers of a series; a table without 收件人姓名, 收件人邮箱 or 接收数据 fails the read, naming the column.
inline const ReadKey kRecipients = ReadKey::table(QStringLiteral("mail_man_set"));
inline const ReadKey kProcessParameters = ReadKey::table(QStringLiteral("过程参数"));
inline const ReadKey kReportCells = ReadKey::table(QStringLiteral("reportlist"));
inline const ReadKey kInspectionItems = ReadKey::table(QStringLiteral("sizebase_data"));
inline const ReadKey kInspectionCounts = ReadKey::table(QStringLiteral("检验数量"));
inline const ReadKey kInspectionCountsOfSeries = ReadKey::table(QStringLiteral("检验数量系列"));
inline const ReadKey kSeriesOfDrawing = ReadKey::table(QStringLiteral("档案目录系列"));
inline const ReadKey kArchive = ReadKey::table(QStringLiteral("档案目录"));
inline const ReadKey kHeaderFields = ReadKey::table(QStringLiteral("检验表头"));  // 序号, 名称, 数据长, 备注
inline const ReadKey kFooterFields = ReadKey::table(QStringLiteral("检验表尾"));
inline const ReadKey kHeaderRows = ReadKey::table(QStringLiteral("检验表头1"));  // all columns
inline const ReadKey kFooterRows = ReadKey::table(QStringLiteral("检验表尾1"));
inline const ReadKey kFieldWidths = ReadKey::table(QStringLiteral("字段宽度"));  // of the current window
inline const ReadKey kRecordFieldWidths = ReadKey::table(QStringLiteral("字段宽度数据记录"));
// Tables read whole or by 系列.
inline const ReadKey kColourSettings = ReadKey::table(QStringLiteral("颜色设置"));
inline const ReadKey kTableWidths = ReadKey::table(QStringLiteral("Tablewidth"));
inline const ReadKey kSystemRights = ReadKey::table(QStringLiteral("T_System"));
inline const ReadKey kRightParts = ReadKey::table(QStringLiteral("T_Part"));
inline const ReadKey kBasicData = ReadKey::table(QStringLiteral("基础资料"));
inline const ReadKey kClearData = ReadKey::table(QStringLiteral("Dict_ClearData"));
}  // namespace keys

// The table-keyed read.
db::RowSet select_rows(const QString& path, const ReadKey& key, const QString& value, const ReadContext& context);

// Narrow reads of systemdata.mdb in the current series.
db::RowSet field_choice_rows(const QString& key, const QString& field, const QString& drawing,
                             const ReadContext& context);

// Distinct series of a table whose 报告模板 is the template.
db::RowSet template_series_rows(const QString& path, const QString& table, const QString& template_name);

// Existence probe on systemdata.mdb.
bool rows_exist(const QString& column_or_series, const QString& table);

// Whether a ";"-list of series (mail_man_set.接收数据) names the series as a
// whole entry.
bool series_list_contains(const QString& list, const QString& series);

}  // namespace accessfield
