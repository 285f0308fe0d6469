/*
 * Checks both directions between a stored data path and a file on disk: `resolve_inside` turns a
 * stored path into an absolute one below a base folder, and `stored_inside` turns an absolute path
 * back into the backslash form. Real folders and links are built in a temporary directory, because
 * links only take effect on an actual file system. `resolve_inside` answers a refusal with an
 * empty string, `stored_inside` with no value at all.
 */
#include "platform/desktop/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable texts in test failures.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(Paths, DataPathsStayInsideTheirFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("picture/sub"));
    // Results are expected below the canonical path although `dir.path()` is passed in; the two
    // differ where the temporary directory is itself reached through a link.
    const QString root = QDir(dir.path()).canonicalPath();
    // The leading backslash does not make the path absolute, and `a.png` is never created: a file
    // need not exist to be resolved.
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("\\picture\\sub\\a.png")), root + "/picture/sub/a.png");
    EXPECT_EQ(paths::resolve_inside(dir.path(), QStringLiteral("picture/../picture/a.png")), root + "/picture/a.png");
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("..\\etc\\passwd")).isEmpty());
    // The first ".." cancels `picture`, the second climbs out of the folder.
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/../../x")).isEmpty());
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QString()).isEmpty());
    // As text, `picture/out/passwd` stays inside; only following the link shows that it leads to
    // `/etc`.
    QFile::link(QStringLiteral("/etc"), dir.filePath(QStringLiteral("picture/out")));
    EXPECT_TRUE(paths::resolve_inside(dir.path(), QStringLiteral("picture/out/passwd")).isEmpty());
}

TEST(Paths, StoredFormOfAPathInsideTheFolder)
{
    QTemporaryDir dir;
    const QString top = QDir(dir.path()).canonicalPath();
    QDir(top).mkpath(QStringLiteral("app/picture/sub"));
    QDir(top).mkpath(QStringLiteral("app/backup"));
    QDir(top).mkpath(QStringLiteral("app2"));
    const QString app = top + QStringLiteral("/app");
    // The folder's own path again below it: only the leading one is cut.
    QDir(app).mkpath(QStringLiteral("backup") + app);
    for (const char* f : {"app/picture/a.jpg", "app/picture/sub/b.jpg", "app2/x.jpg", "app/picture/a\\b.jpg"}) {
        QFile file(top + QLatin1Char('/') + QString::fromUtf8(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The first argument is the target: `into` leads into the folder from outside, `picture/out`
    // leads out of it, and `applink` is a second name for the folder itself.
    QFile::link(app + QStringLiteral("/picture"), top + QStringLiteral("/into"));
    QFile::link(top + QStringLiteral("/app2"), app + QStringLiteral("/picture/out"));
    QFile::link(app, top + QStringLiteral("/applink"));

    struct Case {
        const char* what;
        QString base, path;
        std::optional<QString> stored;
    };
    // Stays without a value, which differs from the empty string expected for the folder itself.
    const std::optional<QString> outside;
    const Case cases[] = {
        {"the folder itself", app, app, QString()},
        {"the picture folder", app, app + "/picture", QStringLiteral("\\picture")},
        {"a file inside", app, app + "/picture/a.jpg", QStringLiteral("\\picture\\a.jpg")},
        {"nested", app, app + "/picture/sub/b.jpg", QStringLiteral("\\picture\\sub\\b.jpg")},
        {"a file not there yet", app, app + "/picture/sub/new.jpg", QStringLiteral("\\picture\\sub\\new.jpg")},
        {"the folder's path repeated below it", app, app + "/backup" + app,
         QStringLiteral("\\backup") + QString(app).replace(QLatin1Char('/'), QLatin1Char('\\'))},
        {"a sibling whose name starts with the folder's", app, top + "/app2/x.jpg", outside},
        {"the sibling folder itself", app, top + "/app2", outside},
        {"the parent", app, top, outside},
        {"\"..\" leading out", app, app + "/../app2/x.jpg", outside},
        {"\"..\" staying inside", app, app + "/picture/../backup", QStringLiteral("\\backup")},
        {"\"..\" after a missing folder", app, app + "/none/../picture/a.jpg", outside},
        {"a link into the folder", app, top + "/into/a.jpg", QStringLiteral("\\picture\\a.jpg")},
        {"a link out of the folder", app, app + "/picture/out/x.jpg", outside},
        {"the folder named through a link", top + "/applink/", app + "/picture/a.jpg",
         QStringLiteral("\\picture\\a.jpg")},
        {"a name holding a backslash", app, app + "/picture/a\\b.jpg", outside},
        {"a relative path", app, QStringLiteral("picture/a.jpg"), outside},
        {"a cancelled chooser", app, QString(), outside},
        {"a folder that does not exist", top + "/none", top + "/none/a.jpg", outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::stored_inside(c.base, c.path), c.stored) << c.what;
        // What is stored reads back as the same file.
        if (c.stored && !c.stored->isEmpty() && QFileInfo::exists(c.path)) {
            // Canonical paths are compared because a link gives one file two spellings, such as
            // `/into/a.jpg` and `/app/picture/a.jpg`. Missing files are left out: their canonical
            // path is empty, so the comparison would prove nothing.
            EXPECT_EQ(QFileInfo(paths::resolve_inside(c.base, *c.stored)).canonicalFilePath(),
                      QFileInfo(c.path).canonicalFilePath())
                << c.what;
        }
    }
}

}  // namespace
