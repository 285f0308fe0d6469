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
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <optional>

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

// A key that only changes what the keys with it mean.
bool is_modifier(int key)
{
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

bool closes_a_notice(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// What a notice does to the rest of the program while it is up. The notice is
// no modal window: the window system keeps handing keys to the window the
// notice interrupts until the notice has come to the front, and Qt would drop
// every key for a window under a modal one. Instead:
// - the notice stays in front of every window of the program: when the window
//   manager gives the keyboard to another of them (a click on its title bar,
//   Alt+Tab), the notice takes it back, and a click on another window, or on
//   the notice, brings it to the front with the keyboard;
// - Enter, Return and Escape typed at any window of the program close the
//   notice, as they would at the notice;
// - every other key typed meanwhile, at the notice or at any other window of
//   the program, is held: the held keys belong to the cell that had the
//   keyboard and are typed into it once the notice has closed. A lone
//   modifier and a chord with Ctrl, Alt or Meta (a shortcut, a switch of
//   windows, a menu) are not held: they do nothing, as they would under a
//   modal window;
// - clicks, the wheel and the close boxes of the other windows do nothing
//   while the notice is up, but a click into another cell is held with the
//   keys: once the notice has closed the keyboard goes there, and the keys
//   typed after the click follow it. The keys typed after a click on any other
//   control (a button, a list), or into a cell that is gone or would not take
//   the keyboard then, are dropped: none lands in the cell the user had left;
// - when the notice closes and no window of the program has the keyboard,
//   it goes back to the window it was taken from.
// All of this is about the windows of this program only: while another
// program has the keyboard (the user clicked into its window or went there by
// Alt+Tab), a notice that comes up does not take it, and a notice that closes
// then, by its time-out, leaves it there: what is typed at that program stays
// there.
// A window that came up over the notice (a later notice or question) takes its
// input as usual.
class NoticeHold : public QObject {
public:
    explicit NoticeHold(QDialog* box)
        : box_(box),
          modal_before_(QApplication::activeModalWidget()),
          taken_from_(QApplication::activeWindow()),
          program_had_keyboard_(QApplication::activeWindow() != nullptr)
    {
        notices_up().append(box);
        qApp->installEventFilter(this);
    }
    ~NoticeHold() override
    {
        qApp->removeEventFilter(this);
        notices_up().removeAll(box_);
    }

    // The notice has closed: the keyboard goes back to the window it was taken
    // from, once the caller of the notice has gone on, unless a window of the
    // program has it by then. The caller may close that window meanwhile (the
    // window of a run that the failure told of ends it), and a window manager
    // that gave the keyboard to the window just closed gives it to none: it
    // then goes to the window that one stood on. While another program has
    // the keyboard as the notice closes, it stays there.
    void give_back() const
    {
        if (!program_had_keyboard_) return;
        QList<QPointer<QWidget>> to;
        for (QWidget* w = taken_from_; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) to.append(w);
        to.append(QApplication::activeModalWidget());
        QTimer::singleShot(0, qApp, [to] {
            if (QApplication::activeWindow()) return;
            for (const QPointer<QWidget>& w : to)
                if (w && w->isVisible()) {
                    w->activateWindow();
                    return;
                }
        });
    }

    // Types the held keys, once the caller of the notice has gone on, into the
    // widget of `before`'s window that has the keyboard then; a held click first
    // moves the keyboard to the control it was made on.
    void type_on(QWidget* before) const
    {
        if (held_.isEmpty()) return;
        QTimer::singleShot(0, qApp, [held = held_, before = QPointer<QWidget>(before), take = program_had_keyboard_] {
            QPointer<QWidget> window = before ? before->window() : nullptr;
            bool keys_go = true;
            for (const Held& h : held) {
                if (h.click) {
                    keys_go = take_click(h.target, take);
                    if (keys_go) window = h.target->window();
                    continue;
                }
                if (!keys_go) continue;
                QWidget* to = window ? window->focusWidget() : QApplication::focusWidget();
                if (!to) to = window ? window.data() : nullptr;
                if (!to) return;
                QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
                QCoreApplication::sendEvent(to, &press);
                QWidget* now = window ? window->focusWidget() : QApplication::focusWidget();
                if (!now) now = to;
                QKeyEvent release(QEvent::KeyRelease, h.key, h.modifiers, h.text);
                QCoreApplication::sendEvent(now, &release);
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return key_event(watched, static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd: {
                // Taken at the window already, before a press moves the focus;
                // a press elsewhere, or on the notice, brings the notice to the
                // front with the keyboard.
                QWidget* top = top_of(watched);
                if (!top || over_the_notice(top)) return false;
                if (top == box_) {
                    if (event->type() == QEvent::MouseButtonPress && QApplication::activeWindow() != box_)
                        to_the_front();
                    return false;
                }
                if (event->type() == QEvent::MouseButtonPress) {
                    if (const auto target = click_target(watched, static_cast<QMouseEvent*>(event)))
                        held_.append({0, {}, QString(), true, *target});
                    to_the_front();
                }
                return true;
            }
            case QEvent::WindowActivate: {
                // The window manager gave the keyboard to another window of the program.
                auto* w = qobject_cast<QWidget*>(watched);
                if (w && w->isWindow()) program_had_keyboard_ = true;
                if (w && w->isWindow() && w != box_ && !over_the_notice(w) && box_->isVisible())
                    QTimer::singleShot(0, box_, [this] {
                        QWidget* active = QApplication::activeWindow();
                        if (box_->isVisible() && active != box_ && (!active || !over_the_notice(active)))
                            to_the_front();
                    });
                return false;
            }
            case QEvent::WindowDeactivate:
                // Another window has the keyboard now: one of the program, or
                // none of it while another program has it. Not the notice's
                // own going, which leaves the keyboard to the window manager.
                if (!box_->isHidden() && qobject_cast<QWidget*>(watched) && static_cast<QWidget*>(watched)->isWindow())
                    program_had_keyboard_ = QApplication::activeWindow() != nullptr;
                return false;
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
    struct Held {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool click = false;
        QPointer<QWidget> target;  // of a click: the control it gives the keyboard to
    };

    // Keys are taken where they reach a widget: a window hands them on to its focus.
    bool key_event(QObject* watched, QKeyEvent* key)
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        QWidget* top = w->window();
        if (top != box_ && over_the_notice(top)) return false;
        if (closes_a_notice(key->key())) {
            if (top == box_) return false;  // the notice's own
            if (key->type() == QEvent::KeyPress && box_->isVisible()) box_->accept();
            key->accept();
            return true;
        }
        if (key->type() == QEvent::ShortcutOverride) {
            key->accept();  // no shortcut runs: the key comes as a key press, and is held or dropped
            return true;
        }
        const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (key->type() == QEvent::KeyPress && !is_modifier(key->key()) && !(key->modifiers() & chord))
            held_.append({key->key(), key->modifiers(), key->text(), false, nullptr});
        return true;
    }

    void to_the_front() const
    {
        box_->raise();
        box_->activateWindow();
    }

    // What a press does to the keyboard, as the press would: the first enabled
    // control under the pointer, from the innermost out, that takes the
    // keyboard by a click gets it. Nothing when none does (a caption, a bar);
    // the control when it takes typed text (a cell); nullptr for any other
    // control (a button, a list) or a window that waits for a modal one:
    // the press would not put the keyboard in a cell.
    static std::optional<QWidget*> click_target(QObject* watched, const QMouseEvent* press)
    {
        QWidget* w = qobject_cast<QWidget*>(watched);
        if (!w) {
            QWidget* top = top_of(watched);
            if (!top) return std::nullopt;
            w = top->childAt(press->position().toPoint());
            if (!w) w = top;
        } else if (QWidget* child = w->childAt(press->position().toPoint())) {
            w = child;
        }
        const QWidget* modal = QApplication::activeModalWidget();
        const bool blocked = modal && w->window() != modal && !modal->isAncestorOf(w);
        for (; w; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                if (blocked || !w->testAttribute(Qt::WA_InputMethodEnabled)) return nullptr;
                return w;
            }
            if (w->isWindow()) return std::nullopt;
        }
        return std::nullopt;
    }

    // Moves the keyboard where a held click gave it; false when it did not get there.
    // take: whether the keyboard may be taken for it; else only the window's own focus moves.
    static bool take_click(QWidget* target, bool take)
    {
        if (!target || !target->isVisible() || !target->isEnabled()) return false;
        QWidget* window = target->window();
        if (take && QApplication::activeWindow() != window) window->activateWindow();
        target->setFocus(Qt::MouseFocusReason);
        QWidget* focus = window->focusWidget();
        return focus && (focus == target || target->isAncestorOf(focus) || target->focusProxy() == focus);
    }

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

    QDialog* box_;
    QPointer<QWidget> modal_before_;
    QPointer<QWidget> taken_from_;
    QList<Held> held_;
    // Whether a window of the program has had the keyboard since the last change of it.
    bool program_had_keyboard_;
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
    // While another program has the keyboard the notice comes up without taking it.
    const bool elsewhere = !QApplication::activeWindow() && over && over->isVisible();
    if (elsewhere) box.setAttribute(Qt::WA_ShowWithoutActivating);
    NoticeHold hold(&box);
    box.show();
    if (!elsewhere) box.activateWindow();
    if (box.isVisible()) loop.exec(QEventLoop::DialogExec);
    // The notice's own window goes first, so that the window manager, asked to
    // give the keyboard back, finds no notice left to give it to.
    if (QWindow* window = box.windowHandle()) window->destroy();
    hold.give_back();
    hold.type_on(typing);
}

bool QtProvider::ask_yes_no(const QString& text, const QString& title, int style)
{
    QMessageBox box(icon_of(style), title, shown(text), QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    if (style & DefaultNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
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
