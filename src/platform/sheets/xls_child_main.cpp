// The .xls reading program: reads one workbook and hands its sheets over in
// the frames of xls_frames.h on descriptor 3. The program that runs it bounds
// its memory, its time and its files (xls_reader.cpp): a workbook whose
// reading goes wrong ends this process, not that one.
//
// The reading is our own, bounded by the file throughout: the compound file's
// sectors and its Workbook stream, then the records of the stream, of BIFF8
// (Excel 97 and later: texts in UTF-16 or one byte a character, the shared
// strings in SST and the CONTINUE records after it) or of BIFF5 (Excel 95:
// texts in the workbook's code page, converted through iconv). A text that is
// not whole, a sector chain that loops or runs past the file and a record cut
// short are refused, never read as something else.
//
//   quenvor_xls_reader <file>
#include "platform/sheets/biff_crypto.h"
#include "platform/sheets/number_format.h"
#include "platform/sheets/xls_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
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

void send(Type type, const void* payload, std::size_t size)
{
    pending.push_back(char(type));
    put_u32(pending, std::uint32_t(size));
    pending.append(static_cast<const char*>(payload), size);
    if (pending.size() >= 64 * 1024) flush();
}

void send(Type type, const std::string& payload)
{
    send(type, payload.data(), payload.size());
}

// A Cell frame of kind holding size bytes of data.
void send_cell(CellKind kind, const void* data = nullptr, std::size_t size = 0)
{
    pending.push_back(char(Cell));
    put_u32(pending, std::uint32_t(1 + size));
    pending.push_back(char(kind));
    if (size) pending.append(static_cast<const char*>(data), size);
    if (pending.size() >= 64 * 1024) flush();
}

// What an Error frame tells; no refusal while kind is 0.
struct Refusal {
    ErrorKind kind = ErrorKind(0);
    int code = 0;
    std::uint32_t row = kNoPlace, column = kNoPlace;
    explicit operator bool() const { return kind != 0; }
};

Refusal damaged(Damage d)
{
    return {Damaged, d};
}

