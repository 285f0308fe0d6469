// The registration of every window's rules in the catalogue.
#pragma once

namespace window_registry {

// Registers the rules of every window; running it again changes nothing.
void register_window_rules();

}  // namespace window_registry
