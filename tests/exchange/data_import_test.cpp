// 数据导入 up to the import window: the window, mode and right gates, the
// roads of the spreadsheet program, the one file picked, and the first read
// of a workbook, each with its exact texts.
#include "exchange/data_import.h"
#include "platform/desktop/dialogs.h"
#include "support/docx_fixture.h"
#include "support/fake_spreadsheet.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/workbook_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Runs the import command against a simulated spreadsheet program and prepared file choices. The
// import window itself is replaced by a counter.
class DataImportTest : public testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder rec;
    FakeSpreadsheet env;
    // How often the command asked for the import window; tests compare it before and after a run.
    int opened = 0;

    // Builds a shell in which the command may run. The file old and the version 9 are marks: if
    // they are still there afterwards, the command stopped before handing a file over.
    ShellState shell(const QString& window, const QString& sub_page = QString(), const QString& mode = "新增")
    {
        ShellState s = test_shell::admin(window, sub_page, mode);
        s.command_path = QStringLiteral("数据导入");
        s.import_file = QStringLiteral("old");
        s.spreadsheet_version = QStringLiteral("9");
        return s;
    }
    // Returns the command's own result; the callback counts the opening in place of showing a
    // window.
    bool run(ShellState& s)
    {
        return data_import::data_import(s, env, [this](ShellState&) { ++opened; });
    }
    // The file is closed when the QFile goes out of scope, so the bytes are on disk by the time
    // the caller uses the returned path.
    QString write_file(const QString& name, const QByteArray& bytes)
    {
        QFile f(home.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

// The order is window, then mode, then right. With the rights set to zeros, a right asked too
// early would show its own refusal instead of the notice expected here.
TEST_F(DataImportTest, WindowAndModeGatesComeBeforeTheRight)
{
    struct Case {
        const char* window;
        const char* sub_page;
        const char* mode;
        const char* notice;  // nullptr: the gates pass and the chooser opens
        int timeout_ms;
    };
    // Under 分发邮件 the notice names the sub-page, and support differs between its pages: 超差数据 is
    // refused for the page, 人员管理 just for the mode 查询.
    const std::vector<Case> cases = {
        {"工作台", "", "新增", "工作台不支持数据导入", 1800},
        {"颜色设置", "", "新增", "颜色设置不支持数据导入", 1800},
        {"使用日志", "", "新增", "使用日志不支持数据导入", 1800},
        {"分发邮件", "超差数据", "新增", "超差数据不支持数据导入", 1800},
        {"分发邮件", "群发数据", "新增", nullptr, 0},
        {"分发邮件", "人员管理", "查询", "仅新增可导入数据", 1000},
        {"数据记录", "检验用图", "新增", nullptr, 0},
        {"数据记录", "过程参数", "新增", nullptr, 0},
        {"系统基础数据", "", "修改", "仅新增可导入数据", 1000},
        {"项目设置", "档案目录", "删除", "仅新增可导入数据", 1000},
        {"报告设置", "模板清单", "审核", "仅新增可导入数据", 1000},
        {"记录基础数据", "", "新增", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.sub_page + "/" + c.mode);
        rec.clear();
        ShellState s = shell(c.window, c.sub_page, c.mode);
        s.authority = QString(125, QLatin1Char('0'));  // the right is never asked before the gates
        if (!c.notice) s.authority = QString(125, QLatin1Char('1'));
        // False for the passing rows too: no file is queued for the chooser, so the command ends
        // there without opening the window.
        EXPECT_FALSE(run(s));
        ASSERT_FALSE(rec.calls.empty());
        if (c.notice) {
            ASSERT_EQ(rec.calls.size(), 1u);
            EXPECT_EQ(rec.calls[0].kind, QStringLiteral("notice"));
            EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(c.notice));
            EXPECT_EQ(rec.calls[0].timeout_ms, c.timeout_ms);
            EXPECT_EQ(rec.calls[0].style, dialogs::None);
        } else {
            // The chooser has to be the first dialog. What follows it when nothing is picked
            // belongs to another test, so the later calls are not compared.
            EXPECT_EQ(rec.calls[0].text, QStringLiteral("导入文件名称"));
        }
        // A refusal at these gates leaves the command in place, unlike a refused right, which
        // empties it.
        EXPECT_EQ(s.command_path, QStringLiteral("数据导入"));
        EXPECT_EQ(s.import_file, QStringLiteral("old"));
    }
    EXPECT_EQ(opened, 0);
}

// The window and the mode are fine here, so the command gets as far as the right. That refusal
// clears command_path, and the chooser does not appear.
TEST_F(DataImportTest, RefusedRightEmptiesTheCommand)
{
    ShellState s = shell(QStringLiteral("顾客名称"));
    s.authority = QString(125, QLatin1Char('0'));
    EXPECT_FALSE(run(s));
    EXPECT_EQ(rec.texts(), QStringList{"你没有操作权限"});
    EXPECT_TRUE(s.command_path.isEmpty());
    EXPECT_EQ(opened, 0);
}

// The readers are the program's own: every road offers .xls, .xlsx and .csv
// and hands version 16 over, with no spreadsheet program, a 64-bit one or a
// WPS Office that does not answer alike; only WPS Office answering in the
// program's place refuses an .xlsx.
TEST_F(DataImportTest, EveryRoadReadsEveryKindAndOnlyAnAnsweringWpsRefusesXlsx)
{
    struct Case {
        bool available, sixty_four, wps;
        // True where the program is available and wps is set. With wps set but nothing available
        // the ordinary road applies, and sixty_four makes no difference.
        bool wps_road;
    };
    const std::vector<Case> cases = {
        {false, false, false, false}, {false, false, true, false}, {true, true, false, false},
        {true, true, true, true},     {true, false, false, false}, {true, false, true, true},
    };
    const QString xlsx = home.file(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(workbook::write(xlsx));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << c.sixty_four << c.wps);
        rec.clear();
        env.available = c.available;
        env.sixty_four = c.sixty_four;
        env.wps = c.wps;
        const data_import::Road road = data_import::spreadsheet_road(env);
        EXPECT_EQ(road.version, 16);
        EXPECT_EQ(road.wps, c.wps_road);
        EXPECT_EQ(road.filter, data_import::kAllFilter);
        // Finding the road must not show a dialog by itself; the refusal of an .xlsx comes after a
        // file is picked.
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

        // The whole command on an .xlsx: handed over, or refused by WPS Office.
        rec.clear();
        // Queues the answer that the chooser gives in the run below.
        rec.files.push_back(xlsx);
        ShellState s = shell(QStringLiteral("顾客名称"));
        const int before = opened;
        EXPECT_EQ(run(s), !c.wps_road);
        EXPECT_EQ(opened, before + (c.wps_road ? 0 : 1));
        // After the refusal the marks old and 9 are still there: file and version are set once the
        // extension has been accepted, not before.
        EXPECT_EQ(s.import_file, c.wps_road ? QStringLiteral("old") : xlsx);
        EXPECT_EQ(s.spreadsheet_version, c.wps_road ? QStringLiteral("9") : QStringLiteral("16"));
        EXPECT_EQ(rec.texts(), c.wps_road ? (QStringList{"导入文件名称", "WPS只能导入扩展名为.csv，.xls文件中数据"})
                                          : QStringList{"导入文件名称"});
    }
}

