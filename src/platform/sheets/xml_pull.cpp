/*
 * Turns the bytes of a stream into start, end and text events, one for each call of next(). more()
 * slides a window of unread bytes (buf_ from pos_ to end_) along the stream, markup_end() finds
 * where the markup at pos_ stops, and decode() resolves references and line ends. The stack of
 * open names decides whether an end tag fits and whether the document is complete. What text() and
 * attribute() hand out may point into the window, so it must be used or copied before next() is
 * called again.
 */
#include "platform/sheets/xml_pull.h"

#include "platform/package/xml_chars.h"

#include <cstring>

namespace xml_pull {

// Moves the unread bytes to the front and reads one chunk behind them. This shifts or reallocates
// buf_, so views taken before the call are stale after it. consumed_ grows by what was dropped,
// which keeps consumed_ + pos_ the offset in the whole part.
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
    // A character XML forbids ends the document where it stands.
    if (const std::size_t bad = xml_chars::first_forbidden_byte(buf_.data() + end_, std::size_t(n));
        bad < std::size_t(n))
        return forbid(consumed_ + qint64(end_ + bad), char32_t(uchar(buf_[end_ + bad])));
    // end_ moves only after the check, so a chunk with a forbidden character never enters the
    // window.
    end_ += std::size_t(n);
    return true;
}

// at_end_ keeps more() from reading on; forbidden_ makes stopped() true, by which next() tells
// this false from a plain end of the part.
bool XmlPull::forbid(qint64 at, char32_t code)
{
    error_ = xml_chars::told({std::size_t(at), code});
    forbidden_ = true;
    at_end_ = true;
    return false;
}

// raw must be a view into buf_, because the reported place comes from the distance between the two
// pointers.
bool XmlPull::references_allowed(std::string_view raw)
{
    for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i + 1)) {
        // semi counts from the ampersand: for "&#38;" it is 4, and the 3 characters between are
        // "#38".
        const std::size_t semi = raw.substr(i, kMaxEntity).find(';');
        if (semi == std::string_view::npos) continue;
        const std::optional<char32_t> c = xml_chars::reference(raw.substr(i + 1, semi - 1));
        if (c && !xml_chars::allowed(*c)) return forbid(consumed_ + qint64(raw.data() + i - buf_.data()), *c);
    }
    return true;
}

namespace {

// Example: U+20AC takes the third branch and gives the bytes E2 82 AC.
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

// The character an entity (what lies between "&" and ";") stands for; 0 when
// it is none (a reference to a character XML forbids is told before).
char32_t entity_value(std::string_view e)
{
    if (e == "lt") return '<';
    if (e == "gt") return '>';
    if (e == "amp") return '&';
    if (e == "quot") return '"';
    if (e == "apos") return '\'';
    const std::optional<char32_t> c = xml_chars::reference(e);
    return c && xml_chars::allowed(*c) ? *c : 0;
}

}  // namespace

// after_cr_ outlives the call for texts, since a CR LF may be split between two pieces: "a" CR,
// then LF "b", gives "a" LF and "b".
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
                    // The loop's own step then moves past the semicolon.
                    i = semi;
                    // A CR written as a reference is no line end, so an LF right after it is kept.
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
        // Also reached by the LF just dropped, so CR LF LF still gives two line ends.
        after_cr_ = false;
    }
    if (!text) after_cr_ = false;
}

