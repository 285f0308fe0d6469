// A dialogs recorder that, at every notice and message box, notes whether the
// database file was free to write at that moment (no transaction of another
// connection held it).
#pragma once

#include "data/db_files.h"
#include "support/box_probe.h"

#include <QString>

#include <vector>

class LockProbe : public BoxProbe {
public:
    explicit LockProbe(QString path) : BoxProbe([path] { return file_is_free(path); }) {}

    std::vector<bool>& free_at_box = at_box;  // one per notice or message, in order

private:
    static bool file_is_free(const QString& path)
    {
        db::Connection c = fun_ml::connect(path);
        if (!c.isOpen() || !c.exec(QStringLiteral("PRAGMA busy_timeout = 0"))) return false;
        const bool free = c.begin();
        c.rollback();
        return free;
    }
};
