// A new drawing taken from its archive row to its first record, as a user
// goes: 记录管理 → 项目设置, the drawing typed and saved, audited, its item page
// opened with a double-click and laid out in 初始设置, its items entered, and
// then 记录管理 → 数据记录 with a record typed and saved.
#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "archive/forms/frm_size_check_firstset.h"
#include "archive/forms/frm_size_check_set.h"
#include "data/db_files.h"
#include "entry/forms/entry_panel_events.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "support/gui_app.h"
#include "support/program_folder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

LoginResult administrator()
{
    LoginResult login;
    login.operator_id = 1;
    login.department = QStringLiteral("质检");
    login.user_name = QStringLiteral("张三");
    login.role = QStringLiteral("系统管理员");
    login.authority = QString(125, QLatin1Char('1'));
    return login;
}

int count_rows(const QString& path, const QString& sql)
{
    db::Connection c = fun_ml::connect(path);
    return int(c.query(sql).at(0, 0).toInt());
}

// Runs `answer` on the first modal dialog of type D that comes up while `start` runs.
template <class D>
bool answer_modal(const std::function<void()>& start, const std::function<void(D*)>& answer)
{
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return;
        poll.stop();
        answer(d);
        answered = true;
    });
    poll.start();
    QTimer::singleShot(5000, &poll, &QTimer::stop);
    start();
    return answered;
}

class ArchiveRoad : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '名称', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (4, 'S1', '图号', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (5, 'S1', '审核', 50, '显示', '');
            CREATE TABLE "S1" (序号 INTEGER, 系列 TEXT(50) COLLATE JET, 名称 TEXT(50) COLLATE JET,
                               图号 TEXT(50) COLLATE JET, 审核 TEXT(50) COLLATE JET);
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '检验员', 50, '');
        )"));
        main = std::make_unique<MDImain>(administrator());
        main->set_agreement([] { return true; });
        events = main_wiring::wire_main_window(*main);
        main->resize(1400, 900);
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        main->set_close_switch(false);
        main.reset();
        db::Connection::close_idle();
    }

    QAction* menu(const char* name) const { return main->menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }
    void type(int cell, const QString& text)
    {
        main->Text1(cell)->setFocus();
        main->Text1(cell)->setText(text);
        events->text1_lost_focus(cell);
    }
    void save()
    {
        QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
        QTest::qWait(50);
        main->Cmd_input()->setEnabled(true);
    }
    // 记录管理 → 数据记录 and a double-click on the drawing in the picker.
    void pick_for_records(const QString& drawing)
    {
        answer_modal<Frm_product_name>([this] { menu("product_report_0")->trigger(); },
                                       [&](Frm_product_name* picker) {
                                           QTreeWidget* list = picker->ListView1();
                                           for (int r = 0; r < list->topLevelItemCount(); ++r)
                                               if (list->topLevelItem(r)->text(3) == drawing)
                                                   list->setCurrentItem(list->topLevelItem(r));
                                           picker->ListView1_DblClick();
                                           if (picker->isVisible()) picker->reject();
                                       });
        QApplication::processEvents();
    }
    void shot(const QString& name)
    {
        QDir().mkpath(QStringLiteral("screenshots"));
        main->grab().save(QStringLiteral("screenshots/") + name);
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    std::unique_ptr<MDImain> main;
    EntryPanelEvents* events = nullptr;
};

