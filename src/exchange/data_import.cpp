/*
 * Leads from the import command to the import window through a row of gates: window, mode, right,
 * file choice, file kind and a trial opening of the workbook. A gate that fails ends the command
 * with false before open_window is reached. Once one file has been accepted, its path, a fresh key
 * holder and the reader version are written to the shell, and that is how they travel to the
 * import window.
 */
#include "exchange/data_import.h"

#include "data/file_helpers.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/xls_reader.h"
#include "platform/sheets/workbook_crypto.h"
#include "platform/sheets/xlsx_reader.h"
#include "startup/rights.h"

namespace data_import {

namespace {

const QString kNotSupported = QStringLiteral("不支持数据导入");
const QString kErrorTitle = QStringLiteral("导入错误提示");

// The workbook is opened by the reader of its kind; the reader's error, or empty.
// The key of an encrypted .xlsx is kept in keys.
QString probe(const QString& path, const QString& extension, workbook_crypto::Keys& keys)
{
    // Only .xlsx gets the limits and the key holder. The opened workbook is dropped at once, so
    // what outlasts the probe is the error text and whatever the reader put into keys.
    if (extension == QStringLiteral("xlsx")) return xlsx_reader::Workbook::open(path, xlsx_reader::kLimits, &keys).error;
    return xls_reader::Workbook::open(path).error;
}

}  // namespace

// The refusal names the place that cannot import: the sub-page on 分发邮件, else the window. 分发邮件 with
// 超差数据 gives 超差数据不支持数据导入, while its other sub-pages give an empty text and pass.
QString window_refusal(const QString& window, const QString& sub_page)
{
    static const QStringList kImporting = {QStringLiteral("系统基础数据"), QStringLiteral("顾客名称"),
                                           QStringLiteral("产品要求"),     QStringLiteral("数据记录"),
                                           QStringLiteral("项目设置"),     QStringLiteral("表结构设置"),
                                           QStringLiteral("报告设置"),     QStringLiteral("记录基础数据")};
    if (kImporting.contains(window)) return {};
    if (window == QStringLiteral("分发邮件")) {
        if (sub_page == QStringLiteral("超差数据")) return sub_page + kNotSupported;
        return {};
    }
    return window + kNotSupported;
}

Road spreadsheet_road(SpreadsheetEnvironment& env)
{
    return {kReaderVersion, env.wps_answers(), kAllFilter};
}

bool data_import(ShellState& shell, SpreadsheetEnvironment& env, const std::function<void(ShellState&)>& open_window)
{
    const QString refusal = window_refusal(shell.window_name, shell.sub_page);
    if (!refusal.isEmpty()) {
        dialogs::notice(refusal, dialogs::None, 1800);
        return false;
    }
    if (shell.current_operation != QStringLiteral("新增")) {
        dialogs::notice(QStringLiteral("仅新增可导入数据"), dialogs::None, 1000);
        return false;
    }
    // A missing right also clears the command path, which the other refusals leave as it is.
    if (!fun_ml::right_check(shell)) {
        shell.command_path.clear();
        return false;
    }

    const Road road = spreadsheet_road(env);
    const QString chosen = fun_ml::file_dialog_multi(QStringLiteral("导入文件名称"), road.filter);
    if (chosen.isEmpty()) {
        dialogs::message(QStringLiteral("没有选择文件。"), QString(), dialogs::Question);
        return false;
    }
    // A NUL inside the returned text is taken as the separator of several picked files, and the
    // import handles one.
    if (chosen.contains(QChar(0))) {
        dialogs::message(QStringLiteral("只能选择一个excel文件"), QString(), dialogs::Question);
        return false;
    }
    const QString extension = fun_ml::file_name_part(chosen).toLower();
    if (road.wps && extension == QStringLiteral("xlsx")) {
        dialogs::message(QStringLiteral("WPS只能导入扩展名为.csv，.xls文件中数据"), kErrorTitle, dialogs::None);
        return false;
    }

    // These fields are set before the probe because the probe fills the key holder stored here. A
    // failed probe leaves them set, but open_window is then not called.
    shell.import_file = chosen;
    shell.import_keys = std::make_shared<workbook_crypto::Keys>();
    shell.spreadsheet_version = QString::number(road.version);

    // Other kinds, .csv among them, skip the probe and are first read by the import window.
    if (extension == QStringLiteral("xlsx") || extension == QStringLiteral("xls")) {
        const QString cause = probe(chosen, extension, *shell.import_keys);
        if (!cause.isEmpty()) {
            // An .xls is read by the program itself: its refusal is its cause alone.
            const QString text =
                extension == QStringLiteral("xlsx")
                    ? QStringLiteral("请将excel文件另存为扩展名为.xls,.csv后再导入") + QStringLiteral("\r\r") + cause
                    : cause;
            dialogs::message(text, kErrorTitle, dialogs::None);
            return false;
        }
    }
    if (open_window) open_window(shell);
    return true;
}

}  // namespace data_import
