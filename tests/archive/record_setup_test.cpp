// The first layout of a drawing: its record table and its 检验数量 row.
#include "archive/record_setup.h"

#include "data/db_files.h"
#include "data/record_tables.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "shell/shell_state.h"
#include "support/lock_probe.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace db {
// The comparison has to sit in namespace db, because the vector comparison behind EXPECT_EQ finds
// it through the argument type and would miss one in the unnamed namespace below. All three
// members take part, so a column with the right name but the wrong length still fails a test.
bool operator==(const ColumnDef& a, const ColumnDef& b)
{
    return a.name == b.name && a.type == b.type && a.length == b.length;
}
// GoogleTest finds this by the same lookup when it prints a mismatch; without it the failure
// message would fall back to raw bytes. The type appears as its number, followed by the length in
// brackets.
void PrintTo(const ColumnDef& c, std::ostream* os)
{
    *os << c.name.toStdString() << ":" << int(c.type) << "(" << c.length << ")";
}
}  // namespace db

namespace {

using db::ColumnDef;
using db::JetType;
using record_setup::Setup;

// One row of the header or footer field tables. A length left out counts as 50, so cases that are
// about names, or just about how many fields there are, can omit it or even write {} for a
// nameless field.
struct Field {
    QString name;
    int length = 50;
};

// The series S9 with its header and footer fields and the drawing D9 in the
// archive catalogue, without a record table yet.
void add_series(const ProgramFolder& home, const std::vector<Field>& header, const std::vector<Field>& footer)
{
    // A failing ASSERT leaves this helper but not the test that called it, and it compiles here
    // because the helper returns void.
    db::Connection c = fun_ml::connect(home.system_db());
    ASSERT_TRUE(c.isOpen());
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S9', '轴', 'D9')")));
    const std::pair<const std::vector<Field>*, QString> parts[] = {{&header, QStringLiteral("检验表头")},
                                                                   {&footer, QStringLiteral("检验表尾")}};
    // Rows are numbered from 1 in vector order, and the notice for a blank name reports that
    // number: the second header field is 第2行. The table name is put into the text because SQL
    // cannot bind an identifier, while number, name and length are bound as values.
    for (const auto& [fields, table] : parts)
        for (std::size_t i = 0; i < fields->size(); ++i)
            ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO %1 VALUES (?, 'S9', ?, ?, '')").arg(table),
                               {int(i + 1), (*fields)[i].name, (*fields)[i].length}))
                << c.error().toStdString();
}

// Gives the state as it stands before the layout dialog. The field counts come from the vectors,
// and items and drawings start at 0, so one header field and two footer fields give 1/0/2/0. Only
// the sizes matter here; the names are taken from the catalogue database.
ShellState shell_for(const std::vector<Field>& header, const std::vector<Field>& footer)
{
    ShellState s;
    s.window_name = QStringLiteral("项目设置");
    s.current_series = QStringLiteral("S9");
    s.drawing_number_caption = QStringLiteral("图号");
    s.record_layout = QStringLiteral("%1/0/%2/0").arg(header.size()).arg(footer.size());
    // No layout in these tests results in 7/7/7, so finding that text afterwards proves the counts
    // were not written.
    s.column_counts = {7, 7, 7};
    return s;
}

// A missing table comes back as an empty vector, which lets the tests check with empty() or a size
// of 0 that nothing was created. The connection is a new one on each call, so it sees committed
// columns and not those of a transaction still in progress.
std::vector<db::ColumnInfo> columns_of(const ProgramFolder& home, const QString& table)
{
    db::Connection c = fun_ml::connect(home.size_db());
    return db::table_columns(c, table).value_or(std::vector<db::ColumnInfo>());
}

// The tests address these columns by position, so their order matters: 2 is the item count, and 3
// to 6 are the four option columns. RowSet::text takes the column first and the row second.
db::RowSet count_rows(const ProgramFolder& home)
{
    db::Connection c = fun_ml::connect(home.system_db());
    return c.query(QStringLiteral("SELECT 系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用 FROM 检验数量"));
}

