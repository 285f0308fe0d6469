/*
 * Answers a double click on an entry cell: the cell is filled directly, the pick list is opened
 * for it, or a notice says why neither happens. Text1_DblClick looks the current window up in the
 * branch table, applies the mode gate and runs the branch, which chooses by sub-page, field
 * caption and cell position. Branches share the shell state and the entry panel through Context,
 * whose callbacks for the pick list, the status line and the series combo may be unset. Each
 * branch returns an End, and with Finish the dispatcher empties status panel 9. A branch that has
 * written "打开" there and then returns Quit must therefore empty it first.
 */
#include "quickentry/quick_entry.h"

#include "data/db_files.h"
#include "data/file_helpers.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/record_tables.h"
#include "data/value_lists.h"
#include "inspection/captions.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "startup/rights.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace quick_entry {

namespace {

// Carriage return. Two in a row separate the paragraphs of a notice, so the parts "a" and "b"
// become "a", CR, CR, "b".
const QChar kCr(13);

// How a branch ended. Finish lets Text1_DblClick empty panel 9 afterwards; Quit leaves the panel
// as the branch left it. Quit is not always a refusal: a date or a single archive value is written
// to its cell and still ends with Quit.
enum class End { Finish, Quit };

QString paragraphs(const QStringList& parts)
{
    return parts.join(QString(kCr) + kCr);
}

// Panel 9 has no store of its own here: its text is shell.command_path. That is set before the
// callback runs, so a listener that redraws from the shell sees the new text.
void set_panel9(Context& ctx, const QString& text)
{
    ctx.shell.command_path = text;
    if (ctx.status_changed) ctx.status_changed();
}

void notice(const QString& text, int timeout_ms, const QString& caption = QString())
{
    dialogs::notice(text, dialogs::None, timeout_ms, caption);
}

// The branches compare field names with this result, not with the raw caption, so a new field test
// has to use the form that field_of_caption returns.
QString field_of(const Context& ctx, int index)
{
    return entry::field_of_caption(ctx.panel.caption(index));
}

// The pick list for the double-clicked cell; panel 9 reads "打开" while it is up.
End pick_list(Context& ctx, bool archive_flag = false)
{
    // "打开" stays in panel 9 when this returns. The Finish below makes the dispatcher clear it, so
    // a caller that turns the result into Quit would have to clear the panel itself.
    set_panel9(ctx, QStringLiteral("打开"));
    ctx.shell.offer_customers = archive_flag;
    if (ctx.open_pick_list) ctx.open_pick_list(archive_flag);
    ctx.shell.offer_customers = false;  // one-shot, whether the pick list took it or not
    return End::Finish;
}

// The pick list when the field has a value list; a read that failed counts as none.
End value_list_check(Context& ctx, const QString& field)
{
    // A field without values is refused before panel 9 is touched, which is why Quit needs no
    // clearing here. The notice stays for 3000 ms, three seconds.
    const db::RowSet rows = value_lists::series_name_list(field);
    if (rows.failed() || rows.isEmpty()) {
        notice(no_base_data_text(), 3000, QStringLiteral("快捷录入无基础数据"));
        return End::Quit;
    }
    return pick_list(ctx);
}

// Only a series of the series list names a table that may be probed; any
// other text counts as a series without rows.
bool series_has_rows(const QString& series)
{
    // The name has to equal an entry of the series list before rows_exist is called with it. An
    // empty list leaves known false, and the && then skips the probe altogether.
    const db::RowSet list = fun_ml::series_list();
    bool known = false;
    for (int r = 0; r < list.recordCount() && !known; ++r) known = list.text(0, r) == series;
    return known && accessfield::rows_exist(series, QStringLiteral("档案目录"));
}

// Panel 9 reads "打开" just while the folder chooser is up. The result is written without a test, so
// an empty one overwrites what the cell held.
End folder_into_cell(Context& ctx, int index)
{
    set_panel9(ctx, QStringLiteral("打开"));
    const QString folder = fun_ml::browse_folder();
    set_panel9(ctx, QString());
    ctx.panel.set_text(index, folder);  // a cancelled chooser empties the cell
    return End::Finish;
}

// ---- Choosing files ----------------------------------------------------------------

// What the file chooser gave. Nothing chosen (its box shown) and a shortcut
// have emptied panel 9 and end the branch by quitting.
struct Files {
    // Nothing is the default, so a Files returned early needs no further setting. For Nothing and
    // Shortcut the other members stay empty; path is filled for One alone.
    enum Kind { Nothing, Shortcut, One, Several } kind = Nothing;
    QString path;       // One: the full path
    QString folder;     // the folder of the files
    QStringList names;  // the file names
};

// Runs the chooser and sorts its answer into the four kinds. For One and Several panel 9 still
// reads "打开" on return, so the caller must either return Finish or empty the panel before it
// quits.
Files choose_files(Context& ctx, const QString& filter, const QString& folder, const QString& nothing_chosen)
{
    Files f;
    set_panel9(ctx, QStringLiteral("打开"));
    const QString result = fun_ml::file_dialog_multi(QStringLiteral("导入文件名称"), filter, folder);
    if (result.isEmpty()) {
        dialogs::message(nothing_chosen, QString(), dialogs::Question);
        set_panel9(ctx, QString());
        return f;
    }
    // Several files arrive as one text parted by NUL characters, the folder first. "D:\p", NUL,
    // "a.jpg", NUL, "b.jpg" splits into three pieces: folder "D:\p" and names a.jpg and b.jpg. A
    // single file has no NUL, gives one piece and is handled below as a full path.
    const QStringList pieces = result.split(QChar(0));
    if (pieces.size() > 1) {
        f.kind = Files::Several;
        f.folder = pieces.first();
        f.names = pieces.mid(1);
        return f;
    }
    const QFileInfo info(result);
    // The ending is compared without regard to letter case, so "x.LNK" counts as a shortcut too.
    if (info.suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) == 0) {
        set_panel9(ctx, QString());
        f.kind = Files::Shortcut;
        return f;
    }
    f.kind = Files::One;
    f.path = result;
    f.folder = info.path();
    f.names = {info.fileName()};
    return f;
}

