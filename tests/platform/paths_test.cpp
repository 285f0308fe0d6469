/*
 * Checks that paths::resolve_inside turns a data path into an absolute path under the given
 * folder, and into an empty string when it is empty or leads out.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Paths, DataPathsStayInsideTheirFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("picture/sub"));
    // The temporary folder may itself lie behind a link, so the expected root is made canonical.
    const QString root = QDir(dir.path()).canonicalPath();
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("\\picture\\sub\\a.png")), root + "/picture/sub/a.png");
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("picture/../picture/a.png")), root + "/picture/a.png");
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("..\\etc\\passwd")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/../../x")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QString()).isEmpty());
    // This path holds no ".."; it leaves the folder through the link alone.
    QFile::link(QStringLiteral("/etc"), dir.filePath(QStringLiteral("picture/out")));
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/out/passwd")).isEmpty());
}

}  // namespace
