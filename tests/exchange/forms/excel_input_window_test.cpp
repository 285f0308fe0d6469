// The import window 导入数据 over the real main window: a CSV file into a list
// window, the sheets of a workbook, a file that cannot be read, inspection
// records and process steps into the record window, the layout refusal, help,
// closing, and the road from the 常用工具 menu with the file chooser answered.
#include "exchange/forms/frm_system_excel_input.h"
#include "lists/forms/frm_system_base_set.h"
#include "lists/forms/frm_system_customer.h"
#include "mainwindow/forms/help_viewer.h"
#include "platform/desktop/colour_numbers.h"
#include "platform/sheets/workbook_crypto.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_window_fixture.h"
#include "support/fake_spreadsheet.h"
#include "support/modal.h"
#include "support/package_encryption.h"
#include "support/table_rows.h"
#include "support/xls_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QTreeWidget>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// UTF-16 little-endian with its mark: Chinese text without a code page.
QByteArray utf16_csv(const QString& text)
{
    // The length 2 is given for the mark, and size() counts 16-bit units, hence the doubling: "S3"
    // becomes 2 + 4 = 6 bytes. The units are copied as they lie in memory, so the result is
    // little-endian on a little-endian machine.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// The import list as its view shows it: a cell's text, colour, mark and tooltip.
QVariant cell_of(const QAbstractItemView* list, int row, int column, int role)
{
    // Asking the model instead of the view works before the window is shown. A role without a
    // value comes back as an invalid QVariant, which the tests use to tell that a row has no
    // outcome yet.
    return list->model()->data(list->model()->index(row, column), role);
}
QStringList texts_of(const QAbstractItemView* list, int column)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r) out << cell_of(list, r, column, Qt::DisplayRole).toString();
    return out;
}
QString caption(const QAbstractItemView* list, int column)
{
    return list->model()->headerData(column, Qt::Horizontal).toString();
}
QBrush brush(const QAbstractItemView* list, int row, int column)
{
    // An invalid QVariant converts to a default brush, so a cell without a colour of its own has
    // the style Qt::NoBrush.
    return cell_of(list, row, column, Qt::ForegroundRole).value<QBrush>();
}
QIcon mark(const QAbstractItemView* list, int row, int column)
{
    // A cell without a mark gives a null icon by the same conversion.
    return cell_of(list, row, column, Qt::DecorationRole).value<QIcon>();
}

// A workbook of 基础资料 rows, one sheet per name.
bool write_base_workbook(const QString& path, const std::vector<std::pair<const char*, QStringList>>& sheets)
{
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    if (!wb) return false;
    for (const auto& [name, names] : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name);
        const char* heads[] = {"序号", "系列", "名称", "备注"};
        for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), heads[c], nullptr);
        for (int r = 0; r < names.size(); ++r) {
            // Row 0 holds the captions, so name r goes to row r + 1 and carries the number r + 1:
            // the first name stands in row 1 with number 1. The number is written as a numeric
            // cell and is expected back as the text "1". The 备注 cell stays unwritten.
            worksheet_write_number(ws, lxw_row_t(r + 1), 0, r + 1, nullptr);
            worksheet_write_string(ws, lxw_row_t(r + 1), 1, "系列", nullptr);
            worksheet_write_string(ws, lxw_row_t(r + 1), 2, names.at(r).toUtf8().constData(), nullptr);
        }
    }
    // Closing is what writes the file and frees the workbook, so wb must not be used afterwards,
    // and a path that cannot be written shows up in this result.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Base of the import tests. A test first opens the window that is to receive the rows, then writes
// a file into the test's home and calls import_window, because the import works on the window that
// is current at that moment.
class ImportWindowTest : public SharedDrawingTest {
protected:
    void arrange() override
    {
        // This one process step of drawing A1 is the row that ProcessStepsContinueTheProcessList
        // finds already listed; the steps it imports therefore start at number 2.
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 1, '(1)', '');"));
    }

    QString write_file(const QString& name, const QByteArray& bytes)
    {
        QFile f(home.file(name));
        // EXPECT and not ASSERT, since a gtest ASSERT can stand only in a function returning void.
        // The file is closed when f goes out of scope, so its content is complete by the time the
        // caller has the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // The import window over the current window, the file handed over as the import command does.
    std::unique_ptr<Frm_system_excel_input> import_window(const QString& path)
    {
        // Both shell fields are set before the window is created, because the tests expect the
        // file's rows to be listed as soon as this returns. The caller owns the window; the
        // pointer is null when creation fails or gives another type, so tests check it first.
        main->shell().import_file = path;
        main->shell().spreadsheet_version = QStringLiteral("16");
        return std::unique_ptr<Frm_system_excel_input>(
            qobject_cast<Frm_system_excel_input*>(main->create_window(QStringLiteral("Frm_system_excel_input"))));
    }
    Frm_system_base_set* base_window()
    {
        auto* w = open<Frm_system_base_set>("system_set_0");
        EXPECT_NE(w, nullptr);
        if (w) {
            // The CSV rows below carry 系列 in their second column, so the window has to stand on
            // that series for the imported rows to appear in its list.
            EXPECT_EQ(w->Combo1()->currentText(), QStringLiteral("系列"));
        }
        EXPECT_EQ(main->shell().current_operation, QStringLiteral("新增"));
        return w;
    }
    QString series_csv() const
    {
        // S3 and S4 are new while S1 is already in the table, so one file covers both outcomes:
        // data rows 1 and 3 are saved and row 2 is refused. The last row ends in an empty 备注
        // field.
        return QStringLiteral("序号,系列,名称,备注\r\n1,系列,S3,甲\r\n2,系列,S1,重复\r\n3,系列,S4,\r\n");
    }
    int series_rows(const QString& name) const
    {
        // A count tells more than a yes or no: 1 after an import means stored once, 2 would show a
        // duplicate let through, and 0 a row refused or undone.
        return count(QStringLiteral("SELECT COUNT(*) FROM 基础资料 WHERE 系列 = '系列' AND 名称 = '%1'").arg(name));
    }
    bool has_call(const QString& text, const QString& caption = QString()) const
    {
        // Looks through the notices in any position, with text as a part of the message but
        // caption, when given, as the whole caption.
        for (const auto& c : rec.calls)
            if (c.text.contains(text) && (caption.isEmpty() || c.caption == caption)) return true;
        return false;
    }

    // gtest builds a new fixture object for each test, so changes such as available = false in one
    // test do not reach the next.
    FakeSpreadsheet env;
};

