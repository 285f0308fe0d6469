// A dialogs recorder that, at every notice and message box, notes what a look
// of the test's answers at that moment: whether a file was free, whether a
// busy label was up.
#pragma once

#include "platform/desktop/dialogs.h"

#include <functional>
#include <utility>
#include <vector>

class BoxProbe : public dialogs::Recorder {
public:
    explicit BoxProbe(std::function<bool()> look) : look_(std::move(look)) {}

    std::vector<bool> at_box;  // one per notice or message, in order

    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        dialogs::Recorder::notice(text, style, timeout_ms, caption);
        at_box.push_back(look_());
    }
    void message(const QString& text, const QString& caption, int style) override
    {
        dialogs::Recorder::message(text, caption, style);
        at_box.push_back(look_());
    }

private:
    std::function<bool()> look_;
};
