#include "data/db_files.h"
#include "data/settings_store.h"
#include "mainwindow/forms/frm_guide.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/forms/mdimain.h"
#include "mainwindow/workbench_rules.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"
#include "shell/window_catalogue.h"
#include "startup/version_gate.h"
#include "support/focus.h"
#include "support/gui_app.h"
#include "support/program_folder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

int px(int twips)
{
    return list_helpers::to_pixels(twips);
}

// A list window with its own move routine, found through the registry.
class FakeList : public QWidget {
    Q_OBJECT
public:
    explicit FakeList(ShellApi&) {}
    Q_INVOKABLE void Cmd_up_Click() { ++ups; }
    Q_INVOKABLE void Cmd_down_Click() { ++downs; }
    int ups = 0, downs = 0;
};

// A list window whose list takes the keyboard when the window comes to the
// front, as the record list of 数据记录 does.
class FakeListWithList : public FakeList {
public:
    explicit FakeListWithList(ShellApi& m) : FakeList(m)
    {
        list = new QTreeWidget(this);
        list->setObjectName(QStringLiteral("ListView1"));
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("1")}));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list);
    }
    QTreeWidget* list = nullptr;
};

// The series selector window of 项目设置: it offers the series it shows.
class SeriesSelector : public QWidget {
    Q_OBJECT
public:
    explicit SeriesSelector(ShellApi&) {}
    Q_INVOKABLE QString current_series() const { return QStringLiteral("SA"); }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit());
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 5)));
    }
    void TearDown() override
    {
        wallclock::set_now(QDateTime());
        qunsetenv("QUENVOR_CONFIG_DIR");
    }

    std::unique_ptr<MDImain> start(bool accept_agreement = true)
    {
        LoginResult login;
        login.operator_id = 7;
        login.department = QStringLiteral("质检部");
        login.user_name = QStringLiteral("张三");
        login.authority = QStringLiteral("1111");
        login.role = QStringLiteral("系统管理员");
        auto w = std::make_unique<MDImain>(login);
        w->set_agreement([this, accept_agreement] {
            ++agreements;
            return accept_agreement;
        });
        w->MDIForm_Load();
        return w;
    }

    // Usage-log rows as "window/action".
    QStringList usage_log()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT 部门, 用户名, 窗口, 操作 FROM 使用日志 ORDER BY 序号"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(0, r) + "/" + rs.text(1, r) + "/" + rs.text(2, r) + "/" + rs.text(3, r);
        return out;
    }

    // A series table with the given columns, for layouts of 项目设置 / 档案目录.
    void series_table(const QString& name, const QStringList& columns)
    {
        QStringList decl;
        for (const QString& c : columns) decl << db::quote_ident(c) + " TEXT";
        exec_sql(home.system_db(), "CREATE TABLE " + db::quote_ident(name) + " (" + decl.join(", ") + ")");
    }

    void lay_out(MDImain& w, const QString& window, const QString& sub_page = QString())
    {
        w.shell().window_name = window;
        w.shell().sub_page = sub_page;
        w.shell().current_operation = QStringLiteral("新增");
        w.picturevisual();
    }

    ProgramFolder home;
    QTemporaryDir config;
    dialogs::Recorder dialogs;
    int agreements = 0;
};

