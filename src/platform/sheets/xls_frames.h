// The framed form in which the .xls reading program hands a workbook to the
// program that ran it, over one stream socket.
//
// A frame is one type byte, a little-endian 32-bit length and that many bytes.
// The reader sends the names of the sheets (Name ... then Opened), or an Error.
// Then, for each sheet index (4 bytes, little-endian) it is sent, it answers
// Dimensions (rows and columns, 4 bytes each), then, when the sheet is within
// the limits, rows x columns Cell frames in row order, and End; or an Error
// (in place of any of them: no frame of that sheet follows it).
// It holds no Qt, so that the reading program stays small.
#pragma once

#include <cstdint>
#include <string>

namespace xls_frames {

enum Type : std::uint8_t {
    Name = 'N',
    Opened = 'O',
    Dimensions = 'D',
    Cell = 'C',
    End = 'W',
    Error = 'E',
};

// The first payload byte of a Cell frame; what follows it.
enum CellKind : std::uint8_t {
    Empty = 0,    // nothing
    Text = 1,     // UTF-8 text
    Integer = 2,  // 4 bytes, signed
    Real = 3,     // 8 bytes, an IEEE double
    Truth = 4,    // 1 byte, 0 or 1
    Day = 5,      // a number in a date format: 8 bytes, the IEEE double of its serial
                  // day number, then 1 byte, 1 when the workbook counts from 1904
    Fault = 6,    // 1 byte, the error code the cell holds (#DIV/0! and its kin)
    Time = 7,     // a number in a time format: 8 bytes, the IEEE double of its serial
                  // number, then 1 byte, 1 when the format shows an elapsed time ([h])
};

// An Error frame: the kind byte, then the code, the row and the column (4
// bytes each; the row and column count from 0, 0xFFFFFFFF where no cell is
// meant).
enum ErrorKind : std::uint8_t {
    Encrypted = 2,    // the workbook is protected by a password
    NoMemory = 3,     // the memory the reading may take did not suffice
    NoSheet = 4,      // the index names no sheet
    Damaged = 5,      // the file's own structure is broken (the code tells which part)
    Overlong = 6,     // a cell holds more than 32,767 characters: the code is how many
    TextCut = 7,      // a text ends before its characters do: the code is the number (from 1)
                      // of the shared string, 0 for a cell's own text
    NoString = 8,     // a cell shows a shared string past the table: the code is its number (from 1)
    BadText = 9,      // a text holds what is no character of its encoding: the code is the
                      // code page (1200 for the UTF-16 of BIFF8)
    CodePage = 10,    // the workbook's texts are in a code page that cannot be read: the code is it
    Unreadable = 11,  // the file cannot be opened
    NoResult = 12,    // a formula's text result is missing (no STRING record follows it)
};

// The code of a Damaged error: what of the file is broken.
enum Damage : int {
    DifatLoop = 1,       // the chain of DIFAT sectors comes back to a sector
    ChainLoop = 2,       // a chain of sectors comes back to a sector
    DirectoryName = 3,   // a directory entry's name is longer than its field
    DimensionTwice = 4,  // a sheet holds a second DIMENSION record
    Truncated = 5,       // a sector, a stream or a record lies past the end of the file
    NoStream = 6,        // the file holds no Workbook (or Book) stream
    NotBiff = 7,         // the stream is no BIFF5 or BIFF8 workbook
    Header = 8,          // the compound file's header tells no sector size
    SheetPlace = 9,      // a sheet's records are not where the workbook places them
    BadResult = 10,      // a formula's result is of no kind the format knows
    Filepass = 11,       // the FILEPASS record holds what the format forbids
};

// What is taken as a frame at most: a cell of 32,767 UTF-16 units as UTF-8
// (3 bytes a unit at most), and its kind byte.
inline constexpr std::uint32_t kMaxPayload = 1 + 3 * 32767;
inline constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;

inline void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline std::uint32_t get_u32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The frame of type holding payload.
inline std::string frame(Type type, const std::string& payload)
{
    std::string out;
    out.reserve(5 + payload.size());
    out.push_back(char(type));
    put_u32(out, std::uint32_t(payload.size()));
    out += payload;
    return out;
}

}  // namespace xls_frames