// The refusals fall into two groups. Those about the choice itself leave the shell as it was,
// while those from reading the workbook come after the file has been handed over.
TEST_F(DataImportTest, ChoiceAndWorkbookReadRefusals)
{
    const QString good = home.file(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(workbook::write(good));
    // The ending in capitals must be treated like the small one, both when the file is refused and
    // when it is read.
    const QString upper = home.file(QStringLiteral("GOOD.XLSX"));
    ASSERT_TRUE(QFile::copy(good, upper));
    const QString bad_xlsx = write_file(QStringLiteral("bad.xlsx"), "not a workbook");
    const QString bad_xls = write_file(QStringLiteral("bad.xls"), "not a workbook either");
    const QString csv = write_file(QStringLiteral("a.csv"), "x\n");

    struct Case {
        const char* name;
        QString chosen;
        bool wps;
        const char* text;   // the refusal's text (before the cause, "" for none), or nullptr when the window opens
        const char* title;  // its caption
        int style;
        bool handed_over;  // the labels take the file even though the window stays shut
    };
    // A choice of several files arrives as one string: the folder, then the names, separated by
    // null characters.
    const QString two = home.path() + QChar(0) + QStringLiteral("a.csv") + QChar(0) + QStringLiteral("b.csv");
    // The damaged .xls appears twice because wps lets that ending through, so both runs get as far
    // as the reader and end with its error.
    const std::vector<Case> cases = {
        {"cancelled", QString(), false, "没有选择文件。", "", dialogs::Question, false},
        {"two files", two, false, "只能选择一个excel文件", "", dialogs::Question, false},
        {"wps xlsx", good, true, "WPS只能导入扩展名为.csv，.xls文件中数据", "导入错误提示", dialogs::None, false},
        {"wps xlsx upper", upper, true, "WPS只能导入扩展名为.csv，.xls文件中数据", "导入错误提示", dialogs::None,
         false},
        {"wps csv", csv, true, nullptr, nullptr, 0, true},
        {"good xlsx", good, false, nullptr, nullptr, 0, true},
        {"good xlsx upper", upper, false, nullptr, nullptr, 0, true},
        {"bad xlsx", bad_xlsx, false, "请将excel文件另存为扩展名为.xls,.csv后再导入", "导入错误提示", dialogs::None,
         true},
        {"bad xls", bad_xls, false, "", "导入错误提示", dialogs::None, true},
        {"bad xls under wps", bad_xls, true, "", "导入错误提示", dialogs::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        env.wps = c.wps;
        rec.files.push_back(c.chosen);
        ShellState s = shell(QStringLiteral("产品要求"));
        const int before = opened;
        EXPECT_EQ(run(s), c.text == nullptr);
        EXPECT_EQ(opened, before + (c.text ? 0 : 1));
        // A workbook that cannot be read is still entered in import_file, although the window does
        // not open.
        EXPECT_EQ(s.import_file, c.handed_over ? c.chosen : QStringLiteral("old"));
        EXPECT_EQ(s.command_path, QStringLiteral("数据导入"));
        if (!c.text) {
            EXPECT_EQ(rec.texts().last(), QStringLiteral("导入文件名称"));
            // The chooser was the last dialog, so there is no refusal whose caption, style and
            // text could be compared.
            continue;
        }
        ASSERT_FALSE(rec.calls.empty());
        const dialogs::Recorder::Call& last = rec.calls.back();
        EXPECT_EQ(last.kind, QStringLiteral("message"));
        // An empty title in the table stands for the program's own caption.
        EXPECT_EQ(last.caption, *c.title ? QString::fromUtf8(c.title) : QStringLiteral("Quenvor管理系统"));
        EXPECT_EQ(last.style, c.style);
        EXPECT_TRUE(last.text.startsWith(QString::fromUtf8(c.text))) << last.text.toStdString();
        if (c.handed_over) {
            // The reader's cause names the file: after the advice on its own line, or alone.
            const QString lead = *c.text ? QString::fromUtf8(c.text) + QStringLiteral("\r\r") : QString();
            // For the damaged .xlsx the text is the advice, two carriage returns and then the
            // cause with the file name. For the damaged .xls the lead is empty and the text starts
            // with the file name.
            EXPECT_TRUE(last.text.startsWith(lead + QStringLiteral("文件“") + QFileInfo(c.chosen).fileName() +
                                             QStringLiteral("”：")))
                << last.text.toStdString();
        } else {
            // Refusals of the choice carry no cause, so the whole text has to match.
            EXPECT_EQ(last.text, QString::fromUtf8(c.text));
        }
    }
}

}  // namespace

namespace {

// An .xls that its reader takes opens the window on the version-16 road;
// under WPS Office, which reads .xls, as well.
TEST_F(DataImportTest, AGoodXlsOpensTheWindow)
{
    // A genuine .xls can be had here just by converting one, so without the converter the test is
    // skipped rather than failed.
    if (docx::Office::program().isEmpty()) GTEST_SKIP() << "soffice is not installed";
    const QString source = home.file(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(workbook::write(source));
    // An empty result means that the conversion failed, which the next line stops on before the
    // path is used.
    const QString xls = docx::Office::convert(source, QStringLiteral("xls:MS Excel 97"), home.path());
    ASSERT_FALSE(xls.isEmpty());
    // The same file has to open on both roads, since the limit under wps concerns .xlsx and not
    // .xls.
    for (const bool wps : {false, true}) {
        SCOPED_TRACE(wps ? "wps" : "office");
        rec.clear();
        env.wps = wps;
        rec.files.push_back(xls);
        ShellState s = shell(QStringLiteral("产品要求"));
        const int before = opened;
        EXPECT_TRUE(run(s));
        EXPECT_EQ(opened, before + 1);
        EXPECT_EQ(s.import_file, xls);
        EXPECT_EQ(s.spreadsheet_version, QStringLiteral("16"));
        // The chooser being the last dialog shows that no error message followed it.
        EXPECT_EQ(rec.texts().last(), QStringLiteral("导入文件名称"));
    }
}

}  // namespace