TEST_F(ArchiveRoad, ADrawingFromItsArchiveRowToItsFirstColouredRecord)
{
    // 1. 项目设置: a drawing typed and saved.
    QAction* check_set = menu("product_report_2");
    ASSERT_TRUE(check_set && check_set->isEnabled());
    check_set->trigger();
    QApplication::processEvents();
    auto* w = main->window<Frm_size_check_set>();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));
    type(2, QStringLiteral("轴承座"));
    type(3, QStringLiteral("ZC01"));
    save();
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 1) << rec.texts().join('|').toStdString();
    EXPECT_EQ(count_rows(home.system_db(), QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 图号 = 'ZC01'")), 1);
    EXPECT_EQ(main->Text1(0)->text(), QStringLiteral("2")) << "the next row is pre-filled";

    // Not audited yet: neither the picker nor the double-click opens it.
    rec.clear();
    pick_for_records(QStringLiteral("ZC01"));
    EXPECT_EQ(main->window<Frm_size_input>(), nullptr);
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("审核"))) << rec.texts().join('|').toStdString();
    w = main->window<Frm_size_check_set>();
    if (!w) {
        check_set->trigger();
        QApplication::processEvents();
        w = main->window<Frm_size_check_set>();
    }
    ASSERT_NE(w, nullptr);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    w->ListView1_DblClick();
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));

    // 2. Audited, then double-clicked and laid out in 初始设置 with two items.
    w->select_mode(4);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    w->ListView1_Click();
    type(4, QStringLiteral("张三"));
    rec.clear();
    save();
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("完成审核，不能修改数据"))) << rec.texts().join('|').toStdString();
    w->select_mode(0);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    bool dialog_seen = false;
    answer_modal<Frm_size_check_FirstSet>(
        [w] { w->ListView1_DblClick(); },
        [&](Frm_size_check_FirstSet* d) {
            dialog_seen = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("【ZC01】初始设置"));
            d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText("2");
            d->grab().save(QStringLiteral("screenshots/frm_size_check_firstset_road.png"));
            d->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        });
    ASSERT_TRUE(dialog_seen) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("检验项目")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().drawing_number, QStringLiteral("ZC01"));
    EXPECT_EQ(count_rows(home.system_db(), QStringLiteral("SELECT count(*) FROM 检验数量 WHERE 图号 = 'ZC01'")), 1);
    EXPECT_EQ(main->Label10()->text(), QStringLiteral("(还需录入2项)"));
    EXPECT_FALSE(main->Label10()->isHidden());
    EXPECT_TRUE(main->Text1(14)->isHidden());
    EXPECT_EQ(main->Text1(14)->text(), QStringLiteral("ZC01"));
    EXPECT_EQ(main->Text1(15)->text(), QStringLiteral("S1"));

    // 3. The two items.
    const QStringList items[] = {{"外径", "Φ", "10", "0.1", "0.05", "-0.05", "-0.1"},
                                 {"长度", "", "20", "0.2", "0.1", "-0.1", "-0.2"}};
    for (const QStringList& item : items) {
        for (int i = 0; i < item.size(); ++i) type(i + 1, item[i]);
        save();
    }
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 2) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(w->ListView1()->topLevelItem(1)->text(16).isEmpty()) << "the new item carries its 自动编号";
    EXPECT_TRUE(main->Label10()->isHidden());
    shot(QStringLiteral("frm_size_check_set_items.png"));

    // 4. 数据记录: a record typed and saved, coloured in the list.
    rec.clear();
    pick_for_records(QStringLiteral("ZC01"));
    auto* records = main->window<Frm_size_input>();
    ASSERT_NE(records, nullptr) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().column_counts.text(), QStringLiteral("1/2/1"));
    type(0, QStringLiteral("L1"));
    type(1, QStringLiteral("10.2"));
    type(2, QStringLiteral("20"));
    type(3, QStringLiteral("王五"));
    rec.clear();
    save();
    ASSERT_EQ(records->ListView1()->topLevelItemCount(), 1) << rec.texts().join('|').toStdString();
    EXPECT_EQ(records->ListView1()->topLevelItem(0)->text(3), QStringLiteral("10.2"));
    EXPECT_NE(records->cell_colour(0, 3), 0) << "out of tolerance";
    EXPECT_EQ(records->cell_colour(0, 4), 0) << "inside its tolerance";
    EXPECT_EQ(count_rows(home.size_db(), QStringLiteral("SELECT count(*) FROM ZC01 WHERE tab1 = '10.2'")), 1);
    shot(QStringLiteral("archive_road_record.png"));
}

}  // namespace
