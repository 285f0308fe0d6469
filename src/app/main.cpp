#include "platform/forms/qt_dialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    dialogs::install_qt_provider();
    return 0;
}
