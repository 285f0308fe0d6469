// How a saver tells a database failure: a modal box with the error's
// description and code, so that a save that did not happen is never taken for
// one that did.
#pragma once

#include "data/saver_kit.h"

#include <QString>

namespace saving {

using DatabaseError = saver_kit::Failure;

// A modal box with a critical icon: first_line (when not empty), then
// "错误描述：" + description and "错误代码：" + code, lines separated by a carriage return.
void show_database_error(const QString& title, const QString& first_line, const DatabaseError& error);

}  // namespace saving