void send_error(const Refusal& r)
{
    std::string p(1, char(r.kind));
    put_u32(p, std::uint32_t(r.code));
    put_u32(p, r.row);
    put_u32(p, r.column);
    send(Error, p);
    flush();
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

std::uint32_t u32(const unsigned char* p)
{
    return get_u32(p);
}

std::uint16_t u16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

using Bytes = std::vector<unsigned char>;

// ------------------------------------------------------------------ the compound file

class Compound {
public:
    constexpr static std::uint32_t kEnd = 0xFFFFFFFE;
    // Sector numbers from here on mark no sector (the end of a chain, a free
    // sector, a sector of the FAT or of the DIFAT).
    constexpr static std::uint32_t kNoSector = 0xFFFFFFFA;

    Refusal open(int fd)
    {
        fd_ = fd;
        struct stat st;
        if (::fstat(fd, &st) != 0 || ::pread(fd, header_, 512, 0) != 512) return damaged(Truncated);
        const std::uint16_t shift = u16(header_ + 30);
        if (shift != 9 && shift != 12) return damaged(Header);
        size_ = 1u << shift;
        sectors_ = std::uint32_t(std::min<std::uint64_t>((std::uint64_t(st.st_size) + size_ - 1) / size_, 0xFFFFFFF0u));
        if (sectors_ <= 1) return damaged(Truncated);
        --sectors_;  // the header's own sector

        std::vector<unsigned char> buf(size_);
        for (int i = 0; i < 109; ++i)
            if (const Refusal r = add_fat_sector(u32(header_ + 76 + 4 * i), buf)) return r;
        std::vector<bool> seen(sectors_);
        std::vector<unsigned char> difat(size_);
        for (std::uint32_t s = u32(header_ + 68); s < kNoSector;) {
            if (s >= sectors_) return damaged(Truncated);
            if (seen[s]) return damaged(DifatLoop);
            seen[s] = true;
            if (!sector(s, difat.data())) return damaged(Truncated);
            for (std::uint32_t i = 0; i + 1 < size_ / 4; ++i)
                if (const Refusal r = add_fat_sector(u32(difat.data() + 4 * i), buf)) return r;
            s = u32(difat.data() + size_ - 4);
        }
        return {};
    }

    // The sectors of the chain from start, in a table of count sectors.
    Refusal chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint32_t count,
                  std::vector<std::uint32_t>& out) const
    {
        std::vector<bool> seen(count);
        for (std::uint32_t s = start; s < kNoSector; s = table[s]) {
            if (s >= count || s >= table.size()) return damaged(Truncated);
            if (seen[s]) return damaged(ChainLoop);
            seen[s] = true;
            out.push_back(s);
        }
        return {};
    }

    // Sector s into buf; false where the file does not reach it. A last
    // sector the file ends inside (as some writers leave it) reads as filled
    // up with zeros.
    bool sector(std::uint32_t s, unsigned char* buf) const
    {
        const off_t at = off_t((std::uint64_t(s) + 1) * size_);
        std::size_t got = 0;
        while (got < size_) {
            const ssize_t n = ::pread(fd_, buf + got, size_ - got, at + off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            got += std::size_t(n);
        }
        if (got == 0) return false;
        std::memset(buf + got, 0, size_ - got);
        return true;
    }

    const unsigned char* header() const { return header_; }
    std::uint32_t size() const { return size_; }
    std::uint32_t sectors() const { return sectors_; }
    const std::vector<std::uint32_t>& fat() const { return fat_; }

private:
    // The FAT sector s (none past kNoSector); a FAT is never longer than the
    // file has sectors, and a sector's worth more.
    Refusal add_fat_sector(std::uint32_t s, std::vector<unsigned char>& buf)
    {
        if (s >= kNoSector || fat_.size() >= std::uint64_t(sectors_) + size_ / 4) return {};
        if (s >= sectors_ || !sector(s, buf.data())) return damaged(Truncated);
        for (std::uint32_t i = 0; i < size_ / 4; ++i) fat_.push_back(u32(buf.data() + 4 * i));
        return {};
    }

    int fd_ = -1;
    unsigned char header_[512] = {};
    std::uint32_t size_ = 512, sectors_ = 0;
    std::vector<std::uint32_t> fat_;
};

// Whether a directory entry bears the name (ASCII), in any letter case: a
// compound file's names compare without it.
bool is_name(const unsigned char* entry, std::uint16_t bytes, const char* name)
{
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    const std::size_t n = std::strlen(name);
    if (bytes != (n + 1) * 2) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (upper(entry[2 * i]) != upper(static_cast<unsigned char>(name[i])) || entry[2 * i + 1] != 0) return false;
    return true;
}

// The Workbook stream's bytes into out.
Refusal workbook_stream(const Compound& cf, Bytes& out)
{
    std::vector<std::uint32_t> dir;
    if (const Refusal r = cf.chain(u32(cf.header() + 48), cf.fat(), cf.sectors(), dir)) return r;
    std::uint32_t root_start = Compound::kEnd, start = Compound::kEnd, size = 0;
    // A workbook saved for Excel 97 and 95 at once holds both streams: the
    // Workbook (BIFF8) is read.
    bool found = false, book = false;
    std::vector<unsigned char> buf(cf.size());
    for (std::uint32_t s : dir) {
        if (!cf.sector(s, buf.data())) return damaged(Truncated);
        for (std::uint32_t at = 0; at + 128 <= cf.size(); at += 128) {
            const unsigned char* e = buf.data() + at;
            const std::uint16_t name_bytes = u16(e + 64);
            if (name_bytes > 64) return damaged(DirectoryName);
            if (e[66] == 5) root_start = u32(e + 116);
            if (e[66] != 2 || (found && !book)) continue;
            const bool workbook = is_name(e, name_bytes, "Workbook");
            if (workbook || (!found && is_name(e, name_bytes, "Book"))) {
                start = u32(e + 116);
                size = u32(e + 120);
                found = true;
                book = !workbook;
            }
        }
    }
    if (!found) return damaged(NoStream);
    // A stream under the cut-off lies in the mini stream; one of the cut-off
    // or more in whole sectors.
    const std::uint32_t cutoff = u32(cf.header() + 56);
    if (size < cutoff) {
        // 64-byte sectors inside the root entry's stream.
        std::vector<std::uint32_t> container, minifat_sectors, mini;
        if (const Refusal r = cf.chain(root_start, cf.fat(), cf.sectors(), container)) return r;
        if (const Refusal r = cf.chain(u32(cf.header() + 60), cf.fat(), cf.sectors(), minifat_sectors)) return r;
        std::vector<std::uint32_t> minifat;
        for (std::uint32_t s : minifat_sectors) {
            if (!cf.sector(s, buf.data())) return damaged(Truncated);
            for (std::uint32_t i = 0; i < cf.size() / 4; ++i) minifat.push_back(u32(buf.data() + 4 * i));
        }
        const std::uint32_t per = cf.size() / 64;
        const std::uint64_t count = std::uint64_t(container.size()) * per;
        if (const Refusal r =
                cf.chain(start, minifat, std::uint32_t(std::min<std::uint64_t>(count, 0xFFFFFFF0u)), mini))
            return r;
        for (std::uint32_t m : mini) {
            if (out.size() >= size) break;
            if (!cf.sector(container[m / per], buf.data())) return damaged(Truncated);
            out.insert(out.end(), buf.begin() + (m % per) * 64, buf.begin() + (m % per) * 64 + 64);
        }
    } else {
        std::vector<std::uint32_t> sectors;
        if (const Refusal r = cf.chain(start, cf.fat(), cf.sectors(), sectors)) return r;
        out.reserve(std::size_t(std::min<std::uint64_t>(size, std::uint64_t(sectors.size()) * cf.size())));
        for (std::uint32_t s : sectors) {
            if (out.size() >= size) break;
            if (!cf.sector(s, buf.data())) return damaged(Truncated);
            out.insert(out.end(), buf.begin(), buf.end());
        }
    }
    if (out.size() < size) return damaged(Truncated);
    out.resize(size);
    return {};
}

// ------------------------------------------------------------------ records and texts

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kFormula = 0x0006, kString = 0x0207;
// The FORMULA record of BIFF3 and BIFF4, which some writers put into later
// sheets: read as a FORMULA, its body laid out alike.
constexpr std::uint16_t kOldFormula = 0x0406;

struct Record {
    std::uint16_t type = 0, length = 0;
    std::size_t body = 0;  // where its bytes begin in the stream
    std::size_t end() const { return body + length; }
};

// The record at pos of the stream; false when it runs past the stream's end.
bool record_at(const Bytes& st, std::size_t pos, Record& r)
{
    if (pos > st.size() || st.size() - pos < 4) return false;
    r = {u16(&st[pos]), u16(&st[pos + 2]), pos + 4};
    return r.end() <= st.size();
}

// The bytes of a record and of the CONTINUE records after it, read as one:
// where a record's bytes end, those of the next CONTINUE record follow.
class Body {
public:
    Body(const Bytes& st, std::size_t at, std::size_t end) : st_(st), at_(at), end_(end) {}

    // On into the next CONTINUE record; false when none follows.
    bool next()
    {
        Record r;
        if (!record_at(st_, end_, r) || r.type != kContinue) return false;
        at_ = r.body;
        end_ = r.end();
        return true;
    }
    bool byte(std::uint8_t& v)
    {
        while (at_ == end_)
            if (!next()) return false;
        v = st_[at_++];
        return true;
    }
    bool u16(std::uint16_t& v)
    {
        std::uint8_t a = 0, b = 0;
        if (!byte(a) || !byte(b)) return false;
        v = std::uint16_t(a | b << 8);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint16_t a = 0, b = 0;
        if (!u16(a) || !u16(b)) return false;
        v = a | std::uint32_t(b) << 16;
        return true;
    }
    bool skip(std::uint64_t n)
    {
        while (n > 0) {
            if (at_ == end_ && !next()) return false;
            const std::size_t step = std::size_t(std::min<std::uint64_t>(n, end_ - at_));
            at_ += step;
            n -= step;
        }
        return true;
    }
    std::size_t at() const { return at_; }
    std::size_t left() const { return end_ - at_; }
    const unsigned char* here() const { return st_.data() + at_; }
    void take(std::size_t n) { at_ += n; }

private:
    const Bytes& st_;
    std::size_t at_, end_;
};

// A BIFF8 string at b: its length in characters, its flags, and (rich, as in
// the shared strings) the count of its formatting runs and the size of its
// phonetic block, each where the flags tell of it; then the characters, two
// bytes each or (compressed) one, going on in the next CONTINUE record behind
// a flags byte of their own; then the runs and the phonetic block, which are
// no part of the text. Its UTF-16 units are appended to out when given;
// false when the records end before the string does.
bool read_string(Body& b, bool rich, std::u16string* out)
{
    std::uint16_t chars = 0, runs = 0;
    std::uint8_t flags = 0;
    std::uint32_t phonetic = 0;
    if (!b.u16(chars) || !b.byte(flags)) return false;
    if (rich && (flags & 0x08) && !b.u16(runs)) return false;
    if (rich && (flags & 0x04) && !b.u32(phonetic)) return false;
    bool wide = flags & 0x01;
    if (out) out->reserve(out->size() + chars);
    for (std::uint32_t got = 0; got < chars;) {
        if (b.left() == 0) {
            std::uint8_t f = 0;
            if (!b.next() || !b.byte(f)) return false;
            wide = f & 0x01;
            continue;
        }
        const std::size_t unit = wide ? 2 : 1;
        const std::size_t take = std::min<std::size_t>(b.left() / unit, chars - got);
        if (take == 0) return false;  // half a character at a record's end
        if (out) {
            const unsigned char* p = b.here();
            for (std::size_t i = 0; i < take; ++i) out->push_back(wide ? char16_t(u16(p + 2 * i)) : char16_t(p[i]));
        }
        b.take(take * unit);
        got += std::uint32_t(take);
    }
    return b.skip(std::uint64_t(runs) * 4 + phonetic);
}

// UTF-16 units as UTF-8 onto out; false at half a surrogate pair.
bool append_utf8(std::u16string_view units, std::string& out)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xE000) {
            if (c >= 0xDC00 || i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | c >> 18));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// The UTF-16 units of UTF-8 text, as the program counts a cell's characters.