TEST_F(ImportWindowTest, CsvRowsAreListedAndImportedIntoTheListWindow)
{
    Frm_system_base_set* base = base_window();
    ASSERT_NE(base, nullptr);
    // Counted before the import, as the table brings rows of its own: the new ones are then
    // expected at the indexes before and before + 1.
    const int before = base->ListView1()->topLevelItemCount();
    const QString path = write_file(QStringLiteral("series.csv"), utf16_csv(series_csv()));
    rec.clear();
    auto w = import_window(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("导入数据"));
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(w->Label4()->text(), path);
    EXPECT_EQ(w->ListView1()->model()->columnCount(), 4);
    EXPECT_EQ(caption(w->ListView1(), 2), QStringLiteral("名称"));
    EXPECT_EQ(texts_of(w->ListView1(), 2), (QStringList{"S3", "S1", "S4"}));
    EXPECT_EQ(texts_of(w->ListView1(), 3), (QStringList{"甲", "重复", ""}));
    // The list is a view over the rows read, with no widget item per row.
    EXPECT_TRUE(w->findChildren<QTreeWidget*>().isEmpty());
    // No outcome before the run: the tooltip is an invalid value, not an empty text.
    EXPECT_FALSE(cell_of(w->ListView1(), 0, 0, Qt::ToolTipRole).isValid());
    // More than one row: the sheet box is not needed.
    EXPECT_TRUE(w->Combo1()->isHidden());
    EXPECT_TRUE(w->Label5()->isHidden());
    EXPECT_TRUE(w->Command2()->isEnabled());
    EXPECT_EQ(w->Label3()->text(), excel_input::kHint);
    // isHidden reads the widget's own flag. isVisible would be false for every child as long as
    // the window is not shown, and so could not tell a hidden label from a usable one.
    EXPECT_TRUE(w->Label2()->isHidden());

    // Shown from here on, since the isVisible check on Label2 after the import holds only inside a
    // visible window.
    w->show();
    QApplication::processEvents();
    rec.clear();
    QTest::mouseClick(w->Command2(), Qt::LeftButton);
    QApplication::processEvents();

    // The duplicate is told by the saver and left out; the others are stored and listed.
    EXPECT_TRUE(has_call(QStringLiteral("S1已录入"))) << rec.texts().join('|').toStdString();
    EXPECT_EQ(series_rows(QStringLiteral("S3")), 1);
    EXPECT_EQ(series_rows(QStringLiteral("S4")), 1);
    EXPECT_EQ(series_rows(QStringLiteral("S1")), 1);
    ASSERT_EQ(base->ListView1()->topLevelItemCount(), before + 2);
    EXPECT_EQ(base->ListView1()->topLevelItem(before)->text(2), QStringLiteral("S3"));
    EXPECT_EQ(base->ListView1()->topLevelItem(before + 1)->text(2), QStringLiteral("S4"));

    // Each row shows its outcome; the hint line ends with the counts.
    EXPECT_EQ(cell_of(w->ListView1(), 0, 0, Qt::ToolTipRole).toString(), QStringLiteral("已导入"));
    EXPECT_EQ(cell_of(w->ListView1(), 1, 0, Qt::ToolTipRole).toString(), QStringLiteral("未导入"));
    EXPECT_EQ(cell_of(w->ListView1(), 2, 3, Qt::ToolTipRole).toString(), QStringLiteral("已导入"));
    EXPECT_EQ(cell_of(w->ListView1(), 1, 2, Qt::ToolTipRole).toString(), QStringLiteral("未导入"));
    // One mark per outcome, fetched once for the list: both saved rows show the same picture.
    EXPECT_FALSE(mark(w->ListView1(), 0, 0).isNull());
    EXPECT_FALSE(mark(w->ListView1(), 1, 0).isNull());
    // cacheKey compares identity without comparing pixels: icons copied from one source share the
    // key. Rows 0 and 2 were saved and must agree, row 1 was refused and must differ.
    EXPECT_EQ(mark(w->ListView1(), 0, 0).cacheKey(), mark(w->ListView1(), 2, 0).cacheKey());
    EXPECT_NE(mark(w->ListView1(), 0, 0).cacheKey(), mark(w->ListView1(), 1, 0).cacheKey());
    // The mark stands in the first column alone, while the tooltips above answer in other columns
    // of the row too.
    EXPECT_TRUE(mark(w->ListView1(), 0, 1).isNull());
    EXPECT_TRUE(w->Label3()->text().contains(QStringLiteral("已导入2行"))) << w->Label3()->text().toStdString();
    EXPECT_TRUE(w->Label3()->text().contains(QStringLiteral("未导入1行")));
    EXPECT_TRUE(w->Label2()->isVisible());
    EXPECT_EQ(w->Label2()->width(), w->Label3()->width());
    // The same list cannot be imported twice.
    EXPECT_FALSE(w->Command2()->isEnabled());
    EXPECT_TRUE(w->Command3()->isEnabled());
    EXPECT_TRUE(w->Combo1()->isEnabled());
    rec.clear();
    // Calls the handler directly, because a disabled button would swallow a click and hide a
    // missing guard in the handler. No notice and still one S3 show that the second call did
    // nothing.
    w->Command2_Click();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(series_rows(QStringLiteral("S3")), 1);

    // The folder is relative to the working directory, and save does not create it.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w->grab().save(QStringLiteral("screenshots/frm_system_excel_input.png")));

    // Nothing runs: the close box, Esc and 关闭 close the window alike.
    const std::vector<std::pair<const char*, std::function<void(Frm_system_excel_input&)>>> ways = {
        {"the close box", [](Frm_system_excel_input& d) { EXPECT_TRUE(d.close()); }},
        {"Esc", [](Frm_system_excel_input& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"关闭", [](Frm_system_excel_input& d) { QTest::mouseClick(d.Command3(), Qt::LeftButton); }},
    };
    for (const auto& [what, close] : ways) {
        // Compares pointers, which works because both sides read the same vector element. The
        // first way thus closes the window that has just imported, and the other two get a fresh
        // window with the file listed but not run. After the first pass w is empty.
        auto d = what == ways.front().first ? std::move(w) : import_window(path);
        ASSERT_NE(d, nullptr) << what;
        d->show();
        QApplication::processEvents();
        close(*d);
        EXPECT_FALSE(d->isVisible()) << what;
        EXPECT_FALSE(d->Label6()->isEnabled()) << what;
        // A plain QDialog gives Rejected for Esc and for its close box. Expecting Accepted in all
        // three cases pins that the window handles them itself and that its result does not tell
        // how it was closed.
        EXPECT_EQ(d->result(), int(QDialog::Accepted)) << what;
    }
}

// Notes, with every notice the run shows, which of the window's controls could be used then.
class RunSpy : public dialogs::Recorder {
public:
    explicit RunSpy(Frm_system_excel_input& w) : w_(w) {}
    QStringList states;
    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        // The controls are noted before the notice is recorded, so a state belongs to the moment
        // the notice was raised.
        note();
        Recorder::notice(text, style, timeout_ms, caption);
    }
    void message(const QString& text, const QString& caption, int style) override
    {
        note();
        Recorder::message(text, caption, style);
    }

private:
    void note()
    {
        // Tries to close the window in the middle of the run. The last digit, taken after this,
        // shows whether the window withstood it.
        w_.close();
        // One digit per control in the order start, close, sheet list, window visible. "0001"
        // means that all three controls are disabled and the window is still open; a close that
        // went through would end in 0.
        states << QStringLiteral("%1%2%3%4")
                      .arg(int(w_.Command2()->isEnabled()))
                      .arg(int(w_.Command3()->isEnabled()))
                      .arg(int(w_.Combo1()->isEnabled()))
                      .arg(int(w_.isVisible()));
    }
    // A reference, so the window must outlive the spy.
    Frm_system_excel_input& w_;
};

