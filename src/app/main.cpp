// Main: the start of the program.
#include "app/main_wiring.h"
#include "data/db_files.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "platform/desktop/forms/qt_document_opener.h"
#include "startup/forms/frm_start.h"
#include "startup/start_check.h"

#include <QApplication>
#include <QScreen>

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    main_wiring::set_up_application();
    dialogs::install_qt_provider();
    document_opener::install_desktop_opener();

    // One instance only; the lock lives as long as the program.
    const std::unique_ptr<sys::FileLock> lock = start_check::single_instance();
    if (!lock) return 0;
    start_check::create_working_folders();
    // What a backup, restore or compaction killed in the middle of its copy left behind.
    fun_ml::remove_half_written_copies();
    if (!start_check::startup_check()) return 1;
    if (!start_check::operators_probe()) return 1;
    // Files written by an earlier version get what they lack (数据还原 gives a restored file the same):
    // record tables and the outbox their indexes, without which they only read slower; the system file
    // the (empty) tables of later versions, such as the confirmed reset addresses.
    fun_ml::bring_size_file_up_to_date(fun_ml::size_db_path());
    fun_ml::bring_system_file_up_to_date(fun_ml::system_db_path());

    // The splash and the login run before any main window exists; the closing
    // of these windows must not end the program.
    app.setQuitOnLastWindowClosed(false);
    LoginResult login;
    {
        Frm_start splash;
        if (splash.exec() != QDialog::Accepted) return 0;
        login = splash.login_result();
    }

    std::unique_ptr<MDImain> main_window;
    QString failure;
    try {
        main_window = std::make_unique<MDImain>(login);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    if (!main_window) {
        dialogs::message(QStringLiteral("主窗口不能打开，程序将退出：\r") + failure, QString(), dialogs::Error);
        return 1;
    }
    main_wiring::wire_main_window(*main_window);
    if (const QScreen* screen = main_window->screen())
        main_window->resize(main_window->first_size(screen->availableGeometry()));
    main_window->showMaximized();
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}
