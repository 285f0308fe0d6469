/*
 * Turns the backgrounds of the entry cells into the one stored row of class colours. The save
 * reads the table's field names first, then lets two checks refuse the cells, and only then builds
 * the row and swaps it in within one run of saver_kit. Both checks stop at their first offence and
 * show their own notice, so the save just passes the refusal on. The list line is built from the
 * same cells once the write has succeeded.
 */
#include "saving/colour_saver.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "saving/save_failure.h"

#include <algorithm>
#include <optional>

namespace saving {

namespace {

const QString kTable = QStringLiteral("颜色设置");
// The class colours stand in cells 1 to 4.
constexpr int kFirstColour = 1;
constexpr int kLastColour = 4;
constexpr int kNoticeMs = 4000;

int last_colour_cell(const EntryCells& cells)
{
    // Capped at the cells that exist: with 3 cells the last is 2, so cells 3 and 4 are not asked
    // for. With one cell or none the result lies below kFirstColour and the loops of both checks
    // do not run.
    return std::min(kLastColour, cells.count() - 1);
}

// The first pair of cells with one background, lowest first cell first.
bool colours_distinct(const EntryCells& cells)
{
    const int last = last_colour_cell(cells);
    for (int i = kFirstColour; i <= last; ++i) {
        // Starting at i + 1 meets each pair once and no cell against itself: 1-2, 1-3, 1-4, 2-3,
        // 2-4, 3-4 for four colours.
        for (int j = i + 1; j <= last; ++j) {
            if (cells.colour(i) != cells.colour(j)) continue;
            dialogs::notice(QStringLiteral("【") + cells.caption(i) + QStringLiteral("】和【") + cells.caption(j) +
                                QStringLiteral("】背景色相同不能保存"),
                            dialogs::None, kNoticeMs);
            return false;
        }
    }
    return true;
}

// White and black mark a value inside the tolerance; no class may take them.
bool colours_mark_classes(const EntryCells& cells)
{
    const int last = last_colour_cell(cells);
    for (int i = kFirstColour; i <= last; ++i) {
        const int colour = cells.colour(i);
        if (colour != kWhite && colour != kBlack) continue;
        dialogs::notice(QStringLiteral("【") + cells.caption(i) +
                            (colour == kWhite ? QStringLiteral("】背景色为白色不能保存")
                                              : QStringLiteral("】背景色为黑色不能保存")),
                        dialogs::None, kNoticeMs);
        return false;
    }
    return true;
}

// Row 1 as the cells give it: 序号 from cell 0, then each cell's background.
statement::Values row_of(const EntryCells& cells, const QStringList& fields)
{
    statement::Values values;
    // The shorter of the two sets the length, so fields.at(i) stays in range; fields beyond the
    // last cell are left out of the insert.
    const int count = std::min(cells.count(), int(fields.size()));
    for (int i = 0; i < count; ++i)
        values.emplace_back(fields.at(i),
                            i == 0 ? db::Value(cells.text(0)) : db::Value(QString::number(cells.colour(i))));
    return values;
}

// The list's line: the cells' texts, each in its cell's colour.
ListRow line_of(const EntryCells& cells)
{
    ListRow row;
    for (int i = 0; i < cells.count(); ++i) {
        row.texts << (cells.text(i).isNull() ? QStringLiteral("") : cells.text(i));
        // Cell 0 is drawn in black whatever its background, because it holds the number and no
        // class colour.
        row.colours.push_back(i == 0 ? kBlack : cells.colour(i));
    }
    return row;
}

}  // namespace

SaveOutcome colourinput(SaveContext& ctx)
{
    const std::optional<accessfield::FieldList> fields =
        accessfield::table_field_list(fun_ml::system_db_path(), kTable);
    // The key column and the names of the row come from this list, so without it neither the
    // delete nor the insert could be built.
    if (!fields || fields->count() == 0) {
        dialogs::message(QStringLiteral("请不用自行修改程序"), QString(), dialogs::None);
        return SaveOutcome::refused();
    }
    if (!colours_distinct(ctx.cells) || !colours_mark_classes(ctx.cells)) return SaveOutcome::refused();

    const QString key = fields->names.at(0);
    const statement::Values row = row_of(ctx.cells, fields->names);
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            // The delete goes first because the insert writes a whole new row; && keeps the insert
            // from running after a failed delete, and the result is then Failed.
            const bool written = statement::run(c, statement::remove(kTable, {{key, 1}})) &&
                                 statement::run(c, statement::insert(kTable, row));
            return written ? SaveResult::Saved : SaveResult::Failed;
        });
    if (!run.saved()) {
        show_database_error(QStringLiteral("保存数据错误"), QStringLiteral("颜色设置没有保存"), run.failure);
        return SaveOutcome::failed();
    }

    SaveOutcome outcome;
    outcome.result = SaveResult::Saved;
    outcome.list_change = ListChange::ReplaceAll;
    outcome.row = line_of(ctx.cells);
    return outcome;
}

}  // namespace saving
