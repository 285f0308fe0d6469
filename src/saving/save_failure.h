// How a saver tells a database failure: a modal box with the error's
// description and code, so that a save that did not happen is never taken for
// one that did.
#pragma once

#include "platform/db.h"

#include <QString>

namespace saving {

struct DatabaseError {
    QString description;
    int code = 0;  // the database engine's result code, 0 when there is none

    // The last error of a connection.
    static DatabaseError from(const db::Connection& c);
};

// A modal box with a critical icon: first_line (when not empty), then
// "错误描述：" + description and "错误代码：" + code, lines separated by a carriage return.
void show_database_error(const QString& title, const QString& first_line, const DatabaseError& error);

}  // namespace saving
