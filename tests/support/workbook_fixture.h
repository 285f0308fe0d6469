// Workbooks for the tests of the readers: one written by libxlsxwriter, and
// the edits that cut or alter its parts.
//
// The workbook (workbook::write):
//   sheet "a$b"   序号 | 名称 | 数值   | 日期 (yyyy-mm-dd) | 公式
//                 1    | 甲   | 1.5    | 2026-03-05        | =C2*2 (result 3)
//                 —    | 不列出                                    (no first value)
//                 3    | "  乙 " | 0.0001 | —              | =B4&"x" (result "  乙 x")
//   sheet "x'y"   名 / 文本
//   sheet "1"     one header cell, no record
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

#include <gtest/gtest.h>

namespace workbook {

inline bool write(const QString& path)
{
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    if (!wb) return false;
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_worksheet* a = workbook_add_worksheet(wb, "a$b");
    const char* heads[] = {"序号", "名称", "数值", "日期", "公式"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(a, 0, lxw_col_t(c), heads[c], nullptr);
    worksheet_write_number(a, 1, 0, 1, nullptr);
    worksheet_write_string(a, 1, 1, "甲", nullptr);
    worksheet_write_number(a, 1, 2, 1.5, nullptr);
    lxw_datetime day = {2026, 3, 5, 0, 0, 0};
    worksheet_write_datetime(a, 1, 3, &day, date);
    worksheet_write_formula_num(a, 1, 4, "=C2*2", nullptr, 3);
    worksheet_write_string(a, 2, 1, "不列出", nullptr);
    worksheet_write_number(a, 3, 0, 3, nullptr);
    worksheet_write_string(a, 3, 1, "  乙 ", nullptr);
    worksheet_write_number(a, 3, 2, 0.0001, nullptr);
    worksheet_write_formula_str(a, 3, 4, "=B4&\"x\"", nullptr, "  乙 x");
    lxw_worksheet* x = workbook_add_worksheet(wb, "x'y");
    worksheet_write_string(x, 0, 0, "名", nullptr);
    worksheet_write_string(x, 1, 0, "文本", nullptr);
    lxw_worksheet* one = workbook_add_worksheet(wb, "1");
    worksheet_write_string(one, 0, 0, "名", nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Puts bytes in place of a part of a package (adds it when missing), or
// removes the part when bytes is null. The bytes are read where they lie
// while the package is written, not copied first, and deflated at zlib's own
// level, as the spreadsheet programs deflate theirs: libzip's, the best,
// takes a part of a hundred megabytes seconds longer. (libzip keeps its own
// level for a part that is overwritten, so the old part goes and a new one
// comes, last in the package.)
inline bool replace_part(const QString& path, const char* part, const QByteArray& bytes)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), 0, &err);
    if (!z) return false;
    const zip_int64_t i = zip_name_locate(z, part, 0);
    bool ok = true;
    if (bytes.isNull()) {
        ok = i >= 0 && zip_delete(z, zip_uint64_t(i)) == 0;
    } else {
        ok = i < 0 || zip_delete(z, zip_uint64_t(i)) == 0;
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t added = ok && src ? zip_file_add(z, part, src, 0) : -1;
        if (added < 0 && src) zip_source_free(src);
        ok = added >= 0 && zip_set_file_compression(z, zip_uint64_t(added), ZIP_CM_DEFLATE, 6) == 0;
    }
    return zip_close(z) == 0 && ok;
}

// Gives a part of a package another name.
inline bool rename_part(const QString& path, const char* part, const char* name)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), 0, &err);
    if (!z) return false;
    const zip_int64_t i = zip_name_locate(z, part, 0);
    const bool ok = i >= 0 && zip_file_rename(z, zip_uint64_t(i), name, ZIP_FL_ENC_UTF_8) == 0;
    return zip_close(z) == 0 && ok;
}

// Takes off the results the writer stores with the formulas of a part, as a
// writer that computes none leaves them, so that the office program computes
// each as it loads the workbook; how many it took, -1 when the part could
// not be rewritten.
inline int drop_formula_results(const QString& path, const char* part)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!z) return -1;
    QByteArray xml;
    zip_stat_t st;
    zip_file_t* f = zip_stat(z, part, 0, &st) == 0 ? zip_fopen(z, part, 0) : nullptr;
    if (f) {
        xml.resize(qsizetype(st.size));
        if (zip_fread(f, xml.data(), st.size) != zip_int64_t(st.size)) xml.clear();
        zip_fclose(f);
    }
    zip_discard(z);
    if (xml.isEmpty()) return -1;
    QString text = QString::fromUtf8(xml);
    static const QRegularExpression result(QStringLiteral("</f><v>[^<]*</v>"));
    const int count = int(text.count(result));
    text.replace(result, QStringLiteral("</f>"));
    return replace_part(path, part, text.toUtf8()) ? count : -1;
}

// A sheet part holding the given <sheetData> rows.
inline QByteArray sheet_xml(const QByteArray& rows)
{
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>") +
           rows + "</sheetData></worksheet>";
}

// A shared strings part holding the given <si> items.
inline QByteArray shared_strings_xml(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

}  // namespace workbook