TEST_F(MainWindow, StartShowsTheWorkbenchStatusBarAndToolbarAndLogsTheLogin)
{
    auto w = start();
    EXPECT_TRUE(w->windowTitle().startsWith(dialogs::program_caption()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->panel_text(2), QStringLiteral("窗口：工作台"));
    EXPECT_EQ(w->panel_text(3), QString());
    EXPECT_EQ(w->panel_text(5), QStringLiteral("当前用户：质检部/张三"));
    EXPECT_EQ(w->panel_text(7), QStringLiteral("时间：2026年12月15日 09 时05 分"));
    EXPECT_FALSE(w->banner_text().isEmpty());
    EXPECT_EQ(w->panel_text(8), QStringLiteral("登录"));
    EXPECT_TRUE(w->panel(8)->isHidden());
    EXPECT_TRUE(w->panel(9)->isHidden());
    EXPECT_FALSE(w->panel(7)->isHidden());
    EXPECT_EQ(usage_log(), QStringList{QStringLiteral("质检部/张三/工作台/登录")});

    // The workbench is the active child; the entry area is hidden.
    auto* guide = w->window<Frm_Guide>();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(w->mdi_area()->activeSubWindow(), nullptr);
    EXPECT_EQ(w->mdi_area()->activeSubWindow()->widget(), guide);
    EXPECT_TRUE(w->Picture2()->isHidden());
    EXPECT_TRUE(w->Label10()->isHidden());

    // Values taken from the settings store and the registry.
    EXPECT_EQ(w->shell().option_flags, QStringLiteral("00000000"));
    EXPECT_EQ(w->shell().database_version, start_check::program_version_text());
    EXPECT_EQ(w->shell().process_number(), QStringLiteral("0"));
    EXPECT_EQ(w->shell().authority, QStringLiteral("1111"));
    EXPECT_EQ(w->shell().role, QStringLiteral("系统管理员"));

    // First start on this computer: the agreement, then the version record.
    EXPECT_EQ(agreements, 1);
    const auto recorded = registry::read(start_check::kRegistryVersionKey);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->text, start_check::program_version_text());

    const QList<QAction*> buttons = w->Toolbar1()->actions();
    ASSERT_EQ(buttons.size(), 10);
    const QStringList captions{"工作台",   "上移一行", "下移一行", "审核", "数据录入",
                               "数据导入", "数据导出", "",         "帮助", "退出"};
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(buttons[b]->text(), captions[b]);
        if (b == 7) continue;
        EXPECT_FALSE(buttons[b]->isSeparator()) << b + 1;
        EXPECT_FALSE(buttons[b]->icon().pixmap(32, 32).isNull()) << b + 1;
        EXPECT_TRUE(qobject_cast<QToolButton*>(w->Toolbar1()->widgetForAction(buttons[b]))) << b + 1;
    }
    // Button 8, without caption and command, is the gap before 帮助: drawn as a separator, not as a button.
    EXPECT_TRUE(buttons[7]->isSeparator());
    EXPECT_TRUE(buttons[7]->icon().isNull());
    EXPECT_FALSE(qobject_cast<QToolButton*>(w->Toolbar1()->widgetForAction(buttons[7])));
    // Commands of the menus that are not installed are not offered.
    EXPECT_FALSE(buttons[4]->isEnabled());
    EXPECT_FALSE(buttons[8]->isEnabled());
    EXPECT_TRUE(buttons[1]->isEnabled());
    EXPECT_TRUE(buttons[9]->isEnabled());
    int opened = -1;
    w->set_menu_handler(MDImain::Menu::product_report, [&](int index) { opened = index; });
    EXPECT_TRUE(buttons[4]->isEnabled());
    buttons[4]->trigger();
    EXPECT_EQ(opened, 0);
}

TEST_F(MainWindow, ASecondStartWithTheSameVersionShowsNoAgreementAndTheClockTicks)
{
    registry::write_string(start_check::kRegistryVersionKey, start_check::program_version_text());
    ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kAgreementFolder, paths::program_folder()));
    auto w = start();
    EXPECT_EQ(agreements, 0);
    wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(23, 59)));
    w->Timer1_Timer();
    EXPECT_EQ(w->panel_text(7), QStringLiteral("时间：2026年12月15日 23 时59 分"));
}

TEST_F(MainWindow, RefusedAgreementClosesWithoutQuestionOrExitRow)
{
    auto w = start(false);
    EXPECT_EQ(agreements, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->close_switch());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(usage_log(), QStringList{QStringLiteral("质检部/张三/工作台/登录")});
}

TEST_F(MainWindow, ClosingAsksTheExitQuestionAndOnlyYesEndsWithTheExitRow)
{
    auto w = start();
    dialogs.yes_no = {false};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("确认要退出系统吗?"));
    EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.calls[0].style, int(dialogs::Information));
    EXPECT_EQ(usage_log().size(), 1);
    EXPECT_EQ(w->shell().current_operation, QStringLiteral("登录"));
    EXPECT_TRUE(w->panel_text(9).isEmpty());

    // The toolbar's 退出 is the same command.
    dialogs.yes_no = {false};
    w->Toolbar1_ButtonClick(10);
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(w->isVisible());

    dialogs.yes_no = {true};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(usage_log().last(), QStringLiteral("质检部/张三/工作台/退出"));
}

TEST_F(MainWindow, ToolbarButtonsClearTheCommandAndTheWorkbenchButtonHidesTheEntryArea)
{
    auto w = start();
    for (int b : {4, 8}) {
        w->shell().command_path = QStringLiteral("数据导入");
        w->Toolbar1_ButtonClick(b);
        EXPECT_TRUE(w->shell().command_path.isEmpty());
    }
    EXPECT_TRUE(dialogs.calls.empty());

    // A window without its own move routine answers with the notice.
    w->shell().command_path = QStringLiteral("上移一行");
    w->Toolbar1_ButtonClick(2);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("当前窗口不支持本操作"));
    EXPECT_EQ(dialogs.calls[0].timeout_ms, 3000);
    EXPECT_EQ(dialogs.calls[0].style, int(dialogs::None));
    EXPECT_TRUE(w->shell().command_path.isEmpty());

    Frm_Guide* guide = w->window<Frm_Guide>();
    lay_out(*w, QStringLiteral("系统基础数据"));
    EXPECT_FALSE(w->Picture2()->isHidden());
    lay_out(*w, QStringLiteral("未知"));
    EXPECT_FALSE(w->Picture2()->isHidden());
    w->Toolbar1_ButtonClick(1);
    EXPECT_EQ(w->shell().window_name, QStringLiteral("工作台"));
    EXPECT_TRUE(w->Picture2()->isHidden());
    EXPECT_EQ(w->window<Frm_Guide>(), guide);  // brought to the front, not reloaded
}

