/*
 * Shows the operator accounts in a modal dialog and sends the user on to the editor or to a
 * delete. Form_Load fills one line per account, and the line itself is the storage: set_line
 * writes an account into it and row_of reads it back. Two hidden labels carry state. Label2 is
 * filled by a click and gates 角色, 修改 and 删除, while Label1 holds the mode word the editor reads.
 * The editor asks this dialog for the mode and the selected account, and hands a saved account
 * back through add_operator or update_selected_operator.
 */
#include "admin/forms/frm_safe_czy.h"

#include "admin/forms/frm_safe_czy_set.h"
#include "mainwindow/forms/list_grid.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "mainwindow/list_helpers.h"
#include "shell/shell_api.h"
#include "startup/rights.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A small figure of a person: green for an account in use, grey and crossed
// out for a disabled one.
QPixmap paint_account(bool in_use)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor body = in_use ? QColor(0x2E, 0x8B, 0x57) : QColor(0x9A, 0x9A, 0x9A);
    g.setPen(Qt::NoPen);
    g.setBrush(body);
    g.drawEllipse(QRectF(5, 1, 6, 6));
    g.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
    if (!in_use) {
        // The pen was switched off for the figure, so the stroke needs its own; drawn last, it
        // lies over the grey body.
        g.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
        g.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return p;
}

}  // namespace

// The icons are painted on the first call and shared afterwards. Keeping them inside the function
// also matters because a QPixmap must not be created before the application object exists.
QIcon frm_safe_CZY::account_icon(bool in_use)
{
    static const QIcon in_use_icon(paint_account(true));
    static const QIcon disabled_icon(paint_account(false));
    return in_use ? in_use_icon : disabled_icon;
}

frm_safe_CZY::frm_safe_CZY(ShellApi& main, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main)
{
    setObjectName(QStringLiteral("frm_safe_CZY"));
    setWindowTitle(QStringLiteral("操作员管理"));
    setModal(true);
    resize(640, 420);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setItemDelegate(new ListGridDelegate(list_));
    list_->setIconSize(QSize(16, 16));
    // itemClicked comes from the mouse, not from moving through the lines with the arrow keys, so
    // Label2 keeps its last value during such moves.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { ListView1_Click(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    list_helpers::open_on_keys(list_, [this] { ListView1_DblClick(); }, false);

    // Both labels are never shown; they hold the mode word and the number of the clicked line.
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->hide();
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->hide();

    auto* buttons = new QHBoxLayout;
    // One entry per button: the member to fill, the object name, the caption and the handler, in
    // screen order from left to right.
    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
        void (frm_safe_CZY::*click)();
    } specs[] = {
        {&command1_, "Command1", QStringLiteral("角色"), &frm_safe_CZY::Command1_Click},
        {&cmd_new_, "Cmd_new", QStringLiteral("新增"), &frm_safe_CZY::Cmd_new_Click},
        {&cmd_xiugai_, "Cmd_xiugai", QStringLiteral("修改"), &frm_safe_CZY::Cmd_xiugai_Click},
        {&cmd_del_, "Cmd_del", QStringLiteral("删除"), &frm_safe_CZY::Cmd_del_Click},
        {&cmd_close_, "Cmd_close", QStringLiteral("退出"), &frm_safe_CZY::Cmd_close_Click},
    };
    buttons->addStretch();
    for (const auto& s : specs) {
        auto* b = new QPushButton(s.caption, this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setAutoDefault(false);
        // The handler is copied into the lambda because specs is gone once the constructor
        // returns, long before a click arrives.
        connect(b, &QPushButton::clicked, this, [this, click = s.click] { (this->*click)(); });
        buttons->addWidget(b);
        *s.button = b;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    Form_Load();
}

// Columns four to six are one twip wide because they are there as storage: row_of reads the role,
// the in-use flag and the rights string back from them.
void frm_safe_CZY::Form_Load()
{
    list_->clear();
    const struct {
        QString caption;
        int twips;
    } columns[] = {{QStringLiteral("序号"), 800},      {QStringLiteral("用户名"), 1500},
                   {QStringLiteral("工作部门"), 1500}, {QStringLiteral("用户描叙"), 2500},
                   {QStringLiteral("权限"), 1},        {QStringLiteral("使用状况"), 1},
                   {QStringLiteral("操作权限"), 1}};
    QStringList captions;
    for (const auto& c : columns) captions << c.caption;
    list_->setHeaderLabels(captions);
    // Without a minimum of 0 the header would widen the narrow storage columns, and a stretched
    // last section would blow up the rights column.
    list_->header()->setMinimumSectionSize(0);
    list_->header()->setStretchLastSection(false);
    for (int i = 0; i < 7; ++i) list_->setColumnWidth(i, list_helpers::to_pixels(columns[i].twips));
    if (!list_helpers::listview_header_is_flat(list_)) list_helpers::listview_header_flat(list_);

    const std::optional<std::vector<operators::OperatorRow>> rows = operators::load_operators();
    // When load_operators returns no value the loop is skipped and the list stays empty. The item
    // is created before set_line, which expects it to exist.
    for (int i = 0; rows && i < int(rows->size()); ++i) {
        new QTreeWidgetItem(list_);
        set_line(i, (*rows)[std::size_t(i)]);
    }
}

std::vector<operators::OperatorRow> frm_safe_CZY::shown_rows() const
{
    std::vector<operators::OperatorRow> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) rows.push_back(row_of(i));
    return rows;
}

