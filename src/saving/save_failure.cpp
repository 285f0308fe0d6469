/*
 * Builds the text of the database error box from an optional first line, the description and the
 * code, and shows it as a modal error message.
 */
#include "saving/save_failure.h"

#include "platform/desktop/dialogs.h"

namespace saving {

void show_database_error(const QString& title, const QString& first_line, const DatabaseError& error)
{
    QString text;
    if (!first_line.isEmpty()) text = first_line + QLatin1Char('\r');
    text += QStringLiteral("错误描述：") + error.description + QLatin1Char('\r') + QStringLiteral("错误代码：") +
            QString::number(error.code);
    dialogs::message(text, title, dialogs::Error);
}

}  // namespace saving
