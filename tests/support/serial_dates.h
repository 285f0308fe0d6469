// Serial day numbers in a date format and the day each workbook reader must
// read them as (the 1900 system), shared by the tests of the .xls and the
// .xlsx reader so that both are held to one count.
#pragma once

#include <array>

namespace serial_dates {

struct Case {
    double serial;
    const char* day;
};

inline constexpr std::array kCases{
    Case{0, "1899-12-31"},       Case{1, "1900-01-01"},       Case{59, "1900-02-28"},     Case{60, "1900-02-29"},
    Case{61, "1900-03-01"},      Case{73050, "2099-12-31"},   Case{73109, "2100-02-28"},  Case{73110, "2100-03-01"},
    Case{2958465, "9999-12-31"}, Case{-1, "1899-12-29"},      Case{-18096, "1850-06-14"}, Case{1.75, "1900-01-01"},
    Case{-0.5, "1899-12-29"},    Case{-693593, "0001-01-01"},
};

}  // namespace serial_dates
