// The captions "(n)name" of entry cells and list columns.
#pragma once

#include <QString>

namespace entry {

// The field part of a caption: the text after its first ")" up to the next ")"
// (to the end when there is none); empty when the caption holds no ")".
// "(4)长度(mm)" gives "长度(mm".
QString field_of_caption(const QString& caption);

}  // namespace entry