// The refusal of several files where one is wanted: its box, panel 9 emptied.
End only_one(Context& ctx, const QString& text)
{
    dialogs::message(text, QString(), dialogs::Question);
    set_panel9(ctx, QString());
    return End::Quit;
}

// A picture as stored: relative to the program folder when it lies inside it
// ("\picture\a.jpg"), else its full path.
QString stored_picture(const QString& path)
{
    // stored_inside gives no value for a path outside the program folder, and value_or then keeps
    // the full path. The archive pictures do not use this fallback: they refuse such a folder.
    return paths::stored_inside(paths::program_folder(), path).value_or(path);
}

QString picture_folder()
{
    return paths::in_program_folder(QStringLiteral("picture"));
}

// The operator's name into the cell, which turns read-only.
End stamp_operator(Context& ctx, int index)
{
    ctx.panel.set_text(index, ctx.shell.operator_name);
    // The lock keeps the stamped name from being typed over. The audit stamps that toggle do not
    // come through here, because they must stay changeable.
    ctx.panel.set_locked(index, true);
    return End::Finish;
}

const QString kNoRight = QStringLiteral("你没有操作权限");

// ---- 顾客名称 ---------------------------------------------------------------------

End customer(Context& ctx, int index)
{
    const QString field = field_of(ctx, index);
    // Decided by position, not by caption: cell 3 is offered its value list, and any other cell
    // gets a notice naming its field.
    if (index == 3) return value_list_check(ctx, field);
    notice(field + QStringLiteral("需用户自行设置并手工录入"), 3000);
    return End::Finish;
}

// ---- 产品要求 ---------------------------------------------------------------------

End product_require(Context& ctx, int index)
{
    const QString field = field_of(ctx, index);
    // These two fields are left alone without a notice. Finish still empties panel 9.
    if (field == QStringLiteral("序号") || field == QStringLiteral("系列")) return End::Finish;
    if (field == QStringLiteral("顾客名称")) {
        if (accessfield::rows_exist(QString(), QStringLiteral("顾客名称"))) return pick_list(ctx);
        notice(QStringLiteral("需在【系统设置→顾客名称】中添加记录后才能调用"), 3000,
               QStringLiteral("顾客名称添加提示"));
        return End::Quit;
    }
    if (field == QStringLiteral("名称") || field == ctx.shell.drawing_number_caption) {
        // An unset callback counts as an empty combo, which leads to the refusal below instead of
        // a call through an empty function.
        const int entries = ctx.series_count ? ctx.series_count() : 0;
        const QString chosen = ctx.series_text ? ctx.series_text() : QString();
        const QString series = ctx.panel.text(1);
        // Cell 1 holds the series of the row and has to match the combo. With "A" in the combo and
        // "B" in cell 1 the click is refused, so names of one series are not offered for a row of
        // another.
        if (entries <= 0 || chosen != series) {
            notice(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), 3000);
            return End::Quit;
        }
        // The flag tells the pick list to offer the archive entries of the series instead of a
        // value list of the field's name.
        if (series_has_rows(series)) return pick_list(ctx, true);
        notice(QStringLiteral("本处调用【记录管理→项目设置→档案目录】对应系列名称和图号"), 3000,
               QStringLiteral("记录添加提示"));
        return End::Quit;
    }
    if (field == QStringLiteral("文件夹路径")) return folder_into_cell(ctx, index);
    return value_list_check(ctx, field);
}

// ---- 颜色设置 ---------------------------------------------------------------------