// A dialog that confirms with the given layout, counting its calls.
struct Dialog {
    // Held by reference, because the layout has to arrive in the same ShellState that
    // ensure_record_table was given; a copy would leave it at the 0 items it started with.
    ShellState& shell;
    QString layout;
    int calls = 0;
    bool confirm = true;
    std::function<bool()> run()
    {
        // The lambda captures this, so the Dialog must outlive the callback it hands out. A
        // cancelled run is counted too, but leaves record_layout as it was.
        return [this] {
            ++calls;
            if (confirm) shell.record_layout = layout;
            return confirm;
        };
    }
};

// Keeps the length for text columns only and sets it to 0 for the others, so the comparison does
// not depend on the length the database reports for a number, a date or a memo.
std::vector<ColumnDef> defs(const std::vector<db::ColumnInfo>& info)
{
    std::vector<ColumnDef> out;
    for (const auto& i : info) out.push_back({i.name, i.type, i.type == JetType::Text ? i.length : 0});
    return out;
}

// Checks the column order as well as the set: serial number, date, header fields, items tab1 to
// tabN, then footer fields. EXPECT_EQ on the vectors fails if two columns merely swap places.
TEST(RecordSetup, MakesTheExactColumnsWithTheDayIndexAndTheCountRow)
{
    const ColumnDef serial{QStringLiteral("序号"), JetType::Integer, 0};
    const ColumnDef date{QStringLiteral("日期"), JetType::DateTime, 0};
    auto text = [](const char* name, int n) { return ColumnDef{QString::fromUtf8(name), JetType::Text, n}; };
    struct Case {
        const char* what;
        std::vector<Field> header, footer;
        QString layout;
        std::vector<ColumnDef> expected;
        ShellState::ColumnCounts counts;
    };
    // Built in a loop for the last case: 2 fixed columns, 1 header field, 12 items and 2 footer
    // fields make 17. With twelve items, tab10 to tab12 must follow tab9, which an alphabetical
    // order would break.
    std::vector<ColumnDef> twelve = {serial, date, text("检验员", 20)};
    for (int k = 1; k <= 12; ++k) twelve.push_back({QStringLiteral("tab%1").arg(k), JetType::Text, 50});
    twelve.push_back(text("审核", 50));
    twelve.push_back(text("tab1x", 50));  // not an item column's name
    // The second case sits on the border between the two text types: length 255 stays Text, 256
    // becomes Memo, and so does 2000. A memo is expected with length 0 because defs drops it. The
    // first case shows that a table of just the two fixed columns is allowed.
    const Case cases[] = {
        {"no fields, no items", {}, {}, QStringLiteral("0/0/0/0/101000"), {serial, date}, {0, 0, 0}},
        {"text of 255, memo from 256",
         {{QStringLiteral("炉号"), 255}, {QStringLiteral("说明"), 256}},
         {{QStringLiteral("文件夹路径"), 2000}},
         QStringLiteral("2/2/1/0/000000"),
         {serial,
          date,
          text("炉号", 255),
          {QStringLiteral("说明"), JetType::Memo, 0},
          text("tab1", 50),
          text("tab2", 50),
          {QStringLiteral("文件夹路径"), JetType::Memo, 0}},
         {2, 2, 1}},
        {"twelve items between header and footer",
         {{QStringLiteral("检验员"), 20}},
         {{QStringLiteral("审核"), 50}, {QStringLiteral("tab1x"), 50}},
         QStringLiteral("1/12/2/0/000000"),
         twelve,
         {1, 12, 2}},
    };
    // Each case gets its own program folder, since a D9 table left by the case before would count
    // as existing and skip the dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder home;
        add_series(home, c.header, c.footer);
        dialogs::Recorder rec;
        ShellState shell = shell_for(c.header, c.footer);
        Dialog dialog{shell, c.layout};
        EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Ready);
        EXPECT_EQ(dialog.calls, 1);
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(defs(columns_of(home, QStringLiteral("D9"))), c.expected);
        // On success the counts change from 7/7/7 to those of the confirmed layout, for example
        // 1/12/2 in the last case.
        EXPECT_EQ(shell.column_counts.text(), c.counts.text());
        db::Connection size = fun_ml::connect(home.size_db());
        EXPECT_EQ(record_table::has_day_index(size, QStringLiteral("D9")), std::optional<bool>(true));
        EXPECT_EQ(count_rows(home).recordCount(), 1);
    }
}

