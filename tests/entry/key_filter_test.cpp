/*
 * These tests drive the keyboard filter and the focus rules of the entry cells, using a ShellState
 * filled by hand in place of a real window. Window name, sub-page, column counts, cell index,
 * caption and present text together pick the rule. key_press answers with the key that reaches the
 * cell, which may be swapped or null, and with the state of the save button. got_focus then tells
 * whether to clear the clipboard and which overlay list belongs to the cell, and the overlay
 * functions translate between list entries and cell text.
 */
#include "entry/key_filter.h"
#include "entry/focus_overlay.h"
#include "platform/desktop/dialogs.h"

#include <gtest/gtest.h>

namespace {

struct Window {
    const char* name;
    const char* sub_page;
};

// Keys typed into one cell: where, which cell (caption and text before the
// key), and what reaches the cell, one character per key; "×" marks a
// discarded key.
struct KeyCase {
    Window window;
    // Zero-based, while the number in the caption counts from one: index 2 goes with "(3)".
    int index;
    const char* caption;
    // Stays the same for the whole row, since typed keys are not added to it. "/" in an item cell
    // depends on it: accepted while the cell is empty, refused once it holds "1".
    const char* text;
    // UTF-16, so that each key is one QChar and lines up with the character at the same position
    // in result.
    const char16_t* keys;
    const char16_t* result;
};

// Presses one key against a fresh ShellState, so no key can depend on an earlier one. A null key
// in the outcome means the key was discarded and is returned as "×". Each call also checks that
// key_press stored the cell's index as the focused cell.
QString run(const KeyCase& c, QChar key)
{
    ShellState shell;
    shell.window_name = QString::fromUtf8(c.window.name);
    shell.sub_page = QString::fromUtf8(c.window.sub_page);
    // Two cells, then five items, then one more: indices 0-1, 2-6 and 7.
    shell.column_counts = {2, 5, 1};
    // The archive cell whose caption carries this text gets "-" and "." swapped for their
    // full-width forms; the 名称 cell of the same sub-page keeps them.
    shell.drawing_number_caption = QStringLiteral("零件号");
    const entry::KeyOutcome out =
        entry::key_press(shell, c.index, QString::fromUtf8(c.caption), QString::fromUtf8(c.text), key);
    EXPECT_EQ(shell.focused_cell, c.index);
    return out.key.isNull() ? QStringLiteral("×") : QString(out.key);
}

TEST(KeyFilter, AcceptedRefusedAndSwappedKeysPerWindowSubPageAndField)
{
    // A ▲ in an item's caption marks a text item and lifts the number filter: there "/", letters
    // and even Ctrl+V pass, while the number item 外径 refuses Ctrl+V.
    const KeyCase cases[] = {
        // 数据记录, column counts 2/5/1: cells 3-7 are items.
        {{"数据记录", ""}, 2, "(3)外径10(+0.1,-0.1)", "", u"/+-.09\b\r", u"/+-.09\b\r"},
        {{"数据记录", ""}, 2, "(3)外径10(+0.1,-0.1)", "1", u"/a 1+-.\b\r", u"×××1+-.\b\r"},
        {{"数据记录", ""}, 2, "(3)外径10(+0.1,-0.1)", "1", u"\x03\x16\x18", u"×××"},  // Ctrl+C, Ctrl+V, Ctrl+X
        {{"数据记录", ""}, 6, "(7)外径10(+0.1,-0.1)", "", u"１（中", u"1××"},
        // Full-width digits, point and signs are their ASCII forms; the full-width solidus is no "/".
        {{"数据记录", ""}, 2, "(3)外径10(+0.1,-0.1)", "1", u"０９．－＋／，", u"09.-+××"},
        {{"数据记录", ""}, 2, "(3)外径10(+0.1,-0.1)", "", u"／", u"×"},
        {{"数据记录", ""}, 3, "(4)▲外观0(0,0)", "x", u"/a中\x16", u"/a中\x16"},
        {{"数据记录", ""}, 0, "(1)炉号", "x", u"/a中", u"/a中"},
        {{"数据记录", ""}, 7, "(8)检验员", "", u"a中/", u"a中/"},
        // 项目设置
        {{"项目设置", "档案目录"}, 3, "(4)零件号", "A", u"-.a", u"－．a"},
        {{"项目设置", "档案目录"}, 2, "(3)名称", "A", u"-.", u"-."},
        {{"项目设置", "检验项目"}, 2, "(3)前缀", "", u"（）(a", u"()(a"},
        {{"项目设置", "检验项目"}, 3, "(4)基准值", "", u"+.09-a\b", u"+.09××\b"},
        {{"项目设置", "检验项目"}, 3, "(4)基准值", "", u"＋１．－", u"+1.×"},
        {{"项目设置", "检验项目"}, 4, "(5)上偏差", "", u"+-.09a/", u"+-.09××"},
        {{"项目设置", "检验项目"}, 5, "(6)上内控", "", u"-", u"-"},
        {{"项目设置", "检验项目"}, 6, "(7)下内控", "", u"-", u"-"},
        {{"项目设置", "检验项目"}, 7, "(8)下偏差", "", u"-", u"-"},
        {{"项目设置", "检验项目"}, 1, "(2)项目名称", "", u"-a（", u"-a（"},
        {{"项目设置", "其它"}, 3, "(4)基准值", "", u"a", u"a"},
        // 表结构设置: half-width brackets refused in every cell and sub-page
        {{"表结构设置", "档案表头"}, 2, "(3)名称", "", u"()（）a", u"××（）a"},
        {{"表结构设置", "检验表尾"}, 4, "(5)备注", "", u"(", u"×"},
        // 报告设置
        {{"报告设置", "模板设置"}, 2, "(3)行号", "", u"/-09a+\b", u"/-09××\b"},
        {{"报告设置", "模板设置"}, 3, "(4)列号", "", u"-09/", u"-09×"},
        {{"报告设置", "模板设置"}, 3, "(4)列号", "", u"－９", u"-9"},
        {{"报告设置", "模板设置"}, 5, "(6)数据字段", "", u"09-/a", u"09×××"},
        {{"报告设置", "模板设置"}, 4, "(5)类型", "", u"a-/", u"a-/"},
        {{"报告设置", "模板清单"}, 2, "(3)行号", "", u"a", u"a"},
        // No filter
        {{"系统基础数据", ""}, 2, "(3)名称", "", u"(a-", u"(a-"},
        {{"顾客名称", ""}, 2, "(3)名称", "", u"(", u"("},
        {{"分发邮件", "人员管理"}, 3, "(4)收件人邮箱", "", u"@.", u"@."},
        {{"记录基础数据", ""}, 2, "(3)名称", "", u"(", u"("},
        {{"使用日志", ""}, 2, "(3)用户名", "", u"a", u"a"},
    };
    for (const auto& c : cases) {
        const QString keys = QString::fromUtf16(c.keys), want = QString::fromUtf16(c.result);
        // Must stop the test on a mismatch, because the loop below reads both strings at the same
        // position.
        ASSERT_EQ(keys.size(), want.size()) << c.caption;
        for (int k = 0; k < keys.size(); ++k)
            EXPECT_EQ(run(c, keys.at(k)), QString(want.at(k)))
                << c.window.name << "/" << c.window.sub_page << " " << c.caption << " key U+" << std::hex
                << int(keys.at(k).unicode());
    }
}

// A character a number refuses is told with the cell's notice; control keys go quietly.
TEST(KeyFilter, ACharacterRefusedInANumberIsTold)
{
    dialogs::Recorder rec;
    // Types the string key by key into cell index 2, which always holds "1", and returns the
    // notices of this run only. The outcome of key_press is ignored here.
    const auto keys = [&rec](const char* window, const char* sub_page, const char* caption, const QString& typed) {
        rec.clear();
        ShellState shell;
        shell.window_name = QString::fromUtf8(window);
        shell.sub_page = QString::fromUtf8(sub_page);
        shell.column_counts = {2, 5, 1};
        for (QChar key : typed) entry::key_press(shell, 2, QString::fromUtf8(caption), QStringLiteral("1"), key);
        return rec.texts();
    };
    // Four keys but one notice: "1" is accepted, the full-width comma is told, Ctrl+V is dropped
    // silently and backspace passes. The notice names the field without its "(3)".
    EXPECT_EQ(keys("数据记录", "", "(3)外径", QString::fromUtf16(u"1，\x16\b")), QStringList{"外径中只能录入数字!"});
    EXPECT_EQ(rec.last()->timeout_ms, 1500);
    // A base value takes no minus sign, so both keys are refused and each gives its own notice.
    EXPECT_EQ(keys("项目设置", "检验项目", "(3)基准值", QString::fromUtf16(u"-e")),
              (QStringList{"基准值中只能录入数字!", "基准值中只能录入数字!"}));
    EXPECT_EQ(keys("报告设置", "模板设置", "(3)行号", QString::fromUtf16(u"a")), QStringList{"行号中只能录入数字或/"});
    // The full-width point counts as ".", which a data field refuses because it takes digits only.
    EXPECT_EQ(keys("报告设置", "模板设置", "(3)数据字段", QString::fromUtf16(u"．")),
              QStringList{"数据字段中只能录入数字!"});
    EXPECT_EQ(keys("数据记录", "", "(3)外径", QString::fromUtf16(u"１２．５")), QStringList{});
}

TEST(KeyFilter, SaveButtonIsDisabledOnlyInTheUsageLog)
{
    // One state serves both windows, so the button must follow the current window name and not an
    // earlier answer.
    ShellState shell;
    shell.window_name = QStringLiteral("使用日志");
    EXPECT_FALSE(entry::key_press(shell, 1, QStringLiteral("(2)x"), QString(), QLatin1Char('a')).save_enabled);
    shell.window_name = QStringLiteral("顾客名称");
    EXPECT_TRUE(entry::key_press(shell, 1, QStringLiteral("(2)x"), QString(), QLatin1Char('a')).save_enabled);
}

TEST(KeyFilter, EnterMovesToTheNextVisibleCellElseToTheSaveButton)
{
    // Arguments are the current index, the number of cells and whether the next cell is visible;
    // -1 stands for the save button.
    EXPECT_EQ(entry::enter_target(0, 3, true), 1);
    EXPECT_EQ(entry::enter_target(1, 3, true), 2);
    EXPECT_EQ(entry::enter_target(1, 3, false), -1);  // a hidden next cell sends the focus to the save button
    EXPECT_EQ(entry::enter_target(2, 3, true), -1);   // the last cell
}

TEST(FocusRules, ClipboardIsClearedOnItemCellsOfTheRecordWindowOnly)
{
    ShellState shell;
    shell.window_name = QStringLiteral("数据记录");
    shell.column_counts = {2, 5, 1};
    // Index 8 lies past the 2+5+1 cells and must not clear the clipboard either. The caption is
    // meaningless on purpose, so position alone decides.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(entry::got_focus(shell, i, QStringLiteral("(x)y")).clear_clipboard, i >= 2 && i <= 6) << i;
    shell.window_name = QStringLiteral("项目设置");
    EXPECT_FALSE(entry::got_focus(shell, 3, QStringLiteral("(4)数据长")).clear_clipboard);
}

TEST(FocusRules, OverlayCellsOfTheTableStructure)
{
    using K = entry::OverlayKind;
    struct Case {
        const char* page;
        int index;
        const char* caption;
        // Without a value, the focus change leaves the remembered overlay cell alone. It can be
        // set while kind is None, as for the caption "(4)长度".
        std::optional<int> cell;
        K kind;
    } cases[] = {
        {"档案表头", 3, "(4)数据长", 3, K::Length},
        {"档案表头", 4, "(5)显示", 4, K::Show},
        {"检验表头", 3, "(4)数据长", 3, K::Length},
        {"检验表尾", 3, "(4)数据长", 3, K::Length},
        {"检验表头", 4, "(5)显示", std::nullopt, K::None},  // cell 4 never gets the overlay there
        {"档案表头", 3, "(4)长度", 3, K::None},             // another layout: overlay_cell still changes
        {"档案表头", 2, "(3)名称", std::nullopt, K::None},
        {"其它", 3, "(4)数据长", std::nullopt, K::None},
    };
    ShellState shell;
    shell.window_name = QStringLiteral("表结构设置");
    for (const auto& c : cases) {
        shell.sub_page = QString::fromUtf8(c.page);
        const auto out = entry::got_focus(shell, c.index, QString::fromUtf8(c.caption));
        EXPECT_EQ(out.overlay_cell, c.cell) << c.page << c.caption;
        EXPECT_EQ(out.overlay, c.kind) << c.page << c.caption;
    }
    // Same sub-page and caption as a case that gave Length, so only the window name can turn the
    // overlay off.
    shell.window_name = QStringLiteral("报告设置");
    shell.sub_page = QStringLiteral("档案表头");
    EXPECT_EQ(entry::got_focus(shell, 3, QStringLiteral("(4)数据长")).overlay, K::None);
}

TEST(FocusRules, OverlayChoicesAndThePreselectedEntry)
{
    ShellState shell;
    shell.window_name = QStringLiteral("表结构设置");
    shell.sub_page = QStringLiteral("档案表头");
    using K = entry::OverlayKind;
    // The order matters, because overlay_preselect answers with a position in this list.
    EXPECT_EQ(entry::overlay_entries(K::Length),
              QStringList({QStringLiteral("短(50字符内)"), QStringLiteral("长(255字符内)"),
                           QStringLiteral("很长(2000字符内)")}));
    EXPECT_EQ(entry::overlay_entries(K::Show), QStringList({QStringLiteral("显示"), QStringLiteral("隐藏")}));
    // A length entry is stored as its bare number, a show entry as its own text.
    EXPECT_EQ(entry::overlay_choice(shell, QStringLiteral("很长(2000字符内)")), QStringLiteral("2000"));
    EXPECT_EQ(entry::overlay_choice(shell, QStringLiteral("隐藏")), QStringLiteral("隐藏"));
    EXPECT_EQ(entry::overlay_preselect(shell, K::Length, QStringLiteral("255")), 1);
    EXPECT_EQ(entry::overlay_preselect(shell, K::Length, QStringLiteral("2000")), 2);
    // A length that is not on offer falls back to the first entry.
    EXPECT_EQ(entry::overlay_preselect(shell, K::Length, QStringLiteral("100")), 0);
    EXPECT_EQ(entry::overlay_preselect(shell, K::Show, QStringLiteral("隐藏")), 1);
    shell.sub_page = QStringLiteral("检验表头");
    EXPECT_EQ(entry::overlay_choice(shell, QStringLiteral("长(255字符内)")), QStringLiteral("255"));
    // This page has no show overlay, so the entry yields no value, although 档案表头 accepts the same
    // kind of entry.
    EXPECT_FALSE(entry::overlay_choice(shell, QStringLiteral("显示")));
    shell.window_name = QStringLiteral("报告设置");
    EXPECT_FALSE(entry::overlay_choice(shell, QStringLiteral("长(255字符内)")));
}

}  // namespace