// A CSV file that begins with a blank line and whose lines run past its
// header: the columns are the table's, and the fields beyond the header's
// captions fill theirs.
TEST_F(ImportWindowTest, ACsvBeginningWithABlankLineListsTheFieldsPastItsHeader)
{
    ASSERT_NE(base_window(), nullptr);
    rec.clear();
    auto w = import_window(write_file(
        QStringLiteral("blank.csv"), utf16_csv(QStringLiteral("\r\n序号,系列,名称\r\n1,系列,S3,甲\r\n2,系列,S4\r\n"))));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    // The header has three captions and the first data row four fields. The fourth column must
    // still exist and take its caption 备注 from the table, with 甲 in it; the second row stops at S4
    // and reads as empty there.
    ASSERT_EQ(w->ListView1()->model()->columnCount(), 4);
    EXPECT_EQ(caption(w->ListView1(), 3), QStringLiteral("备注"));
    EXPECT_EQ(texts_of(w->ListView1(), 2), (QStringList{"S3", "S4"}));
    EXPECT_EQ(texts_of(w->ListView1(), 3), (QStringList{"甲", ""}));
    EXPECT_TRUE(w->Command2()->isEnabled());
}

TEST_F(ImportWindowTest, ARowTheDatabaseRefusesUndoesTheWholeRunAndTheListStays)
{
    Frm_system_base_set* base = base_window();
    ASSERT_NE(base, nullptr);
    const int before = base->ListView1()->topLevelItemCount();
    // The trigger lets S3 through and aborts the insert of S4, the third row. The failure thus
    // comes after a row has been saved, so there is something to undo.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER stop_s4 BEFORE INSERT ON 基础资料 WHEN NEW.名称 = 'S4' "
                                              "BEGIN SELECT RAISE(ABORT, 'stopped'); END;"));
    auto w = import_window(write_file(QStringLiteral("series.csv"), utf16_csv(series_csv())));
    ASSERT_NE(w, nullptr);
    w->show();
    import_run::Result r;
    QStringList states, texts;
    {
        // The block ends the spy's life before the checks, so its states and texts are copied out
        // first. The handler is called directly to get the run's result.
        RunSpy spy(*w);
        r = w->Command2_Click();
        states = spy.states;
        texts = spy.texts();
    }
    // The spy took the notices of the run; this sends later ones to the fixture's recorder again.
    dialogs::install(&rec);
    // While the run goes, 开始, 关闭 and the sheet list rest and the window stays open.
    ASSERT_GE(states.size(), 2) << texts.join('|').toStdString();
    for (const QString& s : states) EXPECT_EQ(s, QStringLiteral("0001")) << texts.join('|').toStdString();
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.committed);
    // Rows are counted from 1 here: S4 is list row 2 but failed row 3, the same number the hint
    // line shows as 第3行.
    EXPECT_EQ(r.failed_row, 3);
    EXPECT_EQ(series_rows(QStringLiteral("S3")), 0);
    EXPECT_EQ(base->ListView1()->topLevelItemCount(), before);
    // Three outcomes after one undone run: the row that had been saved now says it was undone, the
    // duplicate keeps 未导入 as it was never stored, and the row that failed tells of its failure.
    EXPECT_EQ(cell_of(w->ListView1(), 0, 0, Qt::ToolTipRole).toString(), QStringLiteral("导入失败，已撤销"));
    EXPECT_EQ(cell_of(w->ListView1(), 1, 0, Qt::ToolTipRole).toString(), QStringLiteral("未导入"));
    EXPECT_TRUE(cell_of(w->ListView1(), 2, 0, Qt::ToolTipRole).toString().startsWith(QStringLiteral("导入失败")));
    EXPECT_EQ(w->Label3()->text(), import_run::summary(r));
    EXPECT_TRUE(w->Label3()->text().contains(QStringLiteral("第3行"))) << w->Label3()->text().toStdString();
    EXPECT_FALSE(w->Command2()->isEnabled());
    EXPECT_TRUE(w->Command3()->isEnabled());
    w->Command3_Click();
}

