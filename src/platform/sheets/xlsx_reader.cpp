#include "platform/sheets/xlsx_reader.h"

#include "platform/sheets/number_format.h"
#include "platform/sheets/workbook_crypto.h"

#include <QFile>

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

namespace xlsx_reader {

namespace {

// A compound file, as an encrypted workbook (or an .xls one) is stored.
constexpr char kCompoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A constant name of the file format: an element's name without the prefix
// a writer may give its namespace ("x:row" is a row).
std::string_view local_name(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view local_name(const pugi::xml_node& n)
{
    return local_name(std::string_view(n.name()));
}

// The first child element of that name, and all of them.
pugi::xml_node el(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& n : parent.children())
        if (local_name(n) == name) return n;
    return pugi::xml_node();
}

std::vector<pugi::xml_node> els(const pugi::xml_node& parent, std::string_view name)
{
    std::vector<pugi::xml_node> out;
    for (const pugi::xml_node& n : parent.children())
        if (local_name(n) == name) out.push_back(n);
    return out;
}

QString part_name(const std::string& part)
{
    return QString::fromStdString(part);
}

QString not_xml(const std::string& part, const QString& why)
{
    return QStringLiteral("部件“%1”不是格式正确的XML（%2），文件已损坏").arg(part_name(part), why);
}

// What the XML library found wrong in a part, in the program's words.
QString xml_fault(pugi::xml_parse_status status)
{
    switch (status) {
        case pugi::status_no_document_element:
            return QStringLiteral("没有文档元素");
        case pugi::status_unrecognized_tag:
            return QStringLiteral("标记无法识别");
        case pugi::status_bad_pi:
            return QStringLiteral("文档声明或处理指令有误");
        case pugi::status_bad_comment:
            return QStringLiteral("注释有误");
        case pugi::status_bad_cdata:
            return QStringLiteral("字符数据段有误");
        case pugi::status_bad_doctype:
            return QStringLiteral("文档类型声明有误");
        case pugi::status_bad_pcdata:
            return QStringLiteral("文本有误");
        case pugi::status_bad_start_element:
            return QStringLiteral("开始标记有误");
        case pugi::status_bad_attribute:
            return QStringLiteral("属性有误");
        case pugi::status_bad_end_element:
            return QStringLiteral("结束标记有误");
        case pugi::status_end_element_mismatch:
            return QStringLiteral("元素的开始标记与结束标记不成对");
        case pugi::status_out_of_memory:
            return QStringLiteral("内存不足");
        default:
            return QStringLiteral("无法解析");
    }
}

// ---------------------------------------------------------------- XML read as it unpacks

// The elements and texts of a part, pulled one by one from its bytes as they
// unpack: only the markup at hand is held, never the document. The document
// must be well-formed as far as its elements go (every element ended, in
// order); comments, processing instructions and a document type are passed
// over; the five named entities and character references are decoded, an
// unknown entity stays as it is written, and line ends read as LF.
class XmlPull {
public:
    enum Event { Start, End, Text, Done, Failed };

    explicit XmlPull(package::Reader::Stream& in) : in_(in) {}

    Event next();

    // The name of the element of a Start or End, without its prefix.
    std::string_view name() const { return local_name(qname_); }
    // The attribute of that exact name of the element just started, decoded.
    std::optional<std::string_view> attribute(std::string_view wanted);
    // The piece of text of a Text event (a text may come in several pieces).
    std::string_view text() const { return text_; }
    // Why it failed: the part could not be read (read_failed), or is no well-formed XML.
    const QString& error() const { return error_; }
    bool read_failed() const { return read_failed_; }
    int depth() const { return int(open_.size()); }

private:
    // The longest markup (a tag, a comment, a section of character data) taken.
    static constexpr std::size_t kMaxMarkup = std::size_t(1) << 20;
    static constexpr std::size_t kChunk = std::size_t(256) << 10;
    // An entity or character reference is this long at most, "&" and ";" included.
    static constexpr std::size_t kMaxEntity = 12;
    static constexpr std::size_t kMaxDepth = 256;

    Event fail(const QString& why)
    {
        error_ = why;
        return Failed;
    }
    // Reads more bytes behind what is at hand; false at the end of the part or on failure.
    bool more();
    // The end of a markup from pos_ on: the index just past it, or npos while it is not all at hand.
    std::size_t markup_end(std::string_view& kind);
    void decode(std::string_view raw, std::string& out, bool text);

