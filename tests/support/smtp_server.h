// A real SMTP server on a free loopback port for one test, started with
// python3-aiosmtpd and stopped when the object goes.
//
// Cli: `python3 -m aiosmtpd -n -l 127.0.0.1:PORT` with the Mailbox handler.
// Scripted: an aiosmtpd server that also offers AUTH without TLS (so that a
// client that would send a password in the clear can be caught: every AUTH is
// logged), refuses recipients whose address starts with "nobody@", with a
// certificate offers STARTTLS, logs each session's greeting names, AUTH
// commands (their method) and QUIT, and on request (the letters of
// behaviour) behaves as real servers can:
//   L refuses every login (535)
//   H refuses the recipients of a client that greets with a name that is no
//     domain name or address literal (504 at RCPT, as Postfix does)
//   R refuses every recipient with that 504
//   A refuses the recipients of a client that did not log in (554 at RCPT)
//   S refuses every sender for the size of the mail (552 at MAIL)
//   E answers the first two messages with 451 after their final "." (and
//     keeps them apart, see refused_messages)
//   D takes every message and never answers its final "."
//   F refuses every message after its final "." (554, kept apart as E does)
//   G refuses the greeting: every EHLO and HELO (550 Administrative prohibition)
//   V refuses an EHLO or HELO that does not name the client's address as its
//     literal (550, as Exim's verify = helo does)
//   C answers every connection with 421 instead of its greeting, and closes it
//   B answers every connection with 554 instead of its greeting, answers 503
//     to every command but QUIT and waits for QUIT (RFC 5321 3.1)
//   N offers no AUTH (a relay that trusts its network) and knows none
//   K offers only AUTH CRAM-MD5, and takes the password "secret"
//   P offers AUTH CRAM-MD5 PLAIN LOGIN and keeps the password "secret" only
//     as a hash (as Dovecot often does): it refuses every CRAM-MD5 login, for
//     which it would need the password itself, and checks PLAIN and LOGIN
//   M the same, offering AUTH CRAM-MD5 LOGIN
//   U offers only AUTH methods that no client of ours knows (DIGEST-MD5 GSSAPI)
//   O offers LOGIN only in the old form "AUTH=LOGIN"
//   X drops the connection at the first RCPT
//   Z resets the connection (RST) at the first RCPT of the first two
//     sessions that reach RCPT, as a server process that dies does; takes the mail after
//   W answers STARTTLS and breaks the handshake off with an alert of its own
//     (internal error, as a server whose certificate setup fails does)
//   T never answers RCPT
// A behaviour may end with "=" and the reply that its refusal gives instead
// ("A=550 Authentication required"). "6" listens on ::1, "4" (with "6") on
// 127.0.0.1 too, on the same port.
#pragma once

#include <algorithm>
#include <map>
#include <tuple>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/loopback.h"
#include "support/wait.h"