End colour(Context& ctx, int index)
{
    // Cells 1 to 4 carry a colour. A click on cell 0 or 5 opens no chooser.
    if (index < 1 || index > 4) return End::Finish;
    set_panel9(ctx, QStringLiteral("打开"));
    const std::optional<int> chosen = dialogs::current().choose_colour(0);
    set_panel9(ctx, QString());
    // A cancelled chooser gives no value, and the background then stays as well.
    if (chosen) ctx.panel.set_background(index, *chosen);  // the text stays as it is
    return End::Finish;
}

// ---- 数据记录 ---------------------------------------------------------------------

QString open_drawing(const Context& ctx)
{
    return fun_ml::status_panel_value(ctx.shell.drawing_panel());
}

// The audit stamp of a record toggles the operator's name. Who entered the
// record is read from the stored record, not from the cells on screen.
End record_audit(Context& ctx, int index)
{
    // The right is asked before the mode is compared, so right_check runs in every mode that gets
    // here. Both must hold, and either failure shows the same notice.
    const bool granted = fun_ml::right_check(ctx.shell);
    if (!granted || ctx.shell.mode != EntryMode::Audit) {
        notice(kNoRight, 1200);
        return End::Quit;
    }
    // The stored record is looked up by the open drawing and two key parts. An unset callback or a
    // shorter key yields an empty record, and audit_right_check still decides on that.
    const QStringList key = ctx.picked_record_key ? ctx.picked_record_key() : QStringList();
    const db::RowSet stored =
        key.size() < 2 ? db::RowSet() : record_table::stored_record(open_drawing(ctx), key.at(0), key.at(1));
    fun_ml::AuditRecord record{stored.fieldNames(), {}};
    for (int f = 2; f < stored.fieldCount() && !stored.isEmpty(); ++f) record.entry_cells << stored.text(f, 0);
    if (!fun_ml::audit_right_check(ctx.shell, record)) {
        notice(kNoRight, 1200);
        return End::Quit;
    }
    // An empty cell takes the operator's name; a filled one is emptied, whichever name it held. A
    // second click thus takes the stamp back.
    ctx.panel.set_text(index, ctx.panel.text(index).isEmpty() ? ctx.shell.operator_name : QString());
    return End::Finish;
}

// The conclusion: the picked text after the cells out of tolerance before it.
End record_conclusion(Context& ctx, int index)
{
    // Emptied first, so that the text read back at the end is what the pick list wrote. If the
    // field has no value list, the cell stays empty.
    ctx.panel.set_text(index, QString());
    // Cells before this one whose background is not white count as out of tolerance; the colour is
    // the mark, and no value is compared again here. A changed rule for colouring cells therefore
    // changes this text too.
    QStringList out;
    for (int i = 0; i < index; ++i)
        if (ctx.panel.background(i) != entry::kWhite)
            out << ctx.panel.caption(i) + QLatin1Char('=') + ctx.panel.text(i);
    // The pick list must have written its choice by the time this returns, since the cell is read
    // straight afterwards. A pick list that returned before the choice would lose the text joined
    // below.
    const End end = value_list_check(ctx, QStringLiteral("结论"));
    if (end == End::Quit) return end;
    // With the cell "外径" at 10.5 coloured and "不合格" picked, the cell reads "外径=10.5，以上数据超差，不合格".
    // Without coloured cells the picked text stands alone.
    if (!out.isEmpty())
        ctx.panel.set_text(index,
                           out.join(QLatin1Char(',')) + QStringLiteral("，以上数据超差，") + ctx.panel.text(index));
    return end;
}

// Whether the series' archive table has the column: a name that is no column
// would be read as a text of its own.
bool archive_column_holds(const QString& series, const QString& column)
{
    // The series is checked against the list before its name goes to table_field_list as a table
    // name. An unknown series ends here without reading any table.
    const db::RowSet list = fun_ml::series_list();
    bool known = false;
    for (int r = 0; r < list.recordCount() && !known; ++r) known = list.text(0, r) == series;
    if (!known) return false;
    const auto fields = accessfield::table_field_list(fun_ml::system_db_path(), series);
    // A field list that could not be read counts as not holding the column.
    return fields && fields->names.contains(column);
}

// A header or footer field without rule of its own: its value list, else the
// values of the archive column of that name for the open drawing.
End record_values(Context& ctx, int index, const QString& field)
{
    // The value list has precedence: when it has rows, the archive is not read. A failed read is
    // treated like an empty list and falls through to the archive.
    const db::RowSet list = value_lists::series_name_list(field);
    if (!list.failed() && !list.isEmpty()) return pick_list(ctx);
    const db::RowSet values = archive_column_holds(ctx.shell.current_series, field)
                                  ? accessfield::field_choice_rows(QStringLiteral("档案目录"), field, open_drawing(ctx),
                                                                   ctx.shell.read_context())
                                  : db::RowSet();
    if (values.failed() || values.isEmpty()) {
        notice(no_base_data_text(), 3000, QStringLiteral("快捷录入无基础数据"));
        return End::Quit;
    }
    // A single value leaves nothing to choose, so it goes straight into the cell. Panel 9 has not
    // been touched on this path, which is why Quit is enough.
    if (values.recordCount() == 1) {
        ctx.panel.set_text(index, values.text(0, 0));
        return End::Quit;
    }
    // Two or more values: the flag makes the pick list offer the archive column, not the value
    // list just found empty.
    return pick_list(ctx, true);
}

