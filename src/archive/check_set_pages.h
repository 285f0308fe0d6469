// 项目设置: the two pages of the window, 档案目录 (the drawings of a series,
// rows of its archive table) and 检验项目 (the inspection items of one
// drawing, rows of sizebase_data). What the window asks before it fills a
// page, and the pick of a line for 修改 or 审核; no widgets here.
#pragma once

#include "data/keyed_reads.h"
#include "lists/list_frame.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace check_set {

inline const QString kCatalogue = QStringLiteral("档案目录");
inline const QString kItems = QStringLiteral("检验项目");
// The list column of an item line that holds its 自动编号.
constexpr int kAutonumberColumn = 16;

using list_frame::Line;

// The first list column whose header is the caption; -1 when there is none.
int column_of(const QStringList& headers, const QString& caption);

// The lines of a page: every field trimmed, a null field empty.
std::vector<Line> list_lines(const db::RowSet& rows);

// Whether a series' archive table and its archive columns are in place.
enum class ArchiveTable { Ready, Missing, ReadFailed };
ArchiveTable archive_table_state(const QString& series, const accessfield::ReadContext& context, QString& failure);

// Whether the archive table of the series has a column 审核 (which offers mode
// 审核 on 档案目录); false when it cannot be read.
bool has_audit_column(const QString& series);

// The drawing of the selected line when it may be opened on page 检验项目:
// the list is not empty (else "没有录入记录") and, where a column is headed
// 审核, the line's stamp is set (else the audit notice). nullopt after a notice,
// or when no line is selected.
std::optional<QString> quick_check(const std::vector<Line>& lines, const QStringList& headers, int selected,
                                   const QString& drawing_caption);

// A line picked for 修改 or 审核.
struct Pick {
    enum Kind { Empty, NoneSelected, Duplicate, NoAutonumber, Row } kind = Empty;
    int position = 0;   // 1-based position of the picked line
    int duplicate = 0;  // Duplicate: the other line with the same 序号
    QString drawing;    // the key kept for the modify method (图号)
    qint64 autonumber = 0;
};
// 档案目录: the drawing is the line's value in the drawing-number column.
Pick pick_archive(const std::vector<Line>& lines, const QStringList& headers, int selected,
                  const QString& drawing_caption);
// 检验项目: every line from the last up to the picked one needs its 自动编号.
Pick pick_item(const std::vector<Line>& lines, int selected, const QString& drawing);
// The notice or box of a pick that loads nothing.
void tell_pick(const Pick& pick);

// The stored row of a pick as entry-cell texts, count cells at most; nullopt
// when no row was found or the read failed.
std::optional<QStringList> picked_cells(const Pick& pick, const QString& series, bool items_page, int count);

}  // namespace check_set
