#include "app/list_tools_of.h"

#include "shell/shell_api.h"
#include "shell/window_catalogue.h"

#include <QWidget>

namespace main_wiring {

ListTools* list_tools_of(ShellApi& main)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(main.shell().window_name);
    return rules ? dynamic_cast<ListTools*>(main.window(rules->class_name)) : nullptr;
}

}  // namespace main_wiring
