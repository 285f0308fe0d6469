// The rules the lists of named rows share (系统基础数据, 顾客名称, 记录基础数据):
// 备注 and 要求 take 255 characters and every other cell 50; the series or kind
// cell (1) and the name cell (2) must be filled, and the refusal notice stays
// for required_notice_ms; after an add the next row number and the selector's
// value are put back; a name is free unless another row of the same kind holds it.
#pragma once

#include "shell/window_rules.h"

namespace window_rules {

void named_list_rules(WindowRules& r, int required_notice_ms);

}  // namespace window_rules
