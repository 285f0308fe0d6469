// The message as it goes over the wire: header fields folded within their
// lines, texts outside ASCII as encoded words, an attachment's name as a
// plain parameter where it is ASCII, else as RFC 2231 parameter and as
// encoded words (attachment_fields tells which), the text and the
// attachments in base64.

#include "platform/mail/mime_message.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace mail_transport {

namespace {

bool printable_ascii(const QString& s)
{
    for (QChar ch : s)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) return false;
    return true;
}

// The characters of a text, each as its UTF-8 bytes (a surrogate pair is one).
QList<QByteArray> utf8_characters(const QString& value)
{
    QList<QByteArray> out;
    for (int i = 0; i < value.size(); ++i) {
        QString one = value.mid(i, 1);
        if (value.at(i).isHighSurrogate() && i + 1 < value.size()) one = value.mid(i++, 2);
        out << one.toUtf8();
    }
    return out;
}

// One header field, folded before a blank wherever the next piece would take
// its line past the limit: 78 characters (RFC 5322), 76 on a line that holds an
// encoded word (RFC 2047). Unfolding gives the pieces back with one blank
// between each two. A piece longer than a line (an address) stands whole on
// a line of its own.
class Field {
public:
    explicit Field(const QByteArray& name) : text_(name + ':'), line_(int(text_.size())) {}

    // A piece on this line when it fits, else on the next.
    void add(const QByteArray& piece)
    {
        if (!piece.isEmpty() && !fresh_ && line_ + 1 + piece.size() > limit()) fold();
        put(piece);
    }

    // The text as encoded words, each as long as its line allows and never
    // splitting a character.
    void add_words(const QString& value)
    {
        QByteArray chunk;
        auto word = [&] { return "=?UTF-8?B?" + chunk.toBase64() + "?="; };
        // The bytes an encoded word can hold after a blank on this line.
        auto capacity = [&] { return std::max(0, (std::min(kEncodedLimit - line_ - 1, 75) - 12) / 4 * 3); };
        for (const QByteArray& bytes : utf8_characters(value)) {
            if (chunk.size() + bytes.size() > capacity()) {
                if (!chunk.isEmpty()) {
                    put(word(), true);
                    chunk.clear();
                }
                if (!fresh_) fold();
            }
            chunk += bytes;
        }
        if (!chunk.isEmpty()) put(word(), true);
    }

    // A MIME parameter of any text as RFC 2231 gives it: UTF-8, percent-encoded,
    // and where it does not fit on a line of its own, cut between characters
    // into numbered sections, a line each; only the first names the charset.
    void add_parameter(const QByteArray& attribute, const QString& value)
    {
        QList<QByteArray> characters = utf8_characters(value);
        for (QByteArray& c : characters) c = c.toPercentEncoding();
        const QByteArray whole = attribute + "*=UTF-8''" + characters.join();
        if (1 + whole.size() <= kLimit) {
            add(whole);
            return;
        }
        QList<QByteArray> sections;
        auto head = [&] {
            return attribute + '*' + QByteArray::number(sections.size()) + "*=" + (sections.isEmpty() ? "UTF-8''" : "");
        };
        QByteArray section = head();
        qsizetype text_from = section.size();
        for (const QByteArray& c : characters) {
            // A blank before the section, its ";" after it.
            if (section.size() > text_from && 1 + section.size() + c.size() + 1 > kLimit) {
                sections << section;
                section = head();
                text_from = section.size();
            }
            section += c;
        }
        sections << section;
        for (int i = 0; i < sections.size(); ++i) add(i + 1 < sections.size() ? sections[i] + ';' : sections[i]);
    }

    // A parameter as older mail programs read it: encoded words in a quoted
    // string, each whole on a line of its own where the text needs several
    // (a reader joins adjacent encoded words).
    void add_quoted_words(const QByteArray& attribute, const QString& value)
    {
        // A line holds a blank, attribute=" (first line), the word and the closing quote.
        const int room = kEncodedLimit - 1 - int(attribute.size()) - 2 - 1;
        const int bytes = (room - 12) / 4 * 3;
        QList<QByteArray> words;
        QByteArray chunk;
        for (const QByteArray& c : utf8_characters(value)) {
            if (!chunk.isEmpty() && chunk.size() + c.size() > bytes) {
                words << chunk;
                chunk.clear();
            }
            chunk += c;
        }
        if (!chunk.isEmpty() || words.isEmpty()) words << chunk;
        for (int i = 0; i < words.size(); ++i) {
            QByteArray piece = "=?UTF-8?B?" + words[i].toBase64() + "?=";
            if (i == 0) piece = attribute + "=\"" + piece;
            if (i + 1 == words.size()) piece += '"';
            if (!fresh_ && line_ + 1 + piece.size() > kEncodedLimit) fold();
            put(piece, true);
        }
    }

    // Whether every line stays within its limit.
    bool fits() const { return fits_; }
    // Whether every line stays within the 998 characters a line may hold (RFC 5322).
    bool holds() const { return holds_; }
    QByteArray text() const { return text_ + "\r\n"; }

private:
    static constexpr int kLimit = 78;
    static constexpr int kEncodedLimit = 76;
    static constexpr int kMostOnALine = 998;

    int limit() const { return encoded_ ? kEncodedLimit : kLimit; }
    void put(const QByteArray& piece, bool encoded = false)
    {
        text_ += ' ' + piece;
        line_ += 1 + int(piece.size());
        fresh_ = fresh_ && piece.isEmpty();
        encoded_ = encoded_ || encoded;
        fits_ = fits_ && line_ <= limit();
        holds_ = holds_ && line_ <= kMostOnALine;
    }
    void fold()
    {
        text_ += "\r\n";
        line_ = 0;
        fresh_ = true;
        encoded_ = false;
    }

