// How a long operation shows its progress in the main window: the text of
// status panel 1, the progress bar, the clock, and the message loop that runs
// between its steps. Every member may be left empty.
#pragma once

#include <QString>

#include <functional>

struct Progress {
    std::function<void(const QString& text)> status;  // panel 1; an empty text brings the banner back
    std::function<void(int percent)> show;            // the progress bar, shown at 0-100 %
    std::function<void()> hide;                       // the progress bar hidden
    std::function<void(bool running)> clock;          // the clock timer on or off
    std::function<void()> pump;                       // lets the message loop run once
    std::function<void(double seconds)> wait;         // takes the place of a timed pause (tests)

    void set_status(const QString& text) const
    {
        if (status) status(text);
    }
    void set_percent(int percent) const
    {
        if (show) show(percent);
    }
    void hide_bar() const
    {
        if (hide) hide();
    }
    void set_clock(bool running) const
    {
        if (clock) clock(running);
    }
    void run_events() const
    {
        if (pump) pump();
    }
    // Waits the seconds with the message loop running; none for zero, a
    // negative or a non-number, and never more than an hour. An until that
    // turns true ends the wait early.
    void pause(double seconds, const std::function<bool()>& until = {}) const;
};