TEST_F(MainWindow, MoveCommandsReachTheListWindowsOwnRoutine)
{
    auto w = start();
    w->register_window(QStringLiteral("Frm_size_base_set"), [](ShellApi& m) -> QWidget* { return new FakeList(m); });
    auto* list = qobject_cast<FakeList*>(w->load_window(QStringLiteral("Frm_size_base_set")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(w->window(QStringLiteral("Frm_size_base_set")), list);
    w->shell().window_name = QStringLiteral("记录基础数据");
    w->Cmd_up_Click();
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(list->ups, 1);
    EXPECT_EQ(list->downs, 1);
    EXPECT_TRUE(dialogs.calls.empty());

    // Loading again gives a fresh instance.
    auto* fresh = w->load_window(QStringLiteral("Frm_size_base_set"));
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(w->window(QStringLiteral("Frm_size_base_set")), fresh);
}

// The windows with an entry area show it, the workbench hides it, any other
// window leaves it as it was.
TEST_F(MainWindow, EntryAreaFollowsTheWindowOnThePanel)
{
    auto w = start();
    const auto shown_after = [&](const QString& before, const QString& window) {
        lay_out(*w, before);
        lay_out(*w, window);
        return !w->Picture2()->isHidden();
    };
    for (const char16_t* window : {u"系统基础数据", u"顾客名称", u"产品要求", u"颜色设置", u"使用日志", u"分发邮件",
                                   u"数据记录", u"项目设置", u"表结构设置", u"报告设置", u"记录基础数据"})
        EXPECT_TRUE(shown_after(QStringLiteral("工作台"), QString::fromUtf16(window)))
            << QString::fromUtf16(window).toStdString();
    EXPECT_FALSE(shown_after(QStringLiteral("数据记录"), QStringLiteral("工作台")));
    for (const QString& window : {QString(), QStringLiteral("档案目录")}) {
        EXPECT_TRUE(shown_after(QStringLiteral("数据记录"), window)) << window.toStdString();
        EXPECT_FALSE(shown_after(QStringLiteral("工作台"), window)) << window.toStdString();
    }
}

// Each list window gets the move commands of its own panel name only; the
// others answer with the notice while every list window is open.
TEST_F(MainWindow, MoveCommandsGoToTheListWindowOfThePanelOnly)
{
    auto w = start();
    const std::pair<const char16_t*, const char16_t*> lists[] = {{u"系统基础数据", u"Frm_system_base_set"},
                                                                 {u"分发邮件", u"Frm_mail_man"},
                                                                 {u"记录基础数据", u"Frm_size_base_set"},
                                                                 {u"表结构设置", u"Frm_size_name_set"}};
    std::vector<FakeList*> open;
    for (const auto& [window, target] : lists) {
        const QString name = QString::fromUtf16(target);
        w->register_window(name, [](ShellApi& m) -> QWidget* { return new FakeList(m); });
        open.push_back(qobject_cast<FakeList*>(w->load_window(name)));
        ASSERT_NE(open.back(), nullptr);
    }
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        w->shell().window_name = QString::fromUtf16(lists[i].first);
        w->Cmd_up_Click();
        w->Cmd_down_Click();
        for (std::size_t j = 0; j < open.size(); ++j) {
            EXPECT_EQ(open[j]->ups, j <= i ? 1 : 0) << i << " " << j;
            EXPECT_EQ(open[j]->downs, j <= i ? 1 : 0) << i << " " << j;
        }
    }
    EXPECT_TRUE(dialogs.calls.empty());

    for (const char16_t* window : {u"数据记录", u"颜色设置", u"使用日志", u"工作台", u""}) {
        dialogs.clear();
        w->shell().window_name = QString::fromUtf16(window);
        w->shell().command_path = QStringLiteral("下移一行");
        w->Cmd_down_Click();
        ASSERT_EQ(dialogs.calls.size(), 1u) << QString::fromUtf16(window).toStdString();
        EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("当前窗口不支持本操作"));
        EXPECT_TRUE(w->shell().command_path.isEmpty());
    }
    for (const FakeList* list : open) EXPECT_EQ(list->downs, 1);
}

