/*
 * Turns stored rows into trimmed text lines and decides from those lines, the headers and the
 * selected index which row may be opened, modified or audited. list_lines makes the lines;
 * quick_check, pick_archive and pick_item read them without changing them. tell_pick words the
 * refusals, while picked_cells takes a pick of kind Row and reads the stored row again by the key
 * in it. Nothing is remembered between calls, so lines, headers and selected index have to come
 * from the same reading of the page.
 */
#include "archive/check_set_pages.h"

#include "data/db_files.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"

namespace check_set {

int column_of(const QStringList& headers, const QString& caption)
{
    for (int c = 0; c < headers.size(); ++c)
        if (headers.at(c) == caption) return c;
    // Callers may pass -1 straight to QStringList::value, which answers an index out of range with
    // an empty string.
    return -1;
}

std::vector<Line> list_lines(const db::RowSet& rows)
{
    std::vector<Line> out;
    out.reserve(std::size_t(rows.recordCount()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        Line line;
        line.reserve(rows.fieldCount());
        for (int f = 0; f < rows.fieldCount(); ++f) line << rows.text(f, r).trimmed();
        out.push_back(std::move(line));
    }
    return out;
}

ArchiveTable archive_table_state(const QString& series, const accessfield::ReadContext& context, QString& failure)
{
    const QString path = fun_ml::system_db_path();
    // Three answers: no value means the database could not be read, false that the table is
    // absent, true that it is there.
    const std::optional<bool> exists = accessfield::table_exists(path, series);
    if (!exists) {
        failure = QStringLiteral("systemdata.mdb");
        return ArchiveTable::ReadFailed;
    }
    const db::RowSet widths = accessfield::select_rows(path, accessfield::keys::kTableWidths, series, context);
    if (widths.failed()) {
        failure = widths.error();
        return ArchiveTable::ReadFailed;
    }
    // A table without width rows counts as missing too, and the field list is read only once both
    // are known to exist.
    if (!*exists || widths.isEmpty()) return ArchiveTable::Missing;
    const std::optional<accessfield::FieldList> fields = accessfield::table_field_list(path, series);
    if (!fields) {
        failure = series;
        return ArchiveTable::ReadFailed;
    }
    return fields->count() == 0 ? ArchiveTable::Missing : ArchiveTable::Ready;
}

bool has_audit_column(const QString& series)
{
    const std::optional<accessfield::FieldList> fields =
        accessfield::table_field_list(fun_ml::system_db_path(), series);
    // An unreadable field list gives false here, so the caller cannot tell it from a table without
    // the column.
    return fields && fields->names.contains(QStringLiteral("审核"));
}

std::optional<QString> quick_check(const std::vector<Line>& lines, const QStringList& headers, int selected,
                                   const QString& drawing_caption)
{
    if (lines.empty()) {
        dialogs::notice(QStringLiteral("没有录入记录"), dialogs::None, 1500);
        return std::nullopt;
    }
    if (selected < 0 || selected >= int(lines.size())) return std::nullopt;
    const Line& line = lines[std::size_t(selected)];
    const QString drawing = line.value(column_of(headers, drawing_caption));
    const int audit = column_of(headers, QStringLiteral("审核"));
    // Without such a column audit is -1 and the line passes; a series that has no audit step is
    // not held back by it.
    if (audit >= 0 && line.value(audit).trimmed().isEmpty()) {
        dialogs::notice(
            QStringLiteral("需在【项目设置→档案目录】对") + drawing + QStringLiteral("审核确认后才能录入数据"),
            dialogs::None, 3000);
        return std::nullopt;
    }
    return drawing;
}

Pick pick_archive(const std::vector<Line>& lines, const QStringList& headers, int selected,
                  const QString& drawing_caption)
{
    const list_frame::Pick p = list_frame::pick_row(lines, selected);
    Pick out;
    out.position = p.position;
    out.duplicate = p.duplicate;
    switch (p.kind) {
        case list_frame::Pick::Empty:
            out.kind = Pick::Empty;
            return out;
        case list_frame::Pick::NoneSelected:
            out.kind = Pick::NoneSelected;
            return out;
        case list_frame::Pick::Duplicate:
            out.kind = Pick::Duplicate;
            return out;
        case list_frame::Pick::Row:
            break;
    }
    out.kind = Pick::Row;
    // The position counts from 1 and the vector from 0: position 3 is lines[2].
    out.drawing = lines[std::size_t(p.position - 1)].value(column_of(headers, drawing_caption));
    return out;
}

Pick pick_item(const std::vector<Line>& lines, int selected, const QString& drawing)
{
    Pick out;
    if (lines.empty()) return out;
    // Tested before the loop below, which would otherwise index the lines with a negative or too
    // large number.
    if (selected < 0 || selected >= int(lines.size())) {
        out.kind = Pick::NoneSelected;
        return out;
    }
    // A line added since the list was read lacks its number until the page is read again.
    for (int r = int(lines.size()) - 1; r >= selected; --r)
        if (lines[std::size_t(r)].value(kAutonumberColumn).trimmed().isEmpty()) {
            out.kind = Pick::NoAutonumber;
            return out;
        }
    const list_frame::Pick p = list_frame::pick_row(lines, selected);
    out.position = p.position;
    out.duplicate = p.duplicate;
    if (p.kind == list_frame::Pick::Duplicate) {
        out.kind = Pick::Duplicate;
        return out;
    }
    // Text that is not a whole number is treated like a missing number; without the ok flag it
    // would become key 0 and the pick would still look valid.
    bool ok = false;
    out.autonumber = lines[std::size_t(selected)].value(kAutonumberColumn).trimmed().toLongLong(&ok);
    if (!ok) {
        out.kind = Pick::NoAutonumber;
        return out;
    }
    out.kind = Pick::Row;
    out.drawing = drawing;
    return out;
}

void tell_pick(const Pick& pick)
{
    switch (pick.kind) {
        // NoneSelected and Row show nothing, so a caller that must react to a missing selection
        // has to look at the kind itself.
        case Pick::Empty:
            list_frame::tell_pick(list_frame::Pick{list_frame::Pick::Empty, 0, 0}, 800);
            return;
        case Pick::Duplicate:
            list_frame::tell_pick(list_frame::Pick{list_frame::Pick::Duplicate, pick.position, pick.duplicate});
            return;
        case Pick::NoAutonumber:
            dialogs::message(QStringLiteral("请选择一次新增更新数据后，再修改数据"), QString(), dialogs::None);
            return;
        case Pick::NoneSelected:
        case Pick::Row:
            return;
    }
}

std::optional<QStringList> picked_cells(const Pick& pick, const QString& series, bool items_page, int count)
{
    if (pick.kind != Pick::Row) return std::nullopt;
    // An item needs both keys, since one drawing has many items; an archive row is found by its
    // drawing number in the table named after the series.
    const statement::Statement s =
        items_page ? statement::select(QStringLiteral("sizebase_data"), {{QStringLiteral("图号"), pick.drawing},
                                                                         {QStringLiteral("自动编号"), pick.autonumber}})
                   : statement::select(series, {{QStringLiteral("图号"), pick.drawing}});
    const db::RowSet rows = statement::read(fun_ml::system_db_path(), s);
    if (rows.failed() || rows.isEmpty()) return std::nullopt;
    QStringList cells;
    // The first row found supplies the cells, in the table's column order. With count 16 and a
    // table of 12 fields the loop stops at 12, so the result may be shorter than count.
    for (int k = 0; k < count && k < rows.fieldCount(); ++k) cells << rows.text(k, 0);
    return cells;
}

}  // namespace check_set
