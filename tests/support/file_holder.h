// Another program holding a database file, as the in-use tests see it.
#pragma once

#include "support/loopback.h"

#include <QProcess>
#include <QString>

// Another program that holds a file locked until the object goes.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        p_.start(loopback::python(), {QStringLiteral("-c"),
                                      QStringLiteral("import fcntl,sys,time\n"
                                                     "f=open(sys.argv[1],'r+b')\n"
                                                     "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                                     "print('locked', flush=True)\n"
                                                     "time.sleep(600)\n"),
                                      path});
        p_.waitForStarted();
        while (!p_.readAllStandardOutput().contains("locked") && p_.state() == QProcess::Running)
            p_.waitForReadyRead(200);
    }
    ~Holder()
    {
        p_.kill();
        p_.waitForFinished();
    }

private:
    QProcess p_;
};
