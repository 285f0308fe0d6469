// Small services of the operating system: whether another program holds a
// file, and whether a host accepts a TCP connection.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace sys {

enum class LockState {
    Free,     // readable and writable, and no holder has a lock on it
    Missing,  // there is no such file
    Locked,   // a holder (another program, or a connection of this one) has a lock on it
    Refused,  // it cannot be read and written (rights, not a plain file)
};

// Whether an exclusive lock over the whole file could be had now: any record
// lock (as databases take them) or whole-file lock of any holder stands in
// the way. The test reads the kernel's lock table and never opens the file,
// because closing a file of this process would drop the record locks that its
// database connections hold on it.
LockState lock_state(const QString& path);

// An advisory lock over a whole file, taken on the open file and held for as
// long as the object lives. The system drops it when the process ends,
// however it ends; what the file holds counts for nothing, so that a file left
// behind, or copied elsewhere with its folder, stands in nobody's way.
class FileLock {
public:
    enum class State {
        Held,    // this object holds the lock
        Busy,    // another holder has it
        Failed,  // the file cannot be opened or made, or the lock cannot be asked for
    };
    // Opens the file, making it when missing, and tries the lock without waiting.
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    // Why the lock failed, in the system's words; empty otherwise.
    QString error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    QString error_;
};

// Whether an office program has its lock file for this document beside it:
// ".~lock.<name>#" (LibreOffice) or "~$<name>" (Word, WPS).
bool office_lock_file_present(const QString& path);

// Whether a TCP connection to host can be made within timeout_ms. host is a
// name or an address, optionally followed by ":" and a port ("[v6]:port" for
// an IPv6 address); without a port default_port is used. No shell is involved.
bool tcp_reachable(const QString& host, quint16 default_port, int timeout_ms);

// The first of the programs that is installed (found on PATH), as a full
// path; an empty text when none is.
QString first_installed(std::initializer_list<const char*> names);

// The desktop's text editor and calculator, the first one installed; empty
// when none is.
QString text_editor();
QString calculator();

// The desktop's application for files of a MIME type, as its launcher
// (xdg-open) would start it: the name of its desktop entry; empty when the
// launcher is missing or knows no application for the type.
QString default_application(const QString& mime_type);

// What program, run with args, writes to its standard output, trimmed; empty
// when it cannot run, fails or takes more than ten seconds.
QString output_of(const QString& program, const QStringList& args);

}  // namespace sys
