/*
 * Exports small tables through mod_tool and checks what reaches the disk, the user and the
 * spreadsheet program. A test sets switches on the fake environment (available, wps, opens), calls
 * an export function, then compares three records: the messages caught by the dialog recorder, the
 * paths the environment was asked to open or show as text, and the files in the export folder. The
 * switches must be set before the call they are meant to steer. Tables are flat lists of cells cut
 * into rows by their column count, with the captions as the first row.
 */
#include "exchange/mod_tool.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "support/fake_spreadsheet.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"
#include "support/sheet_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

sheet::Table customers()
{
    // Nine cells over three columns make three rows: the captions and two records. The name "007"
    // loses its zeros if an export turns it into a number, which the workbook test looks for.
    sheet::Table t;
    t.columns = 3;
    t.cells = {"序号", "系列", "名称", "1", "S1", "甲公司", "2", "S1", "007"};
    return t;
}

class ModToolTest : public testing::Test {
protected:
    // Builds the path a file should have, without checking that it exists. Tests also use it to
    // place obstacles there before the export runs.
    QString exported(const QString& name) const { return home.file(QStringLiteral("export/") + name); }
    ProgramFolder home;
    dialogs::Recorder rec;
    FakeSpreadsheet env;
};

TEST_F(ModToolTest, CaptionsOnlyExportNothing)
{
    sheet::Table t = customers();
    // Three cells at three columns leave just the caption row, so there is no record to export.
    t.cells.resize(3);
    env.available = false;  // not even the CSV road
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), t);
    mod_tool::array_to_excel_colour(env, QStringLiteral("A1"), t, std::vector<int>(3, 0));
    EXPECT_EQ(rec.texts(), (QStringList{"没有要导出的数据", "没有要导出的数据"}));
    // isEmpty() also holds for a folder that does not exist, so the export may or may not have
    // made it.
    EXPECT_TRUE(QDir(home.file(QStringLiteral("export"))).isEmpty());
    EXPECT_TRUE(env.opened.isEmpty() && env.shown_as_text.isEmpty());
}

TEST_F(ModToolTest, WithoutProgramTheCsvIsWrittenAndShownAndReplacedNextTime)
{
    env.available = false;
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    const QString csv = exported(QStringLiteral("顾客名称.csv"));
    // The notice names the folder the file is written to, as the system writes it.
    const QString folder = home.path() + QStringLiteral("/export/");
    ASSERT_EQ(rec.texts(), QStringList{QStringLiteral("没有安装WPS或Excel程序，导出为.csv文件，保存在") + folder});
    EXPECT_EQ(env.shown_as_text, QStringList{csv});
    // Comparing with the encoder's own bytes covers encoding, quoting and line ends at once.
    EXPECT_EQ(test_files::bytes(csv), sheet::encode_csv(customers()));

    // Six cells are the captions and one record. With a shorter second table, bytes left over from
    // the first file, or rows added to it, would show in the comparison. The colours passed along
    // must leave no trace in the CSV.
    sheet::Table shorter = customers();
    shorter.cells.resize(6);
    mod_tool::array_to_excel_colour(env, QStringLiteral("顾客名称"), shorter, std::vector<int>(6, 255));
    EXPECT_EQ(test_files::bytes(csv), sheet::encode_csv(shorter));
    EXPECT_TRUE(env.opened.isEmpty());
}

TEST_F(ModToolTest, WithoutProgramButWithWpsOnlyTheNotice)
{
    env.available = false;
    // With wps set, the same missing program leads to advice about WPS in place of the CSV, so the
    // export folder must stay empty.
    env.wps = true;
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("1)WPS为早期版本，需升级到最新版本才可使用本命令\r\r"
                                                "2)最新版本需在【配置工具】选中WPS Office 兼容第三方系统和软件"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[0].style, int(dialogs::Exclamation));
    EXPECT_TRUE(QDir(home.file(QStringLiteral("export"))).isEmpty());
}

TEST_F(ModToolTest, CsvWriteFailureShowsTheSystemTextAndTheEditorStillStarts)
{
    env.available = false;
    // A folder under the file's own name makes opening it for writing fail, without relying on
    // permissions.
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("顾客名称.csv"))));  // a folder where the file should go
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    ASSERT_EQ(rec.calls.size(), 2u);
    // The wording of the second message depends on the system, so the test asks just for some text
    // that differs from the notice before it.
    EXPECT_FALSE(rec.calls[1].text.isEmpty());
    EXPECT_NE(rec.calls[1].text, rec.calls[0].text);
    EXPECT_EQ(env.shown_as_text.size(), 1);
}

TEST_F(ModToolTest, WorkbookIsSavedInExportAndOpened)
{
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    const QString xlsx = exported(QStringLiteral("顾客名称.xlsx"));
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(env.opened, QStringList{xlsx});
    const std::vector<QStringList> cells = sheet_reading::xlsx_cells(xlsx);
    ASSERT_EQ(cells.size(), 3u);
    // Row 2 is the second record, as row 0 holds the captions.
    EXPECT_EQ(cells[2], (QStringList{"2", "S1", "007"}));
}

