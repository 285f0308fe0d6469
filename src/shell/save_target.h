// The window the save command saves for: what the savers read of its list,
// and how the list follows a save that committed.
#pragma once

#include "shell/save_context.h"

#include <vector>

class SaveTarget {
public:
    virtual ~SaveTarget() = default;
    virtual saving::WindowView save_view() const = 0;
    // Appends the saved line or rewrites the picked one, as the outcome says.
    virtual void apply_saved(const saving::SaveOutcome& outcome) = 0;
    // After a save of the save command, once the list took the outcome and
    // the entry cells their pre-fill; rows an import saves do not come here.
    virtual void follow_save(const saving::SaveOutcome&) {}
    // After an import committed: the outcomes of its saved rows, in row order.
    virtual void apply_imported(const std::vector<saving::SaveOutcome>& saved)
    {
        for (const saving::SaveOutcome& outcome : saved) apply_saved(outcome);
    }
};