// Header and footer cells of a record. Fields with a rule of their own are tested first, and what
// remains goes to record_values. The order matters where a test is broad, as with the dates.
End record_field(Context& ctx, int index, const QString& field)
{
    if (field == QStringLiteral("顾客名称")) {
        if (accessfield::rows_exist(QString(), QStringLiteral("顾客名称"))) return pick_list(ctx);
        notice(QStringLiteral("需在【系统设置→顾客名称】中添加记录后才能调用，也可手工录入"), 3000,
               QStringLiteral("顾客名称添加提示"));
        return End::Quit;
    }
    if (field == ctx.shell.drawing_number_caption) {
        ctx.panel.set_text(index, open_drawing(ctx));
        return End::Finish;
    }
    if (field == QStringLiteral("时间")) {
        ctx.panel.set_text(index, wallclock::now().toString(QStringLiteral("hh:mm:ss")));
        return End::Finish;
    }
    if (field == QStringLiteral("文件夹路径")) return folder_into_cell(ctx, index);
    if (field == QStringLiteral("录入")) {
        ctx.panel.set_text(index, ctx.shell.operator_name);
        return End::Finish;
    }
    if (field == QStringLiteral("审核")) return record_audit(ctx, index);
    if (field == QStringLiteral("结论")) return record_conclusion(ctx, index);
    // Matches any field that contains 日期, such as "检验日期", and so stands after the exact names. The
    // fixed pattern writes 5 March 2024 as "2024-03-05" whatever the system's locale, unlike the
    // date in 档案目录.
    if (field.contains(QStringLiteral("日期"))) {
        ctx.panel.set_text(index, wallclock::today().toString(QStringLiteral("yyyy-MM-dd")));
        return End::Quit;
    }
    return record_values(ctx, index, field);
}

// The column counts of the shell decide whether the index lies in the header, the items or the
// footer, so they must match the panel on screen. A cell outside these regions does nothing.
End record_window(Context& ctx, int index)
{
    const QString field = field_of(ctx, index);
    // In mode 审核 only the 审核 cell reacts.
    if (ctx.shell.mode == EntryMode::Audit && field != QStringLiteral("审核")) return End::Quit;
    switch (entry::record_cell(ctx.shell.column_counts, index)) {
        case entry::RecordCell::Header:
        case entry::RecordCell::Footer:
            return record_field(ctx, index, field);
        case entry::RecordCell::Item:
            if (!field.startsWith(QStringLiteral("▲"))) {
                notice(QStringLiteral("数据录入区数字不支持快速录入"), 1800);
                return End::Finish;
            }
            // The list is named after the caption without its marks: "▲A0(0,0" looks up the list
            // "A". Item cells without a leading "▲" take typed numbers and were refused above.
            return value_list_check(ctx, QString(field).remove(QStringLiteral("▲")).remove(QStringLiteral("0(0,0")));
        case entry::RecordCell::Outside:
            break;
    }
    return End::Finish;
}

// ---- 项目设置 ---------------------------------------------------------------------

End archive_pictures(Context& ctx, int index)
{
    const Files f = choose_files(ctx, QStringLiteral("图片文件(*.jpg),*.ico,*.bmp,*.gif)|*.jpg;*.ico;*.bmp;*.gif"),
                                 picture_folder(), QStringLiteral("没有加载图片"));
    if (f.kind == Files::Nothing || f.kind == Files::Shortcut) return End::Quit;
    ctx.panel.set_text(index, f.names.join(QLatin1Char(';')));
    const std::optional<QString> folder = paths::stored_inside(paths::program_folder(), f.folder);
    if (!folder) {
        notice(QStringLiteral("图片需存放在程序安装图片文件夹内"), 1200);
        set_panel9(ctx, QString());
        return End::Quit;
    }
    // The folder belongs in the cell 图片路径, searched from the last entry cell downwards. The first
    // hit ends the search, so of two such cells the one with the higher index is written.
    for (int i = ctx.shell.entry_cell_count - 1; i >= 0; --i) {
        if (field_of(ctx, i) != QStringLiteral("图片路径")) continue;
        ctx.panel.set_text(i, *folder);
        break;
    }
    return End::Finish;
}

