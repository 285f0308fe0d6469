// The tests run the .xls reading program of this build: it lies in the build's
// program folder, not beside the test programs.
#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool located = [] {
    if (!qEnvironmentVariableIsSet("QUENVOR_XLS_READER"))
        qputenv("QUENVOR_XLS_READER", QByteArray(QUENVOR_XLS_READER_PATH));
    return true;
}();

}  // namespace
