// The SMTP transport: the checks of addresses and hosts, the session over
// libcurl with its replies and the classification of what failed, and the
// send, tried at each of the server's addresses in turn.

#include "platform/mail/mail_transport.h"

#include "platform/desktop/clock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
// The text of an IPv4 or IPv6 address; empty for any other kind.
QString address_text(const sockaddr* a)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* where = a->sa_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    if ((a->sa_family != AF_INET && a->sa_family != AF_INET6) || !inet_ntop(a->sa_family, where, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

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
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), len) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&from), &from_len) == 0)
        out = address_text(reinterpret_cast<const sockaddr*>(&from));
    ::close(s);
    return out;
}

bool is_address(const QString& host)
{
    in_addr four;
    return is_ipv6(host) || inet_pton(AF_INET, host.toLatin1().constData(), &four) == 1;
}

// A host as a URL or a message writes it: an IPv6 address in brackets.
QString bracketed_host(const QString& host)
{
    return is_ipv6(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

// The server named in a message, in quotes.
QString quoted_server(const QString& host, int port)
{
    return QStringLiteral("“") + server_text(host, port) + QStringLiteral("”");
}

QString not_found_text(const QString& host, int port)
{
    return QStringLiteral("找不到邮件服务器") + quoted_server(host, port);
}

QString connect_timeout_text(const QString& host, int port)
{
    return QStringLiteral("连接邮件服务器") + quoted_server(host, port) + QStringLiteral("超时");
}

// Whether a refusal is about the name this machine greeted the server with.
bool about_greeting(const Reply& reply)
{
    const QString t = reply.text().toLower();
    return (reply.code == 501 || reply.code == 504 || reply.code == 550 || reply.code == 554) &&
           (t.contains(QLatin1String("helo")) || t.contains(QLatin1String("ehlo")));
}

// Whether a refusal names one of these words.
bool says(const Reply& reply, QLatin1String words)
{
    return reply.text().contains(words, Qt::CaseInsensitive);
}

// Whether a refusal may be for want of a login: the enhanced codes 5.7.0,
// 5.7.1 and 5.7.57 (access denied, no login), or words about authentication.
bool may_want_login(const Reply& reply)
{
    static const QRegularExpression enhanced(QStringLiteral("^5\\.7\\.(0|1|57)(\\s|$)"));
    static const QRegularExpression words(QStringLiteral("authenticat"), QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& line : reply.lines) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (enhanced.match(l).hasMatch() || l.contains(words)) return true;
    }
    return false;
}

// Whether a refusal of a recipient is about relaying, in the usual words of
// servers that pass on mail only for a session with a login: "relay"
// (Exim's "550 relay not permitted", "Relaying denied") or OpenSMTPD's
// "550 Invalid recipient: <…>", which it gives where no rule lets the
// session relay (and, in the same words, for an unknown address of its own
// domains). Not where an enhanced code 5.1.x says that the address itself is
// wrong ("550 5.1.1 … User unknown in relay recipient table").
bool about_relaying(const Reply& reply)
{
    static const QRegularExpression address_status(QStringLiteral("^5\\.1\\.\\d+(\\s|$)"));
    static const QRegularExpression words(QStringLiteral("\\brelay|\\binvalid recipient\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    bool about = false;
    for (const QByteArray& line : reply.lines) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (address_status.match(l).hasMatch()) return false;
        about = about || l.contains(words);
    }
    return about;
}

// Whether a refusal says that the server wants a login first: 530, or one
// that may be for want of a login and does not name the recipient's address
// as what it refuses (Postfix: "<…>: Recipient address rejected: …").
bool wants_login(const Reply& reply)
{
    if (reply.code == 530) return true;
    return !says(reply, QLatin1String("recipient address rejected")) && may_want_login(reply);
}

// The addresses of a host in the resolver's order (an address stands for
// itself); the caller's loop runs while the resolver works. Empty when the
// host has none, nullopt when the time ran out.
std::optional<QStringList> addresses_of(const QString& host, const QDeadlineTimer& deadline,
                                        const std::function<void()>& waiting)
{
    if (is_address(host)) return QStringList{host};
    struct Answer {
        std::mutex lock;
        bool done = false;
        QStringList addresses;
    };
    auto answer = std::make_shared<Answer>();
    // A resolver that takes longer than the send waits finishes on its own.
    std::thread([answer, name = host.toLatin1()] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        QStringList out;
        if (getaddrinfo(name.constData(), nullptr, &hints, &found) == 0) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                const QString text = address_text(a->ai_addr);
                if (!text.isEmpty() && !out.contains(text)) out << text;
            }
            freeaddrinfo(found);
        }
        const std::lock_guard<std::mutex> hold(answer->lock);
        answer->addresses = out;
        answer->done = true;
    }).detach();
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(answer->lock);
            if (answer->done) return answer->addresses;
        }
        if (deadline.hasExpired()) return std::nullopt;
        QThread::msleep(10);
        if (waiting) waiting();
    }
}

