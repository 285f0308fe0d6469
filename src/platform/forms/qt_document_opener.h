// The document opener over the desktop's services.
#pragma once

#include "platform/document_opener.h"

namespace document_opener {

class DesktopOpener : public Opener {
public:
    bool open(const QString& path) override;
    // The desktop's launcher knows an application for the extension's type.
    bool program_for(const QString& extension) override;
};

// Installs the desktop opener for the life of the program.
void install_desktop_opener();

}  // namespace document_opener
