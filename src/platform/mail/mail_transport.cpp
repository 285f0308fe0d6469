#include "platform/mail/mail_transport.h"

#include "platform/desktop/clock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace mail_transport {

namespace {

bool curl_ready()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

bool is_ipv6(const QString& host)
{
    in6_addr a;
    return inet_pton(AF_INET6, host.toLatin1().constData(), &a) == 1;
}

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

    // A parameter as the common mail programs write it beside the RFC 2231
    // form: encoded words in a quoted string, each on a line of its own where
    // the text needs several (a reader joins adjacent encoded words).
    void add_quoted_words(const QByteArray& attribute, const QString& value)
    {
        // A line holds a blank, attribute=" (first line), the word, and "; at the end.
        const int room = kEncodedLimit - 1 - int(attribute.size()) - 2 - 2;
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
            if (i + 1 == words.size()) piece += "\";";  // the RFC 2231 form follows
            if (!fresh_ && line_ + 1 + piece.size() > kEncodedLimit) fold();
            put(piece, true);
        }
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

// The header of one attachment part.
QByteArray attachment_fields(const QString& file_name)
{
    // Both forms of the name: RFC 2231, and the encoded words that readers
    // without RFC 2231 take (they would save the file as "part2").
    Field type("Content-Type");
    type.add("application/octet-stream;");
    type.add_quoted_words("name", file_name);
    type.add_parameter("name", file_name);
    Field disposition("Content-Disposition");
    disposition.add("attachment;");
    disposition.add_quoted_words("filename", file_name);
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

// ---- The SMTP session ---------------------------------------------------------------------
//
// libcurl opens the connection (TCP, SMTPS or STARTTLS, with its certificate
// and host name checks) and reads the greeting and the EHLO answer, driven
// through its multi interface so that the caller's message loop runs while it
// waits. Everything after that (the login, the envelope, the message, QUIT) is
// sent over that connection here, so that every step knows where it stands:
// above all whether the final "." has gone out, after which no answer means
// that the server may hold the mail.

struct Reply {
    int code = 0;             // 0: none came
    QList<QByteArray> lines;  // the text of each line, without its code
    QString text() const
    {
        QStringList parts;
        for (const QByteArray& l : lines) parts << QString::fromUtf8(l).trimmed();
        return QString::number(code) + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    }
};

int reply_code(const QByteArray& line)
{
    if (line.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    return line.left(3).toInt();
}

// The local address that the routes of this machine use towards an address
// (no packet leaves: a datagram socket only takes a route when it connects).
QString route_source(const QString& address)
{
    const QByteArray a = address.toLatin1();
    sockaddr_storage to{};
    socklen_t len = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
    if (inet_pton(AF_INET, a.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(9);
        len = sizeof *v4;
    } else if (inet_pton(AF_INET6, a.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(9);
        len = sizeof *v6;
    } else {
        return QString();
    }
    const int s = ::socket(to.ss_family, SOCK_DGRAM, 0);
    if (s < 0) return QString();
    QString out;
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    char text[INET6_ADDRSTRLEN] = {};
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), len) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&from), &from_len) == 0) {
        const void* where = from.ss_family == AF_INET6
                                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr)
                                : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&from)->sin_addr);
        if (inet_ntop(from.ss_family, where, text, sizeof text)) out = QString::fromLatin1(text);
    }
    ::close(s);
    return out;
}

// The greeting name before the connection exists: towards the server's
// address where the host is one, else along the default route (the
// session checks it against the connection's own address once it stands).
QString first_greeting_name(const QString& host, const QString& machine)
{
    QString local = route_source(host);
    if (local.isEmpty()) local = route_source(QStringLiteral("192.0.2.1"));
    if (local.isEmpty()) local = route_source(QStringLiteral("2001:db8::1"));
    if (local.isEmpty()) local = QStringLiteral("127.0.0.1");
    return greeting_name(machine, local);
}

// Whether a refusal is about the name this machine greeted the server with.
bool about_greeting(const Reply& reply)
{
    const QString t = reply.text().toLower();
    return (reply.code == 501 || reply.code == 504 || reply.code == 550 || reply.code == 554) &&
           (t.contains(QLatin1String("helo")) || t.contains(QLatin1String("ehlo")));
}

// Whether a refusal says that the server wants a login first.
bool wants_login(const Reply& reply)
{
    const QString t = reply.text();
    return reply.code == 530 || reply.code == 554 || t.contains(QRegularExpression(QStringLiteral("\\b5\\.7\\.\\d")));
}

