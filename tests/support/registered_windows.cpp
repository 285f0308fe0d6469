// Every test program runs with the windows' rules registered, as the program does.
#include "app/window_registry.h"

#include <gtest/gtest.h>

namespace {

class RegisteredWindows : public testing::Environment {
public:
    void SetUp() override { window_registry::register_window_rules(); }
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new RegisteredWindows);

}  // namespace
