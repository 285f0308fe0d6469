// The menu bar built from the menu tree, driven offscreen through its QActions.
#include "data/db_files.h"
#include "mainwindow/forms/help_viewer.h"
#include "mainwindow/forms/main_menu.h"
#include "platform/desktop/dialogs.h"
#include "saving/table_structure_savers.h"
#include "startup/version_gate.h"
#include "support/gui_app.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/web_server.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTextBrowser>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The path is taken from the folder of the test program, not from the working directory, so the
// build must put the help pages in app/help beside that folder. cleanPath only folds the ".." and
// does not check that the folder exists.
QString built_help_folder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/help"));
}

// A window with a series selector: it offers the series it shows.
class SeriesWindow : public QWidget {
    Q_OBJECT
public:
    explicit SeriesWindow(QString series) : series_(std::move(series)) {}
    // Q_INVOKABLE puts the method into the meta-object, so it can be called by name through a
    // plain QWidget pointer, which is all that the window callback hands out.
    Q_INVOKABLE QString current_series() const { return series_; }

private:
    QString series_;
};

// Members are built in the order written and destroyed in reverse, so the window goes before the
// shell and the program folder that its menu works on. Tests change the shell after the menu is
// built and expect the next click to see it.
struct MenusMainMenu : ::testing::Test {
    // The comma expression runs the setup call and stores 0; the value itself is not used. Keep
    // this member first, since the QMainWindow further down needs a QApplication.
    int app = (ensure_gui_app(), 0);  // before the first widget
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    QMainWindow window;
    QToolBar* toolbar = nullptr;
    QProgressBar* bar = nullptr;
    MainMenu* menu = nullptr;
    QStringList registered;             // window classes of the registry
    QMap<QString, QWidget*> instances;  // their loaded instances
    QStringList opened;                 // target: panel 9 while it ran
    QString banner = QStringLiteral("欢迎");
    int ended = 0;

    void SetUp() override
    {
        toolbar = window.addToolBar(QStringLiteral("工具栏"));
        bar = new QProgressBar(&window);
        bar->hide();
        // A child window with a toolbar of the same name is no toolbar of the main window.
        auto* child = new QMainWindow(&window);
        child->addToolBar(QStringLiteral("工具栏"))->setObjectName(QStringLiteral("Toolbar1"));
        shell = test_shell::admin(QStringLiteral("工作台"));
        // Equal versions keep the version gate open, so the tests reach the commands behind it.
        // The refusal test closes it again by writing "99" here.
        shell.database_version = start_check::program_version_text();
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO \"基础资料\" VALUES (1, '系列', 'S1', '')"));

        MenuCallbacks cb;
        for (const auto& m : menu_tree::tree())
            for (const auto& it : m.items) {
                // Items that need no registration get no callback here; they are left to the menu
                // itself, and show up through dialogs, the banner, the toolbar or the end of the
                // program.
                if (!it.needs_registration) continue;
                if (it.kind == menu_tree::Kind::Command)
                    cb.actions[it.target] = [this, t = it.target] {
                        // The path is read while the command runs, because it is empty again after
                        // the click. A typical entry is "Cmd_up_Click:上移一行".
                        opened << t + QLatin1Char(':') + shell.command_path;
                    };
                else
                    registered << it.target;
            }
        cb.has_window = [this](const QString& c) { return registered.contains(c); };
        cb.show_window = [this](const QString& c, bool modal) {
            // Nothing is really shown; the call is written down and returns at once, even for a
            // modal window. A modal entry ends in " modal", as in "Frm_product_name:数据记录\打开
            // modal".
            opened << c + QLatin1Char(':') + shell.command_path + (modal ? QStringLiteral(" modal") : QString());
        };
        // A class that no test has put into the map gives nullptr, meaning that the window is not
        // loaded.
        cb.window = [this](const QString& c) -> QWidget* { return instances.value(c); };
        cb.unload = [this](const QString& w) { opened << QStringLiteral("unload ") + w; };
        cb.banner = [this] { return banner; };
        cb.set_banner = [this](const QString& t) { banner = t; };
        // The exit is only counted, so the test process lives on and can look at what was written
        // before it.
        cb.end_program = [this] { ++ended; };
        cb.progress_bar = [this] { return bar; };
        cb.toolbar = [this] { return toolbar; };
        cb.reset_tablewidth = saving::reset_tablewidth;
        // The callbacks are moved into the menu, so they must all be set before this line. Their
        // lambdas hold the fixture pointer and read its lists, banner and bar at the time of the
        // call.
        menu = new MainMenu(&window, shell, std::move(cb));
    }
    void TearDown() override
    {
        // A help viewer stays open after the click that made it. Without this loop a later test
        // that searches the top-level widgets could find an old one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HelpViewer*>(w)) delete w;
        // TearDown runs before the members are destroyed, so idle database connections are closed
        // while the program folder still exists.
        db::Connection::close_idle();
    }

    // The index is the number within the named array, not the place on the menu, and it can have
    // gaps: system_data_input has an 8 but no 7.
    QAction* act(const char* array, int index) { return menu->action(QString::fromUtf8(array), index); }
};