enum class Tls { Implicit, Try };

class Session {
public:
    Session(const Server& server, Tls tls) : server_(server), tls_(tls) {}
    ~Session()
    {
        if (multi_ && curl_) curl_multi_remove_handle(multi_, curl_);
        if (curl_) curl_easy_cleanup(curl_);
        if (multi_) curl_multi_cleanup(multi_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Result run(const Message& message, const QByteArray& data, bool login, bool may_withhold)
    {
        if (!open()) return result_;
        result_.plain = !encrypted_;
        if (login && !encrypted_) {
            if (!may_withhold) {
                quit();
                return fail(Failure::TlsUnavailable, Reply{});
            }
            // A relay on this machine may take the mail without the login.
            login = false;
            withheld_ = true;
        }
        if (!check_greeting_name()) return result_;
        if (login && !authenticate()) return result_;
        if (!envelope(message, data.size())) return result_;
        if (!transfer(data)) return result_;
        quit();
        return result_;
    }

private:
    QString where() const
    {
        return QStringLiteral("“") + server_text(server_.host, server_.port) + QStringLiteral("”");
    }
    static QString bracketed(const Reply& reply)
    {
        return reply.code ? QStringLiteral("（") + reply.text() + QStringLiteral("）") : QString();
    }

    Result& fail(Failure failure, const Reply& reply, const QString& detail = QString())
    {
        result_.failure = failure;
        result_.smtp_code = reply.code;
        result_.reply = reply.code ? reply.text() : QString();
        const QString words = bracketed(reply);
        switch (failure) {
            case Failure::Timeout:
                result_.error = connected_
                                    ? QStringLiteral("邮件服务器") + where() + QStringLiteral("没有在规定时间内应答")
                                    : QStringLiteral("连接邮件服务器") + where() + QStringLiteral("超时");
                break;
            case Failure::TlsUnavailable:
                result_.error =
                    withheld_
                        ? QStringLiteral("邮件服务器") + where() +
                              QStringLiteral("要求登录，但没有提供加密连接（STARTTLS），邮箱密码不能明文发送") + words
                        : QStringLiteral("邮件服务器") + where() +
                              QStringLiteral("没有提供加密连接（STARTTLS），邮箱密码不能明文发送");
                break;
            case Failure::Login:
                result_.error = QStringLiteral("邮件服务器拒绝了邮箱用户名或密码") + words;
                break;
            case Failure::SenderRejected:
                result_.error = QStringLiteral("邮件服务器拒绝了发件人") + detail + words;
                break;
            case Failure::RecipientRejected:
                result_.error = QStringLiteral("邮件服务器拒绝了收件人“") + detail + QStringLiteral("”") + words;
                result_.address = detail;
                break;
            case Failure::TooLarge:
                result_.error = QStringLiteral("邮件超过了邮件服务器允许的大小") + words;
                break;
            case Failure::HostNameRefused:
                result_.error = QStringLiteral("邮件服务器不接受本机的名称“") + greeting_ + QStringLiteral("”") + words;
                break;
            case Failure::Unconfirmed:
                result_.error =
                    QStringLiteral("邮件服务器没有确认是否收到这封邮件，请先确认收件人是否已收到，再决定是否重发");
                break;
            case Failure::Connect:
                result_.error = detail;
                break;
            case Failure::Tls:
                result_.error = detail;
                break;
            default:
                result_.error = (detail.isEmpty() ? QStringLiteral("邮件没有发送成功") : detail) + words;
                break;
        }
        return result_;
    }

    // ---- waiting --------------------------------------------------------------------------

    void tick() const
    {
        if (server_.waiting) server_.waiting();
    }
    // Waits up to a short while for the socket, then lets the caller's loop run.
    void wait_for(bool write, const QDeadlineTimer& deadline)
    {
        curl_socket_t fd = CURL_SOCKET_BAD;
        curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &fd);
        const int ms = int(std::min<qint64>(50, std::max<qint64>(0, deadline.remainingTime())));
        pollfd p{int(fd), short(write ? POLLOUT : POLLIN), 0};
        ::poll(&p, fd == CURL_SOCKET_BAD ? 0 : 1, ms);  // without the socket, only the pause
        tick();
    }

    // ---- the connection (libcurl) ---------------------------------------------------------

    static int on_debug(CURL* handle, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* self = static_cast<Session*>(user);
        if (self->connected_) return 0;
        // Whether the exchange runs encrypted now: once libcurl has finished,
        // the connection is no longer the transfer's to ask.
        if (type == CURLINFO_HEADER_OUT || type == CURLINFO_HEADER_IN) self->encrypted_ = tls_in_use(handle);
        const QByteArray text(data, qsizetype(size));
        if (type == CURLINFO_HEADER_OUT) {
            // A new EHLO answer replaces the capabilities of the one before (STARTTLS).
            if (text.startsWith("EHLO") || text.startsWith("HELO")) self->capabilities_.clear();
            self->last_reply_ = Reply{};
        } else if (type == CURLINFO_HEADER_IN) {
            for (const QByteArray& line : text.split('\n')) {
                const QByteArray l = line.trimmed();
                const int code = reply_code(l);
                if (!code) continue;
                if (self->last_reply_.code != code) self->last_reply_ = Reply{code, {}};
                self->last_reply_.lines << l.mid(4);
                if (code == 250) self->capabilities_ << l.mid(4).toUpper();
            }
        }
        return 0;
    }

    bool open()
    {
        curl_ = curl_ready() ? curl_easy_init() : nullptr;
        multi_ = curl_ ? curl_multi_init() : nullptr;
        if (!multi_) {
            result_.failure = Failure::Setup;
            result_.error = QStringLiteral("邮件发送组件不能建立连接");
            return false;
        }
        const QString host = is_ipv6(server_.host) ? QLatin1Char('[') + server_.host + QLatin1Char(']') : server_.host;
        machine_ = machine_domain_name();
        greeting_ = first_greeting_name(server_.host, machine_);
        // The URL's path is the name libcurl greets with.
        const QByteArray url = (tls_ == Tls::Implicit ? QByteArray("smtps://") : QByteArray("smtp://")) +
                               host.toLatin1() + ":" + QByteArray::number(server_.port) + "/" +
                               greeting_.toLatin1().toPercentEncoding();
        curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#endif
        curl_easy_setopt(curl_, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errbuf_);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, on_debug);
        curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(server_.connect_timeout_s));
        curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(server_.connect_timeout_s));
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, long(3 * server_.connect_timeout_s));
        // Whether the connection ended up encrypted decides the login (run).
        curl_easy_setopt(curl_, CURLOPT_USE_SSL, long(tls_ == Tls::Implicit ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
        const QByteArray ca = QFile::encodeName(server_.ca_file);
        if (!ca.isEmpty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, ca.constData());

        curl_multi_add_handle(multi_, curl_);
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
            if (!running) break;
            curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
            tick();
        }
        CURLcode code = CURLE_FAILED_INIT;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left))
            if (m->msg == CURLMSG_DONE) code = m->data.result;
        connected_ = true;  // from here on the debug lines are this session's own
        curl_easy_setopt(curl_, CURLOPT_VERBOSE, 0L);
        if (code == CURLE_OK) return true;
        connected_ =
            code != CURLE_COULDNT_CONNECT && code != CURLE_COULDNT_RESOLVE_HOST && code != CURLE_OPERATION_TIMEDOUT;
        connection_failure(code);
        return false;
    }

    void connection_failure(CURLcode code)
    {
        const QString cause = QString::fromUtf8(errbuf_[0] ? errbuf_ : curl_easy_strerror(code));
        switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
                connected_ = false;
                fail(Failure::Connect, Reply{},
                     QStringLiteral("找不到邮件服务器“") + server_text(server_.host, server_.port) +
                         QStringLiteral("”"));
                return;
            case CURLE_COULDNT_CONNECT:
                connected_ = false;
                fail(Failure::Connect, Reply{}, QStringLiteral("无法连接邮件服务器") + where());
                return;
            case CURLE_OPERATION_TIMEDOUT:
                // Silent after the connection: the greeting or the encryption did not come.
                connected_ = last_reply_.code != 0;
                fail(Failure::Timeout, Reply{});
                return;
            case CURLE_USE_SSL_FAILED:
                fail(Failure::TlsUnavailable, Reply{});
                return;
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
                fail(Failure::Tls, Reply{}, certificate_text(code, cause));
                return;
            default:
                break;
        }
        if (about_greeting(last_reply_)) {
            fail(Failure::HostNameRefused, last_reply_);
            return;
        }
        fail(Failure::Other, last_reply_, QStringLiteral("邮件服务器") + where() + QStringLiteral("拒绝了连接"));
        if (!last_reply_.code) result_.error += QStringLiteral("（") + cause + QStringLiteral("）");
    }

    // What failed in the check of the server's certificate, and libcurl's words.
    QString certificate_text(CURLcode code, const QString& cause) const
    {
        long verify = 0;
        curl_easy_getinfo(curl_, CURLINFO_SSL_VERIFYRESULT, &verify);
        QString kind;
        switch (verify) {
            case 9:   // X509_V_ERR_CERT_NOT_YET_VALID
            case 10:  // X509_V_ERR_CERT_HAS_EXPIRED
                kind = QStringLiteral("证书已过期或尚未生效");
                break;
            case 2:   // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
            case 18:  // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
            case 19:  // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
            case 20:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
            case 21:  // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
                kind = QStringLiteral("证书的签发者不受信任");
                break;
            case 62:  // X509_V_ERR_HOSTNAME_MISMATCH
                kind = QStringLiteral("证书属于另一个主机名");
                break;
            default:
                if (code == CURLE_PEER_FAILED_VERIFICATION &&
                    (cause.contains(QLatin1String("subject name")) || cause.contains(QLatin1String("host name"))))
                    kind = QStringLiteral("证书属于另一个主机名");
                else if (code == CURLE_PEER_FAILED_VERIFICATION)
                    kind = QStringLiteral("证书未通过验证");
                else
                    kind = QStringLiteral("加密握手失败");
                break;
        }
        return QStringLiteral("邮件服务器") + where() + QStringLiteral("的加密连接无法验证：") + kind +
               QStringLiteral("（") + cause + QStringLiteral("）");
    }

    static bool tls_in_use(CURL* handle)
    {
        curl_tlssessioninfo* tls = nullptr;
        return curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
               tls->backend != CURLSSLBACKEND_NONE && tls->internals;
    }

    // ---- commands over the connection -----------------------------------------------------

    // false: the connection is gone or the time ran out.
    bool write_all(const QByteArray& bytes, const QDeadlineTimer& deadline)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            size_t n = 0;
            const CURLcode rc = curl_easy_send(curl_, bytes.constData() + done, size_t(bytes.size() - done), &n);
            if (rc == CURLE_AGAIN) {
                if (deadline.hasExpired()) return timed_out_ = true, false;
                wait_for(true, deadline);
                continue;
            }
            if (rc != CURLE_OK) return false;
            done += qsizetype(n);
        }
        return true;
    }

    // The next whole reply; code 0 when the connection went or the time ran out.
    Reply read_reply(const QDeadlineTimer& deadline)
    {
        Reply reply;
        for (;;) {
            const qsizetype end = in_.indexOf("\r\n");
            if (end >= 0) {
                const QByteArray line = in_.left(end);
                in_.remove(0, end + 2);
                const int code = reply_code(line);
                if (!code) continue;
                reply.lines << line.mid(4);
                if (line.size() == 3 || line[3] != '-') {
                    reply.code = code;
                    return reply;
                }
                continue;
            }
            char buffer[4096];
            size_t n = 0;
            const CURLcode rc = curl_easy_recv(curl_, buffer, sizeof buffer, &n);
            if (rc == CURLE_AGAIN) {
                if (deadline.hasExpired()) {
                    timed_out_ = true;
                    return Reply{};
                }
                wait_for(false, deadline);
                continue;
            }
            if (rc != CURLE_OK || n == 0) return Reply{};  // the server closed the connection
            in_.append(buffer, qsizetype(n));
            if (in_.size() > 1 << 20) return Reply{};  // no reply is that long
        }
    }

    Reply command(const QByteArray& line, int timeout_s)
    {
        timed_out_ = false;
        const QDeadlineTimer deadline(qint64(std::max(1, timeout_s)) * 1000);
        if (!write_all(line + "\r\n", deadline)) return Reply{};
        return read_reply(deadline);
    }

    // A step that got no answer: the time ran out or the connection went.
    Result& no_answer()
    {
        if (timed_out_) {
            quit();
            return fail(Failure::Timeout, Reply{});
        }
        return fail(Failure::Other, Reply{}, QStringLiteral("邮件服务器") + where() + QStringLiteral("中断了连接"));
    }

    // Ends the session politely, without waiting long for the answer; not at
    // all where the server is still busy with the message.
    void quit(bool wait_for_answer = true)
    {
        if (quit_sent_ || !curl_) return;
        quit_sent_ = true;
        const QDeadlineTimer deadline(qint64(std::min(10, std::max(1, server_.reply_timeout_s))) * 1000);
        if (write_all("QUIT\r\n", deadline) && wait_for_answer) read_reply(deadline);
    }

    bool offers(const QByteArray& capability) const
    {
        for (const QByteArray& c : capabilities_)
            if (c == capability || c.startsWith(capability + ' ')) return true;
        return false;
    }

    // The name libcurl greeted with stands for the local address the
    // connection got; where it does not, the greeting is given again.
    bool check_greeting_name()
    {
        char* ip = nullptr;
        curl_easy_getinfo(curl_, CURLINFO_LOCAL_IP, &ip);
        if (!ip || !*ip) return true;
        const QString right = greeting_name(machine_, QString::fromLatin1(ip));
        if (right == greeting_) return true;
        greeting_ = right;
        const Reply r = command("EHLO " + right.toLatin1(), server_.reply_timeout_s);
        if (r.code == 250) {
            capabilities_.clear();
            for (const QByteArray& l : r.lines) capabilities_ << l.toUpper();
            return true;
        }
        if (!r.code) return no_answer(), false;
        quit();
        fail(about_greeting(r) || r.code == 501 || r.code == 504 ? Failure::HostNameRefused : Failure::Other, r);
        return false;
    }

    bool authenticate()
    {
        const QByteArray user = server_.user.toUtf8();
        QByteArray password = server_.password.toUtf8();
        bool plain = true;
        for (const QByteArray& c : capabilities_)
            if (c.startsWith("AUTH ") || c.startsWith("AUTH="))
                plain = c.split(' ').contains("PLAIN") || !c.split(' ').contains("LOGIN");
        Reply r;
        if (plain) {
            QByteArray token = QByteArray(1, '\0') + user + QByteArray(1, '\0') + password;
            QByteArray line = "AUTH PLAIN " + token.toBase64();
            r = command(line, server_.reply_timeout_s);
            token.fill('\0');
            line.fill('\0');
        } else {
            r = command("AUTH LOGIN", server_.reply_timeout_s);
            if (r.code == 334) r = command(user.toBase64(), server_.reply_timeout_s);
            if (r.code == 334) {
                QByteArray line = password.toBase64();
                r = command(line, server_.reply_timeout_s);
                line.fill('\0');
            }
        }
        password.fill('\0');
        if (r.code == 235) return true;
        if (!r.code) return no_answer(), false;
        quit();
        // Any refusal for good ends the send: a repeated wrong password locks many accounts.
        fail(r.code >= 500 ? Failure::Login : Failure::Other, r, QStringLiteral("邮件服务器暂时不能登录"));
        return false;
    }

    bool refused(Failure kind, const Reply& r, const QString& detail = QString())
    {
        quit();
        if (about_greeting(r))
            fail(Failure::HostNameRefused, r);
        else if (withheld_ && wants_login(r))
            fail(Failure::TlsUnavailable, r);
        else if (r.code == 552)
            fail(Failure::TooLarge, r);
        else
            fail(kind, r, detail);
        return false;
    }

    bool envelope(const Message& message, qsizetype size)
    {
        QByteArray mail = "MAIL FROM:<" + message.from_address.toLatin1() + ">";
        if (offers("SIZE")) mail += " SIZE=" + QByteArray::number(size);
        Reply r = command(mail, server_.reply_timeout_s);
        if (!r.code) return no_answer(), false;
        if (r.code != 250) return refused(Failure::SenderRejected, r);
        for (const QString& a : message.to + message.cc) {
            r = command("RCPT TO:<" + a.toLatin1() + ">", server_.reply_timeout_s);
            if (!r.code) return no_answer(), false;
            if (r.code != 250 && r.code != 251) return refused(Failure::RecipientRejected, r, a);
        }
        return true;
    }

    bool transfer(const QByteArray& data)
    {
        Reply r = command("DATA", server_.reply_timeout_s);
        if (!r.code) return no_answer(), false;
        if (r.code != 354) return refused(Failure::Other, r, QStringLiteral("邮件服务器不接收这封邮件"));
        // Lines that begin with "." get a second one (RFC 5321 4.5.2).
        QByteArray body = data;
        if (body.startsWith('.')) body.prepend('.');
        body.replace("\r\n.", "\r\n..");
        if (!body.endsWith("\r\n")) body += "\r\n";
        timed_out_ = false;
        if (!write_all(body, QDeadlineTimer(qint64(std::max(1, server_.reply_timeout_s)) * 1000 + body.size() / 64)))
            return no_answer(), false;
        // From the final "." on, the server may hold the mail whatever happens next.
        const QDeadlineTimer deadline(qint64(std::max(1, server_.final_reply_timeout_s)) * 1000);
        if (!write_all(".\r\n", deadline) || !(r = read_reply(deadline)).code) {
            if (timed_out_) quit(false);
            fail(Failure::Unconfirmed, Reply{});
            return false;
        }
        if (r.code != 250) return refused(Failure::Other, r, QStringLiteral("邮件服务器拒绝了这封邮件"));
        return true;
    }

    const Server& server_;
    Tls tls_;
    CURL* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    char errbuf_[CURL_ERROR_SIZE] = {};
    Result result_;
    QString machine_;                 // this machine's domain name, empty without one
    QString greeting_;                // the name the session greeted the server with
    QList<QByteArray> capabilities_;  // the lines of the last EHLO answer, upper case
    Reply last_reply_;                // the last reply libcurl read while it connected
    QByteArray in_;
    bool connected_ = false;
    bool encrypted_ = false;  // the last exchange of the connection phase ran over TLS
    bool withheld_ = false;   // a login was configured but is not sent (plain relay on this machine)
    bool timed_out_ = false;
    bool quit_sent_ = false;
};

}  // namespace