std::uint32_t utf16_units(std::string_view utf8)
{
    std::uint32_t units = 0;
    for (const char ch : utf8) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The name iconv knows a code page by where it is not "CP" and its number:
// the Macintosh code pages by glibc's names, those of East Asia by the
// encodings they extend (Mac Japanese Shift-JIS, Mac Traditional Chinese
// Big5, Mac Simplified Chinese GB2312, Mac Korean EUC-KR; the few single
// bytes the Mac forms add are refused as no text of the code page). Mac
// Cyrillic (10007) is glibc's CP10007. The other Macintosh code pages glibc
// does not have (Arabic, Hebrew, Greek, Romanian, Thai, Turkish, Croatian),
// or has in another form: its MAC-IS reads Ý, ý, Ð and ð of Mac Icelandic
// (10079) as other characters, so such a workbook is refused rather than
// read wrong.
const char* iconv_name(std::uint16_t page)
{
    switch (page) {
        case 367:
            return "ASCII";
        case 1200:
            return "UTF-16LE";
        case 0x8000:  // Apple Roman, as older workbooks name it
        case 10000:
            return "MACINTOSH";
        case 0x8001:
            return "CP1252";
        case 10001:
            return "SHIFT_JIS";
        case 10002:
            return "BIG5";
        case 10003:
            return "EUC-KR";
        case 10008:
            return "EUC-CN";
        case 10017:
            return "MAC-UK";
        case 10029:
            return "MAC-CENTRALEUROPE";
        default:
            return nullptr;
    }
}

// The texts of a BIFF5 workbook, in its code page.
class Converter {
public:
    ~Converter()
    {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    bool open(std::uint16_t page)
    {
        page_ = page;
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, "CP%u", unsigned(page));
        const char* named = iconv_name(page);
        cd_ = iconv_open("UTF-8", named ? named : numbered);
        return cd_ != iconv_t(-1);
    }
    // The bytes as UTF-8 onto out; false where they are no text of the code page.
    bool convert(const unsigned char* p, std::size_t n, std::string& out) const
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
        std::size_t in_left = n;
        while (in_left > 0) {
            char buf[1024];
            char* o = buf;
            std::size_t o_left = sizeof buf;
            const std::size_t rc = iconv(cd_, &in, &in_left, &o, &o_left);
            out.append(buf, std::size_t(o - buf));
            if (rc == std::size_t(-1) && errno != E2BIG) return false;
        }
        char buf[64];
        char* o = buf;
        std::size_t o_left = sizeof buf;
        if (iconv(cd_, nullptr, nullptr, &o, &o_left) == std::size_t(-1)) return false;
        out.append(buf, std::size_t(o - buf));
        return true;
    }
    std::uint16_t page() const { return page_; }

private:
    iconv_t cd_ = iconv_t(-1);
    std::uint16_t page_ = 0;
};