namespace test_smtp {

inline const char* kScript = R"PY(
import asyncio, base64, hashlib, hmac, itertools, os, socket, ssl, struct, sys, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

port, box, authlog, flags = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
flags, _, reply = flags.partition('=')
sessions = os.path.join(os.path.dirname(authlog), 'sessions.log')
refuse = 'L' in flags
hashed = 'P' in flags or 'M' in flags
stored = hashlib.sha256(b'secret').hexdigest()  # the password as a store of hashes keeps it
tls = None
if len(sys.argv) > 6:
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(sys.argv[5], sys.argv[6])
    if 'W' in flags:
        # Called with every ClientHello, a server name in it or not: the handshake ends in the alert.
        tls.sni_callback = lambda sock, name, context: ssl.ALERT_DESCRIPTION_INTERNAL_ERROR
datas = [0]
resets = [0]
connections = itertools.count(1)

def log(line, smtp):
    # Each line names its connection: a busy machine may log a line of one
    # connection (its CONNECT, say) between two lines of another.
    with open(sessions, 'a') as f:
        f.write('%d %s\n' % (smtp.number, line))

def store(envelope, session, suffix='.eml'):
    name = os.path.join(box, '%d' % time.time_ns())
    with open(name + '.part', 'wb') as f:
        f.write(('X-RcptTo: %s\r\n' % ','.join(envelope.rcpt_tos)).encode())
        f.write(('X-TLS: %s\r\n' % ('yes' if session.ssl else 'no')).encode())
        f.write(envelope.original_content)
    os.rename(name + '.part', name + suffix)

def literal(address):
    return '[IPv6:%s]' % address if ':' in address else '[%s]' % address

def greeting_refusal(session, hostname):
    if 'G' in flags:
        return reply or '550 Administrative prohibition'
    if 'V' in flags and hostname != literal(session.peer[0]):
        return '550 greeting name %s does not match your address %s' % (hostname, session.peer[0])
    return None

def offered(responses):
    # The AUTH line of the EHLO answer as the behaviour wants it.
    lines = [r for r in responses if not r[4:].startswith('AUTH')]
    auth = {'N': None, 'K': 'AUTH CRAM-MD5', 'U': 'AUTH DIGEST-MD5 GSSAPI', 'O': 'AUTH=LOGIN',
            'P': 'AUTH CRAM-MD5 PLAIN LOGIN', 'M': 'AUTH CRAM-MD5 LOGIN'}
    for letter, line in auth.items():
        if letter in flags:
            if line:
                lines.insert(len(lines) - 1, '250-' + line)
            return lines
    return responses

class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        log('EHLO ' + hostname, server)
        refusal = greeting_refusal(session, hostname)
        if refusal:
            return [refusal]
        session.host_name = hostname  # what the server does when no handler takes the greeting
        return offered(responses)
    async def auth_CRAM__MD5(self, server, args):
        challenge = ('<%d.%d@loopback>' % (os.getpid(), time.time_ns())).encode()
        answer = await server.challenge_auth(challenge)
        user, _, digest = answer.decode().partition(' ')
        right = hmac.new(b'secret', challenge, hashlib.md5).hexdigest()
        # A store of hashes cannot compute the answer: every CRAM-MD5 login fails.
        ok = digest == right and not hashed
        with open(authlog, 'a') as f:
            f.write('CRAM-MD5 tls=%s user=%s ok=%s\n' % ('yes' if server.session.ssl else 'no', user, ok))
        return AuthResult(success=ok and not refuse, handled=False)
    async def handle_HELO(self, server, session, envelope, hostname):
        log('HELO ' + hostname, server)
        refusal = greeting_refusal(session, hostname)
        if refusal:
            return refusal
        session.host_name = hostname
        return '250 %s' % server.hostname
    async def handle_QUIT(self, server, session, envelope):
        log('QUIT', server)
        return '221 Bye'
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if 'S' in flags:
            return '552 5.3.4 Message size exceeds fixed limit'
        envelope.mail_from = address
        return '250 OK'
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith('nobody@'):
            return '550 5.1.1 no such user'
        if 'X' in flags:
            log('DROP', server)
            server.transport.close()
            return '421 gone'
        if 'Z' in flags and resets[0] < 2:
            resets[0] += 1
            log('RESET', server)
            # No linger: the close sends RST instead of FIN.
            server.transport.get_extra_info('socket').setsockopt(
                socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            server.transport.abort()
            return '421 gone'
        if 'T' in flags:
            await asyncio.sleep(3600)
        name = session.host_name or ''
        if 'R' in flags or ('H' in flags and not ('.' in name or name.startswith('['))):
            return '504 5.5.2 <%s>: Helo command rejected: need fully-qualified hostname' % name
        if 'A' in flags and not session.authenticated:
            return reply or '554 5.7.1 <%s>: Relay access denied' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        datas[0] += 1
        if 'E' in flags and datas[0] < 3:
            store(envelope, session, '.refused')
            return '451 4.3.0 try again later'
        if 'F' in flags:
            store(envelope, session, '.refused')
            return reply or '554 5.6.0 message refused'
        store(envelope, session)
        if 'D' in flags:
            # Takes the message and never answers its final ".".
            await asyncio.sleep(3600)
        return '250 OK'

def authenticator(server, session, envelope, mechanism, auth_data):
    if hashed:
        ok = auth_data.login == b'qc' and hashlib.sha256(auth_data.password).hexdigest() == stored
        with open(authlog, 'a') as f:
            f.write('%s tls=%s ok=%s\n' % (mechanism, 'yes' if session.ssl else 'no', ok))
        return AuthResult(success=ok, handled=False)
    with open(authlog, 'a') as f:
        f.write('%s tls=%s\n' % (mechanism, 'yes' if session.ssl else 'no'))
    # handled=False: the server itself answers 535
    return AuthResult(success=False, handled=False) if refuse else AuthResult(success=True)

class Logged(Controller):
    def factory(self):
        smtp = super().factory()
        smtp.number = next(connections)
        made = smtp.connection_made
        def connection_made(transport):
            # STARTTLS makes the same connection anew, encrypted.
            if transport.get_extra_info('sslcontext') is None:
                log('CONNECT', smtp)
            made(transport)
        smtp.connection_made = connection_made
        if 'C' in flags:
            async def busy():
                await smtp.push(reply or '421 4.3.2 Service not available')
                smtp.transport.close()
            smtp._handle_client = busy
        if 'B' in flags:
            async def no_service():
                await smtp.push(reply or '554 5.7.1 No SMTP service here')
                while True:
                    line = await smtp._reader.readline()
                    if not line:
                        return
                    if line.strip().upper() == b'QUIT':
                        log('QUIT', smtp)
                        await smtp.push('221 Bye')
                        smtp.transport.close()
                        return
                    await smtp.push('503 5.5.1 No SMTP service here')
            smtp._handle_client = no_service
        if 'W' in flags and tls:
            # asyncio drops what its TLS layer has not sent when a handshake
            # fails, the alert too: the handshake runs on the bare socket.
            async def broken_starttls(arg):
                log('STARTTLS', smtp)
                smtp.transport.pause_reading()  # the ClientHello is the handshake's
                await smtp.push('220 Ready to start TLS')
                raw = socket.socket(fileno=os.dup(smtp.transport.get_extra_info('socket').fileno()))
                raw.setblocking(True)
                def handshake():
                    try:
                        tls.wrap_socket(raw, server_side=True)
                    except (ssl.SSLError, OSError):
                        pass
                    raw.close()
                await asyncio.get_running_loop().run_in_executor(None, handshake)
                smtp.transport.close()
            smtp._smtp_methods['STARTTLS'] = broken_starttls
        auth = smtp._smtp_methods['AUTH']
        async def logged_auth(arg):
            log('AUTH ' + (arg.split()[0].upper() if arg.split() else ''), smtp)
            return await auth(arg)
        smtp._smtp_methods['AUTH'] = logged_auth
        return smtp

hosts = ['::1'] + (['127.0.0.1'] if '4' in flags else []) if '6' in flags else ['127.0.0.1']
for host in hosts:
    kw = dict(hostname=host, port=port, authenticator=authenticator, auth_require_tls=False, auth_required=False)
    # The methods a server that offers fewer knows.
    if 'N' in flags or 'U' in flags:
        kw['auth_exclude_mechanism'] = ['LOGIN', 'PLAIN', 'CRAM-MD5']
    elif 'K' in flags:
        kw['auth_exclude_mechanism'] = ['LOGIN', 'PLAIN']
    elif 'P' in flags:
        kw['auth_exclude_mechanism'] = []
    elif 'M' in flags:
        kw['auth_exclude_mechanism'] = ['PLAIN']
    elif 'O' in flags:
        kw['auth_exclude_mechanism'] = ['PLAIN', 'CRAM-MD5']
    else:
        kw['auth_exclude_mechanism'] = ['CRAM-MD5']
    if tls:
        kw['tls_context'] = tls
    Logged(Handler(), **kw).start()
print('ready', flush=True)
while True:
    time.sleep(3600)
)PY";

using loopback::accepts;
using loopback::free_port;
using loopback::python;

class Server {
public:
    enum class Kind { Cli, Scripted };

