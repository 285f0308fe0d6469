/*
 * Builds an e-mail as MIME bytes and hands it to an SMTP server through libcurl. send() drives the
 * rest: it checks the addresses and the host, has compose() build the complete message in memory,
 * picks a TLS mode and calls transfer(), which gives libcurl the bytes through the read_upload()
 * callback and turns its result into a Failure with a text for the user. The checks must come
 * first, because the header writers and the envelope turn addresses into bytes with toLatin1() and
 * do not check them again. Header lines go through Field, which counts line lengths and folds;
 * bodies and files go through base64_lines(). The state shared between calls is the one-time
 * libcurl initialisation in curl_ready().
 */
#include "platform/mail_transport.h"

#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace mail_transport {

namespace {

// The first caller initialises libcurl while callers on other threads wait in call_once, so no
// handle is created before the global setup is done. The outcome is kept for the life of the
// process: a failed initialisation is not tried again.
bool curl_ready()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// Takes the bare form only. A host in square brackets fails here, so parse_host() strips the
// brackets before asking and transfer() adds them again for the URL.
bool is_ipv6(const QString& host)
{
    in6_addr a;
    return inet_pton(AF_INET6, host.toLatin1().constData(), &a) == 1;
}

// A colon leaves IPv6 as the only reading. Any other host is limited to ASCII letters, digits,
// dot, hyphen and underscore, which keeps toLatin1() lossless in transfer() and keeps characters
// with a meaning in a URL, such as "/" or "@", out of it.
bool valid_host(const QString& host)
{
    if (host.isEmpty() || host.size() > 253) return false;
    if (host.contains(QLatin1Char(':'))) return is_ipv6(host);
    if (host.startsWith(QLatin1Char('.')) || host.startsWith(QLatin1Char('-'))) return false;
    for (QChar ch : host) {
        const ushort u = ch.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
        if (!ok) return false;
    }
    return !host.contains(QStringLiteral(".."));
}

// Control characters count as not printable, tab and DEL included, so a subject with a tab in it
// is sent as encoded words. An empty text passes.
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
        // The i++ steps over the second half of the pair, which the loop would otherwise take for
        // a character of its own.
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
    // The name and its colon already use up room on the first line: "Subject:" starts line_ at 8.
    // line_ counts from the last line end and leaves the CRLF itself out.
    explicit Field(const QByteArray& name) : text_(name + ':'), line_(int(text_.size())) {}

    // A piece on this line when it fits, else on the next.
    void add(const QByteArray& piece)
    {
        // An empty piece stands for one of several blanks in a row and is never folded, and fresh_
        // stays true after it. Without both conditions a fold could leave a line holding nothing
        // but blanks.
        if (!piece.isEmpty() && !fresh_ && line_ + 1 + piece.size() > limit()) fold();
        put(piece);
    }