// A cancelled chooser and a folder outside the program folder are treated alike: the same notice,
// and the cell keeps its text. What is stored is the form that stored_inside returns.
End archive_picture_folder(Context& ctx, int index)
{
    set_panel9(ctx, QStringLiteral("打开"));
    const QString chosen = fun_ml::browse_folder();
    set_panel9(ctx, QString());
    const std::optional<QString> folder =
        chosen.isEmpty() ? std::nullopt : paths::stored_inside(paths::program_folder(), chosen);
    if (!folder) {
        notice(QStringLiteral("图片需存放在程序安装图片文件夹内"), 1200);
        return End::Quit;
    }
    ctx.panel.set_text(index, *folder);
    return End::Finish;
}

// The audit stamp of an archive row toggles the operator's name.
End archive_audit(Context& ctx, int index)
{
    const bool granted = fun_ml::right_check(ctx.shell);
    if (!granted || ctx.shell.mode != EntryMode::Audit) {
        notice(kNoRight, 1200);
        return End::Quit;
    }
    fun_ml::AuditRecord record;
    // Unlike record_audit, the row is judged by the cells on screen. Header and cell are appended
    // together, so the same position in both lists belongs to the same field.
    for (int i = 0; i < ctx.panel.count(); ++i) {
        record.list_headers << field_of(ctx, i);
        record.entry_cells << ctx.panel.text(i);
    }
    if (!fun_ml::audit_right_check(ctx.shell, record)) {
        notice(kNoRight, 1200);
        return End::Quit;
    }
    ctx.panel.set_text(index, ctx.panel.text(index).isEmpty() ? ctx.shell.operator_name : QString());
    return End::Finish;
}

// The cell is emptied before the chooser opens. No choice, a shortcut or several files therefore
// leave it empty, not with the earlier picture.
End item_picture(Context& ctx, int index)
{
    ctx.panel.set_text(index, QString());
    const Files f = choose_files(ctx, QStringLiteral("图片文件(*.jpg),*.bmp)|*.jpg;*.bmp"), picture_folder(),
                                 QStringLiteral("未加载图片，也可录入文字以便调用"));
    if (f.kind == Files::Nothing || f.kind == Files::Shortcut) return End::Quit;
    if (f.kind == Files::Several) return only_one(ctx, QStringLiteral("只能选取一张图片"));
    ctx.panel.set_text(index, stored_picture(f.path));
    return End::Finish;
}

// Cell 0 never reacts. The sub-page is tested before the field because the same field differs by
// page: 审核 toggles in 档案目录 but is stamped and locked in 检验项目.
End check_set(Context& ctx, int index)
{
    if (index < 1) return End::Finish;
    const QString field = field_of(ctx, index);
    if (ctx.shell.sub_page == QStringLiteral("档案目录")) {
        if (field == QStringLiteral("系列")) {
            ctx.panel.set_text(index, ctx.series_text ? ctx.series_text() : QString());
            return End::Finish;
        }
        if (field == QStringLiteral("顾客名称")) {
            if (accessfield::rows_exist(QString(), QStringLiteral("顾客名称"))) return pick_list(ctx);
            notice(QStringLiteral("需在【系统设置→顾客名称】中添加记录后才能调用，或手工录入"), 3000,
                   QStringLiteral("顾客名称添加提示"));
            return End::Quit;
        }
        if (field == QStringLiteral("图片")) return archive_pictures(ctx, index);
        if (field == QStringLiteral("图片路径")) return archive_picture_folder(ctx, index);
        if (field == QStringLiteral("日期")) {
            // Uses the short date format of the default locale, so the text differs between
            // machines with different settings.
            ctx.panel.set_text(index, QLocale().toString(wallclock::today(), QLocale::ShortFormat));
            return End::Finish;
        }
        if (field == QStringLiteral("录入")) return stamp_operator(ctx, index);
        if (field == QStringLiteral("审核")) return archive_audit(ctx, index);
        return value_list_check(ctx, field);
    }
    if (ctx.shell.sub_page == QStringLiteral("检验项目")) {
        if (field == QStringLiteral("录入")) return stamp_operator(ctx, index);
        if (field == QStringLiteral("审核")) {
            if (fun_ml::right_check(ctx.shell)) return stamp_operator(ctx, index);
            set_panel9(ctx, QString());
            return End::Quit;
        }
        // These fields hold numbers typed by hand. They must be caught before value_list_check,
        // which would otherwise show the notice about missing base data.
        static const QStringList typed = {QStringLiteral("基准值"), QStringLiteral("上偏差"), QStringLiteral("下偏差"),
                                          QStringLiteral("上内控"), QStringLiteral("下内控")};
        if (typed.contains(field)) {
            notice(QStringLiteral("此处手工录入数值"), 1200);
            return End::Finish;
        }
        if (field == QStringLiteral("自定义")) return item_picture(ctx, index);
        return value_list_check(ctx, field);
    }
    return End::Finish;
}

// ---- 报告设置 ---------------------------------------------------------------------