    package::Reader::Stream& in_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool at_end_ = false;
    bool read_failed_ = false;
    qint64 consumed_ = 0;  // bytes of the part before buf_[0]
    std::vector<std::string> open_;
    std::string qname_;
    std::string_view attrs_;
    bool close_pending_ = false;
    bool after_cr_ = false;
    std::string text_buf_, attr_buf_;
    std::string_view text_;
    QString error_;
};

bool XmlPull::more()
{
    if (at_end_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        consumed_ += qint64(pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (buf_.size() < end_ + kChunk) buf_.resize(end_ + kChunk);
    const qint64 n = in_.read(buf_.data() + end_, qint64(kChunk));
    if (n < 0) {
        error_ = in_.error();
        read_failed_ = true;
        at_end_ = true;
        return false;
    }
    if (n == 0) {
        at_end_ = true;
        return false;
    }
    end_ += std::size_t(n);
    return true;
}

namespace {

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character an entity (what lies between "&" and ";") stands for; 0 when it is none.
char32_t entity_value(std::string_view e)
{
    if (e == "lt") return '<';
    if (e == "gt") return '>';
    if (e == "amp") return '&';
    if (e == "quot") return '"';
    if (e == "apos") return '\'';
    if (e.size() < 2 || e[0] != '#') return 0;
    const bool hex = e[1] == 'x';
    const std::string_view digits = e.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    std::uint32_t v = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return 0;
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return char32_t(v);
}

}  // namespace

void XmlPull::decode(std::string_view raw, std::string& out, bool text)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char ch = raw[i];
        if (ch == '&') {
            const std::size_t semi = raw.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i < kMaxEntity) {
                if (const char32_t c = entity_value(raw.substr(i + 1, semi - i - 1))) {
                    append_utf8(out, c);
                    i = semi;
                    after_cr_ = false;
                    continue;
                }
            }
            out += ch;
        } else if (ch == '\r') {
            out += '\n';
            if (text) after_cr_ = true;
            continue;
        } else if (ch == '\n' && text && after_cr_) {
            // the LF of a CR LF, the CR already read as LF
        } else {
            out += ch;
        }
        after_cr_ = false;
    }
    if (!text) after_cr_ = false;
}

std::size_t XmlPull::markup_end(std::string_view& kind)
{
    const std::string_view at(buf_.data() + pos_, end_ - pos_);
    const auto starts = [&](std::string_view s) { return at.substr(0, s.size()) == s; };
    const auto after = [&](std::string_view close, std::size_t from) {
        const std::size_t i = at.find(close, from);
        return i == std::string_view::npos ? i : pos_ + i + close.size();
    };
    // Too short yet to tell its kind.
    if (at.size() < 9 && !at_end_ && (at.size() < 2 || at[1] == '!' || at[1] == '?')) return std::string_view::npos;
    if (starts("<!--")) {
        kind = "comment";
        return after("-->", 4);
    }
    if (starts("<![CDATA[")) {
        kind = "cdata";
        return after("]]>", 9);
    }
    if (starts("<?")) {
        kind = "pi";
        return after("?>", 2);
    }
    if (starts("<!")) {
        kind = "doctype";
        int nested = 0;
        for (std::size_t i = 2; i < at.size(); ++i) {
            if (at[i] == '[') ++nested;
            if (at[i] == ']') --nested;
            if (at[i] == '>' && nested <= 0) return pos_ + i + 1;
        }
        return std::string_view::npos;
    }
    kind = "tag";
    char quote = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        const char ch = at[i];
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '>') {
            return pos_ + i + 1;
        } else if (ch == '<') {
            return pos_ + i;  // no tag: told by the caller
        }
    }
    return std::string_view::npos;
}

