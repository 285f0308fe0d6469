#include "platform/package/compound_directory.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace compound_directory {

namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int kHeaderSize = 512;
// Sector numbers from here on name no sector: the end of a chain, a free
// sector, a sector of the allocation table or of its index.
constexpr std::uint32_t kNoSector = 0xFFFFFFFA;
constexpr int kEntrySize = 128;
// An entry's name, type, colour and the ids of its siblings and child: what
// of it the directory's tree needs. The rest may be zeros a writer left out
// at the end of the file.
constexpr int kEntryHead = 80;
// Entry ids from here on name no entry.
constexpr std::uint32_t kNoEntry = 0xFFFFFFFA;

std::uint32_t u32(const char* p)
{
    const auto b = [&](int i) { return std::uint32_t(static_cast<unsigned char>(p[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
std::uint16_t u16(const char* p)
{
    return std::uint16_t(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

}  // namespace

// The compound file open in file, read sector by sector.
class Sectors {
public:
    explicit Sectors(QFile& file) : file_(file) {}

    // Reads the header and the index of the allocation table's sectors (the
    // header's 109 entries, then the chain of index sectors); false when the
    // file is no compound file or its index is damaged.
    bool open()
    {
        const QByteArray header = file_.read(kHeaderSize);
        const QByteArray signature(kSignature, 8);
        if (header.size() != kHeaderSize) {
            // The signature, or its start, and then the end of the file.
            if (!header.isEmpty() && (header.startsWith(signature) || signature.startsWith(header))) header_cut_ = true;
            return false;
        }
        if (!header.startsWith(signature)) return false;
        const int shift = u16(header.constData() + 30);
        if (shift != 9 && shift != 12) return false;
        size_ = 1 << shift;
        const qint64 bytes = file_.size();
        // The header takes a whole sector; a file of the header alone has
        // none of the sectors it names.
        if (bytes < size_) {
            header_cut_ = true;
            return false;
        }
        count_ = std::uint32_t(std::min<qint64>((bytes - 1) / size_, kNoSector));  // a part-filled last one too
        directory_ = u32(header.constData() + 48);
        cutoff_ = u32(header.constData() + 56);
        minifat_ = u32(header.constData() + 60);

        for (int i = 0; i < 109; ++i)
            if (!add_fat_sector(u32(header.constData() + 76 + 4 * i))) return false;
        QByteArray index(size_, '\0');
        std::uint32_t visited = 0;
        for (std::uint32_t s = u32(header.constData() + 68); s < kNoSector;) {
            if (++visited > count_ || !read(s, index)) return false;
            const int entries = size_ / 4 - 1;
            for (int i = 0; i < entries; ++i)
                if (!add_fat_sector(u32(index.constData() + 4 * i))) return false;
            s = u32(index.constData() + 4 * entries);
        }
        return true;
    }

    int size() const { return size_; }
    std::uint32_t count() const { return count_; }
    // Whether a sector was asked for that lies past the end of the file, as
    // in a file cut short.
    bool past_end() const { return past_end_; }
    // Where the file was cut short, as far as it was read.
    Cut cut() const
    {
        return header_cut_ ? Cut::Header : directory_cut_ ? Cut::Directory : past_end_ ? Cut::Sectors : Cut::None;
    }
    void directory_cut() { directory_cut_ = true; }
    // Whether the file ends before byte at of sector s.
    bool ends_before(std::uint32_t s, qint64 at) const { return (qint64(s) + 1) * size_ + at > file_.size(); }
    // Notes a sector that a chain names: one past the end of the file is one
    // the file was cut before.
    void named(std::uint32_t s)
    {
        if (s >= count_ && s < kNoSector) past_end_ = true;
    }
    std::uint32_t directory() const { return directory_; }
    std::uint32_t cutoff() const { return cutoff_; }
    std::uint32_t minifat() const { return minifat_; }

    // Sector s into out (size() bytes); false past the end of the file.
    bool read(std::uint32_t s, QByteArray& out) { return read_in(s, 0, out.data(), size_); }

    // n bytes from at of sector s into to; false past the end of the file.
    // A last sector the file ends inside (as some writers leave it) reads as
    // filled up with zeros.
    bool read_in(std::uint32_t s, qint64 at, char* to, qint64 n)
    {
        if (s >= count_ && s < kNoSector) past_end_ = true;
        if (s >= count_ || at < 0 || at + n > size_ || !file_.seek((qint64(s) + 1) * size_ + at)) return false;
        const qint64 got = file_.read(to, n);
        if (got < 0) return false;
        if (got < n) {
            if (file_.pos() < file_.size() || s + 1 < count_) return false;
            std::memset(to + got, 0, std::size_t(n - got));
        }
        return true;
    }

    // The sector after s in its chain, as the allocation table holds it.
    std::optional<std::uint32_t> next(std::uint32_t s)
    {
        const std::uint32_t per = std::uint32_t(size_ / 4);
        if (s / per >= fat_.size()) return std::nullopt;
        char entry[4];
        if (!read_in(fat_[s / per], 4 * qint64(s % per), entry, 4)) return std::nullopt;
        return u32(entry);
    }

private:
    // A sector of the allocation table; none past kNoSector. The table has
    // no more sectors than the file.
    bool add_fat_sector(std::uint32_t s)
    {
        if (s >= kNoSector) return true;
        if (s >= count_) past_end_ = true;
        if (s >= count_ || fat_.size() >= count_) return false;
        fat_.push_back(s);
        return true;
    }

    QFile& file_;
    int size_ = 512;
    std::uint32_t count_ = 0;  // sectors in the file after the header
    bool past_end_ = false;
    bool header_cut_ = false, directory_cut_ = false;
    std::uint32_t directory_ = 0;
    std::uint32_t cutoff_ = 4096, minifat_ = kNoSector;  // the mini stream's
    std::vector<std::uint32_t> fat_;
};

namespace {

// The sectors of the chain from start, no more than the file has; false
// where it runs past the file or comes back on itself.
bool chain(Sectors& sectors, std::uint32_t start, std::vector<std::uint32_t>& out)
{
    for (std::uint32_t s = start; s < kNoSector;) {
        sectors.named(s);
        if (out.size() >= sectors.count()) return false;
        out.push_back(s);
        const std::optional<std::uint32_t> next = sectors.next(s);
        if (!next) return false;
        s = *next;
    }
    return true;
}

// Each entry of the directory and its number given to f, in directory
// order; false when the directory is damaged or f refuses one.
template <class F>
bool walk_entries(Sectors& sectors, F f)
{
    QByteArray sector(sectors.size(), '\0');
    std::uint32_t visited = 0, index = 0;
    for (std::uint32_t s = sectors.directory(); s < kNoSector;) {
        sectors.named(s);
        if (++visited > sectors.count() || !sectors.read(s, sector)) return false;
        for (int at = 0; at + kEntrySize <= sector.size(); at += kEntrySize, ++index)
            if (!f(sector.constData() + at, index, sectors.ends_before(s, at + kEntryHead))) return false;
        const std::optional<std::uint32_t> next = sectors.next(s);
        if (!next) return false;
        s = *next;
    }
    return true;
}

// Each entry of the directory (128 bytes) given to f; false when the
// directory is damaged or f refuses one. A last sector of the file that the
// file ends inside reads as filled up with zeros: an entry there that the
// directory's tree names (the root entry, or a sibling or child of an entry
// in use) without the head of it in the file was cut off, and the directory
// is refused as cut.
template <class F>
bool each_entry(Sectors& sectors, F f)
{
    // Only the file's last sector can end early: the entries of one sector
    // at most, unless the chain comes back to it (damage, not a cut).
    const std::size_t per_sector = std::size_t(sectors.size() / kEntrySize);
    std::vector<std::uint32_t> cut_off;
    bool looped = false;
    const bool read = walk_entries(sectors, [&](const char* entry, std::uint32_t index, bool cut) {
        if (cut && cut_off.size() == per_sector) {
            looped = true;
            return false;
        }
        if (cut) cut_off.push_back(index);
        return f(entry);
    });
    if (looped || cut_off.empty()) return read;
    const auto is_cut_off = [&](std::uint32_t id) {
        return std::find(cut_off.begin(), cut_off.end(), id) != cut_off.end();
    };
    bool cut = is_cut_off(0);
    if (!cut)
        walk_entries(sectors, [&](const char* entry, std::uint32_t, bool) {
            const int type = static_cast<unsigned char>(entry[66]);
            if (type == 1 || type == 2 || type == 5)
                for (const int id_at : {68, 72, 76})
                    if (const std::uint32_t id = u32(entry + id_at); id < kNoEntry && is_cut_off(id)) cut = true;
            return !cut;
        });
    if (cut) sectors.directory_cut();
    return read && !cut;
}

// The name of a storage's or stream's entry; nullopt where its size is none
// the format allows, an empty name for an unused entry.
std::optional<QString> entry_name(const char* entry)
{
    const int type = static_cast<unsigned char>(entry[66]);  // 1 storage, 2 stream, 5 root
    const int name_bytes = u16(entry + 64);
    if ((type != 1 && type != 2 && type != 5) || name_bytes < 2) return QString();
    if (name_bytes > 64 || name_bytes % 2) return std::nullopt;
    QString name(name_bytes / 2 - 1, Qt::Uninitialized);
    for (int i = 0; i < name.size(); ++i) name[i] = QChar(u16(entry + 2 * i));
    return name;
}

}  // namespace

QString cut_text(Cut cut)
{
    switch (cut) {
        case Cut::Header:
            return QStringLiteral("复合文档的文件头不完整");
        case Cut::Directory:
            return QStringLiteral("复合文档的目录不完整");
        case Cut::Sectors:
            return QStringLiteral("复合文档所记的扇区超出文件末尾");
        case Cut::None:
            break;
    }
    return QString();
}

bool is_compound_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray(kSignature, 8);
}

std::optional<std::vector<QString>> entry_names(const QString& path, Cut* cut)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Sectors sectors(file);
    const auto refused = [&]() -> std::optional<std::vector<QString>> {
        if (cut) *cut = sectors.cut();
        return std::nullopt;
    };
    if (!sectors.open()) return refused();

    // The directory starts with the root storage: one that does not (none at
    // all, or a sector of something else read as the directory) is damaged.
    std::vector<QString> names;
    bool rooted = false, first = true;
    const bool ok = each_entry(sectors, [&](const char* entry) {
        if (first) rooted = entry[66] == 5;
        first = false;
        const std::optional<QString> name = entry_name(entry);
        if (name && !name->isEmpty()) names.push_back(*name);
        return name.has_value();
    });
    if (!ok || !rooted) return refused();
    return names;
}

struct Stream::Data {
    QFile file;
    Sectors sectors{file};
    qint64 size = 0;
    bool mini = false;                   // the stream lies in the mini stream
    int unit = 64;                       // the bytes of one of the stream's sectors
    std::vector<std::uint32_t> units;    // its sectors, in the file or in the mini stream
    std::vector<std::uint32_t> holders;  // the sectors of the mini stream
};

Stream::Stream(std::unique_ptr<Data> d) : d_(std::move(d)) {}
Stream::~Stream() = default;

std::unique_ptr<Stream> Stream::open(const QString& path, const QString& name, Cut* cut)
{
    auto d = std::make_unique<Data>();
    const auto refused = [&]() -> std::unique_ptr<Stream> {
        if (cut) *cut = d->sectors.cut();
        return nullptr;
    };
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::ReadOnly) || !d->sectors.open()) return refused();
    Sectors& sectors = d->sectors;

    std::uint32_t root = kNoSector, start = kNoSector, size = 0;
    bool found = false;
    const bool ok = each_entry(sectors, [&](const char* entry) {
        const std::optional<QString> n = entry_name(entry);
        if (!n) return false;
        if (entry[66] == 5) root = u32(entry + 116);
        if (entry[66] == 2 && !found && n->compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            start = u32(entry + 116);
            size = u32(entry + 120);
        }
        return true;
    });
    if (!ok || !found) return refused();
    d->size = size;

    if (size >= sectors.cutoff()) {
        d->unit = sectors.size();
        if (!chain(sectors, start, d->units)) return refused();
    } else {
        // 64-byte sectors inside the root entry's stream, chained by the
        // mini stream's own allocation table.
        d->mini = true;
        QByteArray sector(sectors.size(), '\0');
        std::vector<std::uint32_t> table_sectors, table;
        if (!chain(sectors, root, d->holders) || !chain(sectors, sectors.minifat(), table_sectors)) return refused();
        for (std::uint32_t s : table_sectors) {
            if (!sectors.read(s, sector)) return refused();
            for (int i = 0; i + 4 <= sector.size(); i += 4) table.push_back(u32(sector.constData() + i));
        }
        const std::uint32_t per = std::uint32_t(sectors.size() / 64);
        std::vector<bool> seen(table.size());
        for (std::uint32_t m = start; m < kNoSector && qint64(d->units.size()) * 64 < qint64(size); m = table[m]) {
            if (m >= table.size() || seen[m] || m / per >= d->holders.size()) return refused();
            seen[m] = true;
            d->units.push_back(m);
        }
    }
    // The chain holds the whole stream.
    if (qint64(d->units.size()) * d->unit < qint64(size)) return refused();
    return std::unique_ptr<Stream>(new Stream(std::move(d)));
}

qint64 Stream::size() const
{
    return d_->size;
}

bool Stream::read(qint64 at, char* to, qint64 n)
{
    if (at < 0 || n < 0 || at > d_->size || n > d_->size - at) return false;
    while (n > 0) {
        const std::size_t u = std::size_t(at / d_->unit);
        const qint64 in = at % d_->unit, take = std::min<qint64>(n, d_->unit - in);
        bool ok;
        if (!d_->mini) {
            ok = d_->sectors.read_in(d_->units[u], in, to, take);
        } else {
            const std::uint32_t m = d_->units[u], per = std::uint32_t(d_->sectors.size() / 64);
            ok = d_->sectors.read_in(d_->holders[m / per], qint64(m % per) * 64 + in, to, take);
        }
        if (!ok) return false;
        at += take, to += take, n -= take;
    }
    return true;
}

bool Stream::past_end() const
{
    return d_->sectors.past_end();
}

std::optional<QByteArray> stream(const QString& path, const QString& name, qint64 max_bytes, Cut* cut)
{
    const std::unique_ptr<Stream> s = Stream::open(path, name, cut);
    if (!s || s->size() > max_bytes) return std::nullopt;
    QByteArray out(qsizetype(s->size()), Qt::Uninitialized);
    if (!s->read(0, out.data(), s->size())) {
        if (cut) *cut = s->past_end() ? Cut::Sectors : Cut::None;
        return std::nullopt;
    }
    return out;
}

bool holds(const std::vector<QString>& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace compound_directory
