// The document opener over the desktop's services.
#pragma once

#include "platform/desktop/document_opener.h"

namespace document_opener {

class DesktopOpener : public Opener {
public:
    // settle_ms: how long open() waits for the desktop's launcher to answer.
    explicit DesktopOpener(int settle_ms = 5000) : settle_ms_(settle_ms) {}

    // Hands the file to the desktop's launcher (xdg-open) and takes its exit
    // status for the answer: a launcher that knows no program for the file
    // ends with an error. One that is still running when settle_ms have gone
    // runs the program in its place and has taken the file. Without xdg-open,
    // Qt's desktop services are asked.
    bool open(const QString& path) override;
    // The desktop's launcher knows an application for the extension's type.
    bool program_for(const QString& extension) override;

private:
    int settle_ms_;
};

// Installs the desktop opener for the life of the program.
void install_desktop_opener();

}  // namespace document_opener
