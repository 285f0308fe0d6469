// What every window of the program shares once the program has set itself up:
// the program's icon on the main window, its child windows and the windows
// that stand on their own (the picker, a notice); Qt's own dates, sizes and
// file chooser in Chinese on a machine of any locale; and a first size of the
// main window in which every status panel shows its whole text.
#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "support/drawing_window_fixture.h"
#include "support/menu_windows.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <span>

namespace {

class ProgramLook : public SharedDrawingTest {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        main_wiring::set_up_application();
        SharedDrawingTest::SetUp();
    }
    void TearDown() override
    {
        SharedDrawingTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }

    static QImage picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }
    static QImage program_icon() { return picture(QIcon(QStringLiteral(":/icons/quenvor.png"))); }
};

TEST_F(ProgramLook, EveryWindowCarriesTheProgramsIcon)
{
    ASSERT_FALSE(program_icon().isNull());
    EXPECT_EQ(picture(main->windowIcon()), program_icon());
    for (const menu_windows::Window& w : std::span(menu_windows::kWindows).subspan(1)) {
        if (!w.menu_item) continue;
        SCOPED_TRACE(w.name);
        QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(w.menu_item));
        ASSERT_TRUE(item);
        item->trigger();
        settle();
        const QWidget* window = main->window(QString::fromLatin1(w.class_name));
        ASSERT_TRUE(window);
        EXPECT_EQ(picture(window->windowIcon()), program_icon());
    }
    // Windows of their own, without the main window as their parent.
    Frm_product_name picker(*main);
    EXPECT_EQ(picture(picker.windowIcon()), program_icon());
    QMessageBox notice(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("?"));
    EXPECT_EQ(picture(notice.windowIcon()), program_icon());
}

TEST_F(ProgramLook, QtsOwnDatesSizesAndFileChooserAreChinese)
{
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 17), QLocale::LongFormat), QStringLiteral("2026年12月17日星期四"));

    // The import file chooser as Qt draws it: a folder and a file of 2 KiB.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("export")));
    QFile file(dir.filePath(QStringLiteral("a.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    QStringList shown;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        auto* view = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < 2) return;
        poll.stop();
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) shown << m->index(r, c, view->rootIndex()).data().toString();
        chooser->reject();
    });
    poll.start();
    dialogs::QtProvider provider;
    provider.open_file(QStringLiteral("选择导入文件"), dir.path(), QStringLiteral("Excel文件(*.xls *.xlsx)"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("export"), QString(), QStringLiteral("文件夹"),
                                  QLocale().toString(QFileInfo(dir.filePath(QStringLiteral("export"))).lastModified(),
                                                     QLocale::ShortFormat),
                                  QStringLiteral("a.xls"),
                                  QLocale().formattedDataSize(2048, 2, QLocale::DataSizeTraditionalFormat),
                                  QStringLiteral("xls 文件"), QLocale().toString(modified, QLocale::ShortFormat)}))
        << shown.join('|').toStdString();
}

TEST_F(ProgramLook, TheFirstSizeShowsEveryStatusPanelWhole)
{
    for (const QRect screen : {QRect(0, 0, 1920, 1080), QRect(0, 0, 1380, 860), QRect(0, 0, 1024, 768)}) {
        SCOPED_TRACE(std::to_string(screen.width()));
        MDImain fresh(administrator_login());
        fresh.set_agreement([] { return true; });
        const QSize size = fresh.first_size(screen);
        EXPECT_LE(size.width(), screen.width());
        EXPECT_LE(size.height(), screen.height());
        EXPECT_GE(size.height(), 700);
        fresh.resize(size);
        fresh.show();
        settle();
        // Out of the maximized state the start asks for (the test screen is small).
        fresh.showNormal();
        fresh.resize(size);
        settle();
        ASSERT_EQ(fresh.size(), size);
        for (const QLabel* panel : fresh.statusBar()->findChildren<QLabel*>()) {
            if (!panel->isVisible() || panel->text().isEmpty()) continue;
            // The text whole: a panel may give up the room it has beyond its text.
            EXPECT_GE(panel->width(), panel->minimumSizeHint().width())
                << panel->objectName().toStdString() << " " << panel->text().toStdString();
        }
        fresh.set_close_switch(false);
        fresh.close();
    }
}

}  // namespace
