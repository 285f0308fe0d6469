// Quick entry in the real main window: a double-click on an entry cell.
#include "archive/forms/frm_size_check_set.h"
#include "inspection/captions.h"
#include "lists/forms/frm_system_colour.h"
#include "lists/forms/frm_system_product_require.h"
#include "quickentry/forms/frm_system_input.h"
#include "records/forms/frm_size_input.h"
#include "recordsetup/forms/frm_size_wordreport.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"
#include "support/operators.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <optional>

#include <gtest/gtest.h>

namespace {

class QuickEntryRoad : public ListWindowTest {};

// The entry cell showing field, or -1.
int cell_of(MDImain& main, const QString& field)
{
    for (int k = 0; k < main.shell().entry_cell_count; ++k)
        if (entry::field_of_caption(main.Label1(k)->text()) == field) return k;
    return -1;
}

// Double-clicks cell i and picks the row showing `value` in the pick list;
// the values the list offered, or nothing when no pick list came up.
std::optional<QStringList> pick_through_list(MDImain& main, int i, const QString& value)
{
    QStringList shown;
    const bool opened = with_modal<Frm_system_input>([&] { QTest::mouseDClick(main.Text1(i), Qt::LeftButton); },
                                                     [&](Frm_system_input& pick) {
                                                         QTreeWidget* list = pick.ListView1();
                                                         QTreeWidgetItem* row = nullptr;
                                                         for (int r = 0; r < list->topLevelItemCount(); ++r) {
                                                             shown << list->topLevelItem(r)->text(1);
                                                             if (list->topLevelItem(r)->text(1) == value)
                                                                 row = list->topLevelItem(r);
                                                         }
                                                         if (!row) return;
                                                         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                                                            list->visualItemRect(row).center());
                                                     });
    QApplication::processEvents();
    if (!opened) return std::nullopt;
    return shown;
}

// A colour cell of 颜色设置 takes the colour chosen for it as its background,
// and only that: its text stays and the status panel of the command ends empty.
TEST_F(QuickEntryRoad, DoubleClickedColourCellTakesTheChosenColour)
{
    ASSERT_TRUE(open<Frm_system_colour>("system_set_3"));
    ASSERT_EQ(main->shell().window_name, QStringLiteral("颜色设置"));
    ASSERT_GT(main->row_count(), 2);
    QLineEdit* cell = main->Text1(2);
    ASSERT_TRUE(cell->isVisible());
    const QString text = cell->text();
    rec.colours = {255};
    QTest::mouseDClick(cell, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls.at(0).kind, QStringLiteral("colour"));
    EXPECT_EQ(events->background(2), 255);
    EXPECT_EQ(cell->text(), text);
    EXPECT_EQ(main->shell().focused_cell, 2);
    EXPECT_EQ(main->shell().command_path, QString());

    // A cancelled chooser changes nothing.
    rec.calls.clear();
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(events->background(2), 255);
}

// In the record window of drawing A1 the time and the folder come by a
// double-click, and a measured item refuses.
class QuickEntryRecordRoad : public SharedDrawingTest {};

TEST_F(QuickEntryRecordRoad, StampsAndRefusals)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    ASSERT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
    const int item = main->shell().column_counts.header;  // the first inspection item
    int folder = -1;
    for (int i = 0; i < main->shell().entry_cell_count; ++i) {
        const QString caption = main->Label1(i)->text();
        if (caption.endsWith(QStringLiteral(")文件夹路径"))) folder = i;
    }
    ASSERT_GE(folder, 0);
    rec.clear();
    rec.files = {QStringLiteral("/srv/records")};
    QTest::mouseDClick(main->Text1(folder), Qt::LeftButton);
    EXPECT_EQ(main->Text1(folder)->text(), QStringLiteral("/srv/records"));
    EXPECT_EQ(main->shell().command_path, QString());

    rec.clear();
    QTest::mouseDClick(main->Text1(item), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("数据录入区数字不支持快速录入"));
    EXPECT_EQ(rec.last()->timeout_ms, 1800);
}

// The text item 外观 takes a value of its value list, and the focus moves on
// to the next cell.
TEST_F(QuickEntryRecordRoad, ATextItemTakesItsPickAndTheFocusMovesOn)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    const int item = main->shell().column_counts.header + 2;  // ▲外观
    ASSERT_TRUE(entry::field_of_caption(main->Label1(item)->text()).startsWith(QStringLiteral("▲")))
        << main->Label1(item)->text().toStdString();
    main->Text1(item)->setFocus();
    const auto shown = pick_through_list(*main, item, QStringLiteral("可"));
    ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
    EXPECT_EQ(*shown, (QStringList{"良", "可"}));
    EXPECT_EQ(cell(item), QStringLiteral("可"));
    EXPECT_EQ(main->focusWidget(), main->Text1(item + 1));
    EXPECT_EQ(main->shell().command_path, QString());
}