QString greeting_name(const QString& machine_name, const QString& local_address)
{
    const QString name = machine_name.trimmed();
    if (name.contains(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.')) && valid_host(name) &&
        !name.toLower().startsWith(QLatin1String("localhost")))
        return name;
    QString a = local_address.trimmed();
    if (a.startsWith(QLatin1Char('['))) a = a.mid(1, a.size() - 2);
    a = a.section(QLatin1Char('%'), 0, 0);  // no zone in a literal
    if (is_ipv6(a)) {
        in6_addr six;
        inet_pton(AF_INET6, a.toLatin1().constData(), &six);
        // An IPv4 address that the connection shows in its IPv6 form is an IPv4 literal.
        if (IN6_IS_ADDR_V4MAPPED(&six)) return QLatin1Char('[') + a.section(QLatin1Char(':'), -1) + QLatin1Char(']');
        return QStringLiteral("[IPv6:") + a + QLatin1Char(']');
    }
    in_addr four;
    if (inet_pton(AF_INET, a.toLatin1().constData(), &four) == 1) return QLatin1Char('[') + a + QLatin1Char(']');
    return QStringLiteral("[127.0.0.1]");
}

QString machine_domain_name()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return QString();
    const QString short_name = QString::fromLatin1(name);
    if (short_name.contains(QLatin1Char('.'))) return short_name;
    // The canonical name of the machine (/etc/hosts or the resolver's domain).
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QString out;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname) out = QString::fromLatin1(found->ai_canonname);
        freeaddrinfo(found);
    }
    return out.contains(QLatin1Char('.')) && !out.toLower().startsWith(QLatin1String("localhost")) ? out : QString();
}