// Whether a chosen file's folder is the program's Template folder itself.
bool in_template_folder(const QString& folder)
{
    // canonicalPath resolves links and ".." and is empty for a folder that does not exist. Without
    // the isEmpty test a missing Template folder would equal any other missing folder. Subfolders
    // of Template do not pass, since the two paths must be equal.
    const QString templates = QDir(paths::in_program_folder(QStringLiteral("Template"))).canonicalPath();
    return !templates.isEmpty() && QDir(folder).canonicalPath() == templates;
}

End template_list(Context& ctx, int index, const QString& field)
{
    const QString series = ctx.series_text ? ctx.series_text() : QString();
    // Stands before the field tests, so without any series even the remark field shows this
    // notice.
    if ((ctx.series_count ? ctx.series_count() : 0) <= 0) {
        notice(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), 3000);
        return End::Quit;
    }
    if (field == QStringLiteral("系列")) {
        ctx.panel.set_text(index, series);
        return End::Finish;
    }
    const bool name = field == QStringLiteral("名称");
    if (name || field == ctx.shell.drawing_number_caption) {
        // Names and drawing numbers belong to one series, so the series in cell 1 has to match the
        // combo first. Clicking the field 系列 copies the combo's series into its cell and fulfils
        // this.
        if (ctx.panel.text(1) != series) {
            dialogs::message(QStringLiteral("请先选定系列"), QString(), dialogs::None);
            return End::Quit;
        }
        if (series_has_rows(series)) return pick_list(ctx);
        notice(name ? QStringLiteral("名称无数据：【记录管理→项目设置→档案目录】添加可调用")
                    : QStringLiteral("图号无数据：【记录管理→检验项目→档案目录】添加可调用"),
               3000);
        return End::Quit;
    }
    if (field == QStringLiteral("报告模板")) {
        // Emptied before the chooser opens, so each refusal below leaves no earlier template in
        // the cell.
        ctx.panel.set_text(index, QString());
        const Files f =
            choose_files(ctx, QStringLiteral("word文件(*.docx)|*.docx"),
                         paths::in_program_folder(QStringLiteral("Template")), QStringLiteral("没有选取报告模板"));
        if (f.kind == Files::Nothing || f.kind == Files::Shortcut) return End::Quit;
        if (f.kind == Files::Several) return only_one(ctx, QStringLiteral("只能选取一个模板"));
        // Only the file name is stored: the report and 空格定位 look for it in
        // the Template folder, so a file elsewhere is refused here at once.
        if (!in_template_folder(f.folder)) {
            dialogs::message(f.names.first() + QStringLiteral("需保存在Template文件夹中"), QString(), dialogs::None);
            set_panel9(ctx, QString());
            return End::Quit;
        }
        ctx.panel.set_text(index, f.names.first());
        return End::Finish;
    }
    notice(QStringLiteral("此处备注需手工录入"), 1500);
    return End::Finish;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Cells of 模板设置. Several depend on the cell to their left or on the template name in cell 1, so
// the order of the cells in the panel is part of these rules.
End template_cells(Context& ctx, int index, const QString& field)
{
    const QString caption = ctx.panel.caption(index);
    if (field == QStringLiteral("报告模板")) return End::Finish;
    if (field == QStringLiteral("行号") || field == QStringLiteral("列号")) {
        notice(caption + QStringLiteral("需手工录入待输入数据所在“") + field + QStringLiteral("”"), 3000);
        return End::Quit;
    }
    if (field == QStringLiteral("类型")) {
        // A new type makes the entries after it stale, so the type and the two cells to its right
        // are emptied before the pick list opens. The has test skips indexes beyond the panel.
        // Cancelling the pick list does not bring the old texts back.
        for (int i : {index + 2, index + 1, index})
            if (ctx.panel.has(i)) ctx.panel.set_text(i, QString());
        return pick_list(ctx);
    }
    if (field == QStringLiteral("数据字段")) {
        const QString template_name = ctx.panel.text(1);
        if (template_name.isEmpty()) {
            notice(QStringLiteral("无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"), 3000);
            return End::Quit;
        }
        // The data fields depend on the series that use the template, so a template without a
        // series in 模板清单 is refused. A failed read counts as no series.
        const db::RowSet series =
            accessfield::template_series_rows(fun_ml::system_db_path(), QStringLiteral("wordreport"), template_name);
        if (series.failed() || series.isEmpty()) {
            dialogs::message(template_name + QStringLiteral("【模板清单】没有查到对应系列"), dialogs::program_caption(),
                             dialogs::Question);
            return End::Quit;
        }
        // The cell to the left must be filled before the fields can be offered; the notice names
        // it by its caption.
        if (ctx.panel.text(index - 1).isEmpty()) {
            notice(QStringLiteral("请录入") + quoted(ctx.panel.caption(index - 1)) + QStringLiteral("后再录入") +
                       quoted(caption) + QStringLiteral("数据"),
                   3000);
            return End::Quit;
        }
        return pick_list(ctx);
    }
    if (field == QStringLiteral("图片")) {
        ctx.panel.set_text(index, QString());
        // A picture is accepted when the cell to the left reads exactly "图片". The cell was emptied
        // just before, so it also loses its path when this test refuses.
        if (ctx.panel.text(index - 1) != QStringLiteral("图片")) {
            notice(ctx.panel.caption(index - 1) + QStringLiteral("定义为图片才可设置"), 1500);
            return End::Quit;
        }
        const Files f = choose_files(ctx, QStringLiteral("图片文件(*.jpg),*.bmp)|*.jpg;*.bmp"), picture_folder(),
                                     QStringLiteral("没有加载图片"));
        if (f.kind == Files::Nothing || f.kind == Files::Shortcut) return End::Quit;
        if (f.kind == Files::Several) return only_one(ctx, QStringLiteral("只能选取一张图片"));
        ctx.panel.set_text(index, stored_picture(f.path));
        return End::Finish;
    }
    if (field == QStringLiteral("备注")) {
        notice(QStringLiteral("此处备注需手工录入"), 1500);
        return End::Finish;
    }
    return value_list_check(ctx, field);
}

