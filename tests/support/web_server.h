// A web server on a free loopback port for one test (python3 -m http.server),
// serving a temporary folder whose pages the test writes; stopped when the
// object goes.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/loopback.h"
#include "support/wait.h"

namespace test_web {

class Server {
public:
    ~Server() { stop(); }

    // Starts the server and waits until its port answers.
    bool start()
    {
        port_ = loopback::free_port();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(loopback::python(), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port_),
                                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                            QStringLiteral("--directory"), dir_.path()});
        if (!process_.waitForStarted(waits::kBoundMs)) return false;
        return waits::until([this] { return process_.state() != QProcess::Running || loopback::accepts(port_); }) &&
               loopback::accepts(port_);
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name); }
    void write_page(const QString& name, const QString& html)
    {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(html.toUtf8());
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace test_web