XmlPull::Event XmlPull::next()
{
    if (close_pending_) {
        close_pending_ = false;
        qname_ = std::move(open_.back());
        open_.pop_back();
        return End;
    }
    for (;;) {
        if (pos_ == end_ && !more()) {
            if (read_failed_) return Failed;
            if (!open_.empty())
                return fail(QStringLiteral("元素“%1”没有结束").arg(QString::fromStdString(open_.back())));
            return Done;
        }
        if (buf_[pos_] != '<') {
            const char* lt = static_cast<const char*>(std::memchr(buf_.data() + pos_, '<', end_ - pos_));
            std::size_t stop;
            if (lt) {
                stop = std::size_t(lt - buf_.data());
            } else if (at_end_) {
                stop = end_;
            } else {
                // Hand on what is at hand, but never half an entity.
                stop = end_;
                const std::size_t from = end_ - std::min(end_ - pos_, kMaxEntity);
                const char* amp = static_cast<const char*>(std::memchr(buf_.data() + from, '&', end_ - from));
                if (amp) stop = std::size_t(amp - buf_.data());
                if (stop == pos_) {
                    if (!more() && read_failed_) return Failed;
                    continue;
                }
            }
            const std::string_view raw(buf_.data() + pos_, stop - pos_);
            pos_ = stop;
            if (open_.empty()) continue;  // text around the document element is no content
            if (raw.find_first_of("&\r") == std::string_view::npos && !after_cr_) {
                text_ = raw;
            } else {
                decode(raw, text_buf_, true);
                text_ = text_buf_;
            }
            if (text_.empty()) continue;
            return Text;
        }
        std::string_view kind;
        std::size_t stop = markup_end(kind);
        while (stop == std::string_view::npos) {
            if (end_ - pos_ > kMaxMarkup) return fail(QStringLiteral("一个标记超过%1字节").arg(kMaxMarkup));
            const bool got = more();
            if (!got && read_failed_) return Failed;
            stop = markup_end(kind);
            if (stop == std::string_view::npos && !got) return fail(QStringLiteral("文档在标记中间结束"));
        }
        const std::string_view markup(buf_.data() + pos_, stop - pos_);
        const qint64 where = consumed_ + qint64(pos_);
        pos_ = stop;
        if (kind == "comment" || kind == "pi" || kind == "doctype") continue;
        if (kind == "cdata") {
            if (open_.empty()) return fail(QStringLiteral("第%1字节：字符数据在文档元素之外").arg(where));
            std::string& out = text_buf_;
            out.clear();
            for (const char ch : markup.substr(9, markup.size() - 12)) {
                if (ch == '\r') {
                    out += '\n';
                    after_cr_ = true;
                    continue;
                }
                if (!(ch == '\n' && after_cr_)) out += ch;
                after_cr_ = false;
            }
            text_ = out;
            if (text_.empty()) continue;
            return Text;
        }
        after_cr_ = false;
        if (markup.back() != '>') return fail(QStringLiteral("第%1字节：标记没有结束").arg(where));
        const bool closing = markup.size() > 1 && markup[1] == '/';
        std::string_view inner = markup.substr(closing ? 2 : 1, markup.size() - (closing ? 3 : 2));
        const bool empty = !closing && !inner.empty() && inner.back() == '/';
        if (empty) inner.remove_suffix(1);
        const std::size_t name_end = inner.find_first_of(" \t\r\n");
        const std::string_view qname = inner.substr(0, name_end);
        if (qname.empty()) return fail(QStringLiteral("第%1字节：标记没有名称").arg(where));
        if (closing) {
            if (open_.empty() || open_.back() != qname)
                return fail(QStringLiteral("第%1字节：结束标记“%2”与开始标记不符")
                                .arg(where)
                                .arg(QString::fromUtf8(qname.data(), qsizetype(qname.size()))));
            qname_ = std::move(open_.back());
            open_.pop_back();
            return End;
        }
        if (open_.size() >= kMaxDepth) return fail(QStringLiteral("元素嵌套超过%1层").arg(kMaxDepth));
        open_.emplace_back(qname);
        qname_ = open_.back();
        attrs_ = name_end == std::string_view::npos ? std::string_view() : inner.substr(name_end);
        close_pending_ = empty;
        return Start;
    }
}

