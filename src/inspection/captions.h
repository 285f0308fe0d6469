// The captions "(n)name" of entry cells and list columns.
#pragma once

#include <QString>

namespace entry {

// The field part of a caption: the text after its first ")" up to the next ")"
// (to the end when there is none); empty when the caption holds no ")".
// "(4)长度(mm)" gives "长度(mm".
QString field_of_caption(const QString& caption);
// The caption after its first ")", whole (the caption itself when it holds
// none): "(3)50(0.2,-0.2)" gives "50(0.2,-0.2)".
QString name_of_caption(const QString& caption);

}  // namespace entry