TEST_F(ImportWindowTest, WorkbookSheetsAreListedWithoutMarksAndChoosingOneReplacesTheRows)
{
    ASSERT_NE(base_window(), nullptr);
    const QString path = home.file(QStringLiteral("series.xlsx"));
    // The signs $ and ' are left out of the names the sheet box shows: 系$列 becomes 系列 and x'y
    // becomes xy. The rows must be found all the same although the shown name differs from the one
    // in the file, which S3, S4 and later S5 prove.
    ASSERT_TRUE(write_base_workbook(path, {{"系$列", {"S3", "S4"}}, {"x'y", {"S5"}}}));
    rec.clear();
    auto w = import_window(path);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(w->Combo1()->count(), 2);
    EXPECT_EQ(w->Combo1()->itemText(0), QStringLiteral("系列"));
    EXPECT_EQ(w->Combo1()->itemText(1), QStringLiteral("xy"));
    EXPECT_FALSE(w->Combo1()->isHidden());
    EXPECT_FALSE(w->Label5()->isHidden());
    EXPECT_EQ(w->Combo1()->currentIndex(), 0);
    EXPECT_EQ(texts_of(w->ListView1(), 2), (QStringList{"S3", "S4"}));
    EXPECT_EQ(texts_of(w->ListView1(), 0), (QStringList{"1", "2"}));
    EXPECT_TRUE(w->Command2()->isEnabled());

    // After an import, choosing a sheet loads it, enables 开始 and puts the hint back.
    w->Command2_Click();
    EXPECT_FALSE(w->Command2()->isEnabled());
    EXPECT_EQ(series_rows(QStringLiteral("S4")), 1);
    w->show();
    w->Combo1()->setFocus();
    // A key press and not setCurrentIndex, because QComboBox sends its activated signal only for a
    // choice made by the user. The key needs the window shown and the focus on the box.
    QTest::keyClick(w->Combo1(), Qt::Key_Down);
    EXPECT_EQ(w->Combo1()->currentIndex(), 1);
    EXPECT_EQ(texts_of(w->ListView1(), 2), QStringList{"S5"});
    EXPECT_TRUE(w->Command2()->isEnabled());
    EXPECT_TRUE(w->Label2()->isHidden());
    EXPECT_EQ(w->Label3()->text(), excel_input::kHint);
    w->Command3_Click();
}

