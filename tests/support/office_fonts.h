// The fonts an office program started by a test draws with: the ones
// scripts/setup installs (WenQuanYi Micro Hei for the Chinese texts), with
// what LibreOffice's own packages bring (OpenSymbol, and the DejaVu faces
// fontconfig comes with), and no others. A machine with more fonts (a Chinese
// desktop with Noto Sans CJK or AR PL UMing) lays a document out as one
// without them: a test that measures a rendering gets the same answer on
// every machine.
//
// office_fonts::environment() is the environment to start such a program in:
// the test's own, with FONTCONFIG_FILE naming a fontconfig file of the
// suite's own, written once per test program into a temporary folder, that
// knows only those font files (other fonts of the same system folders stay
// out) and keeps its cache there.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace office_fonts {

// The font files, where Debian's packages put them: fonts-wqy-microhei,
// fonts-opensymbol, fonts-dejavu-core.
inline const QStringList& files()
{
    static const QStringList list{
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/libreoffice/opens___.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"),
    };
    return list;
}

// The fontconfig file, written on first use; empty when it cannot be. It
// reads the folders of those files and lets in only the files themselves
// (LibreOffice passes over fonts reached through links, so they are not
// linked into a folder of their own).
inline QString config_file()
{
    static const QString path = [] {
        static QTemporaryDir dir;
        if (!dir.isValid()) return QString();
        QStringList folders;
        QString accepted;
        for (const QString& file : files()) {
            if (!QFileInfo(file).isFile()) continue;
            const QString folder = QFileInfo(file).absolutePath();
            if (!folders.contains(folder)) folders << folder;
            accepted += QStringLiteral("<glob>%1</glob>").arg(file.toHtmlEscaped());
        }
        QString xml = QStringLiteral(
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>");
        for (const QString& folder : folders) xml += QStringLiteral("<dir>%1</dir>").arg(folder.toHtmlEscaped());
        xml += QStringLiteral("<cachedir>%1</cachedir>").arg(QDir(dir.path()).filePath(QStringLiteral("cache")));
        xml += QStringLiteral(
                   "<selectfont><acceptfont>%1</acceptfont><rejectfont><glob>*</glob></rejectfont>"
                   "</selectfont></fontconfig>\n")
                   .arg(accepted);
        QFile out(QDir(dir.path()).filePath(QStringLiteral("fonts.conf")));
        if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0) return QString();
        return out.fileName();
    }();
    return path;
}

// The environment of this process, its fonts those above.
inline QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = config_file();
    if (!config.isEmpty()) {
        env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
        env.remove(QStringLiteral("FONTCONFIG_PATH"));
        env.remove(QStringLiteral("FONTCONFIG_SYSROOT"));
    }
    return env;
}

}  // namespace office_fonts
