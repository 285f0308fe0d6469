// Modify and audit of the inspection record picked in the record window.
//
// The picked record is the view's selected line: its text is the record's
// 序号, column 1 its 日期. Both operations work on the open drawing's record
// table in sizedata.mdb and return the picked line's new content, which the
// record window writes into the line once the save has committed.
#pragma once

#include "shell/save_context.h"

namespace saving {

// Writes every entry cell back into the picked record (序号, 日期 and the audit
// stamp are never written by it). Refused while the record is audited, with a notice
// that names it ("…数据已审核，需反审后才能修改"); for a drawing without dates while
// any record is audited ("…数据已审核，需反审后才能删除").
SaveOutcome sizechange(SaveContext& ctx);

// Audits or un-audits the picked record: a filled 审核 cell stamps it with the
// name of the session's operator, an empty one removes the stamp. Needs the
// audit right; changes nothing but the 审核 column.
SaveOutcome sizecheck(SaveContext& ctx);

}  // namespace saving