    // cert and key (PEM files) make the scripted server offer STARTTLS.
    explicit Server(Kind kind = Kind::Cli, const QString& cert = QString(), const QString& key = QString(),
                    bool refuse_login = false, const QString& behaviour = QString())
        : kind_(kind)
    {
        port_ = free_port();
        if (kind == Kind::Scripted) QDir().mkpath(box());  // the Mailbox handler makes its own maildir
        QStringList args;
        if (kind == Kind::Cli) {
            args << QStringLiteral("-m") << QStringLiteral("aiosmtpd") << QStringLiteral("-n") << QStringLiteral("-l")
                 << QStringLiteral("127.0.0.1:%1").arg(port_) << QStringLiteral("-c")
                 << QStringLiteral("aiosmtpd.handlers.Mailbox") << box();
        } else {
            args << QStringLiteral("-c") << QString::fromUtf8(kScript) << QString::number(port_) << box() << auth_log()
                 << (QLatin1String(refuse_login ? "L" : "-") + behaviour);
            if (!cert.isEmpty()) args << cert << key;
        }
        // The expected failures of the tests make the server print tracebacks; they are not wanted here.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(python(), args);
        const QString letters = behaviour.section(QLatin1Char('='), 0, 0);
        v6_only_ = letters.contains(QLatin1Char('6')) && !letters.contains(QLatin1Char('4'));
        ready_ =
            waits::until([this] { return process_.state() == QProcess::NotRunning || accepts(port_, v6_only_); }) &&
            accepts(port_, v6_only_);
    }
    ~Server()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    bool ready() const { return ready_; }
    int port() const { return port_; }
    QString host_and_port() const
    {
        return (v6_only_ ? QStringLiteral("[::1]:%1") : QStringLiteral("127.0.0.1:%1")).arg(port_);
    }