// 项目设置, page 档案目录: 系列 comes from the series selector, 图片 from the
// picture chooser (the pictures' folder filling 图片路径), 图片路径 from the
// folder chooser inside the program folder only; the row saves them.
TEST_F(QuickEntryRecordRoad, AnArchiveRowTakesItsSeriesAndPictures)
{
    ASSERT_NE(open<Frm_size_check_set>("product_report_2"), nullptr) << rec.texts().join('|').toStdString();
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));
    const int series = cell_of(*main, QStringLiteral("系列"));
    const int pictures = cell_of(*main, QStringLiteral("图片"));
    const int folder = cell_of(*main, QStringLiteral("图片路径"));
    ASSERT_GE(series, 0);
    ASSERT_GE(pictures, 0);
    ASSERT_GE(folder, 0);
    QDir(home.path()).mkpath(QStringLiteral("picture/D4"));
    for (const char* name : {"picture/a.jpg", "picture/b.jpg"}) {
        QFile f(home.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTest::mouseDClick(main->Text1(series), Qt::LeftButton);
    EXPECT_EQ(cell(series), QStringLiteral("S1"));
    const int name = cell_of(*main, QStringLiteral("名称"));
    const int number = cell_of(*main, main->shell().drawing_number_caption);
    ASSERT_GE(name, 0);
    ASSERT_GE(number, 0);
    type(name, QStringLiteral("销"));
    type(number, QStringLiteral("D4"));

    rec.clear();
    rec.files = {home.file(QStringLiteral("picture/a.jpg")) + QLatin1Char('\n') +
                 home.file(QStringLiteral("picture/b.jpg"))};
    QTest::mouseDClick(main->Text1(pictures), Qt::LeftButton);
    EXPECT_EQ(cell(pictures), QStringLiteral("a.jpg;b.jpg"));
    EXPECT_EQ(cell(folder), QStringLiteral("\\picture"));
    EXPECT_EQ(main->shell().command_path, QString());

    // A folder outside the program folder is refused and the cell kept.
    rec.clear();
    rec.files = {QStringLiteral("/")};
    QTest::mouseDClick(main->Text1(folder), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("图片需存放在程序安装图片文件夹内"));
    EXPECT_EQ(cell(folder), QStringLiteral("\\picture"));

    rec.clear();
    rec.files = {home.file(QStringLiteral("picture/D4"))};
    QTest::mouseDClick(main->Text1(folder), Qt::LeftButton);
    EXPECT_EQ(cell(folder), QStringLiteral("\\picture\\D4"));

    rec.clear();
    save();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM S1 WHERE 图号 = 'D4' AND 系列 = 'S1' AND 图片 = 'a.jpg;b.jpg' "
                                   "AND 图片路径 = '\\picture\\D4'")),
              1)
        << rec.texts().join('|').toStdString();
}

// 产品要求: 名称 picks a drawing of the series' archive (its 图号 following into
// the next cell), 文件夹路径 takes the chosen folder.
TEST_F(QuickEntryRecordRoad, AProductRequirementTakesItsDrawingAndFolder)
{
    ASSERT_NE(open<Frm_system_product_require>("system_set_2"), nullptr);
    const int name = cell_of(*main, QStringLiteral("名称"));
    const int folder = cell_of(*main, QStringLiteral("文件夹路径"));
    ASSERT_GE(name, 0);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(cell(1), QStringLiteral("S1")) << main->Label1(1)->text().toStdString();

    main->Text1(name)->setFocus();
    const auto shown = pick_through_list(*main, name, QStringLiteral("套筒"));
    ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(shown->contains(QStringLiteral("轴"))) << shown->join('|').toStdString();
    EXPECT_EQ(cell(name), QStringLiteral("套筒"));
    EXPECT_EQ(cell(name + 1), QStringLiteral("B-2"));

    rec.clear();
    rec.files = {QStringLiteral("/srv/requirements")};
    QTest::mouseDClick(main->Text1(folder), Qt::LeftButton);
    EXPECT_EQ(cell(folder), QStringLiteral("/srv/requirements"));
    EXPECT_EQ(main->shell().command_path, QString());
}

