// A part of a package read as XML while it unpacks (the .xlsx reader's big
// parts: the sheets and the shared strings).
#pragma once

#include "platform/package/package.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xml_pull {

// A constant name of the file format: an element's name without the prefix
// a writer may give its namespace ("x:row" is a row).
inline std::string_view local_name(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The elements and texts of a part, pulled one by one from its bytes as they
// unpack: only the markup at hand is held, never the document. The document
// must be well-formed as far as its elements go (every element ended, in
// order); comments, processing instructions and a document type are passed
// over; the five named entities and character references are decoded, an
// unknown entity stays as it is written, and line ends read as LF. A
// character XML forbids (xml_chars.h), as it stands or as a reference in a
// text or an attribute, fails the document at its place.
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

    // Tells the document as no XML at the byte at (of the part) for a character it forbids; false.
    bool forbid(qint64 at, char32_t code);
    // Whether the references in raw (a text or attributes at hand) stand for characters XML allows;
    // forbids the document at the first that does not.
    bool references_allowed(std::string_view raw);
    bool stopped() const { return read_failed_ || forbidden_; }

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
    bool forbidden_ = false;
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

}  // namespace xml_pull
