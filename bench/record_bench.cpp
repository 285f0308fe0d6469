// Cost of opening big drawings (the picker's double click to the listed
// records) beside its bare work, with the peak memory of both (record_open.h),
// and of deleting ticked records of a drawing of 200,000 kept without dates in
// the record window (window_delete.h). The delete rules alone, on lists handed
// in, have their own benchmark (delete_bench).
//
//   record_bench [runs]            the openings, then the delete
//   record_bench --open [runs]     the openings only
//   record_bench --delete [runs]   the delete only
//   RECORD_BENCH_KEEP=1 keeps the program folder of the run (for a profiler on one child)
#include "program_folder_support.h"
#include "record_open.h"
#include "window_delete.h"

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
    if (argc > 1 && qstrcmp(argv[1], "--delete-child") == 0) {
        QApplication gui(argc, argv);
        return window_delete::child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const bool open_only = argc > 1 && qstrcmp(argv[1], "--open") == 0;
    const bool delete_only = argc > 1 && qstrcmp(argv[1], "--delete") == 0;
    const int runs_arg = open_only || delete_only ? 2 : 1;
    const int runs = std::clamp(argc > runs_arg ? atoi(argv[runs_arg]) : 3, 3, 5);
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("RECORD_BENCH_KEEP"));
    bench::use_fresh_program_folder(dir);
    const QString self = QCoreApplication::applicationFilePath();
    record_open::make_drawings(delete_only ? std::vector<int>{record_open::kBig} : record_open::sizes());
    if (!delete_only) record_open::run(self, runs);
    if (!open_only) window_delete::run(self, runs);
    return 0;
}
