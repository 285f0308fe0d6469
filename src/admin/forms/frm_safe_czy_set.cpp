/*
 * Edits an operator or a role's default rights in one dialog with three modes. Form_Load takes the
 * mode and the selected account from the list, then fills, locks or hides fields to suit, and
 * ticks the rights tree from a flag string. Command1_Click gathers the fields and the tree's flags
 * into one Input for operator_editor::save, and passes the saved row back to the list for a new or
 * edited operator. A text in unusable_ blocks saving for as long as the dialog lives.
 */
#include "admin/forms/frm_safe_czy_set.h"

#include "admin/forms/frm_safe_czy.h"
#include "lists/forms/check_tree_widget.h"
#include "mainwindow/forms/list_helpers_widgets.h"
#include "platform/desktop/dialogs.h"
#include "shell/shell_api.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

using operator_editor::Mode;

// Form_Load comes last because it writes to nearly every widget built here. The list is kept by
// reference and must outlive the dialog.
Frm_safe_czy_set::Frm_safe_czy_set(ShellApi& main, frm_safe_CZY& list, QWidget* parent)
    : QDialog(parent ? parent : main.shell_widget()), main_(main), list_(list)
{
    setObjectName(QStringLiteral("Frm_safe_czy_set"));
    setWindowTitle(QStringLiteral("操作员"));
    setModal(true);
    resize(620, 440);

    const QString captions[] = {QStringLiteral("用户名称"), QStringLiteral("初始密码"), QStringLiteral("工作部门"),
                                QStringLiteral("用户权限"), QStringLiteral("用户描叙"), QStringLiteral("操作员信息"),
                                QStringLiteral("操作权限"), QStringLiteral("使用状态")};
    // Names count from 1 and the list from 0, so labels_[5] is Label6, the heading over the
    // fields, and labels_[7] is Label8, the caption beside Check2.
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(captions[i], this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        labels_ << l;
    }
    QFont heading = labels_[5]->font();
    heading.setBold(true);
    labels_[5]->setFont(heading);
    labels_[6]->setFont(heading);

    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setEchoMode(QLineEdit::Password);
    text3_ = new QLineEdit(this);
    text3_->setObjectName(QStringLiteral("text3"));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setToolTip(QStringLiteral("【系统设置→系统基础数据→工作部门】更新数据"));
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    // activated fires when the user picks an entry, not on setCurrentIndex, so Form_Load can
    // preset the role without its default rights replacing the account's own.
    connect(combo2_, &QComboBox::activated, this, [this] { Combo2_Click(); });
    check2_ = new QCheckBox(QStringLiteral("使用用户"), this);
    check2_->setObjectName(QStringLiteral("Check2"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    rights_ = new CheckTreeWidget(tree_);
    check1_ = new QCheckBox(QStringLiteral("全选"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    connect(check1_, &QCheckBox::clicked, this, [this] { Check1_Click(); });

    command1_ = new QPushButton(QStringLiteral("保存"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    command2_ = new QPushButton(QStringLiteral("退出"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setAutoDefault(false);
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    fields->addWidget(labels_[5], 0, 0, 1, 2);
    QWidget* boxes[] = {text1_, text2_, combo1_, combo2_, text3_};
    // The boxes are listed in the order of labels 0 to 4, so each caption meets its field in the
    // same grid row; row 0 is taken by the heading.
    for (int i = 0; i < 5; ++i) {
        fields->addWidget(labels_[i], i + 1, 0);
        fields->addWidget(boxes[i], i + 1, 1);
    }
    fields->addWidget(labels_[7], 6, 0);
    fields->addWidget(check2_, 6, 1);
    fields->setRowStretch(7, 1);
    auto* rights = new QVBoxLayout;
    rights->addWidget(labels_[6]);
    rights->addWidget(tree_, 1);
    rights->addWidget(check1_);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(12);
    top->addLayout(rights, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1_);
    buttons->addWidget(command2_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Tab follows the screen: the fields from the top down, the rights, the buttons.
    QWidget* order[] = {text1_, text2_, combo1_, combo2_, text3_, check2_, tree_, check1_, command1_, command2_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // The frames belong to no layout; place_shapes moves them round their boxes once the layout
    // has given those a position.
    shape1_ = list_helpers::new_shape(this, "Shape1");
    shape2_ = list_helpers::new_shape(this, "Shape2");
    shape4_ = list_helpers::new_shape(this, "Shape4");

    Form_Load();
}

// Counts from 1, so Label(8) is the last one; a number outside the range gives null.
QLabel* Frm_safe_czy_set::Label(int i) const
{
    return i >= 1 && i <= labels_.size() ? labels_.at(i - 1) : nullptr;
}

// There is no Shape3: 3, like other unknown numbers, gives null.
QFrame* Frm_safe_czy_set::Shape(int i) const
{
    return i == 1 ? shape1_ : i == 2 ? shape2_ : i == 4 ? shape4_ : nullptr;
}

void Frm_safe_czy_set::Form_Load()
{
    // A word that stands for no mode, such as an empty one, opens the editor for a new operator.
    mode_ = operator_editor::mode_of_word(list_.handed_mode()).value_or(Mode::New);
    setWindowTitle(operator_editor::caption(mode_));
    combo1_->addItems(operator_editor::department_entries());
    combo2_->addItems(operator_editor::role_entries());
    // Adding entries to an empty combo box selects the first one. Resetting to -1 keeps a
    // department or role from being saved that nobody chose.
    combo1_->setCurrentIndex(-1);
    combo2_->setCurrentIndex(-1);

    QString flags;
    const std::optional<operators::OperatorRow> row = list_.selected_operator();
    // The id stays 0 for a new operator and when the list has no selected line.
    if (mode_ != Mode::New && row) edited_operator_ = row->id;
    switch (mode_) {
        case Mode::New:
            check2_->setChecked(true);
            // Starting ticks for a new operator; picking a role later replaces them. Without a
            // result the flags stay empty.
            if (std::optional<operator_editor::RoleDefaults> first = operator_editor::role_defaults(QString()))
                flags = first->authority;
            break;
        case Mode::Edit:
            if (!row) break;
            text1_->setText(row->user_name);
            // The name and the department are fixed for an existing operator; password, role,
            // remark, use and rights stay open to change.
            text1_->setEnabled(false);
            combo1_->setCurrentIndex(combo1_->findText(row->department));
            combo1_->setEnabled(false);
            combo2_->setCurrentIndex(combo2_->findText(row->role));
            text3_->setText(row->remark);
            check2_->setChecked(row->in_use);
            flags = row->authority;
            break;
        // Text1 now carries the role name. The combo boxes are filled although they are hidden
        // below, because Command1_Click still reads their text into the Input.
        case Mode::Role:
            labels_[0]->setText(QStringLiteral("角色名称"));
            if (row) {
                text1_->setText(row->role);
                combo1_->setCurrentIndex(combo1_->findText(row->department));
                combo2_->setCurrentIndex(combo2_->findText(row->role));
            }
            text1_->setEnabled(false);
            if (std::optional<operator_editor::RoleDefaults> defaults =
                    operator_editor::role_defaults(text1_->text())) {
                text3_->setText(defaults->remark);
                flags = defaults->authority;
            } else {
                // Set before treelistinput runs, which keeps an existing reason, so this text is
                // the one shown when saving is refused.
                unusable_ =
                    QStringLiteral("角色【") + text1_->text() + QStringLiteral("】没有默认权限记录，不能设置权限");
            }
            for (QWidget* w : std::initializer_list<QWidget*>{labels_[1], labels_[2], labels_[3], labels_[7], text2_,
                                                              shape2_, combo1_, combo2_, check2_})
                w->hide();
            break;
    }
    // Runs after the switch, when the flags for the mode are settled and a missing role record has
    // been noted.
    treelistinput(flags);
    command1_->setEnabled(unusable_.isEmpty());
}

// Builds the tree before ticking it, since the ticks need the catalogue's model. If the catalogue
// is unusable, the tree is emptied, its refusal is shown at once, and the refusal also becomes the
// reason saving is blocked unless there already is one.
void Frm_safe_czy_set::treelistinput(QString& flags)
{
    check_tree::Built built = check_tree::rights_catalogue();
    if (!built.usable()) {
        rights_->set_model({});
        if (unusable_.isEmpty()) unusable_ = built.refusal;
        dialogs::message(built.refusal, QString(), dialogs::Exclamation);
        return;
    }
    rights_->set_model(std::move(built.model));
    rights_->tick_from(flags);
}

// Keeps the tree that treelistinput built and changes its ticks alone, which is enough when
// another role is picked.
void Frm_safe_czy_set::treegx(QString& flags)
{
    rights_->tick_from(flags);
}

QString Frm_safe_czy_set::rights() const
{
    return rights_->model().flags();
}

void Frm_safe_czy_set::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place_shapes();
    Form_Activate();
}

void Frm_safe_czy_set::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resizing moves the boxes, and the frames do not follow by themselves.
    place_shapes();
}

void Frm_safe_czy_set::place_shapes()
{
    list_helpers::shape_around(shape1_, text1_);
    list_helpers::shape_around(shape2_, text2_);
    list_helpers::shape_around(shape4_, text3_);
}

void Frm_safe_czy_set::Form_Activate()
{
    // Starts in the first text box open to input: Edit locks Text1, and Role locks Text1 and hides
    // Text2.
    QLineEdit* first = mode_ == Mode::New ? text1_ : mode_ == Mode::Edit ? text2_ : text3_;
    first->setFocus();
}

// The role's default rights replace the present ticks, including those set by hand. A role without
// defaults leaves the tree alone.
void Frm_safe_czy_set::Combo2_Click()
{
    const std::optional<operator_editor::RoleDefaults> defaults =
        operator_editor::role_defaults(combo2_->currentText());
    if (!defaults) return;
    QString flags = defaults->authority;
    treegx(flags);
}

void Frm_safe_czy_set::Check1_Click()
{
    // The box has already changed when clicked arrives, so isChecked() is the new state: ticking
    // selects the whole tree, unticking clears it.
    rights_->select_all(check1_->isChecked());
}

void Frm_safe_czy_set::Command1_Click()
{
    // The button is disabled in this case, but the method is public and can be called without it.
    if (!unusable_.isEmpty()) {
        dialogs::message(unusable_, QString(), dialogs::Exclamation);
        return;
    }
    // The fields are gathered alike in each mode, hidden ones too; the mode goes along so that
    // save can tell them apart. A combo box with no choice gives an empty text.
    operator_editor::Input in;
    in.mode = mode_;
    in.user_name = text1_->text();
    in.password = text2_->text();
    in.department = combo1_->currentText();
    in.role = combo2_->currentText();
    in.remark = text3_->text();
    in.in_use = check2_->isChecked();
    in.rights = rights();
    in.edited_operator = edited_operator_;
    const operator_editor::Outcome out = operator_editor::save(main_.shell(), in);
    // Runs on failure as well as on success.
    main_.refresh_status_bar();
    if (!out.saved()) {
        QWidget* focus = nullptr;
        switch (out.focus) {
            case operator_editor::Focus::Text1:
                focus = text1_;
                break;
            case operator_editor::Focus::Text2:
                focus = text2_;
                break;
            case operator_editor::Focus::Combo1:
                focus = combo1_;
                break;
            case operator_editor::Focus::Combo2:
                focus = combo2_;
                break;
            case operator_editor::Focus::None:
                break;
        }
        // The named field may be locked or hidden in this mode, such as Text1 in Edit, and then
        // the focus stays where it is. The dialog remains open with the input kept.
        if (focus && focus->isEnabled() && focus->isVisible()) focus->setFocus();
        return;
    }
    // The list gets the row that save returned, not the raw fields. Role mode touches no line, as
    // it concerns a role and not the account shown.
    if (mode_ == Mode::New) list_.add_operator(out.row);
    if (mode_ == Mode::Edit) list_.update_selected_operator(out.row);
    accept();
}

void Frm_safe_czy_set::Command2_Click()
{
    reject();
}
