#include "exchange/import_run.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "entry/cell_rule.h"
#include "entry/entry_gate.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "saving/data_input.h"
#include "saving/day_text.h"
#include "saving/key_is_free.h"
#include "saving/process_param_saver.h"
#include "saving/save_failure.h"
#include "shell/window_catalogue.h"

#include <cmath>
#include <limits>

namespace import_run {

namespace {

const QString kMail = QStringLiteral("分发邮件");
const QString kBulk = QStringLiteral("群发数据");
const QString kArchiveSet = QStringLiteral("项目设置");
const QString kItemsPage = QStringLiteral("检验项目");
const QString kRunName = QStringLiteral("数据导入");
const QString kFailedTitle = QStringLiteral("导入数据错误");

enum class Kind { Records, Process, Pictures, List };

Kind kind_of(const ShellState& shell)
{
    if (shell.window_name != size_input::kWindow) return Kind::List;
    if (shell.sub_page == size_input::kRecordsPage) return Kind::Records;
    if (shell.sub_page == size_input::kProcessPage) return Kind::Process;
    return Kind::Pictures;
}

// The file the import writes to: the record tables and the outbox lie in
// sizedata.mdb, every other target in systemdata.mdb.
QString target_file(const ShellState& shell, Kind kind)
{
    if (kind == Kind::Records || (shell.window_name == kMail && shell.sub_page == kBulk)) return fun_ml::size_db_path();
    return fun_ml::system_db_path();
}

// A number as the duplicate check writes it: its leading number, "03" as 3.
QString number_text(const QString& text)
{
    const double v = entry::leading_number(text);
    // A whole number, as 序号 nearly always is, is written without the float formatter.
    if (v == std::trunc(v) && std::abs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// The 序号 a record keeps: the whole number from 1 up its cell gives, as the
// duplicate check reads it; none for a cell without one (blank, a text, a
// fraction), whose record takes the day's largest + 1.
std::optional<int> own_number(const QString& text)
{
    const double v = entry::leading_number(text);
    if (v < 1 || v != std::trunc(v) || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

QStringList values_of(const saving::ListRow& row, int columns)
{
    // A row as wide as the list is its own values: they share its texts.
    if (row.texts.size() == columns) return row.texts;
    QStringList values;
    values.reserve(columns);
    for (int j = 0; j < columns; ++j) values << row.text(j);
    return values;
}

void set_at(QStringList& values, int index, const QString& text)
{
    while (values.size() <= index) values << QString();
    values[index] = text;
}

// The rule of the entry cell a value of the row goes to.
struct CellCheck {
    int column;     // of the row's values
    QString field;  // the cell's field, as the notice names it
    window_rules::CellRule rule;
};

// The cells the values of a row go to, with their rules, read once for the
// run: value j of a list row goes to entry cell j, value j of an inspection
// record (after 序号 and 日期, which the import checks itself) to cell j − 2.
// A cell the entry panel does not check, and a value no cell takes, are left out.
std::vector<CellCheck> cell_checks(const ShellState& shell, Kind kind, int columns, const QStringList& captions)
{
    std::vector<CellCheck> checks;
    if (kind != Kind::Records && kind != Kind::List) return checks;
    const int first = kind == Kind::Records ? 2 : 0;
    for (int j = first; j < columns; ++j) {
        const int cell = j - first;
        if (cell >= captions.size()) break;
        if (const auto rule = entry::cell_rule(shell, cell, captions.at(cell)))
            checks.push_back({j, entry::field_of_caption(captions.at(cell)), *rule});
    }
    return checks;
}

// The first value of row r that breaks the rule of its cell, told as the
// import's own refusals are; true when there is one.
bool value_refused(const std::vector<CellCheck>& checks, const QStringList& values, int r)
{
    for (const CellCheck& c : checks) {
        const QString breach = entry::rule_breach(c.rule, c.field, values.value(c.column));
        if (breach.isEmpty()) continue;
        dialogs::notice(QStringLiteral("第%1行：").arg(r) + breach, dialogs::None, 1500);
        return true;
    }
    return false;
}

// What one row needs beside its values.
struct Step {
    ShellState& shell;
    const Environment& env;
    const window_rules::WindowRules* rules;
    const saving::RecordReads* reads;
    std::vector<CellCheck> checks;
    QString drawing;
    int saved_lines = 0;         // lines the window's list gained so far
    QString cause;               // why the last row failed, where the saver did not tell it
    saving::RunMemory records;   // the record saver's days, carried from row to row of the run
    saving::RunNumbers numbers;  // the list savers' numbers within their groups, likewise
};

// Whether the row's 序号 lies above every number its day holds, as the
// run carries the day once a save has met it: then no record of the day has
// it, and the key needs no read of the file. The day is the one the saver
// files the record under, and the one the key check would look at.
bool above_carried_numbers(const Step& s, const QStringList& values)
{
    const std::optional<int> number = own_number(values.value(0));
    if (!number) return false;
    const QDate day = saving::read_day(values.value(1));
    if (s.shell.no_date_flag && day != saving::no_date_day()) return false;
    const saving::RunMemory::Day* known = s.records.find(s.drawing, saving::day_text(day));
    return known && *number > known->largest;
}

// The checks of an inspection record before its saver: 序号 and 日期 not
// taken, no item empty, the entry gate.
std::optional<saving::SaveOutcome> record_refusal(Step& s, const QStringList& values, int r)
{
    const ShellState::ColumnCounts& c = s.shell.column_counts;
    const QString number = number_text(values.value(0));
    const QString date = values.value(1);
    const bool numbered = !values.value(0).trimmed().isEmpty();
    // A 日期 that is no date is a fault of the file's row, not of the database.
    if (!saving::read_day(date).isValid()) {
        dialogs::notice(QStringLiteral("日期") + date + QStringLiteral("不是有效日期，第") + QString::number(r) +
                            QStringLiteral("行不能导入"),
                        dialogs::None, 1500);
        return saving::SaveOutcome::refused();
    }
    // A row without a 序号 takes a number no record of its day holds.
    const saving::KeyAnswer key =
        !numbered ? saving::KeyAnswer::Free
        : above_carried_numbers(s, values)
            ? saving::KeyAnswer::Free
            : saving::key_is_free(s.shell, QStringLiteral("数据记录"), s.drawing, number + QLatin1Char('\\') + date);
    if (key == saving::KeyAnswer::Failed) {
        s.cause = QStringLiteral("记录表【") + s.drawing + QStringLiteral("】无法读取");
        return saving::SaveOutcome::failed();
    }
    if (key == saving::KeyAnswer::Taken) {
        dialogs::notice(QStringLiteral("日期") + date + QStringLiteral("，序号") + number +
                            QStringLiteral("已录入，第") + QString::number(r) + QStringLiteral("行不能导入"),
                        dialogs::None, 1500);
        return saving::SaveOutcome::refused();
    }
    for (int k = 1; k <= c.items; ++k) {
        if (!values.value(c.header + 1 + k).isEmpty()) continue;
        dialogs::notice(QStringLiteral("【") + s.env.entry_captions.value(c.header + k - 1) +
                            QStringLiteral("】字段没有数据，第") + QString::number(r) + QStringLiteral("行不能导入"),
                        dialogs::None, 1500);
        return saving::SaveOutcome::refused();
    }
    if (!entry::check_before_input(!s.env.missing_items.isEmpty(), s.env.missing_items, s.shell))
        return saving::SaveOutcome::refused();
    return std::nullopt;
}

saving::SaveOutcome save_row(Step& s, Kind kind, const saving::ListRow& line, int columns, int r)
{
    QStringList values = values_of(line, columns);
    switch (kind) {
        case Kind::Pictures:
            return saving::SaveOutcome::refused();
        case Kind::Records: {
            if (value_refused(s.checks, values, r)) return saving::SaveOutcome::refused();
            if (auto refused = record_refusal(s, values, r)) return *refused;
            saving::RecordInput record;
            record.values = values;
            record.colours.assign(line.colours.begin(), line.colours.end());
            record.colours.resize(std::size_t(columns), 0);
            record.captions = s.env.entry_captions;
            record.number = own_number(values.value(0));
            return saving::save_size_data(s.shell, record, s.reads->record_fields, s.reads->recipients,
                                          s.reads->outbox_fields, s.reads->settings, saving::kModeInsert, &s.records);
        }
        case Kind::Process: {
            const int process_rows = s.env.process_rows + s.saved_lines;
            QStringList step(std::max<qsizetype>(columns, 7));
            step[0] = QString::number(process_rows + 1);
            step[1] = size_input::kWindow;
            step[2] = s.drawing;
            for (int j = 3; j <= 5; ++j) step[j] = line.text(j);
            return saving::save_process_param(s.shell, step, process_rows);
        }
        case Kind::List:
            break;
    }
    if (s.shell.window_name == kMail && s.shell.sub_page == kBulk) set_at(values, 8, kBulk);
    if (s.shell.window_name == kArchiveSet && s.shell.sub_page == kItemsPage) {
        set_at(values, 13, QString());
        set_at(values, 14, s.drawing);
        set_at(values, 15, s.shell.current_series);
    }
    if (value_refused(s.checks, values, r)) return saving::SaveOutcome::refused();
    saving::EntryCells cells;
    cells.texts = values;
    cells.captions = s.env.entry_captions;
    saving::SaveContext ctx{s.shell, cells, s.env.view, &s.numbers};
    saving::SaveOutcome outcome = s.rules->add(ctx, values);
    s.numbers.settle(outcome.saved());
    return outcome;
}

void stop(Result& res, int r, const QString& why)
{
    res.failed_row = r;
    res.failure = why;
    dialogs::message(why, kFailedTitle, dialogs::Error);
}

}  // namespace

QString summary(const Result& result)
{
    if (!result.started) return QString();
    if (!result.committed) {
        if (result.failed_row > 0) return QStringLiteral("第%1行没有保存，本次导入已全部撤销").arg(result.failed_row);
        return QStringLiteral("导入没有完成，本次导入已全部撤销");
    }
    return QStringLiteral("进度100%，已导入%1行，未导入%2行").arg(result.saved_count).arg(result.refused_count);
}

Result run(ShellState& shell, const std::vector<saving::ListRow>& rows, int column_count, const Environment& env)
{
    Result res;
    res.rows.assign(rows.size(), RowEnd::NotRun);
    const Kind kind = kind_of(shell);
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (kind == Kind::List && (!rules || !rules->add)) return res;

    Step s{shell, env, rules, nullptr, {}, fun_ml::status_panel_value(shell.drawing_panel()), 0, QString(), {}, {}};
    std::optional<saving::RecordReads> reads;
    if (kind == Kind::Records) {
        reads = saving::record_save_reads(shell);
        if (!reads) return res;
        const ShellState::ColumnCounts& c = shell.column_counts;
        if (c.header + c.items + c.footer + 2 != env.record_columns) {
            dialogs::message(kLayoutMismatch, QString(), dialogs::None);
            return res;
        }
        s.reads = &*reads;
    }
    res.started = true;
    const int n = int(rows.size());
    s.checks = cell_checks(shell, kind, column_count, env.entry_captions);

    if (kind == Kind::Pictures) {
        for (int r = 1; r <= n; ++r) {
            res.rows[std::size_t(r - 1)] = RowEnd::Skipped;
            if (env.progress) env.progress(r, n);
        }
        res.committed = true;
        return res;
    }

    db::Run run = fun_ml::open_run(target_file(shell, kind), kRunName);
    if (!run.active()) {
        saving::show_database_error(kFailedTitle, QStringLiteral("没有导入数据"),
                                    saving::DatabaseError{run.error(), 0});
        res.failure = run.error();
        return res;
    }

    std::vector<saving::SaveOutcome> saved;
    saved.reserve(std::size_t(n));
    for (int r = 1; r <= n; ++r) {
        saving::SaveOutcome outcome = save_row(s, kind, rows[std::size_t(r - 1)], column_count, r);
        RowEnd& end = res.rows[std::size_t(r - 1)];
        if (outcome.result == SaveResult::Failed) {
            end = RowEnd::Failed;
            run.rollback();
            const QString cause = s.cause.isEmpty() ? QString() : QStringLiteral("（") + s.cause + QStringLiteral("）");
            stop(res, r,
                 QStringLiteral("第%1行没有保存%2，导入已停止，本次导入的%3行已全部撤销")
                     .arg(r)
                     .arg(cause)
                     .arg(res.saved_count));
            break;
        }
        if (outcome.result == SaveResult::Refused) {
            end = RowEnd::Refused;
            ++res.refused_count;
        } else {
            end = RowEnd::Saved;
            ++res.saved_count;
            if (outcome.list_change == saving::ListChange::Append) ++s.saved_lines;
            saved.push_back(std::move(outcome));
        }
        if (env.progress) env.progress(r, n);
    }

    if (res.failed_row == 0) {
        const QString mail_failure = s.records.write_outbox();
        if (mail_failure.isEmpty() && run.commit()) {
            res.committed = true;
            res.saved = std::move(saved);
        } else {
            if (!mail_failure.isEmpty()) run.rollback();
            res.failure = mail_failure.isEmpty() ? run.error() : mail_failure;
            saving::show_database_error(kFailedTitle, QStringLiteral("导入的数据没有保存，本次导入已全部撤销"),
                                        saving::DatabaseError{res.failure, 0});
        }
    }
    if (!res.committed) {
        // Nothing of the run is stored: a row counted as saved was undone with it.
        res.saved_count = 0;
    }
    return res;
}

}  // namespace import_run
