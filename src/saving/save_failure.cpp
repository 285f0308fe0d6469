#include "saving/save_failure.h"

#include "platform/dialogs.h"

#include <sqlcipher/sqlite3.h>

namespace saving {

DatabaseError DatabaseError::from(const db::Connection& c)
{
    DatabaseError e;
    e.description = c.error().isEmpty() ? QStringLiteral("数据库操作失败") : c.error();
    e.code = c.handle() ? sqlite3_extended_errcode(c.handle()) : 0;
    return e;
}

void show_database_error(const QString& title, const QString& first_line, const DatabaseError& error)
{
    QString text;
    if (!first_line.isEmpty()) text = first_line + QLatin1Char('\r');
    text += QStringLiteral("错误描述：") + error.description + QLatin1Char('\r') + QStringLiteral("错误代码：") +
            QString::number(error.code);
    dialogs::message(text, title, dialogs::Error);
}

}  // namespace saving