TEST_F(MainWindow, LayoutRebuildsTheRowsAndAnUnreadableTableKeepsThePreviousPanel)
{
    auto w = start();
    QStringList twenty, twelve;
    for (int i = 1; i <= 20; ++i) twenty << QStringLiteral("列%1").arg(i);
    twelve << QStringLiteral("序号");
    for (int i = 2; i <= 12; ++i) twelve << QStringLiteral("项%1").arg(i);
    series_table(QStringLiteral("S20"), twenty);
    series_table(QStringLiteral("S12"), twelve);
    series_table(QStringLiteral("SA"), {QStringLiteral("自动编号"), QStringLiteral("名称"), QStringLiteral("审核")});
    lay_out(*w, QStringLiteral("项目设置"), QStringLiteral("档案目录"));

    ASSERT_TRUE(w->mdimain_grid_set(nullptr, QStringLiteral("S20")));
    EXPECT_EQ(w->row_count(), 20);
    ASSERT_TRUE(w->mdimain_grid_set(nullptr, QStringLiteral("SA")));
    EXPECT_EQ(w->row_count(), 3);
    EXPECT_TRUE(w->Text1(0)->isHidden());
    EXPECT_TRUE(w->Label1(0)->isHidden());
    EXPECT_TRUE(w->Text1(2)->isReadOnly());
    w->Text1(1)->setText(QStringLiteral("旧值"));

    ASSERT_TRUE(w->mdimain_grid_set(nullptr, QStringLiteral("S12")));
    EXPECT_EQ(w->row_count(), 12);
    EXPECT_EQ(w->shell().entry_cell_count, 12);
    EXPECT_FALSE(w->Text1(0)->isHidden());
    EXPECT_FALSE(w->Label1(0)->isHidden());
    EXPECT_FALSE(w->Shape3(0)->isHidden());
    EXPECT_TRUE(w->Text1(0)->isReadOnly());
    EXPECT_FALSE(w->Text1(1)->isReadOnly());
    EXPECT_TRUE(w->Text1(1)->text().isEmpty());
    EXPECT_EQ(w->Label1(11)->text(), QStringLiteral("(12)项12"));
    // Row 11 lies 11 × 400 twips below row 0; the save button 800 below it.
    EXPECT_EQ(w->Text1(11)->y(), px(900 + 11 * 400));
    EXPECT_EQ(w->Cmd_input()->y(), px(900 + 11 * 400 + 800));
    EXPECT_TRUE(w->Cmd_input()->isEnabled());
    EXPECT_EQ(w->Cmd_input()->text(), QStringLiteral("保存"));
    EXPECT_EQ(w->Shape3(5)->geometry(), w->Text1(5)->geometry().adjusted(-1, -1, 1, 1));

    dialogs.clear();
    EXPECT_FALSE(w->mdimain_grid_set(nullptr, QStringLiteral("S9")));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("请不要更改数据库"));
    EXPECT_EQ(w->row_count(), 12);
    EXPECT_EQ(w->Label1(11)->text(), QStringLiteral("(12)项12"));

    // Without a series, 项目设置 lays out the one its selector window shows.
    w->register_window(QStringLiteral("Frm_size_check_set"),
                       [](ShellApi& m) -> QWidget* { return new SeriesSelector(m); });
    ASSERT_NE(w->load_window(QStringLiteral("Frm_size_check_set")), nullptr);
    ASSERT_TRUE(w->mdimain_grid_set());
    EXPECT_EQ(w->row_count(), 3);
}

TEST_F(MainWindow, ListColumnsAuditLockAndScrolling)
{
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '系统基础数据', '系统基础数据', '序号', 1500);
        INSERT INTO 字段宽度 VALUES (2, '系统基础数据', '系统基础数据', '系列', 300);
        INSERT INTO 字段宽度 VALUES (3, '系统基础数据', '系统基础数据', '名称', 3000);
        INSERT INTO 字段宽度 VALUES (4, '系统基础数据', '系统基础数据', '备注', 2000);
    )"));
    auto w = start();
    lay_out(*w, QStringLiteral("系统基础数据"));
    QTreeWidget tree;
    tree.setColumnCount(0);
    ASSERT_TRUE(w->mdimain_grid_set(&tree));
    ASSERT_EQ(tree.columnCount(), 4);
    EXPECT_EQ(tree.headerItem()->text(2), QStringLiteral("名称"));
    EXPECT_EQ(tree.header()->sectionSize(0), 100);
    EXPECT_EQ(tree.header()->sectionSize(1), 40);
    EXPECT_EQ(tree.header()->sectionSize(2), 200);

    // The audit operation leaves only the 审核 cell usable; another operation all of them.
    lay_out(*w, QStringLiteral("项目设置"), QStringLiteral("检验项目"));
    w->shell().current_operation = QStringLiteral("审核");
    ASSERT_TRUE(w->mdimain_grid_set(nullptr, QString()));
    for (int i = 0; i < w->row_count(); ++i) EXPECT_EQ(w->Text1(i)->isEnabled(), i == 13) << i;
    w->shell().current_operation = QStringLiteral("修改");
    w->grid_audit_lock();
    for (int i = 0; i < w->row_count(); ++i) EXPECT_TRUE(w->Text1(i)->isEnabled()) << i;

    // 17 rows: the scroll range and the panel moved by the scroll bar.
    EXPECT_EQ(w->VScroll1()->maximum(), 400);
    w->VScroll1()->setValue(400);
    EXPECT_EQ(w->Picture1()->y(), -px(400));
}