std::size_t XmlPull::markup_end(std::string_view& kind)
{
    const std::string_view at(buf_.data() + pos_, end_ - pos_);
    const auto starts = [&](std::string_view s) { return at.substr(0, s.size()) == s; };
    // Searches start behind the opener, so its own characters cannot close the markup. The result
    // is an index into buf_, not into at.
    const auto after = [&](std::string_view close, std::size_t from) {
        const std::size_t i = at.find(close, from);
        return i == std::string_view::npos ? i : pos_ + i + close.size();
    };
    // Too short yet to tell its kind.
    if (at.size() < 9 && !at_end_ && (at.size() < 2 || at[1] == '!' || at[1] == '?')) return std::string_view::npos;
    // Comments and character data also begin with "<!", so they are tried before the document
    // type.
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
        // A ">" inside the square brackets of the document type ends a declaration there, not the
        // document type itself.
        int nested = 0;
        for (std::size_t i = 2; i < at.size(); ++i) {
            if (at[i] == '[') ++nested;
            if (at[i] == ']') --nested;
            if (at[i] == '>' && nested <= 0) return pos_ + i + 1;
        }
        return std::string_view::npos;
    }
    kind = "tag";
    // A ">" within a quoted attribute value does not end the tag.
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
    // A self-closed element was told as Start by the last call; its End follows here without
    // reading anything, so callers see the same pair as for an element with separate tags.
    if (close_pending_) {
        close_pending_ = false;
        qname_ = std::move(open_.back());
        open_.pop_back();
        return End;
    }
    for (;;) {
        if (pos_ == end_ && !more()) {
            if (stopped()) return Failed;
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
                // An ampersand in the last 12 bytes may begin a reference that is not all here.
                // With "abc&am" at hand, "abc" is handed on and "&am" waits for more bytes.
                const std::size_t from = end_ - std::min(end_ - pos_, kMaxEntity);
                const char* amp = static_cast<const char*>(std::memchr(buf_.data() + from, '&', end_ - from));
                if (amp) stop = std::size_t(amp - buf_.data());
                if (stop == pos_) {
                    // The waiting reference is all there is. more() either adds bytes or sets
                    // at_end_, and then the branch above takes the rest, so this cannot loop
                    // forever.
                    if (!more() && stopped()) return Failed;
                    continue;
                }
            }
            const std::string_view raw(buf_.data() + pos_, stop - pos_);
            pos_ = stop;
            if (open_.empty()) continue;  // text around the document element is no content
            // Plain text is handed out straight from the window without a copy. After a CR it must
            // go through decode(), which may have to drop a leading LF.
            if (raw.find_first_of("&\r") == std::string_view::npos && !after_cr_) {
                text_ = raw;
            } else {
                if (!references_allowed(raw)) return Failed;
                decode(raw, text_buf_, true);
                text_ = text_buf_;
            }
            // A piece that was just the LF of a split CR LF decodes to nothing.
            if (text_.empty()) continue;
            return Text;
        }
        std::string_view kind;
        std::size_t stop = markup_end(kind);
        // Each round searches again from pos_, as more() has moved the bytes and an index found
        // earlier would no longer fit.
        while (stop == std::string_view::npos) {
            if (end_ - pos_ > kMaxMarkup) return fail(QStringLiteral("一个标记超过%1字节").arg(kMaxMarkup));
            const bool got = more();
            if (!got && stopped()) return Failed;
            // Tried once more even without new bytes: at_end_ now lets a markup shorter than 9
            // bytes be told by kind.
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
            // The opener takes 9 bytes and the closer 3, hence 12 off the size. References are not
            // decoded here.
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
        // Cuts the brackets and the slash of an end tag: an end tag "row" has 6 bytes, of which 3
        // remain from index 2.
        std::string_view inner = markup.substr(closing ? 2 : 1, markup.size() - (closing ? 3 : 2));
        const bool empty = !closing && !inner.empty() && inner.back() == '/';
        if (empty) inner.remove_suffix(1);
        const std::size_t name_end = inner.find_first_of(" \t\r\n");
        const std::string_view qname = inner.substr(0, name_end);
        if (qname.empty()) return fail(QStringLiteral("第%1字节：标记没有名称").arg(where));
        if (closing) {
            // Compared with the prefix included, unlike what name() returns.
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
        // Stays a view into the window, so attribute() works only until the next call of next().
        attrs_ = name_end == std::string_view::npos ? std::string_view() : inner.substr(name_end);
        // Checked here for the whole tag, since attribute() has no way to report a failure.
        if (!references_allowed(attrs_)) return Failed;
        close_pending_ = empty;
        return Start;
    }
}

// Searches from the first attribute on each call. A value without "&" is a view into the window; a
// decoded one lies in attr_buf_ and is overwritten by the next decoded value. Malformed attributes
// end the search as if the name were absent.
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

}  // namespace xml_pull