TEST(RecordSetup, TheCountRowTakesTheItemsAndOptionDigitsTwoFourFiveSix)
{
    ProgramFolder home;
    const std::vector<Field> header = {{QStringLiteral("检验员")}, {QStringLiteral("班次")}};
    const std::vector<Field> footer = {{QStringLiteral("审核")}};
    add_series(home, header, footer);
    dialogs::Recorder rec;
    ShellState shell = shell_for(header, footer);
    // The option digits are counted from 1. In 010110 the second, fourth and fifth are 1 and the
    // sixth is 0, which gives the 1, 1, 1, 0 at the end of the expected row; the first and third
    // do not reach it.
    Dialog dialog{shell, QStringLiteral("2/8/1/0/010110")};
    ASSERT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Ready);
    const db::RowSet rows = count_rows(home);
    ASSERT_EQ(rows.recordCount(), 1);
    QStringList got;
    for (int f = 0; f < rows.fieldCount(); ++f) got << rows.text(f, 0);
    EXPECT_EQ(got, (QStringList{"S9", "D9", "8", "1", "1", "1", "0"}));
    // 2 fixed columns, 2 header fields, 8 items and 1 footer field make 13.
    EXPECT_EQ(columns_of(home, QStringLiteral("D9")).size(), 2u + 2 + 8 + 1);

    // The same writer on a connection of systemdata.mdb itself; missing digits count as 0.
    db::Connection c = fun_ml::connect(home.system_db());
    // The second argument is the schema name, and main is the database this connection opened. E1
    // is not in the catalogue and still gets its row, so the catalogue check belongs to
    // ensure_record_table and not to this writer.
    ASSERT_TRUE(record_setup::add_check_number(c, QStringLiteral("main"), QStringLiteral("S9"), QStringLiteral("E1"),
                                               QStringLiteral("0/3/0/1/01")));
    const db::RowSet all = count_rows(home);
    ASSERT_EQ(all.recordCount(), 2);
    // Row 1 is the new one. Its option text 01 has a second digit of 1, while the fourth, fifth
    // and sixth are absent and read as 000 when joined.
    EXPECT_EQ(all.text(2, 1), QStringLiteral("3"));
    EXPECT_EQ(all.text(3, 1), QStringLiteral("1"));
    EXPECT_EQ(all.text(4, 1) + all.text(5, 1) + all.text(6, 1), QStringLiteral("000"));
}

// The names are checked before the dialog is shown, so the user does not choose a layout that
// cannot be used. A single bad name refuses the whole table, even when the fields before it are
// fine.
TEST(RecordSetup, NamesThatCannotBeColumnsCreateNothingAndShowNoDialog)
{
    struct Case {
        std::vector<Field> header, footer;
        QString notice;
    };
    const QString fix = QStringLiteral("，不能建立记录表，请在【记录管理→表结构设置】修改");
    // Names are compared without regard to case: TAB3 clashes with the item columns, and aBC in
    // the footer repeats Abc in the header, with the later one named in the notice. Only tab
    // followed by nothing but digits is reserved, since tab1x passes in the first test. A name of
    // two spaces counts as empty and is reported by its row, as there is nothing to quote.
    const Case cases[] = {
        {{{QStringLiteral("炉号")}, {QStringLiteral("序号")}},
         {},
         QStringLiteral("【检验表头：序号】与记录表的固定列（序号、日期、tab加数字）同名") + fix},
        {{},
         {{QStringLiteral("日期")}},
         QStringLiteral("【检验表尾：日期】与记录表的固定列（序号、日期、tab加数字）同名") + fix},
        {{{QStringLiteral("TAB3")}},
         {},
         QStringLiteral("【检验表头：TAB3】与记录表的固定列（序号、日期、tab加数字）同名") + fix},
        {{{QStringLiteral("Abc")}},
         {{QStringLiteral("aBC")}},
         QStringLiteral("【检验表尾：aBC】在检验表头、检验表尾中重复") + fix},
        {{{QStringLiteral("炉号")}, {QStringLiteral("  ")}}, {}, QStringLiteral("【检验表头】第2行的名称为空") + fix},
        {{}, {{QStringLiteral("审\n核")}}, QStringLiteral("【检验表尾：审\n核】含控制字符") + fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        ProgramFolder home;
        add_series(home, c.header, c.footer);
        dialogs::Recorder rec;
        ShellState shell = shell_for(c.header, c.footer);
        Dialog dialog{shell, QStringLiteral("%1/3/%2/0/000000").arg(c.header.size()).arg(c.footer.size())};
        EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Refused);
        EXPECT_EQ(dialog.calls, 0);
        // Comparing the whole list also proves that there was one notice and no second box after
        // it.
        EXPECT_EQ(rec.texts(), QStringList{c.notice});
        EXPECT_TRUE(columns_of(home, QStringLiteral("D9")).empty());
        EXPECT_EQ(count_rows(home).recordCount(), 0);
        EXPECT_EQ(shell.column_counts.text(), QStringLiteral("7/7/7"));
    }
}