TEST_F(MainWindow, SplitterWidensAndNarrowsTheCellsWithinItsLimits)
{
    auto w = start();
    lay_out(*w, QStringLiteral("分发邮件"), QStringLiteral("超差数据"));
    ASSERT_TRUE(w->mdimain_grid_set(nullptr));
    ASSERT_TRUE(w->Text1(8)->isHidden());  // 邮件类型

    const int area = w->Picture2()->width();
    const int p1w = w->picture1_width_twips();
    const int left = w->Text1(0)->x() * 15;

    // Too far left, too far right, or not the left button: nothing happens.
    w->Image1_MouseDown(1, 0);
    w->Image1_MouseMove(1, -(p1w + 15));
    w->Image1_MouseMove(1, 10'000'000);
    w->Image1_MouseMove(2, 1500);
    EXPECT_EQ(w->Picture2()->width(), area);

    // Wider by 1500 twips: the cells fill the panel less 200 twips.
    const int cmd_x = w->Cmd_input()->x();
    w->Image1_MouseMove(1, 1500);
    EXPECT_EQ(w->Picture2()->width(), area + 100);
    EXPECT_EQ(w->Cmd_input()->x(), cmd_x + 100);
    EXPECT_EQ(w->Text1(0)->width(), px(p1w + 1500 - left - 200));
    EXPECT_EQ(w->Shape3(0)->geometry(), w->Text1(0)->geometry().adjusted(-1, -1, 1, 1));

    // Narrowed to the minimum: the 200-twip cells read back 195 and are hidden with their frames.
    const int narrow = -(w->picture1_width_twips() - left);
    w->Image1_MouseMove(1, narrow);
    EXPECT_EQ(w->Text1(0)->width(), px(200));
    EXPECT_TRUE(w->Text1(0)->isHidden());
    EXPECT_TRUE(w->Shape3(0)->isHidden());

    // Widened again: visible rows come back, hidden rows stay hidden.
    w->Image1_MouseMove(1, 3000);
    EXPECT_FALSE(w->Text1(0)->isHidden());
    EXPECT_FALSE(w->Shape3(0)->isHidden());
    EXPECT_TRUE(w->Text1(8)->isHidden());
    EXPECT_TRUE(w->Text1(9)->isHidden());
}

TEST_F(MainWindow, ProcessNumberPreparesTheItemCellsOfTheRecordWindowOnly)
{
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 3, '(5)', '');
        INSERT INTO 过程参数 VALUES (2, '数据记录', 'A1', 1, 5, '(7)', '');
    )"));
    auto w = start();
    const QStringList fields{"炉号", "班次", "tab1", "tab2", "tab3", "tab4", "tab5", "tab6", "结论"};
    w->apply_entry_panel(mod_mdimain_set::entry_panel(fields, w->panel_metrics(), 800, QStringLiteral("新增")));
    ShellState& s = w->shell();
    s.window_name = QStringLiteral("数据记录");
    s.drawing_number = QStringLiteral("A1");
    s.column_counts = {2, 6, 1};
    s.entry_cell_count = 9;
    for (int i = 0; i < 9; ++i) w->Text1(i)->setText(QStringLiteral("v"));
    w->set_cell_background(4, Qt::red);

    s.set_process_number(QStringLiteral("1"));
    QStringList texts;
    for (int i = 0; i < 9; ++i) texts << w->Text1(i)->text();
    EXPECT_EQ(texts, (QStringList{"v", "v", "/", "/", "", "/", "", "/", "v"}));
    EXPECT_EQ(w->cell_background(4), QColor(Qt::white));

    // Any other window: the number goes back to "0" and the cells stay.
    s.window_name = QStringLiteral("项目设置");
    s.set_process_number(QStringLiteral("2"));
    EXPECT_EQ(s.process_number(), QStringLiteral("0"));
    EXPECT_EQ(w->Text1(2)->text(), QStringLiteral("/"));
}

