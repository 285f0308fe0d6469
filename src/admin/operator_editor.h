// The operator and role editor: what it lists, the default rights of a role,
// and 保存 of a new operator, an edited operator or a role's defaults.
#pragma once

#include "admin/operators.h"
#include "data/saver_kit.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace operator_editor {

enum class Mode { New, Edit, Role };

// The mode of the word the operator list hands over (新建, 修改, 角色编辑).
std::optional<Mode> mode_of_word(const QString& word);
// The editor's caption: 新建操作员, 编辑操作员, 角色编辑.
QString caption(Mode mode);
// The command word of the list button that opened the mode: 新增, 修改, 角色.
QString command_word(Mode mode);

// The departments to pick from: the values of 工作部门 in their order, then
// 系统管理 once, last.
QStringList department_entries();
// The three roles, in their order.
QStringList role_entries();

// A role's row of T_Part: its remark and default rights.
struct RoleDefaults {
    QString remark;
    QString authority;
};
// The first T_Part row of the role; with an empty role the first row of all.
// A role without a row, or a table that cannot be read, shows a message that
// says so and gives nothing.
std::optional<RoleDefaults> role_defaults(const QString& role);

// What 保存 reads of the editor.
struct Input {
    Mode mode = Mode::New;
    QString user_name;        // Text1: the user name, or the role name in role mode
    QString password;         // Text2
    QString department;       // Combo1
    QString role;             // Combo2
    QString remark;           // text3
    bool in_use = true;       // Check2
    QString rights;           // the rights tree read back
    int edited_operator = 0;  // the ID_one of the operator being edited
};

// The control 保存 leaves the focus in after a refusal.
enum class Focus { None, Text1, Text2, Combo1, Combo2 };

struct Outcome {
    SaveResult result = SaveResult::Refused;
    Focus focus = Focus::None;
    operators::OperatorRow row;  // the account as written (new or edited operator)
    bool saved() const { return result == SaveResult::Saved; }
};

// 保存: the right of the mode's command and the administrator check, the
// checks of the visible boxes in their order, the rules of the built-in
// administrator, the key; then the one row in one transaction. Only once it
// committed does a change of one's own account reach the session. Refusals
// and failures show their message and leave everything as it was.
Outcome save(ShellState& shell, const Input& in);

// The Admin positions of a rights string: characters 25 to 30 (those the
// string has) become "1".
QString with_admin_rights(const QString& rights);

}  // namespace operator_editor