// ------------------------------------------------------------------ the workbook

// A cell of a sheet as its record gave it: a formula as the result its
// program computed, a text in the STRING record after it (Result), an
// empty text, or a text whose STRING record is missing (NoResult); a result
// of no known kind is BadResult.
struct Cell {
    enum Kind : std::uint8_t { None, Shared, Own, Number, Whole, Truth, Fault, Result, EmptyText, NoResult, BadResult };
    Kind kind = None;
    std::uint8_t value = 0;   // of a truth value, or an error code
    std::uint16_t xf = 0;     // its cell format
    std::uint32_t index = 0;  // of its shared string; where the record of its own text (or result) begins
    double number = 0;
};

// The number an RK value holds, and whether it is a whole one of 30 bits.
double rk_value(std::uint32_t rk, bool& whole)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    whole = (rk & 0x03) == 0x02;
    if (rk & 0x01) v /= 100;
    return v;
}

class Workbook {
public:
    // The workbook of the compound file open at fd.
    Refusal open(int fd)
    {
        Compound cf;
        if (const Refusal r = cf.open(fd)) return r;
        if (const Refusal r = workbook_stream(cf, st_)) return r;
        return read_globals();
    }

    const std::vector<std::string>& names() const { return names_; }

    // The frames of the sheet at index.
    void send_sheet(std::uint32_t index);

private:
    Refusal read_globals();
    Refusal read_shared_strings(const Record& sst);
    Refusal shared_text(std::uint32_t index, std::string_view& out);
    Refusal own_text(std::uint32_t at, std::size_t skip, std::string& out) const;
    Refusal walk_sheet(std::size_t bof, std::vector<Cell>* cells, std::uint32_t& rows, std::uint32_t& columns) const;
    Refusal send_cell_of(const Cell& c);

