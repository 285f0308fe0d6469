// The mail itself: its sender, recipients, subject, text and attachments, and
// the bytes that go over the wire for it (UTF-8 MIME with CRLF line ends,
// header lines folded, texts outside ASCII as encoded words, attachment
// names as plain quoted parameters where they are ASCII, else in the RFC 2231
// and encoded-word forms, and as RFC 2231 alone where they hold what reads as
// an encoded word, the text and the files in base64). Nothing here knows of
// the server or the session that carries the message.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mail_transport {

struct Message {
    QString from_address;
    QString from_name;  // empty: the address alone
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
    QStringList attachments;  // paths of files to attach
    int priority = 0;         // X-Priority 1-5; 0 writes none
};

// A header value with every CR and LF removed.
QString header_text(const QString& value);

// The message as it goes over the wire, with CRLF line ends and its header
// lines folded within 78 characters (76 where they hold an encoded word), but
// for the plain name of an ASCII attachment name too long for that, on a line
// of its own within 998; empty, with the cause in error, when an attachment
// cannot be read.
QByteArray compose(const Message& message, const QDateTime& date, QString* error = nullptr);

}  // namespace mail_transport
