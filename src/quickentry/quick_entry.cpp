#include "quickentry/quick_entry.h"

#include "data/file_helpers.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "data/value_lists.h"
#include "inspection/captions.h"
#include "platform/dialogs.h"

#include <QStringList>

namespace quick_entry {

namespace {

const QChar kCr(13);

enum class End { Finish, Quit };

QString paragraphs(const QStringList& parts)
{
    return parts.join(QString(kCr) + kCr);
}

void set_panel9(Context& ctx, const QString& text)
{
    ctx.shell.command_path = text;
    if (ctx.status_changed) ctx.status_changed();
}

void notice(const QString& text, int timeout_ms, const QString& caption = QString())
{
    dialogs::notice(text, dialogs::None, timeout_ms, caption);
}

QString field_of(const Context& ctx, int index)
{
    return entry::field_of_caption(ctx.panel.caption(index));
}

// The pick list for the double-clicked cell; panel 9 reads "打开" while it is up.
End pick_list(Context& ctx, bool archive_flag = false)
{
    set_panel9(ctx, QStringLiteral("打开"));
    ctx.shell.offer_customers = archive_flag;
    if (ctx.open_pick_list) ctx.open_pick_list(archive_flag);
    ctx.shell.offer_customers = false;  // one-shot, whether the pick list took it or not
    return End::Finish;
}

// The pick list when the field has a value list; a read that failed counts as none.
End value_list_check(Context& ctx, const QString& field)
{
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
    const db::RowSet list = fun_ml::series_list();
    bool known = false;
    for (int r = 0; r < list.recordCount() && !known; ++r) known = list.text(0, r) == series;
    return known && accessfield::rows_exist(series, QStringLiteral("档案目录"));
}

End folder_into_cell(Context& ctx, int index)
{
    set_panel9(ctx, QStringLiteral("打开"));
    const QString folder = fun_ml::browse_folder();
    set_panel9(ctx, QString());
    ctx.panel.set_text(index, folder);  // a cancelled chooser empties the cell
    return End::Finish;
}

// ---- 顾客名称 ---------------------------------------------------------------------

End customer(Context& ctx, int index)
{
    const QString field = field_of(ctx, index);
    if (index == 3) return value_list_check(ctx, field);
    notice(field + QStringLiteral("需用户自行设置并手工录入"), 3000);
    return End::Finish;
}

// ---- 产品要求 ---------------------------------------------------------------------

End product_require(Context& ctx, int index)
{
    const QString field = field_of(ctx, index);
    if (field == QStringLiteral("序号") || field == QStringLiteral("系列")) return End::Finish;
    if (field == QStringLiteral("顾客名称")) {
        if (accessfield::rows_exist(QString(), QStringLiteral("顾客名称"))) return pick_list(ctx);
        notice(QStringLiteral("需在【系统设置→顾客名称】中添加记录后才能调用"), 3000,
               QStringLiteral("顾客名称添加提示"));
        return End::Quit;
    }
    if (field == QStringLiteral("名称") || field == ctx.shell.drawing_number_caption) {
        const int entries = ctx.series_count ? ctx.series_count() : 0;
        const QString chosen = ctx.series_text ? ctx.series_text() : QString();
        const QString series = ctx.panel.text(1);
        if (entries <= 0 || chosen != series) {
            notice(QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"), 3000);
            return End::Quit;
        }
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
    if (index < 1 || index > 4) return End::Finish;
    set_panel9(ctx, QStringLiteral("打开"));
    const std::optional<int> chosen = dialogs::current().choose_colour(0);
    set_panel9(ctx, QString());
    if (chosen) ctx.panel.set_background(index, *chosen);  // the text stays as it is
    return End::Finish;
}

// ---- Refusals ---------------------------------------------------------------------

End base_data(Context&, int)
{
    notice(QStringLiteral("基础数据不支持快捷录入"), 1200);
    return End::Finish;
}

End nothing(Context&, int)
{
    return End::Finish;
}

// ---- Dispatch ---------------------------------------------------------------------

const QString kAddModifyAudit = QStringLiteral("选中【新增/修改/审核】才启用快捷录入");
const QString kAddModify = QStringLiteral("选中【新增/修改】才启用快捷录入");

struct Branch {
    QString window;
    QString refusal;  // empty: no mode gate
    End (*run)(Context&, int);
};

const std::vector<Branch>& branches()
{
    static const std::vector<Branch> table = {
        {QStringLiteral("系统基础数据"), kAddModifyAudit, base_data},
        {QStringLiteral("顾客名称"), kAddModify, customer},
        {QStringLiteral("产品要求"), kAddModify, product_require},
        {QStringLiteral("颜色设置"), QString(), colour},
        {QStringLiteral("表结构设置"), kAddModify, nothing},
        {QStringLiteral("记录基础数据"), kAddModify, base_data},
    };
    return table;
}

// The gate passes in 新增, 修改 and 审核, also where the notice names only two.
bool mode_passes(const ShellState& shell)
{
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
    if (end == End::Finish) set_panel9(ctx, QString());
}

}  // namespace quick_entry