TEST_F(MenusMainMenu, TheMenuBarShowsTheTreeAndWaitsForWindowsNotYetRegistered)
{
    QStringList tops;
    for (QAction* a : window.menuBar()->actions()) tops << a->text();
    EXPECT_EQ(tops, (QStringList{QStringLiteral("系统设置"), QStringLiteral("常用工具"), QStringLiteral("记录管理"),
                                 QStringLiteral("帮助")}));
    QStringList system;
    for (QAction* a : menu->menu(QStringLiteral("menu_system"))->actions())
        system << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(
        system.join(QLatin1Char(' ')),
        QStringLiteral("系统基础数据 顾客名称 产品要求 颜色设置 - 数据初始化 操作员管理 更改密码 系统选项 - 使用日志 "
                       "数据备份 数据还原 数据压缩 - 退出系统"));
    EXPECT_FALSE(act("use_tool", 0)->isVisible());
    EXPECT_FALSE(act("use_tool", 2)->isVisible());
    EXPECT_TRUE(act("use_tool", 3)->isVisible());

    // Items wait for their windows; a window registered later is offered once the menu opens.
    QMainWindow bare;
    // The has_window lambda holds this list by reference, so a name appended later counts as
    // registered without building the menu again.
    QStringList later;
    MenuCallbacks cb;
    cb.has_window = [&](const QString& c) { return later.contains(c); };
    cb.show_window = [](const QString&, bool) {};
    MainMenu empty(&bare, shell, cb);
    EXPECT_FALSE(empty.action(QStringLiteral("system_set"), 0)->isEnabled());
    EXPECT_FALSE(empty.action(QStringLiteral("help_other"), 7)->isEnabled());
    EXPECT_FALSE(empty.action(QStringLiteral("caozhuo"), 2)->isEnabled());
    // These two items are enabled although no action was supplied and no window is registered,
    // because they do not wait for either.
    EXPECT_TRUE(empty.action(QStringLiteral("system_data_input"), 4)->isEnabled());
    EXPECT_TRUE(empty.action(QStringLiteral("help_other"), 5)->isEnabled());
    later << QStringLiteral("Frm_system_base_set");
    // Emitting aboutToShow by hand stands for opening the menu; the enabled state of window items
    // is worked out again at that point.
    Q_EMIT empty.menu(QStringLiteral("menu_system"))->aboutToShow();
    EXPECT_TRUE(empty.action(QStringLiteral("system_set"), 0)->isEnabled());
    // An action registered later enables its item at once, with no need to open the menu first.
    empty.register_action(QStringLiteral("data_import"), [] {});
    EXPECT_TRUE(empty.action(QStringLiteral("caozhuo"), 2)->isEnabled());
    // A disabled item reached by index (the toolbar) runs the frame and opens nothing.
    shell.command_path.clear();
    empty.help_other_Click(7);
    EXPECT_TRUE(shell.command_path.isEmpty());
}

TEST_F(MenusMainMenu, AfterThePickerTheSeriesFollowsTheSelectorOfTheCurrentWindow)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO \"基础资料\" VALUES (2, '系列', 'S2', '')"));
    // The fixture stored only S1, so S2 can reach the shell only from this selector. The window
    // name set below leads the menu to the instance stored under Frm_size_name_set.
    SeriesWindow structure(QStringLiteral("S2"));
    instances[QStringLiteral("Frm_size_name_set")] = &structure;
    shell.window_name = QStringLiteral("表结构设置");
    menu->product_report_Click(0);
    EXPECT_TRUE(opened.contains(QStringLiteral("Frm_product_name:数据记录\\打开 modal")));
    EXPECT_EQ(shell.picker_purpose, QStringLiteral("数据记录"));
    EXPECT_EQ(shell.current_series, QStringLiteral("S2"));
    EXPECT_TRUE(shell.command_path.isEmpty());
}

