/*
 * Drives quick_entry::Text1_DblClick over a panel of fake cells and checks what a double-click
 * leaves behind: cell texts and colours, notices, chooser calls, the pick list and
 * shell.command_path, which the comments here call panel 9. Tests are mostly tables of cases; a
 * row goes through dblclick(), which sets window and mode in the shared ShellState, builds a new
 * panel and runs the handler with callbacks that report into the fixture. The recorder, the opened
 * list and the shell outlive a click, so the loops reset them between rows as needed. Derived
 * fixtures extend the same program folder with files for the choosers, or with a drawing, a stored
 * record and operators. A marker text put into command_path beforehand tells a quit, which keeps
 * it, from a finish, which empties it.
 */
#include "quickentry/quick_entry.h"

#include "entry/fake_panel.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/operators.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The position in such a list is the cell index a test clicks, so inserting or reordering a field
// shifts the numbers in the case tables: in kProduct, 颜色 is cell 6 and 材料 cell 7.
const QStringList kBaseData = {"序号", "系列", "名称", "备注"};
const QStringList kCustomer = {"序号", "系列", "名称", "要求", "备注"};
const QStringList kProduct = {"序号", "系列", "顾客名称", "名称", "零件号", "文件夹路径", "颜色", "材料"};
const QStringList kColour = {"序号", "超上差", "超上内控", "超下内控", "超下差"};
// Text of the notice for a field without a value list. The tests append caption and duration to
// it, so the \r\r breaks must match the shown text exactly.
const QString kNoBaseData =
    QStringLiteral("局部数据在相应基础数据表添加数据\r\r全局数据在系统基础数据表添加数据\r\r也可手工录入");

// The shared drawing (series S1 with its archive rows, S2 without a table)
// with a value list 颜色 in 基础资料 and one customer.
class QuickEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run before the inserts, which need the tables it builds.
        fixture::build(home);
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '黑', '基础'), (1, '要求', '无毛刺', ''), (1, '基础资料', '表', '');
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', NULL, '');
        )"));
        // Equals the name of cell 4 in kProduct; the "drawing field" case relies on this match to
        // get the archive pick list.
        shell.drawing_number_caption = QStringLiteral("零件号");
        // A marker no branch writes itself: still there after a click means the handler quit
        // early, empty means it ran to its end.
        shell.command_path = QStringLiteral("之前");
    }

    // Double-clicks cell index of the window in the mode; the pick list, when
    // it opens, records the archive flag and panel 9.
    void dblclick(const QString& window, const QString& mode, const QStringList& fields, int index,
                  const QStringList& texts = {})
    {
        shell.window_name = window;
        shell.current_operation = mode;
        // A new panel for each click, so texts and colours of an earlier case cannot leak into the
        // next one. It stays in the member afterwards for the test to inspect.
        panel = std::make_unique<FakePanel>(shell, fields);
        // texts may be shorter than fields; the cells beyond it keep what FakePanel gave them. It
        // must not be longer, as the index would leave the panel.
        for (int i = 0; i < texts.size(); ++i) panel->texts[i] = texts.at(i);
        quick_entry::Context ctx(shell, *panel);
        ctx.open_pick_list = [this](bool flag) {
            // Takes the values at the moment the list opens, because the handler resets them
            // before it returns. "1|1|打开" means called with true, offer_customers set, panel 9
            // reading 打开.
            opened.push_back(QStringLiteral("%1|%2|%3").arg(flag).arg(shell.offer_customers).arg(shell.command_path));
        };
        // Both selector callbacks read the members when called, so a test chooses the selector's
        // state by setting selector_text and selector_count before the click.
        ctx.series_text = [this] { return selector_text; };
        ctx.series_count = [this] { return selector_count; };
        quick_entry::Text1_DblClick(ctx, index);
    }
    // Every notice as "text|caption|ms".
    QStringList notices() const
    {
        // Calls of other kinds, such as message boxes and choosers, are left out. The program's
        // own caption is written as empty, which is why many expected strings hold "||", as in
        // "...||1200".
        QStringList out;
        for (const auto& c : recorder.calls)
            if (c.kind == QStringLiteral("notice"))
                out << c.text + "|" + (c.caption == dialogs::program_caption() ? QString() : c.caption) + "|" +
                           QString::number(c.timeout_ms);
        return out;
    }

    // Members are destroyed in reverse order: the panel goes before the shell it was built on, and
    // the program folder goes last.
    ProgramFolder home;
    // Handed to neither the context nor the handler; the dialogs calls reach it because it exists
    // while the test runs.
    dialogs::Recorder recorder;
    ShellState shell;
    std::unique_ptr<FakePanel> panel;
    std::vector<QString> opened;
    QString selector_text = QStringLiteral("S1");
    int selector_count = 2;
};

