// Build step: creates the shipped databases in the program folder of the build.
#include "shipgen.h"

#include <QCoreApplication>

#include <cstdio>

// The exit code tells the caller how it ended: 2 for a wrong argument count, 1 when the result is
// not ok, 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_databases PROGRAM_FOLDER\n");
        return 2;
    }
    const shipgen::Result r = shipgen::create_databases(QString::fromLocal8Bit(argv[1]));
    if (!r.ok) {
        std::fprintf(stderr, "make_databases: %s\n", qPrintable(r.error));
        return 1;
    }
    // A successful run whose result does not report created_system prints nothing.
    if (r.created_system)
        std::printf("\n  New databases in %s\n  First password of Admin (also in initial-password): %s\n\n", argv[1],
                    qPrintable(r.admin_password));
    return 0;
}