    Bytes st_;
    int biff_ = 8;
    bool base1904_ = false;
    Converter page_;
    std::vector<number_format::Format> formats_;  // by cell format (XF)
    std::vector<std::string> names_;
    std::vector<std::uint32_t> sheet_at_;  // each sheet's BOF

    // The shared strings: where each one that can be read begins, the
    // records (SST, then CONTINUE) they lie in, and how many the table claims.
    std::vector<std::uint32_t> string_at_;
    std::vector<Record> string_records_;
    std::uint32_t strings_claimed_ = 0;
    // The shared string last made UTF-8: a sheet shows one string many times.
    std::uint32_t cached_ = 0xFFFFFFFFu;
    std::string cached_text_;
};

Refusal Workbook::read_globals()
{
    Record r;
    if (!record_at(st_, 0, r) || r.type != kBof || r.length < 4 || u16(&st_[r.body + 2]) != 0x0005)
        return damaged(NotBiff);
    const std::uint16_t version = u16(&st_[r.body]);
    if (version == 0x0600)
        biff_ = 8;
    else if (version == 0x0500)
        biff_ = 5;
    else
        return damaged(NotBiff);

    std::uint16_t codepage = 1252;
    std::map<std::uint16_t, std::string> codes;                // FORMAT: UTF-8 (BIFF8) or in the code page (BIFF5)
    std::vector<std::uint16_t> formats;                        // XF: the number format of each
    std::vector<std::pair<std::size_t, std::uint16_t>> names;  // BOUNDSHEET: the name's place and length
    Record sst;
    bool have_sst = false, decrypted = false;
    for (std::size_t pos = r.end();; pos = r.end()) {
        if (!record_at(st_, pos, r)) return damaged(Truncated);
        const unsigned char* b = st_.data() + r.body;
        if (r.type == kEof) break;
        if (r.type == 0x002F) {
            // FILEPASS: the records after it decrypted, where the password
            // is the one Excel opens a workbook with unasked; once only.
            if (decrypted) continue;
            switch (biff_crypto::decrypt_with_default_password(st_, r.body, r.length, biff_)) {
                case biff_crypto::Outcome::Decrypted:
                    break;
                case biff_crypto::Outcome::OtherPassword:
                    return {Encrypted};
                case biff_crypto::Outcome::Damaged:
                    return damaged(Filepass);
            }
            decrypted = true;
            continue;
        }
        if (r.type == 0x0042 && r.length >= 2) {
            codepage = u16(b);
        } else if (r.type == 0x0022 && r.length >= 2) {
            base1904_ = u16(b) != 0;
        } else if (r.type == 0x041E && r.length >= 3) {
            std::string& code = codes[u16(b)];
            code.clear();
            if (biff_ == 8) {
                Body body(st_, r.body + 2, r.end());
                std::u16string units;
                if (read_string(body, false, &units) && !append_utf8(units, code)) code.clear();
            } else {
                code.assign(reinterpret_cast<const char*>(b + 3), std::min<std::size_t>(b[2], r.length - 3u));
            }
        } else if (r.type == 0x00E0 && r.length >= 4) {
            formats.push_back(u16(b + 2));
        } else if (r.type == 0x00FC && biff_ == 8 && !have_sst) {
            sst = r;
            have_sst = true;
        } else if (r.type == 0x0085 && r.length >= 7) {
            sheet_at_.push_back(u32(b));
            names.push_back({r.body + 6, r.length - 6u});
        }
    }

    if (biff_ == 5) {
        if (!page_.open(codepage)) return {CodePage, codepage};
        for (auto& [id, code] : codes) {
            std::string utf8;
            const bool ok = page_.convert(reinterpret_cast<const unsigned char*>(code.data()), code.size(), utf8);
            code = ok ? utf8 : std::string();
        }
    }
    // A code the workbook names for a number decides over its built-in meaning.
    const number_format::BuiltIns built_ins = number_format::built_ins_of_code_page(codepage);
    for (std::uint16_t id : formats) {
        const auto code = codes.find(id);
        formats_.push_back(number_format::format_of(
            id, code == codes.end() ? std::nullopt : std::optional<std::string_view>(code->second), built_ins));
    }
    // A sheet's name: its length, then (BIFF8) its flags and characters, or
    // (BIFF5) its bytes in the code page.
    for (const auto& [at, size] : names) {
        const unsigned char* p = &st_[at];
        std::string name;
        if (biff_ == 8) {
            const std::size_t unit = size >= 2 && (p[1] & 0x01) ? 2 : 1;
            if (size < 2 || std::size_t(size) - 2 < p[0] * unit) return damaged(Truncated);
            std::u16string units;
            for (std::size_t i = 0; i < p[0]; ++i) units.push_back(unit == 2 ? char16_t(u16(p + 2 + 2 * i)) : p[2 + i]);
            if (!append_utf8(units, name)) return {BadText, 1200};
        } else {
            if (std::size_t(size) - 1 < p[0]) return damaged(Truncated);
            if (!page_.convert(p + 1, p[0], name)) return {BadText, codepage};
        }
        names_.push_back(std::move(name));
    }
    if (have_sst) return read_shared_strings(sst);
    return {};
}