TEST_F(ImportWindowTest, FilesThatCannotBeReadLeaveAnEmptyListAndNoStart)
{
    ASSERT_NE(base_window(), nullptr);
    const QString whole = home.file(QStringLiteral("whole.xlsx"));
    ASSERT_TRUE(write_base_workbook(whole, {{"系列", {"S3"}}}));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole workbook is valid, so the cut copy fails for its missing half alone. An .xlsx is a
    // ZIP package with its directory at the end, and that is lost with the second half.
    const QByteArray bytes = f.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* caption;
    };
    // Three ways to fail: a workbook cut in two, a CSV of five columns where the list has four,
    // and a CSV with captions but no data row. Each must name the file in its message and leave
    // the start button disabled.
    const std::vector<Case> cases = {
        {"cut.xlsx", bytes.left(bytes.size() / 2), "导入错误提示"},
        // A file wider than the list is refused before anything is listed.
        {"wide.csv", utf16_csv(QStringLiteral("a,b,c,d,e\n1,系列,S3,,x\n2,系列,S4,,y\n")), "导入错误提示"},
        {"header.csv", QByteArray("a,b,c,d\r\n"), "导入错误提示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write_file(QString::fromUtf8(c.name), c.bytes);
        rec.clear();
        auto w = import_window(path);
        ASSERT_NE(w, nullptr);
        // Stops the test before calls[0] is read from an empty list.
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(rec.calls[0].caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(rec.calls[0].text.contains(QFileInfo(path).fileName())) << rec.calls[0].text.toStdString();
        EXPECT_EQ(w->ListView1()->model()->rowCount(), 0);
        EXPECT_FALSE(w->Command2()->isEnabled());
        w->Command3_Click();
    }
    // S3 stands in the cut workbook and in the wide file; neither may have reached the table.
    EXPECT_EQ(series_rows(QStringLiteral("S3")), 0);
}

// Adds the record window as the receiver. records() has to run before import_window, since the
// columns and limits of the import come from the drawing open at that time.
class RecordImportTest : public ImportWindowTest {
protected:
    // The drawing open in the record window, none of its records audited (an audited day takes no new records).
    Frm_size_input* records()
    {
        // Done before the drawing is opened, so the window loads the records with the audit mark
        // already gone.
        exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '';"));
        EXPECT_TRUE(open_drawing(*main, QStringLiteral("A1"))) << rec.texts().join('|').toStdString();
        auto* w = main->window<Frm_size_input>();
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(main->shell().sub_page, QStringLiteral("检验记录"));
        return w;
    }
    QString records_csv()
    {
        const QString day = fixture::today_text();
        // arg replaces every %1 at once, so all three rows get today's date. Row 1 repeats number
        // 1 of today and is refused, row 2 is good, and row 3 has nothing in field 1 and is
        // refused: of three rows one is stored.
        return write_file(QStringLiteral("records.csv"),
                          utf16_csv(QStringLiteral("序号,日期,检验员,班次,1,2,3,文件夹路径,审核\n"
                                                   "1,%1,王五,白,10.01,20,良,,\n"
                                                   "7,%1,王五,白,10.5,19.85,划伤,,\n"
                                                   "8,%1,王五,白,,20,良,,\n")
                                        .arg(day)));
    }
    int stored(const QString& where) const
    {
        // Counts in the table itself, not in the window's list, so the tests can compare the two.
        // The condition is pasted in as SQL; "1 = 1" counts all records.
        db::Connection c = fun_ml::connect(home.size_db());
        return int(c.query(QStringLiteral("SELECT COUNT(*) FROM A1 WHERE ") + where).at(0, 0).toInt());
    }
};

TEST_F(RecordImportTest, InspectionRecordsAreColouredAndImportedIntoTheRecordList)
{
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    // The window's list and the table are counted apart, as they need not hold the same number of
    // records. Both must grow by one.
    const int listed = w->save_view().row_count;
    const int all = stored(QStringLiteral("1 = 1"));
    rec.clear();
    auto d = import_window(records_csv());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(d->ListView1()->model()->rowCount(), 3);
    EXPECT_EQ(caption(d->ListView1(), 4), QStringLiteral("1"));
    // Four columns (number, date, inspector, shift) come before the fields, so field 1 is column
    // 4. In the second row 10.5 is above its upper limit, 19.85 below the inner lower one, and 划伤
    // takes the same colour as a value above the limit. 10.01 in the first row passes and stays
    // uncoloured.
    EXPECT_EQ(brush(d->ListView1(), 1, 4).color(), colour_numbers::colour_of_number(fixture::kAboveUpper));
    EXPECT_EQ(brush(d->ListView1(), 1, 5).color(), colour_numbers::colour_of_number(fixture::kBelowInnerLower));
    EXPECT_EQ(brush(d->ListView1(), 1, 6).color(), colour_numbers::colour_of_number(fixture::kAboveUpper));
    EXPECT_EQ(brush(d->ListView1(), 0, 4).style(), Qt::NoBrush);

    rec.clear();
    const import_run::Result r = d->Command2_Click();
    ASSERT_TRUE(r.started);
    // Rows refused by the saver do not undo the run: it commits with one row stored. A row the
    // database refuses, as in the trigger test, undoes all of them.
    EXPECT_TRUE(r.committed) << r.failure.toStdString();
    EXPECT_TRUE(has_call(QStringLiteral("日期%1，序号1已录入，第1行不能导入").arg(fixture::today_text())))
        << rec.texts().join('|').toStdString();
    EXPECT_TRUE(has_call(QStringLiteral("字段没有数据，第3行不能导入"))) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("1 = 1")), all + 1) << rec.texts().join("|").toStdString();
    // The field captioned 1 is stored in the column tab1 and 3 in tab3, so this also checks that
    // the values land in their own columns.
    EXPECT_EQ(stored(QStringLiteral("tab1 = '10.5' AND tab3 = '划伤'")), 1);
    ASSERT_EQ(w->save_view().row_count, listed + 1);
    EXPECT_EQ(cell_of(d->ListView1(), 1, 0, Qt::ToolTipRole).toString(), QStringLiteral("已导入"));
    EXPECT_EQ(cell_of(d->ListView1(), 2, 0, Qt::ToolTipRole).toString(), QStringLiteral("未导入"));
    d->Command3_Click();
}

