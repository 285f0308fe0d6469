// A dialogs recorder that, at every notice and message box, notes whether the
// database file was free to write at that moment (no transaction of another
// connection held it).
#pragma once

#include "data/db_files.h"
#include "platform/dialogs.h"

#include <QString>

#include <vector>

class LockProbe : public dialogs::Recorder {
public:
    explicit LockProbe(QString path) : path_(std::move(path)) {}

    std::vector<bool> free_at_box;  // one per notice or message, in order

    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        dialogs::Recorder::notice(text, style, timeout_ms, caption);
        free_at_box.push_back(file_is_free());
    }
    void message(const QString& text, const QString& caption, int style) override
    {
        dialogs::Recorder::message(text, caption, style);
        free_at_box.push_back(file_is_free());
    }

private:
    bool file_is_free() const
    {
        db::Connection c = fun_ml::connect(path_);
        if (!c.isOpen() || !c.exec(QStringLiteral("PRAGMA busy_timeout = 0"))) return false;
        const bool free = c.begin();
        c.rollback();
        return free;
    }

    QString path_;
};