// The shared strings are walked once, so that each one is found where it
// begins; a string the records do not hold whole ends the walk, and a cell
// that shows it or a later one is refused when its sheet is read.
Refusal Workbook::read_shared_strings(const Record& sst)
{
    std::uint64_t bytes = 0;
    for (Record r = sst;;) {
        string_records_.push_back(r);
        bytes += r.length;
        if (!record_at(st_, r.end(), r) || r.type != kContinue) break;
    }
    if (sst.length < 8) return {};
    strings_claimed_ = u32(&st_[sst.body + 4]);
    // Each string takes three bytes at least.
    string_at_.reserve(std::size_t(std::min<std::uint64_t>(strings_claimed_, bytes / 3 + 1)));
    Body b(st_, sst.body + 8, sst.end());
    for (std::uint32_t i = 0; i < strings_claimed_; ++i) {
        const std::size_t at = b.at();
        if (!read_string(b, true, nullptr)) break;
        string_at_.push_back(std::uint32_t(at));
    }
    return {};
}

Refusal Workbook::shared_text(std::uint32_t index, std::string_view& out)
{
    if (index == cached_) {
        out = cached_text_;
        return {};
    }
    if (index >= string_at_.size())
        return index < strings_claimed_ ? Refusal{TextCut, int(index + 1)} : Refusal{NoString, int(index + 1)};
    const std::size_t at = string_at_[index];
    // The record the string begins in (or at whose end it begins).
    const auto r = std::upper_bound(string_records_.begin(), string_records_.end(), at,
                                    [](std::size_t a, const Record& rec) { return a < rec.body; }) -
                   1;
    Body b(st_, at, r->end());
    std::u16string units;
    if (!read_string(b, true, &units)) return {TextCut, int(index + 1)};
    cached_ = 0xFFFFFFFFu;
    cached_text_.clear();
    if (!append_utf8(units, cached_text_)) return {BadText, 1200};
    cached_ = index;
    out = cached_text_;
    return {};
}

// The text of the record at at, skip bytes into it: of a LABEL (or RSTRING)
// after the cell's row, column and format, of the STRING record that holds
// a formula's text at once. A BIFF8 string (which may go on in CONTINUE
// records), or its length and its bytes in the code page.
Refusal Workbook::own_text(std::uint32_t at, std::size_t skip, std::string& out) const
{
    Record r;
    record_at(st_, at, r);
    if (r.length < skip + 2) return {TextCut, 0};
    if (biff_ == 8) {
        Body b(st_, r.body + skip, r.end());
        std::u16string units;
        if (!read_string(b, false, &units)) return {TextCut, 0};
        if (!append_utf8(units, out)) return {BadText, 1200};
        return {};
    }
    const std::uint16_t size = u16(&st_[r.body + skip]);
    if (r.length - skip - 2 < size) return {TextCut, 0};
    if (!page_.convert(&st_[r.body + skip + 2], size, out)) return {BadText, page_.page()};
    return {};
}