// The reverse of set_line. The id comes from the item data, since the text of column 0 is just the
// line number, and the account counts as in use when column 5 reads exactly "True". The index must
// be that of an existing line, as the item is not tested for null.
operators::OperatorRow frm_safe_CZY::row_of(int index) const
{
    const QTreeWidgetItem* it = list_->topLevelItem(index);
    return {it->data(0, Qt::UserRole).toInt(),     it->text(1), it->text(2), it->text(3), it->text(4),
            it->text(5) == QStringLiteral("True"), it->text(6)};
}

void frm_safe_CZY::set_line(int index, const operators::OperatorRow& row)
{
    QTreeWidgetItem* it = list_->topLevelItem(index);
    // line_of gets the number to display, which counts from 1: the line at index 0 becomes number
    // 1.
    const list_frame::Line line = operators::line_of(row, index + 1);
    for (int c = 0; c < line.size(); ++c) it->setText(c, line.at(c));
    it->setIcon(0, account_icon(row.in_use));
    it->setData(0, Qt::UserRole, row.id);
}

// Qt can keep a current item that is not selected, so both are tested; -1 means no selected line.
int frm_safe_CZY::selected_index() const
{
    QTreeWidgetItem* it = list_->currentItem();
    if (!it || !it->isSelected()) return -1;
    return list_->indexOfTopLevelItem(it);
}

void frm_safe_CZY::ListView1_Click()
{
    const int i = selected_index();
    if (i < 0) return;
    label2_->setText(list_->topLevelItem(i)->text(0));
}

void frm_safe_CZY::ListView1_DblClick()
{
    // Fills Label2 first, because Cmd_xiugai_Click returns while it is empty. This also covers
    // opening by key, where no click came before.
    ListView1_Click();
    Cmd_xiugai_Click();
}

// Puts the command into the shell as a path, such as 操作员管理\新增, before asking right_check, which is
// given nothing but the shell. On a refusal the focus goes back to the list.
bool frm_safe_CZY::command_allowed(const QString& word)
{
    ShellState& shell = main_.shell();
    shell.command_path = QStringLiteral("操作员管理\\") + word;
    main_.refresh_status_bar();
    if (fun_ml::right_check(shell)) return true;
    list_->setFocus();
    return false;
}

// The mode word must be in Label1 before the editor is constructed, because the editor reads it in
// its constructor. exec() blocks until the editor closes, and the inner block destroys it before
// the word is cleared.
void frm_safe_CZY::open_editor(const QString& mode)
{
    label1_->setText(mode);
    {
        Frm_safe_czy_set editor(main_, *this, this);
        editor.exec();
    }
    label1_->clear();
    main_.refresh_status_bar();
}

void frm_safe_CZY::Command1_Click()
{
    if (!command_allowed(QStringLiteral("角色"))) return;
    if (list_->topLevelItemCount() == 0 || label2_->text().isEmpty()) return;
    open_editor(QStringLiteral("角色编辑"));
    label2_->clear();
}

void frm_safe_CZY::Cmd_new_Click()
{
    if (!command_allowed(QStringLiteral("新增"))) return;
    open_editor(QStringLiteral("新建"));
}

void frm_safe_CZY::Cmd_xiugai_Click()
{
    const int selected = selected_index();
    // The admin guard comes before command_allowed, so an account it refuses ends the command
    // before the command path is changed.
    if (selected >= 0 && operators::admin_guard_refuses(main_.shell(), row_of(selected).user_name)) return;
    if (!command_allowed(QStringLiteral("修改"))) return;
    if (list_->topLevelItemCount() == 0 || label2_->text().isEmpty() || selected < 0) return;
    // The editor looks the department up by its text and then locks the box, so one that is not
    // among the entries would leave it blank with no way to choose another.
    if (!operators::department_listed(row_of(selected).department)) return;
    open_editor(QStringLiteral("修改"));
    // Emptying Label2 means the next command on an account needs a fresh click.
    label2_->clear();
}

void frm_safe_CZY::Cmd_del_Click()
{
    // Without a remembered click the pick is -1, even if a line is selected; delete_operator is
    // still called and settles the outcome.
    const int picked = label2_->text().isEmpty() ? -1 : selected_index();
    const operators::DeleteResult r = operators::delete_operator(main_.shell(), shown_rows(), picked);
    main_.refresh_status_bar();
    if (r.outcome.focus_list) list_->setFocus();
    if (r.outcome.kind != list_frame::DeleteOutcome::Deleted) return;
    // takeTopLevelItem hands over ownership, hence the delete. Each take moves the following lines
    // up by one, so the order of several indexes matters: taking 2 and then 4 would remove the
    // line that first stood at 5.
    for (int index : r.outcome.removed) delete list_->takeTopLevelItem(index);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setText(0, QString::number(i + 1));
    label2_->clear();
}

void frm_safe_CZY::Cmd_close_Click()
{
    reject();
}

// Empty except while open_editor is running.
QString frm_safe_CZY::handed_mode() const
{
    return label1_->text();
}

std::optional<operators::OperatorRow> frm_safe_CZY::selected_operator() const
{
    const int i = selected_index();
    if (i < 0) return std::nullopt;
    return row_of(i);
}

// With three lines present the new item lands at index 3 and is numbered 4.
void frm_safe_CZY::add_operator(const operators::OperatorRow& row)
{
    new QTreeWidgetItem(list_);
    set_line(list_->topLevelItemCount() - 1, row);
}

// Goes by the current selection, which the user cannot change while the modal editor is open. With
// nothing selected the list stays as it is.
void frm_safe_CZY::update_selected_operator(const operators::OperatorRow& row)
{
    const int i = selected_index();
    if (i < 0) return;
    set_line(i, row);
}
