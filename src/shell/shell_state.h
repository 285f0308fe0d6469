// The shared state of the main window: what its status panels show and what
// travels between windows. One instance, owned by MDImain.
#pragma once

#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/use_log.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace workbook_crypto {
class Keys;
}

// The operation the entry windows are in. Before any drawing is open the mode
// is 新增, as the empty code was read by its number.
enum class EntryMode { Add = 0, Query = 1, Modify = 2, Delete = 3, Audit = 4 };

// The code of a mode as the panels and stored layouts write it: "0" … "4".
QString mode_code(EntryMode mode);
// The mode of an option button's index 0 … 4; none for any other index.
std::optional<EntryMode> mode_of_index(int index);

struct ShellState {
    // Status panels.
    QString window_name;            // panel 2, shown as "窗口：" + name
    QString sub_page;               // panel 3
    QString drawing_caption_shown;  // panel 4: caption + "：" + number
    QString drawing_number;
    QString operator_department;  // panel 5: "当前用户：" + department + "/" + name
    QString operator_name;
    QString current_operation;  // panel 8
    QString command_path;       // panel 9, empty while no command runs

    // The session, set at login; every access decision reads these.
    int operator_id = 0;
    QString authority;  // one "0"/"1" per right
    QString role;       // 系统管理员, 部门管理员 or 普通用户

    // Values carried between windows.
    int entry_cell_count = 0;
    struct ColumnCounts {
        int header = 0, items = 0, footer = 0;
        QString text() const;  // "header/items/footer"
    } column_counts;
    int focused_cell = -1;
    EntryMode mode = EntryMode::Add;
    QString picked_key;
    // Set right before the pick list opens for archive candidates; the pick
    // list takes it when it loads and clears it.
    bool offer_customers = false;
    bool loading_cells = false;  // entry cells are being filled by code
    QString import_file;
    // The key 数据导入 derived when it first opened an encrypted import_file:
    // the import window opens the same file with it.
    std::shared_ptr<workbook_crypto::Keys> import_keys;
    QString spreadsheet_version;
    QString option_flags;
    QString database_version;
    QString picked_structure_row;
    QString picker_purpose;
    bool no_date_flag = false;      // the open drawing keeps no dates: its records go by 序号 alone
    QString current_series;
    QString drawing_number_caption;
    QString record_layout;
    QString layout_dialog_result;

    // The process number; setting it runs the handler (the item marks of the panel).
    const QString& process_number() const { return process_number_; }
    void set_process_number(const QString& value);
    std::function<void()> on_process_number_changed;

    // Panel texts.
    QString window_panel() const { return QStringLiteral("窗口：") + window_name; }
    QString drawing_panel() const;
    QString user_panel() const;

    // Option flag at position 1…n; the text is read padded with "0".
    bool option(int position) const;

    // What the data layer reads of this state.
    accessfield::ReadContext read_context() const { return {window_name, current_series}; }
    use_log::Entry use_log_entry() const;
    fun_ml::SeriesLabels series_labels() const { return {current_series, drawing_number_caption, record_layout}; }
    void set_series_labels(const fun_ml::SeriesLabels& labels);

private:
    QString process_number_;
};

// series_labels_refresh on the shell's series labels.
bool refresh_series_labels(ShellState& shell);