// Mode gates, the refusing windows and the windows without a branch; panel 9
// is kept after a quit and emptied after a finish.
TEST_F(QuickEntry, GatesPerWindow)
{
    // One window and mode, clicked at cell 0.
    struct Case {
        const char* window;
        const char* mode;
        QString notice;  // "text|caption|ms"; empty for none
        bool finished;
    };
    // The mode gate's notice. 系统基础数据 has a wider gate that also admits 审核, hence its longer text
    // in the table below.
    const QString add_modify = QStringLiteral("选中【新增/修改】才启用快捷录入||1200");
    const QString base = QStringLiteral("基础数据不支持快捷录入||1200");
    // A refusal by the gate keeps panel 9, while the notice that base data has no quick entry
    // comes after the gate and still finishes. So 记录基础数据 in 修改 shows a notice and empties panel 9,
    // but in 查询 it shows the other notice and keeps it.
    const Case cases[] = {
        {"系统基础数据", "查询", QStringLiteral("选中【新增/修改/审核】才启用快捷录入||1200"), false},
        {"系统基础数据", "删除", QStringLiteral("选中【新增/修改/审核】才启用快捷录入||1200"), false},
        {"系统基础数据", "新增", base, true},
        {"系统基础数据", "审核", base, true},
        {"记录基础数据", "修改", base, true},
        {"记录基础数据", "查询", add_modify, false},
        {"顾客名称", "删除", add_modify, false},
        {"产品要求", "查询", add_modify, false},
        {"表结构设置", "查询", add_modify, false},
        {"表结构设置", "新增", QString(), true},
        {"颜色设置", "执行", QString(), true},  // no gate; cell 0 does nothing
        {"工作台", "新增", QString(), true},
        {"使用日志", "查询", QString(), true},
        {"", "", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.mode);
        recorder.clear();
        shell.command_path = QStringLiteral("之前");
        // Starts at -1 so that the 0 expected below proves a write and is not a leftover of the
        // previous row.
        shell.focused_cell = -1;
        dblclick(QString::fromUtf8(c.window), QString::fromUtf8(c.mode), kBaseData, 0);
        EXPECT_EQ(notices(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        EXPECT_EQ(shell.command_path, c.finished ? QString() : QStringLiteral("之前"));
        EXPECT_EQ(shell.focused_cell, 0);  // written even when refused
        // The list is not cleared between rows, so this also covers the rows before.
        EXPECT_TRUE(opened.empty());
    }
}

// 顾客名称 and 产品要求, field by field.
TEST_F(QuickEntry, CustomerAndProductBranches)
{
    // One click on 顾客名称 or 产品要求 in mode 新增, with the state of the series selector at that moment.
    struct Case {
        const char* name;
        QStringList fields;
        int cell;
        QString series;  // text of cell 1
        QString selector;
        int entries;
        QString notice;
        QString opened;  // "flag|flag seen|panel 9" of the pick list; empty when it stays shut
        bool finished;
    };
    // Shown both when the selector has no entries and when its text differs from the series in
    // cell 1.
    const QString series_missing = QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加||3000");
    const QString no_archive =
        QStringLiteral("本处调用【记录管理→项目设置→档案目录】对应系列名称和图号|记录添加提示|3000");
    const QString no_list = kNoBaseData + "|快捷录入无基础数据|3000";
    // The product rows pass their checks in order. With S1 in the cell and S2 in the selector the
    // series check refuses; with S2 in both it passes, but the series has no table, so the archive
    // notice comes instead. The archive lists open with flag 1, the customer list and the value
    // lists with flag 0.
    const Case cases[] = {
        {"customer requirement list", kCustomer, 3, "", "", 0, "", "0|0|打开", true},
        {"customer note is typed", kCustomer, 4, "", "", 0, "备注需用户自行设置并手工录入||3000", "", true},
        {"product number", kProduct, 0, "S1", "S1", 2, "", "", true},
        {"product series", kProduct, 1, "S1", "S1", 2, "", "", true},
        {"product customer", kProduct, 2, "S1", "S1", 2, "", "0|0|打开", true},
        {"name with archive rows", kProduct, 3, "S1", "S1", 2, "", "1|1|打开", true},
        {"drawing field", kProduct, 4, "S1", "S1", 2, "", "1|1|打开", true},
        {"empty selector", kProduct, 3, "S1", "S1", 0, series_missing, "", false},
        {"selector shows another series", kProduct, 3, "S1", "S2", 2, series_missing, "", false},
        {"series without table", kProduct, 3, "S2", "S2", 2, no_archive, "", false},
        // A table name that is no series is never probed.
        {"cell naming a fixed table", kProduct, 3, "基础资料", "基础资料", 2, no_archive, "", false},
        {"value list", kProduct, 6, "S1", "S1", 2, "", "0|0|打开", true},
        {"no value list", kProduct, 7, "S1", "S1", 2, no_list, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        opened.clear();
        shell.command_path = QStringLiteral("之前");
        selector_text = c.selector;
        selector_count = c.entries;
        // The field list alone decides which window is clicked; the table carries no window name.
        const bool customer = c.fields == kCustomer;
        // Cell 0 is left empty and the series goes into cell 1, where the handler compares it with
        // the selector.
        dblclick(customer ? "顾客名称" : "产品要求", "新增", c.fields, c.cell, {"", c.series});
        EXPECT_EQ(notices(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        EXPECT_EQ(opened, c.opened.isEmpty() ? std::vector<QString>() : std::vector<QString>{c.opened});
        EXPECT_EQ(shell.command_path, c.finished ? QString() : QStringLiteral("之前"));
        // Holds after the "1|1|打开" rows too: offer_customers is set while the pick list opens and
        // must be off again afterwards, or the next list would inherit it.
        EXPECT_FALSE(shell.offer_customers);
    }
}

// With the customer table emptied, the click that otherwise opens the customer list must show a
// notice, open nothing and quit with panel 9 kept.
TEST_F(QuickEntry, ProductCustomerNeedsACustomer)
{
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 顾客名称"));
    dblclick("产品要求", "修改", kProduct, 2, {"", "S1"});
    EXPECT_EQ(notices(), QStringList{"需在【系统设置→顾客名称】中添加记录后才能调用|顾客名称添加提示|3000"});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(shell.command_path, QStringLiteral("之前"));
}

// A value list that cannot be read counts as none.
TEST_F(QuickEntry, FailedValueListReadIsNoList)
{
    // 基础资料 still holds 颜色 with the value 黑, enough for a list in the "value list" case. With the
    // second table gone the read fails, and the failure must end in the same notice as an empty
    // list, without an error or a half-filled pick list.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 记录基础资料"));
    dblclick("产品要求", "新增", kProduct, 6, {"", "S1"});
    EXPECT_EQ(notices(), QStringList{kNoBaseData + "|快捷录入无基础数据|3000"});
    EXPECT_TRUE(opened.empty());
}

// The folder chooser writes its answer as it comes; a cancel empties the cell.
TEST_F(QuickEntry, ProductFolderPath)
{
    // The null QString plays the cancelled chooser.
    for (const QString& answer : {QStringLiteral("/data/drawings"), QString()}) {
        recorder.calls.clear();
        recorder.files = {answer};
        // Cell 5 starts as /old, so a cancel that left the cell alone would show up as a
        // difference.
        dblclick("产品要求", "新增", kProduct, 5, {"", "S1", "", "", "", "/old"});
        EXPECT_EQ(panel->texts.at(5), answer);
        // ASSERT, not EXPECT: the at(0) calls below need the entry to exist.
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls.at(0).kind, QStringLiteral("folder"));
        EXPECT_EQ(recorder.calls.at(0).text, QStringLiteral("选择文件夹"));
        EXPECT_EQ(shell.command_path, QString());
    }
}

// Cells 1 to 4 take a confirmed colour as their background; the text stays.
TEST_F(QuickEntry, ColourCells)
{
    // answer is what the colour chooser would return, nullopt for a cancel; asked tells whether
    // the chooser may come up.
    struct Case {
        int cell;
        std::optional<int> answer;
        int background;
        bool asked;
    };
    // The rows with cell 0 and cell 5 have an answer ready but expect white and no call, which
    // pins the range 1 to 4 from both sides. A cancel in cell 3 does ask, yet leaves the
    // background white.
    const Case cases[] = {
        {0, 255, entry::kWhite, false}, {2, 255, 255, true},
        {4, 65280, 65280, true},        {3, std::nullopt, entry::kWhite, true},
        {5, 255, entry::kWhite, false},
    };
    // kColour ends at cell 4; the extra field supplies cell 5, the first one past the colour
    // cells.
    const QStringList fields = kColour + QStringList{"备注"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        recorder.calls.clear();
        recorder.colours = {c.answer};
        shell.command_path = QStringLiteral("之前");
        dblclick("颜色设置", "执行", fields, c.cell, {"1", "a", "b", "c", "d", "e"});
        EXPECT_EQ(panel->colours.at(std::size_t(c.cell)), c.background);
        EXPECT_EQ(panel->texts.at(c.cell), QStringList({"1", "a", "b", "c", "d", "e"}).at(c.cell));
        EXPECT_EQ(recorder.calls.size(), c.asked ? 1u : 0u);
        // Panel 9 ends empty whether the chooser was confirmed, cancelled or not shown.
        EXPECT_EQ(shell.command_path, QString());
    }
}

// Panel 9 reads "打开" while the chooser is up.
TEST_F(QuickEntry, PanelNineWhileChooserIsOpen)
{
    // Looks at panel 9 from inside the chooser call. After the click it is empty again, so an
    // outside check could not see the 打开 in between. The answer itself still comes from the base
    // class.
    struct Watch : dialogs::Recorder {
        ShellState* shell = nullptr;
        QString seen;
        std::optional<int> choose_colour(int initial) override
        {
            seen = shell->command_path;
            return dialogs::Recorder::choose_colour(initial);
        }
    };
    // Created after the fixture's recorder and passed to nobody; the colour request of the click
    // must land here, or seen stays empty and the test fails.
    Watch watch;
    watch.shell = &shell;
    dblclick("颜色设置", "执行", kColour, 1);
    EXPECT_EQ(watch.seen, QStringLiteral("打开"));
    EXPECT_EQ(shell.command_path, QString());
}

// Program-folder files the choosers answer with.
class QuickEntryFiles : public QuickEntry {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, because it fills the program folder the files below are put
        // into.
        QuickEntry::SetUp();
        for (const char* f : {"picture/a.jpg", "picture/b.jpg", "backup/c.jpg", "Template/出厂报告.docx"})
            touch(home.file(f));
        touch(outside.path() + "/d.jpg");
        // For a program folder /tmp/abc this is /tmp/abcx/e.jpg: it begins with the folder's path
        // without lying in it. A test for "inside" that compares bare prefixes without the
        // separator would take it for a program file.
        touch(sibling() + "/e.jpg");
        shell.operator_name = QStringLiteral("张三");
        // The same string of 200 ones serves every case of this fixture, so the refused audit
        // among them is a matter of the mode and not of this string.
        shell.authority = QString(200, QLatin1Char('1'));
        shell.role = QStringLiteral("系统管理员");
    }
    void TearDown() override
    {
        // The folder lies next to the program folder, not in it, so it has to be removed by hand.
        // This runs while home is still alive, as sibling() derives the path from it.
        QDir(sibling()).removeRecursively();
        QuickEntry::TearDown();
    }
    // Creates an empty file and its missing parent folders. ASSERT_TRUE needs a void function and
    // returns from this one only: after a failure the calling test is marked failed but goes on.
    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder beside the program folder whose name starts with its name.
    QString sibling() const { return home.path() + "x"; }
    QString pic(const QString& name) const { return home.file("picture/" + name); }

    QTemporaryDir outside;
};

// Cell 9 has a name that contains 日期 without being equal to it; the date branch must take cell 6
// and leave this one to the value lists.
const QStringList kArchive = {"序号", "系列", "名称", "图号",     "图片",    "图片路径",
                              "日期", "录入", "审核", "出厂日期", "顾客名称"};
// The page 检验项目 has 录入 and 审核 at cells 6 and 7, against 7 and 8 in kArchive.
const QStringList kItemFields = {"序号", "图号", "项目", "基准值", "上偏差", "自定义", "录入", "审核", "颜色"};

// 项目设置, both pages.
TEST_F(QuickEntryFiles, CheckSetBranches)
{
    using Changes = std::vector<std::pair<int, QString>>;
    // One click on 项目设置. Cells not named in changes are expected to keep their start text.
    struct Case {
        const char* name;
        const char* page;
        const char* mode;
        int cell;
        QString answer;   // of the chooser; several files separated by "\n"
        Changes changes;  // of the cells' texts
        QString message;  // the one notice or box: "text|ms"
        QString panel9;   // before → after
    };
    const QString outside_note = QStringLiteral("图片需存放在程序安装图片文件夹内|1200");
    const QString no_list = kNoBaseData + "|3000";
    // Rows that show "→" alone begin with panel 9 empty and expect it empty.
    const QString kept = "之前→之前", emptied = "之前→";
    // The pages store pictures differently. 档案目录 puts the names, joined by ";", in cell 4 and the
    // folder in cell 5: picture/a.jpg and picture/b.jpg give "a.jpg;b.jpg" and "\picture". A file
    // outside the program folder still writes its name, but cell 5 keeps "\old" and a notice
    // follows. 检验项目 takes one picture with its path in a single cell, and empties that cell on a
    // cancel or on two files. The audit cell toggles in mode 审核 on the first page and is
    // overwritten on the second.
    const Case cases[] = {
        {"first cell", "档案目录", "新增", 0, "", {}, "", emptied},
        {"series from the selector", "档案目录", "新增", 1, "", {{1, "S2"}}, "", emptied},
        {"two pictures",
         "档案目录",
         "新增",
         4,
         pic("a.jpg") + "\n" + pic("b.jpg"),
         {{4, "a.jpg;b.jpg"}, {5, "\\picture"}},
         "",
         emptied},
        {"one picture", "档案目录", "新增", 4, pic("b.jpg"), {{4, "b.jpg"}, {5, "\\picture"}}, "", emptied},
        {"picture of another program folder",
         "档案目录",
         "新增",
         4,
         home.file("backup/c.jpg"),
         {{4, "c.jpg"}, {5, "\\backup"}},
         "",
         emptied},
        {"picture outside", "档案目录", "新增", 4, outside.path() + "/d.jpg", {{4, "d.jpg"}}, outside_note, emptied},
        {"picture in a sibling folder",
         "档案目录",
         "新增",
         4,
         sibling() + "/e.jpg",
         {{4, "e.jpg"}},
         outside_note,
         emptied},
        {"no picture", "档案目录", "新增", 4, "", {}, "没有加载图片|0", emptied},
        {"picture folder", "档案目录", "新增", 5, home.file("picture"), {{5, "\\picture"}}, "", emptied},
        {"folder outside", "档案目录", "新增", 5, outside.path(), {}, outside_note, emptied},
        {"folder cancelled", "档案目录", "新增", 5, "", {}, outside_note, emptied},
        {"date",
         "档案目录",
         "新增",
         6,
         "",
         {{6, QLocale().toString(fixture::today(), QLocale::ShortFormat)}},
         "",
         emptied},
        {"entered by", "档案目录", "新增", 7, "", {{7, "张三"}}, "", emptied},
        {"audit outside mode 审核", "档案目录", "修改", 8, "", {}, "你没有操作权限|1200", "→"},
        {"audit toggles off", "档案目录", "审核", 8, "", {{8, ""}}, "", "→"},
        {"a field holding 日期", "档案目录", "新增", 9, "", {}, no_list, kept},
        {"item first cell", "检验项目", "新增", 0, "", {}, "", emptied},
        {"typed tolerance", "检验项目", "新增", 3, "", {}, "此处手工录入数值|1200", emptied},
        {"custom picture", "检验项目", "新增", 5, pic("a.jpg"), {{5, "\\picture\\a.jpg"}}, "", emptied},
        {"custom picture outside",
         "检验项目",
         "新增",
         5,
         outside.path() + "/d.jpg",
         {{5, outside.path() + "/d.jpg"}},
         "",
         emptied},
        {"custom picture cancelled",
         "检验项目",
         "新增",
         5,
         "",
         {{5, ""}},
         "未加载图片，也可录入文字以便调用|0",
         emptied},
        {"two custom pictures",
         "检验项目",
         "新增",
         5,
         pic("a.jpg") + "\n" + pic("b.jpg"),
         {{5, ""}},
         "只能选取一张图片|0",
         emptied},
        {"item entered by", "检验项目", "新增", 6, "", {{6, "张三"}}, "", emptied},
        {"item audit overwrites", "检验项目", "新增", 7, "", {{7, "张三"}}, "", "→"},
    };
    // Differs from the S1 in cell 1 of the start row, so the series case can prove that the text
    // comes from the selector.
    selector_text = QStringLiteral("S2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        // One entry stands for one chooser call; several chosen files sit in it separated by line
        // breaks.
        recorder.files = {c.answer};
        // "之前→" splits into 之前 before the click and an empty text after it.
        shell.command_path = c.panel9.section("→", 0, 0);
        shell.sub_page = QString::fromUtf8(c.page);
        // The mode exists twice, as text in current_operation and as this enum, and both must
        // agree. 修改 runs as EntryMode::Add here, like 新增.
        shell.mode = QString::fromUtf8(c.mode) == QStringLiteral("审核") ? EntryMode::Audit : EntryMode::Add;
        const bool archive = shell.sub_page == QStringLiteral("档案目录");
        // The cells are filled with old values such as old.jpg and \old on purpose: against empty
        // cells, a branch that wrongly clears its neighbour would go unnoticed.
        const QStringList start = archive
                                      ? QStringList{"1", "S1", "轴", "A1", "old.jpg", "\\old", "", "", "李四", "", ""}
                                      : QStringList{"1", "A1", "长", "10", "0.1", "x", "", "李四", ""};
        dblclick("项目设置", c.mode, archive ? kArchive : kItemFields, c.cell, start);
        // Comparing the whole row, not just the clicked cell, also catches writes to cells the
        // case does not mention.
        QStringList expected = start;
        for (const auto& [i, v] : c.changes) expected[i] = v;
        EXPECT_EQ(panel->texts, expected);
        // Chooser calls are recorded too and are skipped here. Message boxes count next to
        // notices; the expected strings give them 0 ms.
        QStringList shown;
        for (const auto& call : recorder.calls)
            if (call.kind == "notice" || call.kind == "message")
                shown << call.text + "|" + QString::number(call.timeout_ms);
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(shell.command_path, c.panel9.section("→", 1));
    }
}

const QStringList kTemplateList = {"序号", "系列", "名称", "零件号", "报告模板", "备注"};
// The prompts of this page number the fields from 1, the tests from 0: "(3)行号" is cell 2, "(5)类型"
// cell 4 and "(6)数据字段" cell 5.
const QStringList kCellMap = {"序号", "报告模板", "行号", "列号", "类型", "数据字段", "图片"};

// 报告设置, both pages.
TEST_F(QuickEntryFiles, ReportSetBranches)
{
    // Lists one.docx under series S1, which the data field cases look up: one.docx finds its
    // series and opens the list, two.docx is not there and gets the notice instead.
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 'one.docx', '', NULL)"));
    using Changes = std::vector<std::pair<int, QString>>;
    // One click on 报告设置 with its own start row, since the outcome depends on the neighbouring
    // cells as well as on the clicked one.
    struct Case {
        const char* name;
        const char* page;
        int cell;
        QStringList start;
        QString selector;  // the window's series selector ("-": without entries)
        QString answer;    // of the file chooser
        Changes changes;
        QString message;  // the one notice or box: "text|ms"
        QString opened;   // "flag|flag seen|panel 9" of the pick list
        QString panel9;   // after (it starts as 之前)
    };
    // The first three rows fill the template list: a series with products, a series without any,
    // and a table name that is no series. The last two fill the cell map: without a type, and with
    // type and data field both 图片.
    const QStringList row = {"1", "S1", "", "", "old.docx", ""};
    const QStringList s2 = {"1", "S2", "", "", "", ""};
    const QStringList other = {"1", "基础资料", "", "", "", ""};
    const QStringList cells = {"1", "one.docx", "3", "4", "", "", "x"};
    const QStringList picture = {"1", "one.docx", "3", "4", "图片", "图片", "x"};
    const QString kept = "之前";
    // The checks of the template list run in order: selector without entries, selector different
    // from cell 1, then no products. The row 基础资料 has the same text in the selector, so it passes
    // the second check and must fail at the third. A template counts only directly in Template: a
    // file in Template/旧 is refused like one outside, and the cell ends empty. Clicking 类型 empties
    // cells 4 to 6, as data field and picture depend on it. A picture from the program folder is
    // shortened to "\picture\a.jpg", one from elsewhere keeps its full path.
    const Case cases[] = {
        {"first cell", "模板清单", 0, row, "S1", "", {}, "", "", ""},
        {"no series",
         "模板清单",
         2,
         row,
         "-",
         "",
         {},
         "系列无数据：在【系统设置→系统基础数据→系列】中添加|3000",
         "",
         kept},
        {"series", "模板清单", 1, s2, "S1", "", {{1, "S1"}}, "", "", ""},
        {"name of a series with products", "模板清单", 2, row, "S1", "", {}, "", "0|0|打开", ""},
        {"drawing of another series", "模板清单", 3, row, "S2", "", {}, "请先选定系列|0", "", kept},
        {"name of a series without products",
         "模板清单",
         2,
         s2,
         "S2",
         "",
         {},
         "名称无数据：【记录管理→项目设置→档案目录】添加可调用|3000",
         "",
         kept},
        {"drawing of a table name",
         "模板清单",
         3,
         other,
         "基础资料",
         "",
         {},
         "图号无数据：【记录管理→检验项目→档案目录】添加可调用|3000",
         "",
         kept},
        {"template", "模板清单", 4, row, "S1", home.file("Template/出厂报告.docx"), {{4, "出厂报告.docx"}}, "", "", ""},
        {"no template", "模板清单", 4, row, "S1", "", {{4, ""}}, "没有选取报告模板|0", "", ""},
        {"template outside the Template folder",
         "模板清单",
         4,
         row,
         "S1",
         outside.path() + "/外部.docx",
         {{4, ""}},
         "外部.docx需保存在Template文件夹中|0",
         "",
         ""},
        {"template in a folder of the Template folder",
         "模板清单",
         4,
         row,
         "S1",
         home.file("Template/旧/内部.docx"),
         {{4, ""}},
         "内部.docx需保存在Template文件夹中|0",
         "",
         ""},
        {"two templates",
         "模板清单",
         4,
         row,
         "S1",
         home.file("Template/a.docx") + "\n" + home.file("Template/b.docx"),
         {{4, ""}},
         "只能选取一个模板|0",
         "",
         ""},
        {"note", "模板清单", 5, row, "S1", "", {}, "此处备注需手工录入|1500", "", ""},
        {"template cell", "模板设置", 1, cells, "S1", "", {}, "", "", ""},
        {"row number", "模板设置", 2, cells, "S1", "", {}, "(3)行号需手工录入待输入数据所在“行号”|3000", "", kept},
        {"type empties the cells after it",
         "模板设置",
         4,
         picture,
         "S1",
         "",
         {{4, ""}, {5, ""}, {6, ""}},
         "",
         "0|0|打开",
         ""},
        {"data field without type",
         "模板设置",
         5,
         cells,
         "S1",
         "",
         {},
         "请录入\"(5)类型\"后再录入\"(6)数据字段\"数据|3000",
         "",
         kept},
        {"data field", "模板设置", 5, picture, "S1", "", {}, "", "0|0|打开", ""},
        {"data field without template",
         "模板设置",
         5,
         {"1", "", "", "", "图片", "", ""},
         "S1",
         "",
         {},
         "无报告模板数据：在【检验报告设置→模板清单→报告模板】设置|3000",
         "",
         kept},
        {"data field of an unlisted template",
         "模板设置",
         5,
         {"1", "two.docx", "", "", "图片", "", ""},
         "S1",
         "",
         {},
         "two.docx【模板清单】没有查到对应系列|0",
         "",
         kept},
        {"picture without picture type",
         "模板设置",
         6,
         cells,
         "S1",
         "",
         {{6, ""}},
         "(6)数据字段定义为图片才可设置|1500",
         "",
         kept},
        {"picture", "模板设置", 6, picture, "S1", pic("a.jpg"), {{6, "\\picture\\a.jpg"}}, "", "", ""},
        {"picture elsewhere",
         "模板设置",
         6,
         picture,
         "S1",
         outside.path() + "/d.jpg",
         {{6, outside.path() + "/d.jpg"}},
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        recorder.files = {c.answer};
        opened.clear();
        shell.command_path = QStringLiteral("之前");
        shell.sub_page = QString::fromUtf8(c.page);
        // "-" becomes an empty text with a count of 0; other selectors report 2 entries, whatever
        // their text.
        selector_text = c.selector == "-" ? QString() : c.selector;
        selector_count = c.selector == "-" ? 0 : 2;
        // The page decides the field list, and the start row of the case must have that list's
        // length, because the whole panel is compared with it.
        const bool list = shell.sub_page == QStringLiteral("模板清单");
        dblclick("报告设置", "新增", list ? kTemplateList : kCellMap, c.cell, c.start);
        QStringList expected = c.start;
        for (const auto& [i, v] : c.changes) expected[i] = v;
        EXPECT_EQ(panel->texts, expected);
        QStringList shown;
        for (const auto& call : recorder.calls)
            if (call.kind == "notice" || call.kind == "message")
                shown << call.text + "|" + QString::number(call.timeout_ms);
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(opened, c.opened.isEmpty() ? std::vector<QString>() : std::vector<QString>{c.opened});
        EXPECT_EQ(shell.command_path, c.panel9);
    }
}

// The record window over drawing R1 of series S1: its record 1 of today was
// entered by 王五 of 质检.
class QuickEntryRecord : public QuickEntry {
protected:
    void SetUp() override
    {
        QuickEntry::SetUp();
        // Creates drawing R1 with header fields 录入 and 班次, the item 直径 and the footer fields 结论
        // and 审核. The insert below needs that table, and its values after number and date follow
        // this same order.
        fixture::add_drawing(home, {"S1",
                                    "环",
                                    "R1",
                                    3,
                                    {{"录入"}, {"班次"}},
                                    {{"结论"}, {"审核"}},
                                    {{"直径", "Φ", "10", "0.1", "0.05", "-0.05", "-0.1"}}});
        exec_sql(
            home.size_db(),
            QStringLiteral("INSERT INTO R1 VALUES (1, '%1', '王五', '白', '10.3', '', '')").arg(fixture::today_text()));
        // The two added archive rows for A1 agree on the name 轴 and differ in 二号 and 一号. That is
        // why a click on 名称 fills the single value in, while 备注 has several and opens the pick
        // list.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 记录基础资料 VALUES (1, '结论', '合格', ''), (1, '班次', '白', '');
            INSERT INTO S1 VALUES (4, 'S1', '轴', 'A1', '', '', '二号', NULL), (5, 'S1', '轴', 'A1', '', '', '一号', NULL);
        )"));
        // Registers the operator who entered record 1 with his department; the audit test compares
        // this department with that of the signed-in operator.
        test_operators::add(home, "王五", "质检", "pw");
        test_operators::add(home, "赵六", "二车间", "pw");
        // Matches the first field of kRecordCells, so a click there writes the current drawing
        // number, A1.
        shell.drawing_caption_shown = QStringLiteral("零件号");
        shell.drawing_number = QStringLiteral("A1");
        shell.current_series = QStringLiteral("S1");
        shell.operator_name = QStringLiteral("张三");
        shell.operator_department = QStringLiteral("质检");
        shell.authority = QString(200, QLatin1Char('1'));
        shell.role = QStringLiteral("系统管理员");
        // Header, item and footer counts tell the handler which kind of cell was clicked. 7, 2 and
        // 2 make cells 0 to 6 header, 7 and 8 items, 9 and 10 footer. They must add up to the
        // number of cells, so a test with other cells sets them anew.
        shell.column_counts = {7, 2, 2};
    }
};

// Header fields, items and footer fields: 7 header, 2 item and 2 footer cells.
const QStringList kRecordCells = {
    "零件号", "时间", "检验日期", "录入", "名称", "备注", "材料", "直径10(+0.1,-0.1)", "▲外观0(0,0)", "结论", "审核"};

// Goes through the header, item and footer cells of the record window, mostly in mode 新增, and
// compares the whole row after each click.
TEST_F(QuickEntryRecord, RecordBranches)
{
    using Changes = std::vector<std::pair<int, QString>>;
    struct Case {
        const char* name;
        const char* mode;
        int cell;
        Changes changes;
        QString message;  // the one notice: "text|caption|ms"
        QString opened;   // "flag|flag seen|panel 9" of the pick list
        QString panel9;   // after (it starts as 之前)
    };
    const QString no_list = kNoBaseData + "|快捷录入无基础数据|3000";
    // Filling a cell does not always mean finishing: the drawing number empties panel 9, while a
    // date field and a single archive value are written and still quit with 之前 kept. The time and
    // date rows expect fixed literals, so they hold only while the clock the code reads is pinned
    // to that moment.
    const Case cases[] = {
        {"drawing number", "新增", 0, {{0, "A1"}}, "", "", ""},
        {"time", "新增", 1, {{1, "09:30:00"}}, "", "", ""},
        {"a field holding 日期 quits", "新增", 2, {{2, "2026-12-15"}}, "", "", "之前"},
        {"entered by overwrites", "修改", 3, {{3, "张三"}}, "", "", ""},
        {"one archive value", "新增", 4, {{4, "轴"}}, "", "", "之前"},
        {"several archive values", "新增", 5, {}, "", "1|1|打开", ""},
        {"no archive column", "新增", 6, {}, no_list, "", "之前"},
        {"measured item", "新增", 7, {}, "数据录入区数字不支持快速录入||1800", "", ""},
        {"text item", "新增", 8, {}, "", "0|0|打开", ""},
        {"audit in mode 新增", "新增", 10, {}, "你没有操作权限||1200", "", "之前"},
        {"mode 审核: other cells keep still", "审核", 3, {}, "", "", "之前"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        opened.clear();
        shell.command_path = QStringLiteral("之前");
        shell.mode = QString::fromUtf8(c.mode) == QStringLiteral("审核") ? EntryMode::Audit : EntryMode::Add;
        // Cell 3 already names someone else, so mode 修改 must show an overwrite there, and mode 审核
        // must show the name untouched.
        const QStringList start = {"", "", "", "李四", "", "x", "", "10.3", "良", "", ""};
        dblclick("数据记录", c.mode, kRecordCells, c.cell, start);
        QStringList expected = start;
        for (const auto& [i, v] : c.changes) expected[i] = v;
        EXPECT_EQ(panel->texts, expected);
        EXPECT_EQ(notices(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(opened, c.opened.isEmpty() ? std::vector<QString>() : std::vector<QString>{c.opened});
        EXPECT_EQ(shell.command_path, c.panel9);
    }
}

// The conclusion lists the coloured cells before it; one after it is left out.
TEST_F(QuickEntryRecord, ConclusionFromColouredCells)
{
    // Sets the shell by hand instead of calling dblclick(), because this test needs coloured cells
    // and a pick list that writes into the panel.
    shell.window_name = QStringLiteral("数据记录");
    shell.current_operation = QStringLiteral("新增");
    for (bool coloured : {true, false}) {
        SCOPED_TRACE(coloured);
        panel = std::make_unique<FakePanel>(shell, kRecordCells);
        panel->texts = {"A1", "", "", "", "", "", "", "10.3", "划伤", "旧", ""};
        if (coloured) {
            panel->colours[7] = fixture::kAboveUpper;
            panel->colours[8] = fixture::kAboveUpper;
        }
        // Coloured in both passes and placed after the conclusion: if it were counted, the second
        // pass would not end as plain 返工.
        panel->colours[10] = fixture::kAboveUpper;
        quick_entry::Context ctx(shell, *panel);
        // Acts as the user's choice by writing into the clicked cell, where the handler expects
        // the picked text once the list has closed.
        ctx.open_pick_list = [this](bool) { panel->texts[9] = QStringLiteral("返工"); };
        quick_entry::Text1_DblClick(ctx, 9);
        // The numbers in brackets are cell index plus one: cells 7 and 8 appear as (8) and (9),
        // each with caption and text, followed by the picked value. The old text of the cell is
        // gone in both passes.
        EXPECT_EQ(panel->texts.at(9),
                  coloured ? QStringLiteral("(8)直径10(+0.1,-0.1)=10.3,(9)▲外观0(0,0)=划伤，以上数据超差，返工")
                           : QStringLiteral("返工"));
    }
    // Without a value list 结论 the cell ends empty.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 记录基础资料 WHERE 系列 = '结论'"));
    // The panel is still that of the last pass, with 返工 in cell 9, so the empty text expected
    // below is a real change. No pick list callback is set, as none may open without a value list.
    quick_entry::Context ctx(shell, *panel);
    quick_entry::Text1_DblClick(ctx, 9);
    EXPECT_EQ(panel->texts.at(9), QString());
    EXPECT_EQ(notices().last(), kNoBaseData + "|快捷录入无基础数据|3000");
}

// The audit stamp toggles in mode 审核; a 部门管理员 may audit only what an
// operator of his department entered, as the stored record tells it, even
// when the 录入 cell on screen was stamped anew.
TEST_F(QuickEntryRecord, AuditStampByTheStoredEnteredBy)
{
    const QStringList cells = {"录入", "班次", "直径10(+0.1,-0.1)", "结论", "审核"};
    // The counts follow the shorter row of five cells: two header, one item, two footer. With the
    // 7, 2, 2 of SetUp, cell 4 would be taken for a header cell and not for the audit cell.
    shell.column_counts = {2, 1, 2};
    // Selects the table that holds the stored record; SetUp had left A1 here.
    shell.drawing_number = QStringLiteral("R1");
    // Replaces the 系统管理员 of SetUp, since the comparison of departments is what this test is about.
    shell.role = QStringLiteral("部门管理员");
    // One audit click: the department of the signed-in operator, the picked record, and the audit
    // cell before and after.
    struct Case {
        const char* department;
        QString key;  // 序号|日期 of the picked record
        QString before, after;
        bool refused;
    };
    const QString today = "1|" + fixture::today_text();
    // Record 1 was entered by someone of 质检. An auditor of 质检 stamps an empty cell and clears a
    // stamped one; one of 二车间 is refused and the cell stays empty. Key 9 finds no row, so even 质检
    // is refused: without a stored name there is no department to match.
    const Case cases[] = {
        {"质检", today, "", "张三", false},
        {"质检", today, "张三", "", false},
        {"二车间", today, "", "", true},
        {"质检", "9|" + fixture::today_text(), "", "", true},  // no such record: nobody entered it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.department);
        recorder.calls.clear();
        shell.operator_department = QString::fromUtf8(c.department);
        shell.window_name = QStringLiteral("数据记录");
        shell.current_operation = QStringLiteral("审核");
        shell.mode = EntryMode::Audit;
        shell.command_path.clear();
        panel = std::make_unique<FakePanel>(shell, cells);
        // The 录入 cell names the auditor himself, as a stamp on screen would.
        panel->texts = {"张三", "白", "10.3", "", c.before};
        quick_entry::Context ctx(shell, *panel);
        // Splits "9|date" into the number and the date, the two parts that identify a record. The
        // lambda refers to the loop's case and is used within the same pass.
        ctx.picked_record_key = [&c] { return c.key.split('|'); };
        quick_entry::Text1_DblClick(ctx, 4);
        EXPECT_EQ(panel->texts.at(4), c.after);
        EXPECT_EQ(notices().contains("你没有操作权限||1200"), c.refused);
    }
}

}  // namespace

namespace {

// The mail pages 群发数据 and 超差数据 share these ten cells; 人员管理 has its own six.
const QStringList kMail = {"序号", "收件人",   "抄送", "主题",     "内容",
                           "附件", "发送状态", "日期", "邮件类型", "自动编号"};
const QStringList kRecipient = {"序号", "工作部门", "收件人姓名", "收件人邮箱", "接收数据", "备注"};

// 分发邮件 on its three sub-pages, field by field.
TEST_F(QuickEntryFiles, MailWindowBranches)
{
    touch(home.file("mail/a.txt"));
    touch(home.file("mail/b.txt"));
    touch(home.file("mail/link.lnk"));
    // Puts a 备注 value into the record lists only. The remark case still expects the notice for a
    // missing list, so this window must not draw on that table.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 记录基础资料 VALUES (1, '备注', '记录里的', '');"));
    using Changes = std::vector<std::pair<int, QString>>;
    // On 超差数据 the program writes the mails itself, so a click on recipients or body explains this
    // in a notice. Attachment and sent mark stay open to change there.
    const QString made = QStringLiteral(
        "记录由程序自动生成，不能人为增加\r\r只可修改(加附件)，删除记录\r\r【群发数据】可添加和发送邮件|"
        "【超差数据】提示|5000");
    const QString no_list = kNoBaseData + "|快捷录入无基础数据|3000";
    // One click on 分发邮件; picked only tells whether the list opened, not with which flags.
    struct Case {
        const char* name;
        const char* page;
        int cell;
        QString answer;   // of the file chooser; several files separated by "\n"
        Changes changes;  // of the cells' texts
        QString message;  // the one notice or box: "text|caption|ms"; the caption empty for the program's
        bool picked;      // the pick list opened
        bool finished;    // panel 9 emptied (a chooser that gave nothing empties it too)
    };
    // Attachments keep their full paths, joined by ";", unlike the shortened picture paths of
    // other windows. A cancel empties the cell with a message, a .lnk file empties it silently.
    // The bulk recipient cell is emptied before the check for recipients, so it ends empty even
    // when the click is refused. An unknown page passes through without effect and still finishes.
    const Case cases[] = {
        {"first cell", "群发数据", 0, "", {}, "", false, true},
        {"tolerance recipients", "超差数据", 1, "", {}, made, false, true},
        {"tolerance body", "超差数据", 4, "", {}, made, false, true},
        {"bulk recipients without any",
         "群发数据",
         2,
         "",
         {{2, ""}},
         "收件人在【分发邮件→人员管理】添加||3000",
         false,
         false},
        {"bulk subject without a list", "群发数据", 3, "", {}, no_list, false, false},
        {"one attachment", "超差数据", 5, home.file("mail/a.txt"), {{5, home.file("mail/a.txt")}}, "", false, true},
        {"two attachments",
         "群发数据",
         5,
         home.file("mail/a.txt") + "\n" + home.file("mail/b.txt"),
         {{5, home.file("mail/a.txt") + ";" + home.file("mail/b.txt")}},
         "",
         false,
         true},
        {"no attachment", "群发数据", 5, "", {{5, ""}}, "没有选择附件||0", false, true},
        {"a shortcut", "群发数据", 5, home.file("mail/link.lnk"), {{5, ""}}, "", false, true},
        {"sent mark", "超差数据", 6, "", {{6, "False"}}, "", false, true},
        {"date", "群发数据", 7, "", {}, "", false, true},
        {"department", "人员管理", 1, "", {}, "", true, true},
        {"address is typed", "人员管理", 3, "", {}, "此处需手工录入数值||1200", false, true},
        {"received series", "人员管理", 4, "", {{4, ""}}, "", true, true},
        {"remark only in the record lists", "人员管理", 5, "", {}, no_list, false, false},
        {"another page", "其他", 3, "", {}, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        recorder.files = {c.answer};
        opened.clear();
        shell.command_path = QStringLiteral("之前");
        shell.sub_page = QString::fromUtf8(c.page);
        const bool people = shell.sub_page == QStringLiteral("人员管理");
        // The start rows carry an old attachment, True as sent mark and filled recipients, so each
        // expected emptying or the change to False is visible.
        const QStringList start = people ? QStringList{"1", "质检", "张三", "z@x.cn", "S1", "备"}
                                         : QStringList{"1",       "甲\\a@x.cn", "乙\\b@x.cn", "主题",     "内容",
                                                       "old.txt", "True",       "2024-03-05", "群发数据", "7"};
        dblclick("分发邮件", "新增", people ? kRecipient : kMail, c.cell, start);
        QStringList expected = start;
        for (const auto& [i, v] : c.changes) expected[i] = v;
        EXPECT_EQ(panel->texts, expected);
        QStringList shown;
        for (const auto& call : recorder.calls)
            if (call.kind == "notice" || call.kind == "message")
                shown << call.text + "|" + (call.caption == dialogs::program_caption() ? QString() : call.caption) +
                             "|" + QString::number(call.timeout_ms);
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(opened.size(), c.picked ? 1u : 0u);
        EXPECT_EQ(shell.command_path, c.finished ? QString() : QStringLiteral("之前"));
    }

    // With a recipient the bulk recipients open the pick list, emptied first;
    // without the department list its notice.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'z@x.cn', '', '');"
                                              "DELETE FROM 基础资料 WHERE 系列 = '工作部门';"));
    // Cleared once for both clicks below: the first one shows no notice, so the department notice
    // is expected at position 0.
    recorder.calls.clear();
    opened.clear();
    shell.sub_page = QStringLiteral("群发数据");
    dblclick("分发邮件", "修改", kMail, 1, {"1", "甲\\a@x.cn"});
    // Emptied before the list opens, so the old recipient does not stay next to newly picked ones.
    EXPECT_EQ(panel->texts.value(1), QString());
    EXPECT_EQ(opened.size(), 1u);
    shell.sub_page = QStringLiteral("人员管理");
    dblclick("分发邮件", "新增", kRecipient, 1);
    // value(0) yields an empty text if no notice came, so a failure shows as a difference and not
    // as an access out of range.
    EXPECT_EQ(notices().value(0), QStringLiteral("工作部门无数据：在【系统设置→系统基础数据→工作部门】中添加\r\r|"
                                                 "快捷录入无基础数据|3000"));
    // Cleared again because the last check compares the complete list: in mode 查询 the gate's
    // notice must be the single one, with no department or list notice beside it.
    recorder.calls.clear();
    dblclick("分发邮件", "查询", kRecipient, 2);
    EXPECT_EQ(notices(), QStringList{"选中【新增/修改】才启用快捷录入||1200"});
}

}  // namespace
