/*
 * Holds back a record while the item-count warning is shown, and empties the clipboard on request.
 */
#include "entry/entry_gate.h"

#include "platform/desktop/dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

namespace entry {

bool check_before_input(bool warning_visible, const QString& warning_caption, const ShellState& shell)
{
    if (!warning_visible) return true;
    dialogs::message(QStringLiteral("检验项目") + warning_caption +
                         QStringLiteral("，请核对检验个数\r\r出错可删除【档案目录】对应") +
                         shell.drawing_number_caption + QStringLiteral("，再次设置检验项目"),
                     QString(), dialogs::None);
    return false;
}

void clear_clipboard()
{
    // QGuiApplication::clipboard needs a GUI application; the cast yields null for a plain core
    // application and when no application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear(QClipboard::Clipboard);
}

}  // namespace entry