enum class Tls { Implicit, Try };

// One connection to one address of the server, and the mail over it.
class Session {
public:
    // address: the one of the server's addresses to connect to; connect_ms:
    // the time the connection may take.
    Session(const Server& server, Tls tls, const QString& address, qint64 connect_ms)
        : server_(server), tls_(tls), address_(address), connect_ms_(std::max<qint64>(1, connect_ms))
    {
    }
    ~Session()
    {
        if (multi_ && curl_) curl_multi_remove_handle(multi_, curl_);
        if (curl_) curl_easy_cleanup(curl_);
        if (multi_) curl_multi_cleanup(multi_);
        if (resolve_) curl_slist_free_all(resolve_);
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
        if (login) {
            const QList<QByteArray> methods = auth_methods();
            // A relay that offers no login takes the mail without one: the password stays here.
            if (methods.isEmpty())
                unoffered_ = true;
            else if (!authenticate(methods))
                return result_;
        }
        if (!envelope(message, data.size())) return result_;
        if (!transfer(data)) return result_;
        quit();
        return result_;
    }

    // Whether the attempt ended before a connection to the address stood,
    // so that the next address of the server may be tried.
    bool unreached() const
    {
        return (result_.failure == Failure::Connect || result_.failure == Failure::Timeout) && !connected_;
    }

private:
    QString where() const { return quoted_server(server_.host, server_.port); }
    // The wait for the answer to QUIT: short, as a server may have gone.
    QDeadlineTimer quit_deadline() const
    {
        return QDeadlineTimer(qint64(std::min(10, std::max(1, server_.reply_timeout_s))) * 1000);
    }
    static QString bracketed(const Reply& reply)
    {
        return reply.code ? QStringLiteral("（") + reply.text() + QStringLiteral("）") : QString();
    }

    Result& fail(Failure failure, const Reply& reply, const QString& detail = QString())
    {
        result_.failure = failure;
        // What may pass at the next attempt: a 4xx answer, and without an
        // answer a connection that failed, went or kept silent before the
        // final "." (a 5xx answer is the same the next time).
        result_.transient = reply.code ? reply.code / 100 == 4
                                       : failure == Failure::Connect || failure == Failure::Timeout ||
                                             (failure == Failure::Other && connected_);
        result_.smtp_code = reply.code;
        result_.reply = reply.code ? reply.text() : QString();
        const QString words = bracketed(reply);
        switch (failure) {
            case Failure::Timeout:
                result_.error = connected_
                                    ? QStringLiteral("邮件服务器") + where() + QStringLiteral("没有在规定时间内应答")
                                    : connect_timeout_text(server_.host, server_.port);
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
            case Failure::LoginMethod:
                result_.error =
                    QStringLiteral("邮件服务器不提供本程序支持的登录方式（") + detail + QStringLiteral("）");
                break;
            case Failure::LoginRequired:
                result_.error = QStringLiteral("邮件服务器") + where() +
                                (unoffered_ ? QStringLiteral("要求登录，但没有提供登录方式（AUTH）")
                                            : QStringLiteral("要求登录，请设置邮箱用户名和密码")) +
                                words;
                break;
            case Failure::SenderRejected:
                result_.error = QStringLiteral("邮件服务器拒绝了发件人“") + detail + QStringLiteral("”") + words;
                break;
            case Failure::ClientRejected:
                result_.error = QStringLiteral("邮件服务器") + where() + QStringLiteral("拒绝了本机“") + greeting_ +
                                QStringLiteral("”") + words;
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
            self->last_sent_ = text.left(4).toUpper();
            self->last_reply_ = Reply{};
        } else if (type == CURLINFO_HEADER_IN) {
            for (const QByteArray& line : text.split('\n')) {
                const QByteArray l = line.trimmed();
                const int code = reply_code(l);
                if (!code) continue;
                if (self->last_reply_.code != code) self->last_reply_ = Reply{code, {}};
                self->last_reply_.lines << l.mid(4);
                if (code == 250) self->capabilities_ << l.mid(4).toUpper();
                // libcurl gives up after a refused HELO (the one after a refused
                // EHLO) and closes the connection without a word: the session
                // ends with QUIT all the same, where the link is plain.
                // A refused greeting of the server (a 554 banner) likewise.
                const bool last_line = l.size() == 3 || l[3] != '-';
                const bool gives_up = self->last_sent_ == "HELO" || self->last_sent_.isEmpty();
                if (last_line && code / 100 != 2 && gives_up && !self->encrypted_) self->quit_plain();
            }
        }
        return 0;
    }