// Lengths and the item count reach the table definition only within the
// limits a typed length and the layout dialog keep: 1 to 65535, and 0 to
// 255 − 2 − H − F items.
TEST(RecordSetup, StoredLengthsAndItemCountsOutOfTheirLimitsAreRefused)
{
    const QString fix = QStringLiteral("，不能建立记录表，请在【记录管理→表结构设置】修改");
    // An empty notice chooses the success branch below. The dialogs value tells when a case is
    // refused: 0 before the dialog, 1 after it was confirmed.
    struct Case {
        std::vector<Field> header, footer;
        QString layout;
        QString notice;  // empty: the table is made
        int dialogs;
        std::size_t columns;
    };
    // Bad lengths are refused before the dialog, a bad item count only after it, because the
    // dialog supplies that count. With one header field the limit is 255 − 2 − 1 − 0 = 252, so 252
    // items fill the table to 255 columns and 253 are refused. In /6666 the header part is empty,
    // yet the limit stays 252: it follows the stored fields and not the layout text. Lengths 1 and
    // 65535 are both accepted and give 2 + 1 + 3 + 1 = 7 columns.
    const Case cases[] = {
        {{{QStringLiteral("炉号"), -3}},
         {},
         QStringLiteral("1/3/0/0/000000"),
         QStringLiteral("【检验表头：炉号】的数据长为-3，须为1至65535的整数") + fix,
         0,
         0},
        {{{QStringLiteral("炉号"), 20}},
         {{QStringLiteral("审核"), 0}},
         QStringLiteral("1/3/1/0/000000"),
         QStringLiteral("【检验表尾：审核】的数据长为0，须为1至65535的整数") + fix,
         0,
         0},
        {{{QStringLiteral("说明"), 70000}},
         {},
         QStringLiteral("1/3/0/0/000000"),
         QStringLiteral("【检验表头：说明】的数据长为70000，须为1至65535的整数") + fix,
         0,
         0},
        {{{QStringLiteral("炉号"), 1}},
         {{QStringLiteral("说明"), 65535}},
         QStringLiteral("1/3/1/0/000000"),
         QString(),
         1,
         7},
        {{{QStringLiteral("检验员"), 20}},
         {},
         QStringLiteral("/6666"),
         QStringLiteral("【D9】的检验项目数量为6666，须为0至252的整数，记录表没有建立"),
         1,
         0},
        {{{QStringLiteral("检验员"), 20}},
         {},
         QStringLiteral("1/253/0/0/000000"),
         QStringLiteral("【D9】的检验项目数量为253，须为0至252的整数，记录表没有建立"),
         1,
         0},
        {{{QStringLiteral("检验员"), 20}}, {}, QStringLiteral("1/252/0/0/000000"), QString(), 1, 255},
    };
    for (const Case& c : cases) {
        // The trace carries the notice too, because several cases share the layout 1/3/0/0/000000
        // and could not be told apart by it.
        SCOPED_TRACE(c.layout.toStdString() + " " + c.notice.toStdString());
        ProgramFolder home;
        add_series(home, c.header, c.footer);
        dialogs::Recorder rec;
        ShellState shell = shell_for(c.header, c.footer);
        Dialog dialog{shell, c.layout};
        const record_setup::Setup got = record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run());
        EXPECT_EQ(dialog.calls, c.dialogs);
        EXPECT_EQ(columns_of(home, QStringLiteral("D9")).size(), c.columns);
        if (c.notice.isEmpty()) {
            EXPECT_EQ(got, Setup::Ready);
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(count_rows(home).recordCount(), 1);
        } else {
            EXPECT_EQ(got, Setup::Refused);
            EXPECT_EQ(rec.texts(), QStringList{c.notice});
            EXPECT_EQ(count_rows(home).recordCount(), 0);
            // This holds even where the dialog was confirmed, so the counts are taken over only
            // once the table has been made.
            EXPECT_EQ(shell.column_counts.text(), QStringLiteral("7/7/7"));
        }
    }
}

