// The main road through the program as it is put together: the menu 记录管理 →
// 数据记录 opens the picker, a double-click opens the drawing, typed values are
// checked and coloured as their cells are left, the save button stores the
// record, adds it to the record window's list and writes the usage-log row.
#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "entry/forms/entry_panel_events.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_fixture.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/modal.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

int count_rows(const QString& path, const QString& sql)
{
    db::Connection c = fun_ml::connect(path);
    return int(c.query(sql).at(0, 0).toInt());
}

LoginResult administrator()
{
    return login_as(QStringLiteral("质检"), QStringLiteral("张三"));
}

TEST(RoadWiring, MenuPickerEntryCellsAndSaveButton)
{
    ensure_gui_app();
    ProgramFolder home;
    fixture::build(home);
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '';"));
    dialogs::Recorder rec;
    MDImain main(administrator());
    main.set_agreement([] { return true; });
    EntryPanelEvents* events = main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    QApplication::processEvents();

    ASSERT_TRUE(open_drawing(main, QStringLiteral("A1")))
        << rec.texts().join('|').toStdString() << " db=" << main.shell().database_version.toStdString()
        << " loaded=" << main.loaded() << " calls=" << rec.calls.size();
    EXPECT_TRUE(main.shell().command_path.isEmpty());

    Frm_size_input* records = main.window<Frm_size_input>();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(main.shell().window_name, QStringLiteral("数据记录"));
    const int listed = records->records()->line_count();
    const int logged = count_rows(home.system_db(), QStringLiteral("SELECT count(*) FROM 使用日志"));

    // Numbers typed through the keyboard, texts put in as an input method would;
    // leaving an item cell colours it.
    const QStringList typed = {"王五", "中", "10.07", "20.00", "良"};
    for (int i = 0; i < typed.size(); ++i) {
        main.Text1(i)->setFocus();
        if (typed[i].at(0).unicode() < 128)
            QTest::keyClicks(main.Text1(i), typed[i]);
        else
            main.Text1(i)->setText(typed[i]);
        events->text1_lost_focus(i);
    }
    EXPECT_EQ(main.Text1(2)->text(), QStringLiteral("10.07"));
    EXPECT_EQ(events->background(2), fixture::kAboveInnerUpper);

    rec.clear();
    QTest::mouseClick(main.Cmd_input(), Qt::LeftButton);
    ASSERT_EQ(records->records()->line_count(), listed + 1) << rec.texts().join('|').toStdString();
    const int last = listed;
    EXPECT_EQ(records->records()->text(last, 4), QStringLiteral("10.07"));
    EXPECT_EQ(records->cell_colour(last, 4), fixture::kAboveInnerUpper);
    EXPECT_EQ(count_rows(home.size_db(), QStringLiteral("SELECT count(*) FROM A1 WHERE tab1 = '10.07'")), 1);
    EXPECT_EQ(count_rows(home.system_db(), QStringLiteral("SELECT count(*) FROM 使用日志")), logged + 1);
    EXPECT_TRUE(main.Text1(2)->text().isEmpty()) << "the item cells are cleared after the save";

    // A second click right away is held off while the button rests.
    EXPECT_FALSE(main.Cmd_input()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.Cmd_input()->isEnabled(); }, waits::kBoundMs));

    auto* sub = qobject_cast<QMdiSubWindow*>(records->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized()) << "the record window opens maximized " << int(sub->windowState()) << " "
                                    << sub->width() << "x" << sub->height() << " min " << sub->isMinimized();
    main.set_close_switch(false);
}

TEST(RoadWiring, ClosingTheRecordWindowTakesBackItsEntryPanel)
{
    ensure_gui_app();
    ProgramFolder home;
    fixture::build(home);
    dialogs::Recorder rec;
    MDImain main(administrator());
    main.set_agreement([] { return true; });
    EntryPanelEvents* events = main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    QApplication::processEvents();
    const QString workbench_operation = main.shell().current_operation;
    ASSERT_TRUE(open_drawing(main, QStringLiteral("A1"))) << rec.texts().join('|').toStdString();
    Frm_size_input* records = main.window<Frm_size_input>();
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(main.row_count(), 7);
    main.Text1(0)->setText(QStringLiteral("王五"));
    main.Text1(2)->setText(QStringLiteral("10.01"));
    const int saved_before = count_rows(home.size_db(), QStringLiteral("SELECT count(*) FROM A1"));

    // The close box of the child window.
    auto* sub = qobject_cast<QMdiSubWindow*>(records->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(main.window<Frm_size_input>(), nullptr);

    // The workbench behind it is in front again, as it was.
    const ShellState& shell = main.shell();
    EXPECT_EQ(main.panel_text(2), QStringLiteral("窗口：工作台"));
    EXPECT_TRUE(main.panel_text(3).isEmpty());
    EXPECT_TRUE(main.panel_text(4).isEmpty()) << main.panel_text(4).toStdString();
    EXPECT_EQ(shell.current_operation, workbench_operation);
    EXPECT_EQ(shell.entry_cell_count, 0);
    EXPECT_EQ(shell.column_counts.text(), QStringLiteral("0/0/0"));
    EXPECT_EQ(shell.mode, EntryMode::Add);
    EXPECT_EQ(shell.process_number(), QStringLiteral("0"));
    EXPECT_EQ(main.row_count(), 1);
    EXPECT_TRUE(main.Text1(0)->text().isEmpty());
    EXPECT_TRUE(main.Picture2()->isHidden()) << "no entry area offers a save";
    EXPECT_FALSE(main.Cmd_input()->isEnabled());
    EXPECT_TRUE(main.Label10()->isHidden());

    // Reached anyway, the command behind the save button saves nothing.
    rec.clear();
    main_wiring::cmd_input_click(main, *events);
    EXPECT_FALSE(rec.texts().contains(QStringLiteral("表头错误")));
    EXPECT_EQ(count_rows(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")), saved_before);

    // Opening the drawing again lays the panel out afresh and saves.
    ASSERT_TRUE(open_drawing(main, QStringLiteral("A1"))) << rec.texts().join('|').toStdString();
    records = main.window<Frm_size_input>();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(main.panel_text(4), QStringLiteral("零件号：A1"));
    EXPECT_EQ(main.row_count(), 7);
    EXPECT_FALSE(main.Picture2()->isHidden());
    EXPECT_TRUE(main.Cmd_input()->isEnabled());
    main.set_close_switch(false);
}

}  // namespace