    // The text as encoded words, each as long as its line allows and never
    // splitting a character.
    void add_words(const QString& value)
    {
        QByteArray chunk;
        // The fixed parts of an encoded word take 12 characters, the 12 that capacity() subtracts.
        auto word = [&] { return "=?UTF-8?B?" + chunk.toBase64() + "?="; };
        // The bytes an encoded word can hold after a blank on this line.
        auto capacity = [&] { return std::max(0, (std::min(kEncodedLimit - line_ - 1, 75) - 12) / 4 * 3); };
        for (const QByteArray& bytes : utf8_characters(value)) {
            if (chunk.size() + bytes.size() > capacity()) {
                // The chunk is written before the fold, so each word closes on its own line and
                // holds whole characters. Readers drop the blank between two neighbouring encoded
                // words, so the cut does not show in the decoded text.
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
        // Takes the section number from sections.size(), so a finished section has to be appended
        // before head() is called for the next one.
        auto head = [&] {
            return attribute + '*' + QByteArray::number(sections.size()) + "*=" + (sections.isEmpty() ? "UTF-8''" : "");
        };
        QByteArray section = head();
        // The length of the bare head. A section still at this length has no text yet and takes
        // its next character without a length check, so no empty section is written.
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

    // Whether every line stays within its limit.
    bool fits() const { return fits_; }
    QByteArray text() const { return text_ + "\r\n"; }

private:
    static constexpr int kLimit = 78;
    static constexpr int kEncodedLimit = 76;

    int limit() const { return encoded_ ? kEncodedLimit : kLimit; }
    void put(const QByteArray& piece, bool encoded = false)
    {
        text_ += ' ' + piece;
        // The order matters: encoded_ is updated before limit() is asked, so the line that
        // receives an encoded word is measured against 76 at once.
        line_ += 1 + int(piece.size());
        fresh_ = fresh_ && piece.isEmpty();
        encoded_ = encoded_ || encoded;
        fits_ = fits_ && line_ <= limit();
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
        // Backslashes are doubled before the quotes are escaped; the other way round, the
        // backslashes added for the quotes would be doubled as well.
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
    // The comma belongs to the address before it, so a fold falls after the comma and the next
    // line begins with an address.
    for (int i = 0; i < addresses.size(); ++i) f.add(addresses[i].toLatin1() + (i + 1 < addresses.size() ? "," : ""));
    return f.text();
}

// The header of one attachment part.
QByteArray attachment_fields(const QString& file_name)
{
    Field type("Content-Type");
    type.add("application/octet-stream;");
    type.add_parameter("name", file_name);
    Field disposition("Content-Disposition");
    disposition.add("attachment;");
    disposition.add_parameter("filename", file_name);
    return type.text() + "Content-Transfer-Encoding: base64\r\n" + disposition.text();
}

// A full line of 76 characters carries 57 bytes of data. Every line, the last short one too, ends
// in CRLF, which lets compose() put a boundary straight after the result. Empty data gives no line
// at all.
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
    // CRLF is reduced to LF first; otherwise the next step would turn its CR into a second LF and
    // one line end would become two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

// The count of bytes must be a multiple of 4, because the buffer is filled in 32-bit units and any
// remainder would stay uninitialised. The result has twice as many characters: 16 bytes give 32
// hex digits.
QByteArray random_hex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

// The state of one transfer, passed to read_upload() as its user pointer. It has to stay alive
// until curl_easy_perform() returns; transfer() keeps it on its stack and reads encrypted from it
// afterwards.
struct Upload {
    CURL* curl = nullptr;
    QByteArray data;
    qsizetype pos = 0;
    bool asked = false;      // whether the connection was looked at yet
    bool encrypted = false;  // whether the message went over TLS
};

// libcurl calls this repeatedly for the next stretch of the message. Once everything has been
// handed over, left is 0 and the returned 0 tells libcurl that the message is complete. TLS is
// looked up here because the connection is in use at this moment, whereas after the transfer it
// may be gone.
size_t read_upload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    if (!up->asked) {
        // The message is being sent: whatever TLS the connection has, it has it now.
        up->asked = true;
        curl_tlssessioninfo* tls = nullptr;
        up->encrypted = curl_easy_getinfo(up->curl, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
                        tls->backend != CURLSSLBACKEND_NONE && tls->internals;
    }
    const size_t room = size * count;
    const size_t left = size_t(up->data.size() - up->pos);
    const size_t n = left < room ? left : room;
    memcpy(buffer, up->data.constData() + up->pos, n);
    up->pos += qsizetype(n);
    return n;
}

// The result code decides where it is specific. A refused sender or recipient has no code of its
// own in the switch, so it is recognised by the start of libcurl's error text; errbuf must
// therefore be a terminated string, if only an empty one.
Failure failure_of(CURLcode code, const char* errbuf)
{
    switch (code) {
        case CURLE_OK:
            return Failure::None;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return Failure::Connect;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::Timeout;
        case CURLE_USE_SSL_FAILED:
            return Failure::TlsUnavailable;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
            return Failure::Tls;
        case CURLE_LOGIN_DENIED:
            return Failure::Login;
        default:
            break;
    }
    if (strncmp(errbuf, "RCPT failed", 11) == 0) return Failure::RecipientRejected;
    if (strncmp(errbuf, "MAIL failed", 11) == 0) return Failure::SenderRejected;
    return Failure::Other;
}

// What the user is told of a failure whose cause is known here; the
// library's own words, in brackets, where the cause is the server's or unknown.
QString failure_text(Failure failure, CURLcode code, const char* errbuf, const Server& server)
{
    const QString where =
        QStringLiteral("“") + server.host + QLatin1Char(':') + QString::number(server.port) + QStringLiteral("”");
    // libcurl may leave the buffer empty on an error, in which case its general text for the code
    // is used.
    const QString cause = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(code));
    switch (failure) {
        case Failure::Connect:
            return code == CURLE_COULDNT_RESOLVE_HOST
                       ? QStringLiteral("找不到邮件服务器“") + server.host + QStringLiteral("”")
                       : QStringLiteral("无法连接邮件服务器") + where;
        case Failure::Timeout:
            return QStringLiteral("连接邮件服务器") + where + QStringLiteral("超时");
        case Failure::TlsUnavailable:
            return QStringLiteral("邮件服务器") + where +
                   QStringLiteral("没有提供加密连接（STARTTLS），邮箱密码不能明文发送");
        case Failure::Tls:
            return QStringLiteral("邮件服务器") + where + QStringLiteral("的加密连接无法验证（证书或握手失败）");
        case Failure::Login:
            return QStringLiteral("邮件服务器拒绝了邮箱用户名或密码");
        case Failure::SenderRejected:
            return QStringLiteral("邮件服务器拒绝了发件人（") + cause + QStringLiteral("）");
        case Failure::RecipientRejected:
            return QStringLiteral("邮件服务器拒绝了收件人（") + cause + QStringLiteral("）");
        default:
            return QStringLiteral("邮件没有发送成功（") + cause + QStringLiteral("）");
    }
}

// Implicit speaks TLS from the first byte (smtps). The others start in plain SMTP: Required fails
// unless STARTTLS succeeds, Try goes on unencrypted when the server does not offer it, and None
// does not ask for it.
enum class Tls { Implicit, Required, Try, None };

// Makes one attempt on a handle of its own and does not retry. libcurl copies the strings it is
// given, but not the recipient list, the error buffer or the Upload, so these must outlive
// curl_easy_perform().
Result transfer(const Server& server, const Message& message, const QByteArray& data, Tls tls, bool login)
{
    Result r;
    CURL* c = curl_ready() ? curl_easy_init() : nullptr;
    if (!c) {
        r.failure = Failure::Setup;
        r.error = QStringLiteral("邮件发送组件不能建立连接");
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    // The colons of an IPv6 address would be confused with the one before the port, hence the
    // brackets in the URL.
    const QString host = is_ipv6(server.host) ? QLatin1Char('[') + server.host + QLatin1Char(']') : server.host;
    const QByteArray url = (tls == Tls::Implicit ? QByteArray("smtps://") : QByteArray("smtp://")) + host.toLatin1() +
                           ":" + QByteArray::number(server.port);
    const QByteArray from = "<" + message.from_address.toLatin1() + ">";
    curl_slist* rcpt = nullptr;
    for (const QString& a : message.to + message.cc)
        rcpt = curl_slist_append(rcpt, ("<" + a.toLatin1() + ">").constData());
    Upload up{c, data};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#endif
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // other threads are running.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(server.connect_timeout_s));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(server.timeout_s));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    // With the size known in advance, libcurl can announce it to a server that supports the SIZE
    // extension, which may then refuse a message that is too large before it is sent.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    switch (tls) {
        case Tls::Implicit:
        case Tls::Required:
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            break;
        case Tls::Try:
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
            break;
        case Tls::None:
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
            break;
    }
    // The certificate and the host name are checked in the Try mode too. A server that offers
    // STARTTLS with a certificate that fails the check ends the attempt with Failure::Tls, and
    // send() does not repeat that one without encryption.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = QFile::encodeName(server.ca_file);
    // Without a file of its own, the transfer uses the certificate store libcurl was set up with.
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    QByteArray user, password;
    if (login) {
        user = server.user.toUtf8();
        password = server.password.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode code = curl_easy_perform(c);
    long reply = 0;
    // The reply code belongs to the handle and must be read before the cleanup.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    curl_easy_cleanup(c);
    curl_slist_free_all(rcpt);
    password.fill('\0');

    r.failure = failure_of(code, errbuf);
    r.smtp_code = reply;
    // Only a message that was delivered can be marked as sent in plain. A successful transfer has
    // called read_upload() at least once, so up.encrypted has been set by then.
    r.plain = r.ok() && !up.encrypted;
    if (!r.ok()) r.error = failure_text(r.failure, code, errbuf, server);
    return r;
}

}  // namespace

// Shows that libcurl initialises and can create a handle; no connection is made.
bool available()
{
    if (!curl_ready()) return false;
    CURL* c = curl_easy_init();
    if (!c) return false;
    curl_easy_cleanup(c);
    return true;
}

// Accepts the plain ASCII form only: no quoted local part and no bracketed address literal as
// domain. A domain without a dot passes. Blanks, line breaks and angle brackets are refused, so
// the header and envelope code can write an accepted address between "<" and ">" as it is.
bool valid_address(const QString& address)
{
    if (address.isEmpty() || address.size() > 254) return false;
    const int at = int(address.indexOf(QLatin1Char('@')));
    if (at < 1 || at != address.lastIndexOf(QLatin1Char('@'))) return false;
    const QString local = address.left(at), domain = address.mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
        local.contains(QStringLiteral("..")))
        return false;
    static const QString forbidden = QStringLiteral("()<>[],;:\\\"@");
    for (QChar ch : local) {
        const ushort u = ch.unicode();
        if (u <= 0x20 || u >= 0x7F || forbidden.contains(ch)) return false;
    }
    if (domain.isEmpty()) return false;
    // Two dots in a row, or one at either end, give an empty label here and are refused with it.
    for (const QString& label : domain.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (QChar ch : label) {
            const ushort u = ch.unicode();
            if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-')) return false;
        }
    }
    return true;
}

// Nothing is put in place of a removed line break, so the words on either side of it run together.
// This keeps a value from starting a header line of its own.
QString header_text(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

// Judges the text alone and does not look names up: a name other than "localhost" gives false even
// if it resolves to this machine.
bool is_loopback_host(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost")) return true;
    const QByteArray b = h.toLatin1();
    in_addr a4;
    // The address arrives in network byte order; after ntohl() the top byte is the first number of
    // the dotted form, and the whole 127 block is loopback.
    if (inet_pton(AF_INET, b.constData(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6;
    if (inet_pton(AF_INET6, b.constData(), &a6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
        // An IPv4 address mapped into IPv6 sits in bytes 12 to 15, so byte 12 is its first number.
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    return false;
}

// host and port are written only on success, so after a false the caller's values are unchanged.
// The host comes back without brackets, the form valid_host() expects.
bool parse_host(const QString& text, int default_port, QString* host, int* port)
{
    const QString t = text.trimmed();
    QString h = t, p;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = int(t.indexOf(QLatin1Char(']')));
        if (close < 0) return false;
        h = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return false;
            p = rest.mid(1);
        }
        if (!is_ipv6(h)) return false;
    } else if (t.count(QLatin1Char(':')) == 1) {
        // Exactly one colon separates host and port. With more of them and no brackets, the whole
        // text stays in h, passes only as an IPv6 address and gets the default port.
        h = t.section(QLatin1Char(':'), 0, 0);
        p = t.section(QLatin1Char(':'), 1);
    }
    if (!valid_host(h)) return false;
    int n = default_port;
    // p is null as long as the text names no port, and then default_port applies. It has to pass
    // the range check below as well.
    if (!p.isNull()) {
        bool ok = false;
        // toInt() would also take a sign, so "host:+25" is turned away here. A number too large
        // for an int makes toInt() fail, and 70000 is caught by the range check.
        for (QChar ch : p)
            if (!ch.isDigit()) return false;
        n = p.toInt(&ok);
        if (!ok) return false;
    }
    if (n < 1 || n > 65535) return false;
    *host = h;
    *port = n;
    return true;
}

// Expects addresses that passed valid_address(). On success the result is never empty, since it
// holds at least the header, so send() can take empty as the sign of a failed attachment. The
// whole message, files included, is held in memory, with base64 adding about a third to their
// size.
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
    // With no attachment the text headers simply continue the message header, and no boundary is
    // needed.
    if (message.attachments.isEmpty()) return head + text_headers + "\r\n" + text_body;

    // The "=" is why the boundary is quoted in the header. No content line can be mistaken for a
    // delimiter: those start with "--", and the base64 alphabet used for the text and the files
    // has no hyphen.
    const QByteArray boundary = "=_quenvor_" + random_hex(12);
    QByteArray out = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" +
                     "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + text_headers + "\r\n" + text_body;
    for (const QString& path : message.attachments) {
        QFile f(path);
        // isFile() is asked first, so a directory or a named pipe is refused without being opened.
        // One unreadable file gives up the whole message.
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("附件“") + path + QStringLiteral("”无法读取");
            return QByteArray();
        }
        const QByteArray content = f.readAll();
        out += "--" + boundary + "\r\n";
        // The name as the MIME parameter form gives a text beyond ASCII
        // (RFC 2231): an encoded word may not stand in a quoted string, and
        // unquoted it is no valid parameter value.
        out += attachment_fields(header_text(QFileInfo(path).fileName())) + "\r\n";
        out += base64_lines(content);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// Everything that can fail locally is checked before a connection is opened. Recipients may stand
// in Cc alone, and each one in To and Cc has to be valid, or nothing is sent.
Result send(const Server& server, const Message& message)
{
    Result r;
    auto fail = [&](Failure f, const QString& why) {
        r.failure = f;
        r.error = why;
        return r;
    };
    if (!valid_address(message.from_address)) return fail(Failure::BadAddress, QStringLiteral("发件人邮箱地址不正确"));
    if (message.to.isEmpty() && message.cc.isEmpty()) return fail(Failure::NoRecipient, QStringLiteral("没有收件人"));
    for (const QString& a : message.to + message.cc)
        if (!valid_address(a))
            return fail(Failure::BadAddress,
                        QStringLiteral("收件人邮箱地址“") + header_text(a) + QStringLiteral("”不正确"));
    if (!valid_host(server.host) || server.port < 1 || server.port > 65535)
        return fail(Failure::BadHost,
                    QStringLiteral("邮件服务器地址“") + header_text(server.host) + QStringLiteral("”不正确"));

    QString why;
    const QByteArray data = compose(message, wallclock::now(), &why);
    if (data.isEmpty()) return fail(Failure::Attachment, why);

    // Either value alone counts as a login, so a password without a user name also demands
    // encryption.
    const bool login = !server.user.isEmpty() || !server.password.isEmpty();
    const bool implicit = server.port == 465;
    // Port 465 speaks TLS from the start, with or without a login. Elsewhere a login makes
    // STARTTLS mandatory, for example on 587, while a server without one, say on port 25, gets it
    // when it offers it.
    const Tls tls = implicit ? Tls::Implicit : (login ? Tls::Required : Tls::Try);
    r = transfer(server, message, data, tls, login);
    // The second attempt leaves out the login, so user name and password do not cross the
    // unencrypted connection. It runs only if the settings allow it, and it sends the same bytes,
    // so the Message-ID stays the same.
    if (r.failure == Failure::TlsUnavailable && server.allow_plain_without_auth && !implicit) {
        r = transfer(server, message, data, Tls::None, false);
    }
    return r;
}

}  // namespace mail_transport