TEST_F(MainWindow, MissingItemsWarningShowsACountOfOneOrMoreAndReadsEmptyWhileHidden)
{
    auto w = start();
    ShellApi& api = *w;
    const struct {
        int count;
        const char* shown;
    } cases[] = {{2, "(还需录入2项)"}, {1, "(还需录入1项)"}, {0, ""}, {3, "(还需录入3项)"}, {-1, ""}};
    for (const auto& c : cases) {
        api.set_missing_items(c.count);
        EXPECT_EQ(api.missing_items_warning(), QString::fromUtf8(c.shown)) << c.count;
        EXPECT_EQ(w->Label10()->isHidden(), c.count < 1) << c.count;
    }
}

TEST_F(MainWindow, WorkbenchShowsTheBackgroundPicture)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("picture")));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    ASSERT_TRUE(image.save(home.file(QStringLiteral("picture/bg.png"))));
    exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超下内控 = 'bg.png' WHERE 序号 = 9"));
    auto w = start();
    Frm_Guide* guide = w->window<Frm_Guide>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->picture().size(), QSize(64, 48));
    EXPECT_EQ(guide->windowTitle(), QStringLiteral("工作台"));
    guide->Form_Resize();
    ASSERT_GT(guide->height() * 15, 6080);
    EXPECT_EQ(guide->Picture1()->size(), QSize(guide->width(), px(guide->height() * 15 - 580)));
    EXPECT_EQ(guide->Picture1()->grab().toImage().pixelColor(200, 100), QColor(30, 120, 200));
}

TEST(ListHelperWidgets, FlatHeaderTogglesAndFramesSurroundTheControl)
{
    ensure_gui_app();
    QTreeWidget tree;
    EXPECT_FALSE(list_helpers::listview_header_is_flat(&tree));
    list_helpers::listview_header_flat(&tree);
    EXPECT_TRUE(list_helpers::listview_header_is_flat(&tree));
    EXPECT_FALSE(tree.header()->styleSheet().isEmpty());
    list_helpers::listview_header_flat(&tree);
    EXPECT_FALSE(list_helpers::listview_header_is_flat(&tree));
    EXPECT_TRUE(tree.header()->styleSheet().isEmpty());
    QLabel not_a_list;
    list_helpers::listview_header_flat(&not_a_list);  // left alone

    QWidget parent;
    QLineEdit cell(&parent);
    cell.setGeometry(85, 60, 132, 18);
    QFrame frame(&parent);
    list_helpers::shape_around(&frame, &cell);
    EXPECT_EQ(frame.geometry(), QRect(84, 59, 134, 20));
}

// Two data windows besides the workbench, each set up as its start does: its
// name, sub-page, drawing and an entry panel of its own.
class WindowSwitch : public MainWindow {
protected:
    struct Child {
        const char* class_name;
        const char16_t* window;
        const char16_t* sub_page;
        const char16_t* drawing;
        int cells;
    };
    static constexpr Child kFirst{"FrmSwitchFirst", u"检验甲", u"检验记录", u"ZT001", 2};
    static constexpr Child kSecond{"FrmSwitchSecond", u"检验乙", u"过程参数", u"", 3};

    void SetUp() override
    {
        MainWindow::SetUp();
        window_catalogue::register_rules(window_rules::workbench_rules());
        for (const Child& c : {kFirst, kSecond}) {
            window_rules::WindowRules r;
            r.window_name = QString::fromUtf16(c.window);
            r.class_name = QString::fromLatin1(c.class_name);
            window_catalogue::register_rules(r);
        }
        w = start();
        for (const Child& c : {kFirst, kSecond}) open(c);
    }