TEST_F(MenusMainMenu, EveryItemGoesThroughTheFrameAndLeavesPanel9Empty)
{
    QTemporaryDir no_programs;
    // PATH points to an empty folder during the loop, so calculator and notepad are not found and
    // no outside program starts. The old value is put back after the loop.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", no_programs.path().toLocal8Bit());
    int triggered = 0;
    for (const auto& m : menu_tree::tree()) {
        if (!m.visible) continue;
        for (const auto& item : m.items) {
            if (item.is_separator()) continue;
            SCOPED_TRACE(item.object_name().toStdString());
            // Both values are set again for each item, so that no item depends on what an earlier
            // command left in them.
            shell.drawing_caption_shown = QStringLiteral("图号");
            shell.drawing_number = QStringLiteral("A-100");
            QAction* a = menu->action(item.array, item.index);
            ASSERT_NE(a, nullptr);
            // Qt treats an invisible action as disabled, so trigger() would do nothing for it.
            if (a->isVisible())
                a->trigger();
            else
                menu->click(item.array, item.index);  // hidden items are reached by index only
            ++triggered;
            EXPECT_TRUE(shell.command_path.isEmpty());
        }
    }
    qputenv("PATH", path);
    // The count covers hidden items but not separators or items of invisible menus. Adding an item
    // to a visible menu changes it.
    EXPECT_EQ(triggered, 35);
    EXPECT_EQ(ended, 0);  // the exit was answered No

    // The windows and operations ran with their command paths.
    for (const char* expected :
         {"Frm_system_base_set:系统基础数据\\打开", "Frm_system_colour:", "Frm_data_initialize:数据初始化\\执行 modal",
          "frm_safe_CZY:操作员管理\\打开 modal", "frm_safe_MMXG:更改密码\\执行 modal",
          "Frm_safe_use_Record:使用日志\\打开", "Cmd_up_Click:上移一行", "data_import:数据导入",
          "Frm_mail_man:分发邮件\\打开", "Frm_product_name:数据记录\\打开 modal", "Frm_size_check_set:项目设置\\打开",
          "Frm_size_base_set:记录基础数据\\打开", "frmAbout:关于\\打开 modal"})
        EXPECT_TRUE(opened.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(opened.contains(QStringLiteral("unload Frm_size_input")));
    // Each command that asks or reports did so through the dialogs seam.
    const QStringList texts = rec.texts();
    for (const char* expected :
         {"选择备份文件", "选择还原文件", "没有选择文件", "工程数据库压缩成功！", "确认要退出系统吗?",
          "没有找到计算器程序", "没有找到记事本程序", "无法打开帮助文件！", "网络繁忙，请稍后再试"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MenusMainMenu, RefusalsThroughTheMenu)
{
    shell.drawing_caption_shown = QStringLiteral("图号");
    shell.drawing_number = QStringLiteral("A-100");

    shell.role = QStringLiteral("普通用户");
    // The rights are a string of 125 flags. With '0' throughout, the ordinary user is refused; the
    // next block sets '1' throughout, so its refusals come from the role and not from a missing
    // right.
    shell.authority = QString(125, QLatin1Char('0'));
    act("system_set", 0)->trigger();
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("你没有操作权限")});
    EXPECT_TRUE(opened.isEmpty());
    // A refusal comes before the command can touch the shell, so the drawing number is kept.
    EXPECT_EQ(shell.drawing_number, QStringLiteral("A-100"));
    EXPECT_TRUE(shell.command_path.isEmpty());

    // An administrator command: the restore asks nothing of anyone else.
    rec.clear();
    shell.role = QStringLiteral("部门管理员");
    shell.authority = QString(125, QLatin1Char('1'));
    act("system_data_input", 5)->trigger();
    act("system_data_input", 6)->trigger();
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("本命令需系统管理员才可操作"),
                                        QStringLiteral("本命令需系统管理员才可操作")}));
    EXPECT_TRUE(shell.command_path.isEmpty());

    // The version gate.
    rec.clear();
    shell.role = QStringLiteral("系统管理员");
    // The role is now the system administrator, so rights cannot be the reason for a refusal; only
    // the version differs. Each of the two clicks reports once.
    shell.database_version = QStringLiteral("99");
    menu->caozhuo_Click(0);
    menu->product_report_Click(5);
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("程序已升级，请使用最新版本"),
                                        QStringLiteral("程序已升级，请使用最新版本")}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(shell.command_path.isEmpty());
}

