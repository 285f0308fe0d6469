// A window test in the real main window on the drawing most tests share
// (fixture::build), built before the main window opens. A test adds what it
// needs beside it in arrange(); the main window closes without asking, and a
// clock a test fixed is let go.
#pragma once

#include "platform/desktop/clock.h"
#include "support/drawing_fixture.h"
#include "support/list_window_fixture.h"

#include <QDateTime>

class SharedDrawingTest : public ListWindowTest {
protected:
    // Rows and files beside the shared drawing, before the main window opens.
    virtual void arrange() {}

    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        arrange();
        ListWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (main) main->set_close_switch(false);
        ListWindowTest::TearDown();
        wallclock::set_now(QDateTime());
    }

    // Runs what the last step posted, closed windows' deletions among it.
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};