// The records of the sheet whose BOF lies at bof, to its EOF (the BOF and EOF
// of a chart inside it passed over): its DIMENSION and the cells that hold a
// value, as far as they reach, into rows and columns; and, given cells of
// rows x columns, the cells themselves, a later record of a cell in place of
// an earlier one. A formula is the result its FORMULA record keeps (each cell
// of a shared or an array formula has one of its own); a text result lies in
// the STRING record after it, behind the records of a shared formula, an
// array or a table where one follows.
Refusal Workbook::walk_sheet(std::size_t bof, std::vector<Cell>* cells, std::uint32_t& rows,
                             std::uint32_t& columns) const
{
    Record r;
    if (!record_at(st_, bof, r) || r.type != kBof) return damaged(SheetPlace);
    int depth = 0, dimensions = 0;
    const std::uint32_t width = columns;
    auto put = [&](std::uint32_t row, std::uint32_t column, const Cell& c) {
        if (cells) {
            (*cells)[std::size_t(row) * width + column] = c;
        } else {
            rows = std::max(rows, row + 1);
            columns = std::max(columns, column + 1);
        }
    };
    // The formula cell whose text is still to come, and where it lies.
    bool awaiting = false;
    Cell formula;
    std::uint16_t formula_row = 0, formula_column = 0;
    for (std::size_t pos = bof;; pos = r.end()) {
        if (!record_at(st_, pos, r)) return damaged(Truncated);
        if (awaiting) {
            // SHRFMLA, ARRAY, TABLE and what continues them
            const bool between = r.type == 0x04BC || r.type == 0x0221 || r.type == 0x0236 || r.type == kContinue;
            if (between) continue;
            formula.kind = r.type == kString ? Cell::Result : Cell::NoResult;
            formula.index = std::uint32_t(pos);
            put(formula_row, formula_column, formula);
            awaiting = false;
            if (r.type == kString) continue;
        }
        if (r.type == kBof) ++depth;
        if (r.type == kEof && --depth == 0) break;
        if (depth != 1) continue;
        const unsigned char* b = st_.data() + r.body;
        const std::uint16_t n = r.length;
        if (r.type == 0x0200) {
            if (++dimensions > 1) return damaged(DimensionTwice);
            if (cells) continue;
            if (biff_ == 8 && n >= 12) {
                rows = std::max(rows, u32(b + 4));
                columns = std::max<std::uint32_t>(columns, u16(b + 10));
            } else if (biff_ == 5 && n >= 8) {
                rows = std::max<std::uint32_t>(rows, u16(b + 2));
                columns = std::max<std::uint32_t>(columns, u16(b + 6));
            }
            continue;
        }
        if (n < 6) continue;
        Cell c;
        c.xf = u16(b + 4);
        const std::uint16_t row = u16(b), column = u16(b + 2);
        if (r.type == 0x00FD && n >= 10) {  // LABELSST
            c.kind = Cell::Shared;
            c.index = u32(b + 6);
        } else if ((r.type == 0x0204 || r.type == 0x00D6) && n >= 8) {  // LABEL, RSTRING
            c.kind = Cell::Own;
            c.index = std::uint32_t(pos);
        } else if (r.type == 0x0203 && n >= 14) {  // NUMBER
            c.kind = Cell::Number;
            std::memcpy(&c.number, b + 6, sizeof c.number);
        } else if (r.type == 0x027E && n >= 10) {  // RK
            bool whole = false;
            c.number = rk_value(u32(b + 6), whole);
            c.kind = whole ? Cell::Whole : Cell::Number;
        } else if (r.type == 0x0205 && n >= 8) {  // BOOLERR
            c.kind = b[7] ? Cell::Fault : Cell::Truth;
            c.value = b[6];
        } else if ((r.type == kFormula || r.type == kOldFormula) && n >= 14) {
            // Its result: a double, or, where its last two bytes are 0xFFFF,
            // the kind of result in its first byte and a truth value or an
            // error code in its third.
            const unsigned char* v = b + 6;
            if (u16(v + 6) != 0xFFFF) {
                c.kind = Cell::Number;
                std::memcpy(&c.number, v, sizeof c.number);
            } else if (v[0] == 0) {
                formula = c;
                formula_row = row;
                formula_column = column;
                awaiting = true;
                continue;
            } else {
                c.kind = v[0] == 1   ? Cell::Truth
                         : v[0] == 2 ? Cell::Fault
                         : v[0] == 3 ? Cell::EmptyText
                                     : Cell::BadResult;
                c.value = v[2];
            }
        } else if (r.type == 0x00BD) {  // MULRK: the format and RK value of each cell from column on
            for (std::uint32_t i = 0; 6 + 6 * (i + 1) <= n; ++i) {
                Cell m;
                bool whole = false;
                m.xf = u16(b + 4 + 6 * i);
                m.number = rk_value(u32(b + 6 + 6 * i), whole);
                m.kind = whole ? Cell::Whole : Cell::Number;
                put(row, column + i, m);
            }
            continue;
        } else {
            continue;
        }
        put(row, column, c);
    }
    return {};
}

