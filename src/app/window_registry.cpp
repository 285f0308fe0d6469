/*
 * Gathers the rules built by the separate window files and hands them to the window catalogue in
 * one pass, so a new window becomes known by adding its call to the list.
 */
#include "app/window_registry.h"

#include "admin/use_log_rules.h"
#include "archive/check_set_rules.h"
#include "lists/colour_rules.h"
#include "lists/customer_rules.h"
#include "lists/product_require_rules.h"
#include "lists/system_base_rules.h"
#include "mail/mail_man_rules.h"
#include "mainwindow/workbench_rules.h"
#include "records/size_input_rules.h"
#include "recordsetup/record_base_rules.h"
#include "recordsetup/report_set_rules.h"
#include "recordsetup/table_structure_rules.h"
#include "shell/window_catalogue.h"

namespace window_registry {

void register_window_rules()
{
    using namespace window_rules;
    // The elements of a braced list are const, so the loop takes a copy by value and that copy can
    // be moved into the catalogue.
    for (WindowRules rules : {workbench_rules(), system_base_rules(), customer_rules(), product_require_rules(),
                              colour_rules(), use_log_rules(), mail_man_rules(), size_input_rules(), check_set_rules(),
                              table_structure_rules(), report_set_rules(), record_base_rules()})
        window_catalogue::register_rules(std::move(rules));
}

}  // namespace window_registry