// The table and its count row live in two database files but must appear together. A failure in
// the second has to undo the first, or D9 would later count as set up while having no row.
TEST(RecordSetup, AFailedCountRowLeavesNoTableAndTellsItAfterTheTransaction)
{
    ProgramFolder home;
    add_series(home, {{QStringLiteral("检验员")}}, {});
    // The trigger makes every insert into the count table fail with a known text, which the test
    // looks for in the message further down.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_count BEFORE INSERT ON 检验数量 "
                                              "BEGIN SELECT RAISE(ABORT, 'counts locked'); END;"));
    LockProbe probe(home.size_db());
    // The nameless field only makes shell_for count one header field, giving 1/0/0/0; the real
    // name 检验员 was stored by add_series.
    ShellState shell = shell_for({{}}, {});
    Dialog dialog{shell, QStringLiteral("1/4/0/0/000000")};
    // Failed stands for a database error during the work, unlike Refused, where the input itself
    // was not accepted.
    EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Failed);
    EXPECT_TRUE(columns_of(home, QStringLiteral("D9")).empty());
    EXPECT_EQ(count_rows(home).recordCount(), 0);
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(probe.calls[0].caption, QStringLiteral("建立记录表错误"));
    EXPECT_TRUE(probe.calls[0].text.startsWith(QStringLiteral("【D9】的记录表没有建立\r错误描述：")))
        << probe.calls[0].text.toStdString();
    EXPECT_TRUE(probe.calls[0].text.contains(QStringLiteral("counts locked")));
    // One entry, and it is true: the size database was unlocked when the box appeared. A box
    // opened inside the transaction would keep the file locked until the user closed it.
    EXPECT_EQ(probe.free_at_box, std::vector<bool>{true});

    // Once the row can be written, the same drawing gets both.
    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER no_count"));
    // The first run was confirmed and left 1/4/0/0/000000 in the shell, so the layout is put back
    // to its state before the dialog. The second run then gets its four items from the dialog
    // again: 2 + 1 + 4 = 7 columns.
    shell.record_layout = QStringLiteral("1/0/0/0");
    EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Ready);
    EXPECT_EQ(columns_of(home, QStringLiteral("D9")).size(), 7u);
    EXPECT_EQ(count_rows(home).recordCount(), 1);
}

TEST(RecordSetup, AnExistingTableNeedsNoDialogAndGetsNoRow)
{
    ProgramFolder home;
    add_series(home, {}, {});
    // The table is created as d9 while the test asks for D9, so the existing table must be found
    // regardless of case.
    exec_sql(home.size_db(), db::create_table_sql(QStringLiteral("d9"), {{QStringLiteral("序号"), JetType::Integer},
                                                                         {QStringLiteral("日期"), JetType::DateTime}}));
    dialogs::Recorder rec;
    ShellState shell = shell_for({}, {});
    Dialog dialog{shell, QStringLiteral("0/5/0/0/000000")};
    EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Ready);
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(count_rows(home).recordCount(), 0);
    EXPECT_EQ(shell.column_counts.text(), QStringLiteral("7/7/7"));
    // The layout is still the one from shell_for, not the 0/5/0/0/000000 the dialog would have
    // written.
    EXPECT_EQ(shell.record_layout, QStringLiteral("0/0/0/0"));
}

