/*
 * Puts the program's questions and messages on screen with Qt dialogs, each holding up its caller
 * until it is closed. Message boxes take their icon from the style number through icon_of and
 * their line breaks from shown. File, text and colour choices use Qt's static dialogs, where a
 * cancel comes back as an empty text, an empty list or nullopt. install_qt_provider registers the
 * one provider object, and load_qt_translations separately adds Chinese texts for Qt's own
 * strings.
 */
#include "platform/forms/qt_dialogs.h"

#include "platform/colour_numbers.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

namespace dialogs {

namespace {

QMessageBox::Icon icon_of(int style)
{
    // Only the bits under 0x70 choose the icon, so 0x41 is looked up as 0x40; other bits of the
    // style have no effect here.
    switch (style & 0x70) {
        case Error:
            return QMessageBox::Critical;
        case Question:
            return QMessageBox::Question;
        case Exclamation:
            return QMessageBox::Warning;
        case Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Texts break lines with "\r" or "\r\n"; a label breaks only on "\n".
QString shown(QString text)
{
    // The pair goes first; otherwise the second replacement would turn "\r\n" into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

void QtProvider::notice(const QString& text, int style, int timeout_ms, const QString& caption)
{
    QMessageBox box(icon_of(style), caption, shown(text), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("notice"));
    // The timer is tied to the box, so it cannot fire on a box that the user has already closed.
    // With zero or a negative timeout the box waits for the user.
    if (timeout_ms > 0) QTimer::singleShot(timeout_ms, &box, &QMessageBox::accept);
    box.exec();
}

bool QtProvider::ask_yes_no(const QString& text, const QString& title, int style)
{
    QMessageBox box(icon_of(style), title, shown(text), QMessageBox::Yes | QMessageBox::No);
    // Only the label changes; exec() still reports the standard button.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    // Escape or closing the window counts as No, the only button with a rejecting role, and gives
    // false.
    return box.exec() == QMessageBox::Yes;
}

bool QtProvider::ask_ok_cancel(const QString& text, const QString& title, int style)
{
    QMessageBox box(icon_of(style), title, shown(text), QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter confirms, while Escape and closing the window cancel.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtProvider::message(const QString& text, const QString& caption, int style)
{
    QMessageBox box(icon_of(style), caption, shown(text), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

std::optional<QString> QtProvider::input(const QString& prompt, const QString& title, const QString& initial)
{
    bool ok = false;
    QString value = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, initial, &ok);
    // ok tells a cancel from an empty text that the user confirmed; the latter is returned as a
    // value.
    if (!ok) return std::nullopt;
    return value;
}

QString QtProvider::open_file(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

QString QtProvider::save_file(const QString& title, const QString& folder, const QString& filter)
{
    // The dialog itself asks before it accepts an existing file, and only the path is returned;
    // nothing is created or written here.
    return QFileDialog::getSaveFileName(nullptr, title, folder, filter);
}

QStringList QtProvider::open_files(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(nullptr, title, folder, filter);
}

QString QtProvider::choose_folder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(nullptr, title, folder);
}

std::optional<int> QtProvider::choose_colour(int initial)
{
    // The custom colours start black on every call: none defined in the dialog is kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QColor(Qt::black));
    const QColor c = QColorDialog::getColor(colour_numbers::colour_of_number(initial));
    // A cancelled dialog returns an invalid colour, which must not reach the conversion to a
    // number.
    if (!c.isValid()) return std::nullopt;
    return colour_numbers::number_of_colour(c);
}

void install_qt_provider()
{
    // The static object outlives this call, as the installed pointer requires, and repeated calls
    // install the same one.
    static QtProvider provider;
    install(&provider);
}

// Needs the application object to exist already. A repeated call finds the earlier translator by
// its object name and returns true without loading again.
bool load_qt_translations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // The translator belongs to the application; one is enough for its life.
    if (app->findChild<QTranslator*>(QStringLiteral("qtbase_zh_CN"), Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_zh_CN"));
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator left behind after a failure would be found by the next call, which would
        // then report success.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace dialogs