Refusal Workbook::send_cell_of(const Cell& c)
{
    switch (c.kind) {
        case Cell::None:
            send_cell(Empty);
            return {};
        case Cell::Shared:
        case Cell::Own:
        case Cell::Result: {
            std::string own;
            std::string_view text;
            if (const Refusal r = c.kind == Cell::Shared ? shared_text(c.index, text)
                                                         : own_text(c.index, c.kind == Cell::Own ? 6 : 0, own))
                return r;
            if (c.kind != Cell::Shared) text = own;
            if (const std::uint32_t units = utf16_units(text); units > kMaxCellChars) return {Overlong, int(units)};
            send_cell(Text, text.data(), text.size());
            return {};
        }
        case Cell::Number:
        case Cell::Whole: {
            static const number_format::Format general;
            const number_format::Format& format = c.xf < formats_.size() ? formats_[c.xf] : general;
            if (const std::optional<std::string>& text = format.texts.of(c.number)) {
                send_cell(Text, text->data(), text->size());
                return {};
            }
            const auto shows = format.shows;
            using number_format::Shows;
            if (shows == Shows::Day || shows == Shows::Time || shows == Shows::Elapsed) {
                unsigned char p[9];
                std::memcpy(p, &c.number, 8);
                p[8] = shows == Shows::Day ? base1904_ : shows == Shows::Elapsed;
                send_cell(shows == Shows::Day ? Day : Time, p, sizeof p);
            } else if (c.kind == Cell::Whole) {
                std::string p;
                put_u32(p, std::uint32_t(std::int32_t(c.number)));
                send_cell(Integer, p.data(), p.size());
            } else {
                send_cell(Real, &c.number, sizeof c.number);
            }
            return {};
        }
        case Cell::Truth:
        case Cell::Fault: {
            const unsigned char v = c.kind == Cell::Truth ? (c.value ? 1 : 0) : c.value;
            send_cell(c.kind == Cell::Truth ? Truth : Fault, &v, 1);
            return {};
        }
        case Cell::EmptyText:
            send_cell(Text);
            return {};
        case Cell::NoResult:
            return {NoResult};
        case Cell::BadResult:
            return damaged(BadResult);
    }
    return {};
}

void Workbook::send_sheet(std::uint32_t index)
{
    if (index >= sheet_at_.size()) return send_error({NoSheet});
    std::uint32_t rows = 0, columns = 0;
    if (const Refusal r = walk_sheet(sheet_at_[index], nullptr, rows, columns)) return send_error(r);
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
    std::vector<Cell> grid(std::size_t(rows) * columns);
    if (const Refusal r = walk_sheet(sheet_at_[index], &grid, rows, columns)) return send_error(r);
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column)
            if (Refusal r = send_cell_of(grid[std::size_t(row) * columns + column])) {
                r.row = row;
                r.column = column;
                return send_error(r);
            }
    send(End, std::string());
    flush();
}

// The workbook at path: its sheet names, then each sheet next(workbook,
// index) asks for until it answers false.
template <typename Next>
int run(const char* path, Next next)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        send_error({Unreadable});
        return 0;
    }
    Workbook wb;
    const Refusal r = wb.open(fd);
    ::close(fd);
    if (r) {
        send_error(r);
        return 0;
    }
    for (const std::string& name : wb.names()) send(Name, name);
    send(Opened, std::string());
    flush();
    for (std::uint32_t index = 0; next(wb, index);) wb.send_sheet(index);
    return 0;
}

// A read the memory cannot hold is told as such.
template <typename Next>
int guarded_run(const char* path, Next next)
{
    try {
        return run(path, next);
    } catch (const std::bad_alloc&) {
        pending.clear();
        send_error({NoMemory});
        return 0;
    }
}

}  // namespace

#ifdef QUENVOR_XLS_FUZZ
// The fuzz target's way in: the workbook at path read as the program reads
// it, every sheet in turn and one past the last, the frames on descriptor 3.
int xls_read_every_sheet(const char* path)
{
    std::uint32_t next = 0;
    return guarded_run(path, [&](const Workbook& wb, std::uint32_t& index) {
        if (next > wb.names().size()) return false;
        index = next++;
        return true;
    });
}
#else
int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    return guarded_run(argv[1], [](const Workbook&, std::uint32_t& index) { return read_index(index); });
}
#endif
