// The process settings dialog as the program opens it: toolbar button 7 of the
// record window over an open drawing; steps stored into the process list, the
// digit filter of the number boxes, 反选, and the current step marking the
// item cells that it does not inspect.
#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "records/forms/frm_size_xuncheck_set.h"
#include "support/drawing_fixture.h"
#include "support/focus.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

LoginResult inspector()
{
    return login_as(QStringLiteral("质检"), QStringLiteral("张三"));
}

QStringList items_of(MDImain& main)
{
    return {main.Text1(2)->text(), main.Text1(3)->text(), main.Text1(4)->text()};
}

// The program as it opens drawing A1 for an inspector: the record window in
// front of the main window, its notices recorded.
class ProcessSettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        program = std::make_unique<MDImain>(inspector());
        MDImain& main = *program;
        main.set_agreement([] { return true; });
        main_wiring::wire_main_window(main);
        main.resize(1400, 900);
        main.show();
        QApplication::processEvents();
        ASSERT_TRUE(open_drawing(main, QStringLiteral("A1"))) << rec.texts().join('|').toStdString();
        records = main.window<Frm_size_input>();
        ASSERT_NE(records, nullptr);
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    std::unique_ptr<MDImain> program;
    Frm_size_input* records = nullptr;
};

TEST_F(ProcessSettingsDialog, StepsStoredFromButtonSevenAndTheCurrentStepMarksItems)
{
    MDImain& main = *program;
    ShellState& shell = main.shell();
    ASSERT_EQ(records->process_row_count(), 0);
    for (int i = 2; i <= 4; ++i) main.Text1(i)->setText(QStringLiteral("9"));
    rec.clear();

    const bool shown = with_modal<Frm_size_xuncheck_set>(
        [this] { records->button(7)->trigger(); },
        [&](Frm_size_xuncheck_set& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("过程设置"));
            EXPECT_EQ(shell.command_path, QStringLiteral("打开"));
            ASSERT_EQ(d.List1()->count(), 3);
            EXPECT_EQ(d.List1()->item(2)->text(), QStringLiteral("3"));
            EXPECT_EQ(d.Text1(0)->text(), QStringLiteral("0"));
            EXPECT_EQ(d.Shape1(1)->geometry(), d.Text1(1)->geometry().adjusted(-1, -1, 1, 1));

            // Only digits reach the number boxes: typed, pasted or from an input
            // method; a character 工序编号 does not take is told, each typed
            // one, and once for what one paste or commit brought.
            const QString told = QStringLiteral("工序编号中只能录入数字!");
            QLineEdit* step = d.Text1(1);
            step->setFocus();
            QTest::keyClicks(step, QStringLiteral("a1b."));
            EXPECT_EQ(step->text(), QStringLiteral("1"));
            EXPECT_EQ(rec.texts(), QStringList(3, told));
            ASSERT_FALSE(rec.calls.empty());
            EXPECT_EQ(rec.calls.back().timeout_ms, 1500);
            QTest::keyClick(step, Qt::Key_Backspace);
            EXPECT_TRUE(step->text().isEmpty());
            struct Typed {
                const char* keys;
                const char* text;
                int told;
            };
            for (const Typed& t :
                 {Typed{"3.5", "35", 1}, Typed{"３．５", "35", 1}, Typed{"-12", "12", 1}, Typed{"７", "7", 0}}) {
                step->clear();
                rec.clear();
                for (QChar ch : QString::fromUtf8(t.keys))
                    QTest::sendKeyEvent(QTest::Click, step, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                EXPECT_EQ(step->text(), QString::fromUtf8(t.text)) << t.keys;
                EXPECT_EQ(rec.texts(), QStringList(t.told, told)) << t.keys;
            }
            step->clear();
            rec.clear();
            QApplication::clipboard()->setText(QStringLiteral("x2 y"));
            step->paste();
            EXPECT_EQ(step->text(), QStringLiteral("2"));
            QApplication::processEvents();
            EXPECT_EQ(rec.texts(), QStringList{told});
            QInputMethodEvent ime(QString(), {});
            ime.setCommitString(QStringLiteral("中3"));
            QApplication::sendEvent(step, &ime);
            EXPECT_EQ(step->text(), QStringLiteral("23"));
            QApplication::processEvents();
            ime.setCommitString(QStringLiteral("３．５"));
            QApplication::sendEvent(step, &ime);
            EXPECT_EQ(step->text(), QStringLiteral("2335"));
            QApplication::processEvents();
            EXPECT_EQ(rec.texts(), QStringList(3, told));
            step->setText(QStringLiteral("23"));
            rec.clear();
            // 当前工序 drops what is no digit as before.
            d.Text1(0)->setFocus();
            QTest::keyClicks(d.Text1(0), QStringLiteral("a"));
            EXPECT_TRUE(rec.calls.empty());
            step->setFocus();
            // Full-width digits, typed or committed, are the digits.
            QTest::sendKeyEvent(QTest::Click, step, Qt::Key_unknown, QStringLiteral("４"), Qt::NoModifier);
            EXPECT_EQ(step->text(), QStringLiteral("234"));
            ime.setCommitString(QStringLiteral("５６"));
            QApplication::sendEvent(step, &ime);
            EXPECT_EQ(step->text(), QStringLiteral("23456"));
            step->setText(QStringLiteral("2"));
            QTest::keyClicks(d.Text1_note(), QStringLiteral("first-a"));
            EXPECT_EQ(d.Text1_note()->toPlainText(), QStringLiteral("first-a"));

            // Items 1 and 3 of step 2 join the record window's process list.
            d.List1()->item(0)->setSelected(true);
            d.List1()->item(2)->setSelected(true);
            QTest::mouseClick(d.Command1(), Qt::LeftButton);
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
            QTreeWidget* list = records->ListView2();
            ASSERT_EQ(list->topLevelItemCount(), 2);
            QStringList second;
            for (int col = 0; col < 7; ++col) second << list->topLevelItem(1)->text(col);
            EXPECT_EQ(second, (QStringList{"2", "数据记录", "A1", "2", "3", "3", "first-a"}));
            EXPECT_EQ(shell.command_path, QStringLiteral("过程参数\\新增"));

            // 反选: entries 1 and 3 off, 2 on.
            QTest::mouseClick(d.Command3(), Qt::LeftButton);
            EXPECT_FALSE(d.List1()->item(0)->isSelected());
            EXPECT_TRUE(d.List1()->item(1)->isSelected());
            EXPECT_FALSE(d.List1()->item(2)->isSelected());

            // The current step: items it does not inspect get "/"; step 0 empties them all.
            QLineEdit* current = d.Text1(0);
            current->selectAll();
            QTest::keyClicks(current, QStringLiteral("2"));
            EXPECT_EQ(shell.process_number(), QStringLiteral("2"));
            EXPECT_EQ(items_of(main), (QStringList{"", "/", ""}));
            QTest::keyClick(current, Qt::Key_Backspace);
            EXPECT_EQ(shell.process_number(), QStringLiteral("0"));
            EXPECT_EQ(items_of(main), (QStringList{"", "", ""}));
            QTest::keyClicks(current, QStringLiteral("2"));

            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(d.grab().save(QStringLiteral("screenshots/frm_size_xuncheck_set.png")));
            QTest::mouseClick(d.Command2(), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
            EXPECT_TRUE(shell.command_path.isEmpty()) << "emptied by the dialog as it closes";
        });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shell.command_path.isEmpty());
    EXPECT_EQ(shell.process_number(), QStringLiteral("2")) << "the current step outlives the dialog";

    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rows =
        c.query(QStringLiteral("SELECT 序号, 工序编号, 检验序号, 项目编号 FROM 过程参数 ORDER BY 序号"));
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.text(2, 0) + rows.text(2, 1), QStringLiteral("13"));

    // Opened again: the current step is shown, the step and note start empty;
    // a 保存 outside 新增 stores nothing.
    records->select_mode(2);
    rec.clear();
    ASSERT_TRUE(with_modal<Frm_size_xuncheck_set>([this] { records->button(7)->trigger(); },
                                                  [&](Frm_size_xuncheck_set& d) {
                                                      EXPECT_EQ(d.Text1(0)->text(), QStringLiteral("2"));
                                                      EXPECT_TRUE(d.Text1(1)->text().isEmpty());
                                                      d.Text1(1)->setText(QStringLiteral("3"));
                                                      d.List1()->item(1)->setSelected(true);
                                                      d.Command1_Click();
                                                  }));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("仅新增可以录入过程参数")});
    EXPECT_EQ(records->process_row_count(), 2);
    main.set_close_switch(false);
}

