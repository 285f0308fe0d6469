#include "platform/desktop/forms/qt_dialogs.h"

#include "platform/desktop/colour_numbers.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace dialogs {

namespace {

QMessageBox::Icon icon_of(int style)
{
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The notices up now, the latest last.
QList<QWidget*>& notices_up()
{
    static QList<QWidget*> up;
    return up;
}

// What a notice does to the rest of the program while it is up. The notice is
// no modal window: the window system keeps handing keys to the window the
// notice interrupts until the notice has come to the front, and Qt would drop
// every key for a window under a modal one. Instead, every key the user types
// meanwhile, at the notice or at any other window of the program, is held, and
// the held keys belong to the cell that had the keyboard: they are typed into
// it once the notice has closed. Enter, Return and Escape at the notice stay
// its own: they close it. Clicks, the wheel and the close boxes of the other
// windows do nothing, as under a modal window. A window that came up over the
// notice (a later notice or question) takes its input as usual.
class NoticeHold : public QObject {
public:
    explicit NoticeHold(QWidget* box) : box_(box), modal_before_(QApplication::activeModalWidget())
    {
        notices_up().append(box);
        qApp->installEventFilter(this);
    }
    ~NoticeHold() override
    {
        qApp->removeEventFilter(this);
        notices_up().removeAll(box_);
    }

    // Types the held keys, once the caller of the notice has gone on, into the
    // widget that has the keyboard then (the window's own focus while it is
    // not yet active again), else into the one that had it before the notice.
    void type_on(QWidget* before) const
    {
        if (keys_.isEmpty()) return;
        QTimer::singleShot(0, qApp, [keys = keys_, before = QPointer<QWidget>(before)] {
            for (const Key& k : keys) {
                QWidget* to = QApplication::focusWidget();
                if (!to && before) to = before->window()->focusWidget();
                if (!to) to = before;
                if (!to) return;
                QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
                QCoreApplication::sendEvent(to, &press);
                QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
                if (QWidget* now = QApplication::focusWidget()) QCoreApplication::sendEvent(now, &release);
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride: {
                // Keys are taken where they reach a widget: a window hands them on to its focus.
                auto* w = qobject_cast<QWidget*>(watched);
                if (!w) return false;
                QWidget* top = w->window();
                if (top != box_ && over_the_notice(top)) return false;
                const auto* key = static_cast<QKeyEvent*>(event);
                if (top == box_ &&
                    (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape))
                    return false;
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();  // no shortcut runs: the key comes as a key press, and is held
                    return true;
                }
                if (event->type() == QEvent::KeyPress) keys_.append({key->key(), key->modifiers(), key->text()});
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd: {
                // Taken at the window already, before a press moves the focus;
                // a press elsewhere brings the notice back to the front with the keyboard.
                QWidget* top = top_of(watched);
                if (!top || top == box_ || over_the_notice(top)) return false;
                if (event->type() == QEvent::MouseButtonPress) {
                    box_->raise();
                    box_->activateWindow();
                }
                return true;
            }
            case QEvent::Close: {
                auto* w = qobject_cast<QWidget*>(watched);
                if (!event->spontaneous() || !w || !w->isWindow() || w == box_ || over_the_notice(w)) return false;
                event->ignore();
                return true;
            }
            default:
                return false;
        }
    }

private:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    // The top-level widget an event is aimed at, through its widget or its window.
    static QWidget* top_of(QObject* watched)
    {
        if (auto* w = qobject_cast<QWidget*>(watched)) return w->window();
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window) return nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return top;
        return nullptr;
    }

    // A later notice, or a modal window that came up after this notice.
    bool over_the_notice(const QWidget* top) const
    {
        const QList<QWidget*>& up = notices_up();
        const qsizetype mine = up.indexOf(box_);
        for (qsizetype i = mine + 1; i < up.size(); ++i)
            if (up.at(i) == top) return true;
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != modal_before_ && top == modal;
    }

    QWidget* box_;
    QPointer<QWidget> modal_before_;
    QList<Key> keys_;
};

// The file list of Qt's own chooser writes sizes and dates as the machine's
// locale would, and its kinds of file in words Qt's Chinese texts lack: here
// they follow the program's locale, Chinese, on any machine.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
            case 1:
                return info.isDir()
                           ? QIdentityProxyModel::data(index, role)
                           : QVariant(QLocale().formattedDataSize(info.size(), 2, QLocale::DataSizeTraditionalFormat));
            case 2:
                if (info.isDir()) return QStringLiteral("文件夹");
                return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix() + QStringLiteral(" 文件");
            default:
                return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        }
    }
};

// A chooser of Qt's own, or of the desktop where it has one.
QStringList choose(const QString& title, const QString& folder, const QString& filter, QFileDialog::FileMode mode,
                   QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(nullptr, title, folder, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString first(const QStringList& files)
{
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

void QtProvider::notice(const QString& text, int style, int timeout_ms, const QString& caption)
{
    const QPointer<QWidget> typing = QApplication::focusWidget();
    // The window the notice interrupts; a modal window up now, or the notice
    // would be one of the windows it blocks.
    QWidget* over = QApplication::activeModalWidget();
    if (!over) over = typing ? typing->window() : QApplication::activeWindow();
    QMessageBox box(icon_of(style), caption, shown(text), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("notice"));
    box.setWindowModality(Qt::NonModal);
    box.winId();
    if (over && over->windowHandle()) box.windowHandle()->setTransientParent(over->windowHandle());
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    if (timeout_ms > 0) QTimer::singleShot(timeout_ms, &box, &QMessageBox::accept);
    NoticeHold hold(&box);
    box.show();
    box.activateWindow();
    if (box.isVisible()) loop.exec(QEventLoop::DialogExec);
    hold.type_on(typing);
}

bool QtProvider::ask_yes_no(const QString& text, const QString& title, int style)
{
    QMessageBox box(icon_of(style), title, shown(text), QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    return box.exec() == QMessageBox::Yes;
}

bool QtProvider::ask_ok_cancel(const QString& text, const QString& title, int style)
{
    QMessageBox box(icon_of(style), title, shown(text), QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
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
    if (!ok) return std::nullopt;
    return value;
}

QString QtProvider::open_file(const QString& title, const QString& folder, const QString& filter)
{
    return first(choose(title, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen));
}

QString QtProvider::save_file(const QString& title, const QString& folder, const QString& filter)
{
    return first(choose(title, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave));
}

QStringList QtProvider::open_files(const QString& title, const QString& folder, const QString& filter)
{
    return choose(title, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString QtProvider::choose_folder(const QString& title, const QString& folder)
{
    return first(choose(title, folder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen));
}

std::optional<int> QtProvider::choose_colour(int initial)
{
    // The custom colours start black on every call: none defined in the dialog is kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QColor(Qt::black));
    const QColor c = QColorDialog::getColor(colour_numbers::colour_of_number(initial));
    if (!c.isValid()) return std::nullopt;
    return colour_numbers::number_of_colour(c);
}

QWidget* notice_window()
{
    return notices_up().isEmpty() ? nullptr : notices_up().back();
}

void install_qt_provider()
{
    static QtProvider provider;
    install(&provider);
}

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
        delete translator;
        return false;
    }
    return true;
}

void use_chinese_locale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

}  // namespace dialogs
