// The application object of the window tests.
#pragma once

#include "platform/desktop/forms/qt_dialogs.h"

#include <QApplication>

// Made once and never destroyed: a QApplication torn down among the exit
// handlers, after QTest has used its input devices, crashes.
inline void ensure_gui_app()
{
    static int argc = 1;
    static char name[] = "forms_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // Standard texts in Chinese, as the program shows them.
    static const bool translated = dialogs::load_qt_translations();
    (void)translated;
}
