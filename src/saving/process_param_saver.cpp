/*
 * Adds one row to 过程参数 for the drawing that is open. The row is padded to seven elements, checked
 * against the shell's window and drawing and against the keys already stored, then numbered and
 * turned into typed values. Those values feed both the insert and the line shown in the list, so
 * the two agree. Nothing is written until all the checks have passed, and a refusal or failure is
 * told where it is found, so the caller just passes the outcome on.
 */
#include "saving/process_param_saver.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "saving/key_is_free.h"
#include "saving/list_saver_steps.h"
#include "saving/save_failure.h"

#include <cmath>

namespace saving {

namespace {

const QString kTable = QStringLiteral("过程参数");
const QString kNotAdded = QStringLiteral("过程参数没有保存");
constexpr int kElements = 7;

void refuse(const QString& text, int timeout_ms)
{
    dialogs::notice(text, dialogs::None, timeout_ms);
}

// A number kept as a whole number when it is one.
db::Value number_value(double v)
{
    // 3.0 becomes the integer 3, while 2.5 stays a double. The bound lies just under 2^53, so the
    // cast neither overflows nor loses digits; infinity and NaN fail the test and stay doubles.
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return db::Value(qint64(v));
    return db::Value(v);
}

// The checks of a new row, in their order: Saved when it passes them all,
// Refused once one refused it, Failed when its key could not be looked up.
SaveResult row_passes(const ShellState& shell, const QStringList& row)
{
    // Element 0 must be filled too, although the saver overwrites it later; element 6, the note,
    // is not checked. The row.at calls below rely on the caller having padded the row.
    for (int i = 0; i <= 5; ++i) {
        if (!row.value(i).isEmpty()) continue;
        refuse(QStringLiteral("必填项目没有数据，不能录入数据"), 1500);
        return SaveResult::Refused;
    }
    const QString window = shell.window_name;
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    if (row.at(1) != window) {
        refuse(QStringLiteral("操作选择错误，本行不能导入"), 2000);
        return SaveResult::Refused;
    }
    if (row.at(2) != drawing) {
        refuse(QStringLiteral("导入") + fun_ml::drawing_number_caption(shell.current_series) +
                   QStringLiteral("不对，本行不能导入"),
               2000);
        return SaveResult::Refused;
    }
    if (entry::leading_number(row.at(3)) < 1) {
        refuse(QStringLiteral("设置的工序编号必须为数字且大于0"), 2000);
        return SaveResult::Refused;
    }
    if (entry::leading_number(row.at(4)) < 1) {
        refuse(QStringLiteral("设置的检验序号必须为数字且大于0"), 2000);
        return SaveResult::Refused;
    }
    // The second part of the key joins both numbers as they were typed, so 3 and 10 are looked up
    // as 3\10 under the drawing.
    switch (key_is_free(shell, kTable, row.at(2), row.at(3) + QLatin1Char('\\') + row.at(4))) {
        case KeyAnswer::Free:
            return SaveResult::Saved;
        case KeyAnswer::Taken:
            refuse(row.at(2) + QStringLiteral("工序编号(") + row.at(3) + QStringLiteral(")检验序号(") + row.at(4) +
                       QStringLiteral(")已存在，不能录入"),
                   2000);
            return SaveResult::Refused;
        // An unreadable key leaves the switch for the error below, so a failed lookup is never
        // taken for a free key.
        case KeyAnswer::Failed:
            break;
    }
    show_database_error(list_saver::kFailedTitle, kNotAdded, DatabaseError{kTable + QStringLiteral("无法读取"), 0});
    return SaveResult::Failed;
}

}  // namespace

SaveOutcome save_process_param(const ShellState& shell, QStringList& row, int process_rows)
{
    while (row.size() < kElements) row << QString();
    switch (row_passes(shell, row)) {
        case SaveResult::Saved:
            break;
        case SaveResult::Refused:
            return SaveOutcome::refused();
        case SaveResult::Failed:
            return SaveOutcome::failed();
    }
    // Asking for at least seven fields is what makes names.at(j) valid in the loop below.
    const auto fields = list_saver::table_fields(kTable, kNotAdded, kElements);
    if (!fields) return SaveOutcome::failed();
    // The number comes from the caller's count, not from the table: with process_rows 4 the new
    // row gets 5.
    const int number = process_rows + 1;
    row[0] = QString::number(number);

    // 工序编号 and 检验序号 are numbers in the table; the others are texts.
    SaveOutcome outcome;
    statement::Values values;
    for (int j = 0; j < kElements; ++j) {
        db::Value v;
        if (j == 0)
            v = db::Value(number);
        else if (j == 3 || j == 4)
            v = number_value(entry::leading_number(row.at(j)));
        else
            v = db::Value(list_saver::stored_text(row.at(j)));
        // The line takes its text from the converted value, not from the typed one, so it shows
        // what is stored.
        outcome.row.texts << v.toString();
        // 自动编号 is left out of the insert, but its text stays in the line so that the columns keep
        // their positions.
        if (fields->names.at(j) != QStringLiteral("自动编号")) values.emplace_back(fields->names.at(j), v);
    }
    outcome.row.colours.assign(std::size_t(kElements), kBlack);

    return list_saver::append_row(fun_ml::system_db_path(), kTable, values, std::move(outcome.row), kNotAdded);
}

}  // namespace saving