TEST_F(MenusMainMenu, HideToolbarTogglesItsCaption)
{
    // A child widget counts as visible only when its window is shown, so the window is shown first
    // and the toggle starts from a visible toolbar.
    window.show();
    QAction* item = act("caozhuo", 6);
    EXPECT_EQ(item->text(), QStringLiteral("隐藏工具栏"));
    item->trigger();
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_EQ(item->text(), QStringLiteral("显示工具栏"));
    // The second click goes in by index instead of through the action, and must still change the
    // same caption back.
    menu->caozhuo_Click(6);
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_EQ(item->text(), QStringLiteral("隐藏工具栏"));
}

TEST_F(MenusMainMenu, HelpOpensThePageOfTheCurrentWindowAtItsAnchor)
{
    QDir().mkpath(home.file(QStringLiteral("help")));
    // Only plain files are copied, not subfolders. QFile::copy does not overwrite, which is enough
    // for the folder just made.
    for (const QString& name : QDir(built_help_folder()).entryList(QDir::Files))
        QFile::copy(built_help_folder() + QLatin1Char('/') + name, home.file(QStringLiteral("help/") + name));
    shell.window_name = QStringLiteral("顾客名称");
    menu->help_other_Click(1);
    // An empty recorder shows that the page was found, since a failure to open the help is
    // reported in a dialog.
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(shell.command_path.isEmpty());
    HelpViewer* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<HelpViewer*>(w)) viewer = v;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    const QUrl source = viewer->browser()->source();
    EXPECT_EQ(QFileInfo(source.toLocalFile()).fileName(), QStringLiteral("3.3.系统设置.htm"));
    // The anchor is the window name with an underscore in front: 顾客名称 gives _顾客名称.
    EXPECT_EQ(source.fragment(), QStringLiteral("_顾客名称"));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("按系列维护顾客名称")));
}

TEST_F(MenusMainMenu, UpdateCheckFromTheMenuHidesTheProgressAndRestoresPanel1)
{
    test_web::Server web;
    ASSERT_TRUE(web.start());
    // The page title carries the running program's own version, so the check finds nothing newer.
    web.write_page(QStringLiteral("v.html"),
                   QStringLiteral("<title>Quenvor管理系统%1</title>").arg(start_check::program_version_text()));
    // Host and page address go into row 3 before the click, because the check reads them from
    // there. The two-argument arg() fills both markers in one pass, so a percent sign in the
    // address is not taken for a marker.
    exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"超上偏差\" = '%1', \"超上内控\" = '%2' "
                                              "WHERE \"序号\" = 3")
                                   .arg(web.host(), web.url(QStringLiteral("v.html"))));
    menu->help_other_Click(5);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("已经是最新版本了")});
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(banner, QStringLiteral("欢迎"));
    EXPECT_TRUE(shell.command_path.isEmpty());
}

TEST_F(MenusMainMenu, ExitAnsweredYesEndsTheProgramAfterItsLogRow)
{
    // This answers the exit question with yes; without an answer set, the recorder says no, as the
    // test of all items relies on.
    rec.yes_no = {true};
    menu->system_data_input_Click(8);
    EXPECT_EQ(ended, 1);
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet rows = c.query(QStringLiteral("SELECT \"操作\" FROM \"使用日志\""));
    // Exactly one row is expected, because this click is the only command the test has run so far.
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.text(0, 0), QStringLiteral("退出"));

    // An index that the array does not have only empties panel 9.
    shell.command_path = QStringLiteral("x");
    // The path holds "x" beforehand, since a path that was already empty would prove nothing.
    menu->system_data_input_Click(7);
    EXPECT_TRUE(shell.command_path.isEmpty());
}

}  // namespace

#include "menus_main_menu_test.moc"
