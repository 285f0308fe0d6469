// Long work that lets the message loop run while it waits (a mail waiting for
// its server) keeps the windows drawn, but nothing the user clicks or types
// may start other work under it: while an InputPause lives, clicks, keys and
// the wheel reach only a dialog that opens meanwhile (a question or notice of
// the work itself); everywhere else they are dropped. Of the keys that reach
// such a dialog, none with Ctrl held (and no Ctrl itself) gets there when the
// dialog belongs to a child window of the main window: the child windows'
// area takes Ctrl+Tab from any window inside it, and would switch the window
// in front under the work.
#pragma once

#include <QObject>

class InputPause : public QObject {
public:
    InputPause();
    ~InputPause() override;
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

    // Whether a pause lives now: whatever it keeps from the user waits too.
    static bool active();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* modal_before_;   // a dialog already up when the pause began waits too
    QObject* notice_before_;  // and so does a notice
};
