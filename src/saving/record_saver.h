// The inspection record saver and the out-of-tolerance mail queue.
//
// One record of the open drawing is numbered within its day, refused when the
// day is audited, written to the drawing's record table, and its
// out-of-tolerance items are queued as one unsent 超差数据 outbox row per
// drawing and day, all in one transaction on sizedata.mdb. The record window
// adds the returned line to its list after the save has committed.
#pragma once

#include "platform/db/db.h"
#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace saving {

// One record as the add dispatch or the import packs it.
struct RecordInput {
    QStringList values;        // record columns: 序号 (replaced), 日期, then one per entry cell
    std::vector<int> colours;  // one per record column: the cell's class colour or the mode's no-class colour
    QStringList captions;      // one per entry cell ("(n)" + field name)
    // The import's record keeps the 序号 its row gives (the import has found
    // its key free); without one a record takes the day's largest 序号 + 1.
    std::optional<int> number;
};

// Modes: "input" from the entry panel (white means no class), "Insert" from the import (0 means no class).
inline const QString kModeInput = QStringLiteral("input");
inline const QString kModeInsert = QStringLiteral("Insert");

// What the saves of one run on sizedata.mdb (db::Run, the import) carry from
// record to record while the run holds the only write transaction on the
// file: for each drawing and day they met, the largest piece number the file
// holds that day, whether the day is audited and the day's open outbox row. A day is read
// from the file the first time a save meets it; from then on the saves move it
// on themselves. A save that ended saved counts its record; a refused one
// wrote nothing and leaves what was read; a failed one forgets every day, so
// that nothing carried is ever other than what the file holds. What the saves
// add to a day's open outbox row is carried too, and written once, by
// write_outbox, before the run commits.
class RunMemory {
public:
    struct Day {
        int largest = 0;               // the largest piece number of the drawing on that day
        std::optional<bool> audited;   // unknown until read
        std::optional<qint64> outbox;  // the rowid of the day's open outbox row, once one was found
    };

    RunMemory() = default;
    // One run's memory: moved, never copied (the day met last lies in its own table).
    RunMemory(RunMemory&&) = default;
    RunMemory& operator=(RunMemory&&) = default;
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    // The day of a drawing, when it is carried.
    const Day* find(const QString& drawing, const QString& date) const;
    void keep(const QString& drawing, const QString& date, const Day& day);
    void forget()
    {
        days_.clear();
        last_ = nullptr;
    }

    // Whether the run has told that no one of the series receives its
    // out-of-tolerance mail: an import tells it once, at the first record.
    bool no_recipient_told = false;

    // The open outbox row at rowid row grows by tail (body: its column, quoted).
    void grow_outbox(qint64 row, const QString& body, const QString& tail);
    // Writes what the outbox rows grew by, on the run's connection: an empty
    // text, or what failed (the run is then to be rolled back).
    QString write_outbox();

private:
    struct Growth {
        QString body;
        QString tail;
    };
    QHash<QString, Day> days_;
    // The day met last, which the rows of a file meet again and again: found
    // without a key made and looked up. Gone with any day added or forgotten.
    mutable const Day* last_ = nullptr;
    mutable QString last_drawing_, last_date_;
    QHash<qint64, Growth> outbox_;
};

// Stores the record. record_fields are the names of the drawing's record table
// in table order, recipients the mail_man_set rows of the current series,
// outbox_fields the names of mail_data, settings the settings grid. On Saved
// the outcome's row is the list line (texts and fore colours) to append.
// memory, inside a run on sizedata.mdb, carries the days from save to save.
SaveOutcome save_size_data(const ShellState& shell, const RecordInput& record, const QStringList& record_fields,
                           const db::RowSet& recipients, const QStringList& outbox_fields, const db::RowSet& settings,
                           const QString& mode, RunMemory* memory = nullptr);

// The opening every save into the open drawing's record table shares (a new
// record, a modify): the drawing of the panel, when it names a record table
// (neither empty nor the name of a fixed table) and the save's columns fit it.
// Otherwise the box "保存数据错误" with failed_line and the reason, and nullopt.
std::optional<QString> record_table_drawing(const ShellState& shell, bool columns_fit, const QString& failed_line,
                                            const QString& reason);

// The audit stamps of the records of a day (of the one record of that number,
// when given) in the drawing's record table: no record, none stamped, or at
// least one stamped. nullopt when the read fails.
enum class AuditLock { NoRecord, Open, Audited };
std::optional<AuditLock> audit_lock(db::Connection& c, const QString& drawing, const QString& date,
                                    std::optional<qint64> number = std::nullopt);

// Rows of a table whose 日期 is the day; nullopt when the count fails. A file
// that cannot be opened is told by nothing; a count that fails on an open
// file by the box "打开数据库错误".
std::optional<int> count_date_rows(const QString& path, const QString& table, const QDate& day);

// The class name of a colour: "超上偏差", "超上内控", "超下内控" or "超下偏差" when it
// equals field 1, 2, 3 or 4 of the colour row (record 0 of the settings), else empty.
QString tolerance_class_name(const db::RowSet& settings, int colour);

// One recipient of an outbox row: name + "\\" + address. The senders take the
// address after the "\\" of each ";"-separated entry, so the name keeps
// neither separator: each becomes "_".
QString outbox_recipient(const QString& name, const QString& address);

// The mail text of one record: one part per out-of-tolerance item column, joined by "；".
// header and items are the header-field and item counts of the drawing.
QString record_mail_text(const RecordInput& record, int header, int items, const db::RowSet& settings,
                         const QString& mode);

}  // namespace saving
