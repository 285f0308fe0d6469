// One SMTP sender over libcurl.
//
// A password never travels in the clear: whenever the server gets a user name
// or password, the connection is SMTPS (port 465) or must be upgraded with
// STARTTLS, and the server's certificate and host name are checked. The login
// takes PLAIN or LOGIN where the server offers one (over that link they keep
// the password as safe, and every store of passwords can check them), and
// CRAM-MD5 only where it offers neither; a server that offers none takes the
// mail without a login, and the password is not sent at all. Plain
// SMTP is used only without logging in (allow_plain_without_auth, for a relay
// on this machine). Header values lose their CR and LF, every address is
// checked before it is used, and the message is UTF-8 MIME, built in
// mime_message.h, which this header brings along for the callers of the send.
#pragma once

#include "platform/mail/mime_message.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace mail_transport {

struct Server {
    QString host;  // a host name or an IP address (IPv6 without brackets)
    int port = 25;
    QString user;
    QString password;
    // When the server offers no STARTTLS: send without logging in instead of failing.
    bool allow_plain_without_auth = false;
    QString ca_file;  // trust anchors to use instead of the system's; empty: the system's
    // The connection, the greeting and the encryption; a host name with
    // several addresses is tried at one after the other in this time.
    int connect_timeout_s = 60;
    int reply_timeout_s = 60;  // the server's answer to each command
    // The answer to the message's final ".": a server may check the message
    // before it answers (RFC 5321 4.5.3.2.6 asks a client to wait ten minutes).
    int final_reply_timeout_s = 600;
    // Called again and again while the send waits for the server (a few
    // times a second), so that the caller's message loop runs meanwhile.
    std::function<void()> waiting;
};

enum class Failure {
    None,
    Setup,  // no transfer could be prepared
    NoRecipient,
    BadAddress,  // a sender or recipient address that is not an address
    BadHost,
    Attachment,      // an attachment that cannot be read
    Connect,         // host not found or not reachable
    TlsUnavailable,  // the server offers no STARTTLS, and a login would have to be sent
    Tls,             // handshake or certificate check failed
    Login,           // the server refused the user name or password
    LoginMethod,     // the server offers only login methods that this side does not know
    LoginRequired,   // the server wants a login that was not made (none set, or no method offered)
    SenderRejected,
    RecipientRejected,
    ClientRejected,  // the server refused this machine (its address or name)
    Timeout,
    TooLarge,         // the server refused the mail for its size
    HostNameRefused,  // the server refused the name this machine greeted it with
    // The final "." was sent and no answer came: the server may hold the
    // mail. Sending it again could deliver it twice.
    Unconfirmed,
    Other,
};

struct Result {
    Failure failure = Failure::None;
    long smtp_code = 0;  // the server's last reply code, 0 when none came
    QString reply;       // the server's reply to the failing step, code and text ("550 5.1.1 no such user")
    QString address;     // the recipient the server refused
    QString error;       // what went wrong, with the server's reply in brackets where one came
    bool plain = false;  // sent without TLS and without a login
    // The failure may pass at the next attempt: a 4xx answer, or a refused,
    // lost or silent connection, before the final ".". Not a 5xx answer to
    // any command (the same request gets the same answer; a refused login
    // repeated locks many accounts), a certificate that fails its check, or
    // a final "." that went out unanswered (the server may hold the mail).
    bool transient = false;
    bool ok() const { return failure == Failure::None; }
    // Whether another attempt may deliver the mail, and only once.
    bool may_retry() const { return !ok() && transient; }
};

// Whether libcurl can prepare a transfer at all.
bool available();

// An address of the form local@domain, with nothing that could break out of
// an SMTP command or a header (no blanks, control characters, <>, quotes, ",", ";").
bool valid_address(const QString& address);

// localhost, 127.0.0.0/8 and ::1.
bool is_loopback_host(const QString& host);

// "host", "host:port" or "[v6]:port" into host and port; false for anything
// that is no host name or address.
bool parse_host(const QString& text, int default_port, QString* host, int* port);

// The name a client greets a server with (RFC 5321 4.1.4): the address
// literal of the local address of the connection ("[127.0.0.1]",
// "[IPv6:::1]"), which a server that checks the greeting against the
// connection finds right, where a machine's own name is rarely known to it.
QString greeting_name(const QString& local_address);

// A server as its texts name it: "host:port", an IPv6 address in brackets.
QString server_text(const QString& host, int port);

// Sends one message; returns when the server has answered or a time-out hit,
// calling server.waiting meanwhile. A host name is resolved once, and the
// greeting names the local address of the connection to the address taken.
Result send(const Server& server, const Message& message);
// The same with the message already composed: the attempts of one mail
// carry the same Message-ID and Date.
Result send(const Server& server, const Message& message, const QByteArray& composed);

}  // namespace mail_transport