    void open(const Child& c)
    {
        w->keep_front_state();  // as every command does before it opens a window
        w->register_window(QString::fromLatin1(c.class_name),
                           [](ShellApi& m) -> QWidget* { return new FakeListWithList(m); });
        ASSERT_NE(w->load_window(QString::fromLatin1(c.class_name)), nullptr);
        ShellState& s = w->shell();
        s.window_name = QString::fromUtf16(c.window);
        s.sub_page = QString::fromUtf16(c.sub_page);
        s.drawing_number = QString::fromUtf16(c.drawing);
        s.drawing_caption_shown = s.drawing_number.isEmpty() ? QString() : QStringLiteral("图号");
        QStringList fields;
        for (int i = 1; i <= c.cells; ++i) fields << QStringLiteral("项%1").arg(i);
        w->apply_entry_panel(mod_mdimain_set::entry_panel(fields, w->panel_metrics(), 800, QStringLiteral("新增")));
        w->picturevisual();
        w->refresh_status_bar();
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The class of the window in front, as it was registered.
    std::string front() const
    {
        QMdiSubWindow* sub = w->mdi_area()->currentSubWindow();
        for (const char* name : {"Frm_Guide", kFirst.class_name, kSecond.class_name})
            if (sub && sub->widget() == w->window(QString::fromLatin1(name))) return name;
        return "none";
    }
    // Panels 2, 3 and 4 as the status bar shows them, and the count of entry rows.
    std::string panels() const
    {
        return (QStringList{w->panel_text(2), w->panel_text(3), w->panel_text(4)}.join(QLatin1Char('|')) +
                QStringLiteral("|%1").arg(w->row_count()))
            .toStdString();
    }
    static std::string panels_of(const Child& c)
    {
        const QString drawing = QString::fromUtf16(c.drawing);
        return (QStringList{QStringLiteral("窗口：") + QString::fromUtf16(c.window), QString::fromUtf16(c.sub_page),
                            drawing.isEmpty() ? QString() : QStringLiteral("图号：") + drawing}
                    .join(QLatin1Char('|')) +
                QStringLiteral("|%1").arg(c.cells))
            .toStdString();
    }

    std::unique_ptr<MDImain> w;
};

// The workbench shows no sub-page and no drawing of the window left; that
// window, back in front, shows its own again.
TEST_F(WindowSwitch, TheWorkbenchButtonLeavesNothingOfTheWindowBeforeOnThePanels)
{
    QWidget* first = w->window(QString::fromLatin1(kFirst.class_name));
    w->mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    settle();
    ASSERT_EQ(panels(), panels_of(kFirst));

    w->Toolbar1_ButtonClick(1);
    settle();
    EXPECT_EQ(front(), "Frm_Guide");
    EXPECT_EQ(panels(), "窗口：工作台|||1");
    EXPECT_TRUE(w->Picture2()->isHidden());

    w->mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    settle();
    EXPECT_EQ(panels(), panels_of(kFirst));
    EXPECT_FALSE(w->Picture2()->isHidden());
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the window from the entry panel as from
// the window itself, and the panels follow the window on screen. The steps
// lead where the area's quick switch (back to the window in front before)
// and its slow one (with Ctrl held: the next or previous window as they were
// opened, workbench, first, second) lead alike.
TEST_F(WindowSwitch, CtrlTabFromTheEntryPanelSwitchesTheWindowAndThePanelsFollow)
{
    ASSERT_EQ(front(), kSecond.class_name);
    ASSERT_EQ(panels(), panels_of(kSecond));
    const auto press = [this](QWidget* at, bool backwards) {
        ASSERT_TRUE(focus::activate(at));
        at->setFocus(Qt::MouseFocusReason);
        settle();
        const Qt::KeyboardModifiers mods = backwards ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        const Qt::Key key = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
        QTest::keyPress(at, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(at, key, mods);
        settle();
        // While Ctrl is held the keys go on in the window in front, so that the next Tab goes on switching.
        QWidget* now = QApplication::focusWidget();
        QMdiSubWindow* in_front = w->mdi_area()->currentSubWindow();
        EXPECT_TRUE(now && (now == in_front || in_front->isAncestorOf(now)));
        // The cells were built anew for the window in front: the keyboard lets go where the focus is.
        QTest::keyRelease(now ? now : w.get(), key, mods);
        settle();
    };
    struct Step {
        const char* from;
        bool backwards;
        std::string front;
        std::string panels;
    };
    const Step steps[] = {
        {"an entry cell", true, kFirst.class_name, panels_of(kFirst)},
        {"an entry cell", false, kSecond.class_name, panels_of(kSecond)},
        {"the save button", true, kFirst.class_name, panels_of(kFirst)},
        {"the save button", false, kSecond.class_name, panels_of(kSecond)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.from) + (s.backwards ? " Ctrl+Shift+Tab" : " Ctrl+Tab"));
        QWidget* at = s.from == std::string("an entry cell") ? static_cast<QWidget*>(w->Text1(1)) : w->Cmd_input();
        ASSERT_TRUE(at->isVisible());
        press(at, s.backwards);
        EXPECT_EQ(front(), s.front);
        EXPECT_EQ(panels(), s.panels);
    }
}

// Once a switch by Ctrl+Tab or Ctrl+Shift+Tab is over (Ctrl let go), the
// keyboard is where it was when that window was left, or in its first entry
// cell, so that what is typed next lands there; the switch never leaves it on
// the window's list, where typing goes nowhere. A list the user put the
// keyboard on is where it was.
TEST_F(WindowSwitch, AfterASwitchTheKeyboardIsWhereItWasInThatWindow)
{
    const auto list_of = [this](const Child& c) {
        return static_cast<FakeListWithList*>(w->window(QString::fromLatin1(c.class_name)))->list;
    };
    // The keys as the keyboard sends them: to the widget that has the focus at each key.
    const auto at_focus = [] { return QApplication::focusWidget(); };
    const auto switch_by_keys = [&](bool backwards) {
        const Qt::KeyboardModifiers mods = backwards ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        const Qt::Key key = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
        ASSERT_TRUE(at_focus());
        QTest::keyPress(at_focus(), key, mods);  // Ctrl (and Shift) first, then the Tab
        settle();
        ASSERT_TRUE(at_focus());
        QTest::keyRelease(at_focus(), key, mods);  // the Tab, then Ctrl (and Shift)
        settle();
    };
    const auto focus_name = [this] {
        QWidget* f = QApplication::focusWidget();
        for (int i = 0; i < w->row_count(); ++i)
            if (f == w->Text1(i)) return QStringLiteral("cell %1").arg(i).toStdString();
        if (f == w->Cmd_input()) return std::string("save button");
        return f ? f->objectName().toStdString() : std::string("nothing");
    };
    ASSERT_EQ(front(), kSecond.class_name);
    ASSERT_TRUE(focus::activate(w->Text1(2)));

    // The user clicks into cell (3) of the second window and types.
    QTest::mouseClick(w->Text1(2), Qt::LeftButton);
    ASSERT_TRUE(focus::on(w->Text1(2)));
    QTest::keyClicks(at_focus(), QStringLiteral("9"));

    struct Step {
        const char* what;
        bool backwards;
        const char* front;
        std::string keyboard;  // where the keyboard is once Ctrl is let go
        QString typed;         // typed there
        int cell;              // the cell that then holds it, -1 for none
        QString text;
    };
    const Step steps[] = {
        {"to the first window, never left from a cell", false, kFirst.class_name, "cell 0", "12", 0, "12"},
        {"back to the second window", true, kSecond.class_name, "cell 2", "3", 2, "93"},
        {"to the first window again", false, kFirst.class_name, "cell 1", "4", 1, "4"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        switch_by_keys(s.backwards);
        EXPECT_EQ(front(), s.front);
        EXPECT_EQ(focus_name(), s.keyboard);
        if (at_focus()) QTest::keyClicks(at_focus(), s.typed);
        EXPECT_EQ(w->Text1(s.cell)->text(), s.text);
        // Tab leads on to the next cell: the first window is left from cell (2).
        if (s.front == std::string(kFirst.class_name) && s.cell == 0) {
            QTest::keyClick(at_focus(), Qt::Key_Tab);
            ASSERT_EQ(focus_name(), "cell 1");
        }
    }

    // The user puts the keyboard on the first window's list: it comes back there.
    QTest::mouseClick(list_of(kFirst)->viewport(), Qt::LeftButton);
    ASSERT_TRUE(focus::on(list_of(kFirst)));
    switch_by_keys(false);
    EXPECT_EQ(front(), kSecond.class_name);
    EXPECT_EQ(focus_name(), "cell 2");
    switch_by_keys(false);
    EXPECT_EQ(front(), kFirst.class_name);
    EXPECT_EQ(focus_name(), "ListView1");
}

// Drawn headless, the entry panel of a data window shows its cells with what was typed.
TEST_F(MainWindow, TheDrawnMainWindowShowsTheEntryPanel)
{
    auto w = start();
    w->showNormal();
    w->resize(1400, 800);
    lay_out(*w, QStringLiteral("系统基础数据"));
    w->shell().current_operation = QStringLiteral("新增");
    ASSERT_TRUE(w->mdimain_grid_set(nullptr));
    w->Text1(1)->setText(QStringLiteral("系列"));
    w->Text1(2)->setText(QStringLiteral("轴承座"));
    w->refresh_status_bar();
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(w->panel_text(2), QStringLiteral("窗口：系统基础数据"));
    for (int i : {1, 2}) {
        QLineEdit* cell = w->Text1(i);
        ASSERT_TRUE(cell->isVisibleTo(w.get())) << i;
        const QRect area(cell->mapTo(w.get(), QPoint(0, 0)), cell->size());
        EXPECT_TRUE(w->rect().contains(area)) << i;
        // The typed text is drawn: the cell's part of the window changes when it is emptied.
        const QString typed = cell->text();
        cell->clear();
        QApplication::processEvents();
        EXPECT_NE(w->grab().toImage().copy(area), shot.copy(area)) << i;
        cell->setText(typed);
    }
}

}  // namespace

#include "mdimain_window_test.moc"
