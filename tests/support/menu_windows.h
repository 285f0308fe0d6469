// The windows the user opens from the main window, in the order of its
// menus: the workbench first (toolbar button 1), then every list window.
#pragma once

namespace menu_windows {

struct Window {
    const char* name;        // panel 2 once it is in front
    const char* class_name;  // the registered class
    const char* menu_item;  // the item that opens it; none for 工作台 (toolbar button 1) and 数据记录 (the picker)
};

inline constexpr Window kWindows[] = {
    {"工作台", "Frm_Guide", nullptr},
    {"系统基础数据", "Frm_system_base_set", "system_set_0"},
    {"顾客名称", "Frm_system_customer", "system_set_1"},
    {"产品要求", "Frm_system_product_require", "system_set_2"},
    {"颜色设置", "Frm_system_colour", "system_set_3"},
    {"使用日志", "Frm_safe_use_Record", "system_data_input_3"},
    {"分发邮件", "Frm_mail_man", "use_tool_6"},
    {"数据记录", "Frm_size_input", nullptr},
    {"项目设置", "Frm_size_check_set", "product_report_2"},
    {"表结构设置", "Frm_size_name_set", "product_report_3"},
    {"报告设置", "Frm_size_wordreport", "product_report_4"},
    {"记录基础数据", "Frm_size_base_set", "product_report_5"},
};

}  // namespace menu_windows
