/*
 * Saves a table of texts in the export folder and opens the result for the user. Both workbook
 * writers first pass program_ready, which either clears the way or deals with the case itself, and
 * then share save_and_open. Workbook and CSV alike get their path from export_file, where an empty
 * path means that nothing is to be written. Failures of writing are shown in dialogs here, so the
 * workbook writers return nothing.
 */
#include "exchange/mod_tool.h"

#include "data/file_helpers.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/sys.h"

#include <QDir>
#include <QFileInfo>

namespace mod_tool {

namespace {

const char kNoData[] = "没有要导出的数据";

// Makes a file name of the sheet name, one character for one: "A/B:1" becomes "A_B_1". Only the
// file name is changed; write_xlsx still receives the sheet name as it was given.
QString safe_name(const QString& sheet_name)
{
    QString name = sheet_name;
    for (QChar& ch : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QLatin1Char('_');
    // Replaces the whole run of leading dots, "..x" to "__x", and stops at the first other
    // character, so the dot in "50.2" stays.
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i) name[i] = QLatin1Char('_');
    if (name.isEmpty()) name = QStringLiteral("_");
    return name;
}

// Whether a workbook can be made: a table with rows after its captions, and a
// program to show it. Otherwise the user is told, and the CSV road taken.
bool program_ready(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table)
{
    if (table.rows() <= 1) {
        dialogs::message(QString::fromUtf8(kNoData), QString(), dialogs::None);
        return false;
    }
    // WPS is asked about only when no program is available; with one present its notice never
    // appears.
    if (env.program_available()) return true;
    if (env.wps_installed()) {
        dialogs::message(QStringLiteral("1)WPS为早期版本，需升级到最新版本才可使用本命令\r\r"
                                        "2)最新版本需在【配置工具】选中WPS Office 兼容第三方系统和软件"),
                         QStringLiteral("提示"), dialogs::Exclamation);
        return false;
    }
    // The folder is named as the file system has it.
    dialogs::message(QStringLiteral("没有安装WPS或Excel程序，导出为.csv文件，保存在") +
                         paths::in_program_folder(QStringLiteral("export")) + QLatin1Char('/'),
                     QString(), dialogs::None);
    const QString path = export_file(sheet_name, QStringLiteral("csv"));
    if (path.isEmpty()) return false;
    if (array_to_csv(table, path))
        fun_ml::open_saved(path, [&env](const QString& p) { return env.open_text(p); });
    else
        env.open_text(path);
    // False although the CSV road has been taken: the export is finished here, and the caller must
    // not go on to make a workbook.
    return false;
}

void save_and_open(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table,
                   const sheet::XlsxOptions& options)
{
    const QString path = export_file(sheet_name, QStringLiteral("xlsx"));
    if (path.isEmpty()) return;
    const sheet::XlsxResult r = sheet::write_xlsx(path, sheet_name, table, options);
    // The layer names the file and the library's cause; the user reads what it means first.
    if (!r.saved) {
        dialogs::message(QStringLiteral("导出文件没有保存\r\r") + r.error, QString(), dialogs::Error);
        return;
    }
    // The callback holds env by reference, so env has to outlive any call open_saved makes to it.
    fun_ml::open_saved(path, [&env](const QString& p) { return env.open(p); });
    // A saved file can still carry an error text, for data that was left out. The file is opened
    // all the same, and the message follows.
    if (!r.error.isEmpty())
        dialogs::message(QStringLiteral("部分数据没有导出\r\r") + r.error, QString(), dialogs::Error);
}

}  // namespace

QString export_file(const QString& sheet_name, const QString& extension)
{
    const QString folder = paths::in_program_folder(QStringLiteral("export"));
    QDir().mkpath(folder);
    const QString name = safe_name(sheet_name);
    QString path = paths::resolve_inside(folder, name + QLatin1Char('.') + extension);
    // An empty path is returned before the lock is looked for. Without a lock the plain name is
    // used even if such a file exists, so a repeated export goes to the same file.
    if (path.isEmpty() || !sys::office_lock_file_present(path)) return path;
    const QString stamp = wallclock::now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString dated = name + QLatin1Char('_') + stamp;
    // A second export within the same second finds its dated name taken and goes on to "_2", then
    // "_3", until a name is free.
    for (int n = 2; QFileInfo::exists(folder + QLatin1Char('/') + dated + QLatin1Char('.') + extension); ++n)
        dated = name + QLatin1Char('_') + stamp + QLatin1Char('_') + QString::number(n);
    return paths::resolve_inside(folder, dated + QLatin1Char('.') + extension);
}

void array_to_excel(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table)
{
    if (!program_ready(env, sheet_name, table)) return;
    save_and_open(env, sheet_name, table, {});
}

void array_to_excel_colour(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table,
                           const std::vector<int>& colours)
{
    if (!program_ready(env, sheet_name, table)) return;
    sheet::XlsxOptions options;
    options.borders = true;
    // One entry per cell, all without fill at first. A colours vector that is too short leaves the
    // remaining cells unfilled, and surplus entries are ignored.
    options.fills.assign(table.cells.size(), sheet::kNoFill);
    for (std::size_t i = 0; i < colours.size() && i < options.fills.size(); ++i) {
        const int c = colours[i];
        // Swaps the red and blue bytes: a colour number has red lowest, a fill has it highest.
        // 52479 (0x00CCFF: red 255, green 204, blue 0) becomes 0xFFCC00. 0 is skipped above
        // because it means no fill here, not black.
        if (c != 0) options.fills[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    save_and_open(env, sheet_name, table, options);
}

bool array_to_csv(const sheet::Table& table, const QString& path)
{
    // write_file answers with a description of the failure, so an empty text means success.
    const QString failure = sheet::write_file(path, sheet::encode_csv(table));
    if (failure.isEmpty()) return true;
    dialogs::message(failure, QString(), dialogs::None);
    return false;
}

bool office_is_64bit(SpreadsheetEnvironment& env)
{
    return env.is_64bit();
}

}  // namespace mod_tool
