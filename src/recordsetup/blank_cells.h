// 空格定位: writes its own address "行r列c" into every blank table cell of a
// report template. The marks go into a copy in the export folder, which is
// then opened in the desktop's document program; the template is not written.
#pragma once

#include <QString>

#include <functional>

namespace blank_cells {

enum class Located {
    Marked,     // the copy was marked and handed to the document program
    Refused,    // a check refused the run (file missing, not .docx, file open)
    Cancelled,  // the operator answered No
    NotOpened,  // the copy was marked and saved, but could not be opened (no program for .docx took it)
    Failed,     // the template could not be read or the copy not written
};

// The copy that receives the marks: export/ + base name + "_空格定位.docx".
QString marked_copy_path(const QString& template_name);

// Whether a cell's text, as the word layer gives it (end-of-cell mark
// included), counts as blank: fewer than 3 characters once the spaces
// (U+0020) at both ends are removed.
bool is_blank(const QString& cell_text);

// The checks, the confirmation and the marking for a template name found in
// the list. busy(true) before the document is worked on, busy(false) after
// it and before any message that follows.
Located locate_blank_cells(const QString& template_name, const std::function<void(bool shown)>& busy);

}  // namespace blank_cells
