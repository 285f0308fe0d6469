// Feeds each input to the .xls reading program's reading as a workbook file:
// the compound file, its Workbook stream and the records of every sheet, in
// the process of the target so that the address sanitizer watches it. The
// frames it writes go to /dev/null; a crash, a read out of bounds or an
// exception is the finding.
#include "scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

int xls_read_every_sheet(const char* path);

namespace {

QByteArray file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reading program's frames go out on descriptor 3.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 3) != 3) std::abort();
    file =
        QFile::encodeName(QDir(fuzz::scratch_folder("XLS_FUZZ_DIR", "xls_fuzz")).filePath(QStringLiteral("输入.xls")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile f(QFile::decodeName(file));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    f.close();
    xls_read_every_sheet(file.constData());
    return 0;
}
