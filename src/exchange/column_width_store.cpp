/*
 * Replaces the stored column widths of the current window's list. store_key picks the key and the
 * list from the window and its sub-page; column_width_save then reads the headers and, in one
 * database run, deletes the rows of that window and key before inserting one row per header. The
 * table is checked before the key, and each way out returns its own Stored value.
 */
#include "exchange/column_width_store.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "saving/save_failure.h"
#include "shell/window_catalogue.h"

#include <vector>

namespace column_widths {

namespace {

const QString kTable = QStringLiteral("字段宽度");

}  // namespace

std::optional<StoreKey> store_key(const ShellState& shell, const QString& series)
{
    // The record window lays its lists out itself, by the open drawing and the process page.
    if (shell.window_name == size_input::kWindow) {
        if (shell.sub_page == size_input::kRecordsPage || shell.sub_page == size_input::kPicturesPage)
            return StoreKey{fun_ml::status_panel_value(shell.drawing_panel()), QStringLiteral("ListView1")};
        if (shell.sub_page == size_input::kProcessPage)
            return StoreKey{size_input::kProcessPage, QStringLiteral("ListView2")};
        // Unlike nullopt, this does not refuse the save: the window's rows under the empty key are
        // removed and none are inserted.
        return StoreKey{};
    }
    // Every other window stores under the key its layout reads.
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->layout_source) return std::nullopt;
    const auto source = rules->layout_source(shell.sub_page, series);
    // Without a source the key is empty, yet the headers of ListView1 are still stored under it.
    return StoreKey{source ? source->list_key : QString(), QStringLiteral("ListView1")};
}

Stored column_width_save(const ShellState& shell, ListTools* lists, const QString& series)
{
    const QString path = fun_ml::system_db_path();
    const auto fields = accessfield::table_field_list(path, kTable);
    // The statements below take the column names by position, f[0] to f[4], so a shorter table
    // must stop here.
    if (!fields || fields->count() < 5) {
        dialogs::message(QStringLiteral("请不用自行修改程序"), QString(), dialogs::None);
        return Stored::NoTable;
    }
    const std::optional<StoreKey> key = store_key(shell, series);
    // lists may be null only when the key names no list, because then no header is read.
    if (!key || (!key->list.isEmpty() && (!lists || !lists->has_list(key->list)))) {
        dialogs::notice(QStringLiteral("当前窗口不支持本操作"), dialogs::None, 1800);
        return Stored::Unsupported;
    }
    const QStringList& f = fields->names;
    const QString& window = shell.window_name;
    QStringList captions;
    std::vector<int> widths;
    if (!key->list.isEmpty()) {
        captions = lists->list_captions(key->list);
        widths = lists->list_widths(key->list);
    }

    const saver_kit::Outcome out = saver_kit::run(path, [&](db::Connection& c, saver_kit::Notices&) {
        // Deleting first also drops the rows of columns the list no longer has.
        if (!statement::run(c, statement::remove(kTable, {{f[1], window}, {f[2], key->key}})))
            return SaveResult::Failed;
        for (int i = 0; i < captions.size(); ++i) {
            // A header without a width is stored as 0: with three captions and two widths, the
            // third row gets 0.
            const int width = i < int(widths.size()) ? widths[std::size_t(i)] : 0;
            const statement::Values row = {
                {f[0], i + 1}, {f[1], window}, {f[2], key->key}, {f[3], captions.at(i)}, {f[4], width}};
            if (!statement::run(c, statement::insert(kTable, row))) return SaveResult::Failed;
        }
        return SaveResult::Saved;
    });
    if (!out.saved()) {
        saving::show_database_error(QStringLiteral("列宽设置"), QStringLiteral("列宽没有保存"), out.failure);
        return Stored::Failed;
    }
    dialogs::notice(QStringLiteral("当前窗口列宽设定完成"), dialogs::None, 1200);
    return Stored::Saved;
}

}  // namespace column_widths
