#include "recordsetup/blank_cells.h"

#include "data/file_helpers.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/document_opener.h"
#include "platform/desktop/paths.h"
#include "platform/word/word.h"

#include <QDir>
#include <QFileInfo>
#include <QStringBuilder>

#include <cstddef>
#include <optional>
#include <vector>

namespace blank_cells {

namespace {

QString template_folder()
{
    return paths::in_program_folder(QStringLiteral("Template"));
}
QString export_folder()
{
    return paths::in_program_folder(QStringLiteral("export"));
}

// The template's file: a plain file name inside the Template folder; empty
// when the name leads elsewhere or no such file exists.
QString template_file(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return QString();
    const QString path = paths::resolve_inside(template_folder(), name);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void failed(const QString& text)
{
    dialogs::notice(text, dialogs::None, 3000);
}

// Marks every blank cell of every top-level table, the cells past the
// table's column grid too (Word and LibreOffice show every cell of a row).
// The rows are found once, in one pass, and each row's cells in one pass: a
// mark changes a cell's content, never the rows or the cells of a row.
void mark(const word::Document& doc)
{
    for (const word::Table& table : doc.tables()) {
        const std::vector<word::Row> rows = table.all_rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::optional<word::Cell>> cells = rows[r].cells();
            for (std::size_t c = 0; c < cells.size(); ++c) {
                std::optional<word::Cell>& cell = cells[c];
                if (!cell) continue;  // the cell continues a vertical merge
                if (is_blank(cell->text()))
                    cell->set_text(QStringLiteral("行") % QString::number(r + 1) % QStringLiteral("列") %
                                   QString::number(c + 1));
            }
        }
    }
}

}  // namespace

QString marked_copy_path(const QString& template_name)
{
    return export_folder() + QLatin1Char('/') + QFileInfo(template_name).completeBaseName() +
           QStringLiteral("_空格定位.docx");
}

bool is_blank(const QString& cell_text)
{
    qsizetype from = 0, to = cell_text.size();
    while (from < to && cell_text.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && cell_text.at(to - 1) == QLatin1Char(' ')) --to;
    return to - from < 3;
}

Located locate_blank_cells(const QString& template_name, const std::function<void(bool shown)>& busy)
{
    const QString source = template_file(template_name);
    if (source.isEmpty()) {
        dialogs::message(template_name + QStringLiteral("需保存在Template文件夹中"), QString(), dialogs::None);
        return Located::Refused;
    }
    if (QFileInfo(source).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) != 0) {
        dialogs::notice(template_name + QStringLiteral("不是docx文件：请把模板另存为.docx格式后再执行命令"),
                        dialogs::None, 3000);
        return Located::Refused;
    }
    const QString copy = marked_copy_path(template_name);
    if (fun_ml::file_is_open(source) || fun_ml::file_is_open(copy)) {
        dialogs::notice(template_name + QStringLiteral("文件已打开，需退出再执行命令"), dialogs::None, 2000);
        return Located::Refused;
    }
    if (!dialogs::ask_yes_no(QStringLiteral("确认对“") + template_name + QStringLiteral("”空格定位吗？"),
                             QStringLiteral("提示"), dialogs::Information))
        return Located::Cancelled;

    const auto show_busy = [&](bool shown) {
        if (busy) busy(shown);
    };
    // The busy label is taken down before any message, on every road out.
    // The marks are written by our own code: without a program for .docx
    // the copy is written all the same, and open_saved tells where it lies.
    show_busy(true);
    word::Result<word::Document> doc = word::Document::open(source);
    if (!doc) {
        show_busy(false);
        failed(template_name + QStringLiteral("读取失败：") + doc.error);
        return Located::Failed;
    }
    mark(*doc);
    if (!QDir().mkpath(export_folder())) {
        show_busy(false);
        failed(QStringLiteral("不能建立export文件夹：") + export_folder());
        return Located::Failed;
    }
    const word::Status saved = doc->save_as(copy);
    if (!saved) {
        show_busy(false);
        failed(QStringLiteral("空格定位文件保存失败：") + saved.error);
        return Located::Failed;
    }
    show_busy(false);
    return fun_ml::open_saved(copy, document_opener::open) ? Located::Marked : Located::NotOpened;
}

}  // namespace blank_cells