TEST_F(RecordImportTest, ProcessStepsContinueTheProcessList)
{
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    // Switches the record window to the process steps. It must come before the import window is
    // created, as sub_page then tells where the rows go.
    w->Toolbar1_ButtonClick(6);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("过程参数"));
    ASSERT_EQ(w->process_row_count(), 1);
    // The file's number x, operation 别处 and drawing B-2 are deliberately foreign. The query at the
    // end finds the rows under A1 and 数据记录 with numbers 2 and 3, so those three come from the
    // window, while 检验序号 1 and 2 are kept from the file.
    const QString path = write_file(QStringLiteral("steps.csv"),
                                    utf16_csv(QStringLiteral("序号,操作,图号,工序编号,检验序号,项目编号,备注\n"
                                                             "x,别处,B-2,2,1,(1)直径,甲\n"
                                                             "x,别处,B-2,2,2,(2)长度,乙\n")));
    rec.clear();
    auto d = import_window(path);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->ListView1()->model()->rowCount(), 2) << rec.texts().join('|').toStdString();
    const import_run::Result r = d->Command2_Click();
    EXPECT_TRUE(r.committed) << rec.texts().join('|').toStdString();
    EXPECT_EQ(r.saved_count, 2);
    ASSERT_EQ(w->process_row_count(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 过程参数 WHERE 图号 = 'A1' AND 操作 = '数据记录' AND "
                                   "((序号 = 2 AND 检验序号 = 1) OR (序号 = 3 AND 检验序号 = 2))")),
              2);
    d->Command3_Click();
}

TEST_F(RecordImportTest, ALayoutThatDiffersFromTheRecordListLeavesTheButtons)
{
    ASSERT_NE(records(), nullptr);
    auto d = import_window(records_csv());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Command2()->isEnabled());
    const int all = stored(QStringLiteral("1 = 1"));
    // Changed after the file was listed, so the start button is still enabled and the difference
    // is met when the run begins.
    main->shell().column_counts.footer += 1;
    rec.clear();
    const import_run::Result r = d->Command2_Click();
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(has_call(import_run::kLayoutMismatch)) << rec.texts().join('|').toStdString();
    // The run never started, so the controls stay usable, unlike after a finished or undone run,
    // where the start button is disabled. No row carries an outcome either.
    EXPECT_TRUE(d->Command2()->isEnabled());
    EXPECT_TRUE(d->Command3()->isEnabled());
    EXPECT_TRUE(d->Combo1()->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("1 = 1")), all);
    EXPECT_TRUE(cell_of(d->ListView1(), 0, 0, Qt::ToolTipRole).toString().isEmpty());
    d->Command3_Click();
}

TEST_F(RecordImportTest, ARecordTableWithoutFieldsReadsNoFile)
{
    ASSERT_NE(records(), nullptr);
    const QString path = records_csv();
    // The table goes after the drawing was opened but before the import window is made, so the
    // window finds no fields to build its columns from. One message and an empty list are
    // expected, with no further complaint about the file.
    exec_sql(home.size_db(), QStringLiteral("DROP TABLE A1;"));
    rec.clear();
    auto d = import_window(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(rec.texts(), QStringList{"请不要更改数据库结构"});
    EXPECT_EQ(d->ListView1()->model()->rowCount(), 0);
    EXPECT_FALSE(d->Command2()->isEnabled());
    d->Command3_Click();
}

TEST_F(ImportWindowTest, HelpOpensTheImportTopicOrSaysItCannot)
{
    ASSERT_NE(base_window(), nullptr);
    auto w = import_window(write_file(QStringLiteral("series.csv"), utf16_csv(series_csv())));
    ASSERT_NE(w, nullptr);
    w->show();
    // An empty help folder: the topic is missing and the click must end in the message.
    QDir().mkpath(home.file(QStringLiteral("help")));
    rec.clear();
    QTest::mouseClick(w->Label6(), Qt::LeftButton);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("无法打开帮助文件！"));
    EXPECT_EQ(rec.calls[0].style, int(dialogs::Question));
    EXPECT_TRUE(rec.calls[0].caption.isEmpty() || rec.calls[0].caption == dialogs::program_caption());

    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/help/");
    // QFile::copy does not overwrite and returns false when the target exists, so the folder has
    // to be without these files up to here.
    for (const char* name : {"3.2.基础操作.htm", "help.css"})
        ASSERT_TRUE(QFile::copy(built + QString::fromUtf8(name), home.file(QStringLiteral("help/") + name)))
            << built.toStdString();
    // Help already open from the main window goes with the modal import
    // window, which would otherwise block it.
    ASSERT_NE(HelpViewer::open(&*main, {QStringLiteral("3.2.基础操作.htm"), QString()}), nullptr);
    rec.clear();
    QTest::mouseClick(w->Label6(), Qt::LeftButton);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    // Looked up among the children of the import window: a viewer belonging to the main window
    // would not be found, and would be blocked by the modal window.
    HelpViewer* viewer = w->findChild<HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->browser()->source().path().endsWith(QStringLiteral("3.2.基础操作.htm")));
    // The fragment is checked apart from the path, since QUrl keeps the place within the page
    // separate from the file.
    EXPECT_EQ(viewer->browser()->source().fragment(), QStringLiteral("_数据导入"));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("数据导入")));
    w->Command3_Click();
}

