// Cost of opening big drawings (the picker's double click to the listed
// records) beside its bare work, with the peak memory of both (record_open.h).
// The delete of ticked records has its own benchmark (delete_bench).
//
//   record_bench [runs]
//   record_bench --open [runs]     the same (kept for scripts that name it)
//   RECORD_BENCH_KEEP=1 keeps the program folder of the run (for a profiler on one child)
#include "program_folder_support.h"
#include "record_open.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--open-child") == 0) {
        QApplication gui(argc, argv);
        return record_open::child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int runs_arg = argc > 1 && qstrcmp(argv[1], "--open") == 0 ? 2 : 1;
    const int runs = argc > runs_arg ? std::max(3, atoi(argv[runs_arg])) : 3;
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("RECORD_BENCH_KEEP"));
    bench::use_fresh_program_folder(dir);
    record_open::run(QCoreApplication::applicationFilePath(), std::clamp(runs, 3, 5));
    return 0;
}
