// The fixed tables of the two shipped databases and their shipped rows.
#pragma once

#include <vector>

namespace schema {

enum class Type { Integer, Counter, Text, Memo, DateTime, Bit, Double };

struct Column {
    const char* name;
    Type type;
    int length = 0;  // characters, for Type::Text only
};

// One shipped row: one entry per column, in column order. nullptr stands for
// Null (no value): COUNTER columns, cells nothing writes, and the cells the
// generator fills itself (program version, the administrator's password hash).
using Row = std::vector<const char*>;

struct Table {
    const char* name;
    const char* file;  // "systemdata.mdb" or "sizedata.mdb"
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// Every fixed table of both files, in catalogue order.
const std::vector<Table>& fixed_tables();

}  // namespace schema
