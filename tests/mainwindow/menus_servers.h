// Loopback peers for the menu tests: a web server (python3 -m http.server)
// serving a temporary folder, and an SMTP server (python3 -m aiosmtpd) that
// keeps what it receives in a mail folder. Each starts on a free port and is
// stopped when the object goes.
#pragma once

#include "data/file_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "support/loopback.h"

namespace menus_test {

using loopback::free_port;

// Debian's interpreter first: it carries python3-aiosmtpd.
inline QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

class LoopbackServer {
public:
    ~LoopbackServer() { stop(); }

    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString folder() const { return dir_.path(); }
    bool running() const { return process_.state() == QProcess::Running; }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

protected:
    // Starts python3 with the arguments (%1 stands for the port) and waits until the port answers.
    bool start(const QStringList& args_with_port)
    {
        port_ = free_port();
        QStringList args;
        for (const QString& a : args_with_port)
            args << QString(a).replace(QStringLiteral("%1"), QString::number(port_));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(python(), args);
        if (!process_.waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            if (process_.state() != QProcess::Running) return false;
            if (fun_ml::host_reachable(host(), 500)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// A web server whose pages are files written into its folder.
class WebServer : public LoopbackServer {
public:
    bool start()
    {
        return LoopbackServer::start({QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("%1"),
                                      QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("--directory"), dir_.path()});
    }
    void write_page(const QString& name, const QString& html)
    {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(html.toUtf8());
    }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name); }
};

// An SMTP server that stores each message as a file of its mail folder.
class MailServer : public LoopbackServer {
public:
    bool start()
    {
        return LoopbackServer::start({QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                                      QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1"), QStringLiteral("-c"),
                                      QStringLiteral("aiosmtpd.handlers.Mailbox"),
                                      dir_.filePath(QStringLiteral("box"))});
    }
    // The messages received so far, in arrival order.
    QStringList messages() const
    {
        QStringList out;
        const QDir box(dir_.filePath(QStringLiteral("box/new")));
        for (const QString& name : box.entryList(QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile f(box.filePath(name));
            if (f.open(QIODevice::ReadOnly)) out << QString::fromUtf8(f.readAll());
        }
        return out;
    }
};

}  // namespace menus_test