// 报告设置: on 模板清单 系列 comes from the selector, 名称 picks a drawing of
// the series (its 零件号 following) and 报告模板 the chosen template file; on
// 模板设置 类型 and 数据字段 are picked for the saved template. Both rows save.
TEST_F(QuickEntryRecordRoad, AReportRowOfEachPage)
{
    Frm_size_wordreport* w = open<Frm_size_wordreport>("product_report_4");
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("模板清单"));
    const int series = cell_of(*main, QStringLiteral("系列"));
    const int name = cell_of(*main, QStringLiteral("名称"));
    const int file = cell_of(*main, QStringLiteral("报告模板"));
    ASSERT_EQ(series, 1);
    ASSERT_EQ(name, 2);
    ASSERT_GE(file, 0);

    QTest::mouseDClick(main->Text1(series), Qt::LeftButton);
    EXPECT_EQ(cell(series), QStringLiteral("S1"));
    ASSERT_TRUE(pick_through_list(*main, name, QStringLiteral("套筒"))) << rec.texts().join('|').toStdString();
    EXPECT_EQ(cell(name), QStringLiteral("套筒"));
    EXPECT_EQ(cell(name + 1), QStringLiteral("B-2"));
    EXPECT_EQ(main->focusWidget(), main->Text1(name + 1));
    rec.clear();
    // The chooser takes only a template of the program's Template folder.
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Template"))));
    rec.files = {home.file(QStringLiteral("Template/R.docx"))};
    QTest::mouseDClick(main->Text1(file), Qt::LeftButton);
    EXPECT_EQ(cell(file), QStringLiteral("R.docx"));
    rec.clear();
    save();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM wordreport WHERE 系列 = 'S1' AND 名称 = '套筒' AND "
                                   "图号 = 'B-2' AND 报告模板 = 'R.docx'")),
              1)
        << rec.texts().join('|').toStdString() << " "
        << columns_of(QStringLiteral("wordreport")).join(',').toStdString();

    w->Toolbar1_ButtonClick(2);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("模板设置"));
    ASSERT_EQ(cell(1), QStringLiteral("R.docx"));
    const int type_cell = cell_of(*main, QStringLiteral("类型"));
    const int field_cell = cell_of(*main, QStringLiteral("数据字段"));
    ASSERT_GE(type_cell, 0);
    ASSERT_EQ(field_cell, type_cell + 1);
    type(cell_of(*main, QStringLiteral("行号")), QStringLiteral("2"));
    type(cell_of(*main, QStringLiteral("列号")), QStringLiteral("3"));

    // 数据字段 waits for its type.
    rec.clear();
    QTest::mouseDClick(main->Text1(field_cell), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_TRUE(rec.last()->text.startsWith(QStringLiteral("请录入"))) << rec.last()->text.toStdString();

    ASSERT_TRUE(pick_through_list(*main, type_cell, QStringLiteral("检验表头"))) << rec.texts().join('|').toStdString();
    EXPECT_EQ(cell(type_cell), QStringLiteral("检验表头"));
    const auto fields = pick_through_list(*main, field_cell, QStringLiteral("检验员"));
    ASSERT_TRUE(fields) << rec.texts().join('|').toStdString();
    EXPECT_EQ(*fields, (QStringList{"日期", "检验员", "班次"}));
    EXPECT_EQ(cell(field_cell), QStringLiteral("检验员"));
    EXPECT_EQ(main->focusWidget(), main->Text1(field_cell + 1));
    rec.clear();
    save();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reportlist WHERE 报告模板 = 'R.docx' AND 类型 = '检验表头' "
                                   "AND 数据字段 = '检验员'")),
              1)
        << rec.texts().join('|').toStdString() << " "
        << columns_of(QStringLiteral("reportlist")).join(',').toStdString();
}

// Series S1 laid out with a time, a date, the enterer, a conclusion and the
// audit: 时间 检验日期 | 直径 长度 ▲外观 | 录入 结论 审核. Record 1 of today was
// entered by 王五 of 质检, record 2 by 赵六 of 二车间; 张三 is the department
// manager of 质检.
class QuickEntryStampRoad : public QuickEntryRecordRoad {
protected:
    static constexpr int kTime = 0, kDate = 1, kDiameter = 2, kLength = 3, kEnterer = 5, kConclusion = 6, kAudit = 7;

