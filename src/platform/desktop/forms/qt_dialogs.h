// The dialogs seam over QMessageBox, QInputDialog, QFileDialog and QColorDialog.
#pragma once

#include "platform/desktop/dialogs.h"

class QWidget;

namespace dialogs {

class QtProvider : public Provider {
public:
    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override;
    bool ask_yes_no(const QString& text, const QString& title, int style) override;
    bool ask_ok_cancel(const QString& text, const QString& title, int style) override;
    void message(const QString& text, const QString& caption, int style) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
    QString open_file(const QString& title, const QString& folder, const QString& filter) override;
    QString save_file(const QString& title, const QString& folder, const QString& filter) override;
    QStringList open_files(const QString& title, const QString& folder, const QString& filter) override;
    QString choose_folder(const QString& title, const QString& folder) override;
    std::optional<int> choose_colour(int initial) override;
};

// The notice of the Qt provider that is up now, the latest if several are; nullptr when none is.
QWidget* notice_window();

// Installs the Qt provider for the life of the program.
void install_qt_provider();

// Loads Qt's own Chinese texts (standard buttons, file choosers, input boxes)
// into the running application, once. False when Qt's translation of zh_CN
// is not installed; the standard texts then stay as Qt ships them.
bool load_qt_translations();

// Chinese (China) as the locale of Qt's own numbers, sizes and dates, whatever
// the machine's locale is.
void use_chinese_locale();

}  // namespace dialogs
