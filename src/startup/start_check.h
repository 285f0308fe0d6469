// The start of the program before any window: one instance only, the working
// folders, the version gate, the required files, the operators probe; and the
// splash window's timer rule.
#pragma once

#include "platform/desktop/sys.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace start_check {

// Holds the lock on the program folder's lock file for as long as it lives;
// the system drops it when the program ends, however it ends. Null when
// another instance holds it (after the notice "程序已经运行！退出再次打开请稍等",
// 800 ms) or when the lock cannot be had (after a message naming the cause).
std::unique_ptr<sys::FileLock> single_instance();

// The working folders, in the order they are made when missing.
QStringList working_folders();  // backup, export, picture, Template
void create_working_folders();

// The files the start needs beside the program, in the order they are tested.
QStringList required_files();

// The version gate and the required-file check; false after their notice.
bool startup_check();
bool component_check();

// Whether at least one operator can log in; false after a message that names
// the cause (no operator, or the operators table cannot be read).
bool operators_probe();

// The splash window's timer: what a tick does with the tick counter.
enum class SplashStep { Count, OpenLogin, OpenMain };
SplashStep splash_tick(int& counter);

// The start picture (settings row 9 field 2) inside the folder picture of the
// program folder; empty when none is set or the file is not there.
QString start_picture_path();

}  // namespace start_check
