// Opening a document in the desktop's program for it. The window layer
// installs the implementation over the desktop; tests install a Recorder.
#pragma once

#include <QString>

#include <deque>
#include <vector>

namespace document_opener {

class Opener {
public:
    virtual ~Opener() = default;
    // Hands the file to the desktop's program for its type; false when no
    // program took it.
    virtual bool open(const QString& path) = 0;
    // Whether a program is there to take files of that extension ("docx").
    virtual bool program_for(const QString& extension) = 0;
};

Opener& current();
// Installs an opener (not owned); nullptr restores the quiet default, which
// knows no program, opens nothing and answers false.
void install(Opener* opener);

// Shorthand on the current opener.
bool open(const QString& path);
bool program_for(const QString& extension);

// An opener for tests: notes each path and answers from a queue (true when
// the queue is empty); a program for every extension while `program` holds.
class Recorder : public Opener {
public:
    Recorder() { install(this); }
    ~Recorder() override { install(nullptr); }

    std::vector<QString> opened;
    std::deque<bool> answers;
    bool program = true;

    bool open(const QString& path) override;
    bool program_for(const QString&) override { return program; }
};

}  // namespace document_opener