    // Every message received so far, raw, in arrival order.
    QStringList messages() const { return received(QStringList{QStringLiteral("*")}); }
    // The messages that behaviour E answered with 451.
    QStringList refused_messages() const { return received(QStringList{QStringLiteral("*.refused")}); }
    // The sessions the scripted server saw: "CONNECT", "EHLO <name>", "AUTH <method>", "QUIT" (and
    // "DROP" and "RESET" where X and Z end one), each
    // connection's lines in order, the connections in the order the server took them. A connection
    // that sent nothing (a look whether the port answers, this test's or the program's, which the
    // server may take after the session that followed it) is none.
    QStringList sessions() const
    {
        QFile f(dir_.path() + QStringLiteral("/sessions.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The server numbers its connections as it takes them.
        std::map<int, QStringList> lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines[line.section(QLatin1Char(' '), 0, 0).toInt()] << line.section(QLatin1Char(' '), 1);
        QStringList out;
        for (const auto& [connection, its] : lines)
            if (its != QStringList{QStringLiteral("CONNECT")}) out << its;
        return out;
    }

private:
    QStringList received(const QStringList& patterns) const
    {
        const QDir dir(kind_ == Kind::Cli ? box() + QStringLiteral("/new") : box());
        QStringList names = dir.entryList(patterns, QDir::Files, QDir::Name);
        // Maildir names ("<seconds>.M<microseconds>P<pid>Q<n>.<host>") do not
        // pad their microseconds, so their letter order is not arrival order.
        const auto arrival = [](const QString& name) {
            static const QRegularExpression maildir(QStringLiteral("^(\\d+)\\.M(\\d+)P\\d+Q(\\d+)"));
            const QRegularExpressionMatch m = maildir.match(name);
            if (!m.hasMatch())
                return std::tuple<qint64, qint64, qint64>(name.section(QLatin1Char('.'), 0, 0).toLongLong(), 0, 0);
            return std::tuple<qint64, qint64, qint64>(m.captured(1).toLongLong(), m.captured(2).toLongLong(),
                                                      m.captured(3).toLongLong());
        };
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return arrival(a) < arrival(b); });
        QStringList out;
        for (const QString& name : names) {
            if (name.endsWith(QLatin1String(".part"))) continue;
            if (patterns.first() == QLatin1String("*") && name.endsWith(QLatin1String(".refused"))) continue;
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) out << QString::fromUtf8(f.readAll());
        }
        return out;
    }

public:
    // The AUTH attempts the scripted server saw, one line each.
    QStringList auth_attempts() const
    {
        QFile f(auth_log());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString box() const { return dir_.path() + QStringLiteral("/box"); }
    QString auth_log() const { return dir_.path() + QStringLiteral("/auth.log"); }

    Kind kind_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool v6_only_ = false;  // listens on ::1 alone
    bool ready_ = false;
};

// The value of a header of a raw message (the first one), unfolded.
inline QString header(const QString& raw, const QString& name)
{
    QString head = raw.section(QRegularExpression(QStringLiteral("\\r?\\n\\r?\\n")), 0, 0);
    head.replace(QRegularExpression(QStringLiteral("\\r?\\n[ \\t]+")), QStringLiteral(" "));
    for (const QString& line : head.split(QRegularExpression(QStringLiteral("\\r?\\n"))))
        if (line.startsWith(name + QLatin1Char(':'), Qt::CaseInsensitive)) return line.mid(name.size() + 1).trimmed();
    return QString();
}

// The text of a single-part message, decoded from base64 when it is so encoded.
inline QString body_text(const QString& raw)
{
    const QString body = raw.section(QRegularExpression(QStringLiteral("\\r?\\n\\r?\\n")), 1);
    if (header(raw, QStringLiteral("Content-Transfer-Encoding"))
            .compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(QByteArray::fromBase64(body.toLatin1()));
    return body;
}

// Every header line of a raw message and of the parts of a multipart
// message, as the sender wrote them (folded, without the lines the scripted
// server puts in front).
inline QStringList header_lines(const QString& raw)
{
    static const QRegularExpression boundary_of(QStringLiteral("boundary=\"([^\"]+)\""));
    const QString boundary =
        QStringLiteral("--") + boundary_of.match(header(raw, QStringLiteral("Content-Type"))).captured(1);
    QStringList out;
    bool in_head = true;
    for (const QString& line : raw.split(QStringLiteral("\r\n"))) {
        if (line.isEmpty())
            in_head = false;
        else if (boundary.size() > 2 && line == boundary)
            in_head = true;
        else if (in_head && !line.startsWith(QLatin1String("X-RcptTo:")) && !line.startsWith(QLatin1String("X-TLS:")))
            out << line;
    }
    return out;
}

// The lines a Python script prints, given raw on its standard input and
// args after it; empty when Python could not run it.
inline QStringList python_lines(const char* script, const QStringList& args, const QByteArray& raw)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForStarted(20000)) return {};
    p.write(raw);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A raw message read by Python's mail parser in its strict mode: one line
// "defect: …" for every defect it finds in the message or in a header of any
// part (except the note on the encoded words of an attachment's
// Content-Type name, the form older mail programs read),
// then "<name>: …" for each header of the message named in headers
// (unfolded, encoded words decoded), then for each attachment "name: …" (its
// Content-Type name) and "filename: …" (its Content-Disposition filename),
// all decoded. Empty when the parser could not be run.
inline QStringList strict_reading(const QByteArray& raw, const QStringList& headers = {})
{
    static const char* script = R"PY(
import email, email.header, email.policy, re, sys
raw = sys.stdin.buffer.read()
out = []
try:
    m = email.message_from_bytes(raw, policy=email.policy.strict)
    for part in m.walk():
        out += ['defect: %r' % d for d in part.defects]
        for name, value in part.items():
            # The encoded words of an attachment's Content-Type name are what
            # older mail programs read; the parser notes that they stand in
            # quotes, the closing one right after the last word.
            words = name.lower() == 'content-type' and part.get_filename()
            out += ['defect: %s: %r' % (name, d) for d in getattr(value, 'defects', ())
                    if not (words and any(str(d).startswith(k) for k in (
                        'encoded word inside quoted string', 'missing trailing whitespace after encoded-word')))]
    # Unfolded and decoded as RFC 2047 says, the blank between two encoded
    # words dropped (the strict address classes of Python 3.11 keep it in a
    # display name).
    source = dict(m.raw_items())
    for name in sys.argv[1:]:
        value = re.sub(r'\r?\n(?=[ \t])', '', source.get(name, ''))
        out.append('%s: %s' % (name, email.header.make_header(email.header.decode_header(value))))
    for a in m.iter_attachments():
        out.append('name: %s' % a['Content-Type'].params.get('name'))
        out.append('filename: %s' % a.get_filename())
except Exception as e:
    out.append('defect: %r' % e)
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";
    return python_lines(script, headers, raw);
}

// The attachments of a raw message as Python's mail parser reads them under
// one of its policies (compat32, default or strict): "name: …" (the
// Content-Type name, the encoded words of a quoted one decoded) and "filename: …"
// (get_filename()) for each, after one line "defect: …" for every defect
// of the message or of a header of any part. Empty when the parser could not be run.
inline QStringList attachment_reading(const QByteArray& raw, const QString& policy)
{
    static const char* script = R"PY(
import email, email.header, email.policy, email.utils, sys
raw = sys.stdin.buffer.read()
name = sys.argv[1]
m = email.message_from_bytes(raw, policy=getattr(email.policy, name))
defects, names = [], []
for part in m.walk():
    defects += ['defect: %r' % d for d in part.defects]
    for header, value in part.items():
        defects += ['defect: %s: %r' % (header, d) for d in getattr(value, 'defects', ())]
    if part.get_content_disposition() != 'attachment':
        continue
    if name == 'compat32':
        # The package leaves the encoded words of a quoted name to its caller;
        # an RFC 2231 value names its charset and holds none.
        n = part.get_param('name')
        if isinstance(n, tuple):
            n = email.utils.collapse_rfc2231_value(n)
        elif n is not None:
            n = str(email.header.make_header(email.header.decode_header(n)))
    else:
        n = part['Content-Type'].params.get('name')
    names += ['name: %s' % n, 'filename: %s' % part.get_filename()]
sys.stdout.buffer.write(('\n'.join(defects + names) + '\n').encode('utf-8'))
)PY";
    return python_lines(script, {policy}, raw);
}

// A self-signed certificate for 127.0.0.1 in dir: cert.pem and key.pem; false without openssl.
inline bool make_certificate(const QString& dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
             QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
             dir + QStringLiteral("/cert.pem")});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

}  // namespace test_smtp
