/*
 * Sends each request through one shared pointer that starts at a do-nothing opener, so current()
 * has an object to return before any install.
 */
#include "platform/desktop/document_opener.h"

namespace document_opener {

namespace {

class Quiet : public Opener {
public:
    bool open(const QString&) override { return false; }
    bool program_for(const QString&) override { return false; }
};

Quiet quiet;
Opener* installed = &quiet;

}  // namespace

Opener& current()
{
    return *installed;
}
void install(Opener* opener)
{
    installed = opener ? opener : &quiet;
}

bool open(const QString& path)
{
    return current().open(path);
}
bool program_for(const QString& extension)
{
    return current().program_for(extension);
}

bool Recorder::open(const QString& path)
{
    opened.push_back(path);
    // Answers are used up in order: with false queued once, the first call fails and the second
    // returns true.
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace document_opener