TEST_F(ImportWindowTest, TheMenuCommandOpensTheWindowOnTheChosenFile)
{
    Frm_system_base_set* base = base_window();
    ASSERT_NE(base, nullptr);
    const QString path = write_file(QStringLiteral("series.csv"), utf16_csv(series_csv()));
    QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("caozhuo_2"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    rec.clear();
    // The recorder answers the file chooser with this path, so no dialog waits for a user.
    rec.files = {path};
    // Stays -1 if the second function never runs, which keeps that case apart from an empty list.
    int listed = -1;
    // Triggering the action does not return while the modal window is open, so the clicks are made
    // by the second function, which is given the window. It must end by closing it, or the trigger
    // would not come back.
    const bool shown = with_modal<Frm_system_excel_input>([item] { item->trigger(); },
                                                          [&listed](Frm_system_excel_input& w) {
                                                              listed = w.ListView1()->model()->rowCount();
                                                              QTest::mouseClick(w.Command2(), Qt::LeftButton);
                                                              QTest::mouseClick(w.Command3(), Qt::LeftButton);
                                                          });
    ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(main->shell().import_file, path);
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    EXPECT_EQ(series_rows(QStringLiteral("S3")), 1);
    EXPECT_EQ(series_rows(QStringLiteral("S4")), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The readers are the program's own: with no spreadsheet program installed
// the menu command offers workbooks all the same, and the window lists the
// first sheet of an .xlsx and of an .xls without a word.
TEST_F(ImportWindowTest, WithoutASpreadsheetProgramWorkbooksAreReadAllTheSame)
{
    ASSERT_NE(base_window(), nullptr);
    // Set before the menu command runs, so that both the choice of the file and the reading happen
    // without a program.
    env.available = false;
    const QString xlsx = home.file(QStringLiteral("series.xlsx"));
    ASSERT_TRUE(write_base_workbook(xlsx, {{"系列", {"S3", "S4"}}}));
    xls_fixture::Book book;
    xls_fixture::Sheet& sheet = book.add(QStringLiteral("系列"), 3, 4);
    const QStringList heads = {"序号", "系列", "名称", "备注"};
    for (int c = 0; c < 4; ++c) book.text(sheet, 0, c, heads.at(c));
    for (int r = 1; r <= 2; ++r) {
        book.integer(sheet, r, 0, r);
        book.text(sheet, r, 1, QStringLiteral("系列"));
        // r + 4 gives S5 and S6, names the .xlsx does not have, so rows left over from the first
        // case cannot pass for those of the second.
        book.text(sheet, r, 2, QStringLiteral("S%1").arg(r + 4));
    }
    const QString xls = home.file(QStringLiteral("series.xls"));
    ASSERT_TRUE(xls_fixture::write(xls, xls_fixture::compound(book.stream())));

    QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("caozhuo_2"));
    ASSERT_NE(item, nullptr);
    const std::vector<std::pair<QString, QStringList>> cases = {{xlsx, {"S3", "S4"}}, {xls, {"S5", "S6"}}};
    for (const auto& [path, names] : cases) {
        SCOPED_TRACE(path.toStdString());
        rec.clear();
        rec.files = {path};
        QStringList listed;
        bool start = false;
        const bool shown = with_modal<Frm_system_excel_input>([item] { item->trigger(); },
                                                              [&](Frm_system_excel_input& w) {
                                                                  listed = texts_of(w.ListView1(), 2);
                                                                  start = w.Command2()->isEnabled();
                                                                  QTest::mouseClick(w.Command3(), Qt::LeftButton);
                                                              });
        ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
        // The one text recorded is the caption of the file chooser; any complaint about a missing
        // program would add another.
        EXPECT_EQ(rec.texts(), QStringList{"导入文件名称"});
        EXPECT_EQ(listed, names);
        EXPECT_TRUE(start);
        // This test does not go through import_window, so the value was set by the menu command
        // itself, although no program is available.
        EXPECT_EQ(main->shell().spreadsheet_version, QStringLiteral("16"));
    }
}

// An encrypted workbook chosen through the menu: the key its first look
// derives also opens it in the window, for the sheet list and the first sheet.
TEST_F(ImportWindowTest, AnEncryptedWorkbookIsDecryptedWithOneKeyFromTheChoiceToItsRows)
{
    ASSERT_NE(base_window(), nullptr);
    const QString plain = home.file(QStringLiteral("plain.xlsx"));
    ASSERT_TRUE(write_base_workbook(plain, {{"系列", {"S3", "S4"}}}));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The encrypted file holds the bytes of the plain workbook unchanged, so the names read back
    // must be the same S3 and S4.
    const QString path = write_file(QStringLiteral("加密.xlsx"),
                                    package_encryption::encrypted(f.readAll(), package_encryption::Scheme::Agile,
                                                                  QStringLiteral("VelvetSweatshop")));
    QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("caozhuo_2"));
    ASSERT_NE(item, nullptr);
    rec.clear();
    rec.files = {path};
    QStringList listed;
    const bool shown = with_modal<Frm_system_excel_input>([item] { item->trigger(); },
                                                          [&](Frm_system_excel_input& w) {
                                                              listed = texts_of(w.ListView1(), 2);
                                                              QTest::mouseClick(w.Command3(), Qt::LeftButton);
                                                          });
    ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
    EXPECT_EQ(listed, (QStringList{"S3", "S4"}));
    // The keys are held by the shell, not by the window, and can be asked after it has closed.
    ASSERT_NE(main->shell().import_keys, nullptr);
    // One derivation for the whole way from the choice to the rows. Agile encryption makes
    // deriving a key slow on purpose by hashing many times over, so a second one would double the
    // wait.
    EXPECT_EQ(main->shell().import_keys->derived(), 1);
    EXPECT_GE(main->shell().import_keys->reused(), 1);
}

// 顾客名称 with 轴套 shown while 法兰 holds more customers: an import of rows
// of 轴套, of 法兰 and of a new series numbers each within its own series,
// and the window goes on showing 轴套, its list and the next number its own.
class CustomerImportTest : public ImportWindowTest {
protected:
    void arrange() override
    {
        // Keeps the rows of the base fixture; the customers come on top.
        ImportWindowTest::arrange();
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 顾客名称 VALUES (1, '轴套', 'a', '', ''), (2, '轴套', 'b', '', ''), (3, '轴套', 'c', '', '');
            INSERT INTO 顾客名称 VALUES (1, '法兰', 'd', '', ''), (2, '法兰', 'e', '', ''), (3, '法兰', 'f', '', ''),
                                        (4, '法兰', 'g', '', '');
        )"));
    }
    // Number and name run together, so "4i" means customer i with number 4, and one comparison
    // checks the numbering and the order.
    QStringList stored(const QString& series) const { return stored_customers(home.system_db(), series); }
};

