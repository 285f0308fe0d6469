// 生成报告 of the record window 数据记录: the drawing's report template filled
// with the ticked records and saved as a new document in the export folder,
// which is then handed to the desktop's document program.
//
// The template is only read: it is filled in memory and written under the
// report's name (a temporary file first, linked into place only while no file
// of that name exists). An existing report is never replaced.
#pragma once

#include "platform/word/word.h"
#include "records/report_plan.h"
#include "records/size_input.h"
#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace word_report {

// What the record list ListView1 shows when the report starts.
struct ListSnapshot {
    int column_count = 0;
    QStringList captions;                  // column captions
    std::vector<saving::ListRow> rows;  // texts and text colours of every line
    std::vector<bool> ticked;
};

enum class Result {
    Refused,    // a check ended the command, its message shown
    Written,    // the report was written and handed to the document program
    NotOpened,  // the report was written, but could not be opened (no program for .docx took it)
    Kept,       // a report of that name exists and was kept; nothing written
    Failed,     // the template could not be read or the report not written
};

struct Outcome {
    Result result = Result::Refused;
    QString path;             // the report written (Written, NotOpened)
    bool focus_list = false;  // the focus goes back to the record list
};

// The report's file: export/ + drawing + "_" + mmdd + ".docx" in the program
// folder; characters no file name may hold become "_". Empty when the name
// would lie outside the export folder.
QString report_path(const QString& drawing, const QDate& day);

// Applies the plan to the document: cells a placement addresses that the
// document lacks are passed over, as are pictures outside the program folder
// or missing.
void apply(word::Document& doc, const report_plan::Plan& plan, const QString& program_folder);

// The whole command on the open drawing. captions are the entry cells'
// captions (Label1), value_lists reads the value list of a text item; busy
// shows (true) and hides (false) the busy panel.
Outcome dataoutputword(const ShellState& shell, const ListSnapshot& list, const QStringList& captions,
                       const size_input::ValueListReader& value_lists, const std::function<void(bool)>& busy);

}  // namespace word_report
