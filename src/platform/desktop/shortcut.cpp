/*
 * Builds the text of a desktop entry and puts it on disk as an executable launcher. The target
 * passes through two layers of escaping: exec_argument quotes it as one argument of a command
 * line, then string_value escapes the result as a value of the file. write_launcher applies both,
 * replaces the file through QSaveFile and sets its rights last, while desktop_folder separately
 * finds the folder for launchers.
 */
#include "platform/desktop/shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace shortcut {

namespace {

// A value of type string: backslash, newline, tab and carriage return escaped.
QString string_value(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += ch;
        }
    }
    return out;
}

}  // namespace

QString desktop_folder()
{
    QString dir = QString::fromLocal8Bit(qgetenv("QUENVOR_DESKTOP_DIR"));
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A setting that names a missing folder gives an empty text as well; the session's location is
    // not tried in its place.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return QString();
    return QDir::cleanPath(dir);
}

// The target /opt/a$b becomes "/opt/a\$b" with its quotes, and string_value then doubles the
// backslash in the Exec line. 50% becomes 50%% and needs no quotes.
QString exec_argument(const QString& argument)
{
    // Field codes begin with "%"; a literal one is doubled, in or out of quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes, or it would disappear from the line.
    bool quote = argument.isEmpty();
    for (QChar ch : argument)
        if (reserved.contains(ch)) quote = true;
    QString out;
    if (quote) out += QLatin1Char('"');
    for (QChar ch : argument) {
        if (ch == QLatin1Char('%')) {
            out += QStringLiteral("%%");
        } else if (quote && (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') ||
                             ch == QLatin1Char('\\'))) {
            out += QLatin1Char('\\');
            out += ch;
        } else {
            out += ch;
        }
    }
    if (quote) out += QLatin1Char('"');
    return out;
}

bool write_launcher(const QString& file_path, const QString& name, const QString& target, const QString& icon)
{
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n");
    text += QStringLiteral("Name=") + string_value(name) + QLatin1Char('\n');
    // The Exec value is a string value too: its quoting is escaped once more.
    text += QStringLiteral("Exec=") + string_value(exec_argument(target)) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + string_value(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");

    // The bytes go to a temporary file until commit(), so an existing launcher stays whole when
    // any step before that fails.
    QSaveFile f(file_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // The rights are set after commit(), when the file stands under its final name. False here
    // means that the new launcher is in place without the rights asked for.
    return QFile::setPermissions(file_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
}

}  // namespace shortcut