    QByteArray text_;
    int line_;
    bool fresh_ = true;     // no piece on this line yet
    bool encoded_ = false;  // an encoded word on this line
    bool fits_ = true;
    bool holds_ = true;
};

// A text field (Subject): as it is, folded at its blanks, where it is ASCII
// and so fits its lines; else as encoded words.
QByteArray text_field(const QByteArray& name, const QString& value)
{
    const QString v = header_text(value);
    if (printable_ascii(v)) {
        Field plain(name);
        for (const QString& word : v.split(QLatin1Char(' '))) plain.add(word.toLatin1());
        if (plain.fits()) return plain.text();
    }
    Field words(name);
    words.add_words(v);
    return words.text();
}

QByteArray mailbox_field(const QByteArray& name, const QString& display_name, const QString& address)
{
    Field f(name);
    const QString n = header_text(display_name).trimmed();
    if (n.isEmpty()) {
        f.add(address.toLatin1());
        return f.text();
    }
    // An ASCII name in quotes where it fits its line, else as encoded words.
    Field quoted = f;
    if (printable_ascii(n)) {
        QString q = n;
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted.add("\"" + q.toLatin1() + "\"");
    }
    if (printable_ascii(n) && quoted.fits())
        f = quoted;
    else
        f.add_words(n);
    f.add("<" + address.toLatin1() + ">");
    return f.text();
}

QByteArray address_field(const QByteArray& name, const QStringList& addresses)
{
    Field f(name);
    for (int i = 0; i < addresses.size(); ++i) f.add(addresses[i].toLatin1() + (i + 1 < addresses.size() ? "," : ""));
    return f.text();
}

// The header of one attachment part: its name once in each field, in the
// form the readers of that field know. A name in printable ASCII without
// quote or backslash is a plain quoted parameter, which every reader takes
// (one that decodes nothing saves the file under it); where it is too long
// for its line, Content-Type keeps it so on a longer line of its own (a
// reader that knows no other form, such as munpack, finds it there) and
// Content-Disposition carries the RFC 2231 sections. Any other name:
// Content-Type carries the encoded words that older mail programs take,
// Content-Disposition the RFC 2231 form. A name with a quote or backslash
// goes as RFC 2231 in both, since readers that decode the words end the name
// at its first quote and few know the escapes of a quoted string; so does a
// name with "=?", which readers that decode the words of a name decode in a
// quoted string and again inside the words: only the RFC 2231 form, which
// holds no words, brings it across as written. Two forms of one parameter in
// a field make readers take the wrong one, save the file twice or note a
// duplicate parameter.
QByteArray attachment_fields(const QString& file_name)
{
    const bool quotes = file_name.contains(QLatin1Char('"')) || file_name.contains(QLatin1Char('\\'));
    const bool like_words = file_name.contains(QLatin1String("=?"));
    Field type("Content-Type");
    type.add("application/octet-stream;");
    Field disposition("Content-Disposition");
    disposition.add("attachment;");
    if (printable_ascii(file_name) && !quotes && !like_words) {
        Field plain_type = type, plain_disposition = disposition;
        plain_type.add("name=\"" + file_name.toLatin1() + "\"");
        plain_disposition.add("filename=\"" + file_name.toLatin1() + "\"");
        if (plain_type.fits() && plain_disposition.fits())
            return plain_type.text() + "Content-Transfer-Encoding: base64\r\n" + plain_disposition.text();
        if (plain_type.holds()) {
            disposition.add_parameter("filename", file_name);
            return plain_type.text() + "Content-Transfer-Encoding: base64\r\n" + disposition.text();
        }
    }
    if (quotes || like_words)
        type.add_parameter("name", file_name);
    else
        type.add_quoted_words("name", file_name);
    disposition.add_parameter("filename", file_name);
    return type.text() + "Content-Transfer-Encoding: base64\r\n" + disposition.text();
}

QByteArray base64_lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (int i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray crlf_text(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

QByteArray random_hex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

}  // namespace

QString header_text(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

QByteArray compose(const Message& message, const QDateTime& date, QString* error)
{
    QByteArray head;
    head += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    head += mailbox_field("From", message.from_name, message.from_address);
    if (!message.to.isEmpty()) head += address_field("To", message.to);
    if (!message.cc.isEmpty()) head += address_field("Cc", message.cc);
    head += text_field("Subject", message.subject);
    const QString domain = message.from_address.section(QLatin1Char('@'), 1);
    head += "Message-ID: <" + random_hex(16) + "@" + (domain.isEmpty() ? QByteArray("localhost") : domain.toLatin1()) +
            ">\r\n";
    if (message.priority >= 1 && message.priority <= 5)
        head += "X-Priority: " + QByteArray::number(message.priority) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    const QByteArray text_headers = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
    const QByteArray text_body = base64_lines(crlf_text(message.body));
    if (message.attachments.isEmpty()) return head + text_headers + "\r\n" + text_body;

    const QByteArray boundary = "=_quenvor_" + random_hex(12);
    QByteArray out = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" +
                     "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + text_headers + "\r\n" + text_body;
    for (const QString& path : message.attachments) {
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("附件“") + path + QStringLiteral("”无法读取");
            return QByteArray();
        }
        const QByteArray content = f.readAll();
        out += "--" + boundary + "\r\n";
        out += attachment_fields(header_text(QFileInfo(path).fileName())) + "\r\n";
        out += base64_lines(content);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace mail_transport