End report_set(Context& ctx, int index)
{
    if (index < 1) return End::Finish;
    const QString field = field_of(ctx, index);
    if (ctx.shell.sub_page == QStringLiteral("模板清单")) return template_list(ctx, index, field);
    if (ctx.shell.sub_page == QStringLiteral("模板设置")) return template_cells(ctx, index, field);
    return End::Finish;
}

// ---- 分发邮件 ---------------------------------------------------------------------

const QString kNoBaseData = QStringLiteral("快捷录入无基础数据");

// The mails of 超差数据 are made by the record saver: only their attachments change here.
End program_made_record(Context&)
{
    notice(paragraphs({QStringLiteral("记录由程序自动生成，不能人为增加"), QStringLiteral("只可修改(加附件)，删除记录"),
                       QStringLiteral("【群发数据】可添加和发送邮件")}),
           5000, QStringLiteral("【超差数据】提示"));
    return End::Finish;
}

// The chosen files as full paths joined by ";", in the chooser's order.
End mail_attachments(Context& ctx, int index)
{
    // The old attachments are dropped before the chooser opens, so a new choice replaces them and
    // a cancelled one leaves the cell empty.
    ctx.panel.set_text(index, QString());
    const Files f =
        choose_files(ctx, QStringLiteral("文件(*.*)|*.*"), paths::program_folder(), QStringLiteral("没有选择附件"));
    if (f.kind == Files::Nothing || f.kind == Files::Shortcut) return End::Quit;
    if (f.kind == Files::One) {
        ctx.panel.set_text(index, f.path);
        return End::Finish;
    }
    QStringList full;
    // Each name gets the folder in front: "D:/m" with a.pdf and b.pdf gives
    // "D:/m/a.pdf;D:/m/b.pdf". Whatever reads the cell has to split at the semicolon.
    for (const QString& name : f.names) full << QDir(f.folder).filePath(name);
    ctx.panel.set_text(index, full.join(QLatin1Char(';')));
    return End::Finish;
}

End mail_fields(Context& ctx, int index, const QString& field)
{
    // On 超差数据 the recipients, the subject and the content are refused, while 附件 and 发送状态 go on to
    // the same code as on 群发数据.
    const bool tolerance = ctx.shell.sub_page == QStringLiteral("超差数据");
    if (field == QStringLiteral("收件人") || field == QStringLiteral("抄送")) {
        if (tolerance) return program_made_record(ctx);
        ctx.panel.set_text(index, QString());
        if (accessfield::rows_exist(field, QStringLiteral("mail_man_set"))) return pick_list(ctx);
        notice(QStringLiteral("收件人在【分发邮件→人员管理】添加"), 3000);
        return End::Quit;
    }
    if (field == QStringLiteral("主题") || field == QStringLiteral("内容")) {
        if (tolerance) return program_made_record(ctx);
        return value_list_check(ctx, field);
    }
    if (field == QStringLiteral("附件")) return mail_attachments(ctx, index);
    if (field == QStringLiteral("发送状态")) {
        // The status is written as the text "False", whatever the cell held before.
        ctx.panel.set_text(index, QStringLiteral("False"));
        return End::Finish;
    }
    if (field == QStringLiteral("日期")) return End::Finish;
    return value_list_check(ctx, field);
}

