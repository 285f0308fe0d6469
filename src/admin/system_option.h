// The rules of the window 系统选项: the eight option flags of settings row 5
// field 4, the three picture names of row 9, the server boxes that only show
// row 5, and WPS Office's two start-up switches in the registry.
#pragma once

#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace system_option {

// The registry values of the switches, under HKEY_CURRENT_USER.
inline const QString kMinisiteKey = QStringLiteral("Software\\kingsoft\\Office\\6.0\\plugins\\minisite");
inline const QString kHomeOptionsKey = QStringLiteral("Software\\kingsoft\\Office\\6.0\\common\\wpshomeoptions");

// What the window shows when it loads.
struct Loaded {
    QString flags;         // the stored flags followed by 101 "0"
    QStringList pictures;  // row 9 fields 1-3: desktop icon, start picture, background picture
};
Loaded load(const db::RowSet& grid);

// The server boxes: row 5 field 2 (host) and field 1 (port), empty texts for empty cells.
struct Server {
    QString host;
    QString port;
};
Server server(const db::RowSet& grid);

// The flag text of the boxes Check1(0) … Check1(5), Check2(0), Check2(1):
// one digit per box, in that order.
QString flags_text(const QList<bool>& boxes);

// 保存: the flags (exactly eight digits) into row 5 field 4 and, once that cell
// was written, into the session's option flags; the three picture names into
// row 9. True when every cell was written; a cell that was not gets a notice.
bool save(ShellState& shell, const QString& flags, const QStringList& pictures);

// A click on Check1(index): index 1 writes or deletes delayshow, index 2 the
// three wpshomeoptions values; any other index does nothing. Each goes
// through the registry layer first (creating the key), and through the
// functions of existing keys when that fails. Failures are quiet.
void wps_switch(int index, bool ticked);

// The picture chooser of Text1(index): the name to put in the box, or
// nullopt when the box keeps its text (nothing or several files chosen, after
// their messages). A file outside the program's picture folder is taken with
// the notice "添加图片须保存在picture文件夹中".
std::optional<QString> choose_picture(int index);

}  // namespace system_option