    // QUIT on the plain socket libcurl is about to close, and its answer
    // awaited a short while (a server reads no command after the connection went).
    void quit_plain()
    {
        if (quit_sent_ || socket_ == CURL_SOCKET_BAD) return;
        quit_sent_ = true;
        if (::send(socket_, "QUIT\r\n", 6, MSG_NOSIGNAL) != 6) return;
        const QDeadlineTimer deadline = quit_deadline();
        QByteArray answer;
        while (!answer.contains('\n') && !deadline.hasExpired()) {
            pollfd p{int(socket_), POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[512];
                const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) return;
                answer.append(buffer, qsizetype(n));
            }
            tick();
        }
    }

    static int on_socket(void* user, curl_socket_t fd, curlsocktype)
    {
        static_cast<Session*>(user)->socket_ = fd;
        return CURL_SOCKOPT_OK;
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
        const QString host = bracketed_host(server_.host);
        // A server named by host name is reached at the address the name was
        // resolved to, so that the greeting can name the local address of
        // the route there; the certificate is still checked for the name.
        if (!is_address(server_.host)) {
            const QString a = bracketed_host(address_);
            resolve_ = curl_slist_append(
                nullptr, (server_.host + QLatin1Char(':') + QString::number(server_.port) + QLatin1Char(':') + a)
                             .toLatin1()
                             .constData());
            curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolve_);
        }
        QString local = route_source(address_);
        if (local.isEmpty()) local = address_;
        greeting_ = greeting_name(local);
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
        curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, on_socket);
        curl_easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, long(connect_ms_));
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
                fail(Failure::Connect, Reply{}, not_found_text(server_.host, server_.port));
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
                // A handshake that broke off before any certificate was checked may pass the next time.
                result_.transient = code == CURLE_SSL_CONNECT_ERROR && verify_result() == 0;
                return;
            default:
                break;
        }
        // Any refusal for good of EHLO (and of the HELO after it) is about the name.
        const bool greeting = last_sent_ == "EHLO" || last_sent_ == "HELO";
        if ((greeting && last_reply_.code / 100 == 5) || about_greeting(last_reply_)) {
            fail(Failure::HostNameRefused, last_reply_);
            return;
        }
        fail(Failure::Other, last_reply_, QStringLiteral("邮件服务器") + where() + QStringLiteral("拒绝了连接"));
        if (!last_reply_.code) result_.error += QStringLiteral("（") + cause + QStringLiteral("）");
    }

    // What failed in the check of the server's certificate, and libcurl's words.
    long verify_result() const
    {
        long verify = 0;
        curl_easy_getinfo(curl_, CURLINFO_SSL_VERIFYRESULT, &verify);
        return verify;
    }
    QString certificate_text(CURLcode code, const QString& cause) const
    {
        const long verify = verify_result();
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
                else if (code == CURLE_SSL_CONNECT_ERROR)
                    return handshake_text(cause);
                else
                    kind = QStringLiteral("加密握手失败");
                break;
        }
        return QStringLiteral("邮件服务器") + where() + QStringLiteral("的加密连接无法验证：") + kind +
               QStringLiteral("（") + cause + QStringLiteral("）");
    }

    // A handshake that broke off with no certificate that failed its check:
    // the server's failure to set up the encrypted link, told as the server
    // breaking it off where it sent an alert of its own (OpenSSL's "tlsv1
    // alert internal error", "sslv3 alert handshake failure").
    QString handshake_text(const QString& cause) const
    {
        static const QRegularExpression alert(QStringLiteral("\\b(ssl|tls)v\\d+ alert\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        return QStringLiteral("邮件服务器") + where() + QStringLiteral("未能建立加密连接：") +
               (cause.contains(alert) ? QStringLiteral("服务器中止了加密握手") : QStringLiteral("加密握手失败")) +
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
        const QDeadlineTimer deadline = quit_deadline();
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
        const QString right = greeting_name(QString::fromLatin1(ip));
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
        fail(r.code / 100 == 5 ? Failure::HostNameRefused : Failure::Other, r);
        return false;
    }

    // The login methods the last EHLO answer offers ("AUTH CRAM-MD5 PLAIN", or
    // the old form "AUTH=LOGIN"), upper case, each once.
    QList<QByteArray> auth_methods() const
    {
        QList<QByteArray> methods;
        for (const QByteArray& c : capabilities_) {
            if (!c.startsWith("AUTH ") && !c.startsWith("AUTH=")) continue;
            for (const QByteArray& m : c.mid(5).split(' '))
                if (!m.trimmed().isEmpty() && !methods.contains(m.trimmed())) methods << m.trimmed();
        }
        return methods;
    }

    // RFC 2195: the user name and the hex HMAC-MD5 of the server's challenge
    // keyed with the password; empty when the challenge is no base64.
    static QByteArray cram_md5_answer(const QByteArray& user, const QByteArray& password, const QByteArray& reply)
    {
        const auto decoded = QByteArray::fromBase64Encoding(reply.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return QByteArray();
        const QByteArray& challenge = decoded.decoded;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!HMAC(EVP_md5(), password.constData(), int(password.size()),
                  reinterpret_cast<const unsigned char*>(challenge.constData()), size_t(challenge.size()), digest,
                  &size))
            return QByteArray();
        const QByteArray answer = user + ' ' + QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
        OPENSSL_cleanse(digest, sizeof digest);
        return answer.toBase64();
    }

    // One login, by one method: PLAIN or LOGIN where the server offers one,
    // else CRAM-MD5. The link is encrypted and its certificate checked before
    // any login, so PLAIN and LOGIN keep the password as safe, and every store
    // of passwords can check them; CRAM-MD5 needs the password itself on the
    // server, and one that keeps only hashes refuses it however right the
    // password. No other method follows a refusal: the server counts each.
    bool authenticate(const QList<QByteArray>& methods)
    {
        const QByteArray user = server_.user.toUtf8();
        QByteArray password = server_.password.toUtf8();
        Reply r;
        if (methods.contains("PLAIN")) {
            QByteArray token = QByteArray(1, '\0') + user + QByteArray(1, '\0') + password;
            QByteArray line = "AUTH PLAIN " + token.toBase64();
            r = command(line, server_.reply_timeout_s);
            token.fill('\0');
            line.fill('\0');
        } else if (methods.contains("LOGIN")) {
            r = command("AUTH LOGIN", server_.reply_timeout_s);
            if (r.code == 334) r = command(user.toBase64(), server_.reply_timeout_s);
            if (r.code == 334) {
                QByteArray line = password.toBase64();
                r = command(line, server_.reply_timeout_s);
                line.fill('\0');
            }
        } else if (methods.contains("CRAM-MD5")) {
            r = command("AUTH CRAM-MD5", server_.reply_timeout_s);
            if (r.code == 334) {
                QByteArray answer = cram_md5_answer(user, password, r.lines.value(0));
                r = command(answer.isEmpty() ? QByteArray("*") : answer, server_.reply_timeout_s);
                answer.fill('\0');
            }
        } else {
            password.fill('\0');
            quit();
            QStringList offered;
            for (const QByteArray& m : methods) offered << QString::fromLatin1(m);
            fail(Failure::LoginMethod, Reply{}, header_text(offered.join(QLatin1Char(' '))));
            return false;
        }
        password.fill('\0');
        if (r.code == 235) return logged_in_ = true;
        if (!r.code) return no_answer(), false;
        quit();
        // Any refusal for good ends the send: a repeated wrong password locks many accounts.
        fail(r.code >= 500 ? Failure::Login : Failure::Other, r, QStringLiteral("邮件服务器暂时不能登录"));
        return false;
    }

    // A refusal told as what it names: the greeting, this machine, the sender,
    // a login that was not made (only before the message went: a refusal of
    // the message itself is its own), the size, else the step's own kind.
    bool refused(Failure kind, const Reply& r, const QString& detail, bool before_message = true)
    {
        quit();
        if (about_greeting(r))
            fail(Failure::HostNameRefused, r);
        else if (says(r, QLatin1String("client host rejected")))
            fail(Failure::ClientRejected, r);
        else if (says(r, QLatin1String("sender address rejected")))
            fail(Failure::SenderRejected, r, sender_);
        else if (before_message && !logged_in_ && wants_login(r))
            fail(withheld_ ? Failure::TlsUnavailable : Failure::LoginRequired, r);
        else if (r.code == 552)
            fail(Failure::TooLarge, r);
        else
            fail(kind, r, detail);
        // A recipient refused in words that may be for want of a login, or
        // about relaying, on a session without one, by a server that offers
        // one: the refusal, and that a login may be needed.
        if (result_.failure == Failure::RecipientRejected && before_message && !logged_in_ &&
            (may_want_login(r) || about_relaying(r)) && !auth_methods().isEmpty()) {
            const QString why = withheld_ ? QStringLiteral("但没有提供加密连接（STARTTLS），邮箱密码不能明文发送")
                                          : QStringLiteral("请设置邮箱用户名和密码");
            result_.error +=
                QStringLiteral("。邮件服务器") + where() + QStringLiteral("提供登录，可能要登录后才能发送，") + why;
        }
        return false;
    }

    bool envelope(const Message& message, qsizetype size)
    {
        sender_ = message.from_address;
        QByteArray mail = "MAIL FROM:<" + message.from_address.toLatin1() + ">";
        if (offers("SIZE")) mail += " SIZE=" + QByteArray::number(size);
        Reply r = command(mail, server_.reply_timeout_s);
        if (!r.code) return no_answer(), false;
        if (r.code != 250) return refused(Failure::SenderRejected, r, sender_);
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
        if (r.code != 250) return refused(Failure::Other, r, QStringLiteral("邮件服务器拒绝了这封邮件"), false);
        return true;
    }

    const Server& server_;
    Tls tls_;
    QString address_;
    qint64 connect_ms_;
    curl_slist* resolve_ = nullptr;
    curl_socket_t socket_ = CURL_SOCKET_BAD;  // the connection's socket, while libcurl connects
    CURL* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    char errbuf_[CURL_ERROR_SIZE] = {};
    Result result_;
    QString greeting_;                // the name the session greeted the server with
    QList<QByteArray> capabilities_;  // the lines of the last EHLO answer, upper case
    QByteArray last_sent_;            // the command (its first four letters) libcurl sent last while it connected
    Reply last_reply_;                // the last reply libcurl read while it connected, the answer to last_sent_
    QByteArray in_;
    bool connected_ = false;
    bool encrypted_ = false;  // the last exchange of the connection phase ran over TLS
    bool withheld_ = false;   // a login was configured but is not sent (plain relay on this machine)
    bool unoffered_ = false;  // a login was configured but the server offers none
    bool logged_in_ = false;  // the server took the login
    QString sender_;          // the envelope's sender
    bool timed_out_ = false;
    bool quit_sent_ = false;
};

}  // namespace

QString greeting_name(const QString& local_address)
{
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

QString server_text(const QString& host, int port)
{
    return bracketed_host(host) + QLatin1Char(':') + QString::number(port);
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
    const QDeadlineTimer deadline(qint64(std::max(1, server.connect_timeout_s)) * 1000);
    const std::optional<QStringList> addresses = addresses_of(server.host, deadline, server.waiting);
    Result r;
    if (!addresses || addresses->isEmpty()) {
        r.failure = addresses ? Failure::Connect : Failure::Timeout;
        r.transient = true;
        r.error = addresses ? not_found_text(server.host, server.port) : connect_timeout_text(server.host, server.port);
        return r;
    }
    // The addresses one after the other, until one takes the connection;
    // those left share the time that is left.
    for (int i = 0; i < addresses->size(); ++i) {
        Session session(server, implicit ? Tls::Implicit : Tls::Try, addresses->at(i),
                        deadline.remainingTime() / (addresses->size() - i));
        r = session.run(message, composed, login, login && server.allow_plain_without_auth && !implicit);
        if (!session.unreached() || deadline.hasExpired()) break;
    }
    return r;
}

}  // namespace mail_transport
