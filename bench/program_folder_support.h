// The start of a benchmark over windows: offscreen unless told otherwise, the
// number of runs from the command line, and a fresh program folder of the
// shipped databases for the run.
#pragma once

#include "shipgen.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Draws offscreen unless a platform is set; call before the application object.
inline void default_to_offscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The runs the first argument asks for (at least `least`), else `otherwise`.
inline int runs_asked(int argc, char** argv, int least, int otherwise)
{
    return argc > 1 ? std::max(least, std::atoi(argv[1])) : otherwise;
}

// The shipped databases in dir, which becomes the program folder (QUENVOR_HOME);
// the run ends when they cannot be made.
inline void use_fresh_program_folder(const QTemporaryDir& dir)
{
    const shipgen::Result made = shipgen::create_databases(dir.path());
    if (!made.ok) {
        std::fprintf(stderr, "databases: %s\n", qPrintable(made.error));
        std::exit(1);
    }
    qputenv("QUENVOR_HOME", dir.path().toLocal8Bit());
}

}  // namespace bench
