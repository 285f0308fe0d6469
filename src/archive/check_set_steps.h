// The moves and deletes of 项目设置 on its two pages.
//
// 档案目录: a line is a drawing of the series, found by its drawing number in
// the column headed by the drawing-number caption. Deleting it removes the
// drawing everywhere, whole or not at all: its archive row, its 档案目录,
// 检验数量, sizebase_data and 字段宽度 rows and its record table in sizedata.mdb
// go in one transaction over both files. Only a catalogued drawing's own
// table is ever dropped, never a fixed table nor a table whose columns are
// not those of the drawing's layout.
//
// 检验项目: a line is an inspection item of the open drawing, found by its
// 图号 and 自动编号. Items keep their order and stay while the drawing's record
// table holds records, because item k fills the record column tabk.
#pragma once

#include "lists/list_frame.h"

#include <QString>
#include <QStringList>

namespace check_set_steps {

// What the steps read of the window.
struct Page {
    QString sub_page;
    QString series;              // the series box
    QString drawing;             // the open drawing (page 检验项目)
    QString drawing_caption;     // the caption of the drawing-number column
    QStringList headers;         // the list's column captions
    bool audit_offered = false;  // mode 审核 is offered: the archive table has a column 审核
};

// The key by which a line of the page finds its stored row; no columns for any other page.
list_frame::RowKey row_key(const Page& page);
// The table the lines of the page are stored in.
QString table_of(const Page& page);

// The refusal of a move on 检验项目 while the drawing's record table holds
// records (or cannot be read); a move on any other page than the two ends quietly.
list_frame::MoveRefusal move_refusal(const Page& page);

// The delete chain of the page: guards, then line by line from the last.
list_frame::DeleteSteps delete_steps(const Page& page);

// Deletes one drawing of a series on a connection to systemdata.mdb that has
// sizedata.mdb attached as "size", inside the caller's transaction. The table
// of the drawing's name is dropped only when it is the drawing's own record
// table (record_setup::existing_table); a table kept leaves in `kept` the
// notice that says so.
bool delete_drawing(db::Connection& c, const QString& series, const QString& drawing, QString& what, QString& kept);

}  // namespace check_set_steps
