/*
 * Answers the questions about the spreadsheet program by probing the programs installed on the
 * desktop, and lets another environment take its place. Callers go through current(), which looks
 * at the installed pointer on each call, so a change by install() holds from the next call on. A
 * reference obtained earlier keeps pointing to the former environment.
 */
#include "exchange/spreadsheet_environment.h"

#include "data/file_helpers.h"
#include "platform/desktop/document_opener.h"
#include "platform/desktop/sys.h"

#include <QProcess>
#include <QRegularExpression>

namespace spreadsheet_environment {

namespace {

const char kXlsxType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

class Desktop : public SpreadsheetEnvironment {
public:
    bool program_available() override
    {
        // The desktop's application for the .xlsx type is looked up only when no office program
        // was found.
        return !office().isEmpty() || !sys::default_application(QLatin1String(kXlsxType)).isEmpty();
    }
    QString version() override
    {
        if (!version_read_) {
            // Set before the program is run, so a failed attempt is not repeated and the version
            // stays empty.
            version_read_ = true;
            const QString program = office();
            if (!program.isEmpty()) {
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+\\.\\d+)"))
                                                      .match(sys::output_of(program, {QStringLiteral("--version")}));
                if (m.hasMatch()) version_ = m.captured(1);
            }
        }
        return version_;
    }
    // The program runs apart from this one and is reached through files, so
    // its word size never matters here.
    bool is_64bit() override { return false; }
    bool wps_installed() override { return fun_ml::wps_installed(); }
    bool open(const QString& path) override { return document_opener::open(path); }
    bool open_text(const QString& path) override
    {
        const QString editor = sys::text_editor();
        // The path is passed as one argument without a shell, so spaces in it need no quoting.
        // True means only that the editor was started.
        return !editor.isEmpty() && QProcess::startDetached(editor, {path});
    }

private:
    static QString office() { return sys::first_installed({"localc", "soffice", "libreoffice"}); }
    bool version_read_ = false;
    QString version_;
};

// Not owned: whoever installs an environment keeps it alive until another, or nullptr, is
// installed.
SpreadsheetEnvironment* installed = nullptr;

}  // namespace

SpreadsheetEnvironment& desktop()
{
    // Made at the first call and kept, so the version it has read lasts as long as the process.
    static Desktop d;
    return d;
}

SpreadsheetEnvironment& current()
{
    return installed ? *installed : desktop();
}

void install(SpreadsheetEnvironment* env)
{
    installed = env;
}

}  // namespace spreadsheet_environment