TEST_F(ModToolTest, AFileSavedThatCannotBeOpenedIsToldAsSavedAndWhere)
{
    env.opens = false;
    // The first round saves a workbook, the second a CSV. Clearing the recorder keeps the first
    // round's message from standing in for the second's, and last() is read because the CSV road
    // shows its notice first.
    for (const bool workbook : {true, false}) {
        SCOPED_TRACE(workbook);
        env.available = workbook;
        rec.clear();
        mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
        const QString file = exported(workbook ? QStringLiteral("顾客名称.xlsx") : QStringLiteral("顾客名称.csv"));
        ASSERT_TRUE(rec.last());
        EXPECT_EQ(rec.last()->text, QStringLiteral("已保存到“") + file + QStringLiteral("”，但无法打开"));
        EXPECT_EQ(rec.last()->kind, QStringLiteral("message"));
        EXPECT_EQ(rec.last()->style, int(dialogs::Exclamation));
        EXPECT_TRUE(QFileInfo(file).isFile());
    }
    // The environment is not cleared between rounds, so one entry in each list means that each
    // road tried its own way of opening once.
    EXPECT_EQ(env.opened.size(), 1);
    EXPECT_EQ(env.shown_as_text.size(), 1);
}

TEST_F(ModToolTest, WorkbookThatCannotBeSavedIsToldAndNotOpened)
{
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("顾客名称.xlsx"))));  // a folder where the file should go
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].style, int(dialogs::Error));
    // Just the fixed beginning and the file name are compared; the rest of the text is left open.
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("导出文件没有保存\r\r")))
        << rec.calls[0].text.toStdString();
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("顾客名称.xlsx"))) << "the file is named";
    EXPECT_TRUE(env.opened.isEmpty());
}

TEST_F(ModToolTest, FileNamesFromSheetNamesStayInsideExport)
{
    // The folder has to exist first, since canonicalFilePath() gives an empty string for a missing
    // path.
    QDir().mkpath(home.file(QStringLiteral("export")));
    const QString folder = QFileInfo(home.file(QStringLiteral("export"))).canonicalFilePath();
    const QString names[] = {QStringLiteral("../../up"), QStringLiteral(".."), QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"),
                             QStringLiteral(".hidden"), QStringLiteral("/etc/x")};
    for (const QString& name : names) {
        const QString path = mod_tool::export_file(name, QStringLiteral("xlsx"));
        ASSERT_FALSE(path.isEmpty()) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << name.toStdString();
        // A leading dot would hide the file on Unix-like systems.
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << name.toStdString();
    }
    EXPECT_EQ(QFileInfo(mod_tool::export_file(QStringLiteral("a/b"), QStringLiteral("csv"))).fileName(),
              QStringLiteral("a_b.csv"));
    env.available = false;
    mod_tool::array_to_excel(env, QStringLiteral("../x"), customers());
    // Both dots and the slash before the x become underscores, which gives the three of
    // "___x.csv".
    EXPECT_TRUE(QFileInfo::exists(exported(QStringLiteral("___x.csv"))));
}

TEST_F(ModToolTest, FileHeldOpenByAnOfficeProgramIsKeptAndTheNewOneDated)
{
    // A fixed time makes the dated name predictable: 2026-03-04 05:06:07 becomes the suffix
    // _20260304_050607.
    wallclock::set_now(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    QDir().mkpath(home.file(QStringLiteral("export")));
    const QString held = exported(QStringLiteral("顾客名称.xlsx"));
    QFile old(held);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // LibreOffice keeps a lock file of this form beside a document it has open. An empty one is
    // enough here, as its presence alone marks the workbook as held.
    QFile lock(exported(QStringLiteral(".~lock.顾客名称.xlsx#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    mod_tool::array_to_excel(env, QStringLiteral("顾客名称"), customers());
    wallclock::set_now(QDateTime());
    EXPECT_EQ(test_files::bytes(held), QByteArray("old"));
    EXPECT_EQ(env.opened, QStringList{exported(QStringLiteral("顾客名称_20260304_050607.xlsx"))});
    EXPECT_TRUE(QFileInfo::exists(env.opened.value(0)));
}

TEST_F(ModToolTest, ColourNumbersBecomeFills)
{
    sheet::Table t = customers();
    // One number belongs to each cell, in the order of the cells. Zero means no fill: six cells
    // keep it and no fourth colour is expected below.
    std::vector<int> colours(t.cells.size(), 0);
    colours[5] = 255;       // red + 256 × green + 65536 × blue: red
    colours[8] = 16711680;  // blue
    // The lowest byte is red, while the workbook writes red first, so 0x8080FF comes back as
    // FF8080. Index 7 is row 2, column 1 (7 / 3 and 7 % 3).
    colours[7] = 8421631;   // 0x8080FF: light red
    mod_tool::array_to_excel_colour(env, QStringLiteral("A1"), t, colours);
    ASSERT_EQ(env.opened.size(), 1);
    QStringList fills = sheet_reading::fill_colours(env.opened[0]);
    // Sorting frees the test from the order in which the workbook lists its fills.
    fills.sort();
    EXPECT_EQ(fills, (QStringList{"0000FF", "FF0000", "FF8080"}));
    EXPECT_EQ(sheet_reading::xlsx_cells(env.opened[0]).size(), 3u);
}

TEST_F(ModToolTest, RefusedSheetNameStillWritesEveryCell)
{
    // Excel allows no square brackets in a sheet name. The sheet falls back to Sheet1, and the
    // three rows must still be there.
    mod_tool::array_to_excel(env, QStringLiteral("[图号]"), customers());
    ASSERT_EQ(env.opened.size(), 1);
    EXPECT_EQ(sheet_reading::xlsx_cells(env.opened[0]).size(), 3u);
    EXPECT_TRUE(sheet_reading::part(env.opened[0], "xl/workbook.xml").contains(QLatin1String("Sheet1")));
}

}  // namespace