    void arrange() override
    {
        fixture::Drawing d = fixture::shared_drawing();
        d.header = {{QStringLiteral("时间")}, {QStringLiteral("检验日期")}};
        d.footer = {{QStringLiteral("录入")}, {QStringLiteral("结论"), 255}, {QStringLiteral("审核")}};
        exec_sql(home.system_db(), QStringLiteral(R"(
            DELETE FROM 检验表头 WHERE 系列 = 'S1';
            DELETE FROM 检验表尾 WHERE 系列 = 'S1';
            INSERT INTO 检验表头 VALUES (1, 'S1', '时间', 50, ''), (2, 'S1', '检验日期', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '录入', 50, ''), (2, 'S1', '结论', 255, ''), (3, 'S1', '审核', 50, '');
            INSERT INTO 记录基础资料 VALUES (1, '结论', '合格', ''), (2, '结论', '不合格', '');
        )"));
        exec_sql(home.size_db(), QStringLiteral("DROP TABLE A1;"));
        fixture::create_table(home.size_db(), QStringLiteral("A1"), fixture::record_columns(d));
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO A1 VALUES
              (1, '%1', '08:00:00', '%1', '10.02', '20', '良', '王五', '合格', ''),
              (2, '%1', '08:10:00', '%1', '10', '20', '良', '赵六', '合格', '');
        )")
                                     .arg(fixture::today_text()));
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("pw"), true,
                            QStringLiteral("部门管理员"));
        test_operators::add(home, QStringLiteral("王五"), QStringLiteral("质检"), QStringLiteral("pw"));
        test_operators::add(home, QStringLiteral("赵六"), QStringLiteral("二车间"), QStringLiteral("pw"));
    }
    void SetUp() override
    {
        SharedDrawingTest::SetUp();
        ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1"))) << rec.texts().join('|').toStdString();
        ASSERT_EQ(main->shell().entry_cell_count, 8);
    }
    LoginResult login() const override
    {
        return login_as(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("部门管理员"));
    }
    int stored(const QString& sql) const
    {
        db::Connection c = fun_ml::connect(home.size_db());
        return int(c.query(sql).at(0, 0).toInt());
    }
};

// 时间, 检验日期 and 录入 are stamped by a double-click, 结论 is built from the
// coloured cells before it and the picked text, and the record saves them.
TEST_F(QuickEntryStampRoad, StampsAndTheConclusionOfColouredCells)
{
    QTest::mouseDClick(main->Text1(kTime), Qt::LeftButton);
    EXPECT_EQ(cell(kTime), QStringLiteral("09:30:00"));
    QTest::mouseDClick(main->Text1(kDate), Qt::LeftButton);
    EXPECT_EQ(cell(kDate), fixture::today_text());
    QTest::mouseDClick(main->Text1(kEnterer), Qt::LeftButton);
    EXPECT_EQ(cell(kEnterer), QStringLiteral("张三"));
    EXPECT_EQ(main->shell().command_path, QString());

    type(kDiameter, QStringLiteral("10.5"));  // over the upper limit
    type(kLength, QStringLiteral("20"));
    ASSERT_EQ(events->background(kDiameter), fixture::kAboveUpper);
    ASSERT_EQ(events->background(kLength), entry::kWhite);
    main->Text1(kConclusion)->setFocus();
    const auto shown = pick_through_list(*main, kConclusion, QStringLiteral("不合格"));
    ASSERT_TRUE(shown) << rec.texts().join('|').toStdString();
    EXPECT_EQ(*shown, (QStringList{"合格", "不合格"}));
    EXPECT_EQ(cell(kConclusion), main->Label1(kDiameter)->text() + QStringLiteral("=10.5，以上数据超差，不合格"));
    EXPECT_EQ(main->focusWidget(), main->Text1(kAudit));

    // Without a coloured cell the conclusion is the picked text alone.
    type(kDiameter, QStringLiteral("10"));
    ASSERT_EQ(events->background(kDiameter), entry::kWhite);
    ASSERT_TRUE(pick_through_list(*main, kConclusion, QStringLiteral("合格")));
    EXPECT_EQ(cell(kConclusion), QStringLiteral("合格"));

    type(kDiameter + 2, QStringLiteral("良"));
    rec.clear();
    save();
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM A1 WHERE 时间 = '09:30:00' AND 检验日期 = '%1' AND "
                                    "录入 = '张三' AND 结论 = '合格'")
                         .arg(fixture::today_text())),
              1)
        << rec.texts().join('|').toStdString();
}