std::optional<std::string_view> XmlPull::attribute(std::string_view wanted)
{
    std::string_view rest = attrs_;
    for (;;) {
        const std::size_t n = rest.find_first_not_of(" \t\r\n");
        if (n == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(n);
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view name = rest.substr(0, eq);
        while (!name.empty() && std::strchr(" \t\r\n", name.back())) name.remove_suffix(1);
        rest.remove_prefix(eq + 1);
        const std::size_t q = rest.find_first_not_of(" \t\r\n");
        if (q == std::string_view::npos || (rest[q] != '"' && rest[q] != '\'')) return std::nullopt;
        const std::size_t close = rest.find(rest[q], q + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view value = rest.substr(q + 1, close - q - 1);
        rest.remove_prefix(close + 1);
        if (name != wanted) continue;
        if (value.find('&') == std::string_view::npos) return value;
        decode(value, attr_buf_, false);
        return std::string_view(attr_buf_);
    }
}

// ---------------------------------------------------------------- texts of cells

// Text of a string with the _xHHHH_ escapes of the file format decoded.
QString unescape(std::string_view raw)
{
    QString s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The bytes of a text gathered piece by piece. Past what a cell of
// sheet_grid::kMaxCellChars can take in any spelling (seven bytes stand for
// one character at most, as "_xHHHH_"), the pieces are only counted, so that
// a text too long is refused without being held.
class Gathered {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(7) * sheet_grid::kMaxCellChars + 64;

    void clear()
    {
        bytes_.clear();
        over_ = 0;
    }
    void add(std::string_view piece)
    {
        if (over_ == 0 && bytes_.size() + piece.size() <= kMaxBytes) {
            bytes_.append(piece);
            return;
        }
        if (over_ == 0) over_ = characters(bytes_);
        over_ += characters(piece);
    }
    // The text, or nullopt with why set when it is too long.
    std::optional<QString> text(QString& why) const
    {
        if (over_ > 0) {
            why = QStringLiteral("单元格有%1个字符，超过%2个").arg(over_).arg(sheet_grid::kMaxCellChars);
            return std::nullopt;
        }
        QString t = unescape(bytes_);
        why = sheet_grid::overlong(t);
        if (!why.isEmpty()) return std::nullopt;
        return t;
    }
    std::string_view bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty() && over_ == 0; }
    // Whether it holds nothing but XML blanks.
    bool blank() const { return over_ == 0 && bytes_.find_first_not_of(" \t\r\n") == std::string::npos; }

private:
    // The UTF-16 characters UTF-8 bytes make.
    static qint64 characters(std::string_view s)
    {
        qint64 n = 0;
        for (const char ch : s) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if ((b & 0xC0) != 0x80) ++n;
            if (b >= 0xF0) ++n;
        }
        return n;
    }
    std::string bytes_;
    qint64 over_ = 0;
};

// Which <t> of a string (an <si> or an <is>) hold its text: its own, and the
// first of each run (<r>). A phonetic run (<rPh>) holds a reading of the text,
// and the phonetic properties (<phoneticPr>) how to show it; neither is part
// of the text. Told each element that starts one or two levels below the
// string, in order, from the string's start on.
class StringText {
public:
    void start_string() { in_run_ = false; }
    // Whether the element of that name, starting so many levels below the string, is a <t> of its text.
    bool starts(int below, std::string_view name)
    {
        if (below == 1) {
            in_run_ = name == "r";
            return name == "t";
        }
        if (below != 2 || !in_run_ || name != "t") return false;
        in_run_ = false;
        return true;
    }

private:
    bool in_run_ = false;  // inside a run whose <t> has not come yet
};

// ---------------------------------------------------------------- numbers and references

// s without the XML blanks around it.
std::string_view xml_trimmed(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A whole decimal number of at most 18 digits (XML blanks around it allowed);
// nullopt for anything else.
std::optional<qint64> whole_number(std::string_view s)
{
    s = xml_trimmed(s);
    if (s.empty() || s.size() > 18) return std::nullopt;
    qint64 v = 0;
    for (const char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    return v;
}

// A cell reference "B7": its column (from 1) and row (from 1), each as
// written however large; nullopt when it is no reference.
struct Ref {
    qint64 column = 0, row = 0;
};

std::optional<Ref> parse_ref(std::string_view ref)
{
    Ref out;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        if (i >= 12) return std::nullopt;
        out.column = out.column * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0) return std::nullopt;
    const std::optional<qint64> row = whole_number(ref.substr(i));
    if (!row || *row < 1 || ref.substr(i).find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
    out.row = *row;
    return out;
}

QString view_text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// ---------------------------------------------------------------- parts and relationships

// A part's path from a relationship target, seen from the folder of the part
// that names it.
std::string resolve(const std::string& folder, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    // Folds "a/../b" and "./" as a package path does.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folder_of(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part)
{
    return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

struct Workbook::Data {
    std::unique_ptr<package::Reader> reader;
    std::vector<std::string> sheet_parts;
    QStringList shared;
    std::vector<number_format::Format> formats;  // what each cell format (the s of a cell) shows of a number
    bool base1904 = false;
};

Workbook::~Workbook() = default;

namespace {

struct Xml {
    pugi::xml_document doc;
    QString error;
};

// The part of that name: the part named so exactly, else one whose name
// differs in letter case alone, as the package format compares part names.
std::optional<qint64> find_part(const package::Reader& r, const std::string& part)
{
    if (const std::optional<qint64> exact = r.find(part)) return exact;
    return r.find(part, true);
}

// Reads and parses one small part whole; error names the part.
Xml parse_part(package::Reader& r, const std::string& part, bool required = true)
{
    Xml x;
    const std::optional<qint64> i = find_part(r, part);
    if (!i) {
        if (required) x.error = QStringLiteral("缺少部件“%1”").arg(part_name(part));
        return x;
    }
    const package::Part p = r.read(*i);
    if (!p) {
        x.error = p.error;
        return x;
    }
    const pugi::xml_parse_result res = x.doc.load_buffer(p.bytes.constData(), std::size_t(p.bytes.size()),
                                                         pugi::parse_default | pugi::parse_ws_pcdata);
    if (!res) x.error = not_xml(part, QStringLiteral("%1，第%2字节").arg(xml_fault(res.status)).arg(res.offset));
    return x;
}

// A big part opened to be read as it unpacks; error names the part.
std::unique_ptr<package::Reader::Stream> open_stream(package::Reader& r, const std::string& part, QString& error)
{
    const std::optional<qint64> i = find_part(r, part);
    if (!i) {
        error = QStringLiteral("缺少部件“%1”").arg(part_name(part));
        return nullptr;
    }
    return r.stream(*i, error);
}

// The relationships of a part: id → (type, target part).
std::map<std::string, std::pair<std::string, std::string>> relationships(const Xml& rels, const std::string& of)
{
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const pugi::xml_node& rel : els(el(rels.doc, "Relationships"), "Relationship")) {
        if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
        out[rel.attribute("Id").value()] = {rel.attribute("Type").value(),
                                            resolve(folder_of(of), rel.attribute("Target").value())};
    }
    return out;
}

// The texts of the shared strings part, read as it unpacks: each <si> its
// <t>, or the <t> of its runs; phonetic runs are no part of it.
QString read_shared_strings(package::Reader& r, const std::string& part, QStringList& out)
{
    QString error;
    const std::unique_ptr<package::Reader::Stream> in = open_stream(r, part, error);
    if (!in) return error;
    XmlPull xml(*in);
    bool root = false, in_si = false;
    int gather_depth = -1;  // the depth of the <t> whose text is gathered
    StringText string_text;
    Gathered item;
    qint64 chars = 0;
    for (;;) {
        const XmlPull::Event e = xml.next();
        if (e == XmlPull::Failed) return xml.read_failed() ? xml.error() : not_xml(part, xml.error());
        if (e == XmlPull::Done) return QString();
        const int depth = xml.depth();
        if (e == XmlPull::Start) {
            const std::string_view name = xml.name();
            if (depth == 1) {
                root = name == "sst";
            } else if (!root) {
            } else if (depth == 2) {
                in_si = name == "si";
                item.clear();
                string_text.start_string();
            } else if (in_si && (depth == 3 || depth == 4) && string_text.starts(depth - 2, name)) {
                gather_depth = depth;
            }
        } else if (e == XmlPull::Text) {
            if (depth == gather_depth) item.add(xml.text());
        } else if (e == XmlPull::End) {
            if (depth < gather_depth) gather_depth = -1;
            if (root && depth == 1 && xml.name() == "si") {
                QString why;
                std::optional<QString> text = item.text(why);
                if (!text) return QStringLiteral("第%1个共享字符串：%2").arg(out.size() + 1).arg(why);
                if (out.size() >= sheet_grid::kMaxCells) return sheet_grid::too_many_cells();
                chars += text->size();
                if (chars > sheet_grid::kMaxTableChars) return sheet_grid::too_much_shared_text();
                out << std::move(*text);
            }
        }
    }
}

}  // namespace

Workbook::Opened Workbook::open(const QString& path, package::Limits limits, workbook_crypto::Keys* keys)
{
    auto fail = [&](const QString& what) {
        return Opened{nullptr, sheet_grid::error_text(path, QString(), QString(), what)};
    };
    try {
        std::unique_ptr<package::Source> decrypted;
        {
            QFile f(path);
            const QByteArray signature(kCompoundFile, 8);
            const QByteArray start = f.open(QIODevice::ReadOnly) ? f.peek(8) : QByteArray();
            if (!start.isEmpty() && signature.startsWith(start)) {
                // An encrypted workbook is a compound file holding the package
                // encrypted, as its directory tells; a workbook of the .xls
                // format is one too.
                const workbook_crypto::Held held = workbook_crypto::held_by(path);
                if (held.holding == workbook_crypto::Holding::Cut)
                    return fail(QStringLiteral("文件不完整或已损坏（%1）").arg(held.what));
                if (held.holding == workbook_crypto::Holding::Damaged) return fail(held.what);
                if (held.holding == workbook_crypto::Holding::Xls)
                    return fail(QStringLiteral("不是.xlsx工作簿，而是按.xls工作簿的格式保存的文件"));
                workbook_crypto::Unlocked unlocked = workbook_crypto::unlock(path, keys);
                if (unlocked.refusal == workbook_crypto::Refusal::Cut)
                    return fail(QStringLiteral("文件不完整或已损坏（%1）").arg(unlocked.what));
                if (unlocked.refusal == workbook_crypto::Refusal::Damaged)
                    return fail(QStringLiteral("加密的工作簿已损坏（%1）").arg(unlocked.what));
                if (!unlocked.package) return fail(QStringLiteral("工作簿已用密码加密，无法读取"));
                decrypted = std::move(unlocked.package);
            }
        }
        const bool was_encrypted = bool(decrypted);
        package::Reader::Opened opened = decrypted ? package::Reader::open_source(std::move(decrypted), limits)
                                                   : package::Reader::open(path, limits);
        if (!opened.reader) {
            // A zip package that lacks its directory at the end was cut
            // short, and so was an encrypted one that cannot be read: told
            // alike, by the zip reader's cause.
            QFile f(path);
            if (was_encrypted || (f.open(QIODevice::ReadOnly) && f.peek(4) == QByteArray("PK\x03\x04")))
                return fail(QStringLiteral("文件不完整或已损坏（%1）")
                                .arg(opened.cause.isEmpty() ? opened.error : opened.cause));
            return fail(opened.error);
        }
        package::Reader& r = *opened.reader;

        std::unique_ptr<Workbook> wb(new Workbook);
        wb->path_ = path;
        wb->d_ = std::make_unique<Data>();

        // The workbook part: named by the package's relationships, else in its usual place.
        std::string workbook_part = "xl/workbook.xml";
        {
            const Xml rels = parse_part(r, "_rels/.rels", false);
            if (!rels.error.isEmpty()) return fail(rels.error);
            for (const auto& [id, rel] : relationships(rels, ""))
                if (ends_with(rel.first, "/officeDocument")) workbook_part = rel.second;
        }
        const Xml workbook = parse_part(r, workbook_part);
        if (!workbook.error.isEmpty()) return fail(workbook.error);
        const Xml wb_rels = parse_part(r, rels_of(workbook_part));
        if (!wb_rels.error.isEmpty()) return fail(wb_rels.error);
        const auto rels = relationships(wb_rels, workbook_part);

        const pugi::xml_node root = el(workbook.doc, "workbook");
        if (!root) return fail(QStringLiteral("部件“%1”中没有工作簿").arg(part_name(workbook_part)));
        const std::string_view date1904 = el(root, "workbookPr").attribute("date1904").value();
        wb->d_->base1904 = date1904 == "1" || date1904 == "true";
        for (const pugi::xml_node& sheet : els(el(root, "sheets"), "sheet")) {
            const QString name = QString::fromUtf8(sheet.attribute("name").value());
            // The relationship id, under whatever prefix the file gives its
            // namespace; a sheet without one (a macro sheet) has no part to read.
            std::string id;
            for (const pugi::xml_attribute& a : sheet.attributes())
                if (ends_with(a.name(), ":id")) id = a.value();
            if (id.empty()) continue;
            const auto it = rels.find(id);
            if (it == rels.end()) return fail(QStringLiteral("工作表“%1”没有对应的部件").arg(name));
            wb->names_ << name;
            wb->d_->sheet_parts.push_back(it->second.second);
        }

        // The shared strings and the styles are read where the package holds
        // them; named but missing, they read as none (the office programs
        // read such a workbook too), and a cell that needs one is refused.
        for (const auto& [id, rel] : rels) {
            const bool optional = ends_with(rel.first, "/sharedStrings") || ends_with(rel.first, "/styles");
            if (optional && !find_part(r, rel.second)) continue;
            if (ends_with(rel.first, "/sharedStrings")) {
                const QString error = read_shared_strings(r, rel.second, wb->d_->shared);
                if (!error.isEmpty()) return fail(error);
            } else if (ends_with(rel.first, "/styles")) {
                const Xml styles = parse_part(r, rel.second);
                if (!styles.error.isEmpty()) return fail(styles.error);
                const pugi::xml_node ss = el(styles.doc, "styleSheet");
                std::map<int, std::string_view> codes;
                for (const pugi::xml_node& f : els(el(ss, "numFmts"), "numFmt"))
                    codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
                // A code the workbook names for a number decides over its
                // built-in meaning; a workbook names no code page, and its
                // built-in formats are those of a Chinese one.
                for (const pugi::xml_node& xf : els(el(ss, "cellXfs"), "xf")) {
                    const int id = xf.attribute("numFmtId").as_int();
                    const auto code = codes.find(id);
                    wb->d_->formats.push_back(number_format::format_of(
                        id, code == codes.end() ? std::nullopt : std::optional<std::string_view>(code->second)));
                }
            }
        }
        wb->d_->reader = std::move(opened.reader);
        return {std::move(wb), QString()};
    } catch (const std::bad_alloc&) {
        return fail(sheet_grid::no_memory());
    } catch (const std::length_error&) {
        return fail(sheet_grid::no_memory());
    }
}

namespace {

// The grid of a sheet, built as its rows come: the first row that holds a
// cell is the header, every later one that holds a first value a record.
// The characters held, the header's and the row's at hand among them, are
// counted as each cell comes: a sheet can show one long shared string in
// every cell, which its file holds once but the grid as often as it is shown.
struct GridBuilder {
    sheet_grid::Grid& grid;
    std::vector<std::pair<int, QString>> row_cells;
    int first = -1, last = -1;
    int width = 0;
    qint64 header_chars = 0, row_chars = 0;

    // Takes a cell of the row at hand; false, taking nothing, when the grid
    // would hold more than sheet_grid::kMaxTableChars characters with it.
    bool add(int column, QString text)
    {
        if (header_chars + grid.rows.chars() + row_chars + text.size() > sheet_grid::kMaxTableChars) return false;
        row_chars += text.size();
        width = std::max(width, column + 1);
        row_cells.emplace_back(column, std::move(text));
        return true;
    }

    void end_row(int row)
    {
        if (row_cells.empty()) return;
        if (first < 0) first = row;
        last = row;
        const bool header = first == row;
        if (header) {
            grid.header.resize(row_cells.back().first + 1);
            for (auto& [c, text] : row_cells) grid.header[c] = std::move(text);
            header_chars = row_chars;
        } else if (row_cells.front().first == 0) {
            int next = 0;
            for (const auto& [c, text] : row_cells) {
                for (; next < c; ++next) grid.rows.add(QStringView());
                grid.rows.add(text);
                next = c + 1;
            }
            grid.rows.end_row();
        }
        row_cells.clear();
        row_chars = 0;
    }
};

}  // namespace

sheet_grid::Grid Workbook::read_sheet(int index)
{
    sheet_grid::Grid grid;
    if (index < 0 || index >= names_.size()) {
        grid.error = sheet_grid::error_text(path_, QString(), QString(),
                                            QStringLiteral("工作簿没有第%1张工作表").arg(index + 1));
        return grid;
    }
    const QString sheet = names_[index];
    auto fail = [&](const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path_, sheet, where, what);
        return grid;
    };
    try {
        const std::string& part = d_->sheet_parts[std::size_t(index)];
        QString error;
        const std::unique_ptr<package::Reader::Stream> in = open_stream(*d_->reader, part, error);
        if (!in) return fail(QString(), error);
        XmlPull xml(*in);
        GridBuilder built{grid, {}};

        // Where the walk stands: the document element a worksheet, inside its
        // (first) sheetData, a row, a cell.
        bool worksheet = false, sheet_data = false, sheet_data_seen = false, in_row = false, in_cell = false;
        int row = -1;     // the row (from 0) being read
        int column = -1;  // the column (from 0) of the cell before
        qint64 count = 0;
        // The cell being read.
        std::string type, style, ref;
        bool has_ref = false, has_v = false, has_is = false, formula = false;
        bool in_is = false;      // inside the cell's first <is>
        StringText string_text;  // of that <is>
        int gather_depth = -1;
        Gathered value, inline_text;
        Gathered* gathering = nullptr;
        const QString row_where = QStringLiteral("第%1行");

        for (;;) {
            const XmlPull::Event e = xml.next();
            if (e == XmlPull::Failed)
                return fail(QString(), xml.read_failed() ? xml.error() : not_xml(part, xml.error()));
            if (e == XmlPull::Done) break;
            const int depth = xml.depth();
            if (e == XmlPull::Text) {
                if (gathering && depth == gather_depth) gathering->add(xml.text());
                continue;
            }
            const std::string_view name = xml.name();
            if (e == XmlPull::Start) {
                if (depth == 1) {
                    worksheet = name == "worksheet";
                } else if (depth == 2) {
                    sheet_data = worksheet && name == "sheetData" && !sheet_data_seen;
                    sheet_data_seen = sheet_data_seen || sheet_data;
                } else if (depth == 3 && sheet_data && name == "row") {
                    in_row = true;
                    const std::optional<std::string_view> r = xml.attribute("r");
                    qint64 next = row + 1;
                    if (r) {
                        const std::optional<qint64> n = whole_number(*r);
                        if (!n || *n < 1) return fail(QString(), QStringLiteral("行号“%1”无效").arg(view_text(*r)));
                        if (*n > sheet_grid::kMaxRows) return fail(QString(), sheet_grid::too_long(*n));
                        next = *n - 1;
                    }
                    if (next <= row)
                        return fail(QString(),
                                    QStringLiteral("行号“%1”不大于上一行的行号%2").arg(next + 1).arg(row + 1));
                    if (next >= sheet_grid::kMaxRows) return fail(QString(), sheet_grid::too_long(next + 1));
                    row = int(next);
                    column = -1;
                } else if (depth == 4 && in_row && name == "c") {
                    in_cell = true;
                    const std::optional<std::string_view> r = xml.attribute("r");
                    has_ref = bool(r);
                    ref = r ? std::string(*r) : std::string();
                    const std::optional<std::string_view> t = xml.attribute("t");
                    type = t ? std::string(*t) : std::string();
                    const std::optional<std::string_view> s = xml.attribute("s");
                    style = s ? std::string(*s) : std::string();
                    has_v = has_is = in_is = formula = false;
                    value.clear();
                    inline_text.clear();
                } else if (depth == 5 && in_cell) {
                    in_is = false;
                    if (name == "v" && !has_v) {
                        has_v = true;
                        gathering = &value;
                        gather_depth = depth;
                    } else if (name == "f") {
                        formula = true;
                    } else if (name == "is" && !has_is) {
                        has_is = true;
                        in_is = true;
                        string_text.start_string();
                    }
                } else if ((depth == 6 || depth == 7) && in_cell && in_is && gather_depth < 0 &&
                           string_text.starts(depth - 5, name)) {
                    gathering = &inline_text;
                    gather_depth = depth;
                }
                continue;
            }
            // The end of an element: depth is that of its parent now.
            if (gathering && depth < gather_depth) {
                gathering = nullptr;
                gather_depth = -1;
            }
            if (depth == 1 && sheet_data && name == "sheetData") {
                sheet_data = false;
            } else if (depth == 2 && in_row && name == "row") {
                in_row = false;
                built.end_row(row);
            } else if (depth == 3 && in_cell && name == "c") {
                in_cell = false;
                int cc = column + 1;
                if (has_ref) {
                    const std::optional<Ref> at = parse_ref(ref);
                    if (!at)
                        return fail(row_where.arg(row + 1),
                                    QStringLiteral("单元格引用“%1”无效").arg(QString::fromStdString(ref)));
                    if (at->column > sheet_grid::kMaxColumns)
                        return fail(row_where.arg(row + 1), sheet_grid::too_wide(at->column));
                    if (at->row != row + 1)
                        return fail(row_where.arg(row + 1),
                                    QStringLiteral("单元格引用“%1”不在这一行").arg(QString::fromStdString(ref)));
                    if (at->column - 1 <= column)
                        return fail(
                            row_where.arg(row + 1),
                            QStringLiteral("单元格引用“%1”不在前一个单元格之后").arg(QString::fromStdString(ref)));
                    cc = int(at->column - 1);
                }
                if (cc >= sheet_grid::kMaxColumns) return fail(row_where.arg(row + 1), sheet_grid::too_wide(cc + 1));
                column = cc;
                const QString where = sheet_grid::cell_place(cc, row + 1);

                // A number, a truth value, an error, a day or a shared string
                // whose <v> is empty or holds XML blanks alone holds no
                // value, as one without <v>; a formula's text may be empty,
                // and an inline string's may be blanks.
                const bool valued = has_v && (type == "str" || (type == "inlineStr" ? !value.empty() : !value.blank()));
                QString text;
                QString why;
                if (type == "inlineStr" && (has_is || valued)) {
                    // Its text in <is>, or, as LibreOffice 4 wrote it, in <v>.
                    std::optional<QString> t = (has_is ? inline_text : value).text(why);
                    if (!t) return fail(where, why);
                    text = std::move(*t);
                } else if (type == "inlineStr") {
                    continue;  // no text: no cell
                } else if (formula && !valued) {
                    return fail(where, QStringLiteral("公式没有保存的结果，请在能计算公式的电子表格程序中"
                                                      "保存该工作簿后再导入"));
                } else if (!valued) {
                    continue;  // a cell with a format only
                } else if (type == "s") {
                    const std::optional<qint64> i = whole_number(value.bytes());
                    const QString written = view_text(value.bytes().substr(0, 40));
                    if (!i) return fail(where, QStringLiteral("共享字符串索引“%1”无效，文件已损坏").arg(written));
                    if (*i >= d_->shared.size())
                        return fail(where,
                                    QStringLiteral("共享字符串索引“%1”超出范围（共有%2个共享字符串），文件已损坏")
                                        .arg(written)
                                        .arg(d_->shared.size()));
                    text = d_->shared[qsizetype(*i)];
                } else if (type == "str" || type == "e") {
                    std::optional<QString> t = value.text(why);
                    if (!t) return fail(where, why);
                    text = std::move(*t);
                } else if (type == "b") {
                    text = xml_trimmed(value.bytes()) == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == "d") {
                    text = view_text(value.bytes()).left(10);
                } else {
                    // XML blanks around a number are no part of it; a "+"
                    // may stand before it, as before a double of the schema.
                    const std::string_view raw = xml_trimmed(value.bytes());
                    std::string_view digits = raw;
                    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '+' && digits[1] != '-')
                        digits.remove_prefix(1);
                    double number = 0;
                    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
                        return fail(where,
                                    QStringLiteral("单元格的内容“%1”不是数字").arg(view_text(raw.substr(0, 40))));
                    static const number_format::Format general;
                    const std::optional<qint64> s = whole_number(style);
                    const number_format::Format& format =
                        s && std::size_t(*s) < d_->formats.size() ? d_->formats[std::size_t(*s)] : general;
                    if (const std::optional<std::string>& own = format.texts.of(number)) {
                        text = QString::fromUtf8(own->data(), qsizetype(own->size()));
                    } else {
                        const std::optional<QString> shown =
                            sheet_grid::serial_text(number, format.shows, d_->base1904);
                        text = shown ? *shown : sheet_grid::number_text(number);
                    }
                }
                why = sheet_grid::overlong(text);
                if (!why.isEmpty()) return fail(where, why);
                if (++count > sheet_grid::kMaxCells) return fail(where, sheet_grid::too_many_cells());
                if (!built.add(cc, std::move(text))) return fail(where, sheet_grid::too_much_text());
            }
        }
        if (built.first < 0) return grid;

        // The used range starts at the first row that holds a cell, as a provider reads it.
        if (qint64(built.last - built.first + 1) * built.width > sheet_grid::kMaxCells)
            return fail(QString(), sheet_grid::too_many_cells());
        grid.header.resize(built.width);
        grid.rows.set_width(built.width);
        return grid;
    } catch (const std::bad_alloc&) {
        return fail(QString(), sheet_grid::no_memory());
    } catch (const std::length_error&) {
        return fail(QString(), sheet_grid::no_memory());
    }
}

}  // namespace xlsx_reader