TEST_F(CustomerImportTest, TheSeriesShownKeepsItsListAndItsNextNumber)
{
    auto* customers = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(customers, nullptr);
    customers->Combo1()->setCurrentIndex(customers->Combo1()->findText(QStringLiteral("轴套")));
    // Setting the index from code is not a user's choice, so the handler is called by hand to load
    // the customers of 轴套.
    customers->Combo1_Click();
    ASSERT_EQ(column(customers->ListView1(), 2), (QStringList{"a", "b", "c"}));
    ASSERT_EQ(cell(0), QStringLiteral("4"));

    // The numbers 1 to 5 in the file are not kept. 法兰 has four customers, so h and k become 5 and
    // 6; 轴套 has three, so i becomes 4; the new series starts at 1 with j and l. The series
    // alternate, so a counter shared between them would show at once.
    const QString path = write_file(QStringLiteral("customers.csv"),
                                    utf16_csv(QStringLiteral("序号,系列,名称,要求,备注\r\n1,法兰,h,,\r\n2,轴套,i,,\r\n"
                                                             "3,新系,j,,\r\n4,法兰,k,,\r\n5,新系,l,,\r\n")));
    rec.clear();
    auto w = import_window(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ListView1()->model()->rowCount(), 5) << rec.texts().join('|').toStdString();
    const import_run::Result r = w->Command2_Click();
    ASSERT_TRUE(r.committed) << rec.texts().join('|').toStdString();
    EXPECT_EQ(r.saved_count, 5);
    w->Command3_Click();

    EXPECT_EQ(stored(QStringLiteral("轴套")), (QStringList{"1a", "2b", "3c", "4i"}));
    EXPECT_EQ(stored(QStringLiteral("法兰")), (QStringList{"1d", "2e", "3f", "4g", "5h", "6k"}));
    EXPECT_EQ(stored(QStringLiteral("新系")), (QStringList{"1j", "2l"}));
    // The window shows 轴套 as before, the new series offered beside it.
    EXPECT_EQ(customers->Combo1()->currentText(), QStringLiteral("轴套"));
    EXPECT_GE(customers->Combo1()->findText(QStringLiteral("新系")), 0);
    EXPECT_EQ(column(customers->ListView1(), 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(customers->ListView1(), 2), (QStringList{"a", "b", "c", "i"}));
    // i took number 4, so the entry cell offers 5. Going by 法兰, the series of an imported row with
    // more customers, it would be 7.
    EXPECT_EQ(cell(0), QStringLiteral("5"));
    EXPECT_EQ(cell(1), QStringLiteral("轴套"));
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(main->grab().save(QStringLiteral("screenshots/frm_system_customer_after_import.png")));
}

// Into a window without customers the import brings series: the window shows
// the first of them with its own customers.
TEST_F(ImportWindowTest, CustomersImportedIntoAnEmptyWindowShowTheFirstSeries)
{
    auto* customers = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(customers, nullptr);
    ASSERT_EQ(customers->Combo1()->count(), 0);
    auto w = import_window(write_file(QStringLiteral("customers.csv"),
                                      utf16_csv(QStringLiteral("序号,系列,名称,要求,备注\r\n1,轴套,a,,\r\n"
                                                               "2,法兰,b,,\r\n3,轴套,c,,\r\n"))));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Command2_Click().committed) << rec.texts().join('|').toStdString();
    w->Command3_Click();
    EXPECT_EQ(customers->Combo1()->count(), 2);
    // The first row of the file belongs to 轴套, yet 法兰 is shown: the first series is the first in
    // the box, not the first in the file.
    EXPECT_EQ(customers->Combo1()->currentText(), QStringLiteral("法兰"));
    EXPECT_EQ(column(customers->ListView1(), 2), QStringList{"b"});
    // 法兰 received one customer, so the next number is 2; counting all three imported rows would
    // give 4.
    EXPECT_EQ(cell(0), QStringLiteral("2"));
    EXPECT_EQ(cell(1), QStringLiteral("法兰"));
}

}  // namespace