// In 审核 the department manager of 质检 toggles the audit of a record entered
// in 质检, and is refused on a record entered in 二车间.
TEST_F(QuickEntryStampRoad, AuditTogglesForTheOwnDepartmentOnly)
{
    Frm_size_input* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    // In 新增 the audit cell refuses whoever asks.
    rec.clear();
    QTest::mouseDClick(main->Text1(kAudit), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("你没有操作权限"));
    EXPECT_EQ(rec.last()->timeout_ms, 1200);
    EXPECT_EQ(cell(kAudit), QString());

    w->Option1(4)->click();
    QApplication::processEvents();
    ASSERT_EQ(main->shell().mode, EntryMode::Audit) << rec.texts().join('|').toStdString();
    const auto pick_record = [&](int row) {
        QTreeView* list = w->ListView1();
        list->setCurrentIndex(w->records()->index(row, 0));
        Q_EMIT list->clicked(w->records()->index(row, 0));
        QApplication::processEvents();
    };
    const auto row_entered_by = [&](const QString& name) {
        for (int r = 0; r < w->records()->line_count(); ++r)
            for (int c = 0; c < 12; ++c)
                if (w->records()->text(r, c) == name) return r;
        return -1;
    };
    const int own = row_entered_by(QStringLiteral("王五"));
    const int other = row_entered_by(QStringLiteral("赵六"));
    ASSERT_GE(own, 0);
    ASSERT_GE(other, 0);

    pick_record(own);
    rec.clear();
    QTest::mouseDClick(main->Text1(kAudit), Qt::LeftButton);
    EXPECT_EQ(cell(kAudit), QStringLiteral("张三")) << rec.texts().join('|').toStdString();
    QTest::mouseDClick(main->Text1(kAudit), Qt::LeftButton);
    EXPECT_EQ(cell(kAudit), QString());  // a second double-click takes the stamp back
    QTest::mouseDClick(main->Text1(kAudit), Qt::LeftButton);
    save();
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM A1 WHERE 录入 = '王五' AND 审核 = '张三'")), 1)
        << rec.texts().join('|').toStdString();

    // Other cells do not react in 审核.
    rec.clear();
    QTest::mouseDClick(main->Text1(kTime), Qt::LeftButton);
    EXPECT_TRUE(rec.calls.empty());

    pick_record(other);
    const QString before = cell(kAudit);
    rec.clear();
    QTest::mouseDClick(main->Text1(kAudit), Qt::LeftButton);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("你没有操作权限"));
    EXPECT_EQ(cell(kAudit), before);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM A1 WHERE 录入 = '赵六' AND COALESCE(审核, '') = ''")), 1);
}

// In 产品要求 a double-click on 要求 opens the pick list of the value list 要求
// beside the cell; a double-click on a value writes it into the cell and
// closes the list, the typing staying in the cell.
class QuickEntryPickRoad : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (1, '要求', '镀锌', '常用'), (2, '要求', '发黑', NULL);
        )");
    }
};

TEST_F(QuickEntryPickRoad, APickedValueFillsTheCell)
{
    ASSERT_TRUE(open<Frm_system_product_require>("system_set_2"));
    int i = -1;
    for (int k = 0; k < main->shell().entry_cell_count; ++k)
        if (entry::field_of_caption(main->Label1(k)->text()) == QStringLiteral("要求")) i = k;
    ASSERT_GE(i, 0);
    main->Text1(i)->setFocus();
    QStringList shown;
    QString title;
    const bool opened = with_modal<Frm_system_input>([&] { QTest::mouseDClick(main->Text1(i), Qt::LeftButton); },
                                                     [&](Frm_system_input& pick) {
                                                         title = pick.windowTitle();
                                                         QTreeWidget* list = pick.ListView1();
                                                         for (int r = 0; r < list->topLevelItemCount(); ++r)
                                                             shown << list->topLevelItem(r)->text(1);
                                                         EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
                                                         const QPoint at =
                                                             list->visualItemRect(list->topLevelItem(1)).center();
                                                         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                                                     });
    ASSERT_TRUE(opened) << rec.texts().join('|').toStdString();
    QApplication::processEvents();
    EXPECT_EQ(title, QStringLiteral("要求录入"));
    EXPECT_EQ(shown, (QStringList{"镀锌", "发黑"}));
    EXPECT_EQ(main->Text1(i)->text(), QStringLiteral("发黑"));
    EXPECT_EQ(main->shell().command_path, QString());
    EXPECT_EQ(main->focusWidget(), main->Text1(i));  // 产品要求 keeps the typing in the cell
}

}  // namespace