// 过程设置 clicked on the toolbar while the user types in a cell of the drawing:
// the click does not leave the cell (no check of a value it would refuse), and
// once the dialog is closed by 关闭 the keys typed on land in that cell.
TEST_F(ProcessSettingsDialog, KeysTypedAfterItIsClosedLandInTheCellTheyLeft)
{
    MDImain& main = *program;
    records->window()->resize(1900, 1000);
    if (QWidget* frame = records->parentWidget()) frame->showMaximized();
    QApplication::processEvents();
    QLineEdit* look = main.Text1(4);  // 外观, a text item
    ASSERT_TRUE(focus::activate(look));
    QTest::mouseClick(look, Qt::LeftButton);
    QTest::keyClicks(look, QStringLiteral("ab"));

    QWidget* button = records->Toolbar1()->widgetForAction(records->button(7));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << "过程设置 stands in the toolbar's overflow";
    EXPECT_TRUE(with_modal<Frm_size_xuncheck_set>(
        [&] {
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, button->mapTo(&main, button->rect().center()));
        },
        [](Frm_size_xuncheck_set& d) { QTest::mouseClick(d.Command2(), Qt::LeftButton); }))
        << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(focus::on(main.Text1(4)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    EXPECT_EQ(main.Text1(4)->text(), QStringLiteral("abcd"));
    main.set_close_switch(false);
}
}  // namespace