TEST(RecordSetup, DrawingsOutsideTheCatalogueOrWithReservedNumbersAreRefused)
{
    ProgramFolder home;
    add_series(home, {}, {});
    // The reserved names are entered in the catalogue on purpose; otherwise they would be refused
    // for being absent from it, as X7 is, and the name check would go untested. SQLite itself
    // keeps names beginning with sqlite_ for its own tables.
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES "
                            "('S9', '表', 'MAIL_DATA'), ('S9', '表', '新增序列'), ('S9', '表', 'sqlite_x');"));
    struct Case {
        QString drawing;
        QString notice;
        int style, ms;
    };
    const Case cases[] = {
        {QStringLiteral("X7"), QStringLiteral("数据录入出错，不能录入，请删除X7后再次设置"), dialogs::None, 2000},
        {QStringLiteral("MAIL_DATA"), QStringLiteral("MAIL_DATA为系统保留名称，不能录入"), dialogs::Question, 2000},
        {QStringLiteral("新增序列"), QStringLiteral("新增序列为系统保留名称，不能录入"), dialogs::Question, 2000},
        {QStringLiteral("sqlite_x"), QStringLiteral("sqlite_x为系统保留名称，不能录入"), dialogs::Question, 2000},
    };
    // The cases can share one program folder because none of them creates anything, which the two
    // checks after the loop confirm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing.toStdString());
        dialogs::Recorder rec;
        ShellState shell = shell_for({}, {});
        Dialog dialog{shell, QStringLiteral("0/5/0/0/000000")};
        EXPECT_EQ(record_setup::ensure_record_table(shell, c.drawing, dialog.run()), Setup::Refused);
        EXPECT_EQ(dialog.calls, 0);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, c.notice);
        EXPECT_EQ(rec.calls[0].style, c.style);
        EXPECT_EQ(rec.calls[0].timeout_ms, c.ms);
    }
    EXPECT_EQ(count_rows(home).recordCount(), 0);
    EXPECT_TRUE(columns_of(home, QStringLiteral("X7")).empty());
}

TEST(RecordSetup, CancelAndARefusedTableNameCreateNothing)
{
    ProgramFolder home;
    add_series(home, {{QStringLiteral("检验员")}}, {});
    ShellState shell = shell_for({{}}, {});
    // A caption other than the usual 图号 shows that the notice below takes its first word from the
    // shell and not from a fixed text.
    shell.drawing_number_caption = QStringLiteral("零件号");
    {
        // The block ends this Recorder before the second half creates its own, so the calls of the
        // two runs stay apart.
        dialogs::Recorder rec;
        Dialog dialog{shell, QStringLiteral("1/4/0/0/000000")};
        dialog.confirm = false;
        EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Cancelled);
        EXPECT_EQ(dialog.calls, 1);
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(shell.column_counts.text(), QStringLiteral("7/7/7"));
    }
    EXPECT_TRUE(columns_of(home, QStringLiteral("D9")).empty());
    EXPECT_EQ(count_rows(home).recordCount(), 0);

    // A name the file already holds for something else than a table.
    exec_sql(home.size_db(), QStringLiteral("CREATE VIEW \"D9\" AS SELECT 1 AS x"));
    dialogs::Recorder rec;
    Dialog dialog{shell, QStringLiteral("1/4/0/0/000000")};
    EXPECT_EQ(record_setup::ensure_record_table(shell, QStringLiteral("D9"), dialog.run()), Setup::Refused);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("零件号不符合程序要求，请修改后再次设置"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
    EXPECT_EQ(rec.calls[0].style, dialogs::None);
    EXPECT_EQ(count_rows(home).recordCount(), 0);
}

TEST(RecordSetup, LayoutTextsAreReadByTheirLeadingNumbers)
{
    const record_setup::Layout l = record_setup::parse_layout(QStringLiteral("3/12/2/0/010000"));
    // The extra parentheses keep the preprocessor from splitting the braced lists at their commas
    // into more macro arguments.
    EXPECT_EQ((std::vector<int>{l.header, l.items, l.footer, l.drawings}), (std::vector<int>{3, 12, 2, 0}));
    EXPECT_EQ(l.options, QStringLiteral("010000"));
    // Each part is read up to its first character that is not a digit: 2x gives 2, the empty part
    // gives 0, 7.9 gives 7, and the absent fourth part gives 0. A fifth part is absent too, so the
    // options stay empty.
    const record_setup::Layout odd = record_setup::parse_layout(QStringLiteral("2x//7.9"));
    EXPECT_EQ((std::vector<int>{odd.header, odd.items, odd.footer, odd.drawings}), (std::vector<int>{2, 0, 7, 0}));
    EXPECT_TRUE(odd.options.isEmpty());
}

}  // namespace
