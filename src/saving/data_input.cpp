/*
 * Passes the add operation to the current window's saver and prepares the inspection record for
 * the record saver. For a record, the reads come first and the panel is packed after them, so a
 * failed read ends the save before save_size_data is called. The two not-available functions match
 * the signatures of the add and the change savers, so either can stand in such a slot.
 */
#include "saving/data_input.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "saving/day_text.h"
#include "saving/save_failure.h"
#include "shell/window_catalogue.h"

namespace saving {

namespace {

void tell_not_supported()
{
    dialogs::notice(QStringLiteral("当前窗口不支持数据保存"), dialogs::None, 1500);
}

SaveOutcome unavailable()
{
    // Built on a failed outcome, so a caller that ignores the flag still does not take the
    // operation for a save.
    SaveOutcome o = SaveOutcome::failed();
    o.unavailable = true;
    return o;
}

}  // namespace

SaveOutcome add_not_available(SaveContext&, QStringList&)
{
    tell_not_supported();
    return unavailable();
}

SaveOutcome method_not_available(SaveContext&)
{
    tell_not_supported();
    return unavailable();
}

RecordInput pack_record(const ShellState& shell, const EntryCells& cells, const WindowView& view)
{
    const int n = shell.entry_cell_count;
    RecordInput r;
    const bool no_date = shell.no_date_flag;
    // The number is one past the lines shown: a list of 7 gives 8.
    r.values << (no_date ? QStringLiteral("1") : QString::number(view.row_count + 1));
    r.values << (!shell.no_date_flag ? day_text(wallclock::today()) : day_text(no_date_day()));
    r.colours = {kWhite, kWhite};
    // Values and colours already hold two elements for number and date, so cell i lands at i + 2
    // in both, while its caption stays at i. Three cells give 5 values, 5 colours and 3 captions.
    for (int i = 0; i < n; ++i) {
        r.values << cells.text(i);
        r.colours.push_back(cells.colour(i));
        r.captions << cells.caption(i);
    }
    return r;
}

std::optional<RecordReads> record_save_reads(const ShellState& shell)
{
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    // The drawing number shown in the status panel is also the name of the table that holds its
    // records.
    const auto record_fields = accessfield::table_field_list(fun_ml::size_db_path(), drawing);
    const db::RowSet recipients = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kRecipients,
                                                           shell.current_series, accessfield::ReadContext());
    const auto outbox_fields = accessfield::table_field_list(fun_ml::size_db_path(), QStringLiteral("mail_data"));
    const db::RowSet settings = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kColourSettings,
                                                         QString(), accessfield::ReadContext());

    // Without them the record's mail could not be queued, so nothing is saved.
    QString failed;
    // Only the first failure in this order is told. Recipients that were read but are empty pass,
    // while an empty settings grid stops the save just as a failed read does.
    if (!record_fields)
        failed = QStringLiteral("记录表无法读取：") + drawing;
    else if (recipients.failed())
        failed = QStringLiteral("邮件接收人无法读取：") + recipients.error();
    else if (!outbox_fields)
        failed = QStringLiteral("邮件表无法读取");
    else if (settings.failed() || settings.isEmpty())
        failed = QStringLiteral("颜色设置无法读取");
    if (!failed.isEmpty()) {
        show_database_error(QStringLiteral("保存数据错误"), QStringLiteral("检验记录没有保存"),
                            DatabaseError{failed, 0});
        return std::nullopt;
    }
    return RecordReads{record_fields->names, recipients, outbox_fields->names, settings};
}

SaveOutcome save_record_from_panel(SaveContext& ctx, QStringList&)
{
    const std::optional<RecordReads> reads = record_save_reads(ctx.shell);
    if (!reads) return SaveOutcome::failed();
    return save_size_data(ctx.shell, pack_record(ctx.shell, ctx.cells, ctx.view), reads->record_fields,
                          reads->recipients, reads->outbox_fields, reads->settings, kModeInput);
}

SaveOutcome data_input(SaveContext& ctx)
{
    return window_catalogue::add_entry_row(ctx);
}

}  // namespace saving
