// The seconds of the .xls reading program (the test setting
// QUENVOR_XLS_READER_SECONDS of xls_reader.h) for as long as the object
// lives; what was set before comes back when it goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class ReaderSeconds {
public:
    explicit ReaderSeconds(int seconds) : was_set_(qEnvironmentVariableIsSet(kName)), kept_(qgetenv(kName))
    {
        qputenv(kName, QByteArray::number(seconds));
    }
    ~ReaderSeconds()
    {
        if (was_set_)
            qputenv(kName, kept_);
        else
            qunsetenv(kName);
    }
    ReaderSeconds(const ReaderSeconds&) = delete;
    ReaderSeconds& operator=(const ReaderSeconds&) = delete;

private:
    static constexpr const char* kName = "QUENVOR_XLS_READER_SECONDS";
    bool was_set_;
    QByteArray kept_;
};
