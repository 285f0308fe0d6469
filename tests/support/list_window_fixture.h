// A list window in the real main window, opened from its menu on a fresh copy
// of the shipped program folder, and the reads its tests make of list and file.
#pragma once

#include "app/main_wiring.h"
#include "data/db_files.h"
#include "entry/forms/entry_panel_events.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/program_folder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

class ListWindowTest : public testing::Test {
protected:
    // Rows the test's program folder holds before the main window opens.
    virtual QString seed() const { return QString(); }
    // The session the main window opens with.
    virtual LoginResult login() const { return administrator_login(); }

    void SetUp() override
    {
        ensure_gui_app();
        if (!seed().isEmpty()) exec_sql(home.system_db(), seed());
        main = std::make_unique<MDImain>(login());
        main->set_agreement([] { return true; });
        events = main_wiring::wire_main_window(*main);
        main->resize(1400, 900);
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        db::Connection::close_idle();
    }

    // The window a menu item opens (its object name, e.g. "system_set_0").
    template <class W>
    W* open(const char* item_name)
    {
        QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(item_name));
        if (!item || !item->isEnabled()) return nullptr;
        item->trigger();
        QApplication::processEvents();
        return main->window<W>();
    }

    static QStringList column(const QTreeWidget* list, int c)
    {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) out << list->topLevelItem(r)->text(c);
        return out;
    }
    static void select(QTreeWidget* list, int row)
    {
        list->clearSelection();
        list->topLevelItem(row)->setSelected(true);
        list->setCurrentItem(list->topLevelItem(row));
    }
    static void tick(QTreeWidget* list, int row) { list->topLevelItem(row)->setCheckState(0, Qt::Checked); }

    QString cell(int i) const { return main->Text1(i)->text(); }
    // Types into an entry cell as the user leaves it, and presses 保存.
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
    int count(const QString& sql) const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(sql).at(0, 0).toInt());
    }
    QStringList columns_of(const QString& table) const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        QStringList out;
        if (const auto cols = db::table_columns(c, table))
            for (const auto& col : *cols) out << col.name;
        return out;
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    std::unique_ptr<MDImain> main;
    EntryPanelEvents* events = nullptr;
};