End recipient_fields(Context& ctx, int index, const QString& field)
{
    if (field == QStringLiteral("工作部门")) {
        if (accessfield::rows_exist(field, QStringLiteral("基础资料"))) return pick_list(ctx);
        notice(QStringLiteral("工作部门无数据：在【系统设置→系统基础数据→工作部门】中添加") + kCr + kCr, 3000,
               kNoBaseData);
        return End::Quit;
    }
    if (field == QStringLiteral("收件人姓名") || field == QStringLiteral("收件人邮箱")) {
        notice(QStringLiteral("此处需手工录入数值"), 1200);
        return End::Finish;
    }
    if (field == QStringLiteral("接收数据")) {
        ctx.panel.set_text(index, QString());
        // Asks for 系列, not for the clicked field, because what can be chosen here are series. The
        // cell has been emptied by then, so the refusal leaves it empty.
        if (accessfield::rows_exist(QStringLiteral("系列"), QStringLiteral("基础资料"))) return pick_list(ctx);
        notice(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加") + kCr + kCr, 3000, kNoBaseData);
        return End::Quit;
    }
    if (field == QStringLiteral("备注")) {
        // Only the base data is asked here, not the value lists of the records.
        if (accessfield::rows_exist(field, QStringLiteral("基础资料"))) return pick_list(ctx);
        notice(no_base_data_text(), 3000, kNoBaseData);
        return End::Quit;
    }
    return End::Finish;
}

End mail_man(Context& ctx, int index)
{
    if (index < 1) return End::Finish;
    const QString field = field_of(ctx, index);
    const QString& page = ctx.shell.sub_page;
    if (page == QStringLiteral("超差数据") || page == QStringLiteral("群发数据")) return mail_fields(ctx, index, field);
    if (page == QStringLiteral("人员管理")) return recipient_fields(ctx, index, field);
    return End::Finish;
}

// ---- Refusals ---------------------------------------------------------------------

End base_data(Context&, int)
{
    notice(QStringLiteral("基础数据不支持快捷录入"), 1200);
    return End::Finish;
}

// Gives 表结构设置 a branch without an action: its mode gate still shows the refusal, and in a passing
// mode the click has no effect.
End nothing(Context&, int)
{
    return End::Finish;
}

// ---- Dispatch ---------------------------------------------------------------------

const QString kAddModifyAudit = QStringLiteral("选中【新增/修改/审核】才启用快捷录入");
const QString kAddModify = QStringLiteral("选中【新增/修改】才启用快捷录入");

// One row of the dispatch table: the window it serves, the notice of its mode gate and the branch
// to run. run is called without a test and must not be null.
struct Branch {
    QString window;
    QString refusal;  // empty: no mode gate
    End (*run)(Context&, int);
};

// Built on the first call and kept. The first row whose window matches is used, so a second row
// for the same window would never run; a new window needs a row here to react at all.
const std::vector<Branch>& branches()
{
    static const std::vector<Branch> table = {
        {QStringLiteral("系统基础数据"), kAddModifyAudit, base_data},
        {QStringLiteral("顾客名称"), kAddModify, customer},
        {QStringLiteral("产品要求"), kAddModify, product_require},
        {QStringLiteral("颜色设置"), QString(), colour},
        {QStringLiteral("数据记录"), kAddModifyAudit, record_window},
        {QStringLiteral("项目设置"), kAddModifyAudit, check_set},
        {QStringLiteral("表结构设置"), kAddModify, nothing},
        {QStringLiteral("报告设置"), kAddModify, report_set},
        {QStringLiteral("记录基础数据"), kAddModify, base_data},
        {QStringLiteral("分发邮件"), kAddModify, mail_man},
    };
    return table;
}

// The gate passes in 新增, 修改 and 审核, also where the notice names only two.
bool mode_passes(const ShellState& shell)
{
    // The gate compares the operation's text in current_operation, while the audit branches
    // compare shell.mode. These are two fields of the shell, and a new mode has to be considered
    // in both.
    const QString& mode = shell.current_operation;
    return mode == QStringLiteral("新增") || mode == QStringLiteral("修改") || mode == QStringLiteral("审核");
}

}  // namespace

QString no_base_data_text()
{
    return paragraphs({QStringLiteral("局部数据在相应基础数据表添加数据"),
                       QStringLiteral("全局数据在系统基础数据表添加数据"), QStringLiteral("也可手工录入")});
}

void Text1_DblClick(Context& ctx, int index)
{
    // Set before the branch runs, because the pick list finds its cell through shell.focused_cell.
    // It is also set when the gate refuses or no branch matches.
    ctx.shell.focused_cell = index;
    End end = End::Finish;
    for (const Branch& b : branches()) {
        if (b.window != ctx.shell.window_name) continue;
        if (!b.refusal.isEmpty() && !mode_passes(ctx.shell)) {
            notice(b.refusal, 1200);
            end = End::Quit;
        } else {
            end = b.run(ctx, index);
        }
        break;
    }
    // A window without a row keeps the initial Finish, so panel 9 is emptied there too. A refusal
    // by the mode gate is a Quit and leaves the panel's text standing.
    if (end == End::Finish) set_panel9(ctx, QString());
}

}  // namespace quick_entry
