// The .xls reading program: reads one workbook through FreeXL and hands its
// sheets over in the frames of xls_frames.h on descriptor 3. The program that
// runs it bounds its memory, its time and its files (xls_reader.cpp): a
// workbook FreeXL cannot read safely ends this process, not that one.
//
//   quenvor_xls_reader <file>
#include "platform/xls_frames.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace xls_frames;

constexpr int kChannel = 3;
// The limits the program that runs this one keeps (sheet_grid.h).
constexpr std::uint64_t kMaxCells = 5'000'000;
constexpr std::uint64_t kMaxRows = 1048576;
constexpr std::uint64_t kMaxColumns = 16384;
constexpr std::uint32_t kMaxCellChars = 32767;

std::string pending;

void flush()
{
    std::size_t done = 0;
    while (done < pending.size()) {
        const ssize_t n = ::write(kChannel, pending.data() + done, pending.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(3);  // the reader went away
        done += std::size_t(n);
    }
    pending.clear();
}

void send(Type type, const std::string& payload)
{
    pending += frame(type, payload);
    if (pending.size() >= 64 * 1024) flush();
}

void send_error(ErrorKind kind, int code, std::uint32_t row = kNoPlace, std::uint32_t column = kNoPlace)
{
    std::string p(1, char(kind));
    put_u32(p, std::uint32_t(code));
    put_u32(p, row);
    put_u32(p, column);
    send(Error, p);
    flush();
}

void send_library_error(int rc, std::uint32_t row = kNoPlace, std::uint32_t column = kNoPlace)
{
    if (rc == FREEXL_INSUFFICIENT_MEMORY)
        send_error(NoMemory, rc, row, column);
    else
        send_error(Library, rc, row, column);
}

// Reads exactly four bytes; false at the end of the stream.
bool read_index(std::uint32_t& index)
{
    unsigned char b[4];
    std::size_t got = 0;
    while (got < 4) {
        const ssize_t n = ::read(kChannel, b + got, 4 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += std::size_t(n);
    }
    index = get_u32(b);
    return true;
}

// The UTF-16 units of a cell frame's text, as the program counts a cell's characters.
std::uint32_t utf16_units(const std::string& payload)
{
    std::uint32_t units = 0;
    for (std::size_t i = 1; i < payload.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(payload[i]);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// ------------------------------------------------------------------ the scan
//
// Before FreeXL sees the file, its compound-file structure and the records of
// its Workbook stream are walked once, bounded by the file: a chain of sectors
// that comes back to a sector, a directory entry whose name is longer than its
// field and a sheet with a second DIMENSION are refused as damaged, a workbook
// whose sheets claim more cells than the memory limit can hold as too big.
// The walk also finds the truth values and error codes of BOOLERR records,
// which FreeXL hands back as the whole numbers 1 and 0.

// What FreeXL takes for one cell of a sheet's declared dimensions, and what
// the reading may take at most (xls_reader.h).
constexpr std::uint64_t kCellBytes = 16;
constexpr std::uint64_t kMemoryBytes = std::uint64_t(1) << 30;

struct Boolerr {
    std::uint8_t value;
    bool fault;
};

struct Scan {
    ErrorKind refusal = ErrorKind(0);
    int code = 0;
    // Per sheet in BOUNDSHEET order: (row << 16 | column) -> the BOOLERR cell.
    std::vector<std::map<std::uint32_t, Boolerr>> boolerr;
};

std::uint32_t u32(const unsigned char* p)
{
    return get_u32(p);
}

std::uint16_t u16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

class Compound {
public:
    constexpr static std::uint32_t kEnd = 0xFFFFFFFE;

    // False when the file is no compound file this walk understands: FreeXL
    // then tells what is wrong with it.
    bool open(int fd, Scan& scan)
    {
        fd_ = fd;
        struct stat st;
        if (::fstat(fd, &st) != 0 || ::pread(fd, header_, 512, 0) != 512) return false;
        const std::uint16_t shift = u16(header_ + 30);
        if (shift != 9 && shift != 12) return false;
        size_ = 1u << shift;
        sectors_ = std::uint32_t(std::min<std::uint64_t>((std::uint64_t(st.st_size) + size_ - 1) / size_, 0xFFFFFFF0u));
        if (sectors_ == 0) return false;
        --sectors_;  // the header's own sector

        std::vector<std::uint32_t> fat_sectors;
        for (int i = 0; i < 109; ++i) fat_sectors.push_back(u32(header_ + 76 + 4 * i));
        std::vector<bool> seen(sectors_);
        std::vector<unsigned char> buf(size_);
        for (std::uint32_t s = u32(header_ + 68); s < sectors_;) {
            if (seen[s]) return refuse(scan, DifatLoop);
            seen[s] = true;
            if (!sector(s, buf.data())) break;
            for (std::uint32_t i = 0; i + 1 < size_ / 4; ++i) fat_sectors.push_back(u32(buf.data() + 4 * i));
            s = u32(buf.data() + size_ - 4);
        }
        for (std::uint32_t s : fat_sectors) {
            if (s >= sectors_ || fat_.size() >= std::uint64_t(sectors_) + size_ / 4) continue;
            if (!sector(s, buf.data())) continue;
            for (std::uint32_t i = 0; i < size_ / 4; ++i) fat_.push_back(u32(buf.data() + 4 * i));
        }
        return true;
    }

    // The sectors of the chain from start; false with scan refused when it loops.
    bool chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint32_t count,
               std::vector<std::uint32_t>& out, Scan& scan)
    {
        std::vector<bool> seen(count);
        for (std::uint32_t s = start; s < count;) {
            if (seen[s]) return refuse(scan, ChainLoop);
            seen[s] = true;
            out.push_back(s);
            if (s >= table.size()) break;
            s = table[s];
        }
        return true;
    }

    bool sector(std::uint32_t s, unsigned char* buf) const
    {
        return ::pread(fd_, buf, size_, off_t((std::uint64_t(s) + 1) * size_)) == ssize_t(size_);
    }

    static bool refuse(Scan& scan, Damage d)
    {
        scan.refusal = Damaged;
        scan.code = d;
        return false;
    }

    const unsigned char* header() const { return header_; }
    std::uint32_t size() const { return size_; }
    std::uint32_t sectors() const { return sectors_; }
    const std::vector<std::uint32_t>& fat() const { return fat_; }

private:
    int fd_ = -1;
    unsigned char header_[512] = {};
    std::uint32_t size_ = 512, sectors_ = 0;
    std::vector<std::uint32_t> fat_;
};

bool is_name(const unsigned char* entry, std::uint16_t bytes, const char* name)
{
    const std::size_t n = std::strlen(name);
    if (bytes != (n + 1) * 2) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (entry[2 * i] != static_cast<unsigned char>(name[i]) || entry[2 * i + 1] != 0) return false;
    return true;
}

// The Workbook stream's bytes; empty when the walk cannot tell them.
std::vector<unsigned char> workbook_stream(Compound& cf, Scan& scan)
{
    std::vector<unsigned char> out;
    std::vector<std::uint32_t> dir;
    if (!cf.chain(u32(cf.header() + 48), cf.fat(), cf.sectors(), dir, scan)) return out;
    std::uint32_t root_start = Compound::kEnd, start = Compound::kEnd, size = 0;
    bool found = false;
    std::vector<unsigned char> buf(cf.size());
    for (std::uint32_t s : dir) {
        if (!cf.sector(s, buf.data())) break;
        for (std::uint32_t at = 0; at + 128 <= cf.size(); at += 128) {
            const unsigned char* e = buf.data() + at;
            const std::uint16_t name_bytes = u16(e + 64);
            if (name_bytes > 64) {
                Compound::refuse(scan, DirectoryName);
                return out;
            }
            if (e[66] == 5) root_start = u32(e + 116);
            if (!found && e[66] == 2 && (is_name(e, name_bytes, "Workbook") || is_name(e, name_bytes, "Book"))) {
                start = u32(e + 116);
                size = u32(e + 120);
                found = true;
            }
        }
    }
    if (!found) return out;
    const std::uint32_t cutoff = u32(cf.header() + 56);
    if (size <= cutoff) {
        // In the mini stream: 64-byte sectors inside the root entry's stream.
        std::vector<std::uint32_t> container, minifat_sectors, mini;
        if (!cf.chain(root_start, cf.fat(), cf.sectors(), container, scan)) return out;
        if (!cf.chain(u32(cf.header() + 60), cf.fat(), cf.sectors(), minifat_sectors, scan)) return out;
        std::vector<std::uint32_t> minifat;
        for (std::uint32_t s : minifat_sectors) {
            if (!cf.sector(s, buf.data())) return out;
            for (std::uint32_t i = 0; i < cf.size() / 4; ++i) minifat.push_back(u32(buf.data() + 4 * i));
        }
        const std::uint32_t per = cf.size() / 64;
        if (!cf.chain(start, minifat, std::uint32_t(container.size()) * per, mini, scan)) return out;
        for (std::uint32_t m : mini) {
            if (out.size() >= size || !cf.sector(container[m / per], buf.data())) break;
            out.insert(out.end(), buf.begin() + (m % per) * 64, buf.begin() + (m % per) * 64 + 64);
        }
    } else {
        std::vector<std::uint32_t> sectors;
        if (!cf.chain(start, cf.fat(), cf.sectors(), sectors, scan)) return out;
        for (std::uint32_t s : sectors) {
            if (out.size() >= size || !cf.sector(s, buf.data())) break;
            out.insert(out.end(), buf.begin(), buf.end());
        }
    }
    if (out.size() > size) out.resize(size);
    return out;
}

void scan_records(const std::vector<unsigned char>& st, Scan& scan)
{
    std::vector<std::uint32_t> sheet_at;  // BOUNDSHEET: each sheet's BOF
    std::map<std::uint32_t, std::map<std::uint32_t, Boolerr>> by_offset;
    std::map<std::uint32_t, Boolerr>* cells = nullptr;
    int dimensions = 0;
    std::uint64_t claimed = 0;
    for (std::size_t pos = 0; pos + 4 <= st.size();) {
        const std::uint16_t type = u16(&st[pos]), length = u16(&st[pos + 2]);
        if (type == 0 && length == 0) break;
        if (pos + 4 + length > st.size()) break;
        const unsigned char* b = &st[pos + 4];
        if (type == 0x0809 && length >= 4) {
            cells = u16(b + 2) == 0x0010 ? &by_offset[std::uint32_t(pos)] : nullptr;
            dimensions = 0;
        } else if (type == 0x000A) {
            cells = nullptr;
        } else if (type == 0x0085 && length >= 4 && !cells) {
            sheet_at.push_back(u32(b));
        } else if (type == 0x0200 && length >= 12 && cells) {
            if (++dimensions > 1) {
                Compound::refuse(scan, DimensionTwice);
                return;
            }
            claimed += std::uint64_t(u32(b + 4)) * u16(b + 10);
        } else if (type == 0x0205 && length >= 8 && cells) {
            (*cells)[std::uint32_t(u16(b)) << 16 | u16(b + 2)] = {b[6], b[7] != 0};
        }
        pos += 4 + std::size_t(length);
    }
    if (claimed * kCellBytes > kMemoryBytes) {
        scan.refusal = NoMemory;
        return;
    }
    for (std::uint32_t at : sheet_at) scan.boolerr.push_back(by_offset[at]);
}

Scan scan_file(const char* path)
{
    Scan scan;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return scan;
    Compound cf;
    if (cf.open(fd, scan)) {
        const std::vector<unsigned char> stream = workbook_stream(cf, scan);
        if (!scan.refusal) scan_records(stream, scan);
    }
    ::close(fd);
    return scan;
}

// ------------------------------------------------------------------ the sheets

std::string cell_frame(const FreeXL_CellValue& v, const std::map<std::uint32_t, Boolerr>* boolerr, std::uint32_t row,
                       std::uint32_t column)
{
    std::string p;
    switch (v.type) {
        case FREEXL_CELL_INT: {
            if (boolerr && row <= 0xFFFF && column <= 0xFFFF) {
                const auto it = boolerr->find(row << 16 | column);
                if (it != boolerr->end() && v.value.int_value == (it->second.value ? 1 : 0)) {
                    p.push_back(char(it->second.fault ? Fault : Truth));
                    p.push_back(char(it->second.value));
                    break;
                }
            }
            p.push_back(char(Integer));
            put_u32(p, std::uint32_t(v.value.int_value));
            break;
        }
        case FREEXL_CELL_DOUBLE: {
            p.push_back(char(Real));
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v.value.double_value, sizeof bits);
            put_u32(p, std::uint32_t(bits));
            put_u32(p, std::uint32_t(bits >> 32));
            break;
        }
        case FREEXL_CELL_DATETIME:
            p.push_back(char(DateTime));
            if (v.value.text_value) p += v.value.text_value;
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_TIME:
            p.push_back(char(Text));
            if (v.value.text_value) p += v.value.text_value;
            break;
        default:
            p.push_back(char(Empty));
    }
    return p;
}

void send_sheet(const void* handle, unsigned int sheets, std::uint32_t index, const Scan& scan)
{
    if (index >= sheets) return send_error(NoSheet, 0);
    if (const int rc = freexl_select_active_worksheet(handle, unsigned(index)); rc != FREEXL_OK)
        return send_library_error(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int rc = freexl_worksheet_dimensions(handle, &rows, &columns); rc != FREEXL_OK)
        return send_library_error(rc);
    std::string d;
    put_u32(d, rows);
    put_u32(d, columns);
    send(Dimensions, d);
    // The program refuses a sheet over the limits from its dimensions alone;
    // a sheet of no columns counts by its rows.
    const std::uint64_t cells = std::uint64_t(rows) * (columns ? columns : 1);
    if (columns > kMaxColumns || rows > kMaxRows || cells > kMaxCells) {
        send(End, std::string());
        return flush();
    }
    // The truth values where the walk told the sheets as FreeXL counts them.
    const std::map<std::uint32_t, Boolerr>* boolerr = scan.boolerr.size() == sheets ? &scan.boolerr[index] : nullptr;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (const int rc = freexl_get_cell_value(handle, r, c, &v); rc != FREEXL_OK)
                return send_library_error(rc, r, c);
            const std::string p = cell_frame(v, boolerr, r, c);
            if (const std::uint32_t units = utf16_units(p); units > kMaxCellChars)
                return send_error(Overlong, int(units), r, c);
            send(Cell, p);
        }
    }
    send(End, std::string());
    flush();
}

int run(const char* path)
{
    const Scan scan = scan_file(path);
    if (scan.refusal) {
        send_error(scan.refusal, scan.code);
        return 0;
    }
    const void* handle = nullptr;
    if (const int rc = freexl_open(path, &handle); rc != FREEXL_OK) {
        send_library_error(rc);
        return 0;
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        send_error(Encrypted, 0);
        return 0;
    }
    unsigned int sheets = 0;
    if (const int rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets); rc != FREEXL_OK) {
        send_library_error(rc);
        return 0;
    }
    for (unsigned int i = 0; i < sheets && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (const int rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name); rc != FREEXL_OK) {
            send_library_error(rc);
            return 0;
        }
        send(Name, name ? std::string(name) : std::string());
    }
    send(Opened, std::string());
    flush();
    for (std::uint32_t index = 0; read_index(index);) send_sheet(handle, sheets, index, scan);
    freexl_close(handle);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    try {
        return run(argv[1]);
    } catch (const std::bad_alloc&) {
        send_error(NoMemory, 0);
        return 0;
    }
}