QString server_text(const QString& host, int port)
{
    return (is_ipv6(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') +
           QString::number(port);
}

bool available()
{
    if (!curl_ready()) return false;
    CURL* c = curl_easy_init();
    if (!c) return false;
    curl_easy_cleanup(c);
    return true;
}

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

QString header_text(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

bool is_loopback_host(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost")) return true;
    const QByteArray b = h.toLatin1();
    in_addr a4;
    if (inet_pton(AF_INET, b.constData(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6;
    if (inet_pton(AF_INET6, b.constData(), &a6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    return false;
}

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
        h = t.section(QLatin1Char(':'), 0, 0);
        p = t.section(QLatin1Char(':'), 1);
    }
    if (!valid_host(h)) return false;
    int n = default_port;
    if (!p.isNull()) {
        bool ok = false;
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

namespace {

// What no server can take: checked before a connection is opened.
std::optional<Result> refused_before(const Server& server, const Message& message)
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
    return std::nullopt;
}

}  // namespace

Result send(const Server& server, const Message& message)
{
    if (auto r = refused_before(server, message)) return *r;
    QString why;
    const QByteArray data = compose(message, wallclock::now(), &why);
    if (data.isEmpty()) {
        Result r;
        r.failure = Failure::Attachment;
        r.error = why;
        return r;
    }
    return send(server, message, data);
}

Result send(const Server& server, const Message& message, const QByteArray& composed)
{
    if (auto r = refused_before(server, message)) return *r;
    bool login = !server.user.isEmpty() || !server.password.isEmpty();
    const bool implicit = server.port == 465;
    Session session(server, implicit ? Tls::Implicit : Tls::Try);
    return session.run(message, composed, login, login && server.allow_plain_without_auth && !implicit);
}

}  // namespace mail_transport
