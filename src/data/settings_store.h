// The settings grid: table 颜色设置 of systemdata.mdb, one text value per row
// (序号 1-9) and field position (1-4). Every reader names the cell it reads.
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace settings_store {

// A cell of the grid: its row 序号 and its field position.
struct Cell {
    int row;
    int field;
};

namespace cells {
// Row 1: the colours of the four classes, read by the colour settings.
inline constexpr Cell kAgreementFolder{2, 2};   // program folder at the last acceptance of the agreement
inline constexpr Cell kProbeHost{3, 1};         // the update check's addresses
inline constexpr Cell kUpdatePage{3, 2};
inline constexpr Cell kDownloadLocation{3, 3};
inline constexpr Cell kOnlineHelp{3, 4};
inline constexpr Cell kDatabaseVersion{4, 1};   // the version the databases were made by
inline constexpr Cell kFirstAcceptance{4, 3};   // "yyyymmdd" of the first acceptance
inline constexpr Cell kServerPort{5, 1};
inline constexpr Cell kServerHost{5, 2};
inline constexpr Cell kOptionFlags{5, 4};       // eight "0"/"1" option flags
inline constexpr Cell kSenderAddress{6, 1};
inline constexpr Cell kMailUser{6, 2};
inline constexpr Cell kSmtpHost{6, 3};
inline constexpr Cell kMailPassword{6, 4};
inline constexpr Cell kSenderName{7, 1};
inline constexpr Cell kSendInterval{7, 2};      // whole seconds between two mails
inline constexpr Cell kMailComponent{7, 3};     // "CDO", anything else jmail
inline constexpr Cell kRequiredVersion{7, 4};   // the version 操作员管理 requires of a newer program
inline constexpr Cell kRepairCount{8, 4};       // component repairs at start
inline constexpr Cell kIconPicture{9, 1};       // file names in the picture folder
inline constexpr Cell kSplashPicture{9, 2};
inline constexpr Cell kBackgroundPicture{9, 3};
// The four cells a mail needs; none may be empty.
inline constexpr Cell kMailAccount[] = {kSenderAddress, kMailUser, kSmtpHost, kMailPassword};
}  // namespace cells

// The whole grid: record r is the row whose 序号 is r + 1.
db::RowSet grid();
// One cell of a grid already read; empty when it is Null or the grid lacks it.
QString cell(const db::RowSet& grid, Cell at);
// One cell, read now; empty when it is Null or cannot be read.
QString cell(Cell at);

// Writes one cell. list_row is always 0 (the row of the field list that names
// the columns). A missing grid shows "请不用自行修改程序"; false on any failure.
bool system_set_save(int row, int list_row, int field, const QString& value);
inline bool system_set_save(Cell at, const QString& value)
{
    return system_set_save(at.row, 0, at.field, value);
}

}  // namespace settings_store
