#pragma once
// The captions of the record fixture's entry cells (two header fields, three
// items, two footer fields) and the columns of its record list.
#include <QStringList>

namespace record_captions {

inline const QStringList kCells = {"(1)检验员",     "(2)班次", "(1)Φ10(+0.1,-0.1)", "(2)L20(0.2,-0.2)", "(3)▲外观",
                                   "(6)文件夹路径", "(7)审核"};
inline const QStringList kList = {"序号", "日期", "检验员", "班次", "1", "2", "3", "文件夹路径", "审核"};

}  // namespace record_captions
