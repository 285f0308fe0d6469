#include "platform/desktop/forms/qt_document_opener.h"

#include "support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void write_script(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + text + "\n").toUtf8());
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A desktop whose launcher (xdg-open) and type lookup (xdg-mime) are fakes
// found first on PATH: the launcher notes the file it was given and ends
// with its exit status, the lookup names a program or none.
class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();  // the opener waits for the launcher inside the message loop
        ASSERT_TRUE(dir.isValid());
        saved_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + saved_path);
        QFile(file).open(QIODevice::WriteOnly);
    }
    void TearDown() override { qputenv("PATH", saved_path); }

    void desktop(const QString& program, int launcher_exit)
    {
        write_script(dir.filePath(QStringLiteral("xdg-mime")), QStringLiteral("echo '%1'").arg(program));
        write_script(dir.filePath(QStringLiteral("xdg-open")),
                     QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\nexit %2").arg(log).arg(launcher_exit));
    }
    QStringList launched() const
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QByteArray saved_path;
    QString log = dir.filePath(QStringLiteral("launched"));
    QString file = dir.filePath(QStringLiteral("报告 1.docx"));
    // The fakes answer at once: the wait is only a bound.
    document_opener::DesktopOpener opener{300000};
};

// What the launcher answers decides, as does a type that no program takes.
TEST_F(FakeDesktop, TheLaunchersExitStatusOrAMissingProgramTellsTheFileWasNotOpened)
{
    struct Case {
        const char* what;
        QString program;
        int exit;
        bool opened, launched;
    };
    const Case cases[] = {
        {"the launcher opened it", QStringLiteral("libreoffice-writer.desktop"), 0, true, true},
        {"the launcher found no method (exit 3)", QStringLiteral("libreoffice-writer.desktop"), 3, false, true},
        {"the launcher's program failed (exit 4)", QStringLiteral("libreoffice-writer.desktop"), 4, false, true},
        {"no program is registered for the type", QString(), 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QFile::remove(log);
        desktop(k.program, k.exit);
        EXPECT_EQ(opener.program_for(QStringLiteral("docx")), !k.program.isEmpty());
        EXPECT_EQ(opener.open(file), k.opened);
        EXPECT_EQ(launched(), k.launched ? QStringList{file} : QStringList{});
    }
    // Only a plain file is handed over.
    QFile::remove(log);
    desktop(QStringLiteral("libreoffice-writer.desktop"), 0);
    EXPECT_FALSE(opener.open(dir.filePath(QStringLiteral("missing.docx"))));
    EXPECT_FALSE(opener.open(dir.path()));
    EXPECT_TRUE(launched().isEmpty());
}

}  // namespace
